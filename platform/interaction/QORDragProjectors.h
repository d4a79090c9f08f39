#ifndef QORDragProjectors_h
#define QORDragProjectors_h

// A drag's projector: made at the press from the 3D manipulator's constraint and the ray under the cursor, it
// holds what the drag froze there (the line, the circle or the sphere, and on which side the handle was grabbed)
// and answers every move from the cursor's pixel in the view as it is drawn at that move. A view changed in the
// middle of a drag is simply the view of the next move: the cursor is mapped onto the constraint as it is now
// drawn. The geometry itself is the pure functions of QORProjectors and their degenerate rules; a projector adds
// only the screen (where a pixel's ray goes, where a point is drawn) and the frozen state.

#include "interaction/QORProjectors.h"
#include <memory>

class QOR3DViewpoint;

// The view of one mouse event: the viewer's main viewpoint (not owned) and its support's size in pixels.
struct QOR_PLATFORM_EXPORT QORDragView
{
  const QOR3DViewpoint* Viewpoint;
  int Width, Height;

  // The ray under a pixel; 0 without a viewpoint, for a non-finite pixel or a broken camera.
  unsigned char RayAt(double x, double y, QORRay& ray) const;
  // How the screen sees the scene, for the screen rules of the projectors; 0 without a viewpoint.
  unsigned char Sight(QORScreenSight& sight) const;
  // Where a point is drawn; 0 behind the eye or without a viewpoint.
  unsigned char ToScreen(const QORMathPoint& p, double& x, double& y) const;
};

// What a 3D manipulator constrains its handle to, at the press. Style: 1 along Direction through Here, 4 about
// Line, 5 about Center (the styles of QOR3DManipulator).
struct QORDragConstraint
{
  int Style;
  QORMathPoint Here; // where the handle is
  QORMathVector Direction;
  QORMathLine Line;
  QORMathPoint Center;
};

class QOR_PLATFORM_EXPORT QORDragProjector
{
public:
  // The projector of the constraint's style, grabbed under the pixel (x, y); null for a style that does not move
  // (click only) or one the host does not know. The grabbed point is the point of the constraint through Here that
  // lies under the cursor, so that the handle is under the cursor from the first move; Here itself where the press
  // ray cannot be projected.
  static std::unique_ptr<QORDragProjector> Create(const QORDragConstraint& constraint, const QORDragView& view,
                                                  double x, double y);
  virtual ~QORDragProjector() = default;
  QORDragProjector(const QORDragProjector&) = delete;
  QORDragProjector& operator=(const QORDragProjector&) = delete;

  int GetStyle() const { return _Style; }
  // The frozen line: style 1 the line through the grabbed point along the direction, style 4 the rotation line,
  // style 5 a line through the centre.
  const QORMathLine& GetLine() const { return _Line; }
  const QORMathPoint& GetGrabbedPoint() const { return _Grabbed; }
  // The last point answered (the grabbed point before the first move).
  const QORMathPoint& GetPoint() const { return _Point; }

  // The point for the cursor at (x, y) in view. QORProjectCannot leaves point as it was and the projector's own
  // last point too, so that an unprojectable move reads as no movement.
  QORProjectStatus Follow(const QORDragView& view, double x, double y, QORMathPoint& point);

protected:
  QORDragProjector(int style, const QORMathLine& line, const QORMathPoint& grabbed);
  virtual QORProjectStatus Project(const QORDragView& view, double x, double y, QORMathPoint& point) = 0;

  const int _Style;
  const QORMathLine _Line;
  const QORMathPoint _Grabbed;
  QORMathPoint _Point;
};

#endif
