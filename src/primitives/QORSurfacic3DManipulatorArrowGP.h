#ifndef QORSurfacic3DManipulatorArrowGP_h
#define QORSurfacic3DManipulatorArrowGP_h

// One arrow of a manipulator: head cone, shaft, head bar and guides. A builder puts six copies of the same arrow
// into one representation, one per drawing mode, each with its own attribute set; each copy draws only the
// pieces of its mode. The subclasses compute the geometry for the view and screen scale of the draw, so that the
// arrow keeps its size on screen, and keep it while those stay (_GeometryFor).

#include "visu/QORGraphics.h"
#include "math/QORMath.h"
#include "primitives/QORSurfacicPrimitiveFrames.h"

#include <memory>

class QORRender;
class QOR3DViewpoint;
class QOR4x4Matrix;
class QORSurfacicArrowHeadCone;

class QORSurfacic3DManipulatorArrowGP : public QORDynamicGP
{
  QOR_DECLARE_METACLASS(QORSurfacic3DManipulatorArrowGP)
public:
  enum ArrowDrawMode {
    HeadCone = 0,
    HeadConeTranslucent = 1,
    Shaft = 2,
    ShaftSecondStyle = 3,
    Guides = 4,
    GuidesSecondStyle = 5
  };

  QORSurfacic3DManipulatorArrowGP(const QORMathPoint& anchor, const unsigned char& showHeadBar,
                                  const unsigned char& drawnWhenPicking, const int& mode);
  virtual ~QORSurfacic3DManipulatorArrowGP();

  void DrawDynamic(QORRender* render, QOR3DViewpoint* viewpoint) override;

  virtual void UpdateGeometry(QOR3DViewpoint* viewpoint);
  // The same for an arrow that will be drawn through model (null: the identity).
  void UpdateGeometryThrough(QOR3DViewpoint* viewpoint, const QOR4x4Matrix* model);
  virtual void DrawShaft(QORRender* render);
  virtual void DrawGuides(QORRender* render);
  // The copies of one arrow draw the same head cone (and a rotator's the same arc): this copy draws from the
  // storage other keeps instead of its own, made in other when it has none yet. The copies hold it between them;
  // the last one destroyed frees it. A copy that shares with none makes its own at its first draw.
  virtual void ShareDrawingWith(QORSurfacic3DManipulatorArrowGP& other);

  const QORMathPoint& GetAnchor() const { return _Anchor; }
  const QORMathPoint& GetShaftStart() const { return _ShaftStart; }
  const QORMathPoint& GetTip() const { return _Tip; }
  const QORMathPoint& GetHeadBase() const { return _HeadBase; }
  double GetHeadLength() const { return _HeadLength; }
  const QORMathVector& GetHeadDirection() const { return _HeadDirection; }
  int GetMode() const { return _Mode; }
  unsigned char GetShowHeadBar() const { return _ShowHeadBar; }
  unsigned char GetDrawnWhenPicking() const { return _DrawnWhenPicking; }

protected:
  // The last geometry can be drawn: every value finite and a direction of travel. A degenerate arrow (a rotator
  // whose origin lies on its axis, a zero translator direction) draws nothing rather than NaN.
  unsigned char HasDrawableGeometry() const;
  // Back to what the constructor leaves, with new arguments; the storage kept for drawing stays.
  void ResetArrow(const QORMathPoint& anchor, unsigned char showHeadBar, unsigned char drawnWhenPicking);
  // Starts the geometry of a draw at the anchor with the head's length for the screen scale. Without a valid
  // frame (no circle or no line to draw on) everything collapses on the anchor and the zero direction stops the
  // drawing; the answer is then 0 and the subclass has nothing more to compute.
  unsigned char BeginGeometry(double screenScale, unsigned char frameValid);
  void DrawHeadBar(QORRender* render, QOR3DViewpoint* viewpoint);
  void DrawHeadCone(QORRender* render, QOR3DViewpoint* viewpoint);

  QORMathPoint _Anchor;
  QORMathPoint _ShaftStart;
  QORMathPoint _Tip;
  QORMathPoint _HeadBase;
  double _HeadLength;
  int _Mode;
  unsigned char _ShowHeadBar;
  unsigned char _DrawnWhenPicking;
  QORMathVector _HeadDirection;
  // The model matrix the render draws this primitive through, while a draw runs (null: the identity); screen
  // sizes are taken at the point as drawn.
  const QOR4x4Matrix* _DrawnThrough = nullptr;
  // What the geometry above was computed for: while it matches, a draw uses it as it stands. Forgotten by
  // ResetArrow.
  QORSurfacicDrawnFor _GeometryFor;
  // The head bar, derived from the geometry and the viewpoint alone: kept for the geometry's stamp (0: none).
  float _HeadBar[6] = {};
  unsigned long long _HeadBarStamp = 0;
  // Whether the kept geometry can be drawn (HasDrawableGeometry), for the geometry's stamp.
  unsigned char _Drawable = 0;
  unsigned long long _DrawableStamp = 0;

private:
  std::shared_ptr<QORSurfacicArrowHeadCone> _Cone; // shared with the other copies of the arrow; see ShareDrawingWith
};

#endif
