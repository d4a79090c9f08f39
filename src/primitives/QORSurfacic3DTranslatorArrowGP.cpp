/*
 * Builds and draws a straight arrow from the anchor along a direction. UpdateGeometry turns the
 * arguments into tip, head base and head direction and keeps them for the viewpoint and scale they
 * were computed for. DrawShaft only reads the stored points, so the geometry has to be up to date
 * before it runs.
 */
#include "primitives/QORSurfacic3DTranslatorArrowGP.h"

#include "QORSurfacicManipulatorsExport.h"
#include "primitives/QORSurfacicPrimitiveFrames.h"
#include "primitives/QORSurfacicScreenScale.h"
#include "visu/QORRender.h"

QOR_DEFINE_METACLASS(QORSurfacic3DTranslatorArrowGP, QORSurfacic3DManipulatorArrowGP, "QORNull", QOR_SURFACIC_LIBRARY)

QORSurfacic3DTranslatorArrowGP::QORSurfacic3DTranslatorArrowGP(const QORMathPoint& origin,
                                                               const QORMathVector& direction, const double& length,
                                                               const unsigned char& lengthInModelUnits,
                                                               const unsigned char& showHeadBar,
                                                               const unsigned char& drawnWhenPicking, const int& mode)
  : QORSurfacic3DManipulatorArrowGP(origin, showHeadBar, drawnWhenPicking, mode),
    _Direction(direction),
    _Length(length),
    _LengthInModelUnits(lengthInModelUnits)
{
}

QORSurfacic3DTranslatorArrowGP::~QORSurfacic3DTranslatorArrowGP() = default;

void QORSurfacic3DTranslatorArrowGP::Set(const QORMathPoint& origin, const QORMathVector& direction, double length,
                                         unsigned char lengthInModelUnits, unsigned char showHeadBar,
                                         unsigned char drawnWhenPicking)
{
  ResetArrow(origin, showHeadBar, drawnWhenPicking);
  _Direction = direction;
  _Length = length;
  _LengthInModelUnits = lengthInModelUnits;
}

void QORSurfacic3DTranslatorArrowGP::UpdateGeometry(QOR3DViewpoint* viewpoint)
{
  // The scale is computed even when the geometry is kept, because it is part of the comparison. It
  // is taken through _DrawnThrough, so a model matrix that changes the scale also causes a
  // recomputation.
  const double scale = GetScreenScale(viewpoint, _Anchor, _DrawnThrough);
  if (_GeometryFor.Matches(viewpoint, scale)) return;
  _GeometryFor.Remember(viewpoint, scale);
  const QORSurfacicLineFrame frame(_Anchor, _Direction, _Length, _LengthInModelUnits, viewpoint, scale);
  if (!BeginGeometry(frame.ScreenScale, frame.Valid)) return;
  const QORMathVector& u = frame.Direction;
  _Tip = _Anchor + u * frame.Length;
  // The head is taken out of the arrow's length, not added to it. With a unit u, a length of 100,
  // a stretch of 1 and a _HeadLength of 6, the tip lies at 100 and the base at 94.
  _HeadBase = _Tip - u * (frame.Stretch * _HeadLength);
  _HeadDirection = u;
}

void QORSurfacic3DTranslatorArrowGP::DrawShaft(QORRender* render)
{
  // The shaft ends at the head base, not at the tip, which leaves the rest to the head.
  const QORMathPointf a(_ShaftStart), b(_HeadBase);
  const float points[6] = {a.x, a.y, a.z, b.x, b.y, b.z};
  render->DrawLines(points, 2, 0, 0);
}
