/*
 * Turns drags on the handle or the label into angle changes, and takes in changes made to the
 * bound parameter. A drag adds up the signed turns between successive radii, held in _DragRadius
 * and _DragAngle, and sends each sum through the ruler to SetAngle. _OpenDrag marks a drag in
 * progress. A lock that falls meanwhile ends it through CutDragForLock, and _CutDrag is checked
 * before later moves are handled.
 */
#include "QORSurfacicRotator.h"

#include "framework/QORSurfacicBoundValue.h"
#include "framework/QORSurfacicManipSupport.h"
#include "framework/QORSurfacicSlots.h"
#include "interaction/QOR3DManipulator.h"
#include "interaction/QORRulerEditors.h"

#include <cmath>

using namespace QORRotatorSlot;

using QORSurfacicManipSupport::AsManipulator;
using QORSurfacicManipSupport::ModeOf;

// Signed angle in degrees, positive for a right-handed turn about axis. The vectors need not be
// unit length: atan2 takes the size of the cross product and the dot product, which gives 0 to
// 180, and the axis gives the sign. From (1,0,0) to (0,1,0) is 90 about +Z and -90 about -Z.
double QORSurfacicRotator::GetAngleTo(const QORMathVector& from, const QORMathVector& to, const QORMathVector& axis)
{
  if (from.Norm() == 0.0 || to.Norm() == 0.0) return 0.0;
  QORMathVector cross = from ^ to;
  double a = std::atan2(cross.Norm(), from * to);
  // Exactly opposite vectors have a zero cross product, which passes the test, so a half turn is
  // +180 whichever way the axis points.
  if (!((cross * axis) >= 0.0)) a = -a;
  double degrees = a * QORRadianToDegree;
  return std::isfinite(degrees) ? degrees : 0.0;
}

QORMathVector QORSurfacicRotator::GrabbedRadius(QOR3DManipulator* manipulator) const
{
  const QORMathPoint p =
    QORSurfacicManipSupport::GrabbedPoint(manipulator, ModelMatrixIsIdentity(), GetInverseModelMatrix());
  // Taking off the projection leaves only the part across the axis, so sliding along the axis does
  // not turn anything. With the Z axis through the origin, (3,4,7) gives (3,4,0).
  return p - Projection(p, _CurrentAxis);
}

void QORSurfacicRotator::AngleManipulatorCB(QORCommand* sender, QORNotification* notification, void* data)
{
  QOR3DManipulator* manip = AsManipulator(sender);
  const QORSurfacicManipulatorNotification::ManipulationMode mode = ModeOf(data);

  if (mode == QORSurfacicManipulatorNotification::BeginManipulate) StopCurrentAnimation();

  if (!manip || (manip != GetManip(AngleHandle) && manip != GetManip(Label))) return;
  if (QORSurfacicManipSupport::IgnoreCutDrag(_CutDrag, AngleManip, mode)) return;

  if (_AngleLocked)
  {
    if (mode == QORSurfacicManipulatorNotification::BeginManipulate) Update();
    return;
  }

  switch (mode)
  {
  case QORSurfacicManipulatorNotification::BeginManipulate:
  {
    _DragRadius = GrabbedRadius(manip);
    GetAngle(_DragAngle);
    _AngleBinding->ReadStep();
    _OpenDrag = AngleManip;
    return;
  }

  case QORSurfacicManipulatorNotification::Manipulate:
  {
    const QORMathVector radius = GrabbedRadius(manip);
    const QORMathVector reference = _ReferenceAxis.GetDirection();
    // Each turn is measured from the previous radius, so a drag can pass the half turn: 170 plus a
    // move of 20 is 190, not -170. fmod keeps the sign of the sum: 350 + 15 gives 5, and -350 - 15
    // gives -5.
    double angle = std::fmod(GetAngleTo(_DragRadius, radius, reference) + _DragAngle, 360.0);
    if (!std::isfinite(angle)) angle = 0.0;
    _DragRadius = radius;
    // The sum is kept before snapping. Were the snapped value kept, moves of 3 against a step of
    // 10 could each round back and the angle would never leave its place.
    _DragAngle = angle;

    double current = 0.0;
    if (GetAngle(current) != S_OK) current = 0.0;
    const unsigned char changed = (current != angle);

    // The ruler lies in the plane of the arc, through the origin point.
    const QORMathPoint centre = Projection(_Origin, _CurrentAxis);
    const QORMathVector u = _Origin - centre;
    // The second direction comes from the reference axis and not from _CurrentAxis, so the ruler
    // keeps its sense when the angle goes below zero.
    const QORMathPlane plane(centre, u, reference ^ u);
    auto show = [&plane](QORRulerDecoratedAngleEditor& ruler, double value) {
      ruler.SetDecoratorData(plane);
      ruler.SetValue(value);
      ruler.Refresh();
    };
    _AngleBinding->EnsureRuler(this, [](QORRulerDecoratedAngleEditor&) {});
    angle = _AngleBinding->SnapOrStep(angle, 1.0, show);
    if (!changed) return;

    // No ValueChange is asked for here, since the father is told of the move by the Manipulate
    // below.
    SetAngle(angle, 1, 0);
    _AngleBinding->ShowCorrection(angle, show);
    SendNotificationToFather(AngleHandle, QORSurfacicManipulatorNotification::Manipulate, sender, notification);
    return;
  }

  case QORSurfacicManipulatorNotification::EndManipulate:
    _OpenDrag = 0;
    _AngleBinding->HideRuler();
    UpdateDisplay();
    SendNotificationToFather(AngleHandle, QORSurfacicManipulatorNotification::EndManipulate, sender, notification);
    return;

  default:
    return;
  }
}

void QORSurfacicRotator::CutDragForLock()
{
  // The father has heard the begin and the moves: it hears the end now, for a father that groups a drag into
  // one undo step would otherwise be left with it open.
  _AngleBinding->HideRuler();
  // SetInternalLockMode calls this in place of its own Update, so a cut drag is redrawn even when
  // no update was asked for.
  Update();
  SendNotificationToFather(AngleHandle, QORSurfacicManipulatorNotification::EndManipulate, nullptr, nullptr);
}

void QORSurfacicRotator::EditAngleCB(QORCommand* sender, QORNotification* notification, void*)
{
  if (!sender) return;
  if (_AngleParm) QORSurfacicManipSupport::OpenParameterEdit(_AngleParm);
  SendNotificationToFather(AngleHandle, QORSurfacicManipulatorNotification::Edit, sender, notification);
}

void QORSurfacicRotator::ChangeAngleCB(const char*, void*, QORNotification*, void*, int)
{
  if (!_AngleParm) return;
  // The parameter's own lock is one of the sources: the handles follow it as they follow the others.
  const unsigned char locked = _AngleParm->IsLocked() ? 1 : 0;
  // The locks come before the value, so a drag that the new lock forbids is closed before the
  // parameter's angle is taken over.
  SetInternalLockMode(AngleManip, locked, 1);
  if (!_InvertAxisMode) SetInternalLockMode(InvertManip, locked, 1);

  if (HasAngleValueChanged())
  {
    double value = 0.0;
    GetAngle(value);
    // SetAngle rebuilds; a value it refuses (not a number) still leaves the display to redraw what the
    // parameter now holds.
    if (SetAngle(value, 0, 0) != S_OK) Update();
  }
}
