#include "QORSurfacicRotator.h"

#include "framework/QORSurfacicManipSupport.h"
#include "framework/QORSurfacicSlots.h"
#include "interaction/QOR3DManipulator.h"
#include "interaction/QORRulerEditors.h"

#include <cmath>

using namespace QORRotatorSlot;

using QORSurfacicManipSupport::AsManipulator;
using QORSurfacicManipSupport::ModeOf;

double QORSurfacicRotator::GetAngleTo(const QORMathVector& from, const QORMathVector& to, const QORMathVector& axis)
{
  if (from.Norm() == 0.0 || to.Norm() == 0.0) return 0.0;
  QORMathVector cross = from ^ to;
  double a = std::atan2(cross.Norm(), from * to);
  if (!((cross * axis) >= 0.0)) a = -a;
  double degrees = a * QORRadianToDegree;
  return std::isfinite(degrees) ? degrees : 0.0;
}

QORMathVector QORSurfacicRotator::GrabbedRadius(QOR3DManipulator* manipulator) const
{
  const QORMathPoint p =
    QORSurfacicManipSupport::GrabbedPoint(manipulator, ModelMatrixIsIdentity(), GetInverseModelMatrix());
  return p - Projection(p, _CurrentAxis);
}

void QORSurfacicRotator::AngleManipulatorCB(QORCommand* sender, QORNotification* notification, void* data)
{
  QOR3DManipulator* manip = AsManipulator(sender);
  const QORSurfacicManipulatorNotification::ManipulationMode mode = ModeOf(data);

  if (mode == QORSurfacicManipulatorNotification::BeginManipulate) StopCurrentAnimation();

  if (!manip || (manip != GetManip(AngleHandle) && manip != GetManip(Label))) return;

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
      QORSurfacicManipSupport::ReadStep(_AngleParm, _AngleStep);
      return;
    }

    case QORSurfacicManipulatorNotification::Manipulate:
    {
      const QORMathVector radius = GrabbedRadius(manip);
      const QORMathVector reference = _ReferenceAxis.GetDirection();
      double angle = std::fmod(GetAngleTo(_DragRadius, radius, reference) + _DragAngle, 360.0);
      if (!std::isfinite(angle)) angle = 0.0;
      _DragRadius = radius;
      _DragAngle = angle;

      double current = 0.0;
      if (GetAngle(current) != S_OK) current = 0.0;
      const unsigned char changed = (current != angle);

      if (!_AngleEditor)
      {
        _AngleEditor = new QORRulerDecoratedAngleEditor(this, nullptr, nullptr);
        QORSurfacicManipSupport::PrepareRuler(_AngleEditor);
        _AngleEditor->Build();
      }

      const QORMathPoint centre = Projection(_Origin, _CurrentAxis);
      const QORMathVector u = _Origin - centre;
      const QORMathVector w = reference ^ u;

      if (_AngleEditor)
      {
        _AngleEditor->SetGlobalVisibility(1);
        _AngleEditor->SetDecoratorData(QORMathPlane(centre, u, w));
        _AngleEditor->SetValue(angle);
        _AngleEditor->Refresh();
      }
      const unsigned char snapped = QORSurfacicManipSupport::TakeRulerSnapping(_AngleEditor, 1.0, angle);
      if (!snapped && _AngleStep != 0.0)
      {
        angle = QORSurfacicManipSupport::RoundToStep(angle, _AngleStep);
        if (_AngleEditor)
        {
          _AngleEditor->SetValue(angle);
          _AngleEditor->Refresh();
        }
      }

      if (!changed) return;

      SetAngle(angle, 1, 0);
      if (_AngleValue != angle && _AngleEditor)
      {
        // The parameter corrected the value: the ruler shows what it holds.
        _AngleEditor->SetValue(_AngleValue);
        _AngleEditor->Refresh();
      }
      SendNotificationToFather(AngleHandle, QORSurfacicManipulatorNotification::Manipulate, sender, notification);
      return;
    }

    case QORSurfacicManipulatorNotification::EndManipulate:
      if (_AngleEditor) _AngleEditor->SetGlobalVisibility(0);
      UpdateDisplay();
      SendNotificationToFather(AngleHandle, QORSurfacicManipulatorNotification::EndManipulate, sender, notification);
      return;

    default:
      return;
  }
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
  SetInternalLockMode(AngleManip, locked, 1);
  if (!_InvertAxisMode) SetInternalLockMode(InvertManip, locked, 1);

  if (HasAngleValueChanged())
  {
    double value = 0.0;
    GetAngle(value);
    SetAngle(value, 0, 0);
    Update();
  }
}
