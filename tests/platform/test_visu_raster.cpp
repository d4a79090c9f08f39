// Pictures: what the raster render paints lands where the camera projects it, in the colours of the attribute
// sets, from back to front, the interactive set over the part model, and out to PNG.

#include "support/QORHostFixture.h"
#include "platform/test_visu_scene.h"
#include "visu/QORPartModel.h"
#include "visu/QORRasterRender.h"
#include "animation/QORAnimation.h"
#include "primitives/QORSurfacic3DManipulatorTextGP.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace visutest;

namespace
{
unsigned int Channel(unsigned int rgba, int shift) { return (rgba >> shift) & 0xFFu; }

// Red dominates green and blue by a clear margin, and so on.
bool Reddish(unsigned int p) { return Channel(p, 24) > 150 && Channel(p, 16) < 80 && Channel(p, 8) < 80; }
bool Bluish(unsigned int p) { return Channel(p, 8) > 150 && Channel(p, 24) < 80 && Channel(p, 16) < 80; }
bool Dark(unsigned int p) { return Channel(p, 24) < 90 && Channel(p, 16) < 90 && Channel(p, 8) < 90; }

std::string TempPath(const char* name) { return std::string(QOR_BINARY_DIR) + "/" + name; }
} // namespace

class VisuRaster : public QORHostFixture
{
};

TEST_F(VisuRaster, PrimitivesArePaintedWhereTheyProject)
{
  Scene scene(ISO());
  scene.Add(Square(-60, 0, 0, 15), Attributes(0xFF0000FFu));
  scene.Add(Segment(20, -40, 0, 20, 40, 0), Attributes(0x000000FFu, 4, 3));
  struct MarkerGP : QORDynamicGP
  {
    void DrawDynamic(QORRender* r, QOR3DViewpoint*) override
    {
      const float p[3] = {60, 0, 0};
      if (r) r->DrawMarkers(p, 1, QORMarkerSymbol::FullCircle);
    }
  };
  scene.Add(new MarkerGP, Attributes(0x0000FFFFu));

  QORRasterRender render(Viewpoint(), 800, 600);
  Viewer()->Draw(render);
  double x, y;
  ScreenOf(Viewer(), QORMathPoint(-60, 0, 0), x, y);
  EXPECT_TRUE(Reddish(render.GetPixel(int(x), int(y)))) << std::hex << render.GetPixel(int(x), int(y));
  ScreenOf(Viewer(), QORMathPoint(-60 + 20, 0, 0), x, y);
  EXPECT_FALSE(Reddish(render.GetPixel(int(x) + 1, int(y)))) << "nothing past the square's edge";
  ScreenOf(Viewer(), QORMathPoint(20, 10, 0), x, y);
  EXPECT_TRUE(Dark(render.GetPixel(int(x + 0.5), int(y)))) << std::hex << render.GetPixel(int(x + 0.5), int(y));
  EXPECT_FALSE(Dark(render.GetPixel(int(x) + 6, int(y))));
  ScreenOf(Viewer(), QORMathPoint(60, 0, 0), x, y);
  EXPECT_TRUE(Bluish(render.GetPixel(int(x), int(y))));
  EXPECT_EQ(0u, render.GetPixel(-1, 0));

  // The PNG holds the same picture.
  const std::string path = TempPath("visu_raster_primitives.png");
  ASSERT_EQ(S_OK, render.WritePNG(path.c_str()));
  QORPixelImage* image = QORPixelImage::CreateFromFile(path.c_str(), 0); // private: larger than a shared image may be
  ASSERT_NE(nullptr, image);
  EXPECT_EQ(800, image->GetWidth());
  EXPECT_EQ(600, image->GetHeight());
  const unsigned char* px = image->GetPixels() + (static_cast<size_t>(y) * 800 + static_cast<size_t>(x)) * 4;
  EXPECT_GT(px[2], 150);
  EXPECT_LT(px[0], 80);
  image->Release();
  std::remove(path.c_str());
  EXPECT_EQ(E_FAIL, render.WritePNG("/nonexistent-dir/x.png"));
}

TEST_F(VisuRaster, NearerFacesCoverFartherOnesWhateverTheDrawingOrder)
{
  Scene scene(ISO());
  scene.Add(Square(0, 0, 40, 20), Attributes(0xFF0000FFu));   // nearer, drawn first
  scene.Add(Square(10, 0, -40, 30), Attributes(0x0000FFFFu)); // farther, larger
  QORRasterRender render(Viewpoint(), 800, 600);
  Viewer()->Draw(render);
  EXPECT_TRUE(Reddish(render.GetPixel(400, 300)));
  double x, y;
  ScreenOf(Viewer(), QORMathPoint(35, 0, -40), x, y);
  EXPECT_TRUE(Bluish(render.GetPixel(int(x), int(y))));
}

TEST_F(VisuRaster, TranslucentFaceBlendsOverWhatLiesBehind)
{
  Scene scene(ISO());
  scene.Add(Square(0, 0, -10, 30), Attributes(0x0000FFFFu));
  scene.Add(Square(0, 0, 10, 30), Attributes(0xFF000080u)); // half-transparent red in front
  QORRasterRender render(Viewpoint(), 800, 600);
  Viewer()->Draw(render);
  unsigned int p = render.GetPixel(400, 300);
  EXPECT_GT(Channel(p, 24), 90u);
  EXPECT_GT(Channel(p, 8), 90u) << "the blue behind shows through";
}

TEST_F(VisuRaster, InteractiveSetIsPaintedOverThePartAndTextInAFont)
{
  QORPartModel part;
  ASSERT_EQ(S_OK, part.AddBox(QORMathPoint(-100, -100, -10), QORMathPoint(100, 100, 80), 0x30C030FFu));
  EXPECT_EQ(E_FAIL, part.AddBox(QORMathPoint(0, 0, 0), QORMathPoint(0, 0, 5)));
  Viewer()->SetPartModel(&part);
  Scene scene(ISO());
  scene.Add(Square(0, 0, 0, 10), Attributes(0xFF0000FFu)); // inside the box, yet shown
  scene.Add(new QOR3DAnnotationTextGP(QORMathPointf(-90, 60, 0), "Angle 30 deg", QORAnchorPoint::BottomLeft, 0, 0, 0),
            Attributes(0x000000FFu));
  QORRasterRender render(Viewpoint(), 800, 600);
  Viewer()->Draw(render);
  EXPECT_TRUE(Reddish(render.GetPixel(400, 300)));
  double x, y;
  ScreenOf(Viewer(), QORMathPoint(-50, -50, 80), x, y);
  unsigned int green = render.GetPixel(int(x), int(y));
  EXPECT_GT(Channel(green, 16), Channel(green, 24) + 40) << std::hex << green;

  double l, t, r, b, px;
  ASSERT_EQ(S_OK, render.GetTextBox(QORMathPointf(-90, 60, 0), "Angle 30 deg", 0, 0.f, l, t, r, b, px));
  int inked = 0;
  for (int yy = int(t); yy <= int(b); ++yy)
    for (int xx = int(l); xx <= int(r); ++xx) inked += Dark(render.GetPixel(xx, yy));
  EXPECT_GT(inked, 20) << "glyphs drawn inside the text's box";
  Viewer()->SetPartModel(nullptr);
}

namespace
{
// A label of the library with its bottom-left corner set by hand, as its layout would place it.
class PlacedLabel : public QORSurfacic3DManipulatorTextGP
{
public:
  PlacedLabel(const QORUnicodeString& text, const QORMathPoint& position)
    : QORSurfacic3DManipulatorTextGP(text, QORMathPoint(), 1, 0.0, 0)
  {
    _Position = position;
    _AnchorCode = QORAnchorPoint::BottomLeft;
  }
  double UpdateTextLayout(QOR3DViewpoint*) override { return 1.0; }
};
} // namespace

// On a dense display labels grow with the arrows: the render's font measures twice the pixels at factor 2, the
// glyphs fill that larger box, and the library's pick rectangle (from the same measure) covers it too.
TEST_F(VisuRaster, LabelsFollowTheDisplayScaleFactor)
{
  const QORMathPoint at(-90, 60, 0);
  const QORUnicodeString text("Angle 30 deg");
  Scene scene(ISO());
  QOR3DCustomRep* label = scene.Add(new PlacedLabel(text, at), Attributes(0x000000FFu));
  double width[3] = {0, 0, 0}, ink[3] = {0, 0, 0}, pixels[3] = {0, 0, 0}, left = 0, bottom = 0;
  for (int f = 1; f <= 2; ++f)
  {
    Viewer()->GetSupport().SetDisplayScaleFactor(static_cast<float>(f));
    QORRasterRender render(Viewpoint(), 800, 600);
    Viewer()->Draw(render);
    double t, r;
    ASSERT_EQ(
      S_OK, render.GetTextBox(QORMathPointf(at), text, QORAnchorPoint::BottomLeft, 0.f, left, t, r, bottom, pixels[f]));
    width[f] = r - left;
    // The ink's right end, searched well past the box.
    for (int y = int(t) - 4; y <= int(bottom) + 4; ++y)
      for (int x = int(left); x < int(left + 3 * width[f]); ++x)
        if (Dark(render.GetPixel(x, y))) ink[f] = std::max(ink[f], x + 1 - left);
  }
  EXPECT_EQ(2.0 * pixels[1], pixels[2]);
  // Glyph advances are rounded at the size drawn: twice, within a few per cent.
  EXPECT_NEAR(2.0 * width[1], width[2], 0.05 * width[2]);
  EXPECT_NEAR(2.0 * ink[1], ink[2], 0.05 * width[2]);
  EXPECT_LE(ink[2], width[2] + 2.0) << "drawn as measured";

  // Past the end of the small label, inside the large one, just above the baseline.
  const float x = static_cast<float>(left + 0.8 * width[2]), y = static_cast<float>(bottom - 0.3 * pixels[1]);
  EXPECT_EQ(label, Viewer()->Pick(x, y, 1.f));
  Viewer()->GetSupport().SetDisplayScaleFactor(1.f);
  EXPECT_EQ(nullptr, Viewer()->Pick(x, y, 1.f));
}

// A boss standing on a plate, seen from above at a slant: the plate's near triangles lie nearer the eye than the
// boss's top does, so ordering by the depth of single pieces would paint the plate over the boss.
TEST_F(VisuRaster, BossOnAPlateIsSeenOverThePlate)
{
  QORPartModel part;
  ASSERT_EQ(S_OK, part.AddBox(QORMathPoint(-100, -100, -10), QORMathPoint(100, 100, 0), 0x30C030FFu));
  ASSERT_EQ(S_OK, part.AddBox(QORMathPoint(-20, -20, 0), QORMathPoint(20, 20, 12), 0xE02020FFu));
  Viewer()->SetPartModel(&part);
  for (int projection : {QOR3DViewpoint::Perspective, QOR3DViewpoint::Parallel})
  {
    SCOPED_TRACE(projection);
    Viewpoint()->SetProjectionType(projection);
    const QORMathPoint eye(30, -260, 160);
    ASSERT_EQ(S_OK, Viewpoint()->SetCamera(eye, QORMathPoint(0, 0, 0) - eye, QORMathVector(0, 0, 1)));
    QORRasterRender render(Viewpoint(), 800, 600);
    Viewer()->Draw(render);
    // Top corners and middle, and the middle of the side that faces the eye: red dominates there; the plate
    // around the boss stays green.
    const QORMathPoint boss[] = {QORMathPoint(0, 0, 12),     QORMathPoint(-15, 15, 12), QORMathPoint(15, 15, 12),
                                 QORMathPoint(-15, -15, 12), QORMathPoint(15, -15, 12), QORMathPoint(0, -20, 6)};
    for (const QORMathPoint& p : boss)
    {
      double x, y;
      ScreenOf(Viewer(), p, x, y);
      const unsigned int c = render.GetPixel(int(x), int(y));
      EXPECT_GT(Channel(c, 24), Channel(c, 16) + 60)
        << p.GetX() << " " << p.GetY() << " " << p.GetZ() << " " << std::hex << c;
    }
    for (const QORMathPoint& p : {QORMathPoint(0, -40, 0), QORMathPoint(0, 70, 0), QORMathPoint(-50, 0, 0)})
    {
      double x, y;
      ScreenOf(Viewer(), p, x, y);
      const unsigned int c = render.GetPixel(int(x), int(y));
      EXPECT_GT(Channel(c, 16), Channel(c, 24) + 40) << p.GetX() << " " << p.GetY() << " " << std::hex << c;
    }
  }
  Viewer()->SetPartModel(nullptr);
}

namespace
{
class ImageView : public QORDrawView
{
public:
  ImageView(QORCommand* father, QORPixelImage* image) : QORDrawView(father, "ImageView", 0), _Image(image) {}
  void Draw() override
  {
    float x, y;
    GetMousePosition(x, y);
    DrawImage(x + 15.f, y, _Image, 1.f);
  }

private:
  QORPixelImage* _Image;
};
} // namespace

TEST_F(VisuRaster, DrawViewPaintsItsImageNextToTheCursor)
{
  QORPixelImage image(8, 8);
  for (int i = 0; i < 64; ++i)
  {
    unsigned char* p = image.GetPixels() + 4 * i;
    p[0] = 0;
    p[1] = 0;
    p[2] = 255;
    p[3] = 255;
  }
  ImageView* view = new ImageView(Viz(), &image);
  Viz()->SetMousePosition(100, 200);
  QORRasterRender render(Viewpoint(), 800, 600);
  Viewer()->Draw(render);
  EXPECT_TRUE(Bluish(render.GetPixel(119, 204)));
  EXPECT_FALSE(Bluish(render.GetPixel(105, 204)));
  // The same image with other pixels is painted anew, not from what the render kept of it.
  for (int i = 0; i < 64; ++i)
  {
    image.GetPixels()[4 * i] = 255;
    image.GetPixels()[4 * i + 2] = 0;
  }
  Viewer()->Draw(render);
  EXPECT_TRUE(Reddish(render.GetPixel(119, 204)));
  view->SetVisibility(0);
  Viewer()->Draw(render);
  EXPECT_FALSE(Bluish(render.GetPixel(119, 204)));
  Detach(view);
}

// The render keeps what a frame collected for the next one to reuse: a later frame paints only what it drew
// itself, nothing left over from a busier frame before it.
TEST_F(VisuRaster, EachFramePaintsOnlyWhatItDrew)
{
  Scene scene(ISO());
  QOR3DCustomRep* left = scene.Add(Square(-60, 0, 0, 15), Attributes(0xFF0000FFu));
  scene.Add(Square(60, 0, 0, 15), Attributes(0x0000FFFFu));
  QORRasterRender render(Viewpoint(), 800, 600);
  Viewer()->Draw(render);
  const int busy = render.GetPaintedCount();
  EXPECT_EQ(4, busy) << "two triangles a square";

  left->SetNoShowFlag(1);
  Viewer()->Draw(render);
  EXPECT_EQ(2, render.GetPaintedCount());
  double x, y;
  ScreenOf(Viewer(), QORMathPoint(-60, 0, 0), x, y);
  EXPECT_FALSE(Reddish(render.GetPixel(int(x), int(y))));
  ScreenOf(Viewer(), QORMathPoint(60, 0, 0), x, y);
  EXPECT_TRUE(Bluish(render.GetPixel(int(x), int(y))));

  left->SetNoShowFlag(0);
  Viewer()->Draw(render);
  EXPECT_EQ(busy, render.GetPaintedCount());
  ScreenOf(Viewer(), QORMathPoint(-60, 0, 0), x, y);
  EXPECT_TRUE(Reddish(render.GetPixel(int(x), int(y))));
}
