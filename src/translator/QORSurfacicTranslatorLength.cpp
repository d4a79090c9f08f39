#include "QORSurfacicTranslator.h"
#include "framework/QORSurfacicBoundValue.h"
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
} // namespace

QORMathPoint QORSurfacicTranslator::CalcArrowHeadPosition()
{
  double length = 0.0;
  GetLength(length);
  const double size = length * _ScaleValue + _OffsetValue;
  // QORMathTransformation(t) * _Origin to the bit (a translation that is not finite moves nothing), without
  // building the transformation: the identity's products are kept as they are written there.
  const QORMathVector t = _ReferenceDirection * size;
  const bool moves = t.IsFinite();
  const double x = _Origin.GetX(), y = _Origin.GetY(), z = _Origin.GetZ();
  return QORMathPoint(1.0 * x + 0.0 * y + 0.0 * z + (moves ? t.GetX() : 0.0),
                      0.0 * x + 1.0 * y + 0.0 * z + (moves ? t.GetY() : 0.0),
                      0.0 * x + 0.0 * y + 1.0 * z + (moves ? t.GetZ() : 0.0));
}

unsigned char QORSurfacicTranslator::HasLengthValueChanged() { return _LengthBinding->ChangedFromOutside(); }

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
  if (QORSurfacicManipSupport::IgnoreCutDrag(_CutDrag, LengthManip, mode)) return;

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
    _LengthBinding->ReadStep();
    _OpenDrag = LengthManip;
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

    _LengthBinding->EnsureRuler(this, [this](QORRulerDecoratedLengthEditor& ruler) {
      ruler.SetRulerOffset(RulerOffset);
      ruler.ForceModelToUnitConversionRatio(1.0 / _ScaleValue);
    });
    auto show = [this](QORRulerDecoratedLengthEditor&, double value) { ShowLengthRuler(value); };
    length = _LengthBinding->SnapOrStep(length, _ScaleValue, show);

    if (!changed) return;
    SetLength(length, 1, 0);
    _LengthBinding->ShowCorrection(length, show);
    SendNotificationToFather(LengthHandle, QORSurfacicManipulatorNotification::Manipulate, sender, notification);
    break;
  }
  case QORSurfacicManipulatorNotification::EndManipulate:
  {
    _OpenDrag = 0;
    _LengthBinding->HideRuler();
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
  // A lock state already held would change nothing: most events here are the drag's own value changes.
  if (locked != _LengthLocked) SetInternalLockMode(LengthManip, locked, 1);
  if (!_InvertDirectionMode && locked != _InvertLocked) SetInternalLockMode(InvertManip, locked, 1);

  if (HasLengthValueChanged())
  {
    double value = 0.0;
    GetLength(value);
    // SetLength rebuilds; a value it refuses (not a number) still leaves the display to redraw what the
    // parameter now holds.
    if (SetLength(value, 0, 0) != S_OK) Update();
  }
}

void QORSurfacicTranslator::EditLengthCB(QORCommand* sender, QORNotification* notification, void*)
{
  if (!sender) return;
  // The typed value comes back through the parameter's change events.
  if (_LengthParm) QORSurfacicManipSupport::OpenParameterEdit(_LengthParm);
  SendNotificationToFather(LengthHandle, QORSurfacicManipulatorNotification::Edit, sender, notification);
}
