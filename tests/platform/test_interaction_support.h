#ifndef test_interaction_support_h
#define test_interaction_support_h

// Small scene pieces for the interaction tests: a handle drawn as one pickable dot, a command that records the
// interaction events a 3D manipulator sends (and can act inside them), and camera set-ups.

#include "support/QORHostFixture.h"
#include "commands/QORInteractionNotifications.h"
#include "interaction/QOR3DManipulator.h"
#include "visu/QORGraphics.h"
#include "visu/QORRender.h"
#include "visu/QORReps.h"
#include <functional>
#include <string>
#include <vector>

class QORTestDotGP : public QORDynamicGP
{
public:
  explicit QORTestDotGP(const QORMathPoint& p) : _P(p) {}
  void DrawDynamic(QORRender* render, QOR3DViewpoint*) override
  {
    if (!render) return;
    float p[3] = {_P.x, _P.y, _P.z};
    render->DrawMarkers(p, 1, 12);
  }

private:
  QORMathPointf _P;
};

// A dot at p in the interactive set; the representation belongs to the set's model object.
inline QOR3DCustomRep* QORTestAddDot(QORISO* iso, const QORMathPoint& p, unsigned int priority = 9)
{
  QORModelForRep3D* model = new QORModelForRep3D();
  QOR3DBagRep* bag = QOR3DBagRep::CreateRep();
  QOR3DCustomRep* rep = QOR3DCustomRep::CreateRep();
  rep->AddGP(new QORTestDotGP(p), QORGraphicAttributeSet(0xFD040000u | (priority << 8)));
  bag->AddChild(rep);
  model->SetRep(bag);
  iso->AddElement(model);
  model->Release();
  return rep;
}

struct QORTestEvent
{
  std::string Kind;
  int Modifiers;
  float X, Y;
};

// Father and subscriber of the manipulators under test.
class QORTestRecorder : public QORCommand
{
public:
  QORTestRecorder() : QORCommand(nullptr, "Recorder") {}

  void Listen(QOR3DManipulator* m)
  {
    AddAnalyseNotificationCB(m, QORInteractionNotification::ClassName(),
                             static_cast<QORNotificationMethod>(&QORTestRecorder::OnEvent), nullptr);
  }
  void OnEvent(QORCommand* sender, QORNotification* n, void*)
  {
    QORTestEvent e{n->IsA(), -1, 0.f, 0.f};
    if (QORBaseUnknown* o = sender->SendCommandSpecificObject(QORMouseEvent::ClassName(), n))
    {
      QORMouseEvent* me = static_cast<QORMouseEvent*>(o);
      e.Modifiers = me->GetModifiers();
      e.X = me->GetX();
      e.Y = me->GetY();
      o->Release();
    }
    Events.push_back(e);
    if (Hook) Hook(e.Kind, sender, n);
  }

  std::vector<std::string> Kinds() const
  {
    std::vector<std::string> k;
    for (const QORTestEvent& e : Events) k.push_back(e.Kind);
    return k;
  }
  int Count(const std::string& kind) const
  {
    int n = 0;
    for (const QORTestEvent& e : Events) n += e.Kind == kind;
    return n;
  }

  std::vector<QORTestEvent> Events;
  std::function<void(const std::string&, QORCommand*, QORNotification*)> Hook;
};

// Cameras of the tables: the scene is about the origin, a few units across, 800 x 600 pixels.
struct QORTestCamera
{
  const char* Name;
  int Projection;
  QORMathPoint Eye;
  QORMathVector Sight, Up;
};

const QORTestCamera QORTestCameras[] = {
  {"perspective", QOR3DViewpoint::Perspective, {6, -8, 10}, {-6, 8, -10}, {0, 0, 1}},
  {"parallel", QOR3DViewpoint::Parallel, {6, -8, 10}, {-6, 8, -10}, {0, 0, 1}},
};

inline void QORTestApplyCamera(QOR3DViewpoint* vp, const QORTestCamera& c)
{
  vp->SetProjectionType(c.Projection);
  vp->SetCamera(c.Eye, c.Sight, c.Up);
  if (c.Projection == QOR3DViewpoint::Parallel) vp->SetParallelHalfHeight(6.0);
  else vp->SetFieldOfView(40.0 * QORDegreeToRadian);
}

// A scene with one camera, a recorder as father and subscriber, and the tests' own mouse controller.
class QORInteractionFixture : public QORHostFixture
{
public:
  void SetUp() override
  {
    QORHostFixture::SetUp();
    _Recorder = new QORTestRecorder();
    QORTestApplyCamera(Viewpoint(), QORTestCameras[0]);
  }
  void TearDown() override
  {
    Reset();
    DeleteMouse();
    QORHostFixture::TearDown();
    _Recorder->Release();
  }

  // The tests' own controller, so that one can be deleted mid-drag.
  QORMouseController& Mouse()
  {
    if (!_Mouse) _Mouse = new QORMouseController(Viewer());
    return *_Mouse;
  }
  void DeleteMouse()
  {
    delete _Mouse;
    _Mouse = nullptr;
  }

  // Back to an empty scene between the rows of a table.
  void Reset()
  {
    if (_Mouse) _Mouse->Cancel();
    if (_M && !_M->IsDestructionRequested()) _M->RequestDelayedDestruction();
    _M = nullptr;
    Idle();
    while (ISO()->GetElementCount() > 0) ISO()->RemoveElement(ISO()->GetElement(0));
    _Recorder->Events.clear();
    _Recorder->Hook = nullptr;
  }

  // A manipulator of the given style drawn by a dot at its position.
  QOR3DManipulator* Make(int style, const QORMathPoint& at)
  {
    QOR3DCustomRep* rep = QORTestAddDot(ISO(), at);
    _M = new QOR3DManipulator(_Recorder, "Handle", rep, style, 0);
    _M->SetPosition(QORMathAxis(at));
    _Recorder->Listen(_M);
    return _M;
  }

  unsigned char ToScreen(const QORMathPoint& p, double& x, double& y) const
  {
    double depth;
    const QORSupport& s = Viewer()->GetSupport();
    return Viewpoint()->Project(p, s.GetWidth(), s.GetHeight(), x, y, depth) == S_OK;
  }

  void PressOn(const QORMathPoint& p, int modifiers = 0)
  {
    double x, y;
    ASSERT_TRUE(ToScreen(p, x, y));
    Mouse().MoveTo(static_cast<float>(x), static_cast<float>(y), modifiers);
    Mouse().Press(static_cast<float>(x), static_cast<float>(y), modifiers);
    ASSERT_TRUE(_M->IsDragging());
  }

  QORTestRecorder* _Recorder = nullptr;
  QOR3DManipulator* _M = nullptr;
  QORMouseController* _Mouse = nullptr;
};

#endif
