/*
 * Keeps the rules by which the angle, the locks, the label and the axes change. An angle goes
 * through the binding, then _CurrentAxis is turned to match its sign, then the display follows.
 * Each lock target has a user flag, a program flag and the parameter's own lock behind one
 * effective flag, which the callbacks test. The label, origin and axis setters return 0 when they
 * take nothing, and redraw only on request.
 */
#include "QORSurfacicRotator.h"

#include "framework/QORSurfacicBoundValue.h"
#include "framework/QORSurfacicHandleTable.h"
#include "framework/QORSurfacicManipSupport.h"
#include "framework/QORSurfacicSlots.h"
#include "interaction/QOR3DManipulator.h"

#include <cmath>

using namespace QORRotatorSlot;

long QORSurfacicRotator::GetAngle(double& angle) const { return _AngleBinding->Read(angle); }

unsigned char QORSurfacicRotator::HasAngleValueChanged() { return _AngleBinding->ChangedFromOutside(); }

long QORSurfacicRotator::SetAngle(double angle, unsigned char valuate, unsigned char notify)
{
  // A NaN would reach the parameter and then every piece of the arc.
  if (!std::isfinite(angle)) return E_FAIL;
  // An equal value ends here, with no write, no redraw and no ValueChange even if notify is set.
  if (angle == _AngleValue) return S_OK;

  _AngleBinding->Write(angle, valuate);

  // The test needs the _AngleValue that Write has just set. From 30 to -20 the product is positive
  // with a negative angle, so the axis flips. From -20 to 0 neither case holds, and the axis stays
  // reversed until the angle turns positive.
  const double along = _ReferenceAxis.GetDirection() * _CurrentAxis.GetDirection();
  if ((_AngleValue < 0.0 && along > 0.0) || (_AngleValue > 0.0 && along < 0.0))
    _CurrentAxis.SetLineDirection(-_CurrentAxis.GetDirection());

  Update();

  if (notify) SendNotificationToFather(AngleHandle, QORSurfacicManipulatorNotification::ValueChange, nullptr, nullptr);
  return S_OK;
}

QORNotification* QORSurfacicRotator::GetAngleModifyNotification() const
{
  return GetNotification(AngleHandle, nullptr, nullptr);
}

QORNotification* QORSurfacicRotator::GetInvertNotification() const
{
  return GetNotification(InvertHandle, nullptr, nullptr);
}

// The first three members point into the rotator, so whoever applies a lock writes the flags
// themselves through them. They are null for an unknown target.
QORSurfacicManipSupport::Lock QORSurfacicRotator::LockOf(int target)
{
  // Both targets obey the angle parameter's own lock.
  const unsigned char imposed = QORSurfacicManipSupport::IsLocked(_AngleParm);
  if (target == AngleManip) return {&_AngleLocked, &_AngleUserLock, &_AngleProgramLock, imposed};
  if (target == InvertManip) return {&_InvertLocked, &_InvertUserLock, &_InvertProgramLock, imposed};
  return {nullptr, nullptr, nullptr, 0};
}

long QORSurfacicRotator::SetInternalLockMode(const QORSurfacicManipType& type, const unsigned char& locked,
                                             const unsigned char& update)
{
  const QORSurfacicManipSupport::Lock lock = LockOf(type);
  if (!QORSurfacicManipSupport::ApplyLock(lock, locked)) return S_OK;
  // A drag open on the target being locked must be closed for the father too. CutDragForLock
  // already updates, hence the else.
  if (QORSurfacicManipSupport::CutDragOnLock(_OpenDrag, _CutDrag, type, *lock.Effective)) CutDragForLock();
  else if (update) Update();
  return S_OK;
}

long QORSurfacicRotator::SetLockMode(const QORSurfacicManipType& type, const unsigned char& locked)
{
  unsigned char* program = LockOf(type).Program;
  if (QORSurfacicManipSupport::SetLockSource(program, locked)) SetInternalLockMode(type, *program, 1);
  return S_OK;
}

long QORSurfacicRotator::SetUserLockMode(const QORSurfacicManipType& type, const unsigned char& locked)
{
  unsigned char* user = LockOf(type).User;
  // Unlike SetLockMode, this passes 0 and leaves the redraw for later, except when the lock cuts
  // an open drag.
  if (QORSurfacicManipSupport::SetLockSource(user, locked)) SetInternalLockMode(type, *user, 0);
  return S_OK;
}

void QORSurfacicRotator::LockUnlockManipulatorCB(QORCommand*, QORNotification*, void* data)
{
  // The menu item carries the target less one. The redraw waits for the next display update, at the latest
  // when the menu closes.
  const int target = _Handles->LockTargetOfItem(data);
  if (!target) return;
  const QORSurfacicManipType type = static_cast<QORSurfacicManipType>(target);
  // The toggle starts from the user's own flag, not from the effective one, so a lock held by the
  // program or the parameter does not change what the item does.
  SetUserLockMode(type, !*LockOf(type).User);
}

void QORSurfacicRotator::InvertManipulatorCB(QORCommand* sender, QORNotification* notification, void*)
{
  QOR3DManipulator* manip = QORSurfacicManipSupport::AsManipulator(sender);
  StopCurrentAnimation();

  if (!manip || manip != GetManip(InvertHandle)) return;

  if (_InvertLocked)
  {
    Update();
    return;
  }

  // There are two ways to flip. With _InvertAxisMode 0 an angle of 30 becomes -30, in the
  // parameter too. Otherwise the angle stays 30 and the reference axis is reversed beneath it.
  if (!_InvertAxisMode)
  {
    double value = 0.0;
    GetAngle(value);
    // This sends a ValueChange under AngleHandle, and the one under InvertHandle follows below, so
    // the father hears both. At zero there is nothing to negate and only the second is sent.
    if (value != 0.0) SetAngle(-value, 1, 1);
  }
  else
  {
    const QORMathLine reversed(_ReferenceAxis.GetOrigin(), -_ReferenceAxis.GetDirection());
    SetReferenceAxis(reversed, 1);
  }

  SendNotificationToFather(InvertHandle, QORSurfacicManipulatorNotification::ValueChange, sender, notification);
}

void QORSurfacicRotator::StopCurrentAnimation() { _Handles->StopAnimation(); }

unsigned char QORSurfacicRotator::SetLabel(const QORUnicodeString& label, unsigned char showValue, unsigned char update)
{
  if (!QORSurfacicManipSupport::AssignLabel(_Label, _ShowValueInLabel, label, showValue)) return 0;
  // With update 0 the change is stored and shows at the next refresh, so several setters can share
  // one redraw.
  if (update) Update();
  return 1;
}

unsigned char QORSurfacicRotator::SetOriginPosition(const QORMathPoint& origin, unsigned char update)
{
  if (!QORSurfacicManipSupport::AssignOrigin(_Origin, origin)) return 0;
  if (update) Update();
  return 1;
}

unsigned char QORSurfacicRotator::SetReferenceAxis(const QORMathLine& axis, unsigned char update)
{
  // An axis without a usable direction has no rotation to offer: refused, the old axis stays.
  const QORMathVector& direction = axis.GetDirection();
  if (!axis.GetOrigin().IsFinite() || !direction.IsFinite() ||
      !(direction.SquareNorm() > QORGetDefaultTolerance().GetEpsgForLengthTest()))
    return 0;

  // Only a line with the same sense and the same origin point counts as unchanged. The length of
  // the direction is ignored, while an origin moved along the same line is a change.
  const QORMathVector& current = _ReferenceAxis.GetDirection();
  if (direction.IsParallel(current) && direction * current > 0.0 &&
      !(axis.GetOrigin().DistanceTo(_ReferenceAxis.GetOrigin()) > 0.0))
    return 0;

  _ReferenceAxis = axis;
  double angle = 0.0;
  if (GetAngle(angle) != S_OK) angle = 0.0;
  // The drawn axis is worked out afresh from the new reference, since its old direction says
  // nothing about the new one. An angle that cannot be read counts as 0 and leaves both axes
  // alike.
  _CurrentAxis = _ReferenceAxis;
  if (angle < 0.0) _CurrentAxis.SetLineDirection(-_ReferenceAxis.GetDirection());
  if (update) Update();
  return 1;
}

long QORSurfacicRotator::GetReferenceAxis(QORMathLine& axis)
{
  axis = _ReferenceAxis;
  return S_OK;
}

long QORSurfacicRotator::SetInvertAxisMode(const unsigned char& mode)
{
  // Only the flag changes: neither the flip handle's lock nor the display is touched. The next
  // click on that handle and the next parameter change go by the new mode.
  _InvertAxisMode = mode ? 1 : 0;
  return S_OK;
}
