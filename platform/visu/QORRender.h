#ifndef QORRender_h
#define QORRender_h

// The render that primitives draw with. Geometry arrives in the coordinates of the representation being drawn;
// the render applies the current model matrix (the bags' matrices on the way down) and the viewpoint. Three
// renders derive from it: recording (tests), raster (pixels, PNG) and pick (hit tests).

#include "objectmodel/QORBaseUnknown.h"
#include "base/QORString.h"
#include "math/QORMath.h"
#include "visu/QORGraphics.h"
#include "visu/QORViewpoint.h"
#include <cstring>
#include <vector>

// The projection of a point is inlined into whoever projects many (a host's draw-list builder), whatever the
// compiler would weigh on its own.
#if defined(__GNUC__) || defined(__clang__)
#define QOR_PROJECTION_INLINE inline __attribute__((always_inline))
#elif defined(_MSC_VER)
#define QOR_PROJECTION_INLINE __forceinline
#else
#define QOR_PROJECTION_INLINE inline
#endif

class QOR3DRep;
class QORLabelLayout;
class QORPixelImage;

class QOR_PLATFORM_EXPORT QORCharacterFont
{
public:
  explicit QORCharacterFont(float pixelHeight = 13.f) : _PixelHeight(pixelHeight) {}
  virtual ~QORCharacterFont() = default;
  // Size of text in pixels as the raster render draws it; third is the baseline offset.
  virtual void GetStringSize(const QORUnicodeString& text, float& width, float& height, float& third,
                             int reserved = 0) const;
  float GetPixelHeight() const { return _PixelHeight; }

protected:
  void SetPixelHeight(float pixelHeight) { _PixelHeight = pixelHeight; }

private:
  float _PixelHeight;
};

class QOR_PLATFORM_EXPORT QORFontSource
{
public:
  virtual ~QORFontSource() = default;
  virtual QORCharacterFont* GetFont() = 0;
};

// A font standing for another at a display scale factor: text measures (and so is laid out, drawn and picked)
// factor times as many pixels, like the arrows and handles beside it, which follow the same factor.
class QOR_PLATFORM_EXPORT QORScaledCharacterFont : public QORCharacterFont
{
public:
  // font is not owned; it must outlive the measurements.
  void Bind(const QORCharacterFont* font, float factor);
  void GetStringSize(const QORUnicodeString& text, float& width, float& height, float& third,
                     int reserved = 0) const override;

private:
  const QORCharacterFont* _Font = nullptr;
  float _Factor = 1.f;
};

// The source a render hands out when its display scale factor is not 1: the render's own source, scaled.
class QOR_PLATFORM_EXPORT QORScaledFontSource : public QORFontSource
{
public:
  void Bind(QORFontSource* source, float factor)
  {
    _Source = source;
    _Factor = factor;
  }
  // Null when the source stood for is null or has no font.
  QORCharacterFont* GetFont() override;

private:
  QORFontSource* _Source = nullptr; // not owned
  float _Factor = 1.f;
  QORScaledCharacterFont _Font;
};

class QOR_PLATFORM_EXPORT QORColorMap
{
public:
  QORColorMap();
  // RGB (0-255) of a palette entry; entries outside the palette answer E_FAIL and black.
  long GetColor(unsigned int index, int& red, int& green, int& blue) const;
  // The palette is the session's, as a user would configure it: one entry changed for every map, or all of them
  // back to the host's defaults. An index outside the palette or a component outside 0-255 answers E_FAIL.
  static long SetPaletteEntry(unsigned int index, int red, int green, int blue);
  static void ResetPalette();
  static const int Size = 256;
};

class QOR_PLATFORM_EXPORT QORRender
{
public:
  // Where what is drawn goes in the back-to-front order of a render that collects a frame before painting it.
  enum Layer { ModelLayer = 0, InteractiveLayer = 1, DecorationLayer = 2 };

  QORRender(QOR3DViewpoint* viewpoint, int width, int height);
  virtual ~QORRender();

  // Frame and layer hooks, called by whoever draws a whole frame (the viewer). A render that draws at once (the
  // recording and pick renders) has nothing to do in them.
  // BeginFrame starts a new frame; Flush paints what was collected since the last flush.
  virtual void BeginFrame() {}
  virtual void Flush() {}
  virtual void SetLayer(int layer) { (void)layer; }
  // A drawer that knows the back-to-front order of its own pieces hands it over as a key that replaces the depth
  // of what it draws next (greater keys first); ClearPaintKey goes back to depths.
  virtual void SetPaintKey(double key) { (void)key; }
  virtual void ClearPaintKey() {}

  virtual unsigned char IsDrawingSuspended() const { return _Suspended; }
  virtual unsigned char IsPicking() const { return 0; }
  void SetDrawingSuspended(unsigned char s) { _Suspended = s; }
  // Whether a shape that a primitive is about to build for picking may be hit: a shape in the screen plane through
  // p (along the viewpoint's right and up directions) that reaches at most left, right, up and down pixels' worth
  // of model length (as GetPixelFromModelRatio at p gives it) from p. False only when a pick's cursor lies farther
  // than its aperture from every point the shape can project to, so that a primitive far from the cursor skips
  // building and testing its shape; 1 for a render that does not pick and whenever that cannot be told.
  virtual unsigned char MayHitAround(const QORMathPointf& p, double left, double right, double up, double down) const
  {
    (void)p;
    (void)left;
    (void)right;
    (void)up;
    (void)down;
    return 1;
  }

  // MayHitAround in two steps, for a primitive that keeps the first for the next pick in the same view
  // (GetViewNumber): where the shape lies on screen and the margin its rounding takes, whatever the cursor; then
  // whether the cursor may reach it, the same answer as MayHitAround's to the bit. Always: every cursor may.
  struct AroundImage
  {
    double X = 0.0, Y = 0.0, Left = 0.0, Right = 0.0, Up = 0.0, Down = 0.0, Margin = 0.0;
    unsigned char Always = 1;
  };
  virtual void FindAround(const QORMathPointf& p, double left, double right, double up, double down,
                          AroundImage& image) const
  {
    (void)p;
    (void)left;
    (void)right;
    (void)up;
    (void)down;
    image = AroundImage();
  }
  virtual unsigned char MayHitImage(const AroundImage& image) const
  {
    (void)image;
    return 1;
  }
  // A number for the view this render projects in (its viewpoint as it stands, support size, millimetres per pixel),
  // never given to another view or render, so that a primitive may keep what it found in one pick for the next in the
  // same view; 0 for a render that does not number its views.
  virtual unsigned long long GetViewNumber() const { return 0; }

  QORGraphicAttributeSet& GetCurrentAttribute() { return _Current; }
  const QORGraphicAttributeSet& GetCurrentAttribute() const { return _Current; }
  virtual void SetCurrentAttribute(const QORGraphicAttributeSet& set) { _Current = set; }

  virtual void DrawFace(QOR3DFaceGP& face) = 0;
  virtual void DrawPlanarFace(QOR3DPlanarFaceGP& face) = 0;
  virtual void DrawMarkers(const float* points, int count, int symbol) = 0;
  virtual void DrawPolyline(const float* points, int count, int option) = 0;
  virtual void DrawLines(const float* points, int count, int option, int reserved) = 0;
  virtual void DrawAnnotationText(const QORMathPointf& position, const QORUnicodeString& text, int anchor, float height,
                                  int option) = 0;

  // Overlays in screen pixels (y downwards), drawn over the scene: draw views, rulers' value tags, menus.
  virtual void DrawScreenImage(float x, float y, const QORPixelImage& image, float scale)
  {
    (void)x;
    (void)y;
    (void)image;
    (void)scale;
  }
  virtual void DrawScreenRectangle(float x, float y, float width, float height, unsigned int rgba, unsigned char filled)
  {
    (void)x;
    (void)y;
    (void)width;
    (void)height;
    (void)rgba;
    (void)filled;
  }
  virtual void DrawScreenText(float x, float y, const QORUnicodeString& text, unsigned int rgba)
  {
    (void)x;
    (void)y;
    (void)text;
    (void)rgba;
  }

  QOR3DViewpoint* GetViewpoint() const { return _Viewpoint; }
  // Model length of one millimetre / one pixel on screen at a point (in the coordinates being drawn).
  float GetMMFromModelRatio(const QORMathPointf& p) const;
  float GetPixelFromModelRatio(const QORMathPointf& p) const;
  // The source of the font texts are measured and drawn with: the one set, scaled by the display scale factor
  // when that is not 1 (so that whoever measures a label through the render measures what it draws).
  QORFontSource* GetFontSource() const;
  // The font texts are measured and drawn with, or null.
  QORCharacterFont* GetFont() const
  {
    QORFontSource* s = GetFontSource();
    return s ? s->GetFont() : nullptr;
  }
  void SetFontSource(QORFontSource* source) { _FontSource = source; }
  // The support's display scale factor, which text and the host's screen overlays follow (set by the viewer
  // with the millimetres per pixel). A zero, negative or non-finite factor is refused.
  void SetDisplayScaleFactor(float f)
  {
    if (f > 0.f && std::isfinite(f)) _DisplayScale = f;
  }
  float GetDisplayScaleFactor() const { return _DisplayScale; }

  int GetWidth() const { return _Width; }
  int GetHeight() const { return _Height; }
  void SetMillimetresPerPixel(double mm)
  {
    if (mm > 0.0 && std::isfinite(mm)) _MMPerPixel = mm;
  }
  double GetMillimetresPerPixel() const { return _MMPerPixel; }

  // Model matrix stack, pushed by the viewer for each bag with a matrix.
  void PushMatrix(const QOR4x4Matrix& m);
  void PopMatrix();
  const QOR4x4Matrix& GetModelMatrix() const { return _Matrices.back(); }
  // The representation whose primitives are being drawn (what a pick reports).
  void SetCurrentRep(QOR3DRep* rep) { _CurrentRep = rep; }
  QOR3DRep* GetCurrentRep() const { return _CurrentRep; }
  // A selection priority that the representation being drawn gives all its primitives (-1: each primitive's
  // own attribute set decides).
  void SetRepSelectionPriority(int priority) { _RepPriority = priority; }
  int GetRepSelectionPriority() const { return _RepPriority; }
  // The priority a pick credits to what is drawn now.
  unsigned int GetEffectiveSelectionPriority() const
  {
    return _RepPriority >= 0 ? static_cast<unsigned int>(_RepPriority) : _Current.GetSelectionPriority();
  }

  // Screen box (pixels, y downwards) of a text drawn at position with anchor and height (model units; 0: the
  // font's own height), as the raster render lays it out. E_FAIL when the position does not project.
  long GetTextBox(const QORMathPointf& position, const QORUnicodeString& text, int anchor, float height, double& left,
                  double& top, double& right, double& bottom, double& pixelHeight) const;

  // The layout that keeps texts apart, lent by the viewer while it draws or picks the interactive set (not owned;
  // null: none).
  void SetLabelLayout(QORLabelLayout* layout) { _Labels = layout; }
  QORLabelLayout* GetLabelLayout() const { return _Labels; }
  // Where a text drawn now at position goes: position itself without a layout, else moved across the sight (in
  // the coordinates being drawn) so that its box clears the texts placed before it in the frame. Whatever draws a
  // text asks here first, in drawing and in picking alike, so that a text is picked where it is drawn.
  QORMathPointf PlaceText(const QORMathPointf& position, const QORUnicodeString& text, int anchor, float height);

  // From drawn coordinates to screen pixels (and depth along the sight); E_FAIL behind the eye or non-finite.
  // Inline: a host's draw-list builder projects every point of a frame through it. Only a projective model matrix
  // takes the call into the library.
  QOR_PROJECTION_INLINE long ToScreen(const QORMathPointf& p, double& x, double& y, double& depth) const
  {
    x = y = depth = 0.0;
    // A coordinate that is not finite makes the depth not finite (through any finite camera and matrix: an
    // infinity times zero is NaN), checked below, so the point is not checked here.
    if (!_Viewpoint) return E_FAIL;
    if (!ProjectionIsCurrent()) RefreshProjection();
    const Projection& c = _Projection;
    // The point relative to the eye along the camera's right, up and sight directions.
    double right, up, d;
    if (_MatrixKind == AffineMatrix)
    {
      const double px = p.x, py = p.y, pz = p.z;
      right = c.Combined[0][0] * px + c.Combined[0][1] * py + c.Combined[0][2] * pz + c.Combined[0][3];
      up = c.Combined[1][0] * px + c.Combined[1][1] * py + c.Combined[1][2] * pz + c.Combined[1][3];
      d = c.Combined[2][0] * px + c.Combined[2][1] * py + c.Combined[2][2] * pz + c.Combined[2][3];
    }
    else if (_MatrixKind == IdentityMatrix)
    {
      const double rx = p.x - c.Eye[0], ry = p.y - c.Eye[1], rz = p.z - c.Eye[2];
      d = rx * c.S[0] + ry * c.S[1] + rz * c.S[2];
      right = rx * c.R[0] + ry * c.R[1] + rz * c.R[2];
      up = rx * c.U[0] + ry * c.U[1] + rz * c.U[2];
    }
    else
    {
      const CameraPoint q = ToCameraThroughProjective(p.x, p.y, p.z);
      if (!q.Finite) return E_FAIL;
      right = q.Right;
      up = q.Up;
      d = q.Sight;
    }
    // A right or up that is not finite makes the pixel not finite, checked below.
    if (!std::isfinite(d)) return E_FAIL;
    const double ppm = _Viewpoint->PixelsPerModelUnit(d, _Height);
    if (!(ppm > 0.0)) return E_FAIL;
    const double sx = _Width / 2.0 + right * ppm;
    const double sy = _Height / 2.0 - static_cast<double>(c.Camera[12]) * up * ppm;
    if (!std::isfinite(sx) || !std::isfinite(sy)) return E_FAIL;
    x = sx;
    y = sy;
    depth = d;
    return S_OK;
  }
  QORMathPoint ToWorld(const QORMathPointf& p) const;
  // What the current model matrix is, known since it was pushed: the projection of every point skips the
  // identity and takes an affine matrix and the camera as one matrix.
  enum MatrixKind { IdentityMatrix = 0, AffineMatrix = 1, ProjectiveMatrix = 2 };
  MatrixKind GetModelMatrixKind() const { return _MatrixKind; }

protected:
  // The face's triangles as vertex numbers three by three, into a buffer the render keeps from draw to draw.
  // Offsets that are not a vertex of the face are dropped with their triangle.
  const std::vector<int>& TriangulateFace(const QOR3DFaceGP& face);
  // Back to the identity alone on the matrix stack.
  void ResetMatrices();

  QOR3DViewpoint* _Viewpoint; // not owned
  int _Width, _Height;
  double _MMPerPixel;
  unsigned char _Suspended;
  QORGraphicAttributeSet _Current;
  QORFontSource* _FontSource; // not owned
  float _DisplayScale = 1.f;
  mutable QORScaledFontSource _ScaledSource; // bound to _FontSource each time it is handed out
  std::vector<QOR4x4Matrix> _Matrices;
  QOR3DRep* _CurrentRep;
  int _RepPriority;
  std::vector<int> _TriangleScratch;
  QORLabelLayout* _Labels = nullptr;

private:
  // The camera as last read from the viewpoint, and the current model matrix composed with it (camera frame
  // rows: right, up, sight; the eye at the origin). Checked against the viewpoint's generation at every
  // projection, since a host may move the camera between two draws with the same render.
  struct Projection
  {
    const QOR3DViewpoint* Viewpoint = nullptr;
    unsigned long long Generation = 0;
    float Camera[13] = {}; // eye, sight, up, right, stretch as the viewpoint holds them
    int Type = -1;
    double Eye[3] = {}, S[3] = {}, U[3] = {}, R[3] = {};
    double Combined[3][4] = {}; // camera frame of the model matrix: right, up, sight rows
  };
  void UpdateMatrixKind();
  // Whether the camera kept is the viewpoint's as it stands (the viewpoint has not changed since it was read)
  // and, under an affine matrix, composed with the current one. Inline: it runs for every point projected.
  bool ProjectionIsCurrent() const
  {
    const Projection& c = _Projection;
    return c.Viewpoint == _Viewpoint && c.Generation == _Viewpoint->GetGeneration() &&
           (_CombinedValid || _MatrixKind != AffineMatrix);
  }
  // Reads the camera again and composes it with the current matrix.
  void RefreshProjection() const;
  // A point through a projective model matrix, relative to the eye along the camera's right, up and sight; not
  // Finite when the matrix takes it out of the finite. Taken and answered by value, so that the inline projection
  // keeps its point and results in registers.
  struct CameraPoint
  {
    double Right, Up, Sight;
    bool Finite;
  };
  CameraPoint ToCameraThroughProjective(float px, float py, float pz) const;
  MatrixKind _MatrixKind = IdentityMatrix;
  double _MatrixScaling = 1.0; // of the current model matrix, 1 when unusable
  mutable Projection _Projection;
  mutable unsigned char _CombinedValid = 0;
};

#endif
