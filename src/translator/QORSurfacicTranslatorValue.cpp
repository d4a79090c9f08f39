/*
 * Changes the arrow's state on request: length, origin, label, locks and the invert click. A new
 * length is written through the binding, then the current direction is turned to agree with its
 * sign, then everything is redrawn. Program, user and parameter locks meet in SetInternalLockMode,
 * which works on the record LockOf assembles and ends an open drag when the lock falls on it.
 */
#include "QORSurfacicTranslator.h"
#include "framework/QORSurfacicBoundValue.h"
#include "framework/QORSurfacicHandleTable.h"
#include "framework/QORSurfacicManipSupport.h"
#include "framework/QORSurfacicSlots.h"
#include "interaction/QOR3DManipulator.h"
#include <cmath>

using namespace QORTranslatorSlot;

long QORSurfacicTranslator::GetLength(double& length) const { return _LengthBinding->Read(length); }

long QORSurfacicTranslator::SetLength(double length, unsigned char valuate, unsigned char notify)
{
  if (!std::isfinite(length)) return E_FAIL;
  // An unchanged length is a success, but it causes no write, no redraw and no notification, even
  // with notify set.
  if (length == _LengthValue) return S_OK;

  // The change event the write raises at once is the translator's own: ChangeLengthCB leaves it alone.
  _LengthBinding->Write(length, valuate);

  const double sense = _CurrentDirection * _ReferenceDirection;
  // Going from 5 to -5 finds the two directions agreeing, a product of 1, and reverses the current
  // one. A length of 0 meets neither test, so the arrow keeps the side it had.
  if ((_LengthValue < 0.0 && sense > 0.0) || (_LengthValue > 0.0 && sense < 0.0))
    _CurrentDirection = -_CurrentDirection;

  Update();
  if (notify) SendNotificationToFather(LengthHandle, QORSurfacicManipulatorNotification::ValueChange, nullptr, nullptr);
  return S_OK;
}

QORNotification* QORSurfacicTranslator::GetLengthModifyNotification() const
{
  return GetNotification(LengthHandle, nullptr, nullptr);
}

QORNotification* QORSurfacicTranslator::GetInvertNotification() const
{
  return GetNotification(InvertHandle, nullptr, nullptr);
}

long QORSurfacicTranslator::SetInvertDirectionMode(const unsigned char& mode)
{
  // Selects what an invert click does: 0 negates the length, any other value reverses the
  // reference direction. The locks and the display are left as they are.
  _InvertDirectionMode = mode;
  return S_OK;
}

unsigned char QORSurfacicTranslator::SetLabel(const QORUnicodeString& label, unsigned char showValue,
                                              unsigned char update)
{
  if (!QORSurfacicManipSupport::AssignLabel(_Label, _ShowValueInLabel, label, showValue)) return 0;
  if (update) Update();
  return 1;
}

unsigned char QORSurfacicTranslator::SetOriginPosition(const QORMathPoint& origin, unsigned char update)
{
  if (!QORSurfacicManipSupport::AssignOrigin(_Origin, origin)) return 0;
  if (update) Update();
  return 1;
}

unsigned char QORSurfacicTranslator::IsCoordinateLocked(const QORIUbrParm_var& parm)
{
  // Both kinds of lock must be present; a coordinate that is only locked, without the context
  // lock, leaves the direction free. A missing parameter counts as unlocked.
  return parm && parm->IsLocked() && parm->IsContextLocked();
}

unsigned char QORSurfacicTranslator::IsAnyCoordinateLocked() const
{
  // Every coordinate is asked, in order, even once one answered.
  const unsigned char x = IsCoordinateLocked(_XParm);
  const unsigned char y = IsCoordinateLocked(_YParm);
  const unsigned char z = IsCoordinateLocked(_ZParm);
  return x || y || z;
}

// The pointers lead to this object's own flags, so writing through them changes the translator,
// whereas the last member is the parameter lock as read at this moment.
QORSurfacicManipSupport::Lock QORSurfacicTranslator::LockOf(int target)
{
  switch (target)
  {
  // The length and the invert handles obey the length parameter's lock, the direction handle the coordinates'.
  case LengthManip:
    return {&_LengthLocked, &_LengthUserLock, &_LengthProgramLock, QORSurfacicManipSupport::IsLocked(_LengthParm)};
  case InvertManip:
    return {&_InvertLocked, &_InvertUserLock, &_InvertProgramLock, QORSurfacicManipSupport::IsLocked(_LengthParm)};
  case Angle3DManip:
    return {&_Angle3DLocked, &_Angle3DUserLock, &_Angle3DProgramLock, IsAnyCoordinateLocked()};
  default:
    return {nullptr, nullptr, nullptr, 0};
  }
}

long QORSurfacicTranslator::SetInternalLockMode(const QORSurfacicManipType& type, const unsigned char& locked,
                                                const unsigned char& update)
{
  const QORSurfacicManipSupport::Lock lock = LockOf(type);
  if (!QORSurfacicManipSupport::ApplyLock(lock, locked)) return S_OK;
  // A lock landing on the handle being dragged ends the drag, and that path redraws even when
  // update is 0.
  if (QORSurfacicManipSupport::CutDragOnLock(_OpenDrag, _CutDrag, type, *lock.Effective)) CutDragForLock(type);
  else if (update) Update();
  return S_OK;
}

long QORSurfacicTranslator::SetLockMode(const QORSurfacicManipType& type, const unsigned char& locked)
{
  unsigned char* program = LockOf(type).Program;
  // The program's lock redraws at once, unlike the user's, which is set from a menu whose closing
  // redraws.
  if (QORSurfacicManipSupport::SetLockSource(program, locked)) SetInternalLockMode(type, *program, 1);
  return S_OK;
}

long QORSurfacicTranslator::SetUserLockMode(const QORSurfacicManipType& type, const unsigned char& locked)
{
  unsigned char* user = LockOf(type).User;
  if (QORSurfacicManipSupport::SetLockSource(user, locked)) SetInternalLockMode(type, *user, 0);
  return S_OK;
}

void QORSurfacicTranslator::LockUnlockManipulatorCB(QORCommand*, QORNotification*, void* data)
{
  // The menu item carries the target less one. The redraw comes with the end of the context menu.
  const int target = _Handles->LockTargetOfItem(data);
  if (!target) return;
  const QORSurfacicManipType type = static_cast<QORSurfacicManipType>(target);
  // Only the user's own flag is toggled; the program's lock is a separate source and keeps its
  // value.
  SetUserLockMode(type, !*LockOf(type).User);
}

void QORSurfacicTranslator::InvertManipulatorCB(QORCommand* sender, QORNotification* notification, void*)
{
  QOR3DManipulator* manipulator = QORSurfacicManipSupport::AsManipulator(sender);
  // Done before the checks, so a click stops the animation even when the handle is locked.
  StopCurrentAnimation();
  if (!manipulator || manipulator != GetManip(InvertHandle)) return;
  if (_InvertLocked)
  {
    Update();
    return;
  }
  if (!_InvertDirectionMode)
  {
    double length = 0.0;
    GetLength(length);
    // A length of 5 becomes -5, and the father hears of it twice: once for the length, then once
    // for the invert handle below. A zero length has no sign to turn, so only the second
    // notification goes out.
    if (length != 0.0) SetLength(-length, 1, 1);
  }
  else SetReferenceDirection(-_ReferenceDirection, 1, 1);
  SendNotificationToFather(InvertHandle, QORSurfacicManipulatorNotification::ValueChange, sender, notification);
}

void QORSurfacicTranslator::CutDragForLock(int target)
{
  // The father has heard the begin and the moves: it hears the end now, for a father that groups a drag into
  // one undo step would otherwise be left with it open. What the drag showed goes with it.
  const int slot = target == Angle3DManip ? DirectionHandle : LengthHandle;
  // The ruler and the coordinate box are both taken down, whichever of the two drags was cut.
  _LengthBinding->HideRuler();
  _ShowCoordinates = 0;
  Update();
  // Sender and notification are null because the lock, not a manipulator, ends this drag.
  SendNotificationToFather(slot, QORSurfacicManipulatorNotification::EndManipulate, nullptr, nullptr);
}

void QORSurfacicTranslator::StopCurrentAnimation() { _Handles->StopAnimation(); }
