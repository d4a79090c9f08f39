/*
 * Builds the handles' context menus and follows the cursor with the highlight, leaving the shared
 * work to the handle table. The table learns about locks through LockOf, so menus and highlight
 * see the same state as the drags.
 */
#include "QORSurfacicTranslator.h"
#include "framework/QORSurfacicHandleTable.h"
#include "framework/QORSurfacicManipSupport.h"
#include "framework/QORSurfacicSlots.h"
#include "interaction/QOR3DManipulator.h"
#include "visu/QORViewer.h"

using namespace QORTranslatorSlot;

int QORSurfacicTranslator::CreateLengthContextMenu(QORCommand*, QORDialog* menu, int)
{
  return CreateCommonContextMenu(menu, GetManip(LengthHandle));
}

int QORSurfacicTranslator::CreateInvertContextMenu(QORCommand*, QORDialog* menu, int)
{
  return CreateCommonContextMenu(menu, GetManip(InvertHandle));
}

int QORSurfacicTranslator::CreateAngle3DContextMenu(QORCommand*, QORDialog* menu, int)
{
  return CreateCommonContextMenu(menu, GetManip(DirectionHandle));
}

int QORSurfacicTranslator::CreateCommonContextMenu(QORDialog* menu, QOR3DManipulator*& manipulator)
{
  return _Handles->CreateLockMenu(menu, manipulator, [this](int target) { return LockOf(target); });
}

int QORSurfacicTranslator::CreateLabelContextMenu(QORCommand*, QORDialog* menu, int)
{
  return _Handles->CreateEditMenu(menu, Label);
}

void QORSurfacicTranslator::EndContextMenuCBCore()
{
  // This redraw also shows a lock toggled from the menu, because SetUserLockMode does not ask for
  // one itself.
  _Highlighted = 0;
  UpdateDisplay();
}

void QORSurfacicTranslator::CursorHighlightCB(QORCommand* sender, QORNotification*, void* data)
{
  auto locked = [this](int target) {
    const QORSurfacicManipSupport::Lock lock = LockOf(target);
    // LockOf gives null pointers for a target it does not know, which then counts as unlocked.
    return lock.Effective && *lock.Effective;
  };
  if (_Handles->FollowCursor(sender, data, _Highlighted, locked)) UpdateDisplay();
}
