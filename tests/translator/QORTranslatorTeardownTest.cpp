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

// Deleted without RequestDelayedDestruction: nothing leaks and no event calls into the freed translator.
TEST_F(QORTranslatorTeardown, DeletedWithoutRequest)
{
  Make();
  Occupy();
  _Translator->Release();
  _Translator = nullptr;
  Idle();
  _Length->Valuate(4.0);
  _X->Valuate(-1.0);
  _X->SetLocked(1);
  Viewer()->EndViewpointManipulation();
  Tick(0.5);
  EXPECT_EQ(_Length->GetPublisher()->GetSubscriptionCount(_Length->GetChangeEventName()), 0);
  EXPECT_EQ(_X->GetPublisher()->GetSubscriptionCount(_X->GetStateChangeEventName()), 0);
  EXPECT_EQ(Viewer()->GetCallbackManager()->GetSubscriptionCount(QORViewer::VIEWER_END_VIEWPOINT_MANIPULATION()), 0);
}

// The viewer may go before the translator: its subscription is still removed cleanly.
TEST_F(QORTranslatorTeardown, ViewerGoneFirst)
{
  Make();
  Session().RemoveCurrentViewer();
  Session().RemoveWindowViewer();
  Destroy();
  SUCCEED();
}

// Without a current viewer nothing is subscribed, and the highlight still follows the cursor.
TEST_F(QORTranslatorTeardown, NoCurrentViewer)
{
  QORViewer* viewer = QORViewer::GetCurrentViewer();
  QORViewer::SetCurrentViewer(nullptr);
  Make();
  EXPECT_EQ(Probe().ViewerCallbackId(), 0);
  QORViewer::SetCurrentViewer(viewer);
  Destroy();
}

namespace
{
// A father that ends its translator as soon as it hears from it, inside the translator's own dispatch.
class QOREndingFather : public QORTestFather
{
public:
  void AnalyseNotification(QORCommand* sender, QORNotification* notification) override
  {
    QORTestFather::AnalyseNotification(sender, notification);
    if (!Victim || Received().empty()) return;
    QORSurfacicTranslator* victim = Victim;
    Victim = nullptr;
    victim->RequestDelayedDestruction();
    victim->Release();
  }
  QORSurfacicTranslator* Victim = nullptr;
};
}

// Ended by its father in the middle of a drag, from inside its own notification: the drag goes on with the
// mouse and nothing touches the translator afterwards.
TEST_F(QORTranslatorTeardown, EndedByItsFatherDuringADrag)
{
  struct Case { int Slot; bool Invert; } cases[] = {{0, false}, {3, false}, {1, true}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.Slot);
    Make();
    QOREndingFather* father = new QOREndingFather();
    QORSurfacicTranslator* translator =
      new QORSurfacicTranslator("Ended", father, 1, 1, 1, QORIUbrParm_var(_Length), QORIUbrParm_var(_X),
                                QORIUbrParm_var(_Y), QORIUbrParm_var(_Z));
    father->Victim = translator;
    QORSurfacicTranslatorProbe probe(translator);
    float x = 0, y = 0;
    // Both translators sit on the same line: the newer one is drawn over the first, which is detached here.
    Destroy();
    const QORMathPoint at = c.Slot == 0 ? probe.LengthHandle() : c.Slot == 3 ? probe.Angle3DHandle()
                                                                             : QORMathPoint(5.4, 0, 0);
    ASSERT_TRUE(FindPixelOf(probe.Manip(c.Slot), at, x, y));
    Mouse().Press(x, y);
    Mouse().MoveTo(x + 20.f, y - 10.f);
    Mouse().MoveTo(x + 40.f, y - 20.f);
    Mouse().Release(x + 40.f, y - 20.f);
    Idle();
    EXPECT_EQ(father->Victim, nullptr);
    EXPECT_FALSE(father->Received().empty());
    EXPECT_EQ(ISO()->GetElementCount(), 0);
    father->Release();
    for (QORKnowledgeParm** p : {&_Length, &_X, &_Y, &_Z})
    {
      (*p)->Release();
      *p = nullptr;
    }
  }
}

// Ended while the menu of one of its handles is open: the menu's items went with the translator, so choosing
// one or closing the menu reaches nothing that is gone.
TEST_F(QORTranslatorTeardown, EndedWithAnOpenContextMenu)
{
  for (int slot : {0, 2, 3})
  {
    SCOPED_TRACE(slot);
    Make();
    const QORMathPoint at = slot == 0 ? Probe().LengthHandle() : slot == 2 ? Probe().LabelPosition()
                                                                           : Probe().Angle3DHandle();
    float x = 0, y = 0;
    ASSERT_TRUE(FindPixelOf(Probe().Manip(slot), at, x, y));
    Mouse().RightClick(x, y);
    ASSERT_NE(Mouse().GetOpenMenu(), nullptr);
    Destroy();
    Mouse().ChooseMenuItem(slot == 2 ? "EditButton" : "LockUnlockButton");
    Mouse().CloseMenu();
    Idle();
    EXPECT_EQ(Mouse().GetOpenMenu(), nullptr);
    EXPECT_TRUE(Received().empty());
    EXPECT_EQ(_Length->GetPublisher()->GetSubscriptionCount(_Length->GetChangeEventName()), 0);
    for (QORKnowledgeParm** p : {&_Length, &_X, &_Y, &_Z})
    {
      (*p)->Release();
      *p = nullptr;
    }
  }
}
