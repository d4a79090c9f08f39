/*
 * Works out where a translator handle sits along a straight arrow. Each Compute method takes its
 * line frame from LineFrame and falls back to the anchor when the frame is invalid.
 * UpdatePositionOnLine lends a frame the caller already has, and LineFrame then returns that one
 * instead of computing its own.
 */
#include "primitives/QORSurfacic3DTranslatorPointGP.h"

#include "QORSurfacicManipulatorsExport.h"
#include "primitives/QORSurfacicPrimitiveFrames.h"

QOR_DEFINE_METACLASS(QORSurfacic3DTranslatorPointGP, QORSurfacic3DManipulatorPointGP, "QORNull", QOR_SURFACIC_LIBRARY)

QORSurfacic3DTranslatorPointGP::QORSurfacic3DTranslatorPointGP(const QORMathPoint& origin,
                                                               const QORMathVector& direction, const double& length,
                                                               const unsigned char& lengthInModelUnits, const int& mode,
                                                               unsigned char highlighted, unsigned char locked)
  : QORSurfacic3DManipulatorPointGP(origin, mode, highlighted, locked),
    _Direction(direction),
    _Length(length),
    _LengthInModelUnits(lengthInModelUnits)
{
}

QORSurfacic3DTranslatorPointGP::~QORSurfacic3DTranslatorPointGP() = default;

QORSurfacicLineFrame QORSurfacic3DTranslatorPointGP::LineFrame(QOR3DViewpoint* viewpoint) const
{
  // The viewpoint is compared too, so a request for another viewpoint during the loan still gets a
  // frame of its own.
  if (_GivenFrame && viewpoint == _GivenFrameFor) return *_GivenFrame;
  return QORSurfacicLineFrame(_Anchor, _Direction, _Length, _LengthInModelUnits, viewpoint, ScreenScaleNow(viewpoint));
}

void QORSurfacic3DTranslatorPointGP::UpdatePositionOnLine(QOR3DViewpoint* viewpoint, const QOR4x4Matrix* model,
                                                          const QORSurfacicLineFrame& frame)
{
  if (!viewpoint) return;
  _DrawnThrough = model;
  _GivenFrame = &frame;
  _GivenFrameFor = viewpoint;
  PlaceForModeAt(viewpoint, frame.ScreenScale);
  // The frame belongs to the caller and may be gone after this call. Left set, the pointer would
  // make a later LineFrame for the same viewpoint read it.
  _GivenFrame = nullptr;
  _GivenFrameFor = nullptr;
  _DrawnThrough = nullptr;
}

QORMathPoint& QORSurfacic3DTranslatorPointGP::ComputeTipPosition(QORMathPoint& out, QOR3DViewpoint* viewpoint)
{
  const QORSurfacicLineFrame frame = LineFrame(viewpoint);
  out = frame.Valid ? _Anchor + frame.Direction * frame.Length : _Anchor;
  return out;
}

QORMathPoint& QORSurfacic3DTranslatorPointGP::ComputeBeforeTipPosition(QORMathPoint& out, QOR3DViewpoint* viewpoint)
{
  const QORSurfacicLineFrame frame = LineFrame(viewpoint);
  out = _Anchor;
  // With a scale of 0.5 and a stretch of 1, back is 9: an arrow of length 30 has its handle at 21,
  // and one of length 9 or less keeps it on the anchor.
  const double back = 18.0 * frame.ScreenScale * frame.Stretch;
  if (frame.Valid && frame.Length > back) out = _Anchor + frame.Direction * (frame.Length - back);
  return out;
}

QORMathPoint& QORSurfacic3DTranslatorPointGP::ComputeAfterStartPosition(QORMathPoint& out, QOR3DViewpoint* viewpoint)
{
  const QORSurfacicLineFrame frame = LineFrame(viewpoint);
  // Half of 12 gives the 6 screen units after the origin, whatever the arrow's length.
  out = frame.Valid ? _Anchor + frame.Direction * (12.0 * frame.ScreenScale * frame.Stretch * 0.5) : _Anchor;
  return out;
}

QORMathPoint& QORSurfacic3DTranslatorPointGP::ComputeBarEndPosition(QORMathPoint& out, QOR3DViewpoint* viewpoint)
{
  const QORSurfacicLineFrame frame = LineFrame(viewpoint);
  if (!frame.Valid)
  {
    out = _Anchor;
    return out;
  }
  // The tip is copied because out, used here as scratch space, is overwritten below.
  const QORMathPoint tip = ComputeTipPosition(out, viewpoint);
  // The 6 must stay equal to the head length of the arrow, or the handle would leave the drawn
  // bar.
  const QORMathPoint headBase = tip - frame.Direction * (6.0 * frame.ScreenScale * frame.Stretch);
  out = QORSurfacicHeadBarEnd(headBase, frame.Direction, frame.ScreenScale, viewpoint);
  return out;
}
