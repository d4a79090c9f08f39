#include "rotator/QORRotatorScene.h"

#include "animation/QORAnimation.h"
#include "dialogs/QORDialogs.h"

#include <type_traits>

// A copy would share the frames, the ruler, the animation and the subscriptions with its source.
static_assert(!std::is_copy_constructible<QORSurfacicRotator>::value, "rotators are not copyable");
static_assert(!std::is_copy_assignable<QORSurfacicRotator>::value, "rotators are not copyable");

class QORRotatorTeardown : public QORRotatorScene
{
};

namespace
{
int Subscriptions(QORKnowledgeParm* parm)
{
  return parm->GetPublisher()->GetSubscriptionCount(parm->GetChangeEventName()) +
         parm->GetPublisher()->GetSubscriptionCount(parm->GetStateChangeEventName());
}
}

// Ended twice, and called by its father afterwards: the second request finds nothing left to release, and the
// late calls neither notify the father nor bring back a piece or a subscription.
TEST_F(QORRotatorTeardown, SecondRequestAndLateCallsDoNothing)
{
  QORRotatorOptions options;
  options.Angle = 30.0;
  Make(options);
  float x = 0, y = 0;
  ASSERT_TRUE(HandlePixel(x, y));
  DragBy(x, y, 10.0); // creates the ruler editor
  _Mouse->MoveTo(x, y); // starts an animation
  _Father->Clear();
  _Rotator->RequestDelayedDestruction();
  _Rotator->RequestDelayedDestruction();
  EXPECT_EQ(Probe().Editor(), nullptr);
  EXPECT_EQ(Probe().Animation(), nullptr);
  EXPECT_EQ(Probe().RotationFrames(), nullptr);
  EXPECT_EQ(Probe().InversionFrames(), nullptr);
  for (int slot = 0; slot < 3; slot++) EXPECT_EQ(Probe().Manip(slot), nullptr);
  _Rotator->SetAngle(-50.0, 1, 1);
  _Rotator->SetLockMode(QORSurfacicRotator::AngleManip, 1);
  _Rotator->SetReferenceAxis(QORMathLine(QORMathPoint(0, 0, 0), QORMathVector(0, 1, 0)), 1);
  _Rotator->SetLabel("late", 1, 1);
  EXPECT_TRUE(_Father->Received().empty());
  EXPECT_EQ(Subscriptions(_Parm), 0);
  for (int slot = 0; slot < 3; slot++) EXPECT_EQ(Probe().ManipRep(slot), nullptr);
  EXPECT_EQ(Probe().Rep(0), nullptr);
  Destroy();
}

TEST_F(QORRotatorTeardown, ViewpointChangeRebuildsAndMovesTheManipulators)
{
  QORRotatorOptions options;
  options.Angle = 90.0;
  Make(options);
  const QORMathPoint before = Probe().LabelPosition();
  Viewer()->Zoom(2.0);
  // The label sits a fixed screen distance back from the tip: a zoom moves it in the model.
  EXPECT_GT(Probe().LabelPosition().DistanceTo(before), 1e-6);
  EXPECT_NEAR(Probe().Manip(2)->GetPosition().GetOrigin().DistanceTo(Probe().LabelPosition()), 0.0, 1e-9);
  float x = 0, y = 0;
  EXPECT_TRUE(LabelPixel(x, y));
}
