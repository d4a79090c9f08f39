#ifndef QORSurfacic3DTranslatorPointGP_h
#define QORSurfacic3DTranslatorPointGP_h

// A translator handle, placed along the arrow: at the tip, 18 screen units before it, 6 after the origin, or at
// the outer end of the head bar.

#include "primitives/QORSurfacic3DManipulatorPointGP.h"

class QORSurfacic3DTranslatorPointGP : public QORSurfacic3DManipulatorPointGP
{
  QOR_DECLARE_METACLASS(QORSurfacic3DTranslatorPointGP)
public:
  QORSurfacic3DTranslatorPointGP(const QORMathPoint& origin, const QORMathVector& direction, const double& length,
                                 const unsigned char& lengthInModelUnits, const int& mode, unsigned char highlighted,
                                 unsigned char locked);
  virtual ~QORSurfacic3DTranslatorPointGP();

  // Takes new arguments in place of the constructor's, so that a rebuild allocates nothing.
  void Set(const QORMathPoint& origin, const QORMathVector& direction, double length, unsigned char lengthInModelUnits,
           int mode, unsigned char highlighted, unsigned char locked)
  {
    ResetPoint(origin, mode, highlighted, locked);
    _Direction = direction;
    _Length = length;
    _LengthInModelUnits = lengthInModelUnits;
  }

  QORMathPoint& ComputeBarEndPosition(QORMathPoint& out, QOR3DViewpoint* viewpoint) override;
  QORMathPoint& ComputeBeforeTipPosition(QORMathPoint& out, QOR3DViewpoint* viewpoint) override;
  QORMathPoint& ComputeAfterStartPosition(QORMathPoint& out, QOR3DViewpoint* viewpoint) override;
  QORMathPoint& ComputeTipPosition(QORMathPoint& out, QOR3DViewpoint* viewpoint) override;

  // Places the handle as UpdatePositionThrough(viewpoint, model) does, from frame: the line frame of the handle's
  // own anchor, direction, length and length unit for viewpoint, at the screen scale at the anchor through model,
  // which the caller already knows (a rebuild computes it once for the arrow's handles and label).
  void UpdatePositionOnLine(QOR3DViewpoint* viewpoint, const QOR4x4Matrix* model, const QORSurfacicLineFrame& frame);

  const QORMathVector& GetDirection() const { return _Direction; }
  double GetLength() const { return _Length; }
  unsigned char GetLengthInModelUnits() const { return _LengthInModelUnits; }

protected:
  // The line frame of the handle's arguments for viewpoint: the one handed to UpdatePositionOnLine while it runs,
  // else computed.
  QORSurfacicLineFrame LineFrame(QOR3DViewpoint* viewpoint) const;

  QORMathVector _Direction;
  double _Length;
  unsigned char _LengthInModelUnits;

private:
  const QORSurfacicLineFrame* _GivenFrame = nullptr; // while UpdatePositionOnLine runs
  const QOR3DViewpoint* _GivenFrameFor = nullptr;
};

#endif
