#ifndef QORSurfacic3DRotatorPointGP_h
#define QORSurfacic3DRotatorPointGP_h

// A rotator handle, placed on the arc: at the tip, 18 screen units before it, 6 after the start, or at the outer
// end of the head bar.

#include "primitives/QORSurfacic3DManipulatorPointGP.h"

class QORSurfacic3DRotatorPointGP : public QORSurfacic3DManipulatorPointGP
{
  QOR_DECLARE_METACLASS(QORSurfacic3DRotatorPointGP)
public:
  QORSurfacic3DRotatorPointGP(const QORMathPoint& anchor, const QORMathLine& axis, const double& angle, const int& mode,
                              unsigned char highlighted, unsigned char locked);
  virtual ~QORSurfacic3DRotatorPointGP();

  // Takes new arguments in place of the constructor's, so that a rebuild allocates nothing.
  void Set(const QORMathPoint& anchor, const QORMathLine& axis, double angle, int mode, unsigned char highlighted,
           unsigned char locked)
  {
    ResetPoint(anchor, mode, highlighted, locked);
    _Axis = axis;
    _Angle = angle;
  }

  QORMathPoint& ComputeBarEndPosition(QORMathPoint& out, QOR3DViewpoint* viewpoint) override;
  QORMathPoint& ComputeBeforeTipPosition(QORMathPoint& out, QOR3DViewpoint* viewpoint) override;
  QORMathPoint& ComputeAfterStartPosition(QORMathPoint& out, QOR3DViewpoint* viewpoint) override;
  QORMathPoint& ComputeTipPosition(QORMathPoint& out, QOR3DViewpoint* viewpoint) override;

  const QORMathLine& GetAxis() const { return _Axis; }
  double GetAngle() const { return _Angle; }

protected:
  QORMathLine _Axis;
  double _Angle;
};

#endif
