/*
 * Places a value label along a translator's line and picks the text anchor that suits the line's
 * direction on screen. Both update methods end in LayOut, one with the scale it measures itself,
 * the other with a line frame the caller already has. LayOut keeps its last result until the
 * viewpoint or scale changes.
 */
#include "primitives/QORSurfacic3DTranslatorTextGP.h"

#include "QORSurfacicManipulatorsExport.h"
#include "primitives/QORSurfacicPrimitiveFrames.h"
#include "primitives/QORSurfacicScreenScale.h"
#include "visu/QORViewpoint.h"

QOR_DEFINE_METACLASS(QORSurfacic3DTranslatorTextGP, QORSurfacic3DManipulatorTextGP, "QORNull", QOR_SURFACIC_LIBRARY)

QORSurfacic3DTranslatorTextGP::QORSurfacic3DTranslatorTextGP(const QORUnicodeString& text, const QORMathPoint& origin,
                                                             const QORMathVector& direction, const double& length,
                                                             const unsigned char& lengthInModelUnits, int kind,
                                                             double heightFactor, int drawOption)
  : QORSurfacic3DManipulatorTextGP(text, origin, kind, heightFactor, drawOption),
    _Direction(direction),
    _Length(length),
    _LengthInModelUnits(lengthInModelUnits)
{
}

QORSurfacic3DTranslatorTextGP::~QORSurfacic3DTranslatorTextGP() = default;

double QORSurfacic3DTranslatorTextGP::UpdateTextLayout(QOR3DViewpoint* viewpoint)
{
  // Position, anchor code and layout key stay as they were here; 1.0 is only a neutral scale.
  if (_Kind < 1 || _Kind > 4 || !viewpoint) return 1.0;
  return LayOut(viewpoint, GetScreenScale(viewpoint, _Anchor, _DrawnThrough), nullptr);
}

double QORSurfacic3DTranslatorTextGP::UpdateTextLayoutOnLine(QOR3DViewpoint* viewpoint, const QOR4x4Matrix* model,
                                                             const QORSurfacicLineFrame& frame)
{
  if (_Kind < 1 || _Kind > 4 || !viewpoint) return 1.0;
  _DrawnThrough = model;
  const double scale = LayOut(viewpoint, frame.ScreenScale, &frame);
  // UpdateTextLayout measures its scale through this member, so a matrix left here would leak into
  // the next direct call.
  _DrawnThrough = nullptr;
  return scale;
}

double QORSurfacic3DTranslatorTextGP::LayOut(QOR3DViewpoint* viewpoint, double scale, const QORSurfacicLineFrame* given)
{
  if (_LayoutFor.Matches(viewpoint, scale)) return scale;
  // Remembered before the validity test, so an invalid frame is not computed again at each draw
  // either.
  _LayoutFor.Remember(viewpoint, scale);
  const QORSurfacicLineFrame frame =
    given ? *given : QORSurfacicLineFrame(_Anchor, _Direction, _Length, _LengthInModelUnits, viewpoint, scale);
  if (!frame.Valid)
  {
    _Position = _Anchor;
    return frame.ScreenScale;
  }
  const QORMathVector& u = frame.Direction;
  // With length 100, scale 0.5 and stretch 1 the label sits at 100 - 6 = 94; a length of 5 gives
  // -1, behind the anchor.
  _Position = _Anchor + u * (frame.Length - 12.0 * frame.ScreenScale * frame.Stretch);
  // The two dot products are the direction's components along the screen's right and up.
  _AnchorCode =
    AnchorCodeFor(_Kind, u * viewpoint->GetRightDirection().ToDouble(), u * viewpoint->GetUpDirection().ToDouble());
  return frame.ScreenScale;
}
