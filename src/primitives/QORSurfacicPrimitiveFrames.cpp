#include "primitives/QORSurfacicPrimitiveFrames.h"

#include "primitives/QORSurfacicScreenScale.h"
#include "visu/QORViewpoint.h"

#include <cmath>

namespace
{
// What an arc frame is computed from, besides the screen scale: compared bit for bit, so that a key matches only
// what gives the same frame to the bit (a NaN matches only the same NaN, which computes the same frame again).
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
  // Whether this key is the one ArcKey(anchor, axis, angle, viewpoint) would make, without making it: the frames
  // asked for again within a rebuild are told so at the cost of the compares alone.
  bool Matches(const QORMathPoint& anchor, const QORMathLine& axis, double angle, const QOR3DViewpoint* viewpoint) const
  {
    if (Viewpoint != viewpoint) return false;
    const QORMathPoint& o = axis.GetOrigin();
    const QORMathVector& d = axis.GetDirection();
    const double values[10] = {anchor.GetX(), anchor.GetY(), anchor.GetZ(), o.GetX(), o.GetY(),
                               o.GetZ(),      d.GetX(),      d.GetY(),      d.GetZ(), angle};
    if (!QORSurfacicSameBits(Values, values, 10)) return false;
    if (!viewpoint) return true; // both views left at zero
    const QORMathDirectionf sd = viewpoint->GetSightDirection(), u = viewpoint->GetUpDirection(),
                            r = viewpoint->GetRightDirection();
    const float view[10] = {sd.x, sd.y, sd.z, u.x, u.y, u.z, r.x, r.y, r.z, viewpoint->StretchRatio()};
    return QORSurfacicSameBits(View, view, 10);
  }
  // The anchor and the axis alone, what the frame's part before the angle is computed from.
  bool SameAxis(const ArcKey& o) const { return QORSurfacicSameBits(Values, o.Values, 9); }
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
  // Drawing and building run on one thread, as every other piece of kept geometry here assumes: a plain count.
  static unsigned long long stamps = 0;
  Viewpoint = viewpoint;
  Generation = viewpoint ? viewpoint->GetGeneration() : 0;
  ScreenScale = screenScale;
  Stamp = ++stamps;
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
  if (shared.Known && shared.Frame.ScreenScale == screenScale && shared.Key.Matches(anchor, axis, angle, viewpoint))
    return shared.Frame;
  const ArcKey key(anchor, axis, angle, viewpoint);
  // A drag turns the arc about the same axis from the same origin: the centre, the radius and the unit axis the
  // last frame found for them are what computing them again would give.
  if (shared.Known && shared.Frame._AxisOk && key.SameAxis(shared.Key) && std::isfinite(angle))
    shared.Frame.TurnTo(anchor, angle, viewpoint, screenScale);
  else shared.Frame = QORSurfacicArcFrame(anchor, axis, angle, viewpoint, screenScale);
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
  : Direction(axis.GetDirection())
{
  ScreenScale = screenScale;
  Tip = anchor;
  if (!anchor.IsFinite() || !axis.GetOrigin().IsFinite() || !std::isfinite(angle) || Direction.Normalize() != S_OK)
  {
    // A frame that cannot be drawn still tells where the origin projects on the axis as given.
    TakeAxis(axis);
    Center = Projection(anchor, axis);
    Radius = 0.0;
    return;
  }
  const QORMathLine unitAxis(axis.GetOrigin(), Direction);
  Center = Projection(anchor, unitAxis);
  Radius = anchor.DistanceTo(Center);
  if (!std::isfinite(Radius) || Radius * Radius <= QORGetDefaultTolerance().GetEpsgForLengthTest())
  {
    TakeAxis(axis);
    Radius = std::isfinite(Radius) ? Radius : 0.0;
    return;
  }
  TakeAxis(unitAxis);
  _AxisOk = 1;
  TurnTo(anchor, angle, viewpoint, screenScale);
}

void QORSurfacicArcFrame::TurnTo(const QORMathPoint& anchor, double angle, QOR3DViewpoint* viewpoint,
                                 double screenScale)
{
  // What the constructor leaves for the angle to set, as a frame just constructed holds it.
  ScreenScale = screenScale;
  Tangent = QORMathVector();
  Stretch = 1.0;
  Valid = 0;
  Tip = Turn(anchor, angle);
  Tangent = Direction ^ (Tip - Center);
  if (Tangent.Normalize() != S_OK || !Tip.IsFinite()) return;
  Stretch = GetStretchFactor(viewpoint, Tangent);
  Valid = 1;
}

void QORSurfacicArcFrame::TakeAxis(const QORMathLine& axis)
{
  Axis = axis;
  QORMathVector u = axis.GetDirection();
  _TurnAxisOk = u.Normalize() == S_OK && axis.GetOrigin().IsFinite();
  _TurnAxis[0] = u.GetX();
  _TurnAxis[1] = u.GetY();
  _TurnAxis[2] = u.GetZ();
}

QORMathPoint QORSurfacicArcFrame::Turn(const QORMathPoint& p, double angle) const
{
  // The transformation's own arithmetic, term for term and in its order, so that the answer is its answer to the
  // bit; where it would be the identity, it is asked itself.
  if (!_TurnAxisOk || !std::isfinite(angle)) return QORMathTransformation(angle, Axis) * p;
  return TurnBy(p, std::cos(angle), std::sin(angle));
}

QORMathPoint QORSurfacicArcFrame::TurnAgain(const QORMathPoint& p, double angle) const
{
  if (!_TurnAxisOk || !std::isfinite(angle)) return QORMathTransformation(angle, Axis) * p;
  // The angles are told apart by their bits: the sine and cosine kept are those the same call would compute.
  struct Kept
  {
    double Angle[4] = {};
    double Cos[4] = {};
    double Sin[4] = {};
    unsigned char Known[4] = {};
    int Next = 0;
  };
  static Kept kept;
  for (int i = 0; i < 4; ++i)
    if (kept.Known[i] && QORSurfacicSameBits(&kept.Angle[i], &angle, 1)) return TurnBy(p, kept.Cos[i], kept.Sin[i]);
  const int i = kept.Next;
  kept.Next = (i + 1) % 4;
  kept.Angle[i] = angle;
  kept.Cos[i] = std::cos(angle);
  kept.Sin[i] = std::sin(angle);
  kept.Known[i] = 1;
  return TurnBy(p, kept.Cos[i], kept.Sin[i]);
}

QORSurfacicArcHead QORSurfacicArcFrame::Head() const
{
  struct Kept
  {
    unsigned long Generation = 0;
    QORSurfacicArcHead Head;
  };
  static Kept kept;
  if (Generation != 0 && kept.Generation == Generation) return kept.Head;
  QORSurfacicArcHead head;
  head.Base = TurnAgain(Tip, -Stretch * (6.0 * ScreenScale) / Radius);
  head.Direction = Direction ^ (head.Base - Center);
  head.DirectionOk = head.Direction.Normalize() == S_OK;
  if (Generation != 0)
  {
    kept.Generation = Generation;
    kept.Head = head;
  }
  return head;
}

QORMathPoint QORSurfacicArcFrame::TurnBy(const QORMathPoint& p, double c, double s) const
{
  const double x = _TurnAxis[0], y = _TurnAxis[1], z = _TurnAxis[2];
  const double t = 1.0 - c;
  const double m[3][3] = {{t * x * x + c, t * x * y - s * z, t * x * z + s * y},
                          {t * x * y + s * z, t * y * y + c, t * y * z - s * x},
                          {t * x * z - s * y, t * y * z + s * x, t * z * z + c}};
  const QORMathPoint& o = Axis.GetOrigin();
  const double q[3] = {o.GetX(), o.GetY(), o.GetZ()};
  const double v[3] = {p.GetX(), p.GetY(), p.GetZ()};
  double out[3];
  for (int r = 0; r < 3; r++)
  {
    const double shift = q[r] - (m[r][0] * q[0] + m[r][1] * q[1] + m[r][2] * q[2]);
    out[r] = m[r][0] * v[0] + m[r][1] * v[1] + m[r][2] * v[2] + shift;
  }
  return QORMathPoint(out[0], out[1], out[2]);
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
