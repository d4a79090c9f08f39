#ifndef QORSurfacic3DRotatorArrowGP_h
#define QORSurfacic3DRotatorArrowGP_h

// The rotator's arrow: an arc about the axis from the origin P to the angle, with the head at the end of the arc
// and two guide radii. P lies on the circle; the centre is its projection on the axis.

#include "primitives/QORSurfacic3DManipulatorArrowGP.h"

class QORSurfacic3DRotatorArrowGP : public QORSurfacic3DManipulatorArrowGP
{
  QOR_DECLARE_METACLASS(QORSurfacic3DRotatorArrowGP)
public:
  // angle in radians from the anchor to the tip.
  QORSurfacic3DRotatorArrowGP(const QORMathPoint& anchor, const QORMathLine& axis, const double& angle,
                              const unsigned char& showHeadBar, const unsigned char& drawnWhenPicking, const int& mode);
  virtual ~QORSurfacic3DRotatorArrowGP();

  // Takes new arguments in place of the constructor's (the mode stays), so that a rebuild allocates nothing.
  void Set(const QORMathPoint& anchor, const QORMathLine& axis, double angle, unsigned char showHeadBar,
           unsigned char drawnWhenPicking);

  void UpdateGeometry(QOR3DViewpoint* viewpoint) override;
  void DrawShaft(QORRender* render) override;
  void DrawGuides(QORRender* render) override;
  void ShareDrawingWith(QORSurfacic3DManipulatorArrowGP& other) override;

  const QORMathLine& GetAxis() const { return _Axis; }
  double GetAngle() const { return _Angle; }
  const QORMathPoint& GetCenter() const { return _Center; }
  double GetRadius() const { return _Radius; }

protected:
  // The arc's 101 points from the origin to the head base, the way the angle turns; 0 when there is no arc to draw.
  unsigned char ComputeArc(float* points) const;

  QORMathLine _Axis;
  double _Angle;
  QORMathPoint _Center;
  double _Radius;
  // The two guide radii, derived from the geometry and the render's viewpoint alone: kept for the geometry's stamp
  // (0: none).
  float _Guides[12] = {};
  unsigned char _GuidesDrawn[2] = {};
  unsigned long long _GuidesStamp = 0;

private:
  struct ArcPoints;
  std::shared_ptr<ArcPoints> _Arc; // shared with the other copies of the arrow; see ShareDrawingWith
};

#endif
