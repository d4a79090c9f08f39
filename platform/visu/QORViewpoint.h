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
  void SetSize(int width, int height)
  {
    if (width > 0 && height > 0)
    {
      _Width = width;
      _Height = height;
    }
  }
  // A zero, negative or non-finite value is refused: the screen unit would become 0 or infinite.
  void SetDotsPerInch(float dpi)
  {
    if (dpi > 0.f && std::isfinite(dpi)) _Dpi = dpi;
  }
  void SetDisplayScaleFactor(float f)
  {
    if (f > 0.f && std::isfinite(f)) _DisplayScaleFactor = f;
  }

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
  void SetProjectionType(int type)
  {
    Touch();
    _Projection = (type == Perspective) ? Perspective : Parallel;
  }
  long SetFieldOfView(double verticalRadians);
  long SetParallelHalfHeight(double halfHeight);
  long SetStretchRatio(float k);
  // A matrix with a non-finite entry is refused.
  void SetMatrix(const QOR4x4Matrix& m)
  {
    for (int r = 0; r < 4; r++)
      for (int c = 0; c < 4; c++)
        if (!std::isfinite(m.Get(r, c))) return;
    Touch();
    _Matrix = m;
  }
  // The point the camera turns about and zooms towards; a non-finite one is refused.
  void SetTarget(const QORMathPoint& target)
  {
    if (target.IsFinite()) _Target = target;
  }
  QORMathPoint GetTarget() const { return _Target; }

  // View operations for the apps. Zoom > 1 brings the scene closer: perspective moves the eye towards the
  // target, parallel shrinks the half height. A zero, negative or non-finite factor is refused with E_FAIL; a
  // step past a zoom limit stops at the limit and still answers S_OK, with *clamped (when given) set to 1.
  long Zoom(double factor, unsigned char* clamped = nullptr);
  long Pan(double dxPixels, double dyPixels, int width, int height);
  // Yaw about the screen's up, then pitch about the screen's right, through the target (a free orbit: the
  // scenarios' "camera orbit" step).
  long Orbit(double yawRadians, double pitchRadians);

  // --- The operations of an interactive CAD camera ---
  //
  // The size at the target: half the visible height, in model units, on the plane through the target facing the
  // viewer (perspective: depth of the target x tan(fov/2); parallel: half height x the matrix's scaling). The
  // zoom limits bound it; both projections share them, so a projection switch never escapes them.
  double GetTargetHalfHeight() const;
  // Refused (E_FAIL, nothing changed) unless 0 < minimum <= maximum, both finite. Defaults: 1e-2 and 1e7 (the
  // eye is held in floats: much closer in, a point no longer holds still under the cursor).
  long SetZoomLimits(double minimumHalfHeight, double maximumHalfHeight);
  void GetZoomLimits(double& minimumHalfHeight, double& maximumHalfHeight) const
  {
    minimumHalfHeight = _MinHalfHeight;
    maximumHalfHeight = _MaxHalfHeight;
  }

  // Zoom about the pixel (x, y): the point under it on the plane through the target facing the viewer stays
  // under it; the target moves with the zoom. Limits and refusals as Zoom. A target at or behind the eye leaves
  // no such plane: the zoom is then about the target, as Zoom.
  long ZoomAt(double factor, double x, double y, int width, int height, unsigned char* clamped = nullptr);

  // Turntable orbit about the target: yaw turns about the world's vertical, +Z (positive counter-clockwise seen
  // from above), pitch tilts about the screen's right (positive raises the sight). The horizon stays level: the
  // camera comes out upright (right horizontal, up towards +Z, any roll dropped) and looking at the target from
  // its current distance. The sight's elevation is held within MaxTurntableElevation of the horizontal (short of
  // the poles, where the vertical would turn on the screen); *clamped (when given) says a pitch was held there.
  // A camera looking straight up or down is read through its up direction. Non-finite angles: E_FAIL.
  static double MaxTurntableElevation(); // 89 degrees, in radians
  long Turntable(double yawRadians, double pitchRadians, unsigned char* clamped = nullptr);

  // Switches the projection keeping the size of what is at the target: perspective to parallel takes the half
  // height depth x tan(fov/2); parallel to perspective moves the eye along the sight to the depth half height /
  // tan(fov/2). The same projection again changes nothing. A perspective target at or behind the eye keeps its
  // distance as depth.
  long SetProjectionKeepingSize(int type);

  // Frames the sphere (center, radius) on a width x height support keeping the view direction: the target goes
  // to the centre and the sphere just touches the nearer pair of the view's edges (the caller adds any margin to
  // the radius). A radius of 0 only recentres. Negative or non-finite input: E_FAIL, nothing changed. The zoom
  // limits hold (*clamped when they did).
  long FitAll(const QORMathPoint& center, double radius, int width, int height, unsigned char* clamped = nullptr);

  // The standard views, Z up: front looks along +Y, back along -Y, left along +X, right along -X (each with Z up
  // on screen), top looks down -Z and bottom up +Z (both with X to the right), isometric looks from the
  // front-right-top corner (along (-1, 1, -1)) with Z up. The target, its distance and the zoom stay; an unknown
  // view is refused.
  enum StandardView { FrontView = 0, BackView, LeftView, RightView, TopView, BottomView, IsometricView };
  long SetStandardView(int view);

  // Screen mapping on a support of width x height pixels. Project answers E_FAIL for a point at or behind the
  // eye in perspective.
  long Project(const QORMathPoint& p, int width, int height, double& x, double& y, double& depth) const;
  // The ray under a pixel: origin on the near side, unit direction into the scene.
  long GetRay(double x, double y, int width, int height, QORMathPoint& origin, QORMathVector& direction) const;
  // Pixels per model unit at depth D (parallel: whatever the depth). Inline: a render asks for every point.
  double PixelsPerModelUnit(double depth, int height) const
  {
    if (height <= 0) return 0.0;
    if (_Projection == Perspective)
    {
      if (!(depth > MinPerspectiveDepth)) return 0.0;
      return height / (2.0 * depth * _TanHalfFov);
    }
    const double half = _HalfHeight * _Matrix.GetScaling();
    if (!(half > 0.0) || !std::isfinite(half)) return 0.0;
    return height / (2.0 * half);
  }
  // Nearer the eye than this, a perspective point is not drawn.
  static constexpr double MinPerspectiveDepth = 1.0e-6;

  // A number that changes whenever the camera may have (any call that can move, turn or zoom it, or change its
  // projection, matrix or stretch), unique to this viewpoint's state in the process: a render that projected
  // with this number and this viewpoint knows the camera it read is still current.
  unsigned long long GetGeneration() const { return _Generation; }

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
  double _MinHalfHeight, _MaxHalfHeight;

  // The zoom factor that a step of factor may take within the limits (factor itself when it stays within them).
  double ClampZoomFactor(double factor, unsigned char& clamped) const;
  void ApplyZoom(double factor, const QORMathPoint& about);
  // A new generation, before the camera changes.
  void Touch();
  unsigned long long _Generation;
};

#endif
