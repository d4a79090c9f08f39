/*
 * Works out where a rotator handle sits on the arc. Each Compute method asks for the arc frame of
 * the same anchor, axis and angle at the current screen scale, writes a point into out and returns
 * out itself. An invalid frame puts the handle on the anchor, so out is set on every path.
 */
#include "primitives/QORSurfacic3DRotatorPointGP.h"

#include "QORSurfacicManipulatorsExport.h"
#include "primitives/QORSurfacicPrimitiveFrames.h"

QOR_DEFINE_METACLASS(QORSurfacic3DRotatorPointGP, QORSurfacic3DManipulatorPointGP, "QORNull", QOR_SURFACIC_LIBRARY)

QORSurfacic3DRotatorPointGP::QORSurfacic3DRotatorPointGP(const QORMathPoint& anchor, const QORMathLine& axis,
                                                         const double& angle, const int& mode,
                                                         unsigned char highlighted, unsigned char locked)
  : QORSurfacic3DManipulatorPointGP(anchor, mode, highlighted, locked), _Axis(axis), _Angle(angle)
{
}

QORSurfacic3DRotatorPointGP::~QORSurfacic3DRotatorPointGP() = default;

QORMathPoint& QORSurfacic3DRotatorPointGP::ComputeTipPosition(QORMathPoint& out, QOR3DViewpoint* viewpoint)
{
  const QORSurfacicArcFrame& frame =
    QORSurfacicArcFrame::SharedAtScale(_Anchor, _Axis, _Angle, viewpoint, ScreenScaleNow(viewpoint));
  out = frame.Valid ? frame.Tip : _Anchor;
  return out;
}

QORMathPoint& QORSurfacic3DRotatorPointGP::ComputeBeforeTipPosition(QORMathPoint& out, QOR3DViewpoint* viewpoint)
{
  const QORSurfacicArcFrame& frame =
    QORSurfacicArcFrame::SharedAtScale(_Anchor, _Axis, _Angle, viewpoint, ScreenScaleNow(viewpoint));
  out = _Anchor;
  if (!frame.Valid) return out;
  // The 18 screen units become an angle on this circle so that they can be compared with _Angle.
  // When the arc is no longer than that, stepping back from the tip would reach or pass the start,
  // and the handle stays on the anchor.
  const double beta = frame.ArcAngle(18.0);
  if (_Angle > beta) out = frame.BackFromTip(18.0);
  return out;
}

QORMathPoint& QORSurfacic3DRotatorPointGP::ComputeAfterStartPosition(QORMathPoint& out, QOR3DViewpoint* viewpoint)
{
  const QORSurfacicArcFrame& frame =
    QORSurfacicArcFrame::SharedAtScale(_Anchor, _Axis, _Angle, viewpoint, ScreenScaleNow(viewpoint));
  // Half the angle of 12 units gives the 6 units after the start. The anchor itself is turned by
  // it, so the arc's length plays no part.
  out = frame.Valid ? frame.TurnAgain(_Anchor, frame.ArcAngle(12.0) * 0.5) : _Anchor;
  return out;
}

QORMathPoint& QORSurfacic3DRotatorPointGP::ComputeBarEndPosition(QORMathPoint& out, QOR3DViewpoint* viewpoint)
{
  const QORSurfacicArcFrame& frame =
    QORSurfacicArcFrame::SharedAtScale(_Anchor, _Axis, _Angle, viewpoint, ScreenScaleNow(viewpoint));
  out = _Anchor;
  if (!frame.Valid) return out;
  // The bar stands on the arrow's own head.
  const QORSurfacicArcHead head = frame.Head();
  // Without a head direction the bar has no orientation, and the anchor already in out is the
  // answer.
  if (!head.DirectionOk) return out;
  out = QORSurfacicHeadBarEnd(head.Base, head.Direction, frame.ScreenScale, viewpoint);
  return out;
}
