#include "interaction/QORProjectors.h"

namespace
{
// The sine of the parallel threshold: |a x b| below it (unit vectors) means parallel.
const double ParallelSine = std::sin(QORProjectorParallelAngle);

// A unit copy of v, or 0 when v is zero or not finite.
unsigned char Unit(const QORMathVector& v, QORMathVector& unit)
{
  if (!v.IsFinite()) return 0;
  unit = v;
  return unit.Normalize() == S_OK;
}

unsigned char RayIsUsable(const QORRay& ray, QORMathVector& direction)
{
  return ray.Origin.IsFinite() && Unit(ray.Direction, direction);
}

unsigned char Answer(const QORMathPoint& p, QORMathPoint& result)
{
  if (!p.IsFinite()) return 0;
  result = p;
  return 1;
}
} // namespace

QORProjectStatus QORProjectRayOnLine(const QORRay& ray, const QORMathLine& line, QORMathPoint& result)
{
  QORMathVector d, u;
  if (!RayIsUsable(ray, d) || !line.GetOrigin().IsFinite() || !Unit(line.GetDirection(), u)) return QORProjectCannot;
  if ((d ^ u).Norm() < ParallelSine) return QORProjectCannot;

  // Closest points of O + s d and L + t u with unit d and u.
  QORMathVector w = ray.Origin - line.GetOrigin();
  double b = d * u, e = u * w, f = d * w;
  double denominator = 1.0 - b * b;
  double s = (b * e - f) / denominator;
  double t = (e - b * f) / denominator;
  // Behind the eye the closest point of the half-line is its origin.
  if (s < 0.0) t = e;
  return Answer(line.GetOrigin() + u * t, result) ? QORProjectOk : QORProjectCannot;
}

QORProjectStatus QORProjectRayOnPlane(const QORRay& ray, const QORMathPoint& origin, const QORMathVector& normal,
                                      QORMathPoint& result)
{
  QORMathVector d, n;
  if (!RayIsUsable(ray, d) || !origin.IsFinite() || !Unit(normal, n)) return QORProjectCannot;
  double dn = d * n;
  // The angle between the ray and the plane is asin(|d.n|).
  if (std::fabs(dn) < ParallelSine) return QORProjectCannot;
  double s = ((origin - ray.Origin) * n) / dn;
  if (s < 0.0) return QORProjectCannot;
  return Answer(ray.Origin + d * s, result) ? QORProjectOk : QORProjectCannot;
}

QORProjectStatus QORProjectRayOnCircle(const QORRay& ray, const QORMathLine& axis, const QORMathPoint& grabbed,
                                       QORMathPoint& result, unsigned char farSide)
{
  QORMathVector d, u;
  if (!RayIsUsable(ray, d) || !axis.GetOrigin().IsFinite() || !grabbed.IsFinite() || !Unit(axis.GetDirection(), u))
    return QORProjectCannot;
  QORMathPoint center = Projection(grabbed, QORMathLine(axis.GetOrigin(), u));
  double radius = grabbed.DistanceTo(center);
  const double lengthTest = QORGetDefaultTolerance().GetEpsgForLengthTest();
  if (!(radius * radius > lengthTest)) return QORProjectCannot;

  if (std::fabs(d * u) >= ParallelSine)
  {
    QORMathPoint hit;
    if (QORProjectRayOnPlane(ray, center, u, hit) != QORProjectOk) return QORProjectCannot;
    QORMathVector v = hit - center;
    if (!(v.SquareNorm() > lengthTest)) return QORProjectCannot;
    return Answer(center + v * (radius / v.Norm()), result) ? QORProjectOk : QORProjectCannot;
  }

  // Seen edge-on the circle is a segment on screen; the cylinder through it tells where along it the ray is.
  // Components across the axis: the ray O + s d meets |w + s e| = r with w, e the parts normal to u.
  QORMathVector w = ray.Origin - center;
  w = w - u * (w * u);
  QORMathVector e = d - u * (d * u);
  double a = e * e;
  if (!(a > 1.0e-18)) return QORProjectCannot; // the ray runs along the axis
  double b = 2.0 * (w * e), c = w * w - radius * radius;
  double discriminant = b * b - 4.0 * a * c;
  if (discriminant < 0.0) return QORProjectCannot;
  double root = std::sqrt(discriminant);
  double s = (farSide ? -b + root : -b - root) / (2.0 * a);
  if (s < 0.0) s = (-b + root) / (2.0 * a);
  if (s < 0.0) return QORProjectCannot;
  QORMathVector across = w + e * s;
  if (!(across.SquareNorm() > lengthTest)) return QORProjectCannot;
  return Answer(center + across * (radius / across.Norm()), result) ? QORProjectOk : QORProjectCannot;
}

unsigned char QORIsOnFarSideOfSphere(const QORRay& ray, const QORMathPoint& center, const QORMathPoint& grabbed)
{
  QORMathVector d;
  if (!RayIsUsable(ray, d) || !center.IsFinite() || !grabbed.IsFinite()) return 0;
  return ((grabbed - center) * d) > 0.0;
}

QORProjectStatus QORProjectRayOnSphere(const QORRay& ray, const QORMathPoint& center, const QORMathPoint& grabbed,
                                       QORMathPoint& result, unsigned char farSide)
{
  QORMathVector d;
  if (!RayIsUsable(ray, d) || !center.IsFinite() || !grabbed.IsFinite()) return QORProjectCannot;
  double radius = grabbed.DistanceTo(center);
  const double lengthTest = QORGetDefaultTolerance().GetEpsgForLengthTest();
  if (!(radius * radius > lengthTest)) return QORProjectCannot;

  // Along the ray: the foot of the centre at s0, at distance h from it.
  QORMathVector oc = center - ray.Origin;
  double s0 = oc * d;
  QORMathPoint foot = ray.Origin + d * s0;
  QORMathVector across = foot - center;
  double h2 = across.SquareNorm();
  double r2 = radius * radius;
  if (h2 <= r2)
  {
    double half = std::sqrt(r2 - h2);
    double s = farSide ? s0 + half : s0 - half;
    // From inside the sphere only the far hit lies ahead.
    if (s < 0.0) s = s0 + half;
    if (s < 0.0) return QORProjectCannot;
    return Answer(ray.Origin + d * s, result) ? QORProjectOk : QORProjectCannot;
  }
  // A miss: the silhouette point towards the ray, so that the handle slides along the outline rather than jump.
  if (s0 < 0.0) return QORProjectCannot;
  return Answer(center + across * (radius / std::sqrt(h2)), result) ? QORProjectOk : QORProjectCannot;
}

QORProjectStatus QORClosestOnScreenLine(double ax, double ay, double bx, double by, double px, double py, double& qx,
                                        double& qy)
{
  if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by) || !std::isfinite(px) ||
      !std::isfinite(py))
    return QORProjectCannot;
  double dx = bx - ax, dy = by - ay;
  double n2 = dx * dx + dy * dy;
  if (!(n2 > 1.0e-4)) return QORProjectCannot;
  double t = ((px - ax) * dx + (py - ay) * dy) / n2;
  qx = ax + dx * t;
  qy = ay + dy * t;
  return QORProjectOk;
}
