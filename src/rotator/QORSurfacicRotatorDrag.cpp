#include "QORSurfacicRotator.h"

#include "framework/QORSurfacicManipSupport.h"
#include "interaction/QOR3DManipulator.h"
#include "interaction/QORRulerEditors.h"

#include <cmath>
#include <cstdint>

namespace
{
QOR3DManipulator* AsManipulator(QORCommand* sender)
{
  if (!sender || !sender->IsAKindOf(QOR3DManipulator::ClassName())) return nullptr;
  return static_cast<QOR3DManipulator*>(sender);
}

int DataAsInt(void* data)
{
  return static_cast<int>(reinterpret_cast<std::intptr_t>(data));
}

// Rounds to the nearest multiple of step, a half going away from zero. Kept in doubles: a tiny step must not
// overflow an integer.
double RoundToStep(double angle, double step)
{
  double n = angle / step;
  n = std::trunc(angle > 0.0 ? n + 0.5 : n - 0.5);
  return n * step;
}
}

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
  QORMathPoint p = manipulator->GetPosition().GetOrigin();
  if (!ModelMatrixIsIdentity()) p = GetInverseModelMatrix() * p;
  return p - Projection(p, _CurrentAxis);
}

void QORSurfacicRotator::AngleManipulatorCB(QORCommand* sender, QORNotification* notification, void* data)
{
  QOR3DManipulator* manip = AsManipulator(sender);
  const QORSurfacicManipulatorNotification::ManipulationMode mode =
    QORSurfacicManipulatorNotification::ConvertIntToManipulationMode(DataAsInt(data));

  if (mode == QORSurfacicManipulatorNotification::BeginManipulate) StopCurrentAnimation();

  if (!manip || (manip != GetManip(0) && manip != GetManip(2))) return;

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
      if (!_AngleParm) return;
      if (QORIParmManipulator* settings = _AngleParm->GetManipulator())
      {
        double step = settings->GetStep();
        _AngleStep = std::isfinite(step) ? step : 0.0;
      }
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
        _AngleEditor->SetGlobalVisibility(0);
        _AngleEditor->_FollowManipulator = 1;
        _AngleEditor->Build();
      }

      const QORMathPoint centre = Projection(_Origin, _CurrentAxis);
      const QORMathVector u = _Origin - centre;
      const QORMathVector w = reference ^ u;

      unsigned char snapped = 0;
      if (_AngleEditor)
      {
        _AngleEditor->SetGlobalVisibility(1);
        _AngleEditor->SetDecoratorData(QORMathPlane(centre, u, w));
        _AngleEditor->SetValue(angle);
        _AngleEditor->Refresh();
        if (_AngleEditor->_SnappingValue > 0.0)
        {
          double value = angle;
          if (_AngleEditor->GetValue(value) == S_OK && std::isfinite(value)) angle = value;
          snapped = 1;
        }
      }
      if (!snapped && _AngleStep != 0.0)
      {
        angle = RoundToStep(angle, _AngleStep);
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
      SendNotificationToFather(0, QORSurfacicManipulatorNotification::Manipulate, sender, notification);
      return;
    }

    case QORSurfacicManipulatorNotification::EndManipulate:
      if (_AngleEditor) _AngleEditor->SetGlobalVisibility(0);
      UpdateDisplay();
      SendNotificationToFather(0, QORSurfacicManipulatorNotification::EndManipulate, sender, notification);
      return;

    default:
      return;
  }
}

void QORSurfacicRotator::EditAngleCB(QORCommand* sender, QORNotification* notification, void*)
{
  if (!sender) return;
  if (_AngleParm) QORSurfacicManipSupport::OpenParameterEdit(_AngleParm);
  SendNotificationToFather(0, QORSurfacicManipulatorNotification::Edit, sender, notification);
}

void QORSurfacicRotator::ChangeAngleCB(const char*, void*, QORNotification*, void*, int)
{
  if (!_AngleParm) return;
  const unsigned char locked = _AngleParm->IsLocked() ? 1 : 0;

  if (!_AngleLocked && locked)
  {
    _AngleLocked = 1;
    Update();
  }
  else if (_AngleLocked && !locked && !_AngleUserLock && !_AngleProgramLock && !ParmIsLocked())
  {
    _AngleLocked = 0;
    Update();
  }

  if (!_InvertAxisMode)
  {
    if (!_InvertLocked && locked)
    {
      _InvertLocked = 1;
      Update();
    }
    else if (_InvertLocked && !locked && !_InvertUserLock && !_InvertProgramLock && !ParmIsLocked())
    {
      _InvertLocked = 0;
      Update();
    }
  }

  double value = 0.0;
  if (GetAngle(value) == S_OK && value != _AngleValue)
  {
    GetAngle(value);
    SetAngle(value, 0, 0);
    Update();
  }
}
