#include "interaction/QORProjectors.h"
#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The index of the lowest bit set in a non-zero word.
int LowestBit(std::uint64_t bits)
{
#if defined(__GNUC__)
  return __builtin_ctzll(bits);
#else
  int k = 0;
  for (; !(bits & 1); bits >>= 1) k++;
  return k;
#endif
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

namespace
{
// The plane rule once the ray's direction d and the normal n are unit and the origins finite.
QORProjectStatus RayOnPlaneUnit(const QORMathPoint& rayOrigin, const QORMathVector& d, const QORMathPoint& origin,
                                const QORMathVector& n, QORMathPoint& result)
{
  double dn = d * n;
  // The angle between the ray and the plane is asin(|d.n|).
  if (std::fabs(dn) < ParallelSine) return QORProjectCannot;
  double s = ((origin - rayOrigin) * n) / dn;
  if (s < 0.0) return QORProjectCannot;
  return Answer(rayOrigin + d * s, result) ? QORProjectOk : QORProjectCannot;
}
} // namespace

QORProjectStatus QORProjectRayOnPlane(const QORRay& ray, const QORMathPoint& origin, const QORMathVector& normal,
                                      QORMathPoint& result)
{
  QORMathVector d, n;
  if (!RayIsUsable(ray, d) || !origin.IsFinite() || !Unit(normal, n)) return QORProjectCannot;
  return RayOnPlaneUnit(ray.Origin, d, origin, n, result);
}

unsigned char QORIsOnFarSideOfSphere(const QORRay& ray, const QORMathPoint& center, const QORMathPoint& grabbed)
{
  QORMathVector d;
  if (!RayIsUsable(ray, d) || !center.IsFinite() || !grabbed.IsFinite()) return 0;
  return ((grabbed - center) * d) > 0.0;
}

QORProjectStatus QORProjectRayOnSphere(const QORRay& ray, const QORMathPoint& center, const QORMathPoint& grabbed,
                                       QORMathPoint& result, unsigned char farSide, unsigned char fromEye)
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
  if (fromEye)
  {
    // Seen from the eye the outline is the circle where the tangent cone touches the sphere (the eye is outside
    // it, or the ray could not miss). Its point in the plane of the eye, the centre and the ray is where a tangent
    // ray touches, which is also where the miss rule meets the hit rule as the ray grazes the sphere.
    const QORMathVector toCenter = center - ray.Origin;
    const double l2 = toCenter.SquareNorm();
    if (l2 > r2)
    {
      const double l = std::sqrt(l2);
      const QORMathVector v = toCenter * (1.0 / l);
      QORMathVector w = across - v * (across * v);
      if (w.SquareNorm() > 0.0 && w.Normalize() == S_OK)
      {
        const QORMathPoint onOutline = center - v * (r2 / l) + w * (radius * std::sqrt(l2 - r2) / l);
        return Answer(onOutline, result) ? QORProjectOk : QORProjectCannot;
      }
    }
  }
  return Answer(center + across * (radius / std::sqrt(h2)), result) ? QORProjectOk : QORProjectCannot;
}

namespace
{
// Where points are drawn, in pixels from the cursor, for the screen rules.
class ScreenImage
{
public:
  unsigned char Init(const QORRay& ray, const QORScreenSight& sight) { return SetSight(sight) && SetRay(ray); }
  // How the screen sees the scene: what stays while the camera does.
  unsigned char SetSight(const QORScreenSight& sight)
  {
    if (!Unit(sight.Sight, _S)) return 0;
    if (!(sight.PixelsPerUnit > 0.0) || !std::isfinite(sight.PixelsPerUnit)) return 0;
    _Perspective = sight.Perspective;
    _Ppu = sight.PixelsPerUnit;
    _Stretch = (sight.Stretch > 0.0 && std::isfinite(sight.Stretch)) ? sight.Stretch : 1.0;
    // The screen's axes; any pair normal to the sight where the up direction tells nothing.
    _U = sight.Up.IsFinite() ? sight.Up - _S * (sight.Up * _S) : QORMathVector();
    if (!(_U.SquareNorm() > 1.0e-18) || _U.Normalize() != S_OK)
    {
      _U = std::fabs(_S.GetX()) < 0.9 ? QORMathVector(1, 0, 0) : QORMathVector(0, 1, 0);
      _U = _U - _S * (_U * _S);
      if (_U.Normalize() != S_OK) return 0;
      _Stretch = 1.0;
    }
    _R = _S ^ _U;
    return 1;
  }
  // The cursor's ray, after SetSight.
  unsigned char SetRay(const QORRay& ray)
  {
    if (!RayIsUsable(ray, _D)) return 0;
    _Eye = ray.Origin;
    _Cx = _Cy = 0.0;
    if (_Perspective)
    {
      const double ds = _D * _S;
      if (!(ds > 1.0e-9)) return 0;
      const QORMathVector q = _D * (1.0 / ds);
      _Cx = (q * _R) * _Ppu;
      _Cy = (q * _U) * _Ppu * _Stretch;
    }
    return 1;
  }
  // Squared pixel distance from the cursor to where p is drawn; 0 when p is at or behind the eye.
  unsigned char Distance2(const QORMathPoint& p, double minDepth, double& d2) const
  {
    QORMathVector rel = p - _Eye;
    if (_Perspective)
    {
      const double depth = rel * _S;
      if (!(depth > minDepth)) return 0;
      rel = rel * (1.0 / depth);
    }
    const double x = (rel * _R) * _Ppu - _Cx, y = (rel * _U) * _Ppu * _Stretch - _Cy;
    d2 = x * x + y * y;
    return std::isfinite(d2);
  }
  // Half the rate at which the squared distance changes as p moves along v: its slope, for a minimum's root.
  unsigned char Slope(const QORMathPoint& p, const QORMathVector& v, double minDepth, double& slope) const
  {
    QORMathVector rel = p - _Eye, dv = v;
    if (_Perspective)
    {
      const double depth = rel * _S;
      if (!(depth > minDepth)) return 0;
      dv = (v * depth - rel * (v * _S)) * (1.0 / (depth * depth));
      rel = rel * (1.0 / depth);
    }
    const double x = (rel * _R) * _Ppu - _Cx, y = (rel * _U) * _Ppu * _Stretch - _Cy;
    const double dx = (dv * _R) * _Ppu, dy = (dv * _U) * _Ppu * _Stretch;
    slope = x * dx + y * dy;
    return std::isfinite(slope);
  }
  // The image of a point (perspective: of rel divided by its depth), in pixels, before the cursor is taken off.
  void Plane(const QORMathVector& rel, double& x, double& y) const
  {
    x = (rel * _R) * _Ppu;
    y = (rel * _U) * _Ppu * _Stretch;
  }
  double CursorX() const { return _Cx; }
  double CursorY() const { return _Cy; }
  double PixelsPerUnit() const { return _Ppu; }
  unsigned char IsPerspective() const { return _Perspective; }
  const QORMathPoint& Eye() const { return _Eye; }
  // The unit direction of the ray SetRay took.
  const QORMathVector& Direction() const { return _D; }
  const QORMathVector& Sight() const { return _S; }

private:
  QORMathPoint _Eye;
  QORMathVector _D, _S, _U, _R;
  unsigned char _Perspective = 0;
  double _Ppu = 1.0, _Stretch = 1.0, _Cx = 0.0, _Cy = 0.0;
};

// The circle centre + radius (cos t first + sin t second) and its screen distance to the cursor.
struct CircleOnScreen
{
  const ScreenImage& Image;
  QORMathPoint Center;
  QORMathVector First, Second;
  double Radius, MinDepth;

  QORMathPoint At(double t) const { return Center + (First * std::cos(t) + Second * std::sin(t)) * Radius; }
  QORMathVector Tangent(double t) const { return (Second * std::cos(t) - First * std::sin(t)) * Radius; }
  unsigned char Slope(double t, double& slope) const { return Image.Slope(At(t), Tangent(t), MinDepth, slope); }
  // Infinite at or behind the eye.
  double Cost(double t) const
  {
    double d2;
    return Image.Distance2(At(t), MinDepth, d2) ? d2 : HUGE_VAL;
  }
  // The local minimum in [t - h, t + h] (golden section: the cost is smooth there, not necessarily convex).
  double Refine(double t, double h, double& cost) const
  {
    const double g = 0.5 * (std::sqrt(5.0) - 1.0);
    double a = t - h, b = t + h;
    double c = b - g * (b - a), d = a + g * (b - a);
    double fc = Cost(c), fd = Cost(d);
    for (int i = 0; i < 60 && b - a > 1.0e-7; i++)
    {
      if (fc < fd)
      {
        b = d;
        d = c;
        fd = fc;
        c = b - g * (b - a);
        fc = Cost(c);
      }
      else
      {
        a = c;
        c = d;
        fc = fd;
        d = a + g * (b - a);
        fd = Cost(d);
      }
    }
    double m = 0.5 * (a + b);
    // The cost is flat at its minimum, so that its values pin the minimum down to the square root of the
    // precision only; its slope crosses zero there, and a few halvings on the slope pin it down to the precision.
    double lo = m - 1.0e-6, hi = m + 1.0e-6, slopeLo, slopeHi;
    if (Slope(lo, slopeLo) && Slope(hi, slopeHi) && slopeLo < 0.0 && slopeHi > 0.0)
    {
      for (int i = 0; i < 60 && hi - lo > 1.0e-15; i++)
      {
        const double mid = 0.5 * (lo + hi);
        double slope;
        if (!Slope(mid, slope)) break;
        (slope < 0.0 ? lo : hi) = mid;
      }
      m = 0.5 * (lo + hi);
    }
    cost = Cost(m);
    // The sample itself may be better where the minimum sits on an edge of the usable arc.
    const double ft = Cost(t);
    if (ft < cost)
    {
      cost = ft;
      return t;
    }
    return m;
  }
};

// The image of the circle as linear forms in the cosine and the sine of the angle: a point is drawn at
// (X0 + c X1 + n X2, Y0 + c Y1 + n Y2) / (D0 + c D1 + n D2) (parallel: over a depth of 1), so that its distance to
// the cursor and the first two derivatives of that distance cost a few products and one sine and cosine.
struct CircleImage
{
  double X[3], Y[3], D[3];
  double Cx, Cy, MinDepth;
  unsigned char Perspective;

  // Squared pixel distance at the angle whose cosine and sine are c and n; HUGE_VAL at or behind the eye.
  double CostAt(double c, double n) const
  {
    const double depth = D[0] + c * D[1] + n * D[2];
    if (Perspective && !(depth > MinDepth)) return HUGE_VAL;
    const double x = (X[0] + c * X[1] + n * X[2]) / depth - Cx, y = (Y[0] + c * Y[1] + n * Y[2]) / depth - Cy;
    const double cost = x * x + y * y;
    return std::isfinite(cost) ? cost : HUGE_VAL;
  }
  // Half the first and second derivatives of the squared distance at t (slope and curvature); 0 where t is not
  // drawn.
  unsigned char Derivatives(double t, double& slope, double& curvature) const
  {
    const double c = std::cos(t), n = std::sin(t);
    const double depth = D[0] + c * D[1] + n * D[2];
    if (Perspective && !(depth > MinDepth)) return 0;
    const double dDepth = -n * D[1] + c * D[2], ddDepth = -(c * D[1] + n * D[2]);
    const double qx = (X[0] + c * X[1] + n * X[2]) / depth, qy = (Y[0] + c * Y[1] + n * Y[2]) / depth;
    const double dqx = (-n * X[1] + c * X[2] - qx * dDepth) / depth;
    const double dqy = (-n * Y[1] + c * Y[2] - qy * dDepth) / depth;
    const double ddqx = (-(c * X[1] + n * X[2]) - qx * ddDepth - 2.0 * dqx * dDepth) / depth;
    const double ddqy = (-(c * Y[1] + n * Y[2]) - qy * ddDepth - 2.0 * dqy * dDepth) / depth;
    const double ex = qx - Cx, ey = qy - Cy;
    slope = ex * dqx + ey * dqy;
    curvature = dqx * dqx + dqy * dqy + ex * ddqx + ey * ddqy;
    return std::isfinite(slope) && std::isfinite(curvature);
  }
  // The root of the slope in [a, b], where the slope goes from negative at a to positive at b: Newton's steps,
  // halvings where a step would leave the bracket, down to the precision of the angle (or to tolerance, for a
  // minimum that is only compared). Starts at t; atT, when given, holds the slope and curvature there already.
  unsigned char Minimum(double a, double b, double t, double& root, double tolerance = 1.0e-10,
                        const double* atT = nullptr) const
  {
    for (int i = 0; i < 100; i++)
    {
      double slope, curvature;
      if (i == 0 && atT)
      {
        slope = atT[0];
        curvature = atT[1];
      }
      else if (!Derivatives(t, slope, curvature)) return 0;
      if (slope == 0.0) break;
      (slope < 0.0 ? a : b) = t;
      double next = curvature > 0.0 ? t - slope / curvature : 0.5 * (a + b);
      const unsigned char newton = next > a && next < b;
      if (!newton) next = 0.5 * (a + b);
      const double moved = std::fabs(next - t);
      t = next;
      // Newton's error squares at each step: after a step this small the next is below the precision.
      if ((newton && moved <= tolerance) || b - a <= 1.0e-15 * (1.0 + std::fabs(t))) break;
    }
    root = t;
    return 1;
  }
  // The minimum the distance falls into from t: a Newton step first (the hint is usually next to it), then a walk
  // downhill in growing steps up to h until the slope turns; finished as Minimum does, to tolerance.
  unsigned char MinimumFrom(double t, double h, double& root, double tolerance = 1.0e-10) const
  {
    double slope, curvature;
    if (!Derivatives(t, slope, curvature)) return 0;
    if (slope == 0.0 && curvature > 0.0)
    {
      root = t;
      return 1;
    }
    const double heading = slope < 0.0 ? 1.0 : -1.0;
    double from = t, step = h / 64.0, walked = 0.0;
    if (curvature > 0.0) step = std::min(h, std::max(step, 1.5 * std::fabs(slope / curvature)));
    while (walked < 2.0 * QORPI)
    {
      const double to = from + heading * step;
      if (!Derivatives(to, slope, curvature)) return 0;
      // The derivatives just taken at to are where the finish starts.
      const double atTo[2] = {slope, curvature};
      if (heading * slope >= 0.0)
        return heading > 0.0 ? Minimum(from, to, to, root, tolerance, atTo)
                             : Minimum(to, from, to, root, tolerance, atTo);
      walked += step;
      from = to;
      step = std::min(2.0 * step, h);
    }
    return 0;
  }
};

// Samples around the circle: fine enough that two minima of the screen distance never share a sample's
// neighbourhood on the ellipses a screen shows. The whole circle is scanned every CoarseStride samples only (the
// minima lie where the coarse samples dip), and finely around each dip.
const int CircleSamples = 720;
const int CoarseStride = 15;
// The screen distance to an ellipse has two minima at most; a ring cut by the eye plane may add its ends.
const int MaxCircleMinima = 8;

// The samples' cosines and sines, computed once: the scan runs at every move.
struct CircleTable
{
  double Cos[CircleSamples], Sin[CircleSamples];
  // The coarse samples' own, side by side: the same values as every CoarseStride-th of the above.
  double CoarseCos[CircleSamples / CoarseStride], CoarseSin[CircleSamples / CoarseStride];
  CircleTable()
  {
    for (int k = 0; k < CircleSamples; k++)
    {
      Cos[k] = std::cos(k * 2.0 * QORPI / CircleSamples);
      Sin[k] = std::sin(k * 2.0 * QORPI / CircleSamples);
    }
    for (int k = 0; k < CircleSamples / CoarseStride; k++)
    {
      CoarseCos[k] = Cos[k * CoarseStride];
      CoarseSin[k] = Sin[k * CoarseStride];
    }
  }
};
const CircleTable& TheCircleTable()
{
  static const CircleTable table;
  return table;
}

// The circle's image as an ellipse of the screen's plane, known when the whole circle lies in front of the eye: what
// tells, at the cost of a few products, that the cursor has one nearest point on the image and no other point as
// near, so that the point followed from the hint is the answer and the scan for other minima can be left out.
struct ImageEllipse
{
  unsigned char Valid = 0;
  // Centre, unit major axis, semi-axes (A >= B) and the evolute's (a^2 - b^2)^(2/3).
  double X0 = 0.0, Y0 = 0.0, Ax = 1.0, Ay = 0.0, A = 0.0, B = 0.0, Evolute = 0.0;

  unsigned char Set(const CircleImage& linear)
  {
    Valid = 0;
    if (linear.Perspective)
    {
      const double rim = std::hypot(linear.D[1], linear.D[2]);
      if (!(linear.D[0] - rim > std::max(2.0 * linear.MinDepth, 1.0e-3 * linear.D[0]))) return 0;
    }
    // The image is the projective map M (c, n, 1) of the unit circle c^2 + n^2 = 1: the conic of the points whose
    // preimage adj(M) (x, y, 1) lies on it.
    const QORMathVector r0(linear.X[1], linear.X[2], linear.X[0]), r1(linear.Y[1], linear.Y[2], linear.Y[0]);
    const QORMathVector r2 =
      linear.Perspective ? QORMathVector(linear.D[1], linear.D[2], linear.D[0]) : QORMathVector(0.0, 0.0, 1.0);
    const QORMathVector k0 = r1 ^ r2, k1 = r2 ^ r0, k2 = r0 ^ r1;
    auto form = [](const QORMathVector& p, const QORMathVector& q) {
      return p.GetX() * q.GetX() + p.GetY() * q.GetY() - p.GetZ() * q.GetZ();
    };
    const double qxx = form(k0, k0), qyy = form(k1, k1), qxy = form(k0, k1), qx = form(k0, k2), qy = form(k1, k2),
                 q0 = form(k2, k2);
    const double det = qxx * qyy - qxy * qxy;
    if (!(std::fabs(det) > 0.0) || !std::isfinite(det)) return 0;
    if (!(det > 1.0e-12 * (qxx * qxx + qyy * qyy + 2.0 * qxy * qxy))) return 0; // not an ellipse, or nearly a line
    X0 = (qxy * qy - qyy * qx) / det;
    Y0 = (qxy * qx - qxx * qy) / det;
    const double f = q0 + qx * X0 + qy * Y0;
    // Eigenvalues of the quadratic part: m - d along (-sin h, cos h), m + d along (cos h, sin h).
    const double m = 0.5 * (qxx + qyy), d = std::hypot(0.5 * (qxx - qyy), qxy),
                 h = 0.5 * std::atan2(2.0 * qxy, qxx - qyy);
    const double s1 = -f / (m - d), s2 = -f / (m + d);
    if (!(s1 > 0.0) || !(s2 > 0.0) || !std::isfinite(s1) || !std::isfinite(s2)) return 0;
    if (s1 >= s2)
    {
      A = std::sqrt(s1);
      B = std::sqrt(s2);
      Ax = -std::sin(h);
      Ay = std::cos(h);
    }
    else
    {
      A = std::sqrt(s2);
      B = std::sqrt(s1);
      Ax = std::cos(h);
      Ay = std::sin(h);
    }
    // A ring drawn thinner than a pixel, or nearly a segment, is left to the scan.
    if (!(B > 0.5) || !(B > 1.0e-3 * A) || !(A < 1.0e12) || !std::isfinite(X0) || !std::isfinite(Y0)) return 0;
    Evolute = std::cbrt((A * A - B * B) * (A * A - B * B));
    Valid = 1;
    return 1;
  }

  // What the image tells of the minima of the distance from the cursor (x, y), one of which was found drawn at
  // (px, py), at pixels from it. Alone: the cursor lies clear outside the evolute, so that the distance has that
  // one minimum and one maximum around the image, and the maximum is beyond far pixels more. Another: the cursor
  // lies inside, where the distance has two minima and two maxima; other is then a lower bound on the distance to
  // the other minimum where the samples tell one (negative otherwise). Unknown: neither is sure (the point found is
  // not on this ellipse, the cursor is about on the evolute).
  enum Minima { Unknown = 0, Alone = 1, Another = 2 };
  Minima Count(double x, double y, double px, double py, double pixels, double far, double& other) const
  {
    other = -1.0;
    if (!Valid) return Unknown;
    const double fx = px - X0, fy = py - Y0;
    const double fu = (fx * Ax + fy * Ay) / A, fv = (fy * Ax - fx * Ay) / B;
    if (!(std::fabs(fu * fu + fv * fv - 1.0) < 1.0e-6)) return Unknown;
    const double dx = x - X0, dy = y - Y0;
    const double u = dx * Ax + dy * Ay, v = dy * Ax - dx * Ay;
    if (Feet(u, v, fu, fv, other)) return Another;
    // Inside the astroid (a u)^(2/3) + (b v)^(2/3) = (a^2 - b^2)^(2/3) four normals reach the cursor, outside two.
    const double outside = std::cbrt((A * u) * (A * u)) + std::cbrt((B * v) * (B * v));
    if (!std::isfinite(outside)) return Unknown;
    if (outside < Evolute) return Another;
    if (!(outside > 1.001 * Evolute) || !(outside > 0.0)) return Unknown;
    // The farthest point is at least as far as each vertex.
    const double farthest = std::max(std::max(std::hypot(u - A, v), std::hypot(u + A, v)),
                                     std::max(std::hypot(u, v - B), std::hypot(u, v + B)));
    return farthest > pixels + far ? Alone : Unknown;
  }

private:
  // The feet of the normals from the cursor (u, v along the axes) are the roots of g = h' / 2, h being the squared
  // distance to (A cos e, B sin e): a trigonometric polynomial of degree 2, so that four changes of sign among
  // samples of it isolate all four. Where they do (the cursor inside the evolute), 1, and other a lower bound on the
  // distance to the minimum that is not the one at (fu, fv) = (cos e, sin e).
  unsigned char Feet(double u, double v, double fu, double fv, double& other) const
  {
    const CircleTable& table = TheCircleTable();
    const int stride = CoarseStride, n = CircleSamples / stride;
    const double step = 2.0 * QORPI / n, e = A * A - B * B;
    double g[CircleSamples / CoarseStride];
    const double au = A * u, bv = B * v;
    // Bit k: g is negative at the sample k. Two samples at a time where the processor has the pairs: the same
    // products and differences, each rounded as the scalar ones are, and the same ordered compare.
    std::uint64_t below = 0;
    int k0 = 0;
#if defined(__SSE2__)
    static_assert(CircleSamples / CoarseStride % 2 == 0, "samples in pairs");
    const __m128d pau = _mm_set1_pd(au), pe = _mm_set1_pd(e), pbv = _mm_set1_pd(bv), zero = _mm_setzero_pd();
    for (; k0 + 1 < n; k0 += 2)
    {
      const __m128d c = _mm_loadu_pd(table.CoarseCos + k0), s = _mm_loadu_pd(table.CoarseSin + k0);
      const __m128d gk = _mm_sub_pd(_mm_mul_pd(_mm_sub_pd(pau, _mm_mul_pd(pe, c)), s), _mm_mul_pd(pbv, c));
      _mm_storeu_pd(g + k0, gk);
      below |= static_cast<std::uint64_t>(_mm_movemask_pd(_mm_cmplt_pd(gk, zero))) << k0;
    }
#endif
    for (int k = k0; k < n; k++)
    {
      g[k] = (au - e * table.CoarseCos[k]) * table.CoarseSin[k] - bv * table.CoarseCos[k];
      below |= static_cast<std::uint64_t>(g[k] < 0.0) << k;
    }
    const std::uint64_t all = (std::uint64_t(1) << n) - 1;
    const std::uint64_t nextBelow = ((below >> 1) | (below << (n - 1))) & all;
    if (std::bitset<64>(below ^ nextBelow).count() != 4) return 0;
    // Rising from k to k + 1: a minimum.
    std::uint64_t rising = below & ~nextBelow & all;
    if (std::bitset<64>(rising).count() != 2) return 0;
    const int minima[2] = {LowestBit(rising), LowestBit(rising & (rising - 1))};
    // Whether the sample step from k holds the minimum found.
    auto holds = [&](int k) {
      const int next = k + 1 < n ? k + 1 : 0;
      return table.Cos[k * stride] * fv - table.Sin[k * stride] * fu >= -1.0e-9 &&
             fu * table.Sin[next * stride] - fv * table.Cos[next * stride] >= -1.0e-9;
    };
    const unsigned char first = holds(minima[0]);
    if (first == holds(minima[1])) return 1;
    const int k = first ? minima[1] : minima[0], next = k + 1 < n ? k + 1 : 0;
    // Within the step the slope g moves by at most its derivative's bound times the step: the squared distance at
    // the root falls below each end's by no more than twice the area that leaves.
    const double bound = e + A * std::fabs(u) + B * std::fabs(v);
    auto at = [&](int i) {
      const double c = table.Cos[i * stride], s = table.Sin[i * stride];
      const double h = (A * c - u) * (A * c - u) + (B * s - v) * (B * s - v);
      return h - 2.0 * (std::fabs(g[i]) * step + 0.5 * bound * step * step);
    };
    const double lowest = std::max(at(k), at(next));
    if (std::isfinite(lowest)) other = std::sqrt(std::max(lowest, 0.0));
    return 1;
  }
};
} // namespace

namespace
{
unsigned char SameBits(double a, double b)
{
  std::uint64_t x, y;
  std::memcpy(&x, &a, sizeof x);
  std::memcpy(&y, &b, sizeof y);
  return x == y;
}
unsigned char SameBits(const QORMathVector& a, const QORMathVector& b)
{
  return SameBits(a.GetX(), b.GetX()) && SameBits(a.GetY(), b.GetY()) && SameBits(a.GetZ(), b.GetZ());
}
unsigned char SameSight(const QORScreenSight& a, const QORScreenSight& b)
{
  return SameBits(a.Sight, b.Sight) && SameBits(a.Up, b.Up) && a.Perspective == b.Perspective &&
         SameBits(a.PixelsPerUnit, b.PixelsPerUnit) && SameBits(a.Stretch, b.Stretch);
}
} // namespace

struct QORCursorOnCircle::State
{
  // The circle (0 when the axis or the grabbed point gives none).
  unsigned char Usable = 0;
  QORMathVector Axis;
  QORMathPoint Grabbed, Center;
  QORMathVector First, Second;
  double Radius = 0.0;
  // The plane of the circle's normal made unit as the plane rule makes it (0 where that fails).
  unsigned char PlaneOk = 0;
  QORMathVector PlaneNormal;
  // The screen last seen and the circle's image in it, kept while the sight and the eye stay (to the bit: the same
  // input gives the same image).
  unsigned char HasSight = 0, SightUsable = 0, HasImage = 0;
  QORScreenSight Sight{};
  QORMathPoint Eye;
  ScreenImage Image;
  CircleImage Linear{};
  ImageEllipse Ellipse;
  // The angle of the other minimum at the last move, where there was one.
  unsigned char HasOther = 0;
  double Other = 0.0;
  unsigned char Exhaustive = 0;

  QORProjectStatus Project(const QORRay& ray, const QORScreenSight& sight, const QORMathPoint& hint,
                           QORMathPoint& result);
};

QORCursorOnCircle::QORCursorOnCircle(const QORMathLine& axis, const QORMathPoint& grabbed) : _State(new State)
{
  State& s = *_State;
  QORMathVector u;
  if (!axis.GetOrigin().IsFinite() || !grabbed.IsFinite() || !Unit(axis.GetDirection(), u)) return;
  const QORMathPoint center = Projection(grabbed, QORMathLine(axis.GetOrigin(), u));
  const double radius = grabbed.DistanceTo(center);
  const double lengthTest = QORGetDefaultTolerance().GetEpsgForLengthTest();
  if (!(radius * radius > lengthTest) || !center.IsFinite()) return;
  s.Axis = u;
  s.Grabbed = grabbed;
  s.Center = center;
  s.Radius = radius;
  s.First = (grabbed - center) * (1.0 / radius);
  s.Second = u ^ s.First;
  s.PlaneOk = Unit(u, s.PlaneNormal);
  s.Usable = 1;
}

QORCursorOnCircle::~QORCursorOnCircle() = default;

void QORCursorOnCircle::SetExhaustive(unsigned char exhaustive) { _State->Exhaustive = exhaustive; }

QORProjectStatus QORCursorOnCircle::Project(const QORRay& ray, const QORScreenSight& sight, const QORMathPoint& hint,
                                            QORMathPoint& result)
{
  return _State->Project(ray, sight, hint, result);
}

QORProjectStatus QORCursorOnCircle::State::Project(const QORRay& ray, const QORScreenSight& sight,
                                                   const QORMathPoint& hint, QORMathPoint& result)
{
  if (!HasSight || !SameSight(sight, Sight))
  {
    Sight = sight;
    HasSight = 1;
    HasImage = 0;
    SightUsable = Image.SetSight(sight);
  }
  if (!SightUsable || !Image.SetRay(ray) || !Usable) return QORProjectCannot;
  const QORMathPoint& center = Center;
  const QORMathVector& first = First;
  const QORMathVector& second = Second;
  const double radius = Radius;
  const double lengthTest = QORGetDefaultTolerance().GetEpsgForLengthTest();
  if (!HasImage || !SameBits(Eye - QORMathPoint(), Image.Eye() - QORMathPoint()))
  {
    Eye = Image.Eye();
    HasImage = 1;
    // Points nearer the eye plane than this are not drawn (a ring passing through the eye plane is cut there).
    Linear.MinDepth = 1.0e-9 * (radius + (center - Image.Eye()).Norm());
    const QORMathVector parts[3] = {center - Image.Eye(), first * radius, second * radius};
    for (int i = 0; i < 3; i++)
    {
      Image.Plane(parts[i], Linear.X[i], Linear.Y[i]);
      Linear.D[i] = Image.IsPerspective() ? parts[i] * Image.Sight() : (i == 0 ? 1.0 : 0.0);
    }
    Linear.Perspective = Image.IsPerspective();
    Ellipse.Set(Linear);
  }
  const double minDepth = Linear.MinDepth;
  const CircleOnScreen circle{Image, center, first, second, radius, minDepth};
  CircleImage& linear = Linear;
  linear.Cx = Image.CursorX();
  linear.Cy = Image.CursorY();

  const CircleTable& table = TheCircleTable();
  const double fineStep = 2.0 * QORPI / CircleSamples;
  const QORMathPoint expected = hint.IsFinite() ? hint : Grabbed;
  // Where the plane under the cursor brought out to the radius is the same point (a straight-on view, and any
  // view where the cursor is on the image), answer it as it stands: the search only narrows it down.
  auto answer = [&](QORMathPoint best) {
    // The plane rule on the ray's unit direction as SetRay found it and the normal made unit at the press: its
    // own answer, without normalising them again.
    QORMathPoint hit;
    if (PlaneOk && RayOnPlaneUnit(ray.Origin, Image.Direction(), center, PlaneNormal, hit) == QORProjectOk)
    {
      const QORMathVector v = hit - center;
      if (v.SquareNorm() > lengthTest)
      {
        const QORMathPoint onCircle = center + v * (radius / v.Norm());
        if (onCircle.DistanceTo(best) < 1.0e-6 * radius) best = onCircle;
      }
    }
    return Answer(best, result) ? QORProjectOk : QORProjectCannot;
  };

  // Most moves of a drag: the minimum followed from the hint is the only point of the image anywhere near the
  // cursor, which the image's ellipse tells without the scan, and the scan would answer that same point.
  if (!Exhaustive && Ellipse.Valid)
  {
    const QORMathVector fromCenter = expected - center;
    const double t = std::atan2(fromCenter * second, fromCenter * first);
    double found = t;
    if (std::isfinite(t) && linear.MinimumFrom(t, CoarseStride * fineStep, found))
    {
      const double c = std::cos(found), n = std::sin(found);
      const double cost = linear.CostAt(c, n);
      const double depth = linear.D[0] + c * linear.D[1] + n * linear.D[2];
      const double px = (linear.X[0] + c * linear.X[1] + n * linear.X[2]) / depth,
                   py = (linear.Y[0] + c * linear.Y[1] + n * linear.Y[2]) / depth;
      // Four of the coarse samples far enough apart that the scan would not find the image round about the cursor.
      double lo = HUGE_VAL, hi = 0.0;
      for (int k = 0; k < CircleSamples; k += CircleSamples / 4)
      {
        const double sample = linear.CostAt(table.Cos[k], table.Sin[k]);
        lo = std::min(lo, sample);
        hi = std::max(hi, sample);
      }
      // Farther than this, a minimum is never a tie with the one found, nor is a sample near it.
      const double far = QORCircleTiePixels + 1.0;
      unsigned char alone = 0;
      if (cost != HUGE_VAL && hi != HUGE_VAL && std::sqrt(hi) * (1.0 - 2.0e-6) - std::sqrt(lo) > 2.0e-6)
      {
        double bound = -1.0;
        const ImageEllipse::Minima minima = Ellipse.Count(linear.Cx, linear.Cy, px, py, std::sqrt(cost), far, bound);
        alone = minima == ImageEllipse::Alone;
        // The other minimum bounded from the samples, or followed from where it was at the last move or from across
        // the circle; the maxima lie between the two, farther still. Only compared, it is found to far less than
        // the margin.
        double other = found;
        if (minima == ImageEllipse::Another && bound > std::sqrt(cost) + far + 0.25) alone = 1;
        else if (minima == ImageEllipse::Another &&
                 linear.MinimumFrom(HasOther ? Other : found + QORPI, CoarseStride * fineStep, other, 1.0e-6) &&
                 std::fabs(std::remainder(other - found, 2.0 * QORPI)) > 1.0e-3)
        {
          const double otherCost = linear.CostAt(std::cos(other), std::sin(other));
          alone = otherCost != HUGE_VAL && std::sqrt(otherCost) > std::sqrt(cost) + far + 0.25;
          HasOther = 1;
          Other = other;
        }
        else HasOther = 0;
      }
      if (alone)
      {
        const QORMathPoint point = center + (first * c + second * n) * radius;
        if (!(point.DistanceTo(expected) < HUGE_VAL)) return QORProjectCannot;
        return answer(point);
      }
    }
  }

  // The coarse scan; a ring seen through so narrow a gap in front of the eye that hardly a coarse sample is
  // drawn is scanned finely throughout.
  double costs[CircleSamples];
  int stride = CoarseStride, drawn = 0;
  double lowest = HUGE_VAL, highest = 0.0;
  for (int pass = 0; pass < 2 && drawn < 4; pass++)
  {
    if (pass == 1) stride = 1;
    drawn = 0;
    lowest = HUGE_VAL;
    highest = 0.0;
    for (int k = 0; k < CircleSamples; k += stride)
    {
      costs[k] = linear.CostAt(table.Cos[k], table.Sin[k]);
      if (costs[k] == HUGE_VAL) continue;
      drawn++;
      lowest = std::min(lowest, costs[k]);
      highest = std::max(highest, costs[k]);
    }
  }
  if (lowest == HUGE_VAL) return QORProjectCannot; // wholly behind the eye
  // A round image with the cursor at its centre: no point is nearer than another.
  if (std::sqrt(highest) - std::sqrt(lowest) < 1.0e-6 * (1.0 + std::sqrt(highest))) return QORProjectCannot;
  const double step = stride * fineStep;

  // The local minima of the screen distance, refined: the one the drag is at, followed from the hint, and every one
  // the samples show; then the nearest, ties going to the one nearest the hint.
  double bestPixels = HUGE_VAL, bestToHint = HUGE_VAL;
  // A minimum found on the slope only to within LooseAngle, with the bracket to finish it in should it win: the
  // others are only compared, to far less than the tie.
  const double LooseAngle = 1.0e-6;
  struct Minimum
  {
    QORMathPoint Point;
    double Pixels;
    double T, A, B;
    unsigned char Loose;
  } minima[MaxCircleMinima + 1];
  int count = 0;
  auto keep = [&](double t, double a, double b, unsigned char loose) {
    const double c = std::cos(t), n = std::sin(t);
    const double cost = linear.CostAt(c, n);
    if (cost == HUGE_VAL) return;
    minima[count++] = Minimum{center + (first * c + second * n) * radius, std::sqrt(cost), t, a, b, loose};
    bestPixels = std::min(bestPixels, std::sqrt(cost));
  };
  // The angle of the followed minimum, in [0, 2 pi); negative when there is none.
  double followed = -1.0;
  {
    const QORMathVector fromCenter = expected - center;
    const double t = std::atan2(fromCenter * second, fromCenter * first);
    double found = t;
    if (std::isfinite(t) && linear.MinimumFrom(t, step, found))
    {
      keep(found, found, found, 0);
      followed = std::fmod(found, 2.0 * QORPI);
      if (followed < 0.0) followed += 2.0 * QORPI;
    }
  }
  // A minimum of the fine samples at j (fine cost here, its neighbours' before and after), unless it is the
  // followed one.
  auto refineFine = [&](int j, double before, double after) {
    const double t = j * fineStep;
    if (followed >= 0.0 && std::fabs(std::remainder(followed - t, 2.0 * QORPI)) < fineStep) return;
    // Between two samples that climb from it the slope turns; where a neighbour is not drawn, or the slope does
    // not show the turn, the slower search on the distance itself.
    double slopeBefore, slopeAfter, curvature, found;
    if (before != HUGE_VAL && after != HUGE_VAL && linear.Derivatives(t - fineStep, slopeBefore, curvature) &&
        linear.Derivatives(t + fineStep, slopeAfter, curvature) && slopeBefore < 0.0 && slopeAfter > 0.0 &&
        linear.Minimum(t - fineStep, t + fineStep, t, found, LooseAngle))
    {
      keep(found, t - fineStep, t + fineStep, 1);
      return;
    }
    double cost;
    const double refined = circle.Refine(t, fineStep, cost);
    if (cost == HUGE_VAL) return;
    minima[count++] = Minimum{circle.At(refined), std::sqrt(cost), refined, refined, refined, 0};
    bestPixels = std::min(bestPixels, std::sqrt(cost));
  };
  for (int k = 0; k < CircleSamples && count < MaxCircleMinima + 1; k += stride)
  {
    const double here = costs[k], before = costs[(k + CircleSamples - stride) % CircleSamples],
                 after = costs[(k + stride) % CircleSamples];
    if (here == HUGE_VAL || !(here < before) || !(here <= after)) continue;
    if (stride == 1)
    {
      refineFine(k, before, after);
      continue;
    }
    // The fine samples between the coarse neighbours, for the minima the dip holds; on into the next coarse
    // interval on a side where they still fall there (two minima a little more than a coarse step apart, the
    // coarse samples on either side of the maximum between them).
    double window[4 * CoarseStride + 1];
    int from = CoarseStride, to = 3 * CoarseStride;
    auto fine = [&](int i) {
      const int j = ((k - 2 * CoarseStride + i) % CircleSamples + CircleSamples) % CircleSamples;
      window[i] = j % CoarseStride == 0 ? costs[j] : linear.CostAt(table.Cos[j], table.Sin[j]);
    };
    for (int i = from; i <= to; i++) fine(i);
    if (window[from] != HUGE_VAL && window[from] < window[from + 1])
    {
      from = 0;
      for (int i = 0; i < CoarseStride; i++) fine(i);
    }
    if (window[to] != HUGE_VAL && window[to] < window[to - 1])
    {
      to = 4 * CoarseStride;
      for (int i = 3 * CoarseStride + 1; i <= to; i++) fine(i);
    }
    for (int i = from + 1; i < to && count < MaxCircleMinima + 1; i++)
    {
      if (window[i] == HUGE_VAL || !(window[i] < window[i - 1]) || !(window[i] <= window[i + 1])) continue;
      refineFine(k - 2 * CoarseStride + i, window[i - 1], window[i + 1]);
    }
  }
  if (count == 0) return QORProjectCannot;
  const Minimum* chosen = nullptr;
  for (int i = 0; i < count; i++)
  {
    if (!(minima[i].Pixels <= bestPixels + QORCircleTiePixels)) continue;
    const double toHint = minima[i].Point.DistanceTo(expected);
    if (toHint < bestToHint)
    {
      bestToHint = toHint;
      chosen = &minima[i];
    }
  }
  if (!chosen) return QORProjectCannot;
  QORMathPoint best = chosen->Point;
  double finished;
  if (chosen->Loose && linear.Minimum(chosen->A, chosen->B, chosen->T, finished))
    best = center + (first * std::cos(finished) + second * std::sin(finished)) * radius;

  return answer(best);
}

QORProjectStatus QORProjectCursorOnCircle(const QORRay& ray, const QORScreenSight& sight, const QORMathLine& axis,
                                          const QORMathPoint& grabbed, const QORMathPoint& hint, QORMathPoint& result)
{
  return QORCursorOnCircle(axis, grabbed).Project(ray, sight, hint, result);
}

QORProjectStatus QORProjectCursorOnLine(const QORRay& ray, const QORScreenSight& sight, const QORMathLine& line,
                                        QORMathPoint& result)
{
  ScreenImage image;
  QORMathVector u;
  if (!image.Init(ray, sight) || !line.GetOrigin().IsFinite() || !Unit(line.GetDirection(), u)) return QORProjectCannot;
  // The line is drawn as q(t) = (A + t B) / (D0 + t Du) (parallel: A + t B), the cursor at c.
  const QORMathVector rel = line.GetOrigin() - image.Eye();
  double ax, ay, bx, by;
  image.Plane(rel, ax, ay);
  image.Plane(u, bx, by);
  const double cx = image.CursorX(), cy = image.CursorY();
  const unsigned char perspective = image.IsPerspective();
  const double d0 = perspective ? rel * image.Sight() : 1.0, du = perspective ? u * image.Sight() : 0.0;
  const double minDepth = 1.0e-9 * (1.0 + rel.Norm());
  if (!(d0 > minDepth)) return QORProjectCannot;
  // Where the line's origin is drawn and which way the image runs from there.
  const double qx = ax / d0, qy = ay / d0;
  const double wx = (bx * d0 - ax * du) / (d0 * d0), wy = (by * d0 - ay * du) / (d0 * d0);
  const double w2 = wx * wx + wy * wy;
  // End-on: the image moves less than a hundredth of a pixel over a hundred pixels' worth of line.
  const double pixelsPerUnitThere = image.PixelsPerUnit() / d0;
  if (!(std::sqrt(w2) > 1.0e-4 * pixelsPerUnitThere)) return QORProjectCannot;
  const double lambda = ((cx - qx) * wx + (cy - qy) * wy) / w2;
  const double fx = qx + lambda * wx, fy = qy + lambda * wy;
  // The point drawn at the foot: (A + t B) = f (D0 + t Du).
  const double mx = bx - fx * du, my = by - fy * du;
  const double m2 = mx * mx + my * my;
  if (!(m2 > 0.0)) return QORProjectCannot; // the foot is the vanishing point
  const double t = ((fx * d0 - ax) * mx + (fy * d0 - ay) * my) / m2;
  // A foot beyond the vanishing point is drawn by no point in front of the eye.
  if (perspective && !(d0 + t * du > minDepth)) return QORProjectCannot;
  return Answer(line.GetOrigin() + u * t, result) ? QORProjectOk : QORProjectCannot;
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
