#include "interaction/QORDragProjectors.h"
#include "interaction/QOR3DManipulator.h"
#include "visu/QORViewpoint.h"
#include <cmath>

unsigned char QORDragView::RayAt(double x, double y, QORRay& ray) const
{
  if (!Viewpoint) return 0;
  QORMathPoint origin;
  QORMathVector direction;
  if (Viewpoint->GetRay(x, y, Width, Height, origin, direction) != S_OK) return 0;
  if (!origin.IsFinite() || !direction.IsFinite() || !(direction.SquareNorm() > 0.0)) return 0;
  ray = QORRay{origin, direction};
  return 1;
}

unsigned char QORDragView::ToScreen(const QORMathPoint& p, double& x, double& y) const
{
  double depth;
  if (!Viewpoint || Viewpoint->Project(p, Width, Height, x, y, depth) != S_OK) return 0;
  return std::isfinite(x) && std::isfinite(y);
}

QORDragProjector::QORDragProjector(int style, const QORMathLine& line, const QORMathPoint& grabbed)
  : _Style(style), _Line(line), _Grabbed(grabbed), _Point(grabbed)
{
}

QORProjectStatus QORDragProjector::Follow(const QORDragView& view, double x, double y, QORMathPoint& point)
{
  QORMathPoint answer = _Point;
  if (!std::isfinite(x) || !std::isfinite(y) || Project(view, x, y, answer) != QORProjectOk || !answer.IsFinite())
    return QORProjectCannot;
  _Point = answer;
  point = answer;
  return QORProjectOk;
}

namespace
{
// Style 1. The drag goes through the screen: the cursor is first brought to its foot on the line as drawn, and
// the ray under that foot meets the line, so that a cursor off the line moves the handle to where it is across
// from the cursor on screen rather than where the skew rays happen to pass closest.
class LineProjector : public QORDragProjector
{
public:
  LineProjector(const QORMathLine& line, const QORMathPoint& grabbed)
    : QORDragProjector(QOR3DManipulator::TranslationAlongDirection, line, grabbed)
  {
  }

protected:
  QORProjectStatus Project(const QORDragView& view, double x, double y, QORMathPoint& point) override
  {
    // The foot is sent as the viewer sends a cursor: a float pixel.
    float fx = static_cast<float>(x), fy = static_cast<float>(y);
    ScreenFoot(view, fx, fy);
    QORRay ray;
    if (!view.RayAt(fx, fy, ray)) return QORProjectCannot;
    return QORProjectRayOnLine(ray, _Line, point);
  }

private:
  // Seen end-on the line has no screen direction; the raw cursor then leaves the handle where it is.
  void ScreenFoot(const QORDragView& view, float& x, float& y) const
  {
    if (!view.Viewpoint) return;
    const QORMathPoint& p0 = _Line.GetOrigin();
    QORMathVector d = _Line.GetDirection();
    if (d.Normalize() != S_OK) return;
    double x0, y0, depth0, x1, y1, depth1;
    if (view.Viewpoint->Project(p0, view.Width, view.Height, x0, y0, depth0) != S_OK) return;
    // A second point about a hundred pixels along the line; the other way when that one is behind the eye.
    double ppm = view.Viewpoint->PixelsPerModelUnit(depth0, view.Height);
    if (!(ppm > 0.0) || !std::isfinite(ppm)) return;
    double k = 100.0 / ppm;
    if (view.Viewpoint->Project(p0 + d * k, view.Width, view.Height, x1, y1, depth1) != S_OK &&
        view.Viewpoint->Project(p0 - d * k, view.Width, view.Height, x1, y1, depth1) != S_OK)
      return;
    double qx, qy;
    if (QORClosestOnScreenLine(x0, y0, x1, y1, x, y, qx, qy) != QORProjectOk) return;
    if (!std::isfinite(qx) || !std::isfinite(qy)) return;
    x = static_cast<float>(qx);
    y = static_cast<float>(qy);
  }
};

// Style 4. The circle about the rotation line through the grabbed point. Edge-on, the side of the line the handle
// was grabbed on is kept for the whole drag.
class CircleProjector : public QORDragProjector
{
public:
  CircleProjector(const QORMathLine& line, const QORMathPoint& grabbed, unsigned char farSide)
    : QORDragProjector(QOR3DManipulator::RotationAboutLine, line, grabbed), _FarSide(farSide)
  {
  }

protected:
  QORProjectStatus Project(const QORDragView& view, double x, double y, QORMathPoint& point) override
  {
    QORRay ray;
    if (!view.RayAt(x, y, ray)) return QORProjectCannot;
    return QORProjectRayOnCircle(ray, _Line, _Grabbed, point, _FarSide);
  }

private:
  const unsigned char _FarSide;
};

// Style 5. The sphere about the rotation point through the grabbed point; a handle grabbed on the back of the
// sphere stays on the back for the whole drag.
class SphereProjector : public QORDragProjector
{
public:
  SphereProjector(const QORMathPoint& center, const QORMathPoint& grabbed, unsigned char farSide)
    : QORDragProjector(QOR3DManipulator::RotationAboutPoint, QORMathLine(center, QORMathVector(1, 0, 0)), grabbed), _FarSide(farSide)
  {
  }

protected:
  QORProjectStatus Project(const QORDragView& view, double x, double y, QORMathPoint& point) override
  {
    QORRay ray;
    if (!view.RayAt(x, y, ray)) return QORProjectCannot;
    return QORProjectRayOnSphere(ray, _Line.GetOrigin(), _Grabbed, point, _FarSide);
  }

private:
  const unsigned char _FarSide;
};
} // namespace

std::unique_ptr<QORDragProjector> QORDragProjector::Create(const QORDragConstraint& c, const QORDragView& view,
                                                           double x, double y)
{
  QORRay ray{QORMathPoint(NAN, NAN, NAN), QORMathVector()};
  const unsigned char hasRay = view.RayAt(x, y, ray);
  const QORMathPoint& here = c.Here;
  QORMathPoint grabbed = here;
  switch (c.Style)
  {
    case QOR3DManipulator::TranslationAlongDirection:
    {
      if (hasRay) QORProjectRayOnLine(ray, QORMathLine(here, c.Direction), grabbed);
      if (!grabbed.IsFinite()) grabbed = here;
      return std::unique_ptr<QORDragProjector>(new LineProjector(QORMathLine(grabbed, c.Direction), grabbed));
    }
    case QOR3DManipulator::RotationAboutLine:
    {
      if (hasRay) QORProjectRayOnCircle(ray, c.Line, here, grabbed, QORIsOnFarSideOfSphere(ray, Projection(here, c.Line), here));
      if (!grabbed.IsFinite()) grabbed = here;
      // Decided once, for a circle seen edge-on: a handle grabbed behind its line stays behind it.
      const unsigned char farSide = QORIsOnFarSideOfSphere(ray, Projection(grabbed, c.Line), grabbed);
      return std::unique_ptr<QORDragProjector>(new CircleProjector(c.Line, grabbed, farSide));
    }
    case QOR3DManipulator::RotationAboutPoint:
    {
      if (hasRay) QORProjectRayOnSphere(ray, c.Center, here, grabbed, QORIsOnFarSideOfSphere(ray, c.Center, here));
      if (!grabbed.IsFinite()) grabbed = here;
      const unsigned char farSide = QORIsOnFarSideOfSphere(ray, c.Center, grabbed);
      return std::unique_ptr<QORDragProjector>(new SphereProjector(c.Center, grabbed, farSide));
    }
    default:
      return nullptr;
  }
}
