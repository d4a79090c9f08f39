// The interactive loop with 1 to 1000 manipulators in one view (800 x 600, perspective 60 degrees, eye at
// (5, 5, 5) looking at the origin): a drag step of each handle kind, one frame's geometry pass, one pick, one
// raster frame. Every benchmark reports the heap blocks it allocates per iteration ("allocs"), counted by the
// replacement of the global operator new below; Cairo's own malloc calls are not counted.
//
// Manipulator 0 sits at the origin, the others on a grid that runs away from the eye, so that the cursor is over
// exactly one manipulator and the rest of the scene is spread over the screen and beyond it.

#include "QORSurfacicRotator.h"
#include "QORSurfacicTranslator.h"
#include "commands/QORCommand.h"
#include "interaction/QOR3DManipulator.h"
#include "interaction/QORMouseController.h"
#include "knowledge/QORKnowledge.h"
#include "session/QORSession.h"
#include "visu/QORRasterRender.h"
#include "visu/QORRender.h"
#include "visu/QORViewer.h"
#include "visu/QORViewpoint.h"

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

// Where manipulator k stands: the origin for k = 0, else a grid of 3 x 3 cells away from the eye.
void Place(int k, double& x, double& y)
{
  x = -3.0 * (k % 32);
  y = -3.0 * (k / 32);
}

// A father that only counts what it is told, so that the figures are the library's and the host's.
class CountingFather : public QORCommand
{
public:
  CountingFather() : QORCommand(nullptr, "BenchFather") {}
  void AnalyseNotification(QORCommand*, QORNotification*) override { ++_Received; }
  long GetReceived() const { return _Received; }

private:
  long _Received = 0;
};

// The session, the camera, N manipulators of one kind with their parameters, and the mouse. Built directly on the
// library and the host, without the scenario engine, whose father logs every notification.
class Scene
{
public:
  Scene(Kind kind, int count) : _Session(new QORHostSession(800, 600)), _Father(new CountingFather)
  {
    QOR3DViewpoint* vp = GetViewer()->GetMain3DViewpoint();
    vp->SetProjectionType(QOR3DViewpoint::Perspective);
    vp->SetFieldOfView(60.0 * QORDegreeToRadian);
    vp->SetTarget(QORMathPoint(0, 0, 0));
    _Ok = vp->SetCamera(QORMathPoint(5, 5, 5), QORMathVector(-5, -5, -5), QORMathVector(0, 0, 1)) == S_OK;
    _Mouse.reset(new QORMouseController(GetViewer()));
    for (int k = 0; k < count; ++k)
    {
      double x = 0, y = 0;
      Place(k, x, y);
      const std::string n = std::to_string(k);
      if (kind == Rotator)
      {
        QORKnowledgeParm* angle = Parameter(("A" + n).c_str(), QORKnowledgeParm::Angle, 60.0);
        QORSurfacicRotator* r = new QORSurfacicRotator(("M" + n).c_str(), _Father, 1, 1, Handle(angle));
        r->SetReferenceAxis(QORMathLine(QORMathPoint(x, y, 0), QORMathVector(0, 0, 1)), 1);
        r->SetOriginPosition(QORMathPoint(x + 1.2, y, 0), 1);
        r->SetLabel("Angle ", 1, 1);
        _Manipulators.push_back(r);
      }
      else
      {
        QORKnowledgeParm* length = Parameter(("L" + n).c_str(), QORKnowledgeParm::Length, 1.5);
        QORKnowledgeParm* dx = Parameter(("X" + n).c_str(), QORKnowledgeParm::Real, 0.0);
        QORKnowledgeParm* dy = Parameter(("Y" + n).c_str(), QORKnowledgeParm::Real, 0.0);
        QORKnowledgeParm* dz = Parameter(("Z" + n).c_str(), QORKnowledgeParm::Real, 1.0);
        QORSurfacicTranslator* t = new QORSurfacicTranslator(("M" + n).c_str(), _Father, 1, 1, 1, Handle(length),
                                                             Handle(dx), Handle(dy), Handle(dz));
        t->SetOriginPosition(QORMathPoint(x, y, 0), 1);
        t->SetLabel("Offset ", 1, 1);
        _Manipulators.push_back(t);
      }
    }
    QORHostIdle::ProcessDelayedDestructions();
  }
  ~Scene()
  {
    // The mouse lets go first, then the manipulators go, then their parameters and the session.
    _Mouse.reset();
    for (QORSurfacicManipulator* m : _Manipulators)
    {
      m->RequestDelayedDestruction();
      m->Release();
    }
    QORHostIdle::ProcessDelayedDestructions();
    _Father->Release();
    for (QORKnowledgeParm* p : _Parameters) p->Release();
    QORHostIdle::ProcessDelayedDestructions();
    _Session.reset();
  }
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  unsigned char IsOk() const { return _Ok; }
  QORViewer* GetViewer() const { return _Session->GetViewer(); }
  QORMouseController& GetMouse() { return *_Mouse; }
  long GetReceived() const { return _Father->GetReceived(); }

  // The pixel of a handle of manipulator 0: its 3D manipulators are its command children in slot order (rotator:
  // angle, invert, label; translator: length, invert, label, direction), each placed where it is drawn.
  unsigned char HandlePixel(int slot, float& x, float& y) const
  {
    QORSurfacicManipulator* m = _Manipulators.empty() ? nullptr : _Manipulators[0];
    int found = 0;
    for (int i = 0; m && i <= m->GetChildrenCount(); ++i)
    {
      QORCommand* c = m->GetChild(i);
      if (!c || !c->IsAKindOf("QOR3DManipulator")) continue;
      if (found++ != slot) continue;
      QOR3DViewpoint* vp = GetViewer()->GetMain3DViewpoint();
      double px, py, depth;
      if (vp->Project(static_cast<QOR3DManipulator*>(c)->GetPosition().GetOrigin(), 800, 600, px, py, depth) != S_OK)
        return 0;
      x = static_cast<float>(px);
      y = static_cast<float>(py);
      return 1;
    }
    return 0;
  }

private:
  QORKnowledgeParm* Parameter(const char* name, QORKnowledgeParm::Kind kind, double value)
  {
    QORKnowledgeParm* p = new QORKnowledgeParm(name, kind, value);
    p->SetStep(0.0);
    _Parameters.push_back(p);
    return p;
  }
  static QORIUbrParm_var Handle(QORKnowledgeParm* p) { return QORIUbrParm_var(static_cast<QORIUbrParm*>(p)); }

  std::unique_ptr<QORHostSession> _Session;
  CountingFather* _Father;
  std::unique_ptr<QORMouseController> _Mouse;
  std::vector<QORKnowledgeParm*> _Parameters;
  std::vector<QORSurfacicManipulator*> _Manipulators;
  unsigned char _Ok = 0;
};

std::unique_ptr<Scene> MakeScene(benchmark::State& state, Kind kind)
{
  std::unique_ptr<Scene> scene(new Scene(kind, static_cast<int>(state.range(0))));
  if (!scene->IsOk())
  {
    state.SkipWithError("the camera could not be set");
    return nullptr;
  }
  return scene;
}

unsigned char HandlePixel(benchmark::State& state, Scene& scene, int slot, float& x, float& y)
{
  if (scene.HandlePixel(slot, x, y) && scene.GetMouse().PickManipulator(x, y)) return 1;
  state.SkipWithError("no handle to pick");
  return 0;
}

// Press on a handle of manipulator 0, one first move (a drag's first move may set things up), then moves back and
// forth so that each step changes the value.
void DragStep(benchmark::State& state, Kind kind, int slot, float dx, float dy)
{
  std::unique_ptr<Scene> host = MakeScene(state, kind);
  float x = 0, y = 0;
  if (!host || !HandlePixel(state, *host, slot, x, y)) return;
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
  const long received = host->GetReceived();
  mouse.Release(x, y);
  QORHostIdle::ProcessDelayedDestructions();
  // Every step must have reached the father, or the figures would be those of a drag that went nowhere.
  if (received < static_cast<long>(state.iterations())) state.SkipWithError("the father was not notified");
}

// Slots of the handles dragged.
const int RotatorAngle = 0, TranslatorLength = 0, TranslatorDirection = 3;

void BM_RotatorDragStep(benchmark::State& state) { DragStep(state, Rotator, RotatorAngle, 1.f, 0.5f); }
void BM_TranslatorLengthDragStep(benchmark::State& state) { DragStep(state, Translator, TranslatorLength, 0.f, 1.f); }
void BM_TranslatorDirectionDragStep(benchmark::State& state)
{
  DragStep(state, Translator, TranslatorDirection, 1.f, 0.5f);
}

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
  std::unique_ptr<Scene> host = MakeScene(state, kind);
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

void Pick(benchmark::State& state, Kind kind, int slot)
{
  std::unique_ptr<Scene> host = MakeScene(state, kind);
  float x = 0, y = 0;
  if (!host || !HandlePixel(state, *host, slot, x, y)) return;
  QORMouseController& mouse = host->GetMouse();
  // A person points at what a frame showed: the pick finds each label where that frame drew it.
  QORRasterRender render(host->GetViewer()->GetMain3DViewpoint(), 800, 600);
  host->GetViewer()->Draw(render);
  mouse.PickManipulator(x, y); // the pick's own lists grow to the scene once
  AllocationCount allocations;
  for (auto _ : state) benchmark::DoNotOptimize(mouse.PickManipulator(x, y));
  allocations.Report(state);
}

void BM_RotatorPick(benchmark::State& state) { Pick(state, Rotator, RotatorAngle); }
void BM_TranslatorPick(benchmark::State& state) { Pick(state, Translator, TranslatorLength); }

// A whole raster frame; its allocations are the host's and the library's (Cairo's are not counted).
void RasterFrame(benchmark::State& state, Kind kind)
{
  std::unique_ptr<Scene> host = MakeScene(state, kind);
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
