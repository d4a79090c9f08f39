#ifndef QORViewpoint_h
#define QORViewpoint_h

// A 3D viewpoint: a camera (eye, sight, up, right), a perspective or parallel projection, a zoom, and a stretch
// ratio for supports whose pixels are not square. Screen coordinates are pixels from the top-left corner of the
// support, y downwards.
//
// Projection: a point P at depth D = (P - E).S maps to
//   x = w/2 + (P - E).X * ppm(D),   y = h/2 - k * (P - E).Y * ppm(D)
// where ppm(D) is the pixels per model unit at that depth (h / (2 D tan(fov/2)) in perspective,
// h / (2 halfHeight scaling) in parallel, scaling being the matrix's GetScaling) and k the stretch ratio (the
// vertical magnification of the support). The default camera looks down -Z from (0, 0, 300) at the origin,
// with Y up and a 45 degree vertical field of view.

#include "objectmodel/QORBaseUnknown.h"
#include "math/QORMath.h"

class QOR_PLATFORM_EXPORT QORSupport
{
public:
  QORSupport(int width = 800, int height = 600) : _Width(width), _Height(height) {}
  int GetWidth() const { return _Width; }
  int GetHeight() const { return _Height; }
  // The third value of the screen ratio: the support's pixel aspect (kept for the ratio's signature; the
  // viewpoint's stretch ratio carries non-square pixels).
  float GetPixelAspect() const { return _PixelAspect; }
  float GetDisplayScaleFactor() const { return _DisplayScaleFactor; }
  float GetDotsPerInch() const { return _Dpi; }
  void SetSize(int width, int height) { if (width > 0 && height > 0) { _Width = width; _Height = height; } }
  // A zero, negative or non-finite value is refused: the screen unit would become 0 or infinite.
  void SetDotsPerInch(float dpi) { if (dpi > 0.f && std::isfinite(dpi)) _Dpi = dpi; }
  void SetDisplayScaleFactor(float f) { if (f > 0.f && std::isfinite(f)) _DisplayScaleFactor = f; }

private:
  int _Width, _Height;
  float _PixelAspect = 1.f;
  float _DisplayScaleFactor = 1.f;
  float _Dpi = 96.f;
};

class QOR_PLATFORM_EXPORT QOR3DViewpoint : public QORBaseUnknown
{
  QOR_DECLARE_METACLASS(QOR3DViewpoint)
public:
  enum ProjectionType { Parallel = 0, Perspective = 1 };

  QOR3DViewpoint();
  virtual ~QOR3DViewpoint();

  unsigned char IsActive() const { return _Active; }
  void SetActive(unsigned char active) { _Active = active; }

  QORMathPointf GetEyePoint() const { return _Eye; }
  QORMathDirectionf GetSightDirection() const { return _Sight; }
  QORMathDirectionf GetUpDirection() const { return _Up; }
  QORMathDirectionf GetRightDirection() const { return _Right; }
  // Perspective: tan of half the vertical field of view. Parallel: half the visible height in model units at
  // scaling 1.
  float GetProjectionFactor() const;
  int GetProjectionType() const { return _Projection; }
  const QOR4x4Matrix& GetMatrix() const { return _Matrix; }
  float StretchRatio() const { return _Stretch; }

  // Model length of one millimetre on screen at unit depth (perspective) or at unit depth factor (parallel):
  // multiplied by the depth D of the screen-scale rule it gives the model length of one screen unit.
  float ComputeScreenRatio(int width, int height, float mmPerSupportUnit, float pixelAspect) const;

  // Camera set-up. Degenerate input (a zero or non-finite vector, sight parallel to up) is refused with E_FAIL
  // and leaves the camera as it was.
  long SetCamera(const QORMathPoint& eye, const QORMathVector& sight, const QORMathVector& up);
  void SetProjectionType(int type) { _Projection = (type == Perspective) ? Perspective : Parallel; }
  long SetFieldOfView(double verticalRadians);
  long SetParallelHalfHeight(double halfHeight);
  long SetStretchRatio(float k);
  // A matrix with a non-finite entry is refused.
  void SetMatrix(const QOR4x4Matrix& m)
  {
    for (int r = 0; r < 4; r++)
      for (int c = 0; c < 4; c++)
        if (!std::isfinite(m.Get(r, c))) return;
    _Matrix = m;
  }
  // The point the camera turns about and zooms towards; a non-finite one is refused.
  void SetTarget(const QORMathPoint& target) { if (target.IsFinite()) _Target = target; }
  QORMathPoint GetTarget() const { return _Target; }

  // View operations for the apps. Zoom > 1 brings the scene closer.
  long Zoom(double factor);
  long Pan(double dxPixels, double dyPixels, int width, int height);
  long Orbit(double yawRadians, double pitchRadians);

  // Screen mapping on a support of width x height pixels. Project answers E_FAIL for a point at or behind the
  // eye in perspective.
  long Project(const QORMathPoint& p, int width, int height, double& x, double& y, double& depth) const;
  // The ray under a pixel: origin on the near side, unit direction into the scene.
  long GetRay(double x, double y, int width, int height, QORMathPoint& origin, QORMathVector& direction) const;
  // Pixels per model unit at depth D (parallel: whatever the depth).
  double PixelsPerModelUnit(double depth, int height) const;

private:
  unsigned char _Active;
  QORMathPointf _Eye;
  QORMathDirectionf _Sight, _Up, _Right;
  int _Projection;
  double _TanHalfFov;
  double _HalfHeight;
  QOR4x4Matrix _Matrix;
  float _Stretch;
  QORMathPoint _Target;
};

#endif
