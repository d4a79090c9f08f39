#include "primitives/QORSurfacic3DRotatorArrowGP.h"

#include "QORSurfacicManipulatorsExport.h"
#include "primitives/QORSurfacicPrimitiveFrames.h"
#include "primitives/QORSurfacicScreenScale.h"
#include "visu/QORRender.h"

#include <algorithm>
#include <cmath>
#include <cstring>

QOR_DEFINE_METACLASS(QORSurfacic3DRotatorArrowGP, QORSurfacic3DManipulatorArrowGP, "QORNull", QOR_SURFACIC_LIBRARY)

// The arc's points with what they were computed from (every input of ComputeArc), compared bit for bit so that a
// NaN never matches.
struct QORSurfacic3DRotatorArrowGP::ArcPoints
{
  double Key[17] = {};
  unsigned char Known = 0;
  unsigned char Drawn = 0; // 0: the arc is shorter than the head, or cannot be drawn
  float Points[3 * 101] = {};
};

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
}

void QORSurfacic3DRotatorArrowGP::ShareDrawingWith(QORSurfacic3DManipulatorArrowGP& other)
{
  QORSurfacic3DManipulatorArrowGP::ShareDrawingWith(other);
  QORSurfacic3DRotatorArrowGP* arc = dynamic_cast<QORSurfacic3DRotatorArrowGP*>(&other);
  if (!arc || arc == this) return;
  if (!arc->_Arc) arc->_Arc = std::make_shared<ArcPoints>();
  _Arc = arc->_Arc;
}

void QORSurfacic3DRotatorArrowGP::UpdateGeometry(QOR3DViewpoint* viewpoint)
{
  const double scale = GetScreenScale(viewpoint, _Anchor, _DrawnThrough);
  if (_GeometryFor.Matches(viewpoint, scale)) return;
  _GeometryFor.Remember(viewpoint, scale);
  const QORSurfacicArcFrame& frame = QORSurfacicArcFrame::SharedAtScale(_Anchor, _Axis, _Angle, viewpoint, scale);
  _Center = frame.Center;
  _Radius = frame.Radius;
  if (!BeginGeometry(frame.ScreenScale, frame.Valid)) return;
  _Tip = frame.Tip;
  // The head is _HeadLength (6 screen units) long: the frame's own head.
  const QORSurfacicArcHead head = frame.Head();
  _HeadBase = head.Base;
  _HeadDirection = head.DirectionOk ? head.Direction : QORMathVector();
}

void QORSurfacic3DRotatorArrowGP::DrawShaft(QORRender* render)
{
  if (!_Arc) _Arc = std::make_shared<ArcPoints>();
  ArcPoints& arc = *_Arc;
  // The second style's copy draws the same arc as the first, and a frame whose arrow did not change draws the arc
  // of the frame before: its points are computed only when what they come from changed.
  const QORMathVector& d = _Axis.GetDirection();
  const double key[17] = {_Radius,        _Angle,           d.GetX(),         d.GetY(),         d.GetZ(),
                          _Anchor.GetX(), _Anchor.GetY(),   _Anchor.GetZ(),   _Center.GetX(),   _Center.GetY(),
                          _Center.GetZ(), _HeadBase.GetX(), _HeadBase.GetY(), _HeadBase.GetZ(), _Tip.GetX(),
                          _Tip.GetY(),    _Tip.GetZ()};
  // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): the object representation is what is compared
  if (!arc.Known || std::memcmp(arc.Key, key, sizeof key) != 0)
  {
    arc.Known = 0;
    arc.Drawn = ComputeArc(arc.Points);
    std::copy(key, key + 17, arc.Key);
    arc.Known = 1;
  }
  if (arc.Drawn) render->DrawPolyline(arc.Points, 101, 0);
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
  if (!_GeometryFor.Holds(viewpoint) || _GuidesStamp != _GeometryFor.Stamp)
  {
    auto radius = [&](int index, const QORMathPoint& from, QORMathVector u) {
      _GuidesDrawn[index] = u.Normalize() == S_OK;
      if (!_GuidesDrawn[index]) return;
      const QORMathPointf p0(from), p1(from + u * (GetStretchFactor(viewpoint, u) * _HeadLength));
      const float points[6] = {p0.x, p0.y, p0.z, p1.x, p1.y, p1.z};
      std::copy(points, points + 6, _Guides + 6 * index);
    };
    radius(0, _Center, _Anchor - _Center);
    const QORMathPoint q = Projection(_Tip, _Axis);
    radius(1, q, _Tip - q);
    _GuidesStamp = _GeometryFor.Holds(viewpoint) ? _GeometryFor.Stamp : 0;
  }
  for (int index = 0; index < 2; ++index)
    if (_GuidesDrawn[index]) render->DrawLines(_Guides + 6 * index, 2, 0, 0);
}
