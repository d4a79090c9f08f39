#include "QORSurfacicTranslator.h"
#include "framework/QORSurfacicManipSupport.h"
#include "framework/QORSurfacicSlots.h"
#include "interaction/QOR3DManipulator.h"
#include "interaction/QORRulerEditors.h"
#include <cmath>

using namespace QORTranslatorSlot;

namespace
{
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
  return QORSurfacicManipSupport::HasValueChanged(_LengthStored, _LengthValue);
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
  QOR3DManipulator* manipulator = QORSurfacicManipSupport::AsManipulator(sender);
  const QORSurfacicManipulatorNotification::ManipulationMode mode = QORSurfacicManipSupport::ModeOf(data);
  if (mode == QORSurfacicManipulatorNotification::BeginManipulate) StopCurrentAnimation();
  if (!manipulator || (manipulator != GetManip(LengthHandle) && manipulator != GetManip(Label))) return;

  if (_LengthLocked)
  {
    if (mode == QORSurfacicManipulatorNotification::BeginManipulate) Update();
    return;
  }

  switch (mode)
  {
  case QORSurfacicManipulatorNotification::BeginManipulate:
  {
    _DragStartPoint = GrabbedPoint(manipulator);
    GetLength(_DragStartLength);
    _DragStartDirection = _CurrentDirection;
    QORSurfacicManipSupport::ReadStep(_LengthParm, _LengthStep);
    break;
  }
  case QORSurfacicManipulatorNotification::Manipulate:
  {
    const QORMathPoint point = GrabbedPoint(manipulator);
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
      QORSurfacicManipSupport::PrepareRuler(_LengthEditor);
      _LengthEditor->SetRulerOffset(RulerOffset);
      _LengthEditor->ForceModelToUnitConversionRatio(1.0 / _ScaleValue);
      _LengthEditor->Build();
    }
    _LengthEditor->SetGlobalVisibility(1);
    ShowLengthRuler(length);
    if (!QORSurfacicManipSupport::TakeRulerSnapping(_LengthEditor, _ScaleValue, length) && _LengthStep != 0.0)
    {
      length = QORSurfacicManipSupport::RoundToStep(length, _LengthStep);
      ShowLengthRuler(length);
    }

    if (!changed) return;
    SetLength(length, 1, 0);
    // The parameter may have corrected the value (its range): the ruler shows what it holds.
    if (_LengthValue != length) ShowLengthRuler(_LengthValue);
    SendNotificationToFather(LengthHandle, QORSurfacicManipulatorNotification::Manipulate, sender, notification);
    break;
  }
  case QORSurfacicManipulatorNotification::EndManipulate:
  {
    if (_LengthEditor) _LengthEditor->SetGlobalVisibility(0);
    UpdateDisplay();
    SendNotificationToFather(LengthHandle, QORSurfacicManipulatorNotification::EndManipulate, sender, notification);
    break;
  }
  default:
    break;
  }
}

void QORSurfacicTranslator::ChangeLengthCB(const char*, void*, QORNotification*, void*, int)
{
  if (!_LengthParm) return;
  // The parameter's own lock is one of the sources: the handles follow it as they follow the others.
  const unsigned char locked = _LengthParm->IsLocked() ? 1 : 0;
  SetInternalLockMode(LengthManip, locked, 1);
  if (!_InvertDirectionMode) SetInternalLockMode(InvertManip, locked, 1);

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
  SendNotificationToFather(LengthHandle, QORSurfacicManipulatorNotification::Edit, sender, notification);
}
