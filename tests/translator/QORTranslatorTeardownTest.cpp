#include "translator/QORTranslatorScene.h"

#include "animation/QORAnimation.h"
#include "visu/QORViewer.h"

#include <type_traits>

// A copy would share the frames, the ruler, the animation and the subscriptions with its source.
static_assert(!std::is_copy_constructible<QORSurfacicTranslator>::value, "translators are not copyable");
static_assert(!std::is_copy_assignable<QORSurfacicTranslator>::value, "translators are not copyable");

class QORTranslatorTeardown : public QORTranslatorScene
{
protected:
  // Gives the translator everything it can own besides its frames: a ruler editor (a drag) and a running
  // animation (a hover).
  void Occupy()
  {
    float x = 0, y = 0;
    ASSERT_TRUE(FindPixelOf(Probe().Manip(0), Probe().LengthHandle(), x, y));
    Mouse().Press(x, y);
    Mouse().MoveTo(x + 30.f, y);
    Mouse().Release(x + 30.f, y);
    ASSERT_NE(Probe().Editor(), nullptr);
    ASSERT_TRUE(FindPixelOf(Probe().Manip(3), Probe().Angle3DHandle(), x, y));
    Mouse().MoveTo(x, y);
    ASSERT_NE(Probe().Animation(), nullptr);
  }
};

TEST_F(QORTranslatorTeardown, RequestDelayedDestructionReleasesEverything)
{
  Make();
  Occupy();

  _Translator->RequestDelayedDestruction();
  EXPECT_EQ(Probe().Editor(), nullptr);
  EXPECT_EQ(Probe().Animation(), nullptr);
  EXPECT_EQ(Probe().TranslationFrames(), nullptr);
  EXPECT_EQ(Probe().InversionFrames(), nullptr);
  EXPECT_EQ(Probe().Rotation3DFrames(), nullptr);
  EXPECT_EQ(Probe().ViewerCallbackId(), 0);
  for (int slot = 0; slot < 4; slot++) EXPECT_EQ(Probe().Manip(slot), nullptr);
  EXPECT_EQ(ISO()->GetElementCount(), 0);

  // A second request does nothing; later events and setters reach nothing and tell nothing.
  _Translator->RequestDelayedDestruction();
  Father()->Clear();
  _Length->Valuate(4.0);
  _X->Valuate(-1.0);
  Viewer()->EndViewpointManipulation();
  _Translator->SetLength(8.0, 1, 1);
  _Translator->SetReferenceDirection(QORMathVector(0, 1, 0), 1, 1);
  EXPECT_TRUE(Received().empty());
  EXPECT_EQ(_Length->GetPublisher()->GetSubscriptionCount(_Length->GetChangeEventName()), 0);
  EXPECT_EQ(Viewer()->GetCallbackManager()->GetSubscriptionCount(QORViewer::VIEWER_END_VIEWPOINT_MANIPULATION()), 0);
}
