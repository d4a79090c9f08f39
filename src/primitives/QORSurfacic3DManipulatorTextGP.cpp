#include "primitives/QORSurfacic3DManipulatorTextGP.h"

#include "QORSurfacicManipulatorsExport.h"
#include "primitives/QORSurfacicPrimitiveFrames.h"
#include "primitives/QORSurfacicScreenScale.h"
#include "visu/QORRender.h"
#include "visu/QORViewpoint.h"

#include <cmath>

QOR_DEFINE_METACLASS(QORSurfacic3DManipulatorTextGP, QORDynamicGP, "QORNull", QOR_SURFACIC_LIBRARY)

QORSurfacic3DManipulatorTextGP::QORSurfacic3DManipulatorTextGP(const QORUnicodeString& text, const QORMathPoint& anchor,
                                                               int kind, double heightFactor, int drawOption)
  : _Text(text),
    _Anchor(anchor),
    _Kind(kind),
    _AnchorCode(QORAnchorPoint::Left),
    _HeightFactor(heightFactor),
    _DrawOption(drawOption),
    _Position()
{
}

QORSurfacic3DManipulatorTextGP::~QORSurfacic3DManipulatorTextGP() = default;

void QORSurfacic3DManipulatorTextGP::ResetText(const QORUnicodeString& text, const QORMathPoint& anchor, int kind,
                                               double heightFactor, int drawOption)
{
  // The text is assigned only when it changed: its storage is then kept as it is.
  if (!(_Text.Std() == text.Std())) _Text = text;
  _Anchor = anchor;
  _Kind = kind;
  _AnchorCode = QORAnchorPoint::Left;
  _HeightFactor = heightFactor;
  _DrawOption = drawOption;
  _Position = QORMathPoint();
  _LayoutFor.Forget();
  _PickedAs.View = 0;
}

double QORSurfacic3DManipulatorTextGP::UpdateTextLayout(QOR3DViewpoint*) { return 0.0; }

double QORSurfacic3DManipulatorTextGP::UpdateTextLayoutThrough(QOR3DViewpoint* viewpoint, const QOR4x4Matrix* model)
{
  _DrawnThrough = model;
  const double height = UpdateTextLayout(viewpoint);
  _DrawnThrough = nullptr;
  return height;
}

int QORSurfacic3DManipulatorTextGP::AnchorCodeFor(int kind, double a, double b)
{
  // Columns: (a > 0, b > 0), (a > 0, b <= 0), (a <= 0, b > 0), (a <= 0, b <= 0).
  static const int codes[4][4] = {{2, 0, 8, 6}, {6, 8, 0, 2}, {4, 4, 4, 4}, {0, 6, 2, 8}};
  if (kind < 1 || kind > 4) return -1;
  const int column = (a > 0.0 ? 0 : 2) + (b > 0.0 ? 0 : 1);
  return codes[kind - 1][column];
}

void QORSurfacic3DManipulatorTextGP::DrawDynamic(QORRender* render, QOR3DViewpoint* viewpoint)
{
  if (!render || !viewpoint || !viewpoint->IsActive()) return;
  _DrawnThrough = render->GetModelMatrixKind() == QORRender::IdentityMatrix ? nullptr : &render->GetModelMatrix();
  const float h = static_cast<float>(UpdateTextLayout(viewpoint) * _HeightFactor);
  _DrawnThrough = nullptr;
  if (!QORSurfacicFitsFloat(_Position) || !std::isfinite(h)) return;
  const unsigned char picking = render->IsPicking();
  if (picking && SkipsAsPickedBefore(render, viewpoint)) return;
  const QORLabelLayout* layout = render->GetLabelLayout();
  const unsigned long long serial = layout ? layout->GetLastPlacement().Serial : 0;
  // Where the host's layout puts the text, clear of the texts drawn before it: drawn and picked there alike.
  const QORMathPointf p = render->PlaceText(QORMathPointf(_Position), _Text, _AnchorCode, h);
  if (!picking) render->DrawAnnotationText(p, _Text, _AnchorCode, h, _DrawOption);
  else
    DrawPickRectangle(render, viewpoint, p,
                      layout && layout->GetLastPlacement().Serial != serial ? &layout->GetLastPlacement() : nullptr);
}

unsigned char QORSurfacic3DManipulatorTextGP::SkipsAsPickedBefore(QORRender* render, QOR3DViewpoint* viewpoint)
{
  const PickedAs& k = _PickedAs;
  if (k.View == 0 || k.View != render->GetViewNumber() || !_LayoutFor.Known || _LayoutFor.Stamp != k.Layout ||
      !_LayoutFor.Holds(viewpoint) || render->GetViewpoint() != viewpoint ||
      render->GetModelMatrixKind() != QORRender::IdentityMatrix || render->GetDisplayScaleFactor() != k.DisplayScale)
    return 0;
  QORFontSource* source = render->GetFontSource();
  const QORCharacterFont* font = source ? source->GetFont() : nullptr;
  if (source != k.Source || !font || font != k.Font || font->GetPixelHeight() != k.FontHeight) return 0;
  if (render->MayHitImage(k.Image)) return 0;
  QORLabelLayout* layout = render->GetLabelLayout();
  return layout && layout->PlaceAsBefore(render->GetCurrentRep(), k.Placement);
}

void QORSurfacic3DManipulatorTextGP::DrawPickRectangle(QORRender* render, QOR3DViewpoint* viewpoint,
                                                       const QORMathPointf& p, const QORLabelLayout::Placement* placed)
{
  _PickedAs.View = 0;
  QORFontSource* source = render->GetFontSource();
  QORCharacterFont* font = source ? source->GetFont() : nullptr;
  if (!font) return;
  float w = 0.f, t = 0.f, third = 0.f;
  font->GetStringSize(_Text, w, t, third, 0);
  // The rectangle lies in the screen plane through p, the text's width and height away from it on the sides its
  // anchor code names: a label far from the cursor is told at once, before its rectangle is built. The corners of the
  // other codes all lie at the model origin, away from p.
  const int code = _AnchorCode;
  if ((code == QORAnchorPoint::TopLeft || code == QORAnchorPoint::BottomLeft || code == QORAnchorPoint::TopRight ||
       code == QORAnchorPoint::BottomRight) &&
      render->GetViewpoint() == viewpoint)
  {
    const unsigned char leftward = code == QORAnchorPoint::TopRight || code == QORAnchorPoint::BottomRight;
    const unsigned char upward = code == QORAnchorPoint::BottomLeft || code == QORAnchorPoint::BottomRight;
    const double left = leftward ? w : 0.0, right = leftward ? 0.0 : w, up = upward ? t : 0.0, down = upward ? 0.0 : t;
    // Kept only where every input of this point is known to the next pick: the text's move taken from the drawn
    // frame (not laid out against what this pick placed), the layout and the view numbered.
    const unsigned long long view = render->GetViewNumber();
    if (view != 0 && placed && placed->Drawn && placed->Rep == render->GetCurrentRep() && _LayoutFor.Known &&
        _LayoutFor.Holds(viewpoint) && render->GetModelMatrixKind() == QORRender::IdentityMatrix)
    {
      PickedAs& k = _PickedAs;
      k.View = view;
      k.Layout = _LayoutFor.Stamp;
      k.Source = source;
      k.Font = font;
      k.FontHeight = font->GetPixelHeight();
      k.DisplayScale = render->GetDisplayScaleFactor();
      k.Placement = *placed;
      render->FindAround(p, left, right, up, down, k.Image);
      if (!render->MayHitImage(k.Image)) return;
    }
    else if (!render->MayHitAround(p, left, right, up, down)) return;
  }
  const double r = render->GetPixelFromModelRatio(p);
  const double W = w * r, H = t * r;
  if (!QORSurfacicFitsFloat(W) || !QORSurfacicFitsFloat(H)) return;

  const QORMathVector X = viewpoint->GetRightDirection().ToDouble();
  const QORMathVector Y = viewpoint->GetUpDirection().ToDouble();
  const QORMathVectorf S = viewpoint->GetSightDirection();
  // The host's move of the text, in double precision about the text's own position.
  const QORMathPoint P = _Position + (p.ToDouble() - QORMathPointf(_Position).ToDouble());
  QORMathPoint c[4];
  switch (_AnchorCode)
  {
  case QORAnchorPoint::TopLeft:
    c[0] = P;
    c[1] = P - Y * H;
    c[2] = P + X * W;
    c[3] = P + X * W - Y * H;
    break;
  case QORAnchorPoint::BottomLeft:
    c[0] = P + Y * H;
    c[1] = P;
    c[2] = P + X * W + Y * H;
    c[3] = P + X * W;
    break;
  case QORAnchorPoint::TopRight:
    c[0] = P - X * W;
    c[1] = P - X * W - Y * H;
    c[2] = P;
    c[3] = P - Y * H;
    break;
  case QORAnchorPoint::BottomRight:
    c[0] = P - X * W + Y * H;
    c[1] = P - X * W;
    c[2] = P + Y * H;
    c[3] = P;
    break;
  default:
    break; // the rectangle collapses onto the model origin
  }
  float corners[12];
  for (int i = 0; i < 4; ++i)
  {
    if (!QORSurfacicFitsFloat(c[i])) return;
    corners[3 * i] = static_cast<float>(c[i].GetX());
    corners[3 * i + 1] = static_cast<float>(c[i].GetY());
    corners[3 * i + 2] = static_cast<float>(c[i].GetZ());
  }
  const float normal[3] = {S.x, S.y, S.z};
  render->DrawPlanarFace(QORSurfacicPickRectangle(corners, normal));
}
