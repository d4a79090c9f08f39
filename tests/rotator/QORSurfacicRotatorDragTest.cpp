#include "rotator/QORRotatorScene.h"

#include "visu/QORRecordingRender.h"

#include <cmath>

class QORRotatorAngleDrag : public QORRotatorScene
{
};

namespace
{
const char* const AngleKind = "QORSurfacicManipulatorNotification_Rotator_AngleManipID";
std::string Angle(int mode) { return std::string(AngleKind) + ":" + std::to_string(mode); }
} // namespace

TEST_F(QORRotatorAngleDrag, HandleDragIsSteppedAndNotified)
{
  struct Case
  {
    double Turn;
    double Written;
    int Modifiers;
  } cases[] = {
    {22.5, 30.0, 0},
    {22.5, 30.0, QORMouseEvent::Control},
    // An exact half on screen is at the mercy of pixel rounding; just past it the sign rule shows.
    {-22.6, -30.0, 0},
    {22.4, 15.0, 0},
    {-22.4, -15.0, 0},
    {7.4, 0.0, 0},
    {0.0, 0.0, 0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "turn " << c.Turn << " modifiers " << c.Modifiers);
    QORRotatorOptions options;
    options.Step = 15.0;
    Make(options);
    float x = 0, y = 0;
    ASSERT_TRUE(HandlePixel(x, y));
    DragBy(x, y, c.Turn, 1, c.Modifiers);
    EXPECT_NEAR(_Parm->ValueAsDouble(), c.Written, 1e-9);

    // 7.4 rounds to the 0 the parameter already holds, but the raw drag differed from it: the move notifies.
    // A move that does not turn at all leaves the value as it was and only the end is reported, although the
    // ruler came up for it.
    std::vector<QORReceived> received = _Father->Received();
    const bool turned = c.Turn != 0.0;
    ASSERT_EQ(received.size(), turned ? 2u : 1u);
    EXPECT_EQ(received[0].Kind, AngleKind);
    if (turned)
    {
      EXPECT_EQ(received[0].Mode, 1);
    }
    EXPECT_EQ(received.back().Mode, 2);
    for (const QORReceived& r : received) EXPECT_EQ(r.Ctrl, c.Modifiers & QORMouseEvent::Control);
    EXPECT_NE(Probe().Editor(), nullptr);
    Destroy();
    _Mouse.reset();
    _Parm->Release();
    _Parm = nullptr;
    _Father->Clear();
  }
}

TEST_F(QORRotatorAngleDrag, DragBackAcrossTheStartGoesNegativeAndTurnsTheAxis)
{
  Make();
  float x = 0, y = 0;
  ASSERT_TRUE(HandlePixel(x, y));
  _Mouse->MoveTo(x, y);
  _Mouse->Press(x, y);
  float tx = 0, ty = 0;
  for (double a : {10.0, 20.0, 10.0, 0.0, -10.0, -20.0})
  {
    TurnOnScreen(x, y, a, tx, ty);
    _Mouse->MoveTo(tx, ty);
  }
  _Mouse->Release(tx, ty);
  EXPECT_NEAR(_Parm->ValueAsDouble(), -20.0, 1e-3);
  EXPECT_EQ(Probe().CurrentAxis().GetDirection(), QORMathVector(0, 0, -1));
  // The handle follows the negative angle: below the X axis.
  EXPECT_LT(Probe().HandlePosition().GetY(), 0.0);

  // Back to exactly 0 by program: the axis keeps its last orientation.
  _Rotator->SetAngle(0.0, 1, 0);
  EXPECT_EQ(Probe().CurrentAxis().GetDirection(), QORMathVector(0, 0, -1));
}

TEST_F(QORRotatorAngleDrag, MoreThanAFullTurnWrapsBelow360)
{
  Make();
  float x = 0, y = 0;
  ASSERT_TRUE(HandlePixel(x, y));
  _Mouse->MoveTo(x, y);
  _Mouse->Press(x, y);
  double highest = 0.0;
  float tx = 0, ty = 0;
  for (int i = 1; i <= 10; i++)
  {
    TurnOnScreen(x, y, 45.0 * i, tx, ty);
    _Mouse->MoveTo(tx, ty);
    highest = std::max(highest, std::fabs(_Parm->ValueAsDouble()));
  }
  _Mouse->Release(tx, ty);
  EXPECT_LT(highest, 360.0);
  EXPECT_NEAR(_Parm->ValueAsDouble(), 90.0, 1e-3);
}

TEST_F(QORRotatorAngleDrag, DraggingTheLabelTurnsTheAngleAsTheHandleDoes)
{
  QORRotatorOptions options;
  options.Angle = 30.0;
  Make(options);
  float x = 0, y = 0;
  ASSERT_TRUE(LabelPixel(x, y));
  DragBy(x, y, 25.0, 5);
  EXPECT_NEAR(_Parm->ValueAsDouble(), 55.0, 1e-3);
  std::vector<std::string> summary = _Father->Summary();
  ASSERT_EQ(summary.size(), 6u);
  EXPECT_EQ(summary.front(), Angle(1));
  EXPECT_EQ(summary.back(), Angle(2));
  // The label moved with the angle, and stays pickable where the rotator recorded it.
  EXPECT_TRUE(LabelPixel(x, y));
}

TEST_F(QORRotatorAngleDrag, RangeCheckCorrectsTheDraggedValueAndTheRulerShowsIt)
{
  QORRotatorOptions options;
  options.Angle = 30.0;
  Make(options);
  _Parm->SetRange(-45.0, 45.0);
  float x = 0, y = 0;
  ASSERT_TRUE(HandlePixel(x, y));
  DragBy(x, y, 30.0, 1, 0, false);

  EXPECT_DOUBLE_EQ(_Parm->ValueAsDouble(), 45.0);
  EXPECT_DOUBLE_EQ(Probe().AngleValue(), 45.0);
  QORRulerDecoratedAngleEditor* ruler = Probe().Editor();
  ASSERT_NE(ruler, nullptr);
  EXPECT_TRUE(ruler->GetGlobalVisibility());
  double shown = 0.0;
  ruler->GetValue(shown);
  EXPECT_DOUBLE_EQ(shown, 45.0);
  // The ruler lies in the plane of the arc, its zero mark towards the origin point.
  EXPECT_NEAR(ruler->GetPlane().GetOrigin().DistanceTo(QORMathPoint(0, 0, 0)), 0.0, 1e-9);
  EXPECT_NEAR((ruler->GetPlane().GetFirstDirection() - QORMathVector(Radius, 0, 0)).Norm(), 0.0, 1e-9);

  float tx = 0, ty = 0;
  TurnOnScreen(x, y, 30.0, tx, ty);
  _Mouse->Release(tx, ty);
  EXPECT_FALSE(ruler->GetGlobalVisibility());
}

TEST_F(QORRotatorAngleDrag, RulerSnappingReplacesTheStep)
{
  QORRulerSettings::SetSnapToTicks(1);
  QORRulerSettings::SetAngleTick(5.0);
  QORRotatorOptions options;
  options.Step = 15.0;
  Make(options);
  float x = 0, y = 0;
  ASSERT_TRUE(HandlePixel(x, y));
  DragBy(x, y, 22.0);
  QORRulerSettings::SetSnapToTicks(0);
  EXPECT_NEAR(_Parm->ValueAsDouble(), 20.0, 1e-9);
}

TEST_F(QORRotatorAngleDrag, LockedDragSendsNothing)
{
  QORRotatorOptions options;
  options.Angle = 30.0;
  Make(options);
  _Rotator->SetLockMode(QORSurfacicRotator::AngleManip, 1);
  float x = 0, y = 0;
  ASSERT_TRUE(HandlePixel(x, y));
  DragBy(x, y, 20.0, 2);
  ASSERT_TRUE(LabelPixel(x, y));
  DragBy(x, y, 20.0, 2);
  EXPECT_TRUE(_Father->Received().empty());
  EXPECT_DOUBLE_EQ(_Parm->ValueAsDouble(), 30.0);
  EXPECT_EQ(Probe().Editor(), nullptr);
}

TEST_F(QORRotatorAngleDrag, GetAngleToIsSignedAboutTheAxis)
{
  Make();
  const QORMathVector z(0, 0, 1);
  struct Case
  {
    QORMathVector From, To;
    double Expected;
  } cases[] = {
    {{1, 0, 0}, {0, 1, 0}, 90.0},   {{1, 0, 0}, {0, -1, 0}, -90.0},
    {{1, 0, 0}, {-1, 0, 0}, 180.0}, // no cross product: counts as positive
    {{1, 0, 0}, {1, 0, 0}, 0.0},    {{0, 0, 0}, {1, 0, 0}, 0.0},
    {{1, 0, 0}, {0, 0, 0}, 0.0},    {{2, 0, 0}, {1, 1, 0}, 45.0},
    {{NAN, 0, 0}, {1, 0, 0}, 0.0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(Probe().GetAngleTo(c.From, c.To, z), c.Expected, 1e-9)
      << c.From.GetX() << "," << c.From.GetY() << " -> " << c.To.GetX() << "," << c.To.GetY();
}

TEST_F(QORRotatorAngleDrag, ParameterChangesFollowIntoTheRotator)
{
  QORRotatorOptions options;
  options.Angle = 30.0;
  Make(options);
  const QORMathPoint before = Probe().HandlePosition();
  _Parm->Valuate(-50.0);
  EXPECT_DOUBLE_EQ(Probe().AngleValue(), -50.0);
  EXPECT_EQ(Probe().CurrentAxis().GetDirection(), QORMathVector(0, 0, -1));
  EXPECT_GT(Probe().HandlePosition().DistanceTo(before), 1.0);
  EXPECT_TRUE(_Father->Received().empty());

  // Its lock and unlock come through the change events too.
  _Parm->SetLocked(1);
  EXPECT_TRUE(Probe().AngleLocked());
  EXPECT_TRUE(Probe().InvertLocked());
  _Parm->SetLocked(0);
  EXPECT_FALSE(Probe().AngleLocked());
  EXPECT_FALSE(Probe().InvertLocked());

  // In axis mode the invert handle does not touch the parameter, so the parameter does not lock it.
  _Rotator->SetInvertAxisMode(1);
  _Parm->SetLocked(1);
  EXPECT_TRUE(Probe().AngleLocked());
  EXPECT_FALSE(Probe().InvertLocked());
}

// A drag step rebuilds the rotator once: the write into the parameter comes back through its change event as the
// rotator's own, not as a change from outside to rebuild for again. Counted where the host sees it, in the
// update requests its interactive set receives.
TEST_F(QORRotatorAngleDrag, OneDragStepRebuildsOnce)
{
  QORRotatorOptions options;
  options.Angle = 30.0;
  Make(options);
  QORISO* iso = _Session->GetEditor().GetISO();
  float x = 0, y = 0;
  ASSERT_TRUE(HandlePixel(x, y));
  _Mouse->MoveTo(x, y);
  _Mouse->Press(x, y);
  float tx = x, ty = y;
  // The first move also makes the ruler; the step after it is the one counted.
  TurnOnScreen(x, y, 10.0, tx, ty);
  _Mouse->MoveTo(tx, ty);
  const double before = _Parm->ValueAsDouble();
  _Father->Clear();
  iso->TakeUpdateCount();

  TurnOnScreen(x, y, 25.0, tx, ty);
  _Mouse->MoveTo(tx, ty);
  EXPECT_EQ(iso->TakeUpdateCount(), 1);
  EXPECT_GT(_Parm->ValueAsDouble(), before + 10.0);
  EXPECT_EQ(Probe().AngleValue(), _Parm->ValueAsDouble());
  EXPECT_EQ(_Father->Summary(), std::vector<std::string>({Angle(1)}));

  _Mouse->Release(tx, ty);
}

namespace
{
bool Covers(const QORRecordedCall& box, float x, float y)
{
  // Recorded as the corners (x, y, 0) and (x + width, y + height, 0).
  return x >= box.Points[0] && x <= box.Points[3] && y >= box.Points[1] && y <= box.Points[4];
}

// The ruler's held-tick mark: the one crimson segment drawn.
std::vector<const QORRecordedCall*> HeldMarks(const QORRecordingRender& render)
{
  std::vector<const QORRecordedCall*> marks;
  for (const QORRecordedCall* c : render.GetCalls(QORRecordedCall::Lines))
    if (c->Attributes.GetRGBA() == 0xC8102EFFu) marks.push_back(c);
  return marks;
}
} // namespace

// Wherever the handle is turned to, the ruler's value box leaves the cursor and the grabbed handle in sight.
TEST_F(QORRotatorAngleDrag, RulerTagStaysClearOfTheCursorAndTheHandle)
{
  for (double turn : {30.0, 100.0, 180.0, 250.0, 330.0})
  {
    SCOPED_TRACE(turn);
    Make();
    float x = 0, y = 0;
    ASSERT_TRUE(HandlePixel(x, y));
    DragBy(x, y, turn, 4, 0, false);
    float tx = 0, ty = 0, hx = 0, hy = 0;
    TurnOnScreen(x, y, turn, tx, ty);
    ASSERT_TRUE(ScreenOf(Probe().HandlePosition(), hx, hy));
    QORRecordingRender render(Viewer()->GetMain3DViewpoint(), Width, Height);
    Viewer()->Draw(render);
    std::vector<const QORRecordedCall*> boxes = render.GetCalls(QORRecordedCall::ScreenRectangle);
    ASSERT_FALSE(boxes.empty()) << "the ruler shows its value";
    for (const QORRecordedCall* box : boxes)
    {
      EXPECT_FALSE(Covers(*box, tx, ty)) << "cursor " << tx << ", " << ty;
      EXPECT_FALSE(Covers(*box, hx, hy)) << "handle " << hx << ", " << hy;
    }
    _Mouse->Release(tx, ty);
    Destroy();
    _Parm->Release();
    _Parm = nullptr;
  }
}

// A value held on a tick, by the parameter's step or the ruler's snapping, is marked on the ruler at that tick; a
// free value is not.
TEST_F(QORRotatorAngleDrag, RulerMarksTheTickTheValueIsHeldOn)
{
  const struct
  {
    double Step;
    unsigned char Snap;
    double Held; // 0: nothing held
  } cases[] = {{15.0, 0, 15.0}, {0.0, 1, 20.0}, {0.0, 0, 0.0}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "step " << c.Step << " snap " << int(c.Snap));
    QORRulerSettings::SetSnapToTicks(c.Snap);
    QORRotatorOptions options;
    options.Step = c.Step;
    Make(options);
    float x = 0, y = 0;
    ASSERT_TRUE(HandlePixel(x, y));
    DragBy(x, y, 22.0, 1, 0, false);
    QORRecordingRender render(Viewer()->GetMain3DViewpoint(), Width, Height);
    Viewer()->Draw(render);
    std::vector<const QORRecordedCall*> marks = HeldMarks(render);
    if (c.Held == 0.0) EXPECT_TRUE(marks.empty());
    else
    {
      ASSERT_EQ(marks.size(), 1u);
      const std::vector<float>& p = marks[0]->Points;
      // Both ends on the held value's radius, outside the rotator's arc.
      for (int end = 0; end < 2; end++)
      {
        EXPECT_NEAR(std::atan2(p[3 * end + 1], p[3 * end]) * QORRadianToDegree, c.Held, 1e-3);
        EXPECT_GT(std::hypot(p[3 * end], p[3 * end + 1]), Radius);
      }
    }
    float tx = 0, ty = 0;
    TurnOnScreen(x, y, 22.0, tx, ty);
    _Mouse->Release(tx, ty);
    QORRulerSettings::SetSnapToTicks(0);
    Destroy();
    _Parm->Release();
    _Parm = nullptr;
  }
}
