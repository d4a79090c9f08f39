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
#include <cstdint>
#include <cstring>
#include <type_traits>

class QOR4x4Matrix;

// The render takes single precision: a finite double beyond the float range would still reach it as infinite.
inline unsigned char QORSurfacicFitsFloat(double v) { return std::isfinite(v) && std::fabs(v) <= FLT_MAX; }
inline unsigned char QORSurfacicFitsFloat(const QORMathPoint& p)
{
  return QORSurfacicFitsFloat(p.GetX()) && QORSurfacicFitsFloat(p.GetY()) && QORSurfacicFitsFloat(p.GetZ());
}

// Whether n values hold the same bits: the keys of the kept geometry are compared so, without a call or a branch
// per value (a NaN matches only the same NaN, from which the same geometry is computed again).
template <class Value>
inline bool QORSurfacicSameBits(const Value* a, const Value* b, int n)
{
  static_assert(sizeof(Value) == 8 || sizeof(Value) == 4, "a double or a float");
  using Bits = typename std::conditional<sizeof(Value) == 8, std::uint64_t, std::uint32_t>::type;
  Bits differ = 0;
  for (int i = 0; i < n; ++i)
  {
    Bits x, y;
    std::memcpy(&x, a + i, sizeof x);
    std::memcpy(&y, b + i, sizeof y);
    differ |= x ^ y;
  }
  return differ == 0;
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

// The head of a rotator's arrow, 6 screen units long, on its frame: the head base and the unit direction the arrow
// points in there (DirectionOk = 0 when it has none).
struct QORSurfacicArcHead
{
  QORMathPoint Base;
  QORMathVector Direction;
  unsigned char DirectionOk = 0;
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
  // p turned by angle about Axis: QORMathTransformation(angle, Axis) * p to the bit, without building the
  // transformation (the axis is normalised once, when the frame takes it).
  QORMathPoint Turn(const QORMathPoint& p, double angle) const;
  // The same for an angle that comes back from rebuild to rebuild (an offset of so many screen units, which stays
  // while the view and the circle do): the sine and cosine of the last few such angles are kept.
  QORMathPoint TurnAgain(const QORMathPoint& p, double angle) const;
  // The point of the circle n screen units back from the tip along the arc: the tip turned back by ArcAngle(n).
  QORMathPoint BackFromTip(double screenUnits) const { return TurnAgain(Tip, -ArcAngle(screenUnits)); }
  // The arrow's head on this frame (Valid only), derived once per generation of the shared frame: the arrow and the
  // angle handle's head bar both stand on it.
  QORSurfacicArcHead Head() const;

private:
  QORMathPoint TurnBy(const QORMathPoint& p, double c, double s) const;
  void TakeAxis(const QORMathLine& axis);
  // The tip, tangent and stretch for angle (finite) on the axis part already taken (_AxisOk) from anchor.
  void TurnTo(const QORMathPoint& anchor, double angle, QOR3DViewpoint* viewpoint, double screenScale);
  // The origin lies off the axis, which is usable: the part before the angle holds.
  unsigned char _AxisOk = 0;
  // Axis's direction normalised as the transformation normalises it; TurnAxisOk = 0 when that fails or the axis's
  // origin is not finite, where the transformation is the identity.
  double _TurnAxis[3] = {1.0, 0.0, 0.0};
  unsigned char _TurnAxisOk = 0;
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
