#ifndef QORSurfacicScreenScale_h
#define QORSurfacicScreenScale_h

// What keeps the manipulators' primitives at a constant size on screen: the model length of one screen unit at a
// point, and the corrections for a viewpoint whose vertical and horizontal scales differ. Every size the
// primitives draw is a multiple of GetScreenScale (arrow head 6, label offset 12, handle offset 18).
//
// The viewpoint may be null everywhere: the stretch helpers then change nothing.

#include "math/QORMath.h"
#include "visu/QORGraphics.h"

class QOR3DViewpoint;

// Model length per screen unit at p, p in world coordinates.
double GetScreenScale(const QOR3DViewpoint* viewpoint, const QORMathPoint& p);
// The same for a p that is drawn through the model matrix: the depth is taken at the point as drawn, and the
// length is divided by the matrix's scaling, so that it is a length in p's own coordinates. A null matrix is the
// identity.
double GetScreenScale(const QOR3DViewpoint* viewpoint, const QORMathPoint& p, const QOR4x4Matrix* model);

// While one lives, GetScreenScale answers a call with the same viewpoint (at the same generation), point and
// matrix pointer as the one before from that call's answer. A rebuild asks the scale at the manipulator's origin
// once per piece, while nothing it reads (camera, support, viewers, the matrix) can change: the builders keep one
// around a rebuild (QORSurfacicBuildThrough). Nested ones are allowed; the last answer is forgotten as each one
// begins and ends.
class QORSurfacicScreenScaleKept
{
public:
  QORSurfacicScreenScaleKept();
  ~QORSurfacicScreenScaleKept();
  QORSurfacicScreenScaleKept(const QORSurfacicScreenScaleKept&) = delete;
  QORSurfacicScreenScaleKept& operator=(const QORSurfacicScreenScaleKept&) = delete;
};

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

// The same cone in a face kept from draw to draw: its arrays are never allocated again, and written again only when
// what the cone is built from (its ends, its radius, the view's directions and stretch) changed since the last Set.
class QORSurfacicArrowHeadCone : public QOR3DFaceGP
{
public:
  QORSurfacicArrowHeadCone();
  // E_FAIL (and the previous cone kept) when it cannot be built, as for BuildArrowHeadCone.
  long Set(const QORMathPointf& a, const QORMathPointf& b, float r, const QOR3DViewpoint* viewpoint);

private:
  float _Key[18] = {};
  const QOR3DViewpoint* _KeyViewpoint = nullptr;
  unsigned char _KeyKnown = 0;
  long _KeyResult = E_FAIL;
};

// A planar face of four corners, as two triangles (0, 1, 2 and 0, 2, 3) or one strip (0, 1, 3, 2 in screen order),
// kept for picking: its corners are written again at every pick. The normal is fixed at construction.
class QORSurfacicPickQuad : public QOR3DPlanarFaceGP
{
public:
  explicit QORSurfacicPickQuad(const float normal[3], unsigned char asTriangles);
  void SetCorners(const float corners[12]);
  QORMathVectorf GetPlaneNormal() const { return GetNormal(); }
};

// The faces the primitives draw their pick shapes with: one of each for the whole library, written again for each
// pick and handed to the render at once (a render uses a face only while it is drawn), so that no pick allocates
// and a scene of many handles touches one face, not one per handle. (The head cones are kept by each arrow:
// QORSurfacicArrowHeadCone.)
// Two triangles with the normal (1, 0, 0) (the handles' squares), or one strip with normal (the labels' rectangles,
// whose face is made again only when the normal changed, that is when the sight turned).
QOR3DPlanarFaceGP& QORSurfacicPickSquare(const float corners[12]);
QOR3DPlanarFaceGP& QORSurfacicPickRectangle(const float corners[12], const float normal[3]);

#endif
