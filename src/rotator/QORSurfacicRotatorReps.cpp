#include "QORSurfacicRotator.h"

#include "framework/QORSurfacicManipSupport.h"
#include "primitives/QORSurfacicRepBuilders.h"
#include "visu/QORReps.h"

#include <cmath>

namespace
{
// Every angular offset of the arc divides by the radius: an origin on the axis (or an axis without direction)
// has no circle to draw on.
unsigned char HasCircle(const QORMathPoint& origin, const QORMathLine& axis)
{
  if (!origin.IsFinite() || !axis.GetOrigin().IsFinite() || !axis.GetDirection().IsFinite()) return 0;
  const double lengthTest = QORGetDefaultTolerance().GetEpsgForLengthTest();
  if (!(axis.GetDirection().SquareNorm() > lengthTest)) return 0;
  QORMathVector radius = origin - Projection(origin, axis);
  return radius.SquareNorm() > lengthTest;
}

void Hide(QOR3DRep* rep, unsigned char hidden)
{
  if (rep) rep->SetNoShowFlag(hidden);
}
}

void QORSurfacicRotator::UpdateReps()
{
  const QORSurfacicColor color = _Highlighted ? QORSurfacicColor(251) : _Color;

  double angle = 0.0;
  GetAngle(angle);
  if (!std::isfinite(angle)) angle = 0.0;
  const double radians = std::fabs(angle) * QORDegreeToRadian;

  const unsigned char circle = HasCircle(_Origin, _CurrentAxis);
  // Without a circle the pieces are still built, so that the slots and their 3D manipulators stay as the flags
  // say, but hidden. They are built from the real geometry, which the pieces collapse onto the origin point:
  // should something show them again before the next rebuild (the show mode turned back on), no arc appears
  // where there is none.
  const QORMathPoint& origin = _Origin;
  const QORMathLine& axis = _CurrentAxis;
  // The base's show mode hides with the same flag: a rebuild must not show what it hid.
  const unsigned char hidden = (!circle || !_ShowMode) ? 1 : 0;

  const unsigned char arcIsInvertButton = _UseInvertManip && !_UseAngleManip;
  if (arcIsInvertButton)
  {
    QOR3DRep* rep = GetManipRep(1);
    BuildRotatorArrowRep(origin, axis, radians, _UseAngleManip, 1, color, rep);
    SetManipRep(1, rep);
    Hide(GetManipRep(1), hidden);
  }
  else
  {
    QOR3DRep* rep = GetRep(0);
    BuildRotatorArrowRep(origin, axis, radians, _UseAngleManip, 0, color, rep);
    SetRep(0, rep);
    Hide(GetRep(0), hidden);
  }

  if (_UseAngleManip)
  {
    QOR3DRep* handle = GetManipRep(0);
    QORMathPoint handlePosition = BuildRotatorPointRep(origin, axis, radians, 0, handle, _Highlighted, _AngleLocked);
    _AngleHandlePosition = (circle && handlePosition.IsFinite()) ? handlePosition : _Origin;
    SetManipRep(0, handle);
    Hide(GetManipRep(0), hidden);

    const QORUnicodeString text = QORSurfacicManipSupport::LabelText(_Label, _AngleParm, _ShowValueInLabel);
    QOR3DRep* label = GetManipRep(2);
    QORMathPoint labelPosition = BuildRotatorTextRep(text, origin, axis, radians, 1, color, label);
    _LabelPosition = (circle && labelPosition.IsFinite()) ? labelPosition : _Origin;
    SetManipRep(2, label);
    Hide(GetManipRep(2), hidden);
  }

  if (_UseInvertManip && _UseAngleManip)
  {
    QOR3DRep* inverter = GetManipRep(1);
    BuildRotatorPointRep(origin, axis, radians, 1, inverter, _Highlighted, _InvertLocked);
    SetManipRep(1, inverter);
    Hide(GetManipRep(1), hidden);
  }
}
