/*
 * Tests two areas: how menu items are found, activated and ended in the dialog tree, and how
 * message texts are looked up in catalogs. A dialog marked for destruction stays in its parent's
 * count until the idle step runs, so the menu tests call that step by hand and compare the state
 * before and after. The pending destructions and the resource folder are reached through static
 * calls, so what one test leaves there can reach the next. The catalog tests write their own small
 * catalog and point the resource folder at it, while the last one reads the texts of the source
 * tree.
 */
#include "dialogs/QORDialogs.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// Records the name of each item whose activation reaches it, then runs Action, if set, while the
// item is still inside its own Activate call.
class QORItemTarget : public QORCommand
{
public:
  QORItemTarget() : QORCommand(nullptr, "target") {}
  void OnActivate(QORCommand* sender, QORNotification* n, void*)
  {
    Activated.push_back(sender->GetName().Std());
    EXPECT_TRUE(n->IsAKindOf(QORMenuActivateNotification::MetaObject()));
    if (Action)
    {
      // The call goes through a copy, so that an action may replace or clear Action without
      // destroying the function that is running.
      auto a = Action;
      a();
    }
  }
  std::vector<std::string> Activated;
  std::function<void()> Action;
};
// The cast narrows the receiver type for registration only: the method may be called only on an
// object that really is a QORItemTarget.
const QORNotificationMethod kActivate = static_cast<QORNotificationMethod>(&QORItemTarget::OnActivate);

// A catalog folder of its own, so that the tests do not depend on the shipped texts.
class CatalogTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    _Folder = std::string(::testing::TempDir()) + "qor_catalog_test";
    std::string msg = _Folder + "/msg";
    // An output stream creates the file but not its folders, so they must exist first. The quotes
    // keep a path with spaces in one shell argument.
    std::system(("mkdir -p '" + msg + "'").c_str());
    std::ofstream out(msg + "/QORTestCatalog.catalog");
    // Mixes good entries with a comment, a line that is no entry and an unclosed text. After comes
    // last to show that reading goes on past the bad lines.
    out << "# comment line\n"
        << "QORTestCatalog.Lock = \"Lock\";\n"
        << "Short = \"Short key\";\n"
        << "Quoted = \"say \\\"hi\\\"\";\n"
        << "Params = \"/p2 then /p1, /p3 missing\";\n"
        << "this line is not an entry\n"
        << "Unterminated = \"no end\n"
        << "After = \"still read\";\n";
    // Closed before the folder is set, so that the whole text is written before a lookup can read
    // it.
    out.close();
    QORResources::SetFolder(_Folder);
  }
  // Back to no folder set: the environment and the build's folder decide again, for images too.
  void TearDown() override { QORResources::SetFolder(QORString()); }
  // With the empty default, a key that is not found gives an empty text.
  std::string Message(const char* key, const QORUnicodeString* params = nullptr, int n = 0, const char* def = "")
  {
    return QORMsgCatalog::BuildMessage("QORTestCatalog", key, params, n, def, nullptr).Std();
  }
  std::string _Folder;
};
} // namespace

TEST(CoreDialogs, ChildrenStayCountedUntilDeletedSoANumberedWalkMeetsEachOne)
{
  QORDlgContextualMenu* menu = new QORDlgContextualMenu(nullptr, "menu");
  for (const char* name : {"a", "b", "c", "d"}) new QORDlgPushItem(menu, name, 0);
  new QORDlgSeparatorItem(menu, "CtxMenuItemSeparator", 0);
  ASSERT_EQ(menu->GetChildCount(), 5);
  // Child numbers run from 0 to the count less one, and a number outside that range gives null.
  EXPECT_EQ(menu->GetChildFromChildNumber(5), nullptr);
  EXPECT_EQ(menu->GetChildFromChildNumber(-1), nullptr);
  // The way a client empties a menu: by child number while it ends each child.
  for (int i = 0; i < menu->GetChildCount(); i++)
    if (QORDialog* child = menu->GetChildFromChildNumber(i)) child->RequestDelayedDestruction();
  // All five are pending because the count stayed at 5 through the loop. Had each child left at
  // once, i = 0 would have ended a, i = 1 c and i = 2 the separator, leaving b and d behind.
  EXPECT_EQ(QORHostIdle::PendingDestructions(), 5);
  // Marked children drop out of the shown list and the search at once, although they still count.
  EXPECT_TRUE(menu->GetShownChildren().empty());
  EXPECT_EQ(menu->FindItem("a"), nullptr);
  QORHostIdle::ProcessDelayedDestructions();
  EXPECT_EQ(menu->GetChildCount(), 0);
  menu->Release();
}

TEST(CoreDialogs, MenuDeletedWithItemsEndsThemAtTheNextIdle)
{
  QORDlgContextualMenu* menu = new QORDlgContextualMenu(nullptr, "menu");
  QORDlgPushItem* item = new QORDlgPushItem(menu, "LockAngle", 0);
  QORItemTarget target;
  // Changes only the command father. The item now hangs on both target and menu, and ending the
  // menu must undo both links.
  item->SetFather(&target);
  EXPECT_EQ(item->GetDialogParent(), menu); // the dialog parent stays
  menu->RequestDelayedDestruction();
  QORHostIdle::ProcessDelayedDestructions();
  EXPECT_EQ(target.GetChildrenCount(), 0);
  EXPECT_EQ(QORHostIdle::PendingDestructions(), 0);
}

TEST(CoreDialogs, PushItemActivationReachesSubscriptionsAndFather)
{
  QORDlgContextualMenu* menu = new QORDlgContextualMenu(nullptr, "menu");
  QORDlgPushItem* lock = new QORDlgPushItem(menu, "LockAngle", 0);
  QORDlgPushItem* edit = new QORDlgPushItem(menu, "EditButton", 0);
  QORItemTarget target;
  lock->SetFather(&target);
  lock->SetTitle("Lock");
  // For lock, target is both father and subscriber, yet one activation must be recorded once. For
  // edit it is a subscriber only.
  target.AddAnalyseNotificationCB(lock, lock->GetMenuIActivateNotification(), kActivate, nullptr);
  target.AddAnalyseNotificationCB(edit, edit->GetMenuIActivateNotification(), kActivate, nullptr);
  EXPECT_EQ(menu->FindItem("LockAngle"), lock);
  EXPECT_EQ(menu->FindItem("Nothing"), nullptr);
  EXPECT_EQ(menu->FindItem(nullptr), nullptr);

  EXPECT_EQ(lock->Activate(), S_OK);
  EXPECT_EQ(target.Activated, (std::vector<std::string>{"LockAngle"}));
  // An item activates only when it is both active and shown. The accepted row comes last, so the
  // earlier refusals are seen to leave no lasting effect.
  struct
  {
    int sensitivity, visibility;
    long result;
  } cases[] = {
    {QORDialog::Inactive, QORDialog::Shown, E_FAIL},
    {QORDialog::Active, QORDialog::Hidden, E_FAIL},
    {QORDialog::Active, QORDialog::Dropped, E_FAIL},
    {QORDialog::Active, QORDialog::Shown, S_OK},
  };
  for (const auto& c : cases)
  {
    edit->SetSensitivity(c.sensitivity);
    edit->SetVisibility(c.visibility);
    EXPECT_EQ(edit->Activate(), c.result);
    // The search follows the same condition, so an inactive item is not found even when it is
    // shown.
    EXPECT_EQ(menu->FindItem("EditButton") != nullptr, c.result == S_OK);
  }
  // One entry from LockAngle and one from the accepted row: a refused activation notifies nobody.
  EXPECT_EQ(target.Activated.size(), 2u);

  // An item that ends itself from its own activation is not touched afterwards.
  target.Action = [&] { lock->RequestDelayedDestruction(); };
  EXPECT_EQ(lock->Activate(), S_OK);
  // The item is marked but not yet deleted, so the pointer is still valid and the call is refused.
  // After the idle step below it must not be used.
  EXPECT_EQ(lock->Activate(), E_FAIL);
  QORHostIdle::ProcessDelayedDestructions();
  EXPECT_EQ(menu->GetChildCount(), 1);
  menu->Release();
  QORHostIdle::ProcessDelayedDestructions();
}

TEST(CoreDialogs, KindsOfDialogs)
{
  QORDlgDialog* box = new QORDlgDialog(nullptr, "box");
  QORDlgPushItem* item = new QORDlgPushItem(box, "i", 0);
  // Kind follows inheritance, not containment: the item sits in a QORDlgDialog without being one.
  EXPECT_TRUE(item->IsAKindOf(QORDlgDialog::ClassName()) == 0);
  EXPECT_TRUE(item->IsAKindOf(QORDialog::ClassName()));
  EXPECT_TRUE(box->IsAKindOf(QORDlgDialog::ClassName()));
  EXPECT_TRUE(box->IsAKindOf("QORCommand"));
  box->Release();
  QORHostIdle::ProcessDelayedDestructions();
}

TEST_F(CatalogTest, LooksKeysUpAsGivenThenWithoutTheCatalogPrefix)
{
  // Parameters are numbered from 1, so /p1 is "one" and /p2 is "two". With two given, /p3 becomes
  // empty and the spaces around it both stay.
  const QORUnicodeString params[] = {"one", "two"};
  struct
  {
    const char* key;
    const QORUnicodeString* params;
    int n;
    const char* def;
    std::string text;
  } cases[] = {
    {"QORTestCatalog.Lock", nullptr, 0, "", "Lock"},
    {"QORTestCatalog.Short", nullptr, 0, "", "Short key"},
    {"Short", nullptr, 0, "", "Short key"},
    {"Quoted", nullptr, 0, "", "say \"hi\""},
    {"Params", params, 2, "", "two then one,  missing"},
    {"Missing", nullptr, 0, "fallback", "fallback"},
    {"Unterminated", nullptr, 0, "", ""},
    {"After", nullptr, 0, "", "still read"},
    {nullptr, nullptr, 0, "def", "def"},
  };
  for (const auto& c : cases) EXPECT_EQ(Message(c.key, c.params, c.n, c.def), c.text) << (c.key ? c.key : "null");
  EXPECT_EQ(QORMsgCatalog::BuildMessage("NoSuchCatalog", "Key", nullptr, 0, "", nullptr), "");
  // As a path this name would lead back to the test's own file. The empty result shows that it is
  // not followed.
  EXPECT_EQ(QORMsgCatalog::BuildMessage("../msg/QORTestCatalog", "Short", nullptr, 0, "", nullptr), "");
}

TEST(CoreCatalogs, ShippedTextsCoverEveryKeyTheLibraryUses)
{
  QORResources::SetFolder(QORString(QOR_SOURCE_DIR "/resources"));
  struct
  {
    const char* catalog;
    const char* key;
  } keys[] = {
    {"QORSurfacicManipulator", "QORSurfacicManipulator.CtxLock"},
    {"QORSurfacicManipulator", "QORSurfacicManipulator.CtxUnlock"},
    {"QORSurfacicManipulator", "QORSurfacicManipulator.EditLabel"},
    {"QORSurfacicTranslator", "QORSurfacicTranslator.XCoord"},
    {"QORSurfacicTranslator", "QORSurfacicTranslator.YCoord"},
    {"QORSurfacicTranslator", "QORSurfacicTranslator.ZCoord"},
  };
  // The default is empty, so a missing text shows up as "". A failed EXPECT does not leave the
  // test, so the remaining keys are checked and the folder is still reset.
  for (const auto& k : keys)
    EXPECT_NE(QORMsgCatalog::BuildMessage(k.catalog, k.key, nullptr, 0, "", nullptr), "") << k.key;
  QORResources::SetFolder(QORString());
}
