/*
 * Keeps the arrow's reference direction and the three coordinate parameters in step, both ways. A
 * drag of the direction handle becomes a unit vector, is snapped near the axes and goes out
 * through SetReferenceDirection. A change made elsewhere enters through ChangeXYZCB, which settles
 * the lock first and then adopts the direction without writing it back. The _WritingCoordinates
 * flag stops the first path from setting off the second.
 */
#include "QORSurfacicTranslator.h"
#include "framework/QORSurfacicManipSupport.h"
#include "framework/QORSurfacicSlots.h"
#include "interaction/QOR3DManipulator.h"
#include <cmath>

using namespace QORTranslatorSlot;

namespace
{
// A component this close to 0 is taken as 0, one this close to 1 makes the direction that axis.
const double ZeroSnap = 0.01;
const double AxisSnap = 0.99;
const unsigned int SnappedColor = 251;
} // namespace

// Hands back what the parameters hold, which may be zero or not of unit length, so callers must
// check or normalise it. The return value is 0 in both cases.
long QORSurfacicTranslator::GetReferenceDirection(QORMathVector& direction)
{
  if (_XStored && _YStored && _ZStored)
    direction.SetCoord(_XStored->ValueAsDouble(), _YStored->ValueAsDouble(), _ZStored->ValueAsDouble());
  else direction = _ReferenceDirection;
  return 0;
}

unsigned char QORSurfacicTranslator::SetReferenceDirection(const QORMathVector& direction, unsigned char valuate,
                                                           unsigned char update)
{
  // The very direction held (a drag the snap keeps on an axis): refused as the parallel test below would, without
  // its square roots.
  if (direction.GetX() == _ReferenceDirection.GetX() && direction.GetY() == _ReferenceDirection.GetY() &&
      direction.GetZ() == _ReferenceDirection.GetZ())
    return 0;
  if (!direction.IsFinite() || ZeroLength(direction)) return 0;
  QORMathVector unit = direction;
  if (unit.Normalize() != S_OK) return 0;
  // Parallel alone is not enough to refuse. Against (1, 0, 0), a request for (2, 0, 0) gives a
  // product of 1 and is refused, while (-3, 0, 0) gives -1 and passes as a reversal.
  if (unit.IsParallel(_ReferenceDirection) && unit * _ReferenceDirection > 0.0) return 0;

  _ReferenceDirection = unit;
  double length = 0.0;
  GetLength(length);
  _CurrentDirection = (length < 0.0) ? -unit : unit;

  if (valuate)
  {
    // The writes raise the parameters' change events at once; they must not be taken for outside changes.
    _WritingCoordinates = 1;
    // Between these writes the parameters hold a mix, such as the new x with the old y and z,
    // which must not be read back as a direction. The flag mutes only that check; ChangeXYZCB
    // still follows lock changes.
    if (_XStored) _XStored->Valuate(unit.GetX());
    if (_YStored) _YStored->Valuate(unit.GetY());
    if (_ZStored) _ZStored->Valuate(unit.GetZ());
    _WritingCoordinates = 0;
  }
  if (update) Update();
  return 1;
}

unsigned char QORSurfacicTranslator::HasDirectionChanged()
{
  if (_WritingCoordinates) return 0;
  QORMathVector direction;
  GetReferenceDirection(direction);
  const double tolerance = QORGetDefaultTolerance().GetEpsgForLengthTest();
  // The raw coordinates are compared: (2, 0, 0) against a held (1, 0, 0) counts as changed here,
  // and SetReferenceDirection then refuses it as parallel.
  return std::fabs(direction.GetX() - _ReferenceDirection.GetX()) > tolerance ||
         std::fabs(direction.GetY() - _ReferenceDirection.GetY()) > tolerance ||
         std::fabs(direction.GetZ() - _ReferenceDirection.GetZ()) > tolerance;
}

void QORSurfacicTranslator::ChangeXYZCB(const char*, void*, QORNotification*, void*, int)
{
  const unsigned char locked = IsAnyCoordinateLocked();
  if (!_Angle3DLocked && locked) SetInternalLockMode(Angle3DManip, 1, 1);
  else if (_Angle3DLocked && !locked) SetInternalLockMode(Angle3DManip, 0, 1);

  if (HasDirectionChanged())
  {
    QORMathVector direction;
    GetReferenceDirection(direction);
    // Nothing is written back, since the parameters already hold the change: a (0, 0, 5) set
    // elsewhere would otherwise be replaced by (0, 0, 1).
    SetReferenceDirection(direction, 0, 1);
  }
}

QORNotification* QORSurfacicTranslator::GetAngle3DModifyNotification() const
{
  return GetNotification(DirectionHandle, nullptr, nullptr);
}

// Expects a unit vector. (0.005, 0.6, 0.8) becomes (0, 0.6, 0.8), which SetReferenceDirection
// normalises again, and (0.995, 0.0995, 0.005) becomes (1, 0, 0). A component that is already 0
// also counts as snapped.
unsigned char QORSurfacicTranslator::SnapDirection(QORMathVector& direction)
{
  double c[3];
  direction.GetCoord(c[0], c[1], c[2]);
  unsigned char snapped = 0;
  for (int i = 0; i < 3; i++)
    if (std::fabs(c[i]) < ZeroSnap)
    {
      c[i] = 0.0;
      snapped = 1;
    }
  for (int i = 0; i < 3; i++)
    if (std::fabs(c[i]) > AxisSnap)
    {
      const double sign = c[i] > 0.0 ? 1.0 : -1.0;
      c[0] = c[1] = c[2] = 0.0;
      c[i] = sign;
      snapped = 1;
      // A unit vector has at most one component beyond 0.99, so the first one found settles the
      // axis.
      break;
    }
  direction.SetCoord(c[0], c[1], c[2]);
  return snapped;
}

void QORSurfacicTranslator::Angle3DManipulatorCB(QORCommand* sender, QORNotification* notification, void* data)
{
  QOR3DManipulator* manipulator = QORSurfacicManipSupport::AsManipulator(sender);
  const QORSurfacicManipulatorNotification::ManipulationMode mode = QORSurfacicManipSupport::ModeOf(data);
  if (mode == QORSurfacicManipulatorNotification::BeginManipulate) StopCurrentAnimation();
  if (!manipulator || manipulator != GetManip(DirectionHandle)) return;
  // Once a lock has cut the drag, its remaining steps must be dropped: the father has already been
  // sent the end by CutDragForLock.
  if (QORSurfacicManipSupport::IgnoreCutDrag(_CutDrag, Angle3DManip, mode)) return;

  if (_Angle3DLocked)
  {
    // The drag may have displaced the manipulator although the direction is locked; the redraw
    // puts it back on its handle.
    if (mode == QORSurfacicManipulatorNotification::EndManipulate) Update();
    return;
  }

  const QORMathPoint point = GrabbedPoint(manipulator);
  QORMathVector direction = point - _Origin;
  direction.Normalize();
  // A negative length draws the handle on the far side of the origin: the grabbed side is the opposite one.
  if (_ReferenceDirection * _CurrentDirection < 0.0) direction = -direction;
  if (direction.IsFinite())
  {
    _CoordinatesColor = SnapDirection(direction) ? SnappedColor : DISTANCE_DEFAULT_COLOR;
    // The rebuild below is the step's only one.
    SetReferenceDirection(direction, 1, 0);
  }

  if (mode == QORSurfacicManipulatorNotification::BeginManipulate)
  {
    _ShowCoordinates = 1;
    // Tells SetInternalLockMode that a drag is open, so that a lock arriving now cuts it.
    _OpenDrag = Angle3DManip;
  }
  else if (mode == QORSurfacicManipulatorNotification::EndManipulate)
  {
    _ShowCoordinates = 0;
    _OpenDrag = 0;
  }
  Update();

  // Sent last, so that the father finds the parameters and the display already up to date.
  SendNotificationToFather(DirectionHandle, mode, sender, notification);
}
