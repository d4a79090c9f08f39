// What a large part costs at its first draw: the tree of planes built from its boxes, the painting order walked
// and every piece handed to a render that only counts (the pixels are the raster render's cost, measured apart).
//
// Two parts of 100, 1,000 and 10,000 boxes: a plate with a grid of bosses, as a machined part, and boxes scattered
// at random through a volume that grows with their number, so that each crosses a few of its neighbours.

#include "visu/QORGraphics.h"
#include "visu/QORPartModel.h"
#include "visu/QORRender.h"
#include "visu/QORViewpoint.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>

namespace
{
class CountingRender : public QORRender
{
public:
  explicit CountingRender(QOR3DViewpoint* viewpoint) : QORRender(viewpoint, 800, 600), Faces(0) {}
  void DrawFace(QOR3DFaceGP&) override { ++Faces; }
  void DrawPlanarFace(QOR3DPlanarFaceGP&) override { ++Faces; }
  void DrawMarkers(const float*, int, int) override {}
  void DrawPolyline(const float*, int, int) override {}
  void DrawLines(const float*, int, int, int) override {}
  void DrawAnnotationText(const QORMathPointf&, const QORUnicodeString&, int, float, int) override {}
  long Faces;
};

// A small deterministic generator, so that every run measures the same part.
struct Lcg
{
  std::uint64_t State;
  double Next() // in [0, 1)
  {
    State = State * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(State >> 11) / 9007199254740992.0;
  }
};

void AddBosses(QORPartModel& part, int boxes)
{
  const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(boxes - 1))));
  const double pitch = 20.0, half = 0.5 * pitch * side;
  part.AddBox(QORMathPoint(-half, -half, -10), QORMathPoint(half, half, 0));
  Lcg random{7};
  for (int i = 0; i + 1 < boxes; ++i)
  {
    const double x = -half + pitch * (i % side) + 4.0, y = -half + pitch * (i / side) + 4.0;
    const double w = 6.0 + 6.0 * random.Next(), h = 2.0 + 20.0 * random.Next();
    part.AddBox(QORMathPoint(x, y, 0), QORMathPoint(x + w, y + w, h), 0x9AA8BAFFu);
  }
}

void AddScattered(QORPartModel& part, int boxes)
{
  // About one box per 8,000 cubic units, boxes 5 to 25 units a side: each crosses one or two others.
  const double extent = 20.0 * std::cbrt(static_cast<double>(boxes));
  Lcg random{11};
  for (int i = 0; i < boxes; ++i)
  {
    const double x = extent * random.Next(), y = extent * random.Next(), z = extent * random.Next();
    const double dx = 5.0 + 20.0 * random.Next(), dy = 5.0 + 20.0 * random.Next(), dz = 5.0 + 20.0 * random.Next();
    part.AddBox(QORMathPoint(x, y, z), QORMathPoint(x + dx, y + dy, z + dz));
  }
}

// Boxes crowded into a fixed volume, the more the denser: each crosses a share of all the others, which no tree
// of planes orders without cutting them into many pieces.
void AddCrowded(QORPartModel& part, int boxes)
{
  Lcg random{13};
  for (int i = 0; i < boxes; ++i)
  {
    const double x = 200.0 * random.Next(), y = 200.0 * random.Next(), z = 200.0 * random.Next();
    const double dx = 5.0 + 25.0 * random.Next(), dy = 5.0 + 25.0 * random.Next(), dz = 5.0 + 25.0 * random.Next();
    part.AddBox(QORMathPoint(x, y, z), QORMathPoint(x + dx, y + dy, z + dz));
  }
}

// Thin walls crossing one another as the dividers of a crate, half along X, half along Y: every wall crosses
// every wall of the other half, so a sound order needs about a quarter of the boxes squared pieces; the budget
// bounds them.
void AddCrate(QORPartModel& part, int boxes)
{
  const int half = boxes / 2;
  const double length = 10.0 * half;
  for (int i = 0; i < boxes; ++i)
  {
    const double at = 10.0 * (i % std::max(1, half)) + 5.0;
    if (i < half) part.AddBox(QORMathPoint(at, 0, 0), QORMathPoint(at + 1, length, 40));
    else part.AddBox(QORMathPoint(0, at, 0), QORMathPoint(length, at + 1, 40));
  }
}

void FirstDraw(benchmark::State& state, void (*add)(QORPartModel&, int))
{
  const int boxes = static_cast<int>(state.range(0));
  QOR3DViewpoint viewpoint;
  viewpoint.SetProjectionType(QOR3DViewpoint::Perspective);
  const QORMathPoint eye(-900, -1300, 1100);
  viewpoint.SetCamera(eye, QORMathPoint(0, 0, 0) - eye, QORMathVector(0, 0, 1));
  CountingRender render(&viewpoint);
  long pieces = 0, painted = 0;
  for (auto _ : state)
  {
    QORPartModel part;
    add(part, boxes);
    render.Faces = 0;
    part.DrawDecoration(render);
    pieces = part.GetPieceCount();
    painted = render.Faces;
    benchmark::DoNotOptimize(painted);
  }
  state.counters["pieces_per_box"] = static_cast<double>(pieces) / boxes;
  state.counters["painted"] = static_cast<double>(painted);
}

void BM_PartFirstDrawBosses(benchmark::State& state) { FirstDraw(state, AddBosses); }
void BM_PartFirstDrawScattered(benchmark::State& state) { FirstDraw(state, AddScattered); }
BENCHMARK(BM_PartFirstDrawBosses)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PartFirstDrawScattered)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
void BM_PartFirstDrawCrowded(benchmark::State& state) { FirstDraw(state, AddCrowded); }
BENCHMARK(BM_PartFirstDrawCrowded)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
void BM_PartFirstDrawCrate(benchmark::State& state) { FirstDraw(state, AddCrate); }
BENCHMARK(BM_PartFirstDrawCrate)->Arg(100)->Arg(400)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// A frame once the tree stands: the walk from the far side of each plane, every piece drawn.
void BM_PartFrameBosses(benchmark::State& state)
{
  const int boxes = static_cast<int>(state.range(0));
  QOR3DViewpoint viewpoint;
  viewpoint.SetProjectionType(QOR3DViewpoint::Perspective);
  const QORMathPoint eye(-900, -1300, 1100);
  viewpoint.SetCamera(eye, QORMathPoint(0, 0, 0) - eye, QORMathVector(0, 0, 1));
  CountingRender render(&viewpoint);
  QORPartModel part;
  AddBosses(part, boxes);
  part.DrawDecoration(render);
  for (auto _ : state) part.DrawDecoration(render);
}
BENCHMARK(BM_PartFrameBosses)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
} // namespace
