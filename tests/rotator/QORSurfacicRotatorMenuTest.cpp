#include "rotator/QORRotatorScene.h"

#include "framework/QORSurfacicManipAnimation.h"
#include "animation/QORAnimation.h"
#include "dialogs/QORDialogs.h"
#include "visu/QORRecordingRender.h"

class QORRotatorMenusAndHighlight : public QORRotatorScene
{
};

namespace
{
QORDialog* ItemNamed(QORDlgContextualMenu* menu, const char* name)
{
  if (!menu) return nullptr;
  for (int i = 0; i < menu->GetChildCount(); i++)
  {
    QORDialog* child = menu->GetChildFromChildNumber(i);
    if (child && child->GetName() == name) return child;
  }
  return nullptr;
}

std::string Text(const char* key)
{
  return QORMsgCatalog::BuildMessage("QORSurfacicManipulator", key, nullptr, 0, QORString("")).Std();
}

int AnimationFrames(QORVisuAnimationWeakRef* ref)
{
  if (!ref || !ref->GetAnimation()) return 0;
  QORSurfacicManipAnimation* animation = dynamic_cast<QORSurfacicManipAnimation*>(ref->GetAnimation());
  return animation ? animation->GetNbFrames() : -1;
}

// Frames that carry a picture: a frame whose image was not found under its name is an empty one.
int FramesWithImage(QORVisuAnimationWeakRef* ref)
{
  QORSurfacicManipAnimation* animation =
    ref ? dynamic_cast<QORSurfacicManipAnimation*>(ref->GetAnimation()) : nullptr;
  if (!animation) return 0;
  int count = 0;
  for (int i = 0; i < animation->GetNbFrames(); i++)
    if (animation->GetFrame(i)) count++;
  return count;
}
}

TEST_F(QORRotatorMenusAndHighlight, CatalogTellsLockFromUnlock)
{
  // The two texts of the lock item must differ, or the user cannot see the state from the menu.
  EXPECT_NE(Text("QORSurfacicManipulator.CtxLock"), Text("QORSurfacicManipulator.CtxUnlock"));
  EXPECT_NE(Text("QORSurfacicManipulator.EditLabel"), "");
}

TEST_F(QORRotatorMenusAndHighlight, UserLockFromTheMenuStopsTheDrag)
{
  QORRotatorOptions options;
  options.Angle = 30.0;
  Make(options);
  float x = 0, y = 0;
  ASSERT_TRUE(HandlePixel(x, y));
  _Mouse->RightClick(x, y);
  ASSERT_EQ(_Mouse->ChooseMenuItem("LockAngle"), S_OK);
  ASSERT_TRUE(HandlePixel(x, y));
  DragBy(x, y, 20.0);
  EXPECT_TRUE(_Father->Received().empty());
  EXPECT_DOUBLE_EQ(_Parm->ValueAsDouble(), 30.0);
}

TEST_F(QORRotatorMenusAndHighlight, LabelMenuEditsTheParameter)
{
  QORRotatorOptions options;
  options.Angle = 30.0;
  Make(options);
  QORValueEntry::SetProvider([](QORKnowledgeParm&, double& value) {
    value = 12.0;
    return true;
  });
  float x = 0, y = 0;
  ASSERT_TRUE(LabelPixel(x, y));
  _Mouse->RightClick(x, y);
  QORDialog* item = ItemNamed(_Mouse->GetOpenMenu(), "EditButton");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->GetTitle().Std(), Text("QORSurfacicManipulator.EditLabel"));
  EXPECT_EQ(_Mouse->ChooseMenuItem("EditButton"), S_OK);
  EXPECT_DOUBLE_EQ(_Parm->ValueAsDouble(), 12.0);
  EXPECT_EQ(_Father->Summary(), (std::vector<std::string>{"QORSurfacicManipulatorNotification_Rotator_AngleManipID:3"}));
}

TEST_F(QORRotatorMenusAndHighlight, HoverHighlightsAndAnimatesTheHandles)
{
  QORRotatorOptions options;
  options.Angle = 60.0;
  Make(options);
  QORVizViewer* viz = Viewer()->GetVizViewer();
  ASSERT_NE(viz, nullptr);
  float hx = 0, hy = 0, ix = 0, iy = 0, lx = 0, ly = 0;
  ASSERT_TRUE(HandlePixel(hx, hy));
  ASSERT_TRUE(InvertPixel(ix, iy));
  ASSERT_TRUE(LabelPixel(lx, ly));

  _Mouse->MoveTo(hx, hy);
  EXPECT_TRUE(Probe().Highlighted());
  EXPECT_EQ(AnimationFrames(Probe().Animation()), 4);
  EXPECT_EQ(FramesWithImage(Probe().Animation()), 4);
  EXPECT_EQ(viz->GetAnimationCount(), 1);

  _Mouse->MoveTo(ix, iy);
  EXPECT_TRUE(Probe().Highlighted());
  EXPECT_EQ(AnimationFrames(Probe().Animation()), 2);
  EXPECT_EQ(FramesWithImage(Probe().Animation()), 2);
  viz->WakeAnimations(0.0);
  EXPECT_EQ(viz->GetAnimationCount(), 1);

  _Mouse->MoveTo(lx, ly);
  EXPECT_TRUE(Probe().Highlighted());
  EXPECT_EQ(Probe().Animation(), nullptr);

  _Mouse->MoveTo(2.f, 2.f);
  EXPECT_FALSE(Probe().Highlighted());
  viz->WakeAnimations(1.0);
  EXPECT_EQ(viz->GetAnimationCount(), 0);
}

TEST_F(QORRotatorMenusAndHighlight, PressingTheHandleEndsTheAnimation)
{
  Make();
  float x = 0, y = 0;
  ASSERT_TRUE(HandlePixel(x, y));
  _Mouse->MoveTo(x, y);
  ASSERT_NE(Probe().Animation(), nullptr);
  _Mouse->Press(x, y);
  EXPECT_EQ(Probe().Animation(), nullptr);
  _Mouse->Release(x, y);
  EXPECT_FALSE(Probe().Highlighted());
}

TEST_F(QORRotatorMenusAndHighlight, HighlightDrawsTheArcInTheHighlightColour)
{
  QORRotatorOptions options;
  options.Angle = 60.0;
  Make(options);
  auto arcColour = [&]() {
    QORRecordingRender render(Viewer()->GetMain3DViewpoint(), Width, Height);
    Viewer()->Draw(render);
    for (const QORRecordedCall* call : render.GetCalls(QORRecordedCall::Polyline))
      if (call->Rep == Probe().Rep(0)) return call->Attributes.GetColorIndex();
    return 0u;
  };
  EXPECT_EQ(arcColour(), 241u);
  float x = 0, y = 0;
  ASSERT_TRUE(HandlePixel(x, y));
  _Mouse->MoveTo(x, y);
  EXPECT_EQ(arcColour(), 251u);
}
