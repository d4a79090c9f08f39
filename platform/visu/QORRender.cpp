#include "visu/QORRender.h"
#include "visu/QORLabelLayout.h"

#include <cmath>
#include <typeinfo>

namespace
{
struct RGB
{
  unsigned char R, G, B;
};

// The palette: 16 basic colours, a 6 x 6 x 6 colour cube (16-231), a grey ramp (232-255), and the entries the
// manipulators draw with placed over the ramp.
struct Palette
{
  RGB Entries[QORColorMap::Size];
  Palette()
  {
    static const RGB basic[16] = {{0, 0, 0},       {255, 255, 255}, {220, 30, 30},  {30, 170, 60},
                                  {40, 80, 220},   {240, 210, 40},  {200, 50, 200}, {40, 200, 210},
                                  {128, 128, 128}, {192, 192, 192}, {128, 20, 20},  {20, 100, 40},
                                  {20, 40, 128},   {150, 120, 20},  {110, 30, 110}, {20, 110, 120}};
    for (int i = 0; i < 16; ++i) Entries[i] = basic[i];
    static const unsigned char level[6] = {0, 95, 135, 175, 215, 255};
    for (int i = 16; i < 232; ++i)
    {
      int c = i - 16;
      Entries[i] = {level[c / 36], level[(c / 6) % 6], level[c % 6]};
    }
    for (int i = 232; i < 256; ++i)
    {
      unsigned char g = static_cast<unsigned char>(8 + 10 * (i - 232));
      Entries[i] = {g, g, g};
    }
    Entries[241] = {20, 160, 90};   // manipulator
    Entries[247] = {150, 150, 150}; // locked handle
    Entries[248] = {30, 100, 210};  // handle, coordinate box, distance line
    Entries[249] = {255, 255, 255}; // point fill
    Entries[251] = {255, 140, 0};   // highlight, snapped direction
    Entries[253] = {70, 70, 80};    // default colour
  }
};

Palette& ThePalette()
{
  static Palette palette;
  return palette;
}

class DefaultFontSource : public QORFontSource
{
public:
  QORCharacterFont* GetFont() override { return &_Font; }

private:
  QORCharacterFont _Font;
};

DefaultFontSource& TheDefaultFontSource()
{
  static DefaultFontSource source;
  return source;
}
} // namespace

void QORScaledCharacterFont::Bind(const QORCharacterFont* font, float factor)
{
  _Font = font;
  _Factor = factor;
  SetPixelHeight(font ? font->GetPixelHeight() * factor : 0.f);
}

void QORScaledCharacterFont::GetStringSize(const QORUnicodeString& text, float& width, float& height, float& third,
                                           int reserved) const
{
  width = height = third = 0.f;
  if (!_Font) return;
  // A plain font is measured at the scaled size itself, as the raster render draws it: glyph advances are
  // rounded at the size drawn, so twice the small measure would not be what is painted.
  if (typeid(*_Font) == typeid(QORCharacterFont))
  {
    QORCharacterFont::GetStringSize(text, width, height, third, reserved);
    return;
  }
  _Font->GetStringSize(text, width, height, third, reserved);
  width *= _Factor;
  height *= _Factor;
  third *= _Factor;
}

QORCharacterFont* QORScaledFontSource::GetFont()
{
  QORCharacterFont* font = _Source ? _Source->GetFont() : nullptr;
  if (!font) return nullptr;
  _Font.Bind(font, _Factor);
  return &_Font;
}

QORColorMap::QORColorMap() {}

long QORColorMap::SetPaletteEntry(unsigned int index, int red, int green, int blue)
{
  auto inByte = [](int v) { return v >= 0 && v <= 255; };
  if (index >= static_cast<unsigned int>(Size) || !inByte(red) || !inByte(green) || !inByte(blue)) return E_FAIL;
  ThePalette().Entries[index] = {static_cast<unsigned char>(red), static_cast<unsigned char>(green),
                                 static_cast<unsigned char>(blue)};
  return S_OK;
}

void QORColorMap::ResetPalette() { ThePalette() = Palette(); }

long QORColorMap::GetColor(unsigned int index, int& red, int& green, int& blue) const
{
  if (index >= static_cast<unsigned int>(Size))
  {
    red = green = blue = 0;
    return E_FAIL;
  }
  const RGB& c = ThePalette().Entries[index];
  red = c.R;
  green = c.G;
  blue = c.B;
  return S_OK;
}

QORRender::QORRender(QOR3DViewpoint* viewpoint, int width, int height)
  : _Viewpoint(viewpoint),
    _Width(width > 0 ? width : 1),
    _Height(height > 0 ? height : 1),
    _MMPerPixel(25.4 / 96.0),
    _Suspended(0),
    _Current(),
    _FontSource(&TheDefaultFontSource()),
    _Matrices(1),
    _CurrentRep(nullptr),
    _RepPriority(-1)
{
  _Matrices.reserve(16);
}

QORRender::~QORRender() {}

QORFontSource* QORRender::GetFontSource() const
{
  // At factor 1 the source set is handed out as it is: nothing changes for supports of ordinary density.
  if (_DisplayScale == 1.f || !_FontSource) return _FontSource;
  _ScaledSource.Bind(_FontSource, _DisplayScale);
  return &_ScaledSource;
}

void QORRender::PushMatrix(const QOR4x4Matrix& m)
{
  _Matrices.push_back(_Matrices.back() * m);
  UpdateMatrixKind();
}

void QORRender::PopMatrix()
{
  // The bottom (identity) stays whatever the caller does.
  if (_Matrices.size() > 1) _Matrices.pop_back();
  UpdateMatrixKind();
}

void QORRender::ResetMatrices()
{
  // The bottom of the stack is the identity, set here and never changed: a render aimed again and again at new
  // cursor positions finds nothing to do.
  if (_Matrices.size() == 1 && _MatrixKind == IdentityMatrix) return;
  _Matrices.resize(1);
  _Matrices[0] = QOR4x4Matrix();
  UpdateMatrixKind();
}

void QORRender::UpdateMatrixKind()
{
  const QOR4x4Matrix& m = _Matrices.back();
  if (m.IsIdentity()) _MatrixKind = IdentityMatrix;
  else if (m.Get(3, 0) == 0.f && m.Get(3, 1) == 0.f && m.Get(3, 2) == 0.f && m.Get(3, 3) == 1.f)
    _MatrixKind = AffineMatrix;
  else _MatrixKind = ProjectiveMatrix;
  double scaling = _MatrixKind == IdentityMatrix ? 1.0 : m.GetScaling();
  if (!(scaling > 0.0) || !std::isfinite(scaling)) scaling = 1.0;
  _MatrixScaling = scaling;
  _CombinedValid = 0;
}

void QORRender::RefreshProjection() const
{
  Projection& c = _Projection;
  const QORMathPointf eye = _Viewpoint->GetEyePoint();
  const QORMathDirectionf s = _Viewpoint->GetSightDirection(), u = _Viewpoint->GetUpDirection(),
                          r = _Viewpoint->GetRightDirection();
  const float camera[13] = {
    eye.x, eye.y, eye.z, s.x, s.y, s.z, u.x, u.y, u.z, r.x, r.y, r.z, _Viewpoint->StretchRatio()};
  c.Viewpoint = _Viewpoint;
  c.Generation = _Viewpoint->GetGeneration();
  for (int i = 0; i < 13; ++i) c.Camera[i] = camera[i];
  for (int i = 0; i < 3; ++i)
  {
    c.Eye[i] = camera[i];
    c.S[i] = camera[3 + i];
    c.U[i] = camera[6 + i];
    c.R[i] = camera[9 + i];
  }
  _CombinedValid = 0;
  if (_MatrixKind == AffineMatrix)
  {
    // Rows of the camera frame times the model matrix; the last column carries the translation less the eye.
    const QOR4x4Matrix& m = _Matrices.back();
    const double* rows[3] = {c.R, c.U, c.S};
    for (int i = 0; i < 3; ++i)
    {
      for (int j = 0; j < 3; ++j)
        c.Combined[i][j] = rows[i][0] * m.Get(0, j) + rows[i][1] * m.Get(1, j) + rows[i][2] * m.Get(2, j);
      c.Combined[i][3] = rows[i][0] * (m.Get(0, 3) - c.Eye[0]) + rows[i][1] * (m.Get(1, 3) - c.Eye[1]) +
                         rows[i][2] * (m.Get(2, 3) - c.Eye[2]);
    }
    _CombinedValid = 1;
  }
}

QORMathPoint QORRender::ToWorld(const QORMathPointf& p) const
{
  QORMathPoint d = p.ToDouble();
  return _MatrixKind == IdentityMatrix ? d : _Matrices.back().Apply(d);
}

QORRender::CameraPoint QORRender::ToCameraThroughProjective(float px, float py, float pz) const
{
  const Projection& c = _Projection;
  CameraPoint q{0.0, 0.0, 0.0, false};
  if (!std::isfinite(px) || !std::isfinite(py) || !std::isfinite(pz)) return q;
  const QORMathPoint w = _Matrices.back().Apply(QORMathPointf(px, py, pz).ToDouble());
  if (!w.IsFinite()) return q;
  const double rx = w.GetX() - c.Eye[0], ry = w.GetY() - c.Eye[1], rz = w.GetZ() - c.Eye[2];
  q.Sight = rx * c.S[0] + ry * c.S[1] + rz * c.S[2];
  q.Right = rx * c.R[0] + ry * c.R[1] + rz * c.R[2];
  q.Up = rx * c.U[0] + ry * c.U[1] + rz * c.U[2];
  q.Finite = true;
  return q;
}

float QORRender::GetPixelFromModelRatio(const QORMathPointf& p) const
{
  if (!_Viewpoint) return 0.f;
  double x, y, depth;
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return 0.f;
  // The depth as ToScreen finds it; a point it cannot project still has a depth in parallel projection.
  if (ToScreen(p, x, y, depth) != S_OK)
  {
    QORMathPoint w = ToWorld(p);
    if (!w.IsFinite()) return 0.f;
    depth = (w - _Viewpoint->GetEyePoint().ToDouble()) * _Viewpoint->GetSightDirection().ToDouble();
  }
  double ppm = _Viewpoint->PixelsPerModelUnit(depth, _Height);
  if (!(ppm > 0.0)) return 0.f;
  // Lengths are asked in the coordinates being drawn, which the bags' matrices may scale.
  double r = 1.0 / (ppm * _MatrixScaling);
  return std::isfinite(r) ? static_cast<float>(r) : 0.f;
}

float QORRender::GetMMFromModelRatio(const QORMathPointf& p) const
{
  return static_cast<float>(GetPixelFromModelRatio(p) / _MMPerPixel);
}

long QORRender::GetTextBox(const QORMathPointf& position, const QORUnicodeString& text, int anchor, float height,
                           double& left, double& top, double& right, double& bottom, double& pixelHeight) const
{
  left = top = right = bottom = pixelHeight = 0.0;
  double x, y, depth;
  if (ToScreen(position, x, y, depth) != S_OK) return E_FAIL;
  QORCharacterFont* font = GetFont();
  double fontHeight = font ? font->GetPixelHeight() : 13.0;
  double px = fontHeight;
  if (height > 0.f && std::isfinite(height))
  {
    float mpp = GetPixelFromModelRatio(position);
    if (mpp > 0.f) px = height / mpp;
  }
  // A text too small to read or larger than the support is drawn at a readable size rather than lost.
  if (!(px >= 4.0)) px = 4.0;
  if (px > 200.0) px = 200.0;
  float w = 0.f, h = 0.f, baseline = 0.f;
  if (font) font->GetStringSize(text, w, h, baseline, 0);
  double scale = px / fontHeight;
  double tw = w * scale, th = (h > 0.f ? h : fontHeight) * scale;
  if (anchor < 0 || anchor > 8) anchor = QORAnchorPoint::BottomLeft;
  int column = anchor % 3, row = anchor / 3;
  left = x - column * tw / 2.0;
  right = left + tw;
  // Rows: 0 the position is at the bottom of the box, 1 in its middle, 2 at its top (y grows downwards).
  bottom = y + row * th / 2.0;
  top = bottom - th;
  pixelHeight = px;
  return S_OK;
}

QORMathPointf QORRender::PlaceText(const QORMathPointf& position, const QORUnicodeString& text, int anchor,
                                   float height)
{
  if (!_Labels || !_Viewpoint) return position;
  double left, top, right, bottom, px;
  if (GetTextBox(position, text, anchor, height, left, top, right, bottom, px) != S_OK) return position;
  double dx = 0.0, dy = 0.0;
  // Anchored at its bottom (the first row, as GetTextBox reads the anchor) a text reaches upwards from what it labels.
  const unsigned char upwards = (anchor < 0 || anchor > 8 || anchor / 3 == 0) ? 1 : 0;
  _Labels->Place(_CurrentRep, QORLabelLayout::Box{left, top, right, bottom}, 2.0 * _DisplayScale, upwards, dx, dy);
  if (dx == 0.0 && dy == 0.0) return position;
  // Across the sight at the text's own depth a move of the point moves its projection alike, in either projection.
  const QORMathPoint world = ToWorld(position);
  const double depth = (world - _Viewpoint->GetEyePoint().ToDouble()) * _Viewpoint->GetSightDirection().ToDouble();
  const double ppm = _Viewpoint->PixelsPerModelUnit(depth, _Height);
  if (!(ppm > 0.0) || !std::isfinite(ppm)) return position;
  const QORMathPoint moved =
    world +
    (_Viewpoint->GetRightDirection().ToDouble() * dx - _Viewpoint->GetUpDirection().ToDouble() * dy) * (1.0 / ppm);
  QORMathPoint drawn = moved;
  if (_MatrixKind != IdentityMatrix)
  {
    const QOR4x4Matrix& m = _Matrices.back();
    unsigned char invertible = 1;
    const QORMathTransformation toDrawn = m.ToTransformation().Inverse(&invertible);
    if (!invertible) return position;
    drawn = toDrawn * moved;
  }
  const QORMathPointf result(drawn);
  if (!std::isfinite(result.x) || !std::isfinite(result.y) || !std::isfinite(result.z)) return position;
  return result;
}

const std::vector<int>& QORRender::TriangulateFace(const QOR3DFaceGP& face)
{
  face.Triangulate(_TriangleScratch);
  return _TriangleScratch;
}
