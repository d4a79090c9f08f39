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

int ViewerSubscriptions(QORViewer* viewer)
{
  return viewer->GetCallbackManager()->GetSubscriptionCount(QORViewer::VIEWER_END_VIEWPOINT_MANIPULATION());
}
}

TEST_F(QORRotatorTeardown, DestructionEndsEverySubscriptionAndLeavesTheScene)
{
  const int viewerBefore = ViewerSubscriptions(Viewer());
  Make();
  EXPECT_EQ(Subscriptions(_Parm), 2);
  EXPECT_EQ(ViewerSubscriptions(Viewer()), viewerBefore + 1);
  float x = 0, y = 0;
  ASSERT_TRUE(HandlePixel(x, y));
  DragBy(x, y, 10.0); // creates the ruler editor
  ASSERT_NE(Probe().Editor(), nullptr);
  _Mouse->MoveTo(x, y); // starts an animation
  QORISO* iso = _Session->GetEditor().GetISO();
  const int elements = iso->GetElementCount();

  Destroy();
  EXPECT_EQ(Subscriptions(_Parm), 0);
  EXPECT_EQ(ViewerSubscriptions(Viewer()), viewerBefore);
  EXPECT_EQ(iso->GetElementCount(), elements - 1);
  // Ended, the animation leaves the viewer at its next tick.
  Viewer()->GetVizViewer()->WakeAnimations(0.1);
  EXPECT_EQ(Viewer()->GetVizViewer()->GetAnimationCount(), 0);

  // The parameter and the viewer go on without calling into the rotator.
  _Parm->Valuate(50.0);
  _Parm->SetLocked(1);
  Viewer()->EndViewpointManipulation();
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

TEST_F(QORRotatorTeardown, RotatorReleasedWithoutDelayedDestructionLeavesNothingBehind)
{
  const int viewerBefore = ViewerSubscriptions(Viewer());
  Make();
  float x = 0, y = 0;
  ASSERT_TRUE(HandlePixel(x, y));
  DragBy(x, y, 10.0);
  _Mouse->MoveTo(x, y);
  _Mouse.reset();
  _Rotator->Release();
  _Rotator = nullptr;
  QORHostIdle::ProcessDelayedDestructions();
  EXPECT_EQ(Subscriptions(_Parm), 0);
  EXPECT_EQ(ViewerSubscriptions(Viewer()), viewerBefore);
  _Parm->Valuate(50.0);
  Viewer()->EndViewpointManipulation();
  Viewer()->GetVizViewer()->WakeAnimations(0.5);
}

// The viewer subscription is ended where it was made, even once that viewer is no longer the current one.
TEST_F(QORRotatorTeardown, ViewerSubscriptionEndsOnTheViewerThatReceivedIt)
{
  const int viewerBefore = ViewerSubscriptions(Viewer());
  Make();
  ASSERT_EQ(ViewerSubscriptions(Viewer()), viewerBefore + 1);
  QORViewer::SetCurrentViewer(nullptr);
  Destroy();
  QORViewer::SetCurrentViewer(Viewer());
  EXPECT_EQ(ViewerSubscriptions(Viewer()), viewerBefore);
  Viewer()->EndViewpointManipulation();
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
