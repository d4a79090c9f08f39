/*
 * Checks the life of a manipulator's context menu: own items, separator and client items are built
 * on request, activated, and taken down at the end. A test usually makes a manipulator with Make,
 * sends the request through a slot's 3D manipulator with Open, inspects the menu with Names and
 * Item, then sends the end and calls ExpectClosed. Manipulators and client write to one log, so
 * the order of calls across objects can be compared exactly. The open menu is registered in static
 * members of the base, shared by all manipulators, so a test must end its menu or the registration
 * carries over into the next one.
 */
#include "QORFrameTestManip.h"
#include "support/QORHostFixture.h"

#include "commands/QORInteractionNotifications.h"

namespace
{
// An outside object that adds its own item to a manipulator's menu and hears when the menu ends.
class QORMenuClient : public QORCommand
{
public:
  explicit QORMenuClient(std::vector<std::string>* log) : QORCommand(nullptr, "MenuClient"), _Log(log) {}
  // Logs client:manip only when handed the surfacic manipulator itself, unlike BuildMenu, which
  // expects the slot's 3D manipulator. The item is created directly in the menu and not through
  // AddCtxMenuItem, so the base does not count it or remove it at the end.
  int Build(QORCommand* manipulator, QORDialog* menu, int)
  {
    _Log->push_back(manipulator && manipulator->IsAKindOf(QORSurfacicManipulator::ClassName()) ? "client:manip"
                                                                                               : "client:?");
    new QORDlgPushItem(menu, "ClientItem", 0);
    return 1;
  }
  void End() { _Log->push_back("clientEnd"); }

private:
  std::vector<std::string>* _Log;
};

class QORManipulatorContextMenu : public QORHostFixture
{
protected:
  void SetUp() override
  {
    QORHostFixture::SetUp();
    _Client = new QORMenuClient(&_Log);
  }
  void TearDown() override
  {
    // Destruction is only queued here; Idle below carries it out, while the client and the host
    // are still there.
    for (QORDlgContextualMenu* menu : _Menus) menu->RequestDelayedDestruction();
    _Menus.clear();
    Idle();
    _Client->Release();
    QORHostFixture::TearDown();
  }

  QORFrameTestManip::Config WithClient(int items)
  {
    QORFrameTestManip::Config config;
    config.ItemsPerMenu = items;
    config.Client = _Client;
    // The casts turn the client's methods into the base's member pointer types. Calling them is
    // valid only on a QORMenuClient, so Client must be set to one as well.
    config.ClientBuilder = static_cast<QORSurfacicManipulator::ContextMenuBuilder>(&QORMenuClient::Build);
    config.ClientEnd = static_cast<QORSurfacicManipulator::ContextMenuClientEnd>(&QORMenuClient::End);
    return config;
  }
  QORFrameTestManip* Make(const QORFrameTestManip::Config& config)
  {
    QORFrameTestManip* m = new QORFrameTestManip(Father(), config, &_Log);
    // Drops what construction logged, so a test starts from an empty log. The log is shared:
    // making a second manipulator also erases entries from the first.
    _Log.clear();
    return m;
  }
  QORDlgContextualMenu* Open(QORFrameTestManip* m, int slot)
  {
    QORDlgContextualMenu* menu = new QORDlgContextualMenu(nullptr, "Ctx");
    _Menus.push_back(menu);
    // Goes through the slot's 3D manipulator, so the callback wiring of the base is exercised too.
    // The menu stays in _Menus for TearDown to destroy.
    m->GetManip(slot)->SendContext(menu, nullptr);
    return menu;
  }
  static std::vector<std::string> Names(QORDialog* menu)
  {
    std::vector<std::string> names;
    // Children whose destruction is queued stay listed until the host's idle point; they are gone for the user.
    for (int i = 0; i < menu->GetChildCount(); i++)
      if (!menu->GetChildFromChildNumber(i)->IsDestructionRequested())
        names.push_back(menu->GetChildFromChildNumber(i)->GetName().CastToCharPtr());
    return names;
  }
  // Gives null when no child has the name or when the only match is already queued for
  // destruction. The cast is unchecked, so ask only for push items, not for the separator.
  static QORDlgPushItem* Item(QORDialog* menu, const char* name)
  {
    for (int i = 0; i < menu->GetChildCount(); i++)
      if (menu->GetChildFromChildNumber(i)->GetName() == name &&
          !menu->GetChildFromChildNumber(i)->IsDestructionRequested())
        return static_cast<QORDlgPushItem*>(menu->GetChildFromChildNumber(i));
    return nullptr;
  }
  // Every static part of the registration must be back at its idle value: no owner, slot -1, count
  // 0, both tables empty and no separator.
  static void ExpectClosed()
  {
    EXPECT_EQ(QORFrameTestManip::_CtxMenuLastQORSurfacicManip, nullptr);
    EXPECT_EQ(QORFrameTestManip::_CtxMenuLastManipID, -1);
    EXPECT_EQ(QORFrameTestManip::_CtxItemDataCount, 0);
    EXPECT_EQ(QORFrameTestManip::_CtxMenuItems.Size(), 0);
    EXPECT_EQ(QORFrameTestManip::_CtxMenuItemCallbacks.Size(), 0);
    EXPECT_EQ(QORFrameTestManip::_pCtxMenuItemSeparator, nullptr);
  }

  std::vector<std::string> _Log;
  QORMenuClient* _Client = nullptr;
  std::vector<QORDlgContextualMenu*> _Menus;
};
} // namespace

TEST_F(QORManipulatorContextMenu, OwnItemsSeparatorAndClientItemsThenEnd)
{
  QORFrameTestManip* m = Make(WithClient(2));
  QORDlgContextualMenu* menu = Open(m, 1);
  EXPECT_EQ(Names(menu), (std::vector<std::string>{"Item0", "Item1", "CtxMenuItemSeparator", "ClientItem"}));
  EXPECT_EQ(_Log, (std::vector<std::string>{"build:3d", "client:manip"}));
  EXPECT_EQ(QORFrameTestManip::_CtxMenuLastQORSurfacicManip, m);
  EXPECT_EQ(QORFrameTestManip::_CtxMenuLastManipID, 1);
  // Two own items are counted; the separator and the client's item are not, although the menu
  // shows four children.
  EXPECT_EQ(QORFrameTestManip::_CtxItemDataCount, 2);
  QORDlgPushItem* item1 = Item(menu, "Item1");
  EXPECT_EQ(item1->GetFather(), m) << "items report to the manipulator";
  EXPECT_EQ(item1->GetTitle(), "Title1");

  _Log.clear();
  EXPECT_EQ(item1->Activate(), S_OK);
  EXPECT_EQ(_Log, (std::vector<std::string>{"item:1"}));
  // The choice ends in the item's callback; nothing is passed on to the father command.
  EXPECT_TRUE(Father()->Received().empty());

  _Log.clear();
  m->GetManip(1)->SendEndContext(nullptr);
  EXPECT_EQ(_Log, (std::vector<std::string>{"clientEnd", "core"}));
  ExpectClosed();
  EXPECT_EQ(Names(menu), (std::vector<std::string>{"ClientItem"})) << "own items and separator are gone";
  Detach(m);
}

// The first two cases have no own items, once because zero are asked for and once because the
// builder is null; the third has no client. With one side missing there is nothing to separate.
TEST_F(QORManipulatorContextMenu, SeparatorOnlyBetweenOwnAndClientItems)
{
  struct Case
  {
    int items;
    unsigned char builder;
    bool client;
    std::vector<std::string> children;
  } cases[] = {
    {0, 1, true, {"ClientItem"}},
    {3, 0, true, {"ClientItem"}},
    {2, 1, false, {"Item0", "Item1"}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.items << " own items, builder " << static_cast<int>(c.builder) << ", client "
                                    << c.client);
    QORFrameTestManip::Config config = c.client ? WithClient(c.items) : QORFrameTestManip::Config();
    config.ItemsPerMenu = c.items;
    config.WithBuilder = c.builder;
    QORFrameTestManip* m = Make(config);
    QORDlgContextualMenu* menu = Open(m, 0);
    EXPECT_EQ(Names(menu), c.children) << c.items << static_cast<int>(c.builder) << c.client;
    EXPECT_EQ(QORFrameTestManip::_pCtxMenuItemSeparator, nullptr);
    EXPECT_EQ(QORFrameTestManip::_CtxMenuLastManipID, 0) << "the slot is recorded even without own items";
    m->GetManip(0)->SendEndContext(nullptr);
    ExpectClosed();
    Detach(m);
  }
}

TEST_F(QORManipulatorContextMenu, StaleChildrenAreClearedAndBadRequestsIgnored)
{
  QORFrameTestManip* m = Make(QORFrameTestManip::Config());
  QORDlgContextualMenu* menu = new QORDlgContextualMenu(nullptr, "Ctx");
  _Menus.push_back(menu);
  QORDlgPushItem* stale = new QORDlgPushItem(menu, "Stale", 0);
  // The extra reference keeps the item readable after its destruction has been requested; it is
  // given back below.
  stale->AddRef();
  m->GetManip(2)->SendContext(menu, nullptr);
  EXPECT_TRUE(stale->IsDestructionRequested());
  EXPECT_EQ(Names(menu), (std::vector<std::string>{"Item0"}));
  m->GetManip(2)->SendEndContext(nullptr);
  stale->Release();
  _Log.clear();

  m->GetManip(0)->SendContext(nullptr, nullptr); // a request without a menu
  EXPECT_TRUE(_Log.empty());
  ExpectClosed();
  // Ending with no menu open logs nothing either: the log is still empty at the check further
  // down.
  m->GetManip(0)->SendEndContext(nullptr);

  // The second argument is 0 where the constructor passes 1. The builder is still given, yet the
  // request neither calls it nor registers the slot.
  m->SetContextMenu(1, 0, QOR_MENU_BUILDER(&QORFrameTestManip::BuildMenu), 1, nullptr, nullptr, nullptr, 0);
  QORDlgContextualMenu* disabled = Open(m, 1);
  EXPECT_EQ(disabled->GetChildCount(), 0);
  EXPECT_TRUE(_Log.empty());
  ExpectClosed();
  Detach(m);
}

// The third argument of EndContextMenuCB is the slot index, and the command must be that slot's 3D
// manipulator. Slot 1's manipulator with index 0 fails this, and so does index 5 when the slots
// run from 0 to 2; the registered item survives both calls.
TEST_F(QORManipulatorContextMenu, EndFromElsewhereOrWithoutNotification)
{
  QORFrameTestManip* m = Make(WithClient(1));
  Open(m, 0);
  _Log.clear();
  // From another command than the slot's 3D manipulator: ignored entirely.
  m->EndContextMenuCB(m->GetManip(1), nullptr, reinterpret_cast<void*>(static_cast<intptr_t>(0)));
  m->EndContextMenuCB(m->GetManip(0), nullptr, reinterpret_cast<void*>(static_cast<intptr_t>(5)));
  EXPECT_TRUE(_Log.empty());
  EXPECT_EQ(QORFrameTestManip::_CtxItemDataCount, 1);

  m->EndContextMenuCB(m->GetManip(0), nullptr, reinterpret_cast<void*>(static_cast<intptr_t>(0)));
  EXPECT_EQ(_Log, (std::vector<std::string>{"clientEnd"})) << "no notification: no core end";
  ExpectClosed();

  m->RemoveCtxMenuItems(); // on empty tables only resets the count
  ExpectClosed();
  Detach(m);
}

TEST_F(QORManipulatorContextMenu, DestroyingTheOwnerEndsItsMenuOnly)
{
  QORFrameTestManip* owner = Make(WithClient(2));
  QORFrameTestManip* other = Make(QORFrameTestManip::Config());
  QORDlgContextualMenu* menu = Open(owner, 2);
  QORDlgPushItem* item0 = Item(menu, "Item0");
  item0->AddRef();
  _Log.clear();

  // Destroying a manipulator that does not own the open menu must leave the shared registration
  // untouched.
  Detach(other);
  EXPECT_EQ(QORFrameTestManip::_CtxMenuLastQORSurfacicManip, owner);
  EXPECT_EQ(QORFrameTestManip::_CtxItemDataCount, 2);

  // The checks below run before Idle, so the request itself has to end the menu and not the later
  // deletion. The reference on item0 allows it to be examined afterwards.
  owner->RequestDelayedDestruction();
  EXPECT_EQ(_Log, (std::vector<std::string>{"clientEnd"})) << "client ended, no core end";
  ExpectClosed();
  EXPECT_TRUE(item0->IsDestructionRequested());
  EXPECT_EQ(item0->Activate(), E_FAIL);
  item0->Release();
  owner->Release();
  Idle();
}

// Asks for 40 items where the table holds 32. Item0 to Item31 are registered and work; Item32 and
// later stay in the menu as children, but inactive and without a callback.
TEST_F(QORManipulatorContextMenu, ItemsBeyondTheTableAreRefused)
{
  QORFrameTestManip::Config config;
  config.ItemsPerMenu = QORSurfacicManipulator::CtxItemDataCapacity + 8;
  QORFrameTestManip* m = Make(config);
  QORDlgContextualMenu* menu = Open(m, 0);
  EXPECT_EQ(QORFrameTestManip::_CtxItemDataCount, QORSurfacicManipulator::CtxItemDataCapacity);
  EXPECT_EQ(QORFrameTestManip::_CtxMenuItems.Size(), QORSurfacicManipulator::CtxItemDataCapacity);
  EXPECT_EQ(QORFrameTestManip::_CtxMenuItemCallbacks.Size(), QORSurfacicManipulator::CtxItemDataCapacity);

  QORDlgPushItem* last = Item(menu, "Item31");
  QORDlgPushItem* refused = Item(menu, "Item32");
  ASSERT_NE(refused, nullptr);
  EXPECT_EQ(refused->GetSensitivity(), static_cast<int>(QORDialog::Inactive));
  EXPECT_EQ(refused->Activate(), E_FAIL);
  _Log.clear();
  EXPECT_EQ(last->Activate(), S_OK);
  EXPECT_EQ(_Log, (std::vector<std::string>{"item:31"}));
  m->GetManip(0)->SendEndContext(nullptr);
  ExpectClosed();
  Detach(m);
}

// The first owner is ended completely, client and core, before the second builder runs; otherwise
// the items of two menus would mix in the shared tables.
TEST_F(QORManipulatorContextMenu, ANewRequestEndsAMenuStillRegistered)
{
  QORFrameTestManip* first = Make(WithClient(1));
  QORFrameTestManip* second = Make(QORFrameTestManip::Config());
  QORDlgContextualMenu* menuA = Open(first, 0);
  QORDlgPushItem* itemA = Item(menuA, "Item0");
  itemA->AddRef();
  _Log.clear();

  // The host failed to close the first menu before opening the next.
  QORDlgContextualMenu* menuB = Open(second, 1);
  EXPECT_EQ(_Log, (std::vector<std::string>{"clientEnd", "core", "build:3d"}));
  EXPECT_TRUE(itemA->IsDestructionRequested());
  EXPECT_EQ(QORFrameTestManip::_CtxMenuLastQORSurfacicManip, second);
  EXPECT_EQ(QORFrameTestManip::_CtxItemDataCount, 1);

  // The late end of the first menu leaves the second alone.
  first->GetManip(0)->SendEndContext(nullptr);
  // The registered owner is now second, so an end coming from first must not remove its item.
  EXPECT_EQ(QORFrameTestManip::_CtxItemDataCount, 1);
  _Log.clear();
  EXPECT_EQ(Item(menuB, "Item0")->Activate(), S_OK);
  EXPECT_EQ(_Log, (std::vector<std::string>{"item:0"}));
  second->GetManip(1)->SendEndContext(nullptr);
  ExpectClosed();
  itemA->Release();
  Detach(first);
  Detach(second);
}

TEST_F(QORManipulatorContextMenu, AMenuTheHostDroppedEarlyIsStillEndedSafely)
{
  QORFrameTestManip* first = Make(WithClient(2));
  QORFrameTestManip* second = Make(QORFrameTestManip::Config());
  QORDlgContextualMenu* menuA = Open(first, 0);
  // The host deletes the menu, and with it its items, without ending the context first.
  _Menus.clear();
  // _Menus was emptied first so that TearDown does not touch this menu again once Idle has deleted
  // it.
  menuA->RequestDelayedDestruction();
  Idle();

  // Ending the stale registration meets live items and separator (ASan sees a use after free otherwise).
  Open(second, 1);
  EXPECT_EQ(QORFrameTestManip::_CtxMenuLastQORSurfacicManip, second);
  EXPECT_EQ(QORFrameTestManip::_CtxItemDataCount, 1);
  second->GetManip(1)->SendEndContext(nullptr);
  ExpectClosed();
  Detach(first);
  Detach(second);
}

// Takes the whole path from the mouse instead of calling SendContext directly. Slot 0 draws its
// line through the origin, so the click at (400, 300) has a handle to pick.
TEST_F(QORManipulatorContextMenu, RightClickAndChoiceThroughTheHost)
{
  QORFrameTestManip::Config config = WithClient(2);
  config.PickableSlot = 0;
  QORFrameTestManip* m = Make(config);
  Mouse().RightClick(400.f, 300.f);
  ASSERT_NE(Mouse().GetOpenMenu(), nullptr) << "the handle at the centre of the view was not picked";
  EXPECT_EQ(QORFrameTestManip::_CtxMenuLastManipID, 0);
  _Log.clear();
  // One choice causes both the activation and the end of the menu. If the end came first, the item
  // would already be unregistered and its callback lost.
  EXPECT_EQ(Mouse().ChooseMenuItem("Item1"), S_OK);
  // The activation arrives before the end of its menu.
  EXPECT_EQ(_Log, (std::vector<std::string>{"item:1", "clientEnd", "core"}));
  ExpectClosed();
  Detach(m);
}
