#include "QORSurfacicTranslator.h"
#include "framework/QORSurfacicManipSupport.h"
#include "interaction/QOR3DManipulator.h"
#include <cmath>

long QORSurfacicTranslator::GetLength(double& length) const
{
  if (!_LengthStored) return E_FAIL;
  length = _LengthStored->ValueAsDouble();
  return S_OK;
}

long QORSurfacicTranslator::SetLength(double length, unsigned char valuate, unsigned char notify)
{
  if (!std::isfinite(length)) return E_FAIL;
  if (length == _LengthValue) return S_OK;

  // The write may raise the parameter's change event at once; ChangeLengthCB then takes the value without
  // writing it back, so the exchange stops after one nested call.
  if (valuate && _LengthStored) _LengthStored->Valuate(length);
  _LengthValue = length;

  if (_LengthParm)
  {
    QORIParmManipulator* settings = _LengthParm->GetManipulator();
    if (settings && settings->CheckValue(length, QORIUbrMagnitude_var()) != 0) GetLength(_LengthValue);
  }

  const double sense = _CurrentDirection * _ReferenceDirection;
  if ((_LengthValue < 0.0 && sense > 0.0) || (_LengthValue > 0.0 && sense < 0.0)) _CurrentDirection = -_CurrentDirection;

  Update();
  if (notify) SendNotificationToFather(0, QORSurfacicManipulatorNotification::ValueChange, nullptr, nullptr);
  return S_OK;
}

QORNotification* QORSurfacicTranslator::GetLengthModifyNotification() const
{
  return GetNotification(0, nullptr, nullptr);
}

QORNotification* QORSurfacicTranslator::GetInvertNotification() const
{
  return GetNotification(1, nullptr, nullptr);
}

long QORSurfacicTranslator::SetInvertDirectionMode(const unsigned char& mode)
{
  _InvertDirectionMode = mode;
  return S_OK;
}

unsigned char QORSurfacicTranslator::SetLabel(const QORUnicodeString& label, unsigned char showValue,
                                              unsigned char update)
{
  unsigned char changed = 0;
  if (_Label != label)
  {
    _Label = label;
    changed = 1;
  }
  if (_ShowValueInLabel != showValue)
  {
    _ShowValueInLabel = showValue;
    changed = 1;
  }
  if (!changed) return 0;
  if (update) Update();
  return 1;
}

unsigned char QORSurfacicTranslator::SetOriginPosition(const QORMathPoint& origin, unsigned char update)
{
  if (!origin.IsFinite()) return 0;
  const QORTolerance& tolerance = QORGetDefaultTolerance();
  if (tolerance.AreRelativelyEqual(_Origin.GetX(), origin.GetX()) &&
      tolerance.AreRelativelyEqual(_Origin.GetY(), origin.GetY()) &&
      tolerance.AreRelativelyEqual(_Origin.GetZ(), origin.GetZ()))
    return 0;
  _Origin = origin;
  if (update) Update();
  return 1;
}

unsigned char QORSurfacicTranslator::IsLengthParmLocked() const
{
  return _LengthParm && _LengthParm->IsLocked();
}

unsigned char QORSurfacicTranslator::IsCoordinateLocked(const QORIUbrParm_var& parm)
{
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

long QORSurfacicTranslator::SetInternalLockMode(const QORSurfacicManipType& type, const unsigned char& locked,
                                                const unsigned char& update)
{
  unsigned char* effective = nullptr;
  unsigned char held = 0;
  switch (type)
  {
  case LengthManip:
    effective = &_LengthLocked;
    held = _LengthUserLock || _LengthProgramLock || IsLengthParmLocked();
    break;
  case InvertManip:
    effective = &_InvertLocked;
    held = _InvertUserLock || _InvertProgramLock || IsLengthParmLocked();
    break;
  case Angle3DManip:
    effective = &_Angle3DLocked;
    held = _Angle3DUserLock || _Angle3DProgramLock || IsAnyCoordinateLocked();
    break;
  default:
    return S_OK;
  }
  const unsigned char wanted = locked ? 1 : 0;
  if (wanted == *effective) return S_OK;
  if (!wanted && held) return S_OK;
  *effective = wanted;
  if (update) Update();
  return S_OK;
}

long QORSurfacicTranslator::SetLockMode(const QORSurfacicManipType& type, const unsigned char& locked)
{
  unsigned char* program = nullptr;
  switch (type)
  {
  case LengthManip: program = &_LengthProgramLock; break;
  case InvertManip: program = &_InvertProgramLock; break;
  case Angle3DManip: program = &_Angle3DProgramLock; break;
  default: return S_OK;
  }
  const unsigned char wanted = locked ? 1 : 0;
  if (wanted == *program) return S_OK;
  *program = wanted;
  return SetInternalLockMode(type, *program, 1);
}

long QORSurfacicTranslator::SetUserLockMode(const QORSurfacicManipType& type, const unsigned char& locked)
{
  unsigned char* user = nullptr;
  switch (type)
  {
  case LengthManip: user = &_LengthUserLock; break;
  case InvertManip: user = &_InvertUserLock; break;
  case Angle3DManip: user = &_Angle3DUserLock; break;
  default: return S_OK;
  }
  const unsigned char wanted = locked ? 1 : 0;
  if (wanted == *user) return S_OK;
  *user = wanted;
  return SetInternalLockMode(type, *user, 0);
}

void QORSurfacicTranslator::LockUnlockManipulatorCB(QORCommand*, QORNotification*, void* data)
{
  const QORSurfacicManipType targets[3] = {LengthManip, InvertManip, Angle3DManip};
  const unsigned char* users[3] = {&_LengthUserLock, &_InvertUserLock, &_Angle3DUserLock};
  const intptr_t index = reinterpret_cast<intptr_t>(data);
  if (index < 0 || index > 2) return;
  // The redraw comes with the end of the context menu.
  SetUserLockMode(targets[index], !*users[index]);
}

void QORSurfacicTranslator::InvertManipulatorCB(QORCommand* sender, QORNotification* notification, void*)
{
  QOR3DManipulator* manipulator = AsManipulator(sender);
  StopCurrentAnimation();
  if (!manipulator || manipulator != GetManip(1)) return;
  if (_InvertLocked)
  {
    Update();
    return;
  }
  if (!_InvertDirectionMode)
  {
    double length = 0.0;
    GetLength(length);
    if (length != 0.0) SetLength(-length, 1, 1);
  }
  else
    SetReferenceDirection(-_ReferenceDirection, 1, 1);
  SendNotificationToFather(1, QORSurfacicManipulatorNotification::ValueChange, sender, notification);
}

void QORSurfacicTranslator::StopCurrentAnimation()
{
  QORSurfacicManipSupport::StopAnimation(_CurrentAnimation);
}
