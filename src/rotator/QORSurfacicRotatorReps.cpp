#include "QORSurfacicRotator.h"

#include "framework/QORSurfacicManipSupport.h"
#include "framework/QORSurfacicSlots.h"
#include "primitives/QORSurfacic3DManipulatorPointGP.h"
#include "primitives/QORSurfacicRepBuilders.h"
#include "visu/QORReps.h"

#include <cmath>

using namespace QORRotatorSlot;

namespace
{
// Where a handle sits along its piece.
using Place = QORSurfacic3DManipulatorPointGP;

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
} // namespace

void QORSurfacicRotator::UpdateReps()
{
  const QORSurfacicBuildThrough through(GetDrawMatrix());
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
    QOR3DRep* rep = GetManipRep(InvertHandle);
    BuildRotatorArrowRep(origin, axis, radians, _UseAngleManip, 1, color, rep);
    SetManipRep(InvertHandle, rep);
    Hide(GetManipRep(InvertHandle), hidden);
  }
  else
  {
    QOR3DRep* rep = GetRep(Arc);
    BuildRotatorArrowRep(origin, axis, radians, _UseAngleManip, 0, color, rep);
    SetRep(Arc, rep);
    Hide(GetRep(Arc), hidden);
  }

  if (_UseAngleManip)
  {
    QOR3DRep* handle = GetManipRep(AngleHandle);
    QORMathPoint handlePosition =
      BuildRotatorPointRep(origin, axis, radians, Place::BarEnd, handle, _Highlighted, _AngleLocked);
    _AngleHandlePosition = (circle && handlePosition.IsFinite()) ? handlePosition : _Origin;
    SetManipRep(AngleHandle, handle);
    Hide(GetManipRep(AngleHandle), hidden);

    QORSurfacicManipSupport::LabelText(_Label, _AngleParm, _ShowValueInLabel, _LabelText);
    QOR3DRep* label = GetManipRep(Label);
    QORMathPoint labelPosition = BuildRotatorTextRep(_LabelText, origin, axis, radians, 1, color, label);
    _LabelPosition = (circle && labelPosition.IsFinite()) ? labelPosition : _Origin;
    SetManipRep(Label, label);
    Hide(GetManipRep(Label), hidden);
  }

  if (_UseInvertManip && _UseAngleManip)
  {
    QOR3DRep* inverter = GetManipRep(InvertHandle);
    BuildRotatorPointRep(origin, axis, radians, Place::BeforeTip, inverter, _Highlighted, _InvertLocked);
    SetManipRep(InvertHandle, inverter);
    Hide(GetManipRep(InvertHandle), hidden);
  }
}
