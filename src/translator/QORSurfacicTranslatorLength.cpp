#include "QORSurfacicTranslator.h"
#include "framework/QORSurfacicManipSupport.h"
#include "interaction/QOR3DManipulator.h"
#include "interaction/QORRulerEditors.h"
#include <cmath>
#include <cstdint>

namespace
{
QORSurfacicManipulatorNotification::ManipulationMode ModeOf(void* data)
{
  return QORSurfacicManipulatorNotification::ConvertIntToManipulationMode(
    static_cast<int>(reinterpret_cast<intptr_t>(data)));
}

// Offset of the ruler beside the dragged arrow, in screen units.
const float RulerOffset = 10.0f;
}

QORMathPoint QORSurfacicTranslator::CalcArrowHeadPosition()
{
  double length = 0.0;
  GetLength(length);
  const double size = length * _ScaleValue + _OffsetValue;
  return QORMathTransformation(_ReferenceDirection * size) * _Origin;
}

unsigned char QORSurfacicTranslator::HasLengthValueChanged()
{
  double length = 0.0;
  return GetLength(length) == S_OK && length != _LengthValue;
}

double QORSurfacicTranslator::StepLength(double length) const
{
  if (_LengthStep == 0.0 || !std::isfinite(_LengthStep)) return length;
  const double quotient = length / _LengthStep + (length > 0.0 ? 0.5 : -0.5);
  // The multiple is counted in a 32-bit integer; a quotient beyond it has no such multiple, and the value is
  // then kept as dragged rather than wrapped into some unrelated one.
  if (!std::isfinite(quotient) || quotient >= 2147483648.0 || quotient <= -2147483649.0) return length;
  return static_cast<double>(static_cast<int32_t>(quotient)) * _LengthStep;
}

void QORSurfacicTranslator::ShowLengthRuler(double length)
{
  if (!_LengthEditor) return;
  const QORMathPoint anchor = _Origin + _ReferenceDirection * _OffsetValue;
  _LengthEditor->SetDecoratorData(anchor, QORMathDirection(_ReferenceDirection), length * _ScaleValue);
  _LengthEditor->Refresh();
}

void QORSurfacicTranslator::LengthManipulatorCB(QORCommand* sender, QORNotification* notification, void* data)
{
  QOR3DManipulator* manipulator = AsManipulator(sender);
  const QORSurfacicManipulatorNotification::ManipulationMode mode = ModeOf(data);
  if (mode == QORSurfacicManipulatorNotification::BeginManipulate) StopCurrentAnimation();
  if (!manipulator || (manipulator != GetManip(0) && manipulator != GetManip(2))) return;

  if (_LengthLocked)
  {
    if (mode == QORSurfacicManipulatorNotification::BeginManipulate) Update();
    return;
  }

  switch (mode)
  {
  case QORSurfacicManipulatorNotification::BeginManipulate:
  {
    _DragStartPoint = ToModel(manipulator->GetPosition().GetOrigin());
    GetLength(_DragStartLength);
    _DragStartDirection = _CurrentDirection;
    if (_LengthParm)
    {
      QORIParmManipulator* settings = _LengthParm->GetManipulator();
      if (settings) _LengthStep = settings->GetStep();
    }
    break;
  }
  case QORSurfacicManipulatorNotification::Manipulate:
  {
    const QORMathPoint point = ToModel(manipulator->GetPosition().GetOrigin());
    double current = 0.0;
    GetLength(current);
    const QORMathVector moved = point - _DragStartPoint;
    double travel = moved.Norm() / _ScaleValue;
    // The movement counts towards longer lengths along the start direction; a negative start length points
    // the other way, so the two signs compose.
    if (_DragStartLength < 0.0) travel = -travel;
    if (moved * _DragStartDirection < 0.0) travel = -travel;
    double length = _DragStartLength + travel;
    // A point the host could not place (or a zero scale) gives no usable length: nothing to show or write.
    if (!std::isfinite(length)) return;
    const unsigned char changed = (current != length);

    if (!_LengthEditor)
    {
      _LengthEditor = new QORRulerDecoratedLengthEditor(this, nullptr, nullptr);
      _LengthEditor->SetGlobalVisibility(0);
      _LengthEditor->_FollowManipulator = 1;
      _LengthEditor->SetRulerOffset(RulerOffset);
      _LengthEditor->ForceModelToUnitConversionRatio(1.0 / _ScaleValue);
      _LengthEditor->Build();
    }
    _LengthEditor->SetGlobalVisibility(1);
    ShowLengthRuler(length);
    double snapped = 0.0;
    if (_LengthEditor->_SnappingValue > 0.0 && _LengthEditor->GetValue(snapped) == S_OK &&
        std::isfinite(snapped / _ScaleValue))
      length = snapped / _ScaleValue;
    else if (_LengthStep != 0.0)
    {
      length = StepLength(length);
      ShowLengthRuler(length);
    }

    if (!changed) return;
    SetLength(length, 1, 0);
    // The parameter may have corrected the value (its range): the ruler shows what it holds.
    if (_LengthValue != length) ShowLengthRuler(_LengthValue);
    SendNotificationToFather(0, QORSurfacicManipulatorNotification::Manipulate, sender, notification);
    break;
  }
  case QORSurfacicManipulatorNotification::EndManipulate:
  {
    if (_LengthEditor) _LengthEditor->SetGlobalVisibility(0);
    UpdateDisplay();
    SendNotificationToFather(0, QORSurfacicManipulatorNotification::EndManipulate, sender, notification);
    break;
  }
  default:
    break;
  }
}

void QORSurfacicTranslator::ChangeLengthCB(const char*, void*, QORNotification*, void*, int)
{
  if (!_LengthParm) return;
  const unsigned char locked = _LengthParm->IsLocked() ? 1 : 0;

  if (!_LengthLocked && locked)
  {
    _LengthLocked = 1;
    Update();
  }
  else if (_LengthLocked && !locked && !_LengthUserLock && !_LengthProgramLock && !IsLengthParmLocked())
  {
    _LengthLocked = 0;
    Update();
  }

  if (!_InvertDirectionMode)
  {
    if (!_InvertLocked && locked)
      SetInternalLockMode(InvertManip, 1, 1);
    else if (_InvertLocked && !locked && !_InvertUserLock && !_InvertProgramLock && !IsLengthParmLocked())
    {
      _InvertLocked = 0;
      Update();
    }
  }

  if (HasLengthValueChanged())
  {
    double value = 0.0;
    GetLength(value);
    SetLength(value, 0, 0);
    Update();
  }
}

void QORSurfacicTranslator::EditLengthCB(QORCommand* sender, QORNotification* notification, void*)
{
  if (!sender) return;
  // The typed value comes back through the parameter's change events.
  if (_LengthParm) QORSurfacicManipSupport::OpenParameterEdit(_LengthParm);
  SendNotificationToFather(0, QORSurfacicManipulatorNotification::Edit, sender, notification);
}
