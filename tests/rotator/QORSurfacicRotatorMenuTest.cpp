/*
 * Checks the label's context menu from two sides: the catalog texts it depends on, and the edit
 * item as a user reaches it, by a right click on the label and a choice from the open menu. One
 * helper finds an item by name and the other builds a catalog text, so the item's title is
 * compared with the catalog, not with fixed wording.
 */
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
  // With no menu open this returns null, so the caller's ASSERT_NE fails cleanly and no null menu
  // is dereferenced.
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
} // namespace

TEST_F(QORRotatorMenusAndHighlight, CatalogTellsLockFromUnlock)
{
  // The two texts of the lock item must differ, or the user cannot see the state from the menu.
  EXPECT_NE(Text("QORSurfacicManipulator.CtxLock"), Text("QORSurfacicManipulator.CtxUnlock"));
  EXPECT_NE(Text("QORSurfacicManipulator.EditLabel"), "");
}

TEST_F(QORRotatorMenusAndHighlight, LabelMenuEditsTheParameter)
{
  QORRotatorOptions options;
  options.Angle = 30.0;
  Make(options);
  // Answers the value entry with 12 without a user; the parameter held 30 before.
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
  EXPECT_EQ(_Father->Summary(),
            (std::vector<std::string>{"QORSurfacicManipulatorNotification_Rotator_AngleManipID:3"}));
}
