#ifndef QORSurfacicScreenScale_h
#define QORSurfacicScreenScale_h

// What keeps the manipulators' primitives at a constant size on screen: the model length of one screen unit at a
// point, and the corrections for a viewpoint whose vertical and horizontal scales differ. Every size the
// primitives draw is a multiple of GetScreenScale (arrow head 6, label offset 12, handle offset 18).
//
// The viewpoint may be null everywhere: the stretch helpers then change nothing.

#include "math/QORMath.h"

class QOR3DViewpoint;
class QOR3DFaceGP;

// Model length per screen unit at p.
double GetScreenScale(const QOR3DViewpoint* viewpoint, const QORMathPoint& p);

// How much a length laid along v must be scaled so that it looks as long as along the screen's right axis:
// 1 along the right axis, 1/k across it for a stretch ratio k; 1.0 when there is nothing to correct.
double GetStretchFactor(const QOR3DViewpoint* viewpoint, const QORMathVector& v);

// Divide the up (UnstretchUp) or the right (UnstretchRight) screen component of v by the stretch ratio. Arrow
// axes go through UnstretchRight, offsets laid across the screen through UnstretchUp.
void UnstretchUp(const QOR3DViewpoint* viewpoint, QORMathVector& v);
void UnstretchRight(const QOR3DViewpoint* viewpoint, QORMathVector& v);

// The shaded cone of an arrow head, base centre a, tip b, base radius r: 36 vertices in two fans of 18 (the base
// disc and the mantle). The caller draws it once and releases it with QORGraphicPrimitive::Destroy. Null when it
// cannot be built (a = b, non-finite input, no memory).
QOR3DFaceGP* BuildArrowHeadCone(const QORMathPointf& a, const QORMathPointf& b, float r,
                                const QOR3DViewpoint* viewpoint);

#endif
