// Mouse-driven 3D manipulators: the dragged handle stays under the cursor, the events come in their order with
// the mouse state, every begin gets an end, and a manipulator removed inside its own callback is left alone.

#include "test_interaction_support.h"
#include "interaction/QORProjectors.h"
#include <cmath>
#include <limits>

namespace
{
class InteractionDrag : public QORInteractionFixture
{
public:
  // Moves the cursor onto the screen image of target and answers how far from the cursor the dragged point lands.
  double MissAfterMoveTo(const QORMathPoint& target)
  {
    double x, y, hx, hy;
    if (!ToScreen(target, x, y)) return 1e9;
    Mouse().MoveTo(static_cast<float>(x), static_cast<float>(y));
    if (!ToScreen(_M->GetPosition().GetOrigin(), hx, hy)) return 1e9;
    // The cursor is a float pixel: compare with the pixel actually sent.
    return std::hypot(hx - static_cast<float>(x), hy - static_cast<float>(y));
  }
};
} // namespace

TEST_F(InteractionDrag, TranslationHandleFollowsTheCursorAlongTheDrawnLine)
{
  for (const QORTestCamera& camera : QORTestCameras)
  {
    SCOPED_TRACE(camera.Name);
    QORTestApplyCamera(Viewpoint(), camera);
    const QORMathPoint h(1, 0.5, 0);
    const QORMathDirection d(1, 0.3, 0.2);
    Make(QOR3DManipulator::TranslationAlongDirection, h)->SetTranslationDirection(d);
    PressOn(h);
    for (double t : {0.4, 1.5, 3.0, -0.5, -2.0})
    {
      SCOPED_TRACE(t);
      QORMathPoint target = h + d * t;
      EXPECT_LT(MissAfterMoveTo(target), 1.0);
      EXPECT_LT(_M->GetPosition().GetOrigin().DistanceTo(target), 1e-3);
    }
    // Off the line the handle takes the foot of the cursor on the line as drawn.
    double ax, ay, bx, by, hx, hy, qx, qy;
    ASSERT_TRUE(ToScreen(h, ax, ay) && ToScreen(h + d, bx, by));
    const float cx = static_cast<float>(ax + 40.0), cy = static_cast<float>(ay - 70.0);
    Mouse().MoveTo(cx, cy);
    ASSERT_TRUE(ToScreen(_M->GetPosition().GetOrigin(), hx, hy));
    ASSERT_EQ(QORProjectOk, QORClosestOnScreenLine(ax, ay, bx, by, cx, cy, qx, qy));
    EXPECT_LT(std::hypot(hx - qx, hy - qy), 1.0);
    EXPECT_LT(Projection(_M->GetPosition().GetOrigin(), QORMathLine(h, d)).DistanceTo(_M->GetPosition().GetOrigin()),
              1e-6);
    Mouse().Release(cx, cy);
    Reset();
  }
}

TEST_F(InteractionDrag, RotationHandleFollowsTheCursorAroundItsLine)
{
  struct Setup
  {
    const char* Name;
    QORMathLine Axis;
    QORMathPoint Handle;
  };
  const Setup setups[] = {
    {"about Z", QORMathLine(QORMathPoint(0, 0, 0), QORMathVector(0, 0, 1)), QORMathPoint(2, 0, 0)},
    {"about a tilted line off the origin", QORMathLine(QORMathPoint(0.5, 0, 1), QORMathVector(0.3, 0.2, 1)),
     QORMathPoint(2.5, 0, 1)},
  };
  for (const QORTestCamera& camera : QORTestCameras)
    for (const Setup& s : setups)
    {
      SCOPED_TRACE(std::string(camera.Name) + ", " + s.Name);
      QORTestApplyCamera(Viewpoint(), camera);
      Make(QOR3DManipulator::RotationAboutLine, s.Handle)->SetRotationLine(s.Axis);
      PressOn(s.Handle);
      const QORMathPoint c = Projection(s.Handle, s.Axis);
      for (double degrees : {15.0, 60.0, 120.0, 200.0, 300.0, -40.0})
      {
        SCOPED_TRACE(degrees);
        QORMathTransformation turn(degrees * QORDegreeToRadian, s.Axis);
        QORMathPoint target = turn * s.Handle;
        EXPECT_LT(MissAfterMoveTo(target), 1.0);
        EXPECT_NEAR(s.Handle.DistanceTo(c), _M->GetPosition().GetOrigin().DistanceTo(c), 1e-6) << "stays on its circle";
      }
      Mouse().Release(Mouse().GetMouseX(), Mouse().GetMouseY());
      Reset();
    }
}

TEST_F(InteractionDrag, EdgeOnCircleKeepsTheSideGrabbedAtThePress)
{
  // The plane of rotation is seen edge-on and the handle sits behind the axis: it must not jump to the front.
  const QORTestCamera edgeOn[] = {
    {"perspective, edge-on", QOR3DViewpoint::Perspective, {0, -20, 0}, {0, 1, 0}, {0, 0, 1}},
    {"parallel, edge-on", QOR3DViewpoint::Parallel, {0, -20, 0}, {0, 1, 0}, {0, 0, 1}},
  };
  const QORMathLine axis(QORMathPoint(0, 0, 0), QORMathVector(0, 0, 1));
  for (const QORTestCamera& camera : edgeOn)
  {
    SCOPED_TRACE(camera.Name);
    QORTestApplyCamera(Viewpoint(), camera);
    const QORMathPoint handle(0.3, 2.0, 0);
    Make(QOR3DManipulator::RotationAboutLine, handle)->SetRotationLine(axis);
    PressOn(handle);
    for (double degrees : {40.0, 70.0, 110.0, 140.0})
    {
      const double a = degrees * QORDegreeToRadian;
      const double r = std::hypot(0.3, 2.0);
      const QORMathPoint target(r * std::cos(a), r * std::sin(a), 0);
      EXPECT_LT(MissAfterMoveTo(target), 1.0);
      EXPECT_LT(_M->GetPosition().GetOrigin().DistanceTo(target), 1e-3) << degrees;
    }
    Mouse().Release(Mouse().GetMouseX(), Mouse().GetMouseY());
    Reset();
  }
}

TEST_F(InteractionDrag, PointRotationHandleFollowsTheCursorOnItsSide)
{
  const QORMathPoint center(0.2, 0.1, 0);
  for (const QORTestCamera& camera : QORTestCameras)
    for (int side : {1, -1})
    {
      SCOPED_TRACE(std::string(camera.Name) + (side > 0 ? ", front" : ", back"));
      QORTestApplyCamera(Viewpoint(), camera);
      const QORMathVector toEye = QORMathDirection(camera.Eye - center);
      // A handle facing the camera, or facing away (grabbed through the sphere on the back).
      const QORMathPoint handle = center + QORMathDirection(toEye * side + QORMathVector(0.3, 0.2, 0.1)) * 2.0;
      Make(QOR3DManipulator::RotationAboutPoint, handle)->SetRotationPoint(center);
      PressOn(handle);
      for (const QORMathVector& v :
           {QORMathVector(0.4, 0, 0), QORMathVector(0, 0.5, 0.2), QORMathVector(-0.3, 0.3, -0.4)})
      {
        QORMathPoint target = center + QORMathDirection(toEye * side + v) * 2.0;
        EXPECT_LT(MissAfterMoveTo(target), 1.0);
        EXPECT_LT(_M->GetPosition().GetOrigin().DistanceTo(target), 1e-3) << "on the side grabbed at the press";
      }
      Mouse().Release(Mouse().GetMouseX(), Mouse().GetMouseY());
      Reset();
    }
}

TEST_F(InteractionDrag, EventsComeInOrderWithTheMouseState)
{
  const QORMathPoint h(1, 0, 0);
  Make(QOR3DManipulator::TranslationAlongDirection, h)->SetTranslationDirection(QORMathDirection(1, 0, 0));
  double x, y;
  ASSERT_TRUE(ToScreen(h, x, y));
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  QORMouseController& mouse = Mouse();
  mouse.MoveTo(fx - 200, fy - 200); // nothing there
  mouse.MoveTo(fx, fy);             // enter
  EXPECT_EQ(_M, mouse.GetHovered());
  mouse.Press(fx, fy, QORMouseEvent::Control);
  mouse.MoveTo(fx + 30, fy + 3, QORMouseEvent::Control);
  mouse.MoveTo(fx + 40, fy + 6, QORMouseEvent::Control);
  mouse.Release(fx + 40, fy + 6); // away from the dot, which stays where it was drawn: leave
  mouse.DoubleClick(fx, fy);
  mouse.RightClick(fx, fy); // nobody adds an item: no menu stays open
  EXPECT_EQ(nullptr, mouse.GetOpenMenu());
  mouse.MoveTo(fx, fy);             // enter again
  mouse.MoveTo(fx - 200, fy - 200); // leave

  const std::vector<std::string> expected = {
    "QORPreactivate", "QORBeginManipulate", "QORManipulate", "QORManipulate",  "QOREndManipulate", "QOREndPreactivate",
    "QOREdit",        "QORContext",         "QOREndContext", "QORPreactivate", "QOREndPreactivate"};
  EXPECT_EQ(expected, _Recorder->Kinds());
  ASSERT_EQ(expected.size(), _Recorder->Events.size());
  for (int i : {1, 2, 3}) EXPECT_EQ(QORMouseEvent::Control, _Recorder->Events[i].Modifiers) << expected[i];
  EXPECT_EQ(0, _Recorder->Events[4].Modifiers);
  EXPECT_FLOAT_EQ(fx + 40, _Recorder->Events[3].X);
  EXPECT_FALSE(_M->IsDragging());
}

// The moves of a drag reuse their notification and mouse event while nobody else holds them: one a subscriber
// keeps stays as it was, and the next move comes in new ones.
TEST_F(InteractionDrag, AMoveKeptByASubscriberStaysAsItWas)
{
  const QORMathPoint h(1, 0, 0);
  Make(QOR3DManipulator::TranslationAlongDirection, h)->SetTranslationDirection(QORMathDirection(1, 0, 0));
  double x, y;
  ASSERT_TRUE(ToScreen(h, x, y));
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  std::vector<QORNotification*> seen;
  std::vector<QORNotification*> keep;
  _Recorder->Hook = [&](const std::string& kind, QORCommand*, QORNotification* n) {
    if (kind != "QORManipulate") return;
    seen.push_back(n);
    if (seen.size() == 2)
    {
      // Kept past its dispatch, with its mouse event.
      n->AddRef();
      keep.push_back(n);
    }
  };
  QORMouseController& mouse = Mouse();
  mouse.Press(fx, fy);
  mouse.MoveTo(fx + 10, fy, QORMouseEvent::Shift);
  mouse.MoveTo(fx + 20, fy, QORMouseEvent::Shift);
  mouse.MoveTo(fx + 30, fy);
  mouse.MoveTo(fx + 40, fy);
  mouse.Release(fx + 40, fy);
  ASSERT_EQ(4u, seen.size());
  ASSERT_EQ(1u, keep.size());
  EXPECT_EQ(seen[0], seen[1]) << "nobody held the first: reused";
  EXPECT_NE(seen[1], seen[2]) << "the kept one is not reused";
  EXPECT_EQ(seen[2], seen[3]);
  QORMouseEvent* event = static_cast<QORInteractionNotification*>(keep[0])->GetMouseEvent();
  ASSERT_NE(nullptr, event);
  EXPECT_FLOAT_EQ(fx + 20, event->GetX());
  EXPECT_EQ(QORMouseEvent::Shift, event->GetModifiers());
  std::vector<QORTestEvent> moves;
  for (const QORTestEvent& e : _Recorder->Events)
    if (e.Kind == "QORManipulate") moves.push_back(e);
  ASSERT_EQ(4u, moves.size());
  EXPECT_FLOAT_EQ(fx + 30, moves[2].X);
  EXPECT_EQ(0, moves[2].Modifiers);
  EXPECT_FLOAT_EQ(fx + 40, moves[3].X);
  keep[0]->Release();
}

TEST_F(InteractionDrag, EveryBeginGetsAnEnd)
{
  struct Case
  {
    const char* Name;
    std::function<void(InteractionDrag&, float, float)> Interrupt;
  };
  const Case cases[] = {
    {"the window loses the mouse", [](InteractionDrag& t, float, float) { t.Mouse().Cancel(); }},
    {"a press without the release", [](InteractionDrag& t, float x, float y) { t.Mouse().Press(x + 300, y); }},
    {"a right-click", [](InteractionDrag& t, float x, float y) { t.Mouse().RightClick(x + 300, y); }},
    {"the manipulator goes away",
     [](InteractionDrag& t, float, float) {
       t._M->RequestDelayedDestruction();
       t._M = nullptr;
       t.Idle();
     }},
    {"the controller goes away", [](InteractionDrag& t, float, float) { t.DeleteMouse(); }},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.Name);
    const QORMathPoint h(0, 0, 0);
    Make(QOR3DManipulator::RotationAboutLine, h)
      ->SetRotationLine(QORMathLine(QORMathPoint(0, -1, 0), QORMathVector(0, 0, 1)));
    double x, y;
    ASSERT_TRUE(ToScreen(h, x, y));
    Mouse().Press(static_cast<float>(x), static_cast<float>(y));
    Mouse().MoveTo(static_cast<float>(x) + 15, static_cast<float>(y));
    c.Interrupt(*this, static_cast<float>(x), static_cast<float>(y));
    // Moves after the interruption drive nothing.
    Mouse().MoveTo(static_cast<float>(x) + 30, static_cast<float>(y));
    Mouse().Release(static_cast<float>(x) + 30, static_cast<float>(y));
    EXPECT_EQ(1, _Recorder->Count("QORBeginManipulate"));
    EXPECT_EQ(1, _Recorder->Count("QORManipulate"));
    EXPECT_EQ(1, _Recorder->Count("QOREndManipulate"));
    Reset();
  }
}

TEST_F(InteractionDrag, ManipulatorRemovedInsideItsOwnCallbackIsNotTouchedAgain)
{
  // Each event kind in turn removes the manipulator from inside its own dispatch; ASan reports any later touch.
  for (const char* kind : {"QORPreactivate", "QORBeginManipulate", "QORManipulate", "QOREndManipulate"})
  {
    SCOPED_TRACE(kind);
    const QORMathPoint h(0.5, 0.5, 0);
    Make(QOR3DManipulator::TranslationAlongDirection, h)->SetTranslationDirection(QORMathDirection(0, 1, 0));
    std::string trigger = kind;
    _Recorder->Hook = [trigger](const std::string& k, QORCommand* sender, QORNotification*) {
      if (k == trigger) sender->RequestDelayedDestruction();
    };
    double x, y;
    ASSERT_TRUE(ToScreen(h, x, y));
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    Mouse().MoveTo(fx, fy);
    Mouse().Press(fx, fy);
    Idle(); // the host's idle point between two events: the manipulator is deleted here
    Mouse().MoveTo(fx, fy + 20);
    Idle();
    Mouse().MoveTo(fx, fy + 40);
    Mouse().Release(fx, fy + 40);
    Mouse().DoubleClick(fx, fy);
    Mouse().RightClick(fx, fy);
    Mouse().MoveTo(fx + 300, fy);
    Idle();
    _Recorder->Hook = nullptr;
    // Whatever began was ended, and nothing came after the end.
    EXPECT_EQ(_Recorder->Count("QORBeginManipulate"), _Recorder->Count("QOREndManipulate"));
    EXPECT_EQ(_Recorder->Count("QORPreactivate"), _Recorder->Count("QOREndPreactivate"));
    EXPECT_EQ(0, _Recorder->Count("QOREdit"));
    EXPECT_EQ(0, _Recorder->Count("QORContext"));
    EXPECT_EQ(nullptr, Mouse().GetDragged());
    EXPECT_EQ(nullptr, Mouse().GetHovered());
    _M = nullptr; // deleted at the idle point
    Reset();
  }
}

TEST_F(InteractionDrag, CommandRemovedInsideItsOwnCallbackIsNotTouchedAgain)
{
  // The subscriber itself goes (with its manipulator) from inside a move, as a design command ending does.
  QORTestRecorder* owner = new QORTestRecorder();
  const QORMathPoint h(0, 0, 0);
  QOR3DManipulator* m =
    new QOR3DManipulator(owner, "Owned", QORTestAddDot(ISO(), h), QOR3DManipulator::RotationAboutPoint, 0);
  m->SetPosition(QORMathAxis(h));
  m->SetRotationPoint(QORMathPoint(0, 0, -2));
  owner->Listen(m);
  int calls = 0;
  owner->Hook = [&calls, owner, m](const std::string& k, QORCommand*, QORNotification*) {
    calls++;
    if (k == "QORManipulate")
    {
      m->RequestDelayedDestruction();
      owner->RequestDelayedDestruction();
    }
  };
  double x, y;
  ASSERT_TRUE(ToScreen(h, x, y));
  Mouse().Press(static_cast<float>(x), static_cast<float>(y));
  Mouse().MoveTo(static_cast<float>(x) + 5, static_cast<float>(y));
  EXPECT_EQ(3, calls) << "begin, the move, and the end sent as the manipulator went";
  Idle();
  Mouse().MoveTo(static_cast<float>(x) + 10, static_cast<float>(y));
  Mouse().Release(static_cast<float>(x) + 10, static_cast<float>(y));
  Idle();
  EXPECT_EQ(nullptr, Mouse().GetDragged());
}

TEST_F(InteractionDrag, UnprojectableMovesKeepTheLastPosition)
{
  // The translation line points at the eye: seen end-on it has no screen direction to follow.
  const QORTestCamera& camera = QORTestCameras[0];
  const QORMathPoint h(0, 0, 0);
  Make(QOR3DManipulator::TranslationAlongDirection, h)->SetTranslationDirection(QORMathDirection(camera.Eye - h));
  PressOn(h);
  const QORMathPoint grabbed = _M->GetPosition().GetOrigin();
  double x, y;
  ASSERT_TRUE(ToScreen(h, x, y));
  Mouse().MoveTo(static_cast<float>(x) + 10, static_cast<float>(y) - 5);
  EXPECT_TRUE(_M->GetPosition().GetOrigin().IsFinite());
  EXPECT_LT(_M->GetPosition().GetOrigin().DistanceTo(grabbed), 1e-9);
  EXPECT_EQ(1, _Recorder->Count("QORManipulate")) << "the move is still reported";

  // A click-only handle begins and ends but never moves.
  Mouse().Release(static_cast<float>(x) + 10, static_cast<float>(y) - 5);
  Reset();
  Make(QOR3DManipulator::ClickOnly, h);
  PressOn(h);
  Mouse().MoveTo(static_cast<float>(x) + 25, static_cast<float>(y));
  Mouse().Release(static_cast<float>(x) + 25, static_cast<float>(y));
  EXPECT_EQ((std::vector<std::string>{"QORPreactivate", "QORBeginManipulate", "QOREndManipulate", "QOREndPreactivate"}),
            _Recorder->Kinds());
  EXPECT_EQ(h, _M->GetPosition().GetOrigin());
}

TEST_F(InteractionDrag, BadMouseInputIsANeutralNoOp)
{
  const QORMathPoint h(0, 0, 0);
  Make(QOR3DManipulator::TranslationAlongDirection, h)->SetTranslationDirection(QORMathDirection(1, 0, 0));
  PressOn(h);
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  Mouse().MoveTo(nan, 10.f);
  Mouse().MoveTo(10.f, inf);
  Mouse().Release(nan, nan);
  Mouse().RightClick(inf, 0.f);
  Mouse().DoubleClick(0.f, nan);
  EXPECT_TRUE(_M->IsDragging()) << "nothing happened, the drag included";
  EXPECT_EQ(0, _Recorder->Count("QORManipulate"));
  EXPECT_TRUE(_M->GetPosition().GetOrigin().IsFinite());
  EXPECT_EQ(nullptr, Mouse().PickManipulator(nan, 0.f));

  // A controller without a viewer answers nothing and sends nothing.
  QORMouseController blind(nullptr);
  blind.MoveTo(1.f, 1.f);
  blind.Press(1.f, 1.f);
  blind.Release(1.f, 1.f);
  blind.DoubleClick(1.f, 1.f);
  blind.RightClick(1.f, 1.f);
  blind.Cancel();
  EXPECT_EQ(nullptr, blind.GetOpenMenu());
  EXPECT_EQ(E_FAIL, blind.ChooseMenuItem("Lock"));
  EXPECT_EQ(E_FAIL, blind.ChooseMenuItemAt(1.f, 1.f));
  EXPECT_EQ(nullptr, blind.PickManipulator(1.f, 1.f));
}

TEST_F(InteractionDrag, NonFiniteOrZeroConstraintsAreRefused)
{
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const QORMathPoint h(2, 0, 0);
  const QORMathLine axis(QORMathPoint(0, 0, 0), QORMathVector(0, 0, 1));
  QOR3DManipulator* m = Make(QOR3DManipulator::RotationAboutLine, h);
  m->SetRotationLine(axis);
  m->SetRotationPoint(QORMathPoint(0, 0, 0));
  const QORMathLine badLines[] = {
    QORMathLine(QORMathPoint(nan, 0, 0), QORMathVector(0, 0, 1)),
    QORMathLine(QORMathPoint(0, 0, 0), QORMathVector(0, 0, 0)),
    QORMathLine(QORMathPoint(0, 0, 0), QORMathVector(inf, 0, 1)),
  };
  for (const QORMathLine& bad : badLines) m->SetRotationLine(bad);
  m->SetRotationPoint(QORMathPoint(0, nan, 0));
  m->SetPosition(QORMathAxis(QORMathPoint(inf, 0, 0)));
  EXPECT_EQ(axis.GetOrigin(), m->GetRotationLine().GetOrigin());
  EXPECT_EQ(axis.GetDirection(), m->GetRotationLine().GetDirection());
  EXPECT_EQ(QORMathPoint(0, 0, 0), m->GetRotationPoint());
  EXPECT_EQ(h, m->GetPosition().GetOrigin());

  // The drag works on the constraint kept: the handle turns about the axis at its radius.
  PressOn(h);
  double x, y;
  ASSERT_TRUE(ToScreen(QORMathPoint(0, 2, 0), x, y));
  Mouse().MoveTo(static_cast<float>(x), static_cast<float>(y));
  const QORMathPoint p = m->GetPosition().GetOrigin();
  ASSERT_TRUE(p.IsFinite());
  EXPECT_NEAR(2.0, std::hypot(p.GetX(), p.GetY()), 1e-6);
  EXPECT_NEAR(0.0, p.GetZ(), 1e-6);
}

// The press makes one projector that holds the drag's constraint: a new line set mid-drag (as the library places
// its manipulators after every step) is for the next drag; the projector goes with the drag's end.
TEST_F(InteractionDrag, TheConstraintIsFrozenInTheProjectorMadeAtThePress)
{
  const QORMathLine axis(QORMathPoint(0, 0, 0), QORMathVector(0, 0, 1));
  const QORMathPoint h(2, 0, 0);
  Make(QOR3DManipulator::RotationAboutLine, h)->SetRotationLine(axis);
  EXPECT_EQ(nullptr, _M->GetProjector());
  PressOn(h);
  const QORDragProjector* projector = _M->GetProjector();
  ASSERT_NE(nullptr, projector);
  EXPECT_EQ(QOR3DManipulator::RotationAboutLine, projector->GetStyle());
  EXPECT_LT(projector->GetGrabbedPoint().DistanceTo(h), 1e-4);

  _M->SetRotationLine(QORMathLine(QORMathPoint(5, 5, 0), QORMathVector(1, 0, 0)));
  EXPECT_LT(MissAfterMoveTo(QORMathPoint(0, 2, 0)), 1.0);
  EXPECT_LT(_M->GetPosition().GetOrigin().DistanceTo(QORMathPoint(0, 2, 0)), 1e-3) << "still about the first axis";
  EXPECT_EQ(axis.GetOrigin(), _M->GetProjector()->GetLine().GetOrigin());
  Mouse().Release(Mouse().GetMouseX(), Mouse().GetMouseY());
  EXPECT_EQ(nullptr, _M->GetProjector());

  // A click-only drag has nothing to project.
  Reset();
  Make(QOR3DManipulator::ClickOnly, h);
  PressOn(h);
  EXPECT_EQ(nullptr, _M->GetProjector());
}
