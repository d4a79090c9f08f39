#include "primitives/QORSurfacic3DRotatorArrowGP.h"

#include "QORSurfacicManipulatorsExport.h"
#include "primitives/QORSurfacicPrimitiveFrames.h"
#include "primitives/QORSurfacicScreenScale.h"
#include "visu/QORRender.h"

#include <cmath>

QOR_DEFINE_METACLASS(QORSurfacic3DRotatorArrowGP, QORSurfacic3DManipulatorArrowGP, "QORNull", QOR_SURFACIC_LIBRARY)

QORSurfacic3DRotatorArrowGP::QORSurfacic3DRotatorArrowGP(const QORMathPoint& anchor, const QORMathLine& axis,
                                                         const double& angle, const unsigned char& showHeadBar,
                                                         const unsigned char& drawnWhenPicking, const int& mode)
  : QORSurfacic3DManipulatorArrowGP(anchor, showHeadBar, drawnWhenPicking, mode), _Axis(axis), _Angle(angle),
    _Center(), _Radius(0.0)
{
}

QORSurfacic3DRotatorArrowGP::~QORSurfacic3DRotatorArrowGP() = default;

void QORSurfacic3DRotatorArrowGP::UpdateGeometry(QOR3DViewpoint* viewpoint)
{
  const QORSurfacicArcFrame frame(_Anchor, _Axis, _Angle, viewpoint);
  _Center = frame.Center;
  _Radius = frame.Radius;
  if (!BeginGeometry(frame.ScreenScale, frame.Valid)) return;
  _Tip = frame.Tip;
  _HeadBase = frame.Turn(_Tip, -frame.Stretch * _HeadLength / _Radius);
  _HeadDirection = frame.Direction ^ (_HeadBase - _Center);
  if (_HeadDirection.Normalize() != S_OK) _HeadDirection = QORMathVector();
}

void QORSurfacic3DRotatorArrowGP::DrawShaft(QORRender* render)
{
  if (!(_Radius > 0.0)) return;
  QORMathVector d = _Axis.GetDirection();
  if (d.Normalize() != S_OK) return;
  const QORMathVector a = _Anchor - _Center, b = _HeadBase - _Center, c = _Tip - _Center;
  // The head base lies behind the tip, so the head's angle is measured forwards from the base: on a circle only
  // a few screen units wide the head spans more than half a turn, and the short way round would be wrong.
  double headAngle = b.GetAngleTo(c, d);
  if (headAngle < 0.0) headAngle += 2.0 * QORPI;
  // The arc would be shorter than the head.
  if (std::fabs(_Angle) < headAngle) return;
  // The sweep is taken from the angle itself rather than from the angle between the two radii, which would take
  // the short way round for an arc above half a turn.
  const double phi = _Angle - headAngle;

  const QORMathVectorf e1 = QORMathVectorf(QORMathDirection(a));
  const QORMathVectorf n = QORMathVectorf(QORMathDirection(d));
  QORMathVectorf e2(n.y * e1.z - n.z * e1.y, n.z * e1.x - n.x * e1.z, n.x * e1.y - n.y * e1.x);
  const float e2n = e2.Norm();
  if (!(e2n > 0.f)) return;
  e2 = QORMathVectorf(e2.x / e2n, e2.y / e2n, e2.z / e2n);

  const QORMathPointf cf(_Center);
  float points[3 * 101];
  for (int i = 0; i <= 100; ++i)
  {
    const float x = static_cast<float>(i * phi / 100.0);
    const double rc = _Radius * std::cos(x), rs = _Radius * std::sin(x);
    points[3 * i] = static_cast<float>(cf.x + rc * e1.x + rs * e2.x);
    points[3 * i + 1] = static_cast<float>(cf.y + rc * e1.y + rs * e2.y);
    points[3 * i + 2] = static_cast<float>(cf.z + rc * e1.z + rs * e2.z);
  }
  render->DrawPolyline(points, 101, 0);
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
