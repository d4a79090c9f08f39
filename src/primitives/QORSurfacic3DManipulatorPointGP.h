#ifndef QORSurfacic3DManipulatorPointGP_h
#define QORSurfacic3DManipulatorPointGP_h

// A manipulator's handle: two superimposed markers whose colour tells the state (highlighted 251, locked 247,
// plain 248), and for picking a filled square of 4 mm facing the viewer. The subclasses place it relative to
// their arrow at every draw through the four position operations, chosen by the mode.

#include "visu/QORGraphics.h"
#include "math/QORMath.h"
#include "primitives/QORSurfacicPrimitiveFrames.h"

class QORRender;
class QOR3DViewpoint;
class QOR4x4Matrix;

class QORSurfacic3DManipulatorPointGP : public QORDynamicGP
{
  QOR_DECLARE_METACLASS(QORSurfacic3DManipulatorPointGP)
public:
  enum PointMode { BarEnd = 0, BeforeTip = 1, AfterStart = 2, Tip = 3 };

  QORSurfacic3DManipulatorPointGP(const QORMathPoint& anchor, const int& mode, unsigned char highlighted,
                                  unsigned char locked);
  virtual ~QORSurfacic3DManipulatorPointGP();

  void DrawDynamic(QORRender* render, QOR3DViewpoint* viewpoint) override;

  virtual QORMathPoint& ComputeBarEndPosition(QORMathPoint& out, QOR3DViewpoint* viewpoint);
  virtual QORMathPoint& ComputeBeforeTipPosition(QORMathPoint& out, QOR3DViewpoint* viewpoint);
  virtual QORMathPoint& ComputeAfterStartPosition(QORMathPoint& out, QOR3DViewpoint* viewpoint);
  virtual QORMathPoint& ComputeTipPosition(QORMathPoint& out, QOR3DViewpoint* viewpoint);

  // Places the handle for viewpoint (nothing happens for a null viewpoint or a mode outside 0 to 3).
  void UpdatePosition(QOR3DViewpoint* viewpoint);
  // The same for a handle that will be drawn through model (null: the identity): its offsets are then sized at
  // the depth it is drawn at, as the draw sizes them.
  void UpdatePositionThrough(QOR3DViewpoint* viewpoint, const QOR4x4Matrix* model);

  const QORMathPoint& GetAnchor() const { return _Anchor; }
  const QORMathPoint& GetPosition() const { return _Position; }
  int GetMode() const { return _Mode; }
  unsigned char GetHighlighted() const { return _Highlighted; }
  unsigned char GetLocked() const { return _Locked; }

protected:
  // Runs the position operation of the mode into _Position; a non-finite answer keeps the anchor instead, so
  // that no NaN reaches the render or the caller's 3D manipulator. The position operations answer from the
  // handle's arguments, the viewpoint as it stands and the screen scale at the anchor alone: while those are what
  // the last position came from, it stands as it is.
  void PlaceForMode(QOR3DViewpoint* viewpoint);
  // The same with the screen scale at the anchor for viewpoint, through the matrix drawn through, already known.
  void PlaceForModeAt(QOR3DViewpoint* viewpoint, double scale);
  // The screen scale at the anchor for viewpoint, through the matrix drawn through: the one PlaceForMode found,
  // while it runs, else asked anew.
  double ScreenScaleNow(QOR3DViewpoint* viewpoint) const;
  // Back to what the constructor leaves, with new arguments; the storage kept for picking stays.
  void ResetPoint(const QORMathPoint& anchor, int mode, unsigned char highlighted, unsigned char locked);
  void DrawPickSquare(QORRender* render, QOR3DViewpoint* viewpoint, const QORMathPointf& p);
  void DrawStateMarkers(QORRender* render, const QORMathPointf& p);

  QORMathPoint _Anchor;
  unsigned char _Highlighted;
  unsigned char _Locked;
  QORMathPoint _Position;
  int _Mode;
  // The model matrix the render draws this primitive through, while a draw runs (null: the identity).
  const QOR4x4Matrix* _DrawnThrough = nullptr;
  // What _Position was placed for; forgotten by ResetPoint.
  QORSurfacicDrawnFor _PlacedFor;

private:
  const QOR3DViewpoint* _ScaleNowFor = nullptr; // while PlaceForMode runs
  double _ScaleNow = 0.0;
};

#endif
