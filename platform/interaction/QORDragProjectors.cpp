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

unsigned char QORDragView::Sight(QORScreenSight& sight) const
{
  if (!Viewpoint) return 0;
  sight = QORScreenSight{Viewpoint->GetSightDirection().ToDouble(), Viewpoint->GetUpDirection().ToDouble(),
                         static_cast<unsigned char>(Viewpoint->GetProjectionType() == QOR3DViewpoint::Perspective),
                         Viewpoint->PixelsPerModelUnit(1.0, Height), Viewpoint->StretchRatio()};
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
    const unsigned char onLine = ScreenFoot(view, fx, fy);
    QORRay ray;
    if (!view.RayAt(fx, fy, ray)) return QORProjectCannot;
    QORMathPoint met = point;
    const QORProjectStatus status = QORProjectRayOnLine(ray, _Line, met);
    // The ray under the foot meets the line where the line is drawn at the foot, unless the two run so close to
    // parallel that the meeting is refused or lost: then the line's image itself says which point is drawn there.
    double mx, my;
    if (status == QORProjectOk && onLine && view.ToScreen(met, mx, my) && std::hypot(mx - fx, my - fy) <= 0.25)
    {
      point = met;
      return QORProjectOk;
    }
    if (!onLine)
    {
      if (status == QORProjectOk) point = met;
      return status;
    }
    // A foot that no point of the line is drawn at (beyond the vanishing point) keeps the last point.
    QORRay cursor;
    QORScreenSight sight;
    if (!view.RayAt(x, y, cursor) || !view.Sight(sight)) return QORProjectCannot;
    return QORProjectCursorOnLine(cursor, sight, _Line, point);
  }

private:
  // Seen end-on the line has no screen direction; the raw cursor then leaves the handle where it is (answers 0).
  unsigned char ScreenFoot(const QORDragView& view, float& x, float& y) const
  {
    if (!view.Viewpoint) return 0;
    const QORMathPoint& p0 = _Line.GetOrigin();
    QORMathVector d = _Line.GetDirection();
    if (d.Normalize() != S_OK) return 0;
    double x0, y0, depth0, x1, y1, depth1;
    if (view.Viewpoint->Project(p0, view.Width, view.Height, x0, y0, depth0) != S_OK) return 0;
    // A second point about a hundred pixels along the line; the other way when that one is behind the eye.
    double ppm = view.Viewpoint->PixelsPerModelUnit(depth0, view.Height);
    if (!(ppm > 0.0) || !std::isfinite(ppm)) return 0;
    double k = 100.0 / ppm;
    if (view.Viewpoint->Project(p0 + d * k, view.Width, view.Height, x1, y1, depth1) != S_OK &&
        view.Viewpoint->Project(p0 - d * k, view.Width, view.Height, x1, y1, depth1) != S_OK)
      return 0;
    double qx, qy;
    if (QORClosestOnScreenLine(x0, y0, x1, y1, x, y, qx, qy) != QORProjectOk) return 0;
    if (!std::isfinite(qx) || !std::isfinite(qy)) return 0;
    x = static_cast<float>(qx);
    y = static_cast<float>(qy);
    return 1;
  }
};

// Style 4. The circle about the rotation line through the grabbed point, on the screen: the point whose image is
// nearest the cursor in the view of the move, the near and far halves told apart by where the drag was heading.
class CircleProjector : public QORDragProjector
{
public:
  CircleProjector(const QORMathLine& line, const QORMathPoint& grabbed)
    : QORDragProjector(QOR3DManipulator::RotationAboutLine, line, grabbed), _Before(grabbed), _Circle(line, grabbed)
  {
  }

protected:
  QORProjectStatus Project(const QORDragView& view, double x, double y, QORMathPoint& point) override
  {
    QORRay ray;
    QORScreenSight sight;
    if (!view.RayAt(x, y, ray) || !view.Sight(sight)) return QORProjectCannot;
    // The last point carried on by the last step: what decides between two points drawn as near as each other.
    const QORMathPoint hint = _Point + (_Point - _Before);
    const QORProjectStatus status = _Circle.Project(ray, sight, hint, point);
    if (status == QORProjectOk) _Before = _Point;
    return status;
  }

private:
  QORMathPoint _Before;
  // The frozen circle, and its screen image while the view stays.
  QORCursorOnCircle _Circle;
};

// Style 5. The sphere about the rotation point through the grabbed point. The handle stays on the side of the
// sphere it is on as seen in the view of the move (the side grabbed at the press, while the view stays); on the
// outline, where the side is not told, it keeps the last one.
class SphereProjector : public QORDragProjector
{
public:
  SphereProjector(const QORMathPoint& center, const QORMathPoint& grabbed, unsigned char farSide)
    : QORDragProjector(QOR3DManipulator::RotationAboutPoint, QORMathLine(center, QORMathVector(1, 0, 0)), grabbed),
      _FarSide(farSide)
  {
  }

protected:
  QORProjectStatus Project(const QORDragView& view, double x, double y, QORMathPoint& point) override
  {
    QORRay ray;
    if (!view.RayAt(x, y, ray)) return QORProjectCannot;
    const QORMathPoint& center = _Line.GetOrigin();
    const unsigned char fromEye = view.Viewpoint->GetProjectionType() == QOR3DViewpoint::Perspective;
    // The side the last point is on as now seen: along the line of sight through it.
    QORMathVector sight = fromEye ? QORMathVector(_Point - ray.Origin) : ray.Direction;
    const double radius = _Grabbed.DistanceTo(center);
    if (sight.Normalize() == S_OK && radius > 0.0)
    {
      const double across = ((_Point - center) * sight) / radius;
      if (std::fabs(across) > OutlineBand) _FarSide = across > 0.0;
    }
    return QORProjectRayOnSphere(ray, center, _Grabbed, point, _FarSide, fromEye);
  }

private:
  // Within this fraction of the radius of the outline's plane, a point tells no side.
  static constexpr double OutlineBand = 0.05;
  unsigned char _FarSide;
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
    QORScreenSight sight;
    // Between two points drawn as near as each other, the one the handle is at.
    if (hasRay && view.Sight(sight)) QORProjectCursorOnCircle(ray, sight, c.Line, here, here, grabbed);
    if (!grabbed.IsFinite()) grabbed = here;
    return std::unique_ptr<QORDragProjector>(new CircleProjector(c.Line, grabbed));
  }
  case QOR3DManipulator::RotationAboutPoint:
  {
    const unsigned char fromEye = view.Viewpoint && view.Viewpoint->GetProjectionType() == QOR3DViewpoint::Perspective;
    if (hasRay)
      QORProjectRayOnSphere(ray, c.Center, here, grabbed, QORIsOnFarSideOfSphere(ray, c.Center, here), fromEye);
    if (!grabbed.IsFinite()) grabbed = here;
    const unsigned char farSide = QORIsOnFarSideOfSphere(ray, c.Center, grabbed);
    return std::unique_ptr<QORDragProjector>(new SphereProjector(c.Center, grabbed, farSide));
  }
  default:
    return nullptr;
  }
}
