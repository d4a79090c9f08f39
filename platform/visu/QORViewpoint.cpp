#include "visu/QORViewpoint.h"
#include <atomic>
#include <cmath>

QOR_DEFINE_METACLASS(QOR3DViewpoint, QORBaseUnknown, "QORNull", QOR_HOST_LIBRARY)

namespace
{
const double DefaultTanHalfFov = 0.41421356237309503; // tan(22.5 deg): a 45 degree vertical field of view
// Generations are counted for the whole process, so that no two states of any viewpoints share one.
std::atomic<unsigned long long> gGeneration{0};

inline QORMathVector Widen(const QORMathVectorf& v) { return QORMathVector(v.x, v.y, v.z); }

inline QORMathDirectionf Narrow(const QORMathVector& v)
{
  return QORMathDirectionf(static_cast<float>(v.GetX()), static_cast<float>(v.GetY()), static_cast<float>(v.GetZ()));
}

// Rodrigues rotation of v about the unit axis a.
QORMathVector Rotate(const QORMathVector& v, const QORMathVector& a, double angle)
{
  double c = std::cos(angle), s = std::sin(angle);
  return v * c + (a ^ v) * s + a * ((a * v) * (1.0 - c));
}
} // namespace

QOR3DViewpoint::QOR3DViewpoint()
  : _Active(1),
    _Eye(0.f, 0.f, 300.f),
    _Sight(0.f, 0.f, -1.f),
    _Up(0.f, 1.f, 0.f),
    _Right(1.f, 0.f, 0.f),
    _Projection(Perspective),
    _TanHalfFov(DefaultTanHalfFov),
    _HalfHeight(100.0),
    _Matrix(),
    _Stretch(1.f),
    _Target(0.0, 0.0, 0.0),
    _MinHalfHeight(1.0e-2),
    _MaxHalfHeight(1.0e7),
    _Generation(0)
{
  Touch();
}

void QOR3DViewpoint::Touch() { _Generation = gGeneration.fetch_add(1, std::memory_order_relaxed) + 1; }

QOR3DViewpoint::~QOR3DViewpoint() {}

float QOR3DViewpoint::GetProjectionFactor() const
{
  return static_cast<float>(_Projection == Perspective ? _TanHalfFov : _HalfHeight);
}

float QOR3DViewpoint::ComputeScreenRatio(int width, int height, float mmPerSupportUnit, float pixelAspect) const
{
  (void)pixelAspect; // non-square pixels are the stretch ratio's business
  if (width <= 0 || height <= 0 || !(mmPerSupportUnit > 0.f) || !std::isfinite(mmPerSupportUnit)) return 0.f;
  // Perspective: the depth D is the distance along the sight, so the field of view belongs in the ratio.
  // Parallel: D already holds the visible half height (scaling x projection factor).
  double numerator = (_Projection == Perspective) ? 2.0 * _TanHalfFov : 2.0;
  return static_cast<float>(numerator / (static_cast<double>(height) * mmPerSupportUnit));
}

long QOR3DViewpoint::SetCamera(const QORMathPoint& eye, const QORMathVector& sight, const QORMathVector& up)
{
  Touch();
  if (!eye.IsFinite() || !sight.IsFinite() || !up.IsFinite()) return E_FAIL;
  QORMathVector s = sight;
  if (s.Normalize() != S_OK) return E_FAIL;
  QORMathVector u = up - s * (up * s);
  // Up within a hair of the sight leaves no screen plane.
  if (u.Norm() <= 1.0e-9 * up.Norm() || u.Normalize() != S_OK) return E_FAIL;
  QORMathVector r = s ^ u;
  _Eye = QORMathPointf(eye);
  _Sight = Narrow(s);
  _Up = Narrow(u);
  _Right = Narrow(r);
  return S_OK;
}

long QOR3DViewpoint::SetFieldOfView(double verticalRadians)
{
  Touch();
  if (!std::isfinite(verticalRadians) || verticalRadians <= 1.0e-6 || verticalRadians >= QORPI - 1.0e-6) return E_FAIL;
  _TanHalfFov = std::tan(verticalRadians / 2.0);
  return S_OK;
}

long QOR3DViewpoint::SetParallelHalfHeight(double halfHeight)
{
  Touch();
  if (!std::isfinite(halfHeight) || !(halfHeight > 0.0)) return E_FAIL;
  _HalfHeight = halfHeight;
  return S_OK;
}

long QOR3DViewpoint::SetStretchRatio(float k)
{
  Touch();
  if (!std::isfinite(k) || !(k > 0.f)) return E_FAIL;
  _Stretch = k;
  return S_OK;
}

long QOR3DViewpoint::Zoom(double factor, unsigned char* clamped)
{
  Touch();
  if (clamped) *clamped = 0;
  if (!std::isfinite(factor) || !(factor > 0.0)) return E_FAIL;
  unsigned char held = 0;
  // Within the limits the step is the factor itself, to the bit: recorded sessions replay as they were.
  factor = ClampZoomFactor(factor, held);
  if (clamped) *clamped = held;
  if (factor == 1.0) return S_OK;
  if (_Projection == Perspective)
  {
    QORMathPoint eye = _Eye.ToDouble();
    QORMathVector toEye = eye - _Target;
    QORMathPoint newEye = _Target + toEye / factor;
    if (!newEye.IsFinite() || (newEye - _Target).Norm() <= MinPerspectiveDepth) return E_FAIL;
    _Eye = QORMathPointf(newEye);
  }
  else
  {
    double h = _HalfHeight / factor;
    if (!std::isfinite(h) || !(h > 0.0)) return E_FAIL;
    _HalfHeight = h;
  }
  return S_OK;
}

double QOR3DViewpoint::GetTargetHalfHeight() const
{
  if (_Projection == Parallel) return _HalfHeight * _Matrix.GetScaling();
  QORMathVector toTarget = _Target - _Eye.ToDouble();
  double depth = toTarget * Widen(_Sight);
  if (!(depth > MinPerspectiveDepth)) depth = toTarget.Norm();
  return depth * _TanHalfFov;
}

long QOR3DViewpoint::SetZoomLimits(double minimumHalfHeight, double maximumHalfHeight)
{
  if (!std::isfinite(minimumHalfHeight) || !std::isfinite(maximumHalfHeight) || !(minimumHalfHeight > 0.0) ||
      minimumHalfHeight > maximumHalfHeight)
    return E_FAIL;
  _MinHalfHeight = minimumHalfHeight;
  _MaxHalfHeight = maximumHalfHeight;
  return S_OK;
}

double QOR3DViewpoint::ClampZoomFactor(double factor, unsigned char& clamped) const
{
  clamped = 0;
  double h = GetTargetHalfHeight();
  if (!std::isfinite(h) || !(h > 0.0)) return factor; // nothing to measure against: the step decides alone
  double next = h / factor;
  if (next < _MinHalfHeight)
  {
    clamped = 1;
    // Already at (or, set from outside, past) the limit: a step further in does nothing.
    return h <= _MinHalfHeight ? 1.0 : h / _MinHalfHeight;
  }
  if (next > _MaxHalfHeight || !std::isfinite(next))
  {
    clamped = 1;
    return h >= _MaxHalfHeight ? 1.0 : h / _MaxHalfHeight;
  }
  return factor;
}

void QOR3DViewpoint::ApplyZoom(double factor, const QORMathPoint& about)
{
  Touch();
  QORMathPoint eye = _Eye.ToDouble();
  if (_Projection == Perspective)
  {
    // A homothety about the fixed point: every ray through it keeps its direction, so it keeps its pixel.
    _Eye = QORMathPointf(about + (eye - about) / factor);
    _Target = about + (_Target - about) / factor;
    return;
  }
  // Parallel: the half height shrinks and the view slides so that the fixed point keeps its screen offset.
  QORMathVector s = Widen(_Sight);
  s.Normalize();
  QORMathVector offset = about - eye;
  offset = offset - s * (offset * s);
  QORMathVector move = offset * (1.0 - 1.0 / factor);
  _HalfHeight /= factor;
  _Eye = QORMathPointf(eye + move);
  _Target = _Target + move;
}

long QOR3DViewpoint::ZoomAt(double factor, double x, double y, int width, int height, unsigned char* clamped)
{
  Touch();
  if (clamped) *clamped = 0;
  if (!std::isfinite(factor) || !(factor > 0.0) || !std::isfinite(x) || !std::isfinite(y) || width <= 0 || height <= 0)
    return E_FAIL;
  QORMathPoint origin;
  QORMathVector direction;
  if (GetRay(x, y, width, height, origin, direction) != S_OK) return E_FAIL;
  QORMathVector s = Widen(_Sight);
  s.Normalize();
  QORMathPoint eye = _Eye.ToDouble();
  double targetDepth = (_Target - eye) * s;
  if (_Projection == Perspective && !(targetDepth > MinPerspectiveDepth)) return Zoom(factor, clamped);
  // The plane through the target facing the viewer; the ray always crosses it (its direction has a positive
  // component along the sight, the plane lies ahead in perspective).
  double along = direction * s;
  if (!(along > 0.0)) return E_FAIL;
  QORMathPoint fixedPoint = origin + direction * (((_Target - origin) * s) / along);
  if (!fixedPoint.IsFinite()) return E_FAIL;
  unsigned char held = 0;
  factor = ClampZoomFactor(factor, held);
  if (clamped) *clamped = held;
  if (factor == 1.0) return S_OK;
  ApplyZoom(factor, fixedPoint);
  return S_OK;
}

double QOR3DViewpoint::MaxTurntableElevation() { return 89.0 * QORDegreeToRadian; }

long QOR3DViewpoint::Turntable(double yawRadians, double pitchRadians, unsigned char* clamped)
{
  Touch();
  if (clamped) *clamped = 0;
  if (!std::isfinite(yawRadians) || !std::isfinite(pitchRadians)) return E_FAIL;
  QORMathVector s = Widen(_Sight), u = Widen(_Up);
  s.Normalize();
  // The heading: the sight's horizontal part, or, looking straight up or down, the up direction (which points
  // away from the viewer looking down, towards it looking up).
  double hx = s.GetX(), hy = s.GetY();
  if (std::hypot(hx, hy) < 1.0e-6)
  {
    double sign = s.GetZ() < 0.0 ? 1.0 : -1.0;
    hx = sign * u.GetX();
    hy = sign * u.GetY();
    if (std::hypot(hx, hy) < 1.0e-12)
    {
      hx = 0.0;
      hy = 1.0;
    }
  }
  double heading = std::atan2(hy, hx) + yawRadians;
  double sz = s.GetZ() > 1.0 ? 1.0 : (s.GetZ() < -1.0 ? -1.0 : s.GetZ());
  double elevation = std::asin(sz) + pitchRadians;
  const double limit = MaxTurntableElevation();
  if (elevation > limit || elevation < -limit)
  {
    // Only a pitch that pushes past the limit counts as held; a camera set steeper from outside is brought in.
    if (clamped && pitchRadians != 0.0) *clamped = 1;
    elevation = elevation > limit ? limit : -limit;
  }
  double ce = std::cos(elevation), se = std::sin(elevation), ch = std::cos(heading), sh = std::sin(heading);
  QORMathVector sight(ce * ch, ce * sh, se);
  QORMathVector up(-se * ch, -se * sh, ce);
  QORMathVector toTarget = _Target - _Eye.ToDouble();
  double distance = toTarget.Norm();
  if (!(distance > MinPerspectiveDepth)) distance = MinPerspectiveDepth * 2.0;
  return SetCamera(_Target - sight * distance, sight, up);
}

long QOR3DViewpoint::SetProjectionKeepingSize(int type)
{
  Touch();
  type = (type == Perspective) ? Perspective : Parallel;
  if (type == _Projection) return S_OK;
  double half = GetTargetHalfHeight();
  if (!std::isfinite(half) || !(half > 0.0)) return E_FAIL;
  if (type == Parallel)
  {
    double scaling = _Matrix.GetScaling();
    if (!(scaling > 0.0)) return E_FAIL;
    _HalfHeight = half / scaling;
  }
  else
  {
    QORMathVector s = Widen(_Sight);
    s.Normalize();
    QORMathPoint eye = _Eye.ToDouble();
    double depth = (_Target - eye) * s;
    double wanted = half / _TanHalfFov;
    QORMathPoint newEye = eye + s * (depth - wanted);
    if (!newEye.IsFinite()) return E_FAIL;
    _Eye = QORMathPointf(newEye);
  }
  _Projection = type;
  return S_OK;
}

long QOR3DViewpoint::FitAll(const QORMathPoint& center, double radius, int width, int height, unsigned char* clamped)
{
  Touch();
  if (clamped) *clamped = 0;
  if (!center.IsFinite() || !std::isfinite(radius) || radius < 0.0 || width <= 0 || height <= 0) return E_FAIL;
  QORMathVector s = Widen(_Sight);
  s.Normalize();
  double half = GetTargetHalfHeight();
  if (radius > 0.0)
  {
    // The visible half extents at the target are half / stretch vertically and half x w / h across: the
    // smaller of the two must hold the radius.
    double across = static_cast<double>(width) / static_cast<double>(height);
    double upright = 1.0 / _Stretch;
    double narrow = across < upright ? across : upright;
    if (_Projection == Perspective)
    {
      // The sphere touches the cone of that half angle, which reaches a little beyond its silhouette.
      double tanHalf = _TanHalfFov * narrow;
      half = radius / std::sin(std::atan(tanHalf)) * _TanHalfFov;
    }
    else half = radius / narrow;
  }
  if (!std::isfinite(half) || !(half > 0.0)) return E_FAIL;
  unsigned char held = 0;
  if (half < _MinHalfHeight)
  {
    half = _MinHalfHeight;
    held = 1;
  }
  if (half > _MaxHalfHeight)
  {
    half = _MaxHalfHeight;
    held = 1;
  }
  double depth = half / _TanHalfFov;
  if (_Projection == Parallel)
  {
    double scaling = _Matrix.GetScaling();
    if (!(scaling > 0.0)) return E_FAIL;
    _HalfHeight = half / scaling;
    // The eye stands where a switch to perspective would put it, and never inside the sphere.
    if (depth < 2.0 * radius) depth = 2.0 * radius;
  }
  QORMathPoint eye = center - s * depth;
  if (!eye.IsFinite()) return E_FAIL;
  _Eye = QORMathPointf(eye);
  _Target = center;
  if (clamped) *clamped = held;
  return S_OK;
}

long QOR3DViewpoint::SetStandardView(int view)
{
  Touch();
  static const double r3 = 1.0 / std::sqrt(3.0);
  QORMathVector sight, up(0.0, 0.0, 1.0);
  switch (view)
  {
  case FrontView:
    sight = QORMathVector(0.0, 1.0, 0.0);
    break;
  case BackView:
    sight = QORMathVector(0.0, -1.0, 0.0);
    break;
  case LeftView:
    sight = QORMathVector(1.0, 0.0, 0.0);
    break;
  case RightView:
    sight = QORMathVector(-1.0, 0.0, 0.0);
    break;
  case TopView:
    sight = QORMathVector(0.0, 0.0, -1.0);
    up = QORMathVector(0.0, 1.0, 0.0);
    break;
  case BottomView:
    sight = QORMathVector(0.0, 0.0, 1.0);
    up = QORMathVector(0.0, -1.0, 0.0);
    break;
  case IsometricView:
    sight = QORMathVector(-r3, r3, -r3);
    break;
  default:
    return E_FAIL;
  }
  QORMathVector toTarget = _Target - _Eye.ToDouble();
  double distance = toTarget.Norm();
  if (!(distance > MinPerspectiveDepth)) distance = MinPerspectiveDepth * 2.0;
  return SetCamera(_Target - sight * distance, sight, up);
}

long QOR3DViewpoint::Pan(double dxPixels, double dyPixels, int width, int height)
{
  Touch();
  if (!std::isfinite(dxPixels) || !std::isfinite(dyPixels) || width <= 0 || height <= 0) return E_FAIL;
  QORMathPoint eye = _Eye.ToDouble();
  double depth = (_Target - eye) * Widen(_Sight);
  double ppm = PixelsPerModelUnit(depth > MinPerspectiveDepth ? depth : 1.0, height);
  if (!(ppm > 0.0)) return E_FAIL;
  // The scene follows the cursor: the camera moves the other way.
  QORMathVector move = Widen(_Right) * (-dxPixels / ppm) + Widen(_Up) * (dyPixels / (ppm * _Stretch));
  _Eye = QORMathPointf(eye + move);
  _Target = _Target + move;
  return S_OK;
}

long QOR3DViewpoint::Orbit(double yawRadians, double pitchRadians)
{
  Touch();
  if (!std::isfinite(yawRadians) || !std::isfinite(pitchRadians)) return E_FAIL;
  QORMathVector s = Widen(_Sight), u = Widen(_Up), r = Widen(_Right);
  QORMathVector toEye = _Eye.ToDouble() - _Target;
  // Yaw about the screen's up, then pitch about the (turned) right direction, both through the target.
  s = Rotate(s, u, yawRadians);
  r = Rotate(r, u, yawRadians);
  toEye = Rotate(toEye, u, yawRadians);
  s = Rotate(s, r, pitchRadians);
  u = Rotate(u, r, pitchRadians);
  toEye = Rotate(toEye, r, pitchRadians);
  return SetCamera(_Target + toEye, s, u);
}

long QOR3DViewpoint::Project(const QORMathPoint& p, int width, int height, double& x, double& y, double& depth) const
{
  x = y = depth = 0.0;
  if (!p.IsFinite() || width <= 0 || height <= 0) return E_FAIL;
  QORMathVector rel = p - _Eye.ToDouble();
  double d = rel * Widen(_Sight);
  double ppm = PixelsPerModelUnit(d, height);
  if (!(ppm > 0.0)) return E_FAIL;
  double sx = width / 2.0 + (rel * Widen(_Right)) * ppm;
  double sy = height / 2.0 - _Stretch * (rel * Widen(_Up)) * ppm;
  if (!std::isfinite(sx) || !std::isfinite(sy)) return E_FAIL;
  x = sx;
  y = sy;
  depth = d;
  return S_OK;
}

long QOR3DViewpoint::GetRay(double x, double y, int width, int height, QORMathPoint& origin,
                            QORMathVector& direction) const
{
  if (!std::isfinite(x) || !std::isfinite(y) || width <= 0 || height <= 0) return E_FAIL;
  QORMathVector s = Widen(_Sight), u = Widen(_Up), r = Widen(_Right);
  QORMathPoint eye = _Eye.ToDouble();
  double ppm = PixelsPerModelUnit(1.0, height);
  if (!(ppm > 0.0)) return E_FAIL;
  double dx = (x - width / 2.0) / ppm;
  double dy = (height / 2.0 - y) / (ppm * _Stretch);
  if (_Projection == Perspective)
  {
    QORMathVector d = s + r * dx + u * dy;
    if (d.Normalize() != S_OK) return E_FAIL;
    origin = eye;
    direction = d;
  }
  else
  {
    origin = eye + r * dx + u * dy;
    direction = s;
    direction.Normalize(); // the float sight is a hair off unit length
  }
  return S_OK;
}
