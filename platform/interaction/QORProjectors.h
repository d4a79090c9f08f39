#ifndef QORProjectors_h
#define QORProjectors_h

// Projection of the mouse ray onto a drag constraint: pure math, a ray and a frame in, a point or "cannot" out.
// The ray is a half-line: points behind its origin are never answered. Directions closer to parallel than
// QORProjectorParallelAngle count as parallel. Every answer marked ok is finite; on "cannot" result is left as
// it was, so that a caller can keep its last point.

#include "math/QORMath.h"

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
QOR_PLATFORM_EXPORT QORProjectStatus QORProjectRayOnLine(const QORRay& ray, const QORMathLine& line, QORMathPoint& result);

// Intersection with the plane through origin with normal. Cannot: the ray is parallel to the plane (within the
// angle, a plane seen edge-on included), the normal is zero, or the intersection lies behind the ray's origin.
QOR_PLATFORM_EXPORT QORProjectStatus QORProjectRayOnPlane(const QORRay& ray, const QORMathPoint& origin,
                                                          const QORMathVector& normal, QORMathPoint& result);

// Point of the circle (centre on the line, through grabbed, in the plane normal to the line) under the ray:
// the ray meets that plane and the hit is brought to the circle's radius. Where the plane is seen edge-on, the
// ray is met with the cylinder of that radius about the line instead (the nearer hit, or the farther one when
// farSide is set, so that a handle grabbed behind the line stays there), brought back into the plane.
// Cannot: the line's direction is zero, the grabbed point lies on the line, the plane is hit behind the ray's
// origin or at the centre itself, or the edge-on ray misses the cylinder.
QOR_PLATFORM_EXPORT QORProjectStatus QORProjectRayOnCircle(const QORRay& ray, const QORMathLine& axis,
                                                           const QORMathPoint& grabbed, QORMathPoint& result,
                                                           unsigned char farSide = 0);

// Point of the sphere (centre, through grabbed) under the ray: the nearer hit in front of the ray's origin, or the
// farther one when farSide is set (a handle grabbed on the back of the sphere stays there). Where the ray misses,
// the point of the sphere's silhouette closest to the ray. Cannot: zero radius, or the sphere lies wholly behind
// the ray's origin.
QOR_PLATFORM_EXPORT QORProjectStatus QORProjectRayOnSphere(const QORRay& ray, const QORMathPoint& center,
                                                           const QORMathPoint& grabbed, QORMathPoint& result,
                                                           unsigned char farSide = 0);

// Whether grabbed lies on the far side of center as seen along the ray: behind the centre of its sphere, or
// behind the line of its circle when center is the circle's centre (what a drag freezes at its press).
QOR_PLATFORM_EXPORT unsigned char QORIsOnFarSideOfSphere(const QORRay& ray, const QORMathPoint& center,
                                                         const QORMathPoint& grabbed);

// Screen step of a line constraint: the foot of the cursor (px, py) on the infinite screen line through a and b.
// Cannot: a and b closer than a hundredth of a pixel (the line is seen end-on), or a non-finite input.
QOR_PLATFORM_EXPORT QORProjectStatus QORClosestOnScreenLine(double ax, double ay, double bx, double by, double px,
                                                            double py, double& qx, double& qy);

#endif
