#ifndef QORSurfacic3DRotatorTextGP_h
#define QORSurfacic3DRotatorTextGP_h

// The rotator's value label, on the circle 12 screen units back from the tip, its text box turned away from the
// arc.

#include "primitives/QORSurfacic3DManipulatorTextGP.h"

class QORSurfacic3DRotatorTextGP : public QORSurfacic3DManipulatorTextGP
{
  QOR_DECLARE_METACLASS(QORSurfacic3DRotatorTextGP)
public:
  QORSurfacic3DRotatorTextGP(const QORUnicodeString& text, const QORMathPoint& anchor, const QORMathLine& axis,
                             const double& angle, int kind, double heightFactor, int drawOption);
  virtual ~QORSurfacic3DRotatorTextGP();

  // Takes new arguments in place of the constructor's, so that a rebuild allocates nothing.
  void Set(const QORUnicodeString& text, const QORMathPoint& anchor, const QORMathLine& axis, double angle, int kind,
           double heightFactor, int drawOption)
  {
    ResetText(text, anchor, kind, heightFactor, drawOption);
    _Axis = axis;
    _Angle = angle;
  }

  double UpdateTextLayout(QOR3DViewpoint* viewpoint) override;

  const QORMathLine& GetAxis() const { return _Axis; }
  double GetAngle() const { return _Angle; }

protected:
  QORMathLine _Axis;
  double _Angle;
};

#endif
