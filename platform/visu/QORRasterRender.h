#ifndef QORRasterRender_h
#define QORRasterRender_h

// The render that draws pixels: anti-aliased, shaded faces, styled lines, markers and text in a real font on an
// image surface, written out as PNG. What the primitives draw is collected during the frame and painted at Flush
// from back to front (within each layer: the model first, then the interactive set over it, then the host's
// decorations), so that translucent handles blend over what lies behind them. Screen overlays are painted last,
// in the order they came.

#include "visu/QORRender.h"
#include <string>
#include <vector>

class QOR_PLATFORM_EXPORT QORRasterRender : public QORRender
{
public:
  QORRasterRender(QOR3DViewpoint* viewpoint, int width, int height);
  virtual ~QORRasterRender();
  QORRasterRender(const QORRasterRender&) = delete;
  QORRasterRender& operator=(const QORRasterRender&) = delete;

  void DrawFace(QOR3DFaceGP& face) override;
  void DrawPlanarFace(QOR3DPlanarFaceGP& face) override;
  void DrawMarkers(const float* points, int count, int symbol) override;
  void DrawPolyline(const float* points, int count, int option) override;
  void DrawLines(const float* points, int count, int option, int reserved) override;
  void DrawAnnotationText(const QORMathPointf& position, const QORUnicodeString& text, int anchor, float height,
                          int option) override;
  void DrawScreenImage(float x, float y, const QORPixelImage& image, float scale) override;
  void DrawScreenRectangle(float x, float y, float width, float height, unsigned int rgba,
                           unsigned char filled) override;
  void DrawScreenText(float x, float y, const QORUnicodeString& text, unsigned int rgba) override;

  // Where the next primitives go in the back-to-front order.
  void SetLayer(int layer) override { _Layer = layer; }
  int GetLayer() const { return _Layer; }
  // Background: a vertical gradient from top to bottom, RGB words 0xRRGGBB.
  void SetBackground(unsigned int top, unsigned int bottom)
  {
    _BackgroundTop = top;
    _BackgroundBottom = bottom;
  }
  // A drawer that knows the right back-to-front order of its own pieces (the part model: one depth per piece
  // cannot order overlapping faces soundly) hands it over as a key that replaces the depth of what it draws next:
  // greater keys are painted first, equal keys in the order they were drawn, and lines get no bias. A key that is
  // not finite, ClearPaintKey and BeginFrame go back to depths.
  void SetPaintKey(double key) override;
  void ClearPaintKey() override { _Keyed = 0; }

  // Starts a new frame: forgets what was collected and paints the background.
  void BeginFrame() override;
  // Paints what was collected since the last flush over the picture.
  void Flush() override;
  // Flushes, then writes the picture; E_FAIL when the file cannot be written.
  long WritePNG(const char* path);
  // A pixel of the picture as 0xRRGGBBAA (not premultiplied), after Flush; 0 outside the support.
  unsigned int GetPixel(int x, int y) const;
  // Number of primitives painted by the last Flush.
  int GetPaintedCount() const { return _PaintedCount; }

  struct Item;
  struct Overlay;

private:
  // A colour from the current attribute set, as 0xRRGGBBAA.
  unsigned int CurrentColor() const;
  void AddSegments(const float* points, int count, int step);
  void PaintBackground();
  // The depth a piece is ordered by: the paint key when one is set.
  double OrderDepth(double depth) const { return _Keyed ? _Key : depth; }

  struct Surface;
  Surface* _Surface;               // owned (with the converted images it keeps for the next frames)
  std::vector<Item>* _Items;       // owned, kept from frame to frame
  std::vector<Overlay>* _Overlays; // owned, kept from frame to frame
  std::vector<size_t> _Order;
  int _Layer;
  unsigned int _BackgroundTop, _BackgroundBottom;
  int _PaintedCount;
  unsigned char _Keyed;
  double _Key;
};

#endif
