/*
 * Builds and wires a manipulator's handles from a table of rows, and answers their events. A row's
 * index is its slot, and the same number selects the owner's representation, 3D manipulator and
 * context menu. Animation frames are loaded at construction, then CreateManipulators makes the
 * handles and subscribes the callbacks; an event's sender is later traced back to its row through
 * SlotOf. Release ends the animation and gives the frames back.
 */
#include "framework/QORSurfacicHandleTable.h"

#include "commands/QORInteractionNotifications.h"
#include "interaction/QOR3DManipulator.h"

using QORSurfacicManipSupport::AsClientData;

// The rows are copied, and a negative count gives an empty table instead of a reversed range.
QORSurfacicHandleTable::QORSurfacicHandleTable(QORSurfacicManipulator& owner, const Handle* handles, int count,
                                               QORVisuAnimationWeakRef*& animation, NotificationMethod highlight,
                                               NotificationMethod lockUnlock, const char* lockItemName)
  : _Owner(owner),
    _Handles(handles, handles + (count > 0 ? count : 0)),
    _Animation(animation),
    _Highlight(highlight),
    _LockUnlock(lockUnlock),
    _LockItemName(lockItemName)
{
  // The loaded frames are stored through the row's Frames pointer, outside the table, where
  // FollowCursor and Release find them again. A row without that pointer has no hover animation.
  for (const Handle& handle : _Handles)
    if (handle.Frames) *handle.Frames = QORSurfacicManipSupport::LoadFrames(handle.FramesName, handle.FrameCount);
}

void QORSurfacicHandleTable::RegisterMenus()
{
  for (int slot = 0; slot < static_cast<int>(_Handles.size()); slot++)
    if (_Handles[slot].Menu) _Owner.SetContextMenu(slot, 1, _Handles[slot].Menu, 0, nullptr, nullptr, nullptr, 0);
}

void QORSurfacicHandleTable::Hook(QOR3DManipulator* manipulator,
                                  const QORSurfacicManipSupport::Subscriptions& subscriptions,
                                  NotificationMethod method)
{
  // One method serves the whole set of subscriptions; the mode sent as client data tells it which
  // notification arrived.
  for (const QORSurfacicManipSupport::Subscription& s : subscriptions)
    _Owner.AddCB(manipulator, s.NotificationClassName, method, AsClientData(s.Mode));
}

void QORSurfacicHandleTable::CreateManipulators()
{
  for (int slot = 0; slot < static_cast<int>(_Handles.size()); slot++)
  {
    const Handle& handle = _Handles[slot];
    QOR3DRep* rep = _Owner.GetManipRep(slot);
    if (!rep)
    {
      // A slot without a representation is set to null, not skipped, so later slots keep their
      // numbers and SlotOf cannot match an old pointer.
      _Owner.GetManip(slot) = nullptr;
      continue;
    }
    QOR3DManipulator* manipulator =
      new QOR3DManipulator(&_Owner, _Owner.GetName(), rep, handle.Style, QOR3DManipulator::ClickOnly);
    _Owner.GetManip(slot) = manipulator;
    // An unhooked handle is already stored in its slot, so SlotOf finds it, but it gets no
    // callbacks from here.
    if (!handle.Hooked) continue;

    if (handle.Drag) Hook(manipulator, QORSurfacicManipSupport::DragSubscriptions(), handle.Drag);
    if (handle.Click) _Owner.AddCB(manipulator, QOREndManipulate::ClassName(), handle.Click, AsClientData(0));
    Hook(manipulator, QORSurfacicManipSupport::HighlightSubscriptions(), _Highlight);
    if (handle.Edit) _Owner.AddCB(manipulator, QOREdit::ClassName(), handle.Edit, AsClientData(0));
  }
}

int QORSurfacicHandleTable::SlotOf(const QOR3DManipulator* manipulator) const
{
  // Slots without a representation hold null, so a null argument would otherwise match the first
  // of them.
  if (!manipulator) return -1;
  for (int slot = 0; slot < static_cast<int>(_Handles.size()); slot++)
    if (_Owner.GetManip(slot) == manipulator) return slot;
  return -1;
}

int QORSurfacicHandleTable::LockTargetOf(const QOR3DManipulator* manipulator) const
{
  const int slot = SlotOf(manipulator);
  // A manipulator outside the table answers 0, the same as a row with no lock target.
  return slot < 0 ? 0 : _Handles[slot].LockTarget;
}

int QORSurfacicHandleTable::LockTargetOfItem(void* data) const
{
  // Undoes the shift made by AddLockItem: data 2 means target 3, which is returned only if some
  // row carries it.
  const int target = QORSurfacicManipSupport::ClientDataAsInt(data) + 1;
  for (const Handle& handle : _Handles)
    if (handle.LockTarget && handle.LockTarget == target) return target;
  return 0;
}

unsigned char QORSurfacicHandleTable::FollowCursor(QORCommand* sender, void* data, unsigned char& highlighted,
                                                   unsigned char locked)
{
  QOR3DManipulator* manipulator = QORSurfacicManipSupport::AsManipulator(sender);
  if (!manipulator) return 0;
  QORSurfacicManipulatorNotification::ManipulationMode mode = QORSurfacicManipSupport::ModeOf(data);
  // Arriving on a locked handle is as good as leaving it: no highlight, no animation.
  if (locked && mode == QORSurfacicManipulatorNotification::BeginManipulate)
    mode = QORSurfacicManipulatorNotification::EndManipulate;
  const int slot = SlotOf(manipulator);
  // A manipulator outside the table has slot -1 and skips the animation, but its highlight is
  // still followed below.
  if (slot >= 0 && _Handles[slot].Frames)
    QORSurfacicManipSupport::FollowHover(_Owner.GetCurrentViewer(), mode, *_Handles[slot].Frames,
                                         _Handles[slot].FrameCount, _Animation);
  return QORSurfacicManipSupport::FollowHighlight(highlighted, mode);
}

void QORSurfacicHandleTable::StopAnimation() { QORSurfacicManipSupport::StopAnimation(_Animation); }

int QORSurfacicHandleTable::AddLockItem(QORDialog* menu, int target, const QORSurfacicManipSupport::Lock& lock)
{
  const QORSurfacicManipSupport::MenuItem item = QORSurfacicManipSupport::NewLockItem(menu, _LockItemName, lock);
  // Target 3 travels as 2. Targets 0 and 1 both travel as 0, which LockTargetOfItem reads back as
  // 1 if a row has that target and as 0 otherwise.
  _Owner.AddCtxMenuItem(item.Item, item.Text, &_Owner, item.Activation, _LockUnlock,
                        AsClientData(target ? target - 1 : 0));
  return 1;
}

int QORSurfacicHandleTable::CreateEditMenu(QORDialog* menu, int slot)
{
  if (!menu || slot < 0 || slot >= static_cast<int>(_Handles.size()) || !_Handles[slot].Edit) return 0;
  const QORSurfacicManipSupport::MenuItem item = QORSurfacicManipSupport::NewEditItem(menu);
  // The menu item calls the same method, with the same client data of 0, as the QOREdit event
  // subscribed in CreateManipulators, so both ways of editing end in one place.
  _Owner.AddCtxMenuItem(item.Item, item.Text, &_Owner, item.Activation, _Handles[slot].Edit, AsClientData(0));
  return 1;
}

void QORSurfacicHandleTable::Release()
{
  // The animation is stopped before the frames it was started with are released, so it does not go
  // on using them.
  StopAnimation();
  for (const Handle& handle : _Handles)
    if (handle.Frames) QORSurfacicManipSupport::ReleaseFrames(*handle.Frames, handle.FrameCount);
}
