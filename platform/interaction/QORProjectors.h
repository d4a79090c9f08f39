#ifndef QORProjectors_h
#define QORProjectors_h

// Projection of the mouse ray onto a drag constraint: pure math, a ray and a frame in, a point or "cannot" out.
// The ray is a half-line: points behind its origin are never answered. Directions closer to parallel than
// QORProjectorParallelAngle count as parallel.

#include "math/QORMath.h"

// About 2 degrees.
const double QORProjectorParallelAngle = 0.035;

struct QORRay
{
  QORMathPoint Origin;
  QORMathVector Direction; // unit
};

enum QORProjectStatus { QORProjectOk = 0, QORProjectCannot = 1 };

// Point of the line closest to the ray (closest points of two lines, kept in front of the ray's origin).
// Cannot: the ray is parallel to the line, or either direction is zero or non-finite.
QORProjectStatus QORProjectRayOnLine(const QORRay& ray, const QORMathLine& line, QORMathPoint& result);

// Intersection with the plane through origin with normal. Cannot: the ray is parallel to the plane (within the
// angle), the normal is zero, or the intersection lies behind the ray's origin.
QORProjectStatus QORProjectRayOnPlane(const QORRay& ray, const QORMathPoint& origin, const QORMathVector& normal,
                                      QORMathPoint& result);

// Point of the circle (centre on the line, through grabbed, in the plane normal to the line) under the ray:
// the ray meets that plane and the hit is brought to the circle's radius. Where the plane is seen edge-on, the
// ray is met with the cylinder of that radius about the line instead; cannot when that misses too or the
// grabbed point lies on the line.
QORProjectStatus QORProjectRayOnCircle(const QORRay& ray, const QORMathLine& axis, const QORMathPoint& grabbed,
                                       QORMathPoint& result);

// Point of the sphere (centre, through grabbed) under the ray: the nearer hit in front of the ray's origin.
// Where the ray misses, the point of the sphere's silhouette closest to the ray. Cannot: zero radius.
QORProjectStatus QORProjectRayOnSphere(const QORRay& ray, const QORMathPoint& center, const QORMathPoint& grabbed,
                                       QORMathPoint& result);

#endif
