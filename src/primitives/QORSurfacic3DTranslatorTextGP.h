#ifndef QORSurfacic3DTranslatorTextGP_h
#define QORSurfacic3DTranslatorTextGP_h

// The translator's value label, on the arrow 12 screen units short of the tip, its text box turned away from the
// arrow.

#include "primitives/QORSurfacic3DManipulatorTextGP.h"

class QORSurfacic3DTranslatorTextGP : public QORSurfacic3DManipulatorTextGP
{
  QOR_DECLARE_METACLASS(QORSurfacic3DTranslatorTextGP)
public:
  QORSurfacic3DTranslatorTextGP(const QORUnicodeString& text, const QORMathPoint& origin,
                                const QORMathVector& direction, const double& length,
                                const unsigned char& lengthInModelUnits, int kind, double heightFactor, int drawOption);
  virtual ~QORSurfacic3DTranslatorTextGP();

  // Takes new arguments in place of the constructor's, so that a rebuild allocates nothing.
  void Set(const QORUnicodeString& text, const QORMathPoint& origin, const QORMathVector& direction, double length,
           unsigned char lengthInModelUnits, int kind, double heightFactor, int drawOption)
  {
    ResetText(text, origin, kind, heightFactor, drawOption);
    _Direction = direction;
    _Length = length;
    _LengthInModelUnits = lengthInModelUnits;
  }

  double UpdateTextLayout(QOR3DViewpoint* viewpoint) override;
  // Lays the label out as UpdateTextLayoutThrough(viewpoint, model) does, from frame: the line frame of the label's
  // own anchor, direction, length and length unit for viewpoint, at the screen scale at the anchor through model,
  // which the caller already knows.
  double UpdateTextLayoutOnLine(QOR3DViewpoint* viewpoint, const QOR4x4Matrix* model,
                                const QORSurfacicLineFrame& frame);

  const QORMathVector& GetDirection() const { return _Direction; }
  double GetLength() const { return _Length; }
  unsigned char GetLengthInModelUnits() const { return _LengthInModelUnits; }

protected:
  // The layout at scale, from the frame given (else computed).
  double LayOut(QOR3DViewpoint* viewpoint, double scale, const QORSurfacicLineFrame* given);

  QORMathVector _Direction;
  double _Length;
  unsigned char _LengthInModelUnits;
};

#endif
