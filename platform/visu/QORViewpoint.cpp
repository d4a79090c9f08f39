#include "visu/QORViewpoint.h"

#include <cmath>

QOR_DEFINE_METACLASS(QOR3DViewpoint, QORBaseUnknown, "QORNull", QOR_HOST_LIBRARY)

namespace
{
const double DefaultTanHalfFov = 0.41421356237309503; // tan(22.5 deg): a 45 degree vertical field of view
const double MinPerspectiveDepth = 1.0e-6;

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
}

QOR3DViewpoint::QOR3DViewpoint()
  : _Active(1), _Eye(0.f, 0.f, 300.f), _Sight(0.f, 0.f, -1.f), _Up(0.f, 1.f, 0.f), _Right(1.f, 0.f, 0.f),
    _Projection(Perspective), _TanHalfFov(DefaultTanHalfFov), _HalfHeight(100.0), _Matrix(), _Stretch(1.f),
    _Target(0.0, 0.0, 0.0)
{
}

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
  if (!std::isfinite(verticalRadians) || verticalRadians <= 1.0e-6 || verticalRadians >= QORPI - 1.0e-6) return E_FAIL;
  _TanHalfFov = std::tan(verticalRadians / 2.0);
  return S_OK;
}

long QOR3DViewpoint::SetParallelHalfHeight(double halfHeight)
{
  if (!std::isfinite(halfHeight) || !(halfHeight > 0.0)) return E_FAIL;
  _HalfHeight = halfHeight;
  return S_OK;
}

long QOR3DViewpoint::SetStretchRatio(float k)
{
  if (!std::isfinite(k) || !(k > 0.f)) return E_FAIL;
  _Stretch = k;
  return S_OK;
}

long QOR3DViewpoint::Zoom(double factor)
{
  if (!std::isfinite(factor) || !(factor > 0.0)) return E_FAIL;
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

long QOR3DViewpoint::Pan(double dxPixels, double dyPixels, int width, int height)
{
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
  if (!std::isfinite(yawRadians) || !std::isfinite(pitchRadians)) return E_FAIL;
  QORMathVector s = Widen(_Sight), u = Widen(_Up), r = Widen(_Right);
  QORMathVector toEye = _Eye.ToDouble() - _Target;
  // Yaw about the screen's up, then pitch about the (turned) right direction, both through the target.
  s = Rotate(s, u, yawRadians); r = Rotate(r, u, yawRadians); toEye = Rotate(toEye, u, yawRadians);
  s = Rotate(s, r, pitchRadians); u = Rotate(u, r, pitchRadians); toEye = Rotate(toEye, r, pitchRadians);
  return SetCamera(_Target + toEye, s, u);
}

double QOR3DViewpoint::PixelsPerModelUnit(double depth, int height) const
{
  if (height <= 0) return 0.0;
  if (_Projection == Perspective)
  {
    if (!(depth > MinPerspectiveDepth)) return 0.0;
    return height / (2.0 * depth * _TanHalfFov);
  }
  double half = _HalfHeight * _Matrix.GetScaling();
  if (!(half > 0.0) || !std::isfinite(half)) return 0.0;
  return height / (2.0 * half);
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
  x = sx; y = sy; depth = d;
  return S_OK;
}

long QOR3DViewpoint::GetRay(double x, double y, int width, int height, QORMathPoint& origin, QORMathVector& direction) const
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
