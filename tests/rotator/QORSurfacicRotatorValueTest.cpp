/*
 * Drives the rotator through its setters and through mouse clicks, then checks that the
 * parameter's value, the angle and axis the rotator holds, and the notifications its father
 * received agree. Looks and label texts are read from the calls that drawing leaves in a recording
 * render. Steps within a test build on the state left by the earlier ones, so their order matters,
 * and the father is cleared where only later notifications should count.
 */
#include "rotator/QORRotatorScene.h"

#include "dialogs/QORDialogs.h"
#include "visu/QORRecordingRender.h"

class QORRotatorValueAndLocks : public QORRotatorScene
{
};

namespace
{
// A summary entry is the notification's kind, a colon and its mode. Mode 6 comes from SetAngle and
// from the invert click, while an edit through the label reports mode 3.
const std::string AngleValueChange = "QORSurfacicManipulatorNotification_Rotator_AngleManipID:6";
const std::string InvertValueChange = "QORSurfacicManipulatorNotification_Rotator_InvertManipID:6";
} // namespace

TEST_F(QORRotatorValueAndLocks, SetAngleWritesChecksNotifiesAndTurnsTheAxis)
{
  QORRotatorOptions options;
  options.Angle = 30.0;
  Make(options);
  // Counted after Make, so writes during the set-up don't matter. The count also catches a rewrite
  // of the same 30, which comparing values could not show.
  const int writes = _Parm->GetValuateCount();

  // The value already held: nothing at all, even asked to notify.
  EXPECT_EQ(_Rotator->SetAngle(30.0, 1, 1), S_OK);
  EXPECT_EQ(_Parm->GetValuateCount(), writes);
  EXPECT_TRUE(_Father->Received().empty());

  // Going from 30 to -30 crosses zero, so the axis direction must flip to -Z along with the value.
  EXPECT_EQ(_Rotator->SetAngle(-30.0, 1, 1), S_OK);
  EXPECT_DOUBLE_EQ(_Parm->ValueAsDouble(), -30.0);
  EXPECT_EQ(Probe().CurrentAxis().GetDirection(), QORMathVector(0, 0, -1));
  EXPECT_EQ(_Father->Summary(), std::vector<std::string>{AngleValueChange});

  // Without valuate, and without manipulation settings that would take the value in, the parameter is left
  // alone: the held value and the axis change, the display keeps following the parameter.
  _Father->Clear();
  _Parm->SetManipulable(0);
  const QORMathPoint shown = Probe().HandlePosition();
  EXPECT_EQ(_Rotator->SetAngle(60.0, 0, 0), S_OK);
  EXPECT_DOUBLE_EQ(_Parm->ValueAsDouble(), -30.0);
  EXPECT_DOUBLE_EQ(Probe().AngleValue(), 60.0);
  EXPECT_EQ(Probe().CurrentAxis().GetDirection(), QORMathVector(0, 0, 1));
  EXPECT_GT(Probe().HandlePosition().DistanceTo(shown), 1.0);
  EXPECT_TRUE(_Father->Received().empty());
  _Parm->SetManipulable(1);

  // The parameter's range has the last word.
  _Parm->SetRange(-45.0, 45.0);
  // 80 lies above the range's upper end, so the parameter settles on 45. The rotator must then
  // hold 45 as well, not the 80 it was asked for.
  _Rotator->SetAngle(80.0, 1, 0);
  EXPECT_DOUBLE_EQ(_Parm->ValueAsDouble(), 45.0);
  EXPECT_DOUBLE_EQ(Probe().AngleValue(), 45.0);

  // Garbage is refused and changes nothing.
  EXPECT_EQ(_Rotator->SetAngle(NAN, 1, 1), E_FAIL);
  EXPECT_EQ(_Rotator->SetAngle(INFINITY, 1, 1), E_FAIL);
  EXPECT_DOUBLE_EQ(_Parm->ValueAsDouble(), 45.0);
}

TEST_F(QORRotatorValueAndLocks, NotificationAccessorsHandOutNewNotifications)
{
  Make();
  QORNotification* angle = _Rotator->GetAngleModifyNotification();
  QORNotification* invert = _Rotator->GetInvertNotification();
  ASSERT_TRUE(angle && invert);
  EXPECT_STREQ(angle->IsA(), "QORSurfacicManipulatorNotification_Rotator_AngleManipID");
  EXPECT_STREQ(invert->IsA(), "QORSurfacicManipulatorNotification_Rotator_InvertManipID");
  // The caller owns what the accessors return, so each notification is released here.
  angle->Release();
  invert->Release();
}

TEST_F(QORRotatorValueAndLocks, InvertHandleInValueMode)
{
  QORRotatorOptions options;
  options.Angle = 40.0;
  Make(options);
  float x = 0, y = 0;
  ASSERT_TRUE(InvertPixel(x, y));
  _Mouse->Press(x, y);
  _Mouse->Release(x, y);
  EXPECT_DOUBLE_EQ(_Parm->ValueAsDouble(), -40.0);
  // The order is part of the check: negating 40 reports the angle change first, then the click on
  // the invert handle.
  EXPECT_EQ(_Father->Summary(), (std::vector<std::string>{AngleValueChange, InvertValueChange}));

  // At 0 there is nothing to negate, but the click is still reported.
  _Rotator->SetAngle(0.0, 1, 0);
  _Father->Clear();
  // The pixel is looked up again because the handle may have moved when the angle went from -40 to
  // 0.
  ASSERT_TRUE(InvertPixel(x, y));
  _Mouse->Press(x, y);
  _Mouse->Release(x, y);
  EXPECT_EQ(_Father->Summary(), std::vector<std::string>{InvertValueChange});
}

TEST_F(QORRotatorValueAndLocks, InvertHandleInAxisMode)
{
  QORRotatorOptions options;
  options.Angle = 40.0;
  Make(options);
  _Rotator->SetInvertAxisMode(1);
  QORMathLine axis;
  // The first click reverses the axis from +Z to -Z and the second brings it back, with the origin
  // unchanged both times.
  for (double expected : {-1.0, 1.0})
  {
    float x = 0, y = 0;
    ASSERT_TRUE(InvertPixel(x, y));
    _Mouse->Press(x, y);
    _Mouse->Release(x, y);
    _Rotator->GetReferenceAxis(axis);
    EXPECT_EQ(axis.GetOrigin(), QORMathPoint(0, 0, 0));
    EXPECT_EQ(axis.GetDirection(), QORMathVector(0, 0, expected));
  }
  // Only the axis is inverted in this mode: the value stays 40, and no angle change appears among
  // the notifications.
  EXPECT_DOUBLE_EQ(_Parm->ValueAsDouble(), 40.0);
  EXPECT_EQ(_Father->Summary(), (std::vector<std::string>{InvertValueChange, InvertValueChange}));
}

TEST_F(QORRotatorValueAndLocks, LockedInvertHandleSendsNothing)
{
  QORRotatorOptions options;
  options.Angle = 40.0;
  Make(options);
  _Rotator->SetLockMode(QORSurfacicRotator::InvertManip, 1);
  float x = 0, y = 0;
  // A locked handle must still be found on screen; otherwise the test would pass without having
  // clicked it.
  ASSERT_TRUE(InvertPixel(x, y));
  _Mouse->Press(x, y);
  _Mouse->Release(x, y);
  EXPECT_DOUBLE_EQ(_Parm->ValueAsDouble(), 40.0);
  EXPECT_TRUE(_Father->Received().empty());
}

// A lock shows on the handle it holds, and only there: the other handle, the arc and the label keep their look.
TEST_F(QORRotatorValueAndLocks, LockShowsOnTheLockedHandleOnly)
{
  QORRotatorOptions options;
  options.Angle = 60.0;
  Make(options);
  struct Look
  {
    unsigned int Handle, Inverter, Arc, Label;
  };
  // Draws the scene afresh and keeps the colour index of each part, told apart by the rep that
  // issued the call. If a part matches several calls, the last one wins; a part with no matching
  // call stays 0, which the asserts on the unlocked look rule out.
  auto look = [&]() {
    QORRecordingRender render(Viewer()->GetMain3DViewpoint(), Width, Height);
    Viewer()->Draw(render);
    Look seen{0, 0, 0, 0};
    for (const QORRecordedCall& call : render.GetCalls())
    {
      const unsigned int colour = call.Attributes.GetColorIndex();
      if (call.CallKind == QORRecordedCall::Markers && call.Symbol == QORMarkerSymbol::Circle)
      {
        if (call.Rep == Probe().ManipRep(0)) seen.Handle = colour;
        if (call.Rep == Probe().ManipRep(1)) seen.Inverter = colour;
      }
      if (call.CallKind == QORRecordedCall::Polyline && call.Rep == Probe().Rep(0)) seen.Arc = colour;
      if (call.CallKind == QORRecordedCall::AnnotationText && call.Rep == Probe().ManipRep(2)) seen.Label = colour;
    }
    return seen;
  };
  const Look free = look();
  ASSERT_NE(free.Handle, 0u);
  ASSERT_NE(free.Inverter, 0u);
  ASSERT_NE(free.Arc, 0u);
  ASSERT_NE(free.Label, 0u);

  _Rotator->SetLockMode(QORSurfacicRotator::AngleManip, 1);
  const Look angleLocked = look();
  EXPECT_NE(angleLocked.Handle, free.Handle);
  EXPECT_EQ(angleLocked.Inverter, free.Inverter);
  EXPECT_EQ(angleLocked.Arc, free.Arc);
  EXPECT_EQ(angleLocked.Label, free.Label);

  // The angle lock is lifted before the other is set, so the next look also proves that the angle
  // handle gets its free colour back.
  _Rotator->SetLockMode(QORSurfacicRotator::AngleManip, 0);
  _Rotator->SetLockMode(QORSurfacicRotator::InvertManip, 1);
  const Look invertLocked = look();
  EXPECT_EQ(invertLocked.Handle, free.Handle);
  // Both handles must show a lock in the same colour.
  EXPECT_EQ(invertLocked.Inverter, angleLocked.Handle);
}

TEST_F(QORRotatorValueAndLocks, LabelReadsTextThenValue)
{
  QORRotatorOptions options;
  options.Angle = 30.0;
  Make(options);
  // Taken from the parameter itself, so the expected texts don't depend on how it formats 30
  // degrees.
  const std::string value = _Parm->GetValueAsText().Std();
  struct Case
  {
    const char* Label;
    unsigned char ShowValue;
    std::string Expected;
  } cases[] = {
    {"", 1, value},
    {"Tilt", 1, "Tilt = " + value},
    {"Tilt", 0, "Tilt"},
    {"", 0, ""},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.Expected);
    _Rotator->SetLabel(c.Label, c.ShowValue, 1);
    QORRecordingRender render(Viewer()->GetMain3DViewpoint(), Width, Height);
    Viewer()->Draw(render);
    std::vector<std::string> texts;
    for (const QORRecordedCall* call : render.GetCalls(QORRecordedCall::AnnotationText))
      if (call->Rep == Probe().ManipRep(2)) texts.push_back(call->Text);
    // With nothing to show, either no text call or calls with empty text are accepted.
    if (c.Expected.empty())
    {
      for (const std::string& t : texts) EXPECT_EQ(t, "");
    }
    else
    {
      // Comparing the whole list also requires that the label is drawn exactly once.
      EXPECT_EQ(texts, std::vector<std::string>{c.Expected});
    }
  }
  // The last case left an empty label with the value hidden, so repeating it changes nothing and
  // answers false. Showing the value again is a change and answers true.
  EXPECT_FALSE(_Rotator->SetLabel("", 0, 1));
  EXPECT_TRUE(_Rotator->SetLabel("", 1, 0));
}

TEST_F(QORRotatorValueAndLocks, OriginAndAxisSettersAnswerWhetherAnythingChanged)
{
  Make();
  // A relative difference of 1e-13 counts as the same point, so rounding noise is not reported as
  // a change.
  EXPECT_FALSE(_Rotator->SetOriginPosition(QORMathPoint(Radius * (1 + 1e-13), 0, 0), 1));
  EXPECT_TRUE(_Rotator->SetOriginPosition(QORMathPoint(Radius, 1, 0), 1));
  EXPECT_FALSE(_Rotator->SetOriginPosition(QORMathPoint(NAN, 0, 0), 1));

  const QORMathLine z(QORMathPoint(0, 0, 0), QORMathVector(0, 0, 1));
  EXPECT_FALSE(_Rotator->SetReferenceAxis(z, 1));
  // The length of the direction doesn't matter: (0, 0, 3) is the same axis as (0, 0, 1). Reversing
  // it, as the next line does, is a change.
  EXPECT_FALSE(_Rotator->SetReferenceAxis(QORMathLine(QORMathPoint(0, 0, 0), QORMathVector(0, 0, 3)), 1));
  EXPECT_TRUE(_Rotator->SetReferenceAxis(QORMathLine(QORMathPoint(0, 0, 0), QORMathVector(0, 0, -1)), 1));
  // A line without a direction is no axis: refused, the axis stays.
  EXPECT_FALSE(_Rotator->SetReferenceAxis(QORMathLine(QORMathPoint(0, 0, 0), QORMathVector(0, 0, 0)), 1));
  EXPECT_FALSE(_Rotator->SetReferenceAxis(QORMathLine(QORMathPoint(0, 0, 0), QORMathVector(0, NAN, 1)), 1));
  QORMathLine axis;
  _Rotator->GetReferenceAxis(axis);
  EXPECT_EQ(axis.GetDirection(), QORMathVector(0, 0, -1));
}

TEST_F(QORRotatorValueAndLocks, DoubleClickOnTheLabelOpensTheParameterEditing)
{
  QORRotatorOptions options;
  options.Angle = 30.0;
  Make(options);
  QORValueEntry::SetProvider([](QORKnowledgeParm&, double& value) {
    value = 75.0;
    return true;
  });
  // The count is shared by all users of the value entry, so only its increase by one is checked,
  // not its absolute value.
  const int opened = QORValueEntry::GetOpenCount();
  float x = 0, y = 0;
  ASSERT_TRUE(LabelPixel(x, y));
  _Mouse->DoubleClick(x, y);
  EXPECT_EQ(QORValueEntry::GetOpenCount(), opened + 1);
  EXPECT_DOUBLE_EQ(_Parm->ValueAsDouble(), 75.0);
  EXPECT_DOUBLE_EQ(Probe().AngleValue(), 75.0);
  EXPECT_EQ(_Father->Summary(),
            (std::vector<std::string>{"QORSurfacicManipulatorNotification_Rotator_AngleManipID:3"}));
}
