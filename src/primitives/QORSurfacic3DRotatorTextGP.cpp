/*
 * Places a rotator's value label near the tip of the arc and chooses which corner of the text box
 * sits there. The result is kept in _Position and _AnchorCode and recomputed only when _LayoutFor
 * no longer matches the viewpoint and scale; Set forgets it through ResetText.
 */
#include "primitives/QORSurfacic3DRotatorTextGP.h"

#include "QORSurfacicManipulatorsExport.h"
#include "primitives/QORSurfacicPrimitiveFrames.h"
#include "primitives/QORSurfacicScreenScale.h"
#include "visu/QORViewpoint.h"

QOR_DEFINE_METACLASS(QORSurfacic3DRotatorTextGP, QORSurfacic3DManipulatorTextGP, "QORNull", QOR_SURFACIC_LIBRARY)

QORSurfacic3DRotatorTextGP::QORSurfacic3DRotatorTextGP(const QORUnicodeString& text, const QORMathPoint& anchor,
                                                       const QORMathLine& axis, const double& angle, int kind,
                                                       double heightFactor, int drawOption)
  : QORSurfacic3DManipulatorTextGP(text, anchor, kind, heightFactor, drawOption), _Axis(axis), _Angle(angle)
{
}

QORSurfacic3DRotatorTextGP::~QORSurfacic3DRotatorTextGP() = default;

double QORSurfacic3DRotatorTextGP::UpdateTextLayout(QOR3DViewpoint* viewpoint)
{
  if (_Kind < 1 || _Kind > 4 || !viewpoint) return 1.0;
  const double scale = GetScreenScale(viewpoint, _Anchor, _DrawnThrough);
  if (_LayoutFor.Matches(viewpoint, scale)) return scale;
  // Remembered before the frame is checked, so an invalid frame is not tried again while the
  // viewpoint and scale still match.
  _LayoutFor.Remember(viewpoint, scale);
  const QORSurfacicArcFrame& frame = QORSurfacicArcFrame::SharedAtScale(_Anchor, _Axis, _Angle, viewpoint, scale);
  if (!frame.Valid)
  {
    _Position = _Anchor;
    return frame.ScreenScale;
  }
  _Position = frame.BackFromTip(12.0);
  const QORMathVector X = viewpoint->GetRightDirection().ToDouble();
  const QORMathVector Y = viewpoint->GetUpDirection().ToDouble();
  const QORMathPoint q = Projection(_Position, frame.Axis);
  // The inward radius crossed with the axis direction is tangent to the circle at the label. With
  // the axis towards the viewer and the label one unit right of the centre, (-1,0,0) ^ (0,0,1) =
  // (0,1,0): the arrow runs straight up there.
  const QORMathVector w = (q - _Position) ^ frame.Direction;
  _AnchorCode = AnchorCodeFor(_Kind, w * X, w * Y);
  return frame.ScreenScale;
}
