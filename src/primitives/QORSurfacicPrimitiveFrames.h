#ifndef QORSurfacicPrimitiveFrames_h
#define QORSurfacicPrimitiveFrames_h

// The geometry the arrow, handle and label of one manipulator share at a draw: the circle of a rotator, the line of
// a translator, with the screen scale and stretch factor of the viewpoint. Each primitive asks for its frame when
// the geometry it keeps (see QORSurfacicDrawnFor) no longer holds; when the frame is not valid (origin on the axis, zero or non-finite direction) the primitives draw
// nothing and the handles stay on the origin, since every offset would divide by zero.
//
// The screen scale is taken at the anchor as the render draws it, through the model matrix the primitive is drawn
// with (null: the identity).

#include "math/QORMath.h"
#include "visu/QORViewpoint.h"

#include <cfloat>
#include <cmath>

class QOR4x4Matrix;

// The render takes single precision: a finite double beyond the float range would still reach it as infinite.
inline unsigned char QORSurfacicFitsFloat(double v) { return std::isfinite(v) && std::fabs(v) <= FLT_MAX; }
inline unsigned char QORSurfacicFitsFloat(const QORMathPoint& p)
{
  return QORSurfacicFitsFloat(p.GetX()) && QORSurfacicFitsFloat(p.GetY()) && QORSurfacicFitsFloat(p.GetZ());
}

// What a primitive's screen-size geometry was last computed for: the viewpoint as it stood (its generation, which
// changes with every move, turn, zoom, projection, matrix or stretch) and the screen scale at the anchor, which
// follows the depth, the support, the viewer and the model matrix drawn through. A primitive's geometry depends on
// nothing else but its own arguments, whose Set forgets the key: while the key matches, the geometry kept is what
// computing it again would give, to the bit. The scale is compared as stored, so that a NaN never matches.
//
// Each Remember takes a stamp no other key in the process took, so that what is derived from the geometry and the
// viewpoint alone (a head bar, the guides) can be kept for the stamp it was derived at.
struct QORSurfacicDrawnFor
{
  const QOR3DViewpoint* Viewpoint = nullptr;
  unsigned long long Generation = 0;
  double ScreenScale = 0.0;
  unsigned long long Stamp = 0; // never 0 once remembered
  unsigned char Known = 0;

  bool Matches(const QOR3DViewpoint* viewpoint, double screenScale) const
  {
    return Holds(viewpoint) && screenScale == ScreenScale;
  }
  // The geometry remembered is the last one computed for viewpoint as it stands now.
  bool Holds(const QOR3DViewpoint* viewpoint) const
  {
    return Known && viewpoint == Viewpoint && viewpoint && viewpoint->GetGeneration() == Generation;
  }
  void Remember(const QOR3DViewpoint* viewpoint, double screenScale);
  void Forget() { Known = 0; }
};

struct QORSurfacicArcFrame
{
  QORMathLine Axis;
  QORMathVector Direction; // the axis direction, unit
  QORMathPoint Center;     // the origin projected on the axis
  double Radius = 0.0;
  QORMathPoint Tip;         // the origin turned by the angle
  QORMathVector Tangent;    // unit, at the tip, towards increasing angle
  double ScreenScale = 1.0; // at the origin
  double Stretch = 1.0;     // along the tangent at the tip
  unsigned char Valid = 0;
  // Changes whenever Shared computes a frame anew, so that what a primitive derives from the frame can be kept
  // as long as the frame stays the same.
  unsigned long Generation = 0;

  QORSurfacicArcFrame() = default;
  QORSurfacicArcFrame(const QORMathPoint& anchor, const QORMathLine& axis, double angle, QOR3DViewpoint* viewpoint,
                      const QOR4x4Matrix* model = nullptr);
  QORSurfacicArcFrame(const QORMathPoint& anchor, const QORMathLine& axis, double angle, QOR3DViewpoint* viewpoint,
                      double screenScale);

  // The frame of the last primitive asked for, computed again only when the arc, the screen scale or the view's
  // directions changed: the six copies of an arrow, its handles and its label draw one after the other with the
  // same arc, and share one frame. The answer holds until the next call.
  static const QORSurfacicArcFrame& Shared(const QORMathPoint& anchor, const QORMathLine& axis, double angle,
                                           QOR3DViewpoint* viewpoint, const QOR4x4Matrix* model = nullptr);
  // The same with the screen scale at the anchor through the model matrix already known (GetScreenScale's answer
  // for the same viewpoint, anchor and matrix).
  static const QORSurfacicArcFrame& SharedAtScale(const QORMathPoint& anchor, const QORMathLine& axis, double angle,
                                                  QOR3DViewpoint* viewpoint, double screenScale);

  // The angle of an arc of n screen units at the circle.
  double ArcAngle(double screenUnits) const { return Stretch * screenUnits * ScreenScale / Radius; }
  QORMathPoint Turn(const QORMathPoint& p, double angle) const;
};

struct QORSurfacicLineFrame
{
  QORMathVector Direction;  // unit
  double ScreenScale = 1.0; // at the origin
  double Stretch = 1.0;     // along the direction
  double Length = 0.0;      // effective, in model units
  unsigned char Valid = 0;

  QORSurfacicLineFrame(const QORMathPoint& origin, const QORMathVector& direction, double length,
                       unsigned char lengthInModelUnits, QOR3DViewpoint* viewpoint,
                       const QOR4x4Matrix* model = nullptr);
  // The same with the screen scale at the origin through the model matrix already known.
  QORSurfacicLineFrame(const QORMathPoint& origin, const QORMathVector& direction, double length,
                       unsigned char lengthInModelUnits, QOR3DViewpoint* viewpoint, double screenScale);
};

// The unit direction of an arrow's head bar: across the arrow direction and the line of sight, or the viewpoint's
// right direction when the arrow points at the eye; (1, 0, 0) without a viewpoint.
QORMathVector QORSurfacicHeadBarAcross(const QORMathVector& direction, QOR3DViewpoint* viewpoint);

// The outer end of an arrow's head bar: base minus half a bar (1.32 head lengths) across the arrow direction and
// the line of sight, or along the viewpoint's right direction when the arrow points at the eye.
QORMathPoint QORSurfacicHeadBarEnd(const QORMathPoint& headBase, const QORMathVector& direction, double screenScale,
                                   QOR3DViewpoint* viewpoint);

#endif
