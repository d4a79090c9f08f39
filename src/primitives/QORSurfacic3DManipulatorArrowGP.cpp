/*
 * Draws the pieces of one arrow that belong to this copy's mode. DrawDynamic notes the render's
 * model matrix, lets UpdateGeometry work out the points for the viewpoint, then passes them to the
 * shaft, guides or head cone. UpdateGeometry, DrawShaft and DrawGuides do nothing here: an
 * override supplies them and can start from BeginGeometry. The drawable check and the head bar are
 * kept under the stamp of _GeometryFor and redone once that stamp changes.
 */
#include "primitives/QORSurfacic3DManipulatorArrowGP.h"

#include "QORSurfacicManipulatorsExport.h"
#include "primitives/QORSurfacicPrimitiveFrames.h"
#include "primitives/QORSurfacicScreenScale.h"
#include "visu/QORRender.h"
#include "visu/QORViewpoint.h"

#include <algorithm>

QOR_DEFINE_METACLASS(QORSurfacic3DManipulatorArrowGP, QORDynamicGP, "QORNull", QOR_SURFACIC_LIBRARY)

QORSurfacic3DManipulatorArrowGP::QORSurfacic3DManipulatorArrowGP(const QORMathPoint& anchor,
                                                                 const unsigned char& showHeadBar,
                                                                 const unsigned char& drawnWhenPicking, const int& mode)
  : _Anchor(anchor),
    _ShaftStart(),
    _Tip(),
    _HeadBase(),
    _HeadLength(0.0),
    _Mode(mode),
    _ShowHeadBar(showHeadBar),
    _DrawnWhenPicking(drawnWhenPicking),
    _HeadDirection()
{
}

QORSurfacic3DManipulatorArrowGP::~QORSurfacic3DManipulatorArrowGP() = default;

// The mode and the cone stay as they are. Forgetting _GeometryFor matters, since the points it
// vouched for are wiped here.
void QORSurfacic3DManipulatorArrowGP::ResetArrow(const QORMathPoint& anchor, unsigned char showHeadBar,
                                                 unsigned char drawnWhenPicking)
{
  _Anchor = anchor;
  _ShaftStart = _Tip = _HeadBase = QORMathPoint();
  _HeadLength = 0.0;
  _ShowHeadBar = showHeadBar;
  _DrawnWhenPicking = drawnWhenPicking;
  _HeadDirection = QORMathVector();
  _GeometryFor.Forget();
}

void QORSurfacic3DManipulatorArrowGP::UpdateGeometry(QOR3DViewpoint*) {}

void QORSurfacic3DManipulatorArrowGP::ShareDrawingWith(QORSurfacic3DManipulatorArrowGP& other)
{
  if (&other == this) return;
  // The cone is made in other first, so that both copies end up holding the same one; a cone this
  // copy held before is let go.
  if (!other._Cone) other._Cone = std::make_shared<QORSurfacicArrowHeadCone>();
  _Cone = other._Cone;
}

void QORSurfacic3DManipulatorArrowGP::DrawShaft(QORRender*) {}

void QORSurfacic3DManipulatorArrowGP::DrawGuides(QORRender*) {}

unsigned char QORSurfacic3DManipulatorArrowGP::HasDrawableGeometry() const
{
  // The zero direction that BeginGeometry leaves for an invalid frame fails the last test, even
  // when the points, all at the anchor, pass theirs.
  return QORSurfacicFitsFloat(_ShaftStart) && QORSurfacicFitsFloat(_Tip) && QORSurfacicFitsFloat(_HeadBase) &&
         QORSurfacicFitsFloat(_HeadLength) && _HeadDirection.IsFinite() && _HeadDirection.SquareNorm() > 0.0;
}

unsigned char QORSurfacic3DManipulatorArrowGP::BeginGeometry(double screenScale, unsigned char frameValid)
{
  _HeadLength = 6.0 * screenScale;
  // With a valid frame only the head length and shaft start are set; the tip, head base and
  // direction still hold old values until the caller fills them.
  _ShaftStart = _Anchor;
  if (frameValid) return 1;
  _Tip = _Anchor;
  _HeadBase = _Anchor;
  _HeadDirection = QORMathVector();
  return 0;
}

void QORSurfacic3DManipulatorArrowGP::UpdateGeometryThrough(QOR3DViewpoint* viewpoint, const QOR4x4Matrix* model)
{
  _DrawnThrough = model;
  UpdateGeometry(viewpoint);
  _DrawnThrough = nullptr;
}

void QORSurfacic3DManipulatorArrowGP::DrawDynamic(QORRender* render, QOR3DViewpoint* viewpoint)
{
  if (!render || !viewpoint || !viewpoint->IsActive() || render->IsDrawingSuspended()) return;
  // Must be set before UpdateGeometry, which sizes through it, and cleared after, because it
  // points into the render's own matrix.
  _DrawnThrough = render->GetModelMatrixKind() == QORRender::IdentityMatrix ? nullptr : &render->GetModelMatrix();
  UpdateGeometry(viewpoint);
  _DrawnThrough = nullptr;
  // Tested after the update, so a copy that sits out picking still has current geometry for its
  // getters.
  if (!_DrawnWhenPicking && render->IsPicking()) return;
  if (!_GeometryFor.Holds(viewpoint) || _DrawableStamp != _GeometryFor.Stamp)
  {
    _Drawable = HasDrawableGeometry();
    _DrawableStamp = _GeometryFor.Holds(viewpoint) ? _GeometryFor.Stamp : 0;
  }
  if (!_Drawable) return;

  switch (_Mode)
  {
  case Shaft:
  case ShaftSecondStyle:
    DrawShaft(render);
    if (_ShowHeadBar) DrawHeadBar(render, viewpoint);
    break;
  case Guides:
  case GuidesSecondStyle:
    DrawGuides(render);
    break;
  case HeadCone:
  case HeadConeTranslucent:
    DrawHeadCone(render, viewpoint);
    break;
  default:
    break;
  }
}

void QORSurfacic3DManipulatorArrowGP::DrawHeadBar(QORRender* render, QOR3DViewpoint* viewpoint)
{
  if (!_GeometryFor.Holds(viewpoint) || _HeadBarStamp != _GeometryFor.Stamp)
  {
    // For a head length of 6 the factor is 3.96, applied to each side of the head base.
    QORMathVector e = QORSurfacicHeadBarAcross(_HeadDirection, viewpoint) * (1.32 * 0.5 * _HeadLength);
    UnstretchUp(viewpoint, e);
    const QORMathPointf from(_HeadBase + e), to(_HeadBase - e);
    const float points[6] = {from.x, from.y, from.z, to.x, to.y, to.z};
    std::copy(points, points + 6, _HeadBar);
    _HeadBarStamp = _GeometryFor.Holds(viewpoint) ? _GeometryFor.Stamp : 0;
  }
  render->DrawLines(_HeadBar, 2, 0, 0);
}

void QORSurfacic3DManipulatorArrowGP::DrawHeadCone(QORRender* render, QOR3DViewpoint* viewpoint)
{
  if (!_Cone) _Cone = std::make_shared<QORSurfacicArrowHeadCone>();
  // Other copies may have set the shared cone since, so it is set again at each draw; if Set
  // fails, no head is drawn.
  if (_Cone->Set(QORMathPointf(_HeadBase), QORMathPointf(_Tip), static_cast<float>(0.5 * 0.5 * _HeadLength),
                 viewpoint) == S_OK)
    render->DrawFace(*_Cone);
}
