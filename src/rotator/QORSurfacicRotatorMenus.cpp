/*
 * Fills the context menus of the handles and the label and follows the cursor, leaving the work to
 * the handle table. LockOf supplies the lock state for the lock menus and the highlighting. The
 * outcome is kept in _Highlighted, from which UpdateReps picks the colour.
 */
#include "QORSurfacicRotator.h"

#include "framework/QORSurfacicHandleTable.h"
#include "framework/QORSurfacicManipSupport.h"
#include "framework/QORSurfacicSlots.h"
#include "interaction/QOR3DManipulator.h"
#include "visu/QORViewer.h"

using namespace QORRotatorSlot;

int QORSurfacicRotator::CreateAngleContextMenu(QORCommand*, QORDialog* menu, int)
{
  return CreateCommonContextMenu(menu, GetManip(AngleHandle));
}

int QORSurfacicRotator::CreateInvertContextMenu(QORCommand*, QORDialog* menu, int)
{
  return CreateCommonContextMenu(menu, GetManip(InvertHandle));
}

int QORSurfacicRotator::CreateCommonContextMenu(QORDialog* menu, QOR3DManipulator*& manipulator)
{
  return _Handles->CreateLockMenu(menu, manipulator, [this](int target) { return LockOf(target); });
}

int QORSurfacicRotator::CreateLabelContextMenu(QORCommand*, QORDialog* menu, int)
{
  return _Handles->CreateEditMenu(menu, Label);
}

void QORSurfacicRotator::EndContextMenuCBCore()
{
  _Highlighted = 0;
  UpdateDisplay();
}

void QORSurfacicRotator::CursorHighlightCB(QORCommand* sender, QORNotification*, void* data)
{
  auto locked = [this](int target) {
    const QORSurfacicManipSupport::Lock lock = LockOf(target);
    // Effective is null for a target that is neither the angle nor the flip, and such a target
    // counts as unlocked.
    return lock.Effective && *lock.Effective;
  };
  if (_Handles->FollowCursor(sender, data, _Highlighted, locked)) UpdateDisplay();
}
