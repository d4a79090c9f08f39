#ifndef QORProjectors_h
#define QORProjectors_h

// Projection of the mouse ray onto a drag constraint: pure math, a ray and a frame in, a point or "cannot" out.
// The ray is a half-line: points behind its origin are never answered. The projectors that meet the ray with a
// line or a plane count directions closer to parallel than QORProjectorParallelAngle as parallel; the cursor
// projectors work on the screen image instead (where the constraint is drawn) and have no such threshold, so that
// nothing changes as a view turns edge-on. Every answer marked ok is finite; on "cannot" result is left as it
// was, so that a caller can keep its last point.

#include "math/QORMath.h"
#include <memory>

// About 2 degrees.
const double QORProjectorParallelAngle = 0.035;

struct QORRay
{
  QORMathPoint Origin;
  QORMathVector Direction; // unit (the projectors normalise it again and refuse a zero or non-finite one)
};

enum QORProjectStatus { QORProjectOk = 0, QORProjectCannot = 1 };

// Point of the line closest to the ray (closest points of two lines). When the closest point of the ray would lie
// behind its origin, the answer is the foot of the ray's origin on the line.
// Cannot: the ray is parallel to the line, or either direction is zero or non-finite.
QOR_PLATFORM_EXPORT QORProjectStatus QORProjectRayOnLine(const QORRay& ray, const QORMathLine& line,
                                                         QORMathPoint& result);

// Intersection with the plane through origin with normal. Cannot: the ray is parallel to the plane (within the
// angle, a plane seen edge-on included), the normal is zero, or the intersection lies behind the ray's origin.
QOR_PLATFORM_EXPORT QORProjectStatus QORProjectRayOnPlane(const QORRay& ray, const QORMathPoint& origin,
                                                          const QORMathVector& normal, QORMathPoint& result);

// How the screen sees the scene, for the projectors that work on the screen image. Parallel: the image plane is
// normal to Sight and the cursor is the ray's origin. Perspective (fromEye): the ray's origin is the eye and a
// point is drawn where the line from the eye through it meets the image plane at unit distance. PixelsPerUnit
// turns image lengths into pixels; Up and Stretch give the screen's vertical axis and its magnification (a zero
// Up or a Stretch that is not positive: square pixels).
struct QORScreenSight
{
  QORMathVector Sight;
  QORMathVector Up;
  unsigned char Perspective;
  double PixelsPerUnit;
  double Stretch;
};

// Point of the line drawn at the foot of the cursor on the line's screen image: the cursor brought to the line as
// drawn, whatever the angle between the line and the sight. Cannot: the line is seen end-on (its image moves
// less than a hundredth of a pixel over a hundred pixels' worth of its length), the line's origin is at or behind
// the eye, the foot lies at or beyond the image's vanishing point (no point in front of the eye is drawn there), or
// the ray, the sight or the line is not usable.
QOR_PLATFORM_EXPORT QORProjectStatus QORProjectCursorOnLine(const QORRay& ray, const QORScreenSight& sight,
                                                            const QORMathLine& line, QORMathPoint& result);

// Point of the circle (centre on the axis, through grabbed, in the plane normal to the axis) whose screen image is
// nearest to the cursor, the cursor being where the ray is drawn. Seen at any angle the image is an ellipse; seen
// edge-on it is a segment, every inner point of which is the image of two points of the circle. Where the nearest
// points of the image are as near as each other to within QORCircleTiePixels (the near and far halves of a thin
// ellipse, the two points behind one point of a segment, the ends of the minor axis when the cursor is at an
// ellipse's centre), the answer is the one nearest to hint, the point the drag expects (its last point carried on
// by its last step), so that a drag never flips side. Seen straight-on the image is round and the answer is the
// point the plane intersection brought out to the radius gives.
// Cannot: the axis's direction is zero, the grabbed point lies on the axis (zero radius), the circle lies wholly
// behind the eye, the cursor is at the centre of a round image (every point is as near), or the ray or the
// sight is not usable (zero or non-finite, a perspective ray that does not go into the screen).
QOR_PLATFORM_EXPORT QORProjectStatus QORProjectCursorOnCircle(const QORRay& ray, const QORScreenSight& sight,
                                                              const QORMathLine& axis, const QORMathPoint& grabbed,
                                                              const QORMathPoint& hint, QORMathPoint& result);
// How much nearer one point of the image must be than another for it to win over the point nearer the hint.
const double QORCircleTiePixels = 0.5;

// QORProjectCursorOnCircle for one circle over many calls (a drag): the circle is worked out once, and its screen
// image again only when the sight or the eye changes. The answers are those of the function, to the bit.
class QOR_PLATFORM_EXPORT QORCursorOnCircle
{
public:
  QORCursorOnCircle(const QORMathLine& axis, const QORMathPoint& grabbed);
  ~QORCursorOnCircle();
  QORCursorOnCircle(const QORCursorOnCircle&) = delete;
  QORCursorOnCircle& operator=(const QORCursorOnCircle&) = delete;

  QORProjectStatus Project(const QORRay& ray, const QORScreenSight& sight, const QORMathPoint& hint,
                           QORMathPoint& result);
  // Scan the whole image at every call, even where its ellipse shows that one point alone is near the cursor (what
  // a test compares that shortcut with).
  void SetExhaustive(unsigned char exhaustive);

private:
  struct State;
  std::unique_ptr<State> _State;
};

// Point of the sphere (centre, through grabbed) under the ray: the nearer hit in front of the ray's origin, or the
// farther one when farSide is set (a handle grabbed on the back of the sphere stays there). Where the ray misses,
// the point of the sphere's silhouette towards the ray, so that a cursor off the sphere slides the point along the
// outline: with fromEye (the ray's origin is the eye of a perspective view) the true outline seen from there,
// otherwise the great circle normal to the ray. Cannot: zero radius, or the sphere lies wholly behind the ray's
// origin.
QOR_PLATFORM_EXPORT QORProjectStatus QORProjectRayOnSphere(const QORRay& ray, const QORMathPoint& center,
                                                           const QORMathPoint& grabbed, QORMathPoint& result,
                                                           unsigned char farSide = 0, unsigned char fromEye = 0);

// Whether grabbed lies on the far side of center as seen along the ray: behind the centre of its sphere (what a
// point drag freezes at its press).
QOR_PLATFORM_EXPORT unsigned char QORIsOnFarSideOfSphere(const QORRay& ray, const QORMathPoint& center,
                                                         const QORMathPoint& grabbed);

// Screen step of a line constraint: the foot of the cursor (px, py) on the infinite screen line through a and b.
// Cannot: a and b closer than a hundredth of a pixel (the line is seen end-on), or a non-finite input.
QOR_PLATFORM_EXPORT QORProjectStatus QORClosestOnScreenLine(double ax, double ay, double bx, double by, double px,
                                                            double py, double& qx, double& qy);

#endif
