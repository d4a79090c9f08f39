#include "primitives/QORSurfacicPrimitiveFrames.h"

#include "primitives/QORSurfacicScreenScale.h"
#include "visu/QORViewpoint.h"

#include <cmath>

QORSurfacicArcFrame::QORSurfacicArcFrame(const QORMathPoint& anchor, const QORMathLine& axis, double angle,
                                         QOR3DViewpoint* viewpoint)
  : Axis(axis), Direction(axis.GetDirection())
{
  ScreenScale = GetScreenScale(viewpoint, anchor);
  Center = Projection(anchor, axis);
  Radius = anchor.DistanceTo(Center);
  Tip = anchor;
  if (!anchor.IsFinite() || !axis.GetOrigin().IsFinite() || !std::isfinite(angle) || Direction.Normalize() != S_OK)
  {
    Radius = 0.0;
    return;
  }
  Center = Projection(anchor, QORMathLine(axis.GetOrigin(), Direction));
  Radius = anchor.DistanceTo(Center);
  if (!std::isfinite(Radius) || Radius * Radius <= QORGetDefaultTolerance().GetEpsgForLengthTest())
  {
    Radius = std::isfinite(Radius) ? Radius : 0.0;
    return;
  }
  Axis = QORMathLine(axis.GetOrigin(), Direction);
  Tip = Turn(anchor, angle);
  Tangent = Direction ^ (Tip - Center);
  if (Tangent.Normalize() != S_OK || !Tip.IsFinite()) return;
  Stretch = GetStretchFactor(viewpoint, Tangent);
  Valid = 1;
}

QORMathPoint QORSurfacicArcFrame::Turn(const QORMathPoint& p, double angle) const
{
  return QORMathTransformation(angle, Axis) * p;
}

QORSurfacicLineFrame::QORSurfacicLineFrame(const QORMathPoint& origin, const QORMathVector& direction, double length,
                                           unsigned char lengthInModelUnits, QOR3DViewpoint* viewpoint)
  : Direction(direction)
{
  ScreenScale = GetScreenScale(viewpoint, origin);
  if (!origin.IsFinite() || !std::isfinite(length) || Direction.Normalize() != S_OK) return;
  Stretch = GetStretchFactor(viewpoint, Direction);
  Length = lengthInModelUnits ? length : length * ScreenScale * Stretch;
  Valid = std::isfinite(Length);
}

QORMathVector QORSurfacicHeadBarAcross(const QORMathVector& direction, QOR3DViewpoint* viewpoint)
{
  if (!viewpoint) return QORMathVector(1, 0, 0);
  QORMathVector d = direction;
  UnstretchRight(viewpoint, d);
  const QORMathVector S = viewpoint->GetSightDirection().ToDouble();
  if (S.IsParallel(d)) return viewpoint->GetRightDirection().ToDouble();
  QORMathVector p = d ^ S;
  const double n2 = p.SquareNorm();
  if (n2 == 0.0) return QORMathVector(1, 0, 0);
  return n2 != 1.0 ? p / std::sqrt(n2) : p;
}

QORMathPoint QORSurfacicHeadBarEnd(const QORMathPoint& headBase, const QORMathVector& direction, double screenScale,
                                   QOR3DViewpoint* viewpoint)
{
  QORMathVector e = QORSurfacicHeadBarAcross(direction, viewpoint) * (1.32 * 0.5 * 6.0 * screenScale);
  UnstretchUp(viewpoint, e);
  return headBase - e;
}
