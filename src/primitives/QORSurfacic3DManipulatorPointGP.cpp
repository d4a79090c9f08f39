/*
 * Places a handle and draws it as two markers, or as a square while picking. PlaceForMode measures
 * the screen scale at the anchor and hands it to PlaceForModeAt, which returns early if viewpoint
 * and scale match the last placement and otherwise runs the position operation of the mode. The
 * operations here answer the model origin, so a handle that follows an arrow overrides them. While
 * one runs, ScreenScaleNow gives it the scale already measured.
 */
#include "primitives/QORSurfacic3DManipulatorPointGP.h"

#include "QORSurfacicManipulatorsExport.h"
#include "primitives/QORSurfacicPrimitiveFrames.h"
#include "primitives/QORSurfacicScreenScale.h"
#include "visu/QORRender.h"
#include "visu/QORViewpoint.h"

#include <cmath>

QOR_DEFINE_METACLASS(QORSurfacic3DManipulatorPointGP, QORDynamicGP, "QORNull", QOR_SURFACIC_LIBRARY)

namespace
{
// A handle without an arrow to follow answers the model origin for every position.
QORMathPoint& AtModelOrigin(QORMathPoint& out)
{
  out.SetCoord(0, 0, 0);
  return out;
}
} // namespace

QORSurfacic3DManipulatorPointGP::QORSurfacic3DManipulatorPointGP(const QORMathPoint& anchor, const int& mode,
                                                                 unsigned char highlighted, unsigned char locked)
  : _Anchor(anchor), _Highlighted(highlighted), _Locked(locked), _Position(), _Mode(mode)
{
}

QORSurfacic3DManipulatorPointGP::~QORSurfacic3DManipulatorPointGP() = default;

// Without the Forget, a placement for the same viewpoint and scale would be taken as done and
// leave _Position at the default point set here.
void QORSurfacic3DManipulatorPointGP::ResetPoint(const QORMathPoint& anchor, int mode, unsigned char highlighted,
                                                 unsigned char locked)
{
  _Anchor = anchor;
  _Mode = mode;
  _Highlighted = highlighted;
  _Locked = locked;
  _Position = QORMathPoint();
  _PlacedFor.Forget();
}

double QORSurfacic3DManipulatorPointGP::ScreenScaleNow(QOR3DViewpoint* viewpoint) const
{
  // The test of _ScaleNowFor itself keeps a null viewpoint from matching the null left between
  // placements and getting an old scale.
  return (_ScaleNowFor && viewpoint == _ScaleNowFor) ? _ScaleNow : GetScreenScale(viewpoint, _Anchor, _DrawnThrough);
}

QORMathPoint& QORSurfacic3DManipulatorPointGP::ComputeBarEndPosition(QORMathPoint& out, QOR3DViewpoint*)
{
  return AtModelOrigin(out);
}

QORMathPoint& QORSurfacic3DManipulatorPointGP::ComputeBeforeTipPosition(QORMathPoint& out, QOR3DViewpoint*)
{
  return AtModelOrigin(out);
}

QORMathPoint& QORSurfacic3DManipulatorPointGP::ComputeAfterStartPosition(QORMathPoint& out, QOR3DViewpoint*)
{
  return AtModelOrigin(out);
}

QORMathPoint& QORSurfacic3DManipulatorPointGP::ComputeTipPosition(QORMathPoint& out, QOR3DViewpoint*)
{
  return AtModelOrigin(out);
}

void QORSurfacic3DManipulatorPointGP::PlaceForMode(QOR3DViewpoint* viewpoint)
{
  // Checked before the scale is measured: a mode such as 4 has no position operation, so _Position
  // stays as it was.
  if (_Mode < BarEnd || _Mode > Tip) return;
  PlaceForModeAt(viewpoint, GetScreenScale(viewpoint, _Anchor, _DrawnThrough));
}

void QORSurfacic3DManipulatorPointGP::PlaceForModeAt(QOR3DViewpoint* viewpoint, double scale)
{
  if (_Mode < BarEnd || _Mode > Tip) return;
  if (_PlacedFor.Matches(viewpoint, scale)) return;
  // Known to the position operations while they run, so that none asks for it again.
  _ScaleNowFor = viewpoint;
  _ScaleNow = scale;
  QORMathPoint p;
  switch (_Mode)
  {
  case BarEnd:
    ComputeBarEndPosition(p, viewpoint);
    break;
  case BeforeTip:
    ComputeBeforeTipPosition(p, viewpoint);
    break;
  case AfterStart:
    ComputeAfterStartPosition(p, viewpoint);
    break;
  case Tip:
    ComputeTipPosition(p, viewpoint);
    break;
  default:
    break;
  }
  // From here on ScreenScaleNow measures anew, since the kept scale holds for this placement
  // alone.
  _ScaleNowFor = nullptr;
  // The fallback to the anchor is remembered like a normal answer, so the operation is not run
  // again until the viewpoint or scale changes.
  _Position = QORSurfacicFitsFloat(p) ? p : _Anchor;
  _PlacedFor.Remember(viewpoint, scale);
}

void QORSurfacic3DManipulatorPointGP::UpdatePosition(QOR3DViewpoint* viewpoint)
{
  if (viewpoint) PlaceForMode(viewpoint);
}

void QORSurfacic3DManipulatorPointGP::UpdatePositionThrough(QOR3DViewpoint* viewpoint, const QOR4x4Matrix* model)
{
  // PlaceForMode reads the matrix from this member, so it is lent for the one call; left set, it
  // would also size later plain UpdatePosition calls.
  _DrawnThrough = model;
  UpdatePosition(viewpoint);
  _DrawnThrough = nullptr;
}

void QORSurfacic3DManipulatorPointGP::DrawDynamic(QORRender* render, QOR3DViewpoint* viewpoint)
{
  if (!render || !viewpoint || !viewpoint->IsActive() || render->IsDrawingSuspended()) return;
  _DrawnThrough = render->GetModelMatrixKind() == QORRender::IdentityMatrix ? nullptr : &render->GetModelMatrix();
  PlaceForMode(viewpoint);
  _DrawnThrough = nullptr;
  // Still needed after the placement, because the anchor used as fallback may itself not fit a
  // float.
  if (!QORSurfacicFitsFloat(_Position)) return;
  const QORMathPointf p(_Position);
  if (render->IsPicking()) DrawPickSquare(render, viewpoint, p);
  else DrawStateMarkers(render, p);
}

void QORSurfacic3DManipulatorPointGP::DrawPickSquare(QORRender* render, QOR3DViewpoint* viewpoint,
                                                     const QORMathPointf& p)
{
  // The square reaches 2 millimetres along the right and up directions from p: a handle far from the cursor is
  // told at once, before its square is built.
  const double reach = 2.0 / render->GetMillimetresPerPixel();
  // At 0.25 millimetres per pixel the reach is 8 on each side. MayHitAround is given no viewpoint,
  // so its answer counts only when the render's own viewpoint is the one drawn for.
  if (render->GetViewpoint() == viewpoint && !render->MayHitAround(p, reach, reach, reach, reach)) return;
  const float h = 2.f * render->GetMMFromModelRatio(p);
  if (!std::isfinite(h)) return;
  const QORMathVectorf X = viewpoint->GetRightDirection();
  const QORMathVectorf Y = viewpoint->GetUpDirection();
  const float sx = X.x + Y.x, sy = X.y + Y.y, sz = X.z + Y.z; // X + Y
  const float ex = Y.x - X.x, ey = Y.y - X.y, ez = Y.z - X.z; // Y - X
  // The corners go round the square in order. With p at the origin, h = 2, X = (1,0,0) and Y =
  // (0,1,0) they are (-2,-2), (2,-2), (2,2) and (-2,2), all with z = 0.
  const float corners[12] = {p.x - sx * h, p.y - sy * h, p.z - sz * h, p.x - ex * h, p.y - ey * h, p.z - ez * h,
                             p.x + sx * h, p.y + sy * h, p.z + sz * h, p.x + ex * h, p.y + ey * h, p.z + ez * h};
  // A finite p and h can still overflow when combined, so each coordinate is tested.
  for (float f : corners)
    if (!std::isfinite(f)) return;
  QOR3DPlanarFaceGP& face = QORSurfacicPickSquare(corners);

  // Picking wants the filled face, never its wire outline.
  QORGraphicAttributeSet& set = render->GetCurrentAttribute();
  set.SetFlags((set.GetFlags() & ~0x10u) | 0x20u);
  render->SetCurrentAttribute(set);
  render->DrawPlanarFace(face);
}

void QORSurfacic3DManipulatorPointGP::DrawStateMarkers(QORRender* render, const QORMathPointf& p)
{
  const float point[3] = {p.x, p.y, p.z};
  // The top byte is replaced by 249 and the low 24 bits are kept, which gives 0xF9040400 for the
  // full circle.
  QORGraphicAttributeSet set((0xFD040400u & 0x00FFFFFFu) | (249u << 24), 255u);
  render->SetCurrentAttribute(set);
  render->DrawMarkers(point, 1, QORMarkerSymbol::FullCircle);

  // Highlighting wins over the lock: a handle with both gets 251, and the flags become 0xFB040400.
  const unsigned int state = _Highlighted ? 251u : (_Locked ? 247u : 248u);
  set.SetFlags((set.GetFlags() & 0x00FFFFFFu) | (state << 24));
  render->SetCurrentAttribute(set);
  render->DrawMarkers(point, 1, QORMarkerSymbol::Circle);
}
