// The one place of the host that paints with Cairo.

#include "visu/QORRasterRender.h"
#include "animation/QORAnimation.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
// Queues what a scene draws as pieces in screen space, then paints them together on an in-memory
// Cairo image. The draw calls project points, work out colour and depth and fill slots of two
// pools; the image does not change until Flush, which sorts the items by layer and depth, paints
// them, and lays the overlays on top in call order. A frame therefore runs BeginFrame, the draw
// calls, then Flush; GetPixel reads what was painted, while WritePNG flushes by itself. Converted
// images and measured text sizes are cached from frame to frame.
const char* const FontFamily = "DejaVu Sans";

// Font measurements need a context; one tiny surface serves every measurement of the process.
cairo_t* MeasureContext()
{
  struct Holder
  {
    cairo_surface_t* Surface;
    cairo_t* Context;
    Holder()
    {
      Surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
      Context = cairo_create(Surface);
      // Must be the same face the render's constructor selects: text is measured here but painted
      // there, and another face would make it wider or narrower than its measured box.
      cairo_select_font_face(Context, FontFamily, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    }
    // Runs at process exit. Cairo allows its static data to be reset only when no Cairo object is
    // left, so both objects go first, and no render may outlive this holder.
    ~Holder()
    {
      cairo_destroy(Context);
      cairo_surface_destroy(Surface);
      // The process ends: hand back the font caches so that leak checkers see only our own allocations.
      cairo_debug_reset_static_data();
    }
  };
  static Holder holder;
  return holder.Context;
}

// Takes the colour as 0xRRGGBBAA, red in the highest byte. The background colours are 0xRRGGBB
// without alpha and must not be passed here.
void SetColor(cairo_t* cr, unsigned int rgba)
{
  cairo_set_source_rgba(cr, ((rgba >> 24) & 0xFF) / 255.0, ((rgba >> 16) & 0xFF) / 255.0, ((rgba >> 8) & 0xFF) / 255.0,
                        (rgba & 0xFF) / 255.0);
}

// Scales red, green and blue by k and keeps alpha. Adding 0.5 rounds to the nearest value, and the
// clamp stops a bright channel from spilling into its neighbour: with k = 1.1, 200 becomes 220,
// while 240 gives 264 and is held at 255.
unsigned int Shade(unsigned int rgba, double k)
{
  auto c = [k](unsigned int v) { return static_cast<unsigned int>(std::min(255.0, std::max(0.0, v * k + 0.5))); };
  return (c((rgba >> 24) & 0xFF) << 24) | (c((rgba >> 16) & 0xFF) << 16) | (c((rgba >> 8) & 0xFF) << 8) | (rgba & 0xFF);
}

void SetDashes(cairo_t* cr, int style, double width)
{
  // Dash lengths grow with the line width so that a pattern keeps its look: style 2 at width 2
  // draws 12 pixels and skips 8. Segments are stroked with round caps, which add half a width at
  // both ends of a dash, so style 3 shows as marks 2u long with gaps of 2u.
  double u = std::max(1.0, width);
  switch (style)
  {
  case 2:
  {
    double d[] = {6 * u, 4 * u};
    cairo_set_dash(cr, d, 2, 0);
    break;
  }
  case 3:
  {
    double d[] = {1 * u, 3 * u};
    cairo_set_dash(cr, d, 2, 0);
    break;
  }
  case 4:
  {
    double d[] = {8 * u, 3 * u, 1 * u, 3 * u};
    cairo_set_dash(cr, d, 4, 0);
    break;
  }
  case 5:
  {
    double d[] = {12 * u, 4 * u};
    cairo_set_dash(cr, d, 2, 0);
    break;
  }
  case 6:
  {
    double d[] = {3 * u, 3 * u};
    cairo_set_dash(cr, d, 2, 0);
    break;
  }
  default:
    // A solid line has to clear the pattern explicitly, because the context keeps the dashes of
    // the segment painted before.
    cairo_set_dash(cr, nullptr, 0, 0);
    break;
  }
}

double LineWidth(const QORGraphicAttributeSet& set)
{
  int t = set.GetThickness();
  // A thickness outside 1 to 8 falls back to one pixel.
  return (t >= 1 && t <= 8) ? static_cast<double>(t) : 1.0;
}

// Depth bias so that lines, markers and texts lying on a face are painted after it.
inline double Nearer(double depth) { return depth - 1.0e-4 * std::fabs(depth) - 1.0e-6; }
} // namespace

// One primitive piece in screen space, waiting for the back-to-front paint.
struct QORRasterRender::Item
{
  enum Kind { Triangle, Segment, Marker, Text };
  Kind ItemKind;
  int Layer;
  double Depth;
  // How many corners count depends on the kind: three for a triangle, two for a segment, the
  // centre alone for a marker. A text keeps its box, top left in the first corner and bottom right
  // in the second.
  double X[3], Y[3];
  unsigned int RGBA;
  double Width;
  int Style; // line style; markers: the symbol
  unsigned char Wire;
  // Set and read for texts only. A pooled slot that last held a text keeps the old string when
  // another kind takes it over.
  std::string Label;
  double FontPixels;
};

struct QORRasterRender::Overlay
{
  enum Kind { Image, Rectangle, Text };
  Kind OverlayKind;
  // Pixels from the top left of the image. For an Image overlay W holds the scale factor instead
  // of a width, and H is not used.
  double X, Y, W, H;
  unsigned int RGBA;
  unsigned char Filled;
  std::string Label;
  cairo_surface_t* ImageSurface; // owned until painted
};

struct QORRasterRender::Surface
{
  // The render creates and destroys the image and the context; the destructor below releases only
  // the references held by the cache.
  cairo_surface_t* Image = nullptr;
  cairo_t* Context = nullptr;
  // Tooltip frames come back at every paint: their converted surfaces are kept, known by image, size and content.
  struct CachedImage
  {
    const void* Key;
    int Width, Height;
    uint64_t Hash;
    cairo_surface_t* Converted; // one reference held
    unsigned long LastUse;
  };
  static const size_t CacheSize = 16;
  CachedImage Cache[CacheSize] = {};
  unsigned long Uses = 0;
  // How many entries of the item and overlay pools this frame uses. The pools keep the entries (and their
  // strings' buffers) from frame to frame, so a frame that draws what the last one drew allocates nothing.
  size_t ItemCount = 0;
  size_t OverlayCount = 0;

  ~Surface()
  {
    for (CachedImage& c : Cache)
      if (c.Converted) cairo_surface_destroy(c.Converted);
  }

  // A new reference on the surface holding image in the surface format, or null.
  cairo_surface_t* Convert(const QORPixelImage& image)
  {
    const int w = image.GetWidth(), h = image.GetHeight();
    const unsigned char* src = image.GetPixels();
    // The pixels are read as four bytes each, rows packed without padding. The caller must have
    // checked that the sizes are positive and the pixels present.
    const size_t bytes = static_cast<size_t>(w) * h * 4;
    uint64_t hash = 1469598103934665603ull;
    // Every byte is hashed at each call, even when the image is already cached. This is what
    // notices pixels edited in place, or another image living at the same address.
    for (size_t i = 0; i < bytes; ++i) hash = (hash ^ src[i]) * 1099511628211ull;
    ++Uses;
    CachedImage* slot = &Cache[0];
    for (CachedImage& c : Cache)
    {
      if (c.Converted && c.Key == &image && c.Width == w && c.Height == h && c.Hash == hash)
      {
        c.LastUse = Uses;
        return cairo_surface_reference(c.Converted);
      }
      // On a miss the slot to fill is the first empty one, else the least recently used. Entries
      // fill from the front and are never emptied, so the search can stop at the first empty slot
      // without missing a match. With 17 images drawn in the same order at each frame, the 16
      // slots would miss every time.
      if (!c.Converted || c.LastUse < slot->LastUse) slot = &c;
      if (!slot->Converted) break;
    }
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    // The chosen slot has not been touched yet, so a failed creation leaves the cache as it was.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS)
    {
      cairo_surface_destroy(s);
      return nullptr;
    }
    // Cairo wants a flush before its pixel memory is accessed directly and mark_dirty after it is
    // written; otherwise it may paint from stale data.
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int row = 0; row < h; ++row)
    {
      uint32_t* out = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(row) * stride);
      for (int col = 0; col < w; ++col)
      {
        const unsigned char* p = src + (static_cast<size_t>(row) * w + col) * 4;
        const unsigned int a = p[3];
        // ARGB32 stores colours multiplied by alpha, in one native-endian 32-bit word. Red 200
        // with alpha 128 is stored as 200 * 128 / 255 = 100.
        const unsigned int r = p[0] * a / 255, g = p[1] * a / 255, b = p[2] * a / 255;
        out[col] = (a << 24) | (r << 16) | (g << 8) | b;
      }
    }
    cairo_surface_mark_dirty(s);
    // Dropping the old entry is harmless to an overlay still waiting to be painted, since the
    // overlay holds a reference of its own.
    if (slot->Converted) cairo_surface_destroy(slot->Converted);
    *slot = CachedImage{&image, w, h, hash, s, Uses};
    // The creation reference stays with the cache and this second one goes to the caller, who must
    // destroy it.
    return cairo_surface_reference(s);
  }
};

namespace
{
template <class T>
T& NextSlot(std::vector<T>& pool, size_t& count)
{
  // Growing the pool may move its entries, so a reference returned earlier is invalid after the
  // next call. New entries start zeroed, but reused ones hold their last values: the caller must
  // set every field that painting or cleanup reads for its kind.
  if (count == pool.size()) pool.emplace_back();
  return pool[count++];
}
} // namespace

namespace
{
// Texts measured lately, by text and pixel size: labels are measured at every frame and every pick, while their
// text changes only with the value. Lookups allocate nothing; a miss replaces the oldest entry.
struct TextExtents
{
  std::string Text;
  // A negative height marks an entry not filled yet, so it does not match a real font size.
  float PixelHeight = -1.f;
  // Third is the descent, the part of the height below the baseline.
  float Width = 0.f, Height = 0.f, Third = 0.f;
};

class TextExtentsCache
{
public:
  // The entry found last is tried first: a scene's labels mostly read alike.
  const TextExtents* Find(const std::string& text, float pixelHeight)
  {
    const TextExtents& last = _Entries[_Last];
    // The height is compared first because it is cheaper than the string. Exact float equality is
    // enough: a size that differs slightly is just measured again.
    if (last.PixelHeight == pixelHeight && last.Text == text) return &last;
    for (size_t i = 0; i < Size; ++i)
    {
      const TextExtents& e = _Entries[i];
      if (e.PixelHeight == pixelHeight && e.Text == text)
      {
        _Last = i;
        return &e;
      }
    }
    return nullptr;
  }
  // Hands out the entries in a ring, so the oldest is the one filled first, not the one used
  // least: even a label found at every frame is replaced after 64 misses. The entry still holds
  // the previous text's values, and the caller must overwrite all of them at once.
  TextExtents& Replace()
  {
    // The new entry becomes the first one tried, as the same text is likely to be asked for next.
    _Last = _Next;
    TextExtents& e = _Entries[_Next];
    _Next = (_Next + 1) % Size;
    return e;
  }

private:
  static const size_t Size = 64;
  TextExtents _Entries[Size];
  size_t _Next = 0;
  size_t _Last = 0;
};

TextExtentsCache& TheTextExtents()
{
  static TextExtentsCache cache;
  return cache;
}
} // namespace

void QORCharacterFont::GetStringSize(const QORUnicodeString& text, float& width, float& height, float& third,
                                     int reserved) const
{
  (void)reserved;
  TextExtentsCache& cache = TheTextExtents();
  if (const TextExtents* known = cache.Find(text.Std(), _PixelHeight))
  {
    width = known->Width;
    height = known->Height;
    third = known->Third;
    return;
  }
  cairo_t* cr = MeasureContext();
  // The measuring context is shared by all fonts, so its size is whatever the last measurement
  // left and must be set each time.
  cairo_set_font_size(cr, _PixelHeight);
  cairo_text_extents_t te;
  cairo_font_extents_t fe;
  cairo_text_extents(cr, text.ConvertToChar(), &te);
  cairo_font_extents(cr, &fe);
  // The advance, not the inked extent, so that leading and trailing spaces count. The height comes
  // from the font rather than the glyphs: at one size, "a" and "Ag" are equally high.
  width = static_cast<float>(te.x_advance);
  height = static_cast<float>(fe.ascent + fe.descent);
  third = static_cast<float>(fe.descent);
  TextExtents& e = cache.Replace();
  e.Text = text.Std();
  e.PixelHeight = _PixelHeight;
  e.Width = width;
  e.Height = height;
  e.Third = third;
}

QORRasterRender::QORRasterRender(QOR3DViewpoint* viewpoint, int width, int height)
  : QORRender(viewpoint, width, height),
    _Surface(new Surface),
    _Items(new std::vector<Item>),
    _Overlays(new std::vector<Overlay>),
    _Layer(InteractiveLayer),
    _BackgroundTop(0xC8D2E1u),
    _BackgroundBottom(0xF5F5FAu),
    _PaintedCount(0),
    _Keyed(0),
    _Key(0.0)
{
  _Surface->Image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, _Width, _Height);
  _Surface->Context = cairo_create(_Surface->Image);
  cairo_select_font_face(_Surface->Context, FontFamily, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  _Items->reserve(256);
  // Needs the context and both background colours, so it comes last; the image thus has a
  // background even before the first BeginFrame.
  PaintBackground();
}

QORRasterRender::~QORRasterRender()
{
  // Goes through the whole pool, not just the entries in use. This works because an overlay that
  // holds no image, or whose image was painted, has a null surface.
  for (Overlay& o : *_Overlays)
    if (o.ImageSurface) cairo_surface_destroy(o.ImageSurface);
  delete _Overlays;
  delete _Items;
  cairo_destroy(_Surface->Context);
  cairo_surface_destroy(_Surface->Image);
  delete _Surface;
}

void QORRasterRender::PaintBackground()
{
  cairo_t* cr = _Surface->Context;
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, _Height);
  cairo_pattern_add_color_stop_rgb(g, 0, ((_BackgroundTop >> 16) & 0xFF) / 255.0,
                                   ((_BackgroundTop >> 8) & 0xFF) / 255.0, (_BackgroundTop & 0xFF) / 255.0);
  cairo_pattern_add_color_stop_rgb(g, 1, ((_BackgroundBottom >> 16) & 0xFF) / 255.0,
                                   ((_BackgroundBottom >> 8) & 0xFF) / 255.0, (_BackgroundBottom & 0xFF) / 255.0);
  cairo_save(cr);
  // Replaces the pixels instead of blending over them, so nothing of the previous frame can
  // remain.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source(cr, g);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_pattern_destroy(g);
}

void QORRasterRender::SetPaintKey(double key)
{
  // A key that is infinite or not a number switches keying off. BeginFrame does so as well, so a
  // key has to be set again in each frame that wants one.
  _Keyed = std::isfinite(key) ? 1 : 0;
  _Key = _Keyed ? key : 0.0;
}

void QORRasterRender::BeginFrame()
{
  _Keyed = 0;
  _Surface->ItemCount = 0;
  // Overlays queued but never flushed still own a surface reference, which would leak if only the
  // count were reset. The entries themselves stay in the pool for reuse.
  for (size_t i = 0; i < _Surface->OverlayCount; ++i)
  {
    Overlay& o = (*_Overlays)[i];
    if (o.ImageSurface) cairo_surface_destroy(o.ImageSurface);
    o.ImageSurface = nullptr;
  }
  _Surface->OverlayCount = 0;
  PaintBackground();
}

unsigned int QORRasterRender::CurrentColor() const
{
  unsigned int index = _Current.GetColorIndex();
  unsigned int alpha = _Current.GetRGBA() & 0xFFu;
  // Index 255 means that the colour is given directly as RGBA. With any other index the map
  // supplies red, green and blue, and alpha still comes from the low byte of the RGBA value.
  if (index == 255u) return _Current.GetRGBA();
  int r, g, b;
  QORColorMap().GetColor(index, r, g, b);
  return (static_cast<unsigned int>(r) << 24) | (static_cast<unsigned int>(g) << 16) |
         (static_cast<unsigned int>(b) << 8) | alpha;
}

void QORRasterRender::DrawFace(QOR3DFaceGP& face)
{
  if (!_Viewpoint) return;
  const std::vector<float>& v = face.GetVertices();
  const std::vector<float>& n = face.GetNormals();
  const std::vector<int>& triangles = TriangulateFace(face);
  const unsigned int color = CurrentColor();
  const unsigned int flags = _Current.GetFlags();
  const unsigned char wire = (flags & 0x10u) && !(flags & 0x20u);
  const QOR4x4Matrix& m = GetModelMatrix();
  QORMathVector sight = _Viewpoint->GetSightDirection().ToDouble();
  // Light from over the viewer's left shoulder; faces are lit on both sides.
  QORMathVector light =
    -sight + _Viewpoint->GetUpDirection().ToDouble() * 0.5 - _Viewpoint->GetRightDirection().ToDouble() * 0.3;
  light.Normalize();
  // Normals are used as one per vertex when both arrays have the same length, or as one for the
  // whole face when there are exactly three numbers. Any other length leaves the normal to be
  // computed from the corners.
  const bool perVertexNormals = n.size() == v.size();
  const bool planar = n.size() == 3;
  for (size_t i = 0; i + 2 < triangles.size(); i += 3)
  {
    // The slot is taken before projecting because the corners are written straight into it. If one
    // corner does not project, the whole triangle is dropped.
    Item& it = NextSlot(*_Items, _Surface->ItemCount);
    it.ItemKind = Item::Triangle;
    double depth = 0.0;
    bool ok = true;
    QORMathPoint w[3];
    QORMathVector normal;
    for (int k = 0; k < 3; ++k)
    {
      size_t o = 3 * static_cast<size_t>(triangles[i + k]);
      QORMathPointf p(v[o], v[o + 1], v[o + 2]);
      double d;
      if (ToScreen(p, it.X[k], it.Y[k], d) != S_OK)
      {
        ok = false;
        break;
      }
      // The triangle is sorted by the mean depth of its corners: depths 3, 6 and 9 give 6.
      depth += d / 3.0;
      w[k] = ToWorld(p);
      // The sum of the three vertex normals, normalized below, gives one flat shade per triangle.
      if (perVertexNormals) normal = normal + QORMathVector(n[o], n[o + 1], n[o + 2]);
    }
    if (!ok)
    {
      --_Surface->ItemCount; // the slot goes back to the pool
      continue;
    }
    if (planar) normal = QORMathVector(n[0], n[1], n[2]);
    // Supplied normals are in model coordinates and must be turned by the model matrix. The
    // fallback below takes its edges from world points and needs no such step.
    if (perVertexNormals || planar) normal = GetModelMatrixKind() == IdentityMatrix ? normal : m.Apply(normal);
    if (!(perVertexNormals || planar) || normal.Normalize() != S_OK)
    {
      normal = (w[1] - w[0]) ^ (w[2] - w[0]);
      // A triangle without area has no normal of its own; it is treated as facing the viewer.
      if (normal.Normalize() != S_OK) normal = -sight;
    }
    // The absolute value lights both sides alike. Brightness then runs from 0.45 for a face
    // edge-on to the light up to 1.10 for one square to it, where Shade clamps.
    double lambert = std::fabs(normal * light);
    it.Layer = _Layer;
    it.Depth = OrderDepth(depth);
    it.RGBA = Shade(color, 0.45 + 0.65 * lambert);
    it.Width = LineWidth(_Current);
    it.Style = 1;
    it.Wire = wire;
    it.FontPixels = 0.0;
  }
}

void QORRasterRender::DrawPlanarFace(QOR3DPlanarFaceGP& face) { DrawFace(face); }

void QORRasterRender::AddSegments(const float* points, int count, int step)
{
  if (!points || count < 2) return;
  const unsigned int color = CurrentColor();
  // Step 1 joins each point to the next, step 2 takes them in pairs: four points give three
  // segments or two. With step 2 an odd last point is ignored. A segment with one end that does
  // not project is skipped whole, not cut.
  for (int i = 0; i + 1 < count; i += step)
  {
    double x0, y0, d0, x1, y1, d1;
    if (ToScreen(QORMathPointf(points[3 * i], points[3 * i + 1], points[3 * i + 2]), x0, y0, d0) != S_OK) continue;
    if (ToScreen(QORMathPointf(points[3 * i + 3], points[3 * i + 4], points[3 * i + 5]), x1, y1, d1) != S_OK) continue;
    Item& it = NextSlot(*_Items, _Surface->ItemCount);
    it.ItemKind = Item::Segment;
    it.X[0] = x0;
    it.Y[0] = y0;
    it.X[1] = x1;
    it.Y[1] = y1;
    it.X[2] = it.Y[2] = 0.0;
    it.Layer = _Layer;
    it.Depth = OrderDepth(Nearer(0.5 * (d0 + d1)));
    it.RGBA = color;
    it.Width = LineWidth(_Current);
    it.Style = static_cast<int>(_Current.GetLineStyle());
    it.Wire = 0;
    it.FontPixels = 0.0;
  }
}

void QORRasterRender::DrawPolyline(const float* points, int count, int option)
{
  (void)option;
  AddSegments(points, count, 1);
}

void QORRasterRender::DrawLines(const float* points, int count, int option, int reserved)
{
  (void)option;
  (void)reserved;
  AddSegments(points, count, 2);
}

void QORRasterRender::DrawMarkers(const float* points, int count, int symbol)
{
  if (!points || count <= 0) return;
  const unsigned int color = CurrentColor();
  for (int i = 0; i < count; ++i)
  {
    double x, y, d;
    if (ToScreen(QORMathPointf(points[3 * i], points[3 * i + 1], points[3 * i + 2]), x, y, d) != S_OK) continue;
    Item& it = NextSlot(*_Items, _Surface->ItemCount);
    it.ItemKind = Item::Marker;
    it.X[0] = x;
    it.Y[0] = y;
    it.Layer = _Layer;
    it.Depth = OrderDepth(Nearer(d));
    it.RGBA = color;
    it.Width = 1.0;
    it.Style = symbol;
    it.Wire = 0;
    it.FontPixels = 0.0;
  }
}

void QORRasterRender::DrawAnnotationText(const QORMathPointf& position, const QORUnicodeString& text, int anchor,
                                         float height, int option)
{
  (void)option;
  if (text.GetLengthInChar() == 0) return;
  double left, top, right, bottom, px, x, y, d;
  if (GetTextBox(position, text, anchor, height, left, top, right, bottom, px) != S_OK) return;
  // Both calls that can fail come before the slot is taken, so nothing has to be given back. The
  // text is sorted by the depth of its anchor position.
  if (ToScreen(position, x, y, d) != S_OK) return;
  Item& it = NextSlot(*_Items, _Surface->ItemCount);
  it.ItemKind = Item::Text;
  it.Layer = _Layer;
  it.Depth = OrderDepth(Nearer(d));
  it.X[0] = left;
  it.Y[0] = top;
  it.X[1] = right;
  it.Y[1] = bottom;
  it.RGBA = CurrentColor();
  it.Width = 1.0;
  it.Style = 0;
  it.Wire = 0;
  it.Label = text.Std();
  it.FontPixels = px;
}

void QORRasterRender::DrawScreenImage(float x, float y, const QORPixelImage& image, float scale)
{
  int w = image.GetWidth(), h = image.GetHeight();
  // Written as a negated comparison so that a scale that is not a number is refused too. All
  // checks precede Convert, whose reference must end up in an overlay or be released.
  if (w <= 0 || h <= 0 || !image.GetPixels() || !(scale > 0.f) || !std::isfinite(scale) || !std::isfinite(x) ||
      !std::isfinite(y))
    return;
  cairo_surface_t* s = _Surface->Convert(image);
  if (!s) return;
  Overlay& o = NextSlot(*_Overlays, _Surface->OverlayCount);
  o.OverlayKind = Overlay::Image;
  o.X = x;
  o.Y = y;
  o.W = scale;
  o.H = 0.0;
  o.RGBA = 0;
  o.Filled = 0;
  o.ImageSurface = s;
}

void QORRasterRender::DrawScreenRectangle(float x, float y, float width, float height, unsigned int rgba,
                                          unsigned char filled)
{
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(width) || !std::isfinite(height)) return;
  Overlay& o = NextSlot(*_Overlays, _Surface->OverlayCount);
  o.OverlayKind = Overlay::Rectangle;
  o.X = x;
  o.Y = y;
  o.W = width;
  o.H = height;
  o.RGBA = rgba;
  o.Filled = filled;
  o.ImageSurface = nullptr;
}

void QORRasterRender::DrawScreenText(float x, float y, const QORUnicodeString& text, unsigned int rgba)
{
  if (!std::isfinite(x) || !std::isfinite(y) || text.GetLengthInChar() == 0) return;
  Overlay& o = NextSlot(*_Overlays, _Surface->OverlayCount);
  o.OverlayKind = Overlay::Text;
  o.X = x;
  o.Y = y;
  o.W = 0.0;
  o.H = 0.0;
  o.RGBA = rgba;
  o.Filled = 0;
  o.Label = text.Std();
  o.ImageSurface = nullptr;
}

void QORRasterRender::Flush()
{
  cairo_t* cr = _Surface->Context;
  std::vector<Item>& items = *_Items;
  const size_t itemCount = _Surface->ItemCount;
  _Order.resize(itemCount);
  for (size_t i = 0; i < itemCount; ++i) _Order[i] = i;
  // Layer by layer, the farthest first; equal depths keep the order they were drawn in. The drawing order breaks
  // the ties, which gives a stable order without the buffer a stable sort would allocate at every frame.
  std::sort(_Order.begin(), _Order.end(), [&items](size_t a, size_t b) {
    // Layer outranks depth: an item of a higher layer is painted over one of a lower layer even if
    // it lies farther away.
    if (items[a].Layer != items[b].Layer) return items[a].Layer < items[b].Layer;
    if (items[a].Depth != items[b].Depth) return items[a].Depth > items[b].Depth;
    return a < b;
  });
  cairo_save(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  for (size_t idx : _Order)
  {
    const Item& it = items[idx];
    SetColor(cr, it.RGBA);
    switch (it.ItemKind)
    {
    case Item::Triangle:
      // The context is shared by all items, so the dashes left by an earlier segment would break
      // up this outline.
      cairo_set_dash(cr, nullptr, 0, 0);
      cairo_move_to(cr, it.X[0], it.Y[0]);
      cairo_line_to(cr, it.X[1], it.Y[1]);
      cairo_line_to(cr, it.X[2], it.Y[2]);
      cairo_close_path(cr);
      if (it.Wire)
      {
        cairo_set_line_width(cr, it.Width);
        cairo_stroke(cr);
      }
      else if ((it.RGBA & 0xFF) == 0xFF)
      {
        // A thin outline of the same colour closes the seams anti-aliasing leaves between neighbours.
        cairo_fill_preserve(cr);
        cairo_set_line_width(cr, 0.6);
        cairo_stroke(cr);
      }
      else cairo_fill(cr);
      break;
    case Item::Segment:
      SetDashes(cr, it.Style, it.Width);
      cairo_set_line_width(cr, it.Width);
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
      cairo_move_to(cr, it.X[0], it.Y[0]);
      cairo_line_to(cr, it.X[1], it.Y[1]);
      cairo_stroke(cr);
      break;
    case Item::Marker:
    {
      const double r = 4.0, x = it.X[0], y = it.Y[0];
      cairo_set_dash(cr, nullptr, 0, 0);
      cairo_set_line_width(cr, 1.5);
      switch (it.Style)
      {
      case QORMarkerSymbol::FullCircle:
        cairo_arc(cr, x, y, r, 0, 2 * QORPI);
        cairo_fill(cr);
        break;
      case QORMarkerSymbol::Circle:
        cairo_arc(cr, x, y, r, 0, 2 * QORPI);
        cairo_stroke(cr);
        break;
      case QORMarkerSymbol::Dot:
        cairo_arc(cr, x, y, 2.0, 0, 2 * QORPI);
        cairo_fill(cr);
        break;
      case QORMarkerSymbol::Square:
        cairo_rectangle(cr, x - r, y - r, 2 * r, 2 * r);
        cairo_stroke(cr);
        break;
      case QORMarkerSymbol::Plus:
        cairo_move_to(cr, x - r, y);
        cairo_line_to(cr, x + r, y);
        cairo_move_to(cr, x, y - r);
        cairo_line_to(cr, x, y + r);
        cairo_stroke(cr);
        break;
      case QORMarkerSymbol::Star:
        cairo_move_to(cr, x - r, y);
        cairo_line_to(cr, x + r, y);
        cairo_move_to(cr, x, y - r);
        cairo_line_to(cr, x, y + r);
        [[fallthrough]]; // and the diagonals
      default:
        cairo_move_to(cr, x - r, y - r);
        cairo_line_to(cr, x + r, y + r);
        cairo_move_to(cr, x - r, y + r);
        cairo_line_to(cr, x + r, y - r);
        cairo_stroke(cr);
        break;
      }
      break;
    }
    case Item::Text:
    {
      cairo_font_extents_t fe;
      cairo_set_font_size(cr, it.FontPixels);
      cairo_font_extents(cr, &fe);
      // Cairo places text by its baseline, while the box is kept by its top, so the ascent is
      // added.
      cairo_move_to(cr, it.X[0], it.Y[0] + fe.ascent);
      cairo_show_text(cr, it.Label.c_str());
      break;
    }
    }
  }
  _PaintedCount = static_cast<int>(itemCount);
  // Emptying the queue here means that a second Flush does not paint the items again. What is
  // already on the image stays until BeginFrame.
  _Surface->ItemCount = 0;

  for (size_t i = 0; i < _Surface->OverlayCount; ++i)
  {
    Overlay& o = (*_Overlays)[i];
    switch (o.OverlayKind)
    {
    case Overlay::Image:
      cairo_save(cr);
      // Moving before scaling keeps x and y in image pixels; in the other order a scale of 2 would
      // also double the position.
      cairo_translate(cr, o.X, o.Y);
      cairo_scale(cr, o.W, o.W);
      cairo_set_source_surface(cr, o.ImageSurface, 0, 0);
      cairo_paint(cr);
      cairo_restore(cr);
      cairo_surface_destroy(o.ImageSurface);
      // The reference is given back, and the pointer cleared so that neither BeginFrame nor the
      // destructor releases it again.
      o.ImageSurface = nullptr;
      break;
    case Overlay::Rectangle:
      SetColor(cr, o.RGBA);
      cairo_set_dash(cr, nullptr, 0, 0);
      cairo_rectangle(cr, o.X, o.Y, o.W, o.H);
      if (o.Filled) cairo_fill(cr);
      else
      {
        cairo_set_line_width(cr, 1.0);
        cairo_stroke(cr);
      }
      break;
    case Overlay::Text:
    {
      QORCharacterFont* font = GetFont();
      cairo_font_extents_t fe;
      SetColor(cr, o.RGBA);
      cairo_set_font_size(cr, font ? font->GetPixelHeight() : 13.0 * GetDisplayScaleFactor());
      cairo_font_extents(cr, &fe);
      // (x, y) is the top-left corner of the text, like every other overlay.
      cairo_move_to(cr, o.X, o.Y + fe.ascent);
      cairo_show_text(cr, o.Label.c_str());
      break;
    }
    }
  }
  // Counts items and overlays of this flush alone, so a flush with nothing queued sets it to 0.
  _PaintedCount += static_cast<int>(_Surface->OverlayCount);
  _Surface->OverlayCount = 0;
  cairo_restore(cr);
  cairo_surface_flush(_Surface->Image);
}

long QORRasterRender::WritePNG(const char* path)
{
  // A null or empty path fails before the flush, leaving the queue intact.
  if (!path || !*path) return E_FAIL;
  Flush();
  return cairo_surface_write_to_png(_Surface->Image, path) == CAIRO_STATUS_SUCCESS ? S_OK : E_FAIL;
}

unsigned int QORRasterRender::GetPixel(int x, int y) const
{
  // Outside the image the answer is 0, the same as for a fully transparent pixel. Pieces still
  // queued are not seen, since nothing is flushed here.
  if (x < 0 || y < 0 || x >= _Width || y >= _Height) return 0u;
  cairo_surface_flush(_Surface->Image);
  const unsigned char* data = cairo_image_surface_get_data(_Surface->Image);
  if (!data) return 0u;
  int stride = cairo_image_surface_get_stride(_Surface->Image);
  uint32_t p = *reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride + 4 * static_cast<size_t>(x));
  unsigned int a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
  if (a > 0 && a < 255)
  {
    // Undoes the multiplication by alpha; the integer steps may lose a unit. A stored 100 with
    // alpha 128 gives 100 * 255 / 128 = 199, where 200 went in. Alpha 0 is left out to avoid
    // dividing by zero, and 255 needs no change.
    r = std::min(255u, r * 255 / a);
    g = std::min(255u, g * 255 / a);
    b = std::min(255u, b * 255 / a);
  }
  return (r << 24) | (g << 16) | (b << 8) | a;
}
