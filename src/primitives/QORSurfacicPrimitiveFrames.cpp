#include "primitives/QORSurfacicPrimitiveFrames.h"

#include "primitives/QORSurfacicScreenScale.h"
#include "visu/QORViewpoint.h"

#include <atomic>
#include <cmath>

namespace
{
// What an arc frame is computed from, besides the screen scale: compared as stored, so that a NaN never matches.
struct ArcKey
{
  double Values[10];
  const QOR3DViewpoint* Viewpoint;
  float View[10]; // sight, up, right, stretch ratio

  ArcKey(const QORMathPoint& anchor, const QORMathLine& axis, double angle, const QOR3DViewpoint* viewpoint)
    : Values{anchor.GetX(),
             anchor.GetY(),
             anchor.GetZ(),
             axis.GetOrigin().GetX(),
             axis.GetOrigin().GetY(),
             axis.GetOrigin().GetZ(),
             axis.GetDirection().GetX(),
             axis.GetDirection().GetY(),
             axis.GetDirection().GetZ(),
             angle},
      Viewpoint(viewpoint),
      View{}
  {
    if (!viewpoint) return;
    const QORMathDirectionf s = viewpoint->GetSightDirection(), u = viewpoint->GetUpDirection(),
                            r = viewpoint->GetRightDirection();
    const float view[10] = {s.x, s.y, s.z, u.x, u.y, u.z, r.x, r.y, r.z, viewpoint->StretchRatio()};
    for (int i = 0; i < 10; ++i) View[i] = view[i];
  }
  bool operator==(const ArcKey& o) const
  {
    for (int i = 0; i < 10; ++i)
      if (!(Values[i] == o.Values[i])) return false;
    for (int i = 0; i < 10; ++i)
      if (!(View[i] == o.View[i])) return false;
    return Viewpoint == o.Viewpoint;
  }
};

struct SharedArc
{
  ArcKey Key{QORMathPoint(), QORMathLine(), 0.0, nullptr};
  unsigned char Known = 0;
  QORSurfacicArcFrame Frame;
  unsigned long Generations = 0;
};

SharedArc& TheSharedArc()
{
  static SharedArc shared;
  return shared;
}
} // namespace

void QORSurfacicDrawnFor::Remember(const QOR3DViewpoint* viewpoint, double screenScale)
{
  static std::atomic<unsigned long long> stamps{0};
  Viewpoint = viewpoint;
  Generation = viewpoint ? viewpoint->GetGeneration() : 0;
  ScreenScale = screenScale;
  Stamp = stamps.fetch_add(1, std::memory_order_relaxed) + 1;
  Known = viewpoint != nullptr;
}

const QORSurfacicArcFrame& QORSurfacicArcFrame::Shared(const QORMathPoint& anchor, const QORMathLine& axis,
                                                       double angle, QOR3DViewpoint* viewpoint,
                                                       const QOR4x4Matrix* model)
{
  // The screen scale follows the camera's depth, the support and the model matrix: asked every time, it is the
  // rest of the key.
  return SharedAtScale(anchor, axis, angle, viewpoint, GetScreenScale(viewpoint, anchor, model));
}

const QORSurfacicArcFrame& QORSurfacicArcFrame::SharedAtScale(const QORMathPoint& anchor, const QORMathLine& axis,
                                                              double angle, QOR3DViewpoint* viewpoint,
                                                              double screenScale)
{
  SharedArc& shared = TheSharedArc();
  const ArcKey key(anchor, axis, angle, viewpoint);
  if (shared.Known && shared.Key == key && shared.Frame.ScreenScale == screenScale) return shared.Frame;
  shared.Frame = QORSurfacicArcFrame(anchor, axis, angle, viewpoint, screenScale);
  shared.Frame.Generation = ++shared.Generations;
  shared.Key = key;
  shared.Known = 1;
  return shared.Frame;
}

QORSurfacicArcFrame::QORSurfacicArcFrame(const QORMathPoint& anchor, const QORMathLine& axis, double angle,
                                         QOR3DViewpoint* viewpoint, const QOR4x4Matrix* model)
  : QORSurfacicArcFrame(anchor, axis, angle, viewpoint, GetScreenScale(viewpoint, anchor, model))
{
}

QORSurfacicArcFrame::QORSurfacicArcFrame(const QORMathPoint& anchor, const QORMathLine& axis, double angle,
                                         QOR3DViewpoint* viewpoint, double screenScale)
  : Axis(axis), Direction(axis.GetDirection())
{
  ScreenScale = screenScale;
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
                                           unsigned char lengthInModelUnits, QOR3DViewpoint* viewpoint,
                                           const QOR4x4Matrix* model)
  : QORSurfacicLineFrame(origin, direction, length, lengthInModelUnits, viewpoint,
                         GetScreenScale(viewpoint, origin, model))
{
}

QORSurfacicLineFrame::QORSurfacicLineFrame(const QORMathPoint& origin, const QORMathVector& direction, double length,
                                           unsigned char lengthInModelUnits, QOR3DViewpoint* viewpoint,
                                           double screenScale)
  : Direction(direction)
{
  ScreenScale = screenScale;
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
