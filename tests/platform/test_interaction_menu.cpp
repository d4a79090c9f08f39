// Context menus: an item's activation comes before the end of its menu, one menu ends before the next opens,
// inactive and hidden items cannot be chosen, and the open menu is drawn over the viewer.

#include "test_interaction_support.h"
#include "dialogs/QORDialogs.h"
#include "interaction/QORContextMenuPresenter.h"
#include "visu/QORRecordingRender.h"
#include <algorithm>

namespace
{
// Runs a context menu from right click to end through the fixture's mouse. A click on a
// manipulator's projected point raises QORContext, and the recorder's hook fills the menu while
// that event is being handled. The tests then choose an item, press on a row or close the menu,
// and compare the recorded event kinds in order. The hook reads FillMenus and OnEvent at each
// event, so a test has to set them before the click they are meant to affect.
class InteractionMenu : public QORInteractionFixture
{
public:
  void SetUp() override
  {
    QORInteractionFixture::SetUp();
    _Recorder->Hook = [this](const std::string& kind, QORCommand* sender, QORNotification* n) {
      // The kind string decides the cast, so n is taken as a QORContext for this one kind. Items
      // are added during the notification; a menu still empty after it ends at once.
      if (kind == "QORContext") Fill(static_cast<QORContext*>(n)->GetContextualMenu());
      // Runs after Fill, so a test's reaction to QORContext sees the items in place. Calling an
      // empty std::function would throw, hence the check.
      if (OnEvent) OnEvent(kind, sender);
    };
  }

  // What a manipulator's builder does: items routed to the recorder, one inactive, one hidden, a separator.
  void Fill(QORDlgContextualMenu* menu)
  {
    if (!menu || !FillMenus) return;
    for (const char* name : {"Lock", "Edit", "Hidden"})
    {
      QORDlgPushItem* item = new QORDlgPushItem(menu, name);
      // The name is what ChooseMenuItem and RowOf look up, while the title is what gets drawn:
      // "Lock" appears as "Lock item".
      item->SetTitle(QORUnicodeString(std::string(name) + " item"));
      item->SetFather(_Recorder);
      // Activations go to the same recorder as the menu's opening and end, which lets one event
      // list prove their order.
      _Recorder->AddAnalyseNotificationCB(item, item->GetMenuIActivateNotification(),
                                          static_cast<QORNotificationMethod>(&QORTestRecorder::OnEvent), nullptr);
      if (std::string(name) == "Edit") item->SetSensitivity(QORDialog::Inactive);
      if (std::string(name) == "Hidden") item->SetVisibility(QORDialog::Hidden);
      // Created in the "Lock" pass, so the separator falls between Lock and Edit.
      if (std::string(name) == "Lock") new QORDlgSeparatorItem(menu, "Separator");
    }
  }

  // The menu opened on the manipulator made at p.
  void OpenOn(const QORMathPoint& p)
  {
    double x, y;
    // A failed ASSERT returns from this helper only, before x and y are used unset; the calling
    // test carries on.
    ASSERT_TRUE(ToScreen(p, x, y));
    Mouse().RightClick(static_cast<float>(x), static_cast<float>(y));
  }

  // What the recorder saw, activations named by their item.
  std::vector<std::string> Seen() const
  {
    std::vector<std::string> seen;
    for (const QORTestEvent& e : _Recorder->Events) seen.push_back(e.Kind);
    return seen;
  }

  // Copies the row out, and leaves the argument untouched when no row has that name.
  bool RowOf(const char* name, QORContextMenuPresenter::Row& row) const
  {
    for (const QORContextMenuPresenter::Row& r : _Mouse->GetMenuPresenter().GetRows())
      if (r.Item->GetName() == name)
      {
        row = r;
        return true;
      }
    return false;
  }

  unsigned char FillMenus = 1;
  std::function<void(const std::string&, QORCommand*)> OnEvent;
};
} // namespace

TEST_F(InteractionMenu, ChoosingAnItemActivatesItBeforeTheMenuEnds)
{
  const QORMathPoint h(0, 0, 0);
  Make(QOR3DManipulator::ClickOnly, h);
  OpenOn(h);
  ASSERT_NE(nullptr, Mouse().GetOpenMenu());
  EXPECT_TRUE(_M->IsContextOpen());
  // Held by reference so that the second count, after the choice, reads the viewer's current list:
  // 1 while the menu is open, 0 once it has ended.
  const std::vector<QORViewerDecoration*>& shown = Viewer()->GetDecorations();
  EXPECT_EQ(1, std::count(shown.begin(), shown.end(), &Mouse().GetMenuPresenter()));

  EXPECT_EQ(S_OK, Mouse().ChooseMenuItem("Lock"));
  EXPECT_EQ((std::vector<std::string>{"QORContext", "QORMenuActivateNotification", "QOREndContext"}), Seen());
  EXPECT_EQ(nullptr, Mouse().GetOpenMenu());
  EXPECT_FALSE(_M->IsContextOpen());
  EXPECT_EQ(0, std::count(shown.begin(), shown.end(), &Mouse().GetMenuPresenter()));
  EXPECT_EQ(E_FAIL, Mouse().ChooseMenuItem("Lock")) << "no menu is open any more";
}

TEST_F(InteractionMenu, InactiveHiddenAndUnknownItemsCannotBeChosen)
{
  const QORMathPoint h(0, 0, 0);
  Make(QOR3DManipulator::ClickOnly, h);
  OpenOn(h);
  for (const char* name : {"Edit", "Hidden", "Nothing", "Separator"})
    EXPECT_EQ(E_FAIL, Mouse().ChooseMenuItem(name)) << name;
  EXPECT_EQ(E_FAIL, Mouse().ChooseMenuItem(nullptr));
  ASSERT_NE(nullptr, Mouse().GetOpenMenu()) << "a refused choice leaves the menu open";

  // On screen: the hidden item has no row, the inactive one has a row that refuses the click.
  QORContextMenuPresenter::Row edit, separator, lock, hidden;
  EXPECT_FALSE(RowOf("Hidden", hidden));
  ASSERT_TRUE(RowOf("Edit", edit));
  EXPECT_FALSE(edit.Active);
  EXPECT_EQ(E_FAIL, Mouse().ChooseMenuItemAt(edit.X + 5, edit.Y + 5));
  ASSERT_TRUE(RowOf("Separator", separator));
  EXPECT_EQ(E_FAIL, Mouse().ChooseMenuItemAt(separator.X + 5, separator.Y + 2));
  // The refused choices and clicks add no event: the opening is still the only one.
  EXPECT_EQ((std::vector<std::string>{"QORContext"}), Seen());

  ASSERT_TRUE(RowOf("Lock", lock));
  EXPECT_TRUE(lock.Active);
  // A press on the row chooses it, as a click in the viewer does.
  Mouse().Press(lock.X + 5, lock.Y + 5);
  EXPECT_EQ((std::vector<std::string>{"QORContext", "QORMenuActivateNotification", "QOREndContext"}), Seen());
}

TEST_F(InteractionMenu, OneMenuEndsBeforeTheNextOpens)
{
  const QORMathPoint a(-1, 0, 0), b(1, 0, 0);
  QOR3DManipulator* first = Make(QOR3DManipulator::ClickOnly, a);
  // Make stores its manipulator in _M. Clearing it before the second Make leaves the first one to
  // this test, which releases it at the end.
  _M = nullptr;
  QOR3DManipulator* second = Make(QOR3DManipulator::ClickOnly, b);
  std::vector<std::string> order;
  OnEvent = [&](const std::string& kind, QORCommand* sender) {
    // Any sender other than the two manipulators is labelled "item:", so an unwanted activation
    // would show up in the list.
    order.push_back(std::string(sender == first ? "first:" : sender == second ? "second:" : "item:") + kind);
  };
  OpenOn(a);
  // Clicked while the first menu is still open, so the first one's QOREndContext must precede the
  // second one's QORContext.
  OpenOn(b);
  // A press away from the menu closes it without choosing anything.
  Mouse().Press(2.f, 2.f);
  EXPECT_EQ(nullptr, Mouse().GetOpenMenu());
  OpenOn(a);
  Mouse().CloseMenu();
  EXPECT_EQ((std::vector<std::string>{"first:QORContext", "first:QOREndContext", "second:QORContext",
                                      "second:QOREndContext", "first:QORContext", "first:QOREndContext"}),
            order);
  first->RequestDelayedDestruction();
}

TEST_F(InteractionMenu, EmptyMenuEndsAtOnce)
{
  FillMenus = 0;
  const QORMathPoint h(0, 0, 0);
  Make(QOR3DManipulator::ClickOnly, h);
  OpenOn(h);
  EXPECT_EQ(nullptr, Mouse().GetOpenMenu());
  EXPECT_EQ((std::vector<std::string>{"QORContext", "QOREndContext"}), Seen());
}

TEST_F(InteractionMenu, ManipulatorRemovedByItsItemEndsItsMenuOnce)
{
  const QORMathPoint h(0, 0, 0);
  Make(QOR3DManipulator::ClickOnly, h);
  QOR3DManipulator* m = _M;
  OnEvent = [m](const std::string& kind, QORCommand*) {
    // Destruction is requested during the activation, before the menu has ended.
    if (kind == "QORMenuActivateNotification") m->RequestDelayedDestruction();
  };
  OpenOn(h);
  EXPECT_EQ(S_OK, Mouse().ChooseMenuItem("Lock"));
  Idle();
  _M = nullptr;
  EXPECT_EQ(nullptr, Mouse().GetOpenMenu());
  // The choice and the removal both give a reason to end the menu, yet QOREndContext must appear
  // once.
  EXPECT_EQ((std::vector<std::string>{"QORContext", "QORMenuActivateNotification", "QOREndContext"}), Seen());
  // Moves the mouse once more with the manipulator gone; there is no expectation, the move just
  // has to complete.
  Mouse().MoveTo(10.f, 10.f);
}

TEST_F(InteractionMenu, OpenMenuIsDrawnWithInactiveItemsGreyed)
{
  const QORMathPoint h(0, 0, 0);
  Make(QOR3DManipulator::ClickOnly, h);
  OpenOn(h);
  const QORSupport& s = Viewer()->GetSupport();
  QORRecordingRender render(Viewpoint(), s.GetWidth(), s.GetHeight());
  Viewer()->Draw(render);
  std::vector<std::string> texts;
  // Both start equal, so the colour comparison also fails if neither text is drawn.
  unsigned int lockColour = 0, editColour = 0;
  for (const QORRecordedCall* c : render.GetCalls(QORRecordedCall::ScreenText))
  {
    texts.push_back(c->Text);
    if (c->Text == "Lock item") lockColour = c->RGBA;
    if (c->Text == "Edit item") editColour = c->RGBA;
  }
  // The exact list shows that the hidden item and the separator draw no text.
  EXPECT_EQ((std::vector<std::string>{"Lock item", "Edit item"}), texts);
  EXPECT_NE(lockColour, editColour);
  EXPECT_FALSE(render.GetCalls(QORRecordedCall::ScreenRectangle).empty());

  // Kept inside the support when opened near its corner.
  Mouse().CloseMenu();
  QORDlgContextualMenu* menu = new QORDlgContextualMenu(nullptr, "Corner");
  new QORDlgPushItem(menu, "A long enough item name to need room");
  QORContextMenuPresenter presenter;
  // Three pixels from the right and bottom edges, so the row fits only if the presenter shifts it
  // back.
  menu->SetScreenPosition(static_cast<float>(s.GetWidth()) - 3.f, static_cast<float>(s.GetHeight()) - 3.f);
  presenter.Show(menu, s.GetWidth(), s.GetHeight());
  std::vector<QORContextMenuPresenter::Row> rows = presenter.GetRows();
  ASSERT_EQ(1u, rows.size());
  EXPECT_LE(rows[0].X + rows[0].Width, s.GetWidth());
  EXPECT_LE(rows[0].Y + rows[0].Height, s.GetHeight());
  // On a dense display the row grows with its text, and still stays on the support.
  const QORContextMenuPresenter::Row small = rows[0];
  presenter.Show(menu, s.GetWidth(), s.GetHeight(), 2.f);
  rows = presenter.GetRows();
  ASSERT_EQ(1u, rows.size());
  EXPECT_EQ(2.f * small.Height, rows[0].Height);
  // Height must double exactly, but width gets a 5% tolerance.
  EXPECT_NEAR(2.f * small.Width, rows[0].Width, 0.05f * rows[0].Width);
  EXPECT_LE(rows[0].X + rows[0].Width, s.GetWidth());
  // Probes two pixels inside the far corner, which hits only if ItemAt uses the enlarged size: a
  // row grown from 20 to 40 high is probed at 38.
  EXPECT_EQ(rows[0].Item, presenter.ItemAt(rows[0].X + rows[0].Width - 2.f, rows[0].Y + rows[0].Height - 2.f));
  // Hidden before the menu's destruction is requested, so the presenter is no longer showing it by
  // then.
  presenter.Hide();
  menu->RequestDelayedDestruction();
}
