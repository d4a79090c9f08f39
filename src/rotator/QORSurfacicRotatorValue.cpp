#include "QORSurfacicRotator.h"

#include "framework/QORSurfacicManipSupport.h"
#include "interaction/QOR3DManipulator.h"

#include <cmath>
#include <cstdint>

unsigned char QORSurfacicRotator::ParmIsLocked() const
{
  return (_AngleParm && _AngleParm->IsLocked()) ? 1 : 0;
}

long QORSurfacicRotator::GetAngle(double& angle) const
{
  if (!_AngleStored) return E_FAIL;
  angle = _AngleStored->ValueAsDouble();
  return S_OK;
}

unsigned char QORSurfacicRotator::HasAngleValueChanged()
{
  double angle = 0.0;
  return (GetAngle(angle) == S_OK && angle != _AngleValue) ? 1 : 0;
}

long QORSurfacicRotator::SetAngle(double angle, unsigned char valuate, unsigned char notify)
{
  // A NaN would reach the parameter and then every piece of the arc.
  if (!std::isfinite(angle)) return E_FAIL;
  if (angle == _AngleValue) return S_OK;

  if (valuate && _AngleStored) _AngleStored->Valuate(angle);
  _AngleValue = angle;

  if (_AngleParm)
  {
    if (QORIParmManipulator* settings = _AngleParm->GetManipulator())
    {
      if (settings->CheckValue(angle, QORIUbrMagnitude_var()) != 0) GetAngle(_AngleValue);
    }
  }

  const double along = _ReferenceAxis.GetDirection() * _CurrentAxis.GetDirection();
  if ((_AngleValue < 0.0 && along > 0.0) || (_AngleValue > 0.0 && along < 0.0))
    _CurrentAxis.SetLineDirection(-_CurrentAxis.GetDirection());

  Update();

  if (notify) SendNotificationToFather(0, QORSurfacicManipulatorNotification::ValueChange, nullptr, nullptr);
  return S_OK;
}

QORNotification* QORSurfacicRotator::GetAngleModifyNotification() const
{
  return GetNotification(0, nullptr, nullptr);
}

QORNotification* QORSurfacicRotator::GetInvertNotification() const
{
  return GetNotification(1, nullptr, nullptr);
}

long QORSurfacicRotator::SetInternalLockMode(const QORSurfacicManipType& type, const unsigned char& locked,
                                             const unsigned char& update)
{
  unsigned char* effective = nullptr;
  unsigned char userLock = 0, programLock = 0;
  if (type == AngleManip)
  {
    effective = &_AngleLocked;
    userLock = _AngleUserLock;
    programLock = _AngleProgramLock;
  }
  else if (type == InvertManip)
  {
    effective = &_InvertLocked;
    userLock = _InvertUserLock;
    programLock = _InvertProgramLock;
  }
  else
  {
    return S_OK;
  }

  const unsigned char wanted = locked ? 1 : 0;
  if (wanted == *effective) return S_OK;
  // Any source may lock; the lock lifts only once no source holds it any more.
  if (!wanted && (userLock || programLock || ParmIsLocked())) return S_OK;

  *effective = wanted;
  if (update) Update();
  return S_OK;
}

long QORSurfacicRotator::SetLockMode(const QORSurfacicManipType& type, const unsigned char& locked)
{
  const unsigned char wanted = locked ? 1 : 0;
  if (type == AngleManip && wanted != _AngleProgramLock)
  {
    _AngleProgramLock = wanted;
    SetInternalLockMode(type, _AngleProgramLock, 1);
  }
  else if (type == InvertManip && wanted != _InvertProgramLock)
  {
    _InvertProgramLock = wanted;
    SetInternalLockMode(type, _InvertProgramLock, 1);
  }
  return S_OK;
}

long QORSurfacicRotator::SetUserLockMode(const QORSurfacicManipType& type, const unsigned char& locked)
{
  const unsigned char wanted = locked ? 1 : 0;
  if (type == AngleManip && wanted != _AngleUserLock)
  {
    _AngleUserLock = wanted;
    SetInternalLockMode(type, _AngleUserLock, 0);
  }
  else if (type == InvertManip && wanted != _InvertUserLock)
  {
    _InvertUserLock = wanted;
    SetInternalLockMode(type, _InvertUserLock, 0);
  }
  return S_OK;
}

void QORSurfacicRotator::LockUnlockManipulatorCB(QORCommand*, QORNotification*, void* data)
{
  // The redraw waits for the next display update, at the latest when the menu closes.
  const int target = static_cast<int>(reinterpret_cast<std::intptr_t>(data));
  if (target == 0)
    SetUserLockMode(AngleManip, !_AngleUserLock);
  else if (target == 1)
    SetUserLockMode(InvertManip, !_InvertUserLock);
}

void QORSurfacicRotator::InvertManipulatorCB(QORCommand* sender, QORNotification* notification, void*)
{
  QOR3DManipulator* manip = nullptr;
  if (sender && sender->IsAKindOf(QOR3DManipulator::ClassName())) manip = static_cast<QOR3DManipulator*>(sender);
  StopCurrentAnimation();

  if (!manip || manip != GetManip(1)) return;

  if (_InvertLocked)
  {
    Update();
    return;
  }

  if (!_InvertAxisMode)
  {
    double value = 0.0;
    GetAngle(value);
    if (value != 0.0) SetAngle(-value, 1, 1);
  }
  else
  {
    const QORMathLine reversed(_ReferenceAxis.GetOrigin(), -_ReferenceAxis.GetDirection());
    SetReferenceAxis(reversed, 1);
  }

  SendNotificationToFather(1, QORSurfacicManipulatorNotification::ValueChange, sender, notification);
}

void QORSurfacicRotator::StopCurrentAnimation()
{
  QORSurfacicManipSupport::StopAnimation(_CurrentAnimation);
}

unsigned char QORSurfacicRotator::SetLabel(const QORUnicodeString& label, unsigned char showValue, unsigned char update)
{
  unsigned char changed = 0;
  if (label != _Label)
  {
    _Label = label;
    changed = 1;
  }
  const unsigned char show = showValue ? 1 : 0;
  if (show != _ShowValueInLabel)
  {
    _ShowValueInLabel = show;
    changed = 1;
  }
  if (!changed) return 0;
  if (update) Update();
  return 1;
}

unsigned char QORSurfacicRotator::SetOriginPosition(const QORMathPoint& origin, unsigned char update)
{
  if (!origin.IsFinite()) return 0;
  const QORTolerance& tolerance = QORGetDefaultTolerance();
  const unsigned char differs = !tolerance.AreRelativelyEqual(_Origin.GetX(), origin.GetX()) ||
                                !tolerance.AreRelativelyEqual(_Origin.GetY(), origin.GetY()) ||
                                !tolerance.AreRelativelyEqual(_Origin.GetZ(), origin.GetZ());
  if (!differs) return 0;
  _Origin = origin;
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

  const QORMathVector& current = _ReferenceAxis.GetDirection();
  if (direction.IsParallel(current) && direction * current > 0.0 &&
      !(axis.GetOrigin().DistanceTo(_ReferenceAxis.GetOrigin()) > 0.0))
    return 0;

  _ReferenceAxis = axis;
  double angle = 0.0;
  if (GetAngle(angle) != S_OK) angle = 0.0;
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
  _InvertAxisMode = mode ? 1 : 0;
  return S_OK;
}
