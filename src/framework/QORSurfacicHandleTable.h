#ifndef QORSurfacicHandleTable_h
#define QORSurfacicHandleTable_h

// The handles of a manipulator as one table: per slot, the constraint its drag follows, the callbacks it
// reaches, its context menu, the frames its hover animates and the lock it obeys. The table does for every
// manipulator alike what the table says: it creates and hooks the 3D manipulators, registers the menus, follows
// the cursor's highlight and hover animation, builds the lock and edit items of the menus, tells which lock a
// menu item meant, and releases the animation and the frames.
//
// Lifetime: owned by its manipulator and destroyed with it; the members it refers to (the frames, the current
// animation) are the manipulator's. Release ends what the table started and may run more than once; the table's
// destructor touches nothing of the manipulator.

#include "QORSurfacicManipulator.h"
#include "framework/QORSurfacicManipSupport.h"

#include <vector>

class QORPixelImage;
class QORVisuAnimationWeakRef;

class QORSurfacicHandleTable
{
public:
  typedef QORSurfacicManipulator::NotificationMethod NotificationMethod;
  typedef QORSurfacicManipulator::ContextMenuBuilder ContextMenuBuilder;

  struct Handle
  {
    // The drag's constraint (QOR3DManipulator::Style).
    int Style;
    // The callbacks are subscribed; a handle that is only drawn is not.
    unsigned char Hooked;
    // Begin, each move and end of a drag; the end of a click; an edit request. Null for none.
    NotificationMethod Drag;
    NotificationMethod Click;
    NotificationMethod Edit;
    // The slot's context menu; null for none.
    ContextMenuBuilder Menu;
    // The manipulator's member that holds the hover animation's frames, loaded from FramesName1.png ...; null
    // for a handle that highlights without animation.
    QORPixelImage*** Frames;
    const char* FramesName;
    int FrameCount;
    // The lock the handle obeys (the manipulator's lock target); 0 for none. A handle with a lock target but
    // without a lock menu (the label) only obeys it.
    int LockTarget;
  };

  // handles holds one entry per slot of owner, slot 0 first. Loads the frames.
  QORSurfacicHandleTable(QORSurfacicManipulator& owner, const Handle* handles, int count,
                         QORVisuAnimationWeakRef*& animation, NotificationMethod highlight,
                         NotificationMethod lockUnlock, const char* lockItemName);
  QORSurfacicHandleTable(const QORSurfacicHandleTable&) = delete;
  QORSurfacicHandleTable& operator=(const QORSurfacicHandleTable&) = delete;

  // Registers each slot's menu builder with the owner.
  void RegisterMenus();
  // Creates the 3D manipulator of every slot that has a representation, and hooks the slots that want it.
  void CreateManipulators();

  // The lock target of the slot whose 3D manipulator is manipulator; 0 for anything else.
  int LockTargetOf(const QOR3DManipulator* manipulator) const;
  // The lock target a lock item's activation carries (the target less one); 0 when it is none of the table's.
  int LockTargetOfItem(void* data) const;

  // The cursor arriving on a handle, leaving it or ending a drag on it: the slot's hover animation follows, and
  // highlighted follows the cursor. A handle whose lock holds (isLocked(target) for its lock target) neither
  // lights up nor animates: it offers nothing to drag. Returns 1 when highlighted changed.
  template <class IsLocked>
  unsigned char FollowCursor(QORCommand* sender, void* data, unsigned char& highlighted, IsLocked isLocked)
  {
    const int target = LockTargetOf(QORSurfacicManipSupport::AsManipulator(sender));
    return FollowCursor(sender, data, highlighted, static_cast<unsigned char>(target && isLocked(target) ? 1 : 0));
  }
  unsigned char FollowCursor(QORCommand* sender, void* data, unsigned char& highlighted, unsigned char locked);
  void StopAnimation();

  // The common context menu of a handle: the animation stops and the lock item of manipulator's target is added,
  // in the state lockOf(target) gives. 0 without a menu.
  template <class LockOf>
  int CreateLockMenu(QORDialog* menu, const QOR3DManipulator* manipulator, LockOf lockOf)
  {
    StopAnimation();
    // An item without its menu would belong to nobody.
    if (!menu) return 0;
    const int target = LockTargetOf(manipulator);
    return AddLockItem(menu, target, lockOf(target));
  }
  // The edit item of slot's menu, reaching the slot's edit callback. 0 without a menu.
  int CreateEditMenu(QORDialog* menu, int slot);

  // Stops the animation and releases the frames.
  void Release();

private:
  int AddLockItem(QORDialog* menu, int target, const QORSurfacicManipSupport::Lock& lock);
  int SlotOf(const QOR3DManipulator* manipulator) const;
  void Hook(QOR3DManipulator* manipulator, const QORSurfacicManipSupport::Subscriptions& subscriptions,
            NotificationMethod method);

  QORSurfacicManipulator& _Owner;
  std::vector<Handle> _Handles;
  QORVisuAnimationWeakRef*& _Animation;
  NotificationMethod _Highlight;
  NotificationMethod _LockUnlock;
  const char* _LockItemName;
};

#endif
