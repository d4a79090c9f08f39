#ifndef QORSurfacic3DTranslatorArrowGP_h
#define QORSurfacic3DTranslatorArrowGP_h

// The translator's arrow: a segment from the origin along the direction with the head at its end. The length is
// in model units (it zooms with the model) or in screen units (it keeps its size on screen).

#include "primitives/QORSurfacic3DManipulatorArrowGP.h"

class QORSurfacic3DTranslatorArrowGP : public QORSurfacic3DManipulatorArrowGP
{
  QOR_DECLARE_METACLASS(QORSurfacic3DTranslatorArrowGP)
public:
  QORSurfacic3DTranslatorArrowGP(const QORMathPoint& origin, const QORMathVector& direction, const double& length,
                                 const unsigned char& lengthInModelUnits, const unsigned char& showHeadBar,
                                 const unsigned char& drawnWhenPicking, const int& mode);
  virtual ~QORSurfacic3DTranslatorArrowGP();

  // Takes new arguments in place of the constructor's (the mode stays), so that a rebuild allocates nothing.
  void Set(const QORMathPoint& origin, const QORMathVector& direction, double length, unsigned char lengthInModelUnits,
           unsigned char showHeadBar, unsigned char drawnWhenPicking);

  void UpdateGeometry(QOR3DViewpoint* viewpoint) override;
  void DrawShaft(QORRender* render) override;

  const QORMathVector& GetDirection() const { return _Direction; }
  double GetLength() const { return _Length; }
  unsigned char GetLengthInModelUnits() const { return _LengthInModelUnits; }

protected:
  QORMathVector _Direction;
  double _Length;
  unsigned char _LengthInModelUnits;
};

#endif
