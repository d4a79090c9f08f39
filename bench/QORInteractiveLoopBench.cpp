// The interactive loop with 1 to 1000 manipulators in one view (800 x 600, perspective 60 degrees, eye at
// (5, 5, 5) looking at the origin): a drag step of each handle kind, one frame's geometry pass, one pick, one
// raster frame. Every benchmark reports the heap blocks it allocates per iteration ("allocs"), counted by the
// replacement of the global operator new below; Cairo's own malloc calls are not counted.
//
// Manipulator 0 sits at the origin, the others on a grid that runs away from the eye, so that the cursor is over
// exactly one manipulator and the rest of the scene is spread over the screen and beyond it.

#include "QORScenarioHost.h"
#include "interaction/QORMouseController.h"
#include "session/QORSession.h"
#include "visu/QORRasterRender.h"
#include "visu/QORRender.h"
#include "visu/QORViewer.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace
{
std::atomic<long long> s_Allocations{0};

void* CountedAllocation(std::size_t size)
{
  s_Allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t size) { return CountedAllocation(size); }
void* operator new[](std::size_t size) { return CountedAllocation(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
  s_Allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
  s_Allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size ? size : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace
{
enum Kind { Rotator, Translator };

// Allocations made while the benchmark loop ran, per iteration.
class AllocationCount
{
public:
  AllocationCount() : _Start(s_Allocations.load()) {}
  void Report(benchmark::State& state) const
  {
    state.counters["allocs"] =
      benchmark::Counter(static_cast<double>(s_Allocations.load() - _Start), benchmark::Counter::kAvgIterations);
  }

private:
  long long _Start;
};

nlohmann::json Point(double x, double y, double z) { return nlohmann::json::array({x, y, z}); }

// Where manipulator k stands: the origin for k = 0, else a grid of 3 x 3 cells away from the eye.
void Place(int k, double& x, double& y)
{
  x = -3.0 * (k % 32);
  y = -3.0 * (k / 32);
}

nlohmann::json Scene(Kind kind, int count)
{
  nlohmann::json steps = nlohmann::json::array();
  steps.push_back({{"do", "camera"}, {"eye", Point(5, 5, 5)}, {"target", Point(0, 0, 0)}, {"up", Point(0, 0, 1)},
                   {"projection", "perspective"}, {"fov", 60}});
  for (int k = 0; k < count; ++k)
  {
    double x = 0, y = 0;
    Place(k, x, y);
    const std::string n = std::to_string(k);
    if (kind == Rotator)
    {
      steps.push_back({{"do", "parameter"}, {"name", "A" + n}, {"kind", "angle"}, {"value", 60}, {"step", 0}});
      steps.push_back({{"do", "rotator"}, {"name", "M" + n}, {"angle", "A" + n}, {"origin", Point(x + 1.2, y, 0)},
                       {"axisOrigin", Point(x, y, 0)}, {"axis", Point(0, 0, 1)}, {"label", "Angle "}});
    }
    else
    {
      steps.push_back({{"do", "parameter"}, {"name", "L" + n}, {"kind", "length"}, {"value", 1.5}});
      steps.push_back({{"do", "parameter"}, {"name", "X" + n}, {"kind", "real"}, {"value", 0}});
      steps.push_back({{"do", "parameter"}, {"name", "Y" + n}, {"kind", "real"}, {"value", 0}});
      steps.push_back({{"do", "parameter"}, {"name", "Z" + n}, {"kind", "real"}, {"value", 1}});
      steps.push_back({{"do", "translator"}, {"name", "M" + n}, {"length", "L" + n}, {"x", "X" + n}, {"y", "Y" + n},
                       {"z", "Z" + n}, {"origin", Point(x, y, 0)}, {"label", "Offset "}});
    }
  }
  return nlohmann::json{{"steps", steps}};
}

std::unique_ptr<QORScenarioHost> MakeScene(benchmark::State& state, Kind kind)
{
  QORScenarioOptions options;
  options.WriteFrames = 0;
  std::unique_ptr<QORScenarioHost> host(new QORScenarioHost(options, 800, 600));
  std::string error;
  if (host->Run(Scene(kind, static_cast<int>(state.range(0))), error) != S_OK)
  {
    state.SkipWithError(error.c_str());
    return nullptr;
  }
  return host;
}

unsigned char HandlePixel(benchmark::State& state, QORScenarioHost& host, const char* handle, float& x, float& y)
{
  std::string error;
  if (host.GetHandlePosition("M0", handle, x, y, error) == S_OK) return 1;
  state.SkipWithError(error.c_str());
  return 0;
}

// Press on a handle of manipulator 0, one first move (a drag's first move may set things up), then moves back and
// forth so that each step changes the value.
void DragStep(benchmark::State& state, Kind kind, const char* handle, float dx, float dy)
{
  std::unique_ptr<QORScenarioHost> host = MakeScene(state, kind);
  float x = 0, y = 0;
  if (!host || !HandlePixel(state, *host, handle, x, y)) return;
  QORMouseController& mouse = host->GetMouse();
  mouse.MoveTo(x, y);
  mouse.Press(x, y);
  mouse.MoveTo(x + dx, y + dy);
  int i = 0;
  AllocationCount allocations;
  for (auto _ : state)
  {
    const float t = static_cast<float>(i++ % 20) - 10.f;
    mouse.MoveTo(x + t * dx, y + t * dy);
  }
  allocations.Report(state);
  mouse.Release(x, y);
  QORHostIdle::ProcessDelayedDestructions();
}

void BM_RotatorDragStep(benchmark::State& state) { DragStep(state, Rotator, "angle", 1.f, 0.5f); }
void BM_TranslatorLengthDragStep(benchmark::State& state) { DragStep(state, Translator, "length", 0.f, 1.f); }
void BM_TranslatorDirectionDragStep(benchmark::State& state) { DragStep(state, Translator, "direction", 1.f, 0.5f); }

// What a host's draw-list builder does with every call: each point projected to the screen into a list kept
// from frame to frame, each text laid out in its screen box.
class ProjectingRender : public QORRender
{
public:
  ProjectingRender(QOR3DViewpoint* viewpoint, int width, int height) : QORRender(viewpoint, width, height)
  {
    _Screen.reserve(1 << 16);
  }
  void Clear() { _Screen.clear(); }
  size_t GetSize() const { return _Screen.size(); }

  void DrawFace(QOR3DFaceGP& face) override { Project(face.GetVertices().data(), face.GetVertices().size() / 3); }
  void DrawPlanarFace(QOR3DPlanarFaceGP& face) override { DrawFace(face); }
  void DrawMarkers(const float* points, int count, int) override { Project(points, static_cast<size_t>(count)); }
  void DrawPolyline(const float* points, int count, int) override { Project(points, static_cast<size_t>(count)); }
  void DrawLines(const float* points, int count, int, int) override { Project(points, static_cast<size_t>(count)); }
  void DrawAnnotationText(const QORMathPointf& position, const QORUnicodeString& text, int anchor, float height,
                          int) override
  {
    double left, top, right, bottom, px;
    if (GetTextBox(position, text, anchor, height, left, top, right, bottom, px) == S_OK)
    {
      _Screen.push_back(left);
      _Screen.push_back(top);
    }
  }

private:
  void Project(const float* points, size_t count)
  {
    if (!points) return;
    for (size_t i = 0; i < count; ++i)
    {
      double x, y, depth;
      if (ToScreen(QORMathPointf(points[3 * i], points[3 * i + 1], points[3 * i + 2]), x, y, depth) != S_OK) continue;
      _Screen.push_back(x);
      _Screen.push_back(y);
    }
  }
  std::vector<double> _Screen;
};

void FramePass(benchmark::State& state, Kind kind)
{
  std::unique_ptr<QORScenarioHost> host = MakeScene(state, kind);
  if (!host) return;
  QORViewer* viewer = host->GetViewer();
  ProjectingRender render(viewer->GetMain3DViewpoint(), 800, 600);
  render.Clear();
  viewer->Draw(render); // the first frame may set things up
  AllocationCount allocations;
  for (auto _ : state)
  {
    render.Clear();
    viewer->Draw(render);
    benchmark::DoNotOptimize(render.GetSize());
  }
  allocations.Report(state);
}

void BM_RotatorFramePass(benchmark::State& state) { FramePass(state, Rotator); }
void BM_TranslatorFramePass(benchmark::State& state) { FramePass(state, Translator); }

void Pick(benchmark::State& state, Kind kind, const char* handle)
{
  std::unique_ptr<QORScenarioHost> host = MakeScene(state, kind);
  float x = 0, y = 0;
  if (!host || !HandlePixel(state, *host, handle, x, y)) return;
  QORMouseController& mouse = host->GetMouse();
  if (!mouse.PickManipulator(x, y))
  {
    state.SkipWithError("nothing under the handle's pixel");
    return;
  }
  AllocationCount allocations;
  for (auto _ : state) benchmark::DoNotOptimize(mouse.PickManipulator(x, y));
  allocations.Report(state);
}

void BM_RotatorPick(benchmark::State& state) { Pick(state, Rotator, "angle"); }
void BM_TranslatorPick(benchmark::State& state) { Pick(state, Translator, "length"); }

// A whole raster frame; its allocations are the host's and the library's (Cairo's are not counted).
void RasterFrame(benchmark::State& state, Kind kind)
{
  std::unique_ptr<QORScenarioHost> host = MakeScene(state, kind);
  if (!host) return;
  QORViewer* viewer = host->GetViewer();
  QORRasterRender render(viewer->GetMain3DViewpoint(), 800, 600);
  viewer->Draw(render);
  AllocationCount allocations;
  for (auto _ : state) viewer->Draw(render);
  allocations.Report(state);
}

void BM_RotatorRasterFrame(benchmark::State& state) { RasterFrame(state, Rotator); }
void BM_TranslatorRasterFrame(benchmark::State& state) { RasterFrame(state, Translator); }

void Sizes(benchmark::internal::Benchmark* b) { b->Arg(1)->Arg(10)->Arg(100)->Arg(1000); }

BENCHMARK(BM_RotatorDragStep)->Apply(Sizes);
BENCHMARK(BM_TranslatorLengthDragStep)->Apply(Sizes);
BENCHMARK(BM_TranslatorDirectionDragStep)->Apply(Sizes);
BENCHMARK(BM_RotatorFramePass)->Apply(Sizes);
BENCHMARK(BM_TranslatorFramePass)->Apply(Sizes);
BENCHMARK(BM_RotatorPick)->Apply(Sizes);
BENCHMARK(BM_TranslatorPick)->Apply(Sizes);
BENCHMARK(BM_RotatorRasterFrame)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TranslatorRasterFrame)->Arg(1)->Unit(benchmark::kMillisecond);
} // namespace
