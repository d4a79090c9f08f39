#include "QORSurfacicManipulator.h"

#include "commands/QORInteractionNotifications.h"
#include "dialogs/QORDialogs.h"
#include "interaction/QOR3DManipulator.h"

#include <cstdint>

QORSurfacicManipulator::ContextItemData
  QORSurfacicManipulator::_CtxItemData[QORSurfacicManipulator::CtxItemDataCapacity] = {};
int QORSurfacicManipulator::_CtxItemDataCount = 0;
QORListPtrQORCommand QORSurfacicManipulator::_CtxMenuItems;
QORRawCollint QORSurfacicManipulator::_CtxMenuItemCallbacks;
QORDlgSeparatorItem* QORSurfacicManipulator::_pCtxMenuItemSeparator = nullptr;
QORSurfacicManipulator* QORSurfacicManipulator::_CtxMenuLastQORSurfacicManip = nullptr;
int QORSurfacicManipulator::_CtxMenuLastManipID = -1;

namespace
{
int SlotOf(void* clientData) { return static_cast<int>(reinterpret_cast<intptr_t>(clientData)); }

QORDlgContextualMenu* MenuOf(QORNotification* notification)
{
  if (!notification || !notification->GetMetaObject()->IsAKindOf(QORContext::MetaObject())) return nullptr;
  return static_cast<QORContext*>(notification)->GetContextualMenu();
}
} // namespace

void QORSurfacicManipulator::SetContextMenu(int index, unsigned char enabled, ContextMenuBuilder builder,
                                            int builderArg, QORBaseUnknown* client, ContextMenuBuilder clientBuilder,
                                            ContextMenuClientEnd clientEnd, int clientArg)
{
  if (index < 0 || index >= _NbManip) return;
  ContextMenuData& data = _CtxMenuData[index];
  data.Enabled = enabled;
  data.Builder = builder;
  data.BuilderArg = builderArg;
  data.Client = client;
  data.ClientBuilder = clientBuilder;
  data.ClientEnd = clientEnd;
  data.ClientArg = clientArg;
}

void QORSurfacicManipulator::CleanCtxMenu(QORNotification* notification, QORDialog*& menu)
{
  QORDlgContextualMenu* contextual = MenuOf(notification);
  if (contextual) menu = contextual;
  if (!menu) return;
  // Gathered first: a child whose destruction is requested may leave the menu at once.
  std::vector<QORDialog*> children;
  for (int number = 0; number < menu->GetChildCount(); number++)
  {
    QORDialog* child = menu->GetChildFromChildNumber(number);
    if (child) children.push_back(child);
  }
  for (QORDialog* child : children) child->RequestDelayedDestruction();
}

void QORSurfacicManipulator::ContextMenuCB(QORCommand* sender, QORNotification* notification, void* clientData)
{
  if (!sender || !MenuOf(notification)) return;

  // The host closes one menu before it opens the next; should a request arrive while an earlier menu is still
  // registered, that menu is ended first, or its items would stay listed and subscribed after their menu's
  // children were destroyed.
  if (_CtxMenuLastQORSurfacicManip) _CtxMenuLastQORSurfacicManip->EndOwnedContextMenu(_CtxMenuLastManipID, 1);
  else if (_CtxItemDataCount > 0 || _CtxMenuItems.Size() > 0 || _pCtxMenuItemSeparator) EndOwnedContextMenu(-1, 0);

  QORDialog* menu = nullptr;
  CleanCtxMenu(notification, menu);
  if (!menu) return;

  int i = SlotOf(clientData);
  if (i < 0 || i >= _NbManip || !_CtxMenuData[i].Enabled) return;
  // Copied: a builder may set the slot up anew while it runs.
  ContextMenuData data = _CtxMenuData[i];
  unsigned char hasClient = data.Client && data.ClientBuilder;

  if (data.Builder)
  {
    int n = (this->*data.Builder)(_Manips[i], menu, data.BuilderArg);
    if (n >= 1 && hasClient)
    {
      // Held like the items (see AddCtxMenuItem) until the menu ends here.
      _pCtxMenuItemSeparator = new QORDlgSeparatorItem(menu, "CtxMenuItemSeparator", 0);
      _pCtxMenuItemSeparator->AddRef();
    }
  }
  if (hasClient) (data.Client->*data.ClientBuilder)(this, menu, data.ClientArg);

  _CtxMenuLastManipID = i;
  _CtxMenuLastQORSurfacicManip = this;
}

void QORSurfacicManipulator::AddCtxMenuItem(QORDialog* const item, const QORUnicodeString& title,
                                            QORCommand* const target, QORNotification* const itemNotification,
                                            NotificationMethod const method, void* const data)
{
  if (!item) return;
  item->SetTitle(title);
  if (_CtxItemDataCount >= CtxItemDataCapacity)
  {
    // The table is full: the item stays in the menu, shown but inactive, and is neither listed nor subscribed.
    item->SetSensitivity(QORDialog::Inactive);
    return;
  }
  item->SetFather(target);
  // The list holds a reference: should the host drop the menu, and its items with it, before the menu's end
  // reached us, ending the list later still finds live objects.
  item->AddRef();
  _CtxMenuItems.Append(item);

  int k = _CtxItemDataCount;
  _CtxItemData[k].Method = method;
  _CtxItemData[k].Data = data;
  int id = AddAnalyseNotificationCB(
    item, itemNotification, QOR_NOTIFICATION_METHOD(&QORSurfacicManipulator::ContextMenuItemCB), &_CtxItemData[k]);
  if (id) _CtxMenuItemCallbacks.Append(id);
  _CtxItemDataCount = k + 1;
}

void QORSurfacicManipulator::ContextMenuItemCB(QORCommand* sender, QORNotification* notification, void* clientData)
{
  // Only an entry of the open menu's table is followed.
  ContextItemData* entry = static_cast<ContextItemData*>(clientData);
  if (entry < _CtxItemData || entry >= _CtxItemData + _CtxItemDataCount) return;
  ContextItemData call = *entry;
  if (!call.Method) return;
  (this->*call.Method)(sender, notification, call.Data);
}

void QORSurfacicManipulator::EndContextMenuCB(QORCommand* sender, QORNotification* notification, void* clientData)
{
  int i = SlotOf(clientData);
  if (i < 0 || i >= _NbManip || !sender || sender != _Manips[i]) return;
  // The end of a menu that is no longer the open one (it was ended when a later one opened) must not take the
  // later menu's items with it.
  if (_CtxMenuLastQORSurfacicManip != this || _CtxMenuLastManipID != i) return;
  EndOwnedContextMenu(i, notification ? 1 : 0);
}

void QORSurfacicManipulator::EndContextMenuCBCore() {}

void QORSurfacicManipulator::EndOwnedContextMenu(int slot, unsigned char callCore)
{
  RemoveCtxMenuItems();
  if (_pCtxMenuItemSeparator)
  {
    QORDlgSeparatorItem* separator = _pCtxMenuItemSeparator;
    _pCtxMenuItemSeparator = nullptr;
    separator->RequestDelayedDestruction();
    separator->Release();
  }
  if (slot >= 0 && slot < _NbManip)
  {
    const ContextMenuData& data = _CtxMenuData[slot];
    if (data.Client && data.ClientEnd) (data.Client->*data.ClientEnd)();
  }
  if (callCore) EndContextMenuCBCore();
  _CtxMenuLastManipID = -1;
  _CtxMenuLastQORSurfacicManip = nullptr;
}

void QORSurfacicManipulator::RemoveCtxMenuItems()
{
  if (_CtxMenuItemCallbacks.Size() > 0)
  {
    QORRawCollint ids(_CtxMenuItemCallbacks);
    _CtxMenuItemCallbacks.RemoveAll(QORCollec::ReleaseAllocation);
    for (int position = 1; position <= ids.Size(); position++) RemoveAnalyseNotificationCB(ids[position]);
  }
  if (_CtxMenuItems.Size() > 0)
  {
    int count = _CtxMenuItems.Size();
    for (int position = 1; position <= count; position++)
    {
      QORCommand* item = _CtxMenuItems[position];
      if (!item) continue;
      _CtxMenuItems.Set(position, nullptr);
      if (item->IsAKindOf(QORDlgDialog::ClassName())) static_cast<QORDialog*>(item)->SetVisibility(QORDialog::Dropped);
      item->RequestDelayedDestruction();
      item->Release();
    }
    _CtxMenuItems.RemoveAll(QORCollec::ReleaseAllocation);
  }
  _CtxItemDataCount = 0;
}
