#include "primitives/QORSurfacic3DRotatorArrowGP.h"

#include "QORSurfacicManipulatorsExport.h"
#include "primitives/QORSurfacicPrimitiveFrames.h"
#include "primitives/QORSurfacicScreenScale.h"
#include "visu/QORRender.h"

#include <cmath>

QOR_DEFINE_METACLASS(QORSurfacic3DRotatorArrowGP, QORSurfacic3DManipulatorArrowGP, "QORNull", QOR_SURFACIC_LIBRARY)

namespace
{
// What the copies of one arrow derive alike from their shared frame: the head base and the arc's points. Kept for
// the frame generation it was computed for.
struct ArcGeometry
{
  unsigned long Generation = 0;
  QORMathPoint HeadBase;
  QORMathVector HeadDirection;
  unsigned long PointsGeneration = 0;
  unsigned char PointsDrawn = 0; // 0: the arc is shorter than the head, or cannot be drawn
  float Points[3 * 101];
};

ArcGeometry& TheArcGeometry()
{
  static ArcGeometry geometry;
  return geometry;
}
} // namespace

QORSurfacic3DRotatorArrowGP::QORSurfacic3DRotatorArrowGP(const QORMathPoint& anchor, const QORMathLine& axis,
                                                         const double& angle, const unsigned char& showHeadBar,
                                                         const unsigned char& drawnWhenPicking, const int& mode)
  : QORSurfacic3DManipulatorArrowGP(anchor, showHeadBar, drawnWhenPicking, mode),
    _Axis(axis),
    _Angle(angle),
    _Center(),
    _Radius(0.0)
{
}

QORSurfacic3DRotatorArrowGP::~QORSurfacic3DRotatorArrowGP() = default;

void QORSurfacic3DRotatorArrowGP::Set(const QORMathPoint& anchor, const QORMathLine& axis, double angle,
                                      unsigned char showHeadBar, unsigned char drawnWhenPicking)
{
  ResetArrow(anchor, showHeadBar, drawnWhenPicking);
  _Axis = axis;
  _Angle = angle;
  _Center = QORMathPoint();
  _Radius = 0.0;
  _FrameGeneration = 0;
}

void QORSurfacic3DRotatorArrowGP::UpdateGeometry(QOR3DViewpoint* viewpoint)
{
  const QORSurfacicArcFrame frame = QORSurfacicArcFrame::Shared(_Anchor, _Axis, _Angle, viewpoint, _DrawnThrough);
  _FrameGeneration = frame.Generation;
  _Center = frame.Center;
  _Radius = frame.Radius;
  if (!BeginGeometry(frame.ScreenScale, frame.Valid)) return;
  _Tip = frame.Tip;
  ArcGeometry& shared = TheArcGeometry();
  if (frame.Generation != 0 && shared.Generation == frame.Generation)
  {
    _HeadBase = shared.HeadBase;
    _HeadDirection = shared.HeadDirection;
    return;
  }
  _HeadBase = frame.Turn(_Tip, -frame.Stretch * _HeadLength / _Radius);
  _HeadDirection = frame.Direction ^ (_HeadBase - _Center);
  if (_HeadDirection.Normalize() != S_OK) _HeadDirection = QORMathVector();
  shared.Generation = frame.Generation;
  shared.HeadBase = _HeadBase;
  shared.HeadDirection = _HeadDirection;
}

void QORSurfacic3DRotatorArrowGP::DrawShaft(QORRender* render)
{
  ArcGeometry& shared = TheArcGeometry();
  // The second style's copy draws the same arc as the first: its points are computed once.
  if (_FrameGeneration == 0 || shared.PointsGeneration != _FrameGeneration)
  {
    shared.PointsGeneration = 0;
    shared.PointsDrawn = ComputeArc(shared.Points);
    shared.PointsGeneration = _FrameGeneration;
  }
  if (shared.PointsDrawn) render->DrawPolyline(shared.Points, 101, 0);
}

unsigned char QORSurfacic3DRotatorArrowGP::ComputeArc(float* points) const
{
  if (!(_Radius > 0.0)) return 0;
  QORMathVector d = _Axis.GetDirection();
  if (d.Normalize() != S_OK) return 0;
  const QORMathVector a = _Anchor - _Center, b = _HeadBase - _Center, c = _Tip - _Center;
  // The head base lies behind the tip, so the head's angle is measured forwards from the base: on a circle only
  // a few screen units wide the head spans more than half a turn, and the short way round would be wrong.
  double headAngle = b.GetAngleTo(c, d);
  if (headAngle < 0.0) headAngle += 2.0 * QORPI;
  // The arc would be shorter than the head.
  if (std::fabs(_Angle) < headAngle) return 0;
  // The sweep is taken from the angle itself rather than from the angle between the two radii, which would take
  // the short way round for an arc above half a turn.
  const double phi = _Angle - headAngle;

  const QORMathVectorf e1 = QORMathVectorf(QORMathDirection(a));
  const QORMathVectorf n = QORMathVectorf(QORMathDirection(d));
  QORMathVectorf e2(n.y * e1.z - n.z * e1.y, n.z * e1.x - n.x * e1.z, n.x * e1.y - n.y * e1.x);
  const float e2n = e2.Norm();
  if (!(e2n > 0.f)) return 0;
  e2 = QORMathVectorf(e2.x / e2n, e2.y / e2n, e2.z / e2n);

  // One step of the 100 turned by an incremental rotation. The step is reduced to one turn first: a sweep of many
  // turns (an angle of 1e300) draws the same points as its remainder, and its hundredth would not fit a float.
  const double step = std::remainder(phi / 100.0, 2.0 * QORPI);
  if (!std::isfinite(step)) return 0;
  const double cs = std::cos(step), sn = std::sin(step);
  const QORMathPointf cf(_Center);
  double cosine = 1.0, sine = 0.0;
  for (int i = 0; i <= 100; ++i)
  {
    const double rc = _Radius * cosine, rs = _Radius * sine;
    points[3 * i] = static_cast<float>(cf.x + rc * e1.x + rs * e2.x);
    points[3 * i + 1] = static_cast<float>(cf.y + rc * e1.y + rs * e2.y);
    points[3 * i + 2] = static_cast<float>(cf.z + rc * e1.z + rs * e2.z);
    const double next = cosine * cs - sine * sn;
    sine = sine * cs + cosine * sn;
    cosine = next;
  }
  for (int i = 0; i < 3 * 101; ++i)
    if (!std::isfinite(points[i])) return 0;
  return 1;
}

void QORSurfacic3DRotatorArrowGP::DrawGuides(QORRender* render)
{
  QOR3DViewpoint* viewpoint = render->GetViewpoint();
  auto drawRadius = [&](const QORMathPoint& from, QORMathVector u) {
    if (u.Normalize() != S_OK) return;
    const QORMathPointf p0(from), p1(from + u * (GetStretchFactor(viewpoint, u) * _HeadLength));
    const float points[6] = {p0.x, p0.y, p0.z, p1.x, p1.y, p1.z};
    render->DrawLines(points, 2, 0, 0);
  };
  drawRadius(_Center, _Anchor - _Center);
  const QORMathPoint q = Projection(_Tip, _Axis);
  drawRadius(q, _Tip - q);
}
