// What the interactive loop pays: one drag step, one frame of a rotator and a translator over the part, one pick.
// The scene is built from the demo's steps so that it is the scene the demo shows; the loop drives the session directly.

#include "QORScenarioScript.h"
#include "QORSessionDriver.h"
#include "interaction/QORMouseController.h"
#include "session/QORSession.h"
#include "visu/QORRasterRender.h"
#include "visu/QORRecordingRender.h"
#include "visu/QORViewer.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <string>

namespace
{
// Four benchmarks each build a fresh driver from this JSON before their timed loop starts, so
// setup stays out of the measure. MakeScene plays the steps into a QORSessionDriver, and the
// benchmark then takes the mouse controller or the viewer from it. A step that fails turns into a
// skipped benchmark carrying the error text. The handle lookups below use the names Turn and Push,
// so a rename here must be made there too.
const char* const Scene = R"({
  "steps": [
    { "do": "camera", "eye": [95, -135, 95], "target": [0, 0, 0], "up": [0, 0, 1], "projection": "perspective", "fov": 35 },
    { "do": "part", "box": [[-70, -50, -12], [70, 50, 0]] },
    { "do": "parameter", "name": "Angle", "kind": "angle", "value": 30, "step": 0 },
    { "do": "parameter", "name": "Offset", "kind": "length", "value": 40 },
    { "do": "parameter", "name": "DirX", "kind": "real", "value": 0 },
    { "do": "parameter", "name": "DirY", "kind": "real", "value": 0 },
    { "do": "parameter", "name": "DirZ", "kind": "real", "value": 1 },
    { "do": "rotator", "name": "Turn", "angle": "Angle", "origin": [40, 0, 0], "axisOrigin": [0, 0, 0], "axis": [0, 0, 1] },
    { "do": "translator", "name": "Push", "length": "Offset", "x": "DirX", "y": "DirY", "z": "DirZ", "origin": [-30, 20, 0] }
  ]
})";

std::unique_ptr<QORSessionDriver> MakeScene(benchmark::State& state)
{
  QORSessionOptions options;
  std::unique_ptr<QORSessionDriver> host(new QORSessionDriver(options, 800, 600));
  std::string error;
  // Malformed JSON throws from parse, so only a failed step enters this branch. SkipWithError does
  // not leave the function, hence the null return that each caller tests before using the driver.
  if (QORScenarioScript(*host).Run(nlohmann::json::parse(Scene), error) != S_OK)
  {
    state.SkipWithError(error.c_str());
    return nullptr;
  }
  return host;
}

void BM_DragStep(benchmark::State& state)
{
  std::unique_ptr<QORSessionDriver> host = MakeScene(state);
  if (!host) return;
  float x = 0, y = 0;
  std::string error;
  if (host->GetHandlePosition("Turn", "angle", x, y, error) != S_OK)
  {
    state.SkipWithError(error.c_str());
    return;
  }
  QORMouseController& mouse = host->GetMouse();
  mouse.MoveTo(x, y);
  // Pressed once before the loop, so that the timed moves belong to one drag already under way.
  mouse.Press(x, y);
  int i = 0;
  for (auto _ : state)
  {
    // Back and forth along the arc, so that each step changes the angle.
    float t = static_cast<float>(i++ % 40) - 20.f;
    // Offsets count from the press point, not the last position, so the pointer cannot drift over
    // a long run. At i = 0, t is -20 and the move goes to (x - 20, y - 10); at i = 39, t is 19; i
    // = 40 starts again at -20.
    mouse.MoveTo(x + t, y + 0.5f * t);
  }
  mouse.Release(x, y);
  QORHostIdle::ProcessDelayedDestructions();
}
BENCHMARK(BM_DragStep);

void BM_FrameRaster(benchmark::State& state)
{
  std::unique_ptr<QORSessionDriver> host = MakeScene(state);
  if (!host) return;
  QORViewer* viewer = host->GetViewer();
  QORRasterRender render(viewer->GetMain3DViewpoint(), 800, 600);
  render.SetMillimetresPerPixel(viewer->GetMMInSupportUnit());
  for (auto _ : state)
  {
    render.BeginFrame();
    viewer->Draw(render);
    render.Flush();
  }
}
BENCHMARK(BM_FrameRaster)->Unit(benchmark::kMillisecond);

void BM_FrameTraversal(benchmark::State& state)
{
  std::unique_ptr<QORSessionDriver> host = MakeScene(state);
  if (!host) return;
  QORViewer* viewer = host->GetViewer();
  QORRecordingRender render(viewer->GetMain3DViewpoint(), 800, 600);
  render.SetMillimetresPerPixel(viewer->GetMMInSupportUnit());
  for (auto _ : state)
  {
    // Emptied each time so that the calls counted below are those of one frame.
    render.Clear();
    viewer->Draw(render);
    benchmark::DoNotOptimize(render.GetCalls().size());
  }
}
BENCHMARK(BM_FrameTraversal);

void BM_Pick(benchmark::State& state)
{
  std::unique_ptr<QORSessionDriver> host = MakeScene(state);
  if (!host) return;
  float x = 0, y = 0;
  std::string error;
  if (host->GetHandlePosition("Push", "length", x, y, error) != S_OK)
  {
    state.SkipWithError(error.c_str());
    return;
  }
  QORMouseController& mouse = host->GetMouse();
  for (auto _ : state) benchmark::DoNotOptimize(mouse.PickManipulator(x, y));
}
BENCHMARK(BM_Pick);
} // namespace

BENCHMARK_MAIN();
