// Arrow heads drawn to pixels: their on-screen size is measured from the picture, not from the primitives' own
// numbers.

#include "primitives/QORPrimitivesTestKit.h"

#include "primitives/QORSurfacic3DRotatorArrowGP.h"
#include "primitives/QORSurfacic3DTranslatorArrowGP.h"
#include "visu/QORRasterRender.h"

namespace
{
struct GPDeleter
{
  void operator()(QORGraphicPrimitive* p) const { QORGraphicPrimitive::Destroy(p); }
};
using GPPtr = std::unique_ptr<QORGraphicPrimitive, GPDeleter>;

// The pixels the head covers at least half: red on white has its green channel below the middle there.
struct Blob
{
  std::vector<std::pair<int, int>> Pixels;
  int MinX = 1 << 30, MaxX = -1, MinY = 1 << 30, MaxY = -1;
  double Width() const { return MaxX - MinX + 1; }
  double Height() const { return MaxY - MinY + 1; }
  // Largest distance between two covered pixels: apex to base rim, whatever the head's direction on screen.
  double Diameter() const
  {
    double best = 0;
    for (size_t i = 0; i < Pixels.size(); ++i)
      for (size_t j = i + 1; j < Pixels.size(); ++j)
        best = std::max(best, std::hypot(Pixels[i].first - Pixels[j].first, Pixels[i].second - Pixels[j].second));
    return best;
  }
};

Blob Covered(const QORRasterRender& render)
{
  Blob blob;
  for (int y = 0; y < render.GetHeight(); ++y)
    for (int x = 0; x < render.GetWidth(); ++x)
      if (((render.GetPixel(x, y) >> 16) & 0xFFu) < 128u)
      {
        blob.Pixels.emplace_back(x, y);
        blob.MinX = std::min(blob.MinX, x);
        blob.MaxX = std::max(blob.MaxX, x);
        blob.MinY = std::min(blob.MinY, y);
        blob.MaxY = std::max(blob.MaxY, y);
      }
  return blob;
}

const QORGraphicAttributeSet Red(0xFF040420u, 0xFF0000FFu);
const unsigned char Yes = 1, No = 0;
const int HeadMode = 0;

// A rotator arc of radius 40 whose tip sits on the model origin, its head pointing along -X there.
GPPtr RotatorHead()
{
  const QORMathLine axis(QORMathPoint(0, -40, 0), QORMathVector(0, 0, 1));
  const double angle = 90.0 * QORDegreeToRadian;
  return GPPtr(new QORSurfacic3DRotatorArrowGP(QORMathPoint(40, -40, 0), axis, angle, Yes, No, HeadMode));
}

GPPtr TranslatorHead(const QORMathVector& direction)
{
  const double length = 30.0;
  return GPPtr(new QORSurfacic3DTranslatorArrowGP(QORMathPoint(0, 0, 0) - direction * length, direction, length, Yes,
                                                  Yes, No, HeadMode));
}
} // namespace

class RasterArrowTest : public QORPrimitivesTest
{
protected:
  // The head drawn alone, through model when given (as a bag with a matrix draws it).
  Blob DrawHead(QORGraphicPrimitive& head, const QOR4x4Matrix* model = nullptr)
  {
    QORRasterRender render(Viewpoint(), 800, 600);
    render.SetBackground(0xFFFFFFu, 0xFFFFFFu);
    render.BeginFrame();
    render.SetCurrentAttribute(Red);
    if (model) render.PushMatrix(*model);
    head.Draw(render, Viewpoint());
    if (model) render.PopMatrix();
    render.Flush();
    return Covered(render);
  }

  // The three zoom levels of one projection.
  void Zoom(int projection, int level)
  {
    const double factor = 1 << level;
    LookDownZ(60.0 * factor, projection);
    if (projection == QOR3DViewpoint::Parallel)
    {
      ASSERT_EQ(S_OK, Viewpoint()->SetParallelHalfHeight(30.0 * factor));
    }
  }
};

TEST_F(RasterArrowTest, HeadKeepsItsScreenLengthAtEveryZoom)
{
  // Apex to base rim of a head 6 mm long with a base 3 mm across.
  const double expected = std::hypot(6.0, 1.5) * PixelsPerMM;
  for (int projection : {QOR3DViewpoint::Perspective, QOR3DViewpoint::Parallel})
  {
    for (int which = 0; which < 2; ++which)
    {
      double lengths[3];
      for (int level = 0; level < 3; ++level)
      {
        Zoom(projection, level);
        GPPtr head = which == 0 ? RotatorHead() : TranslatorHead(QORMathVector(1, 0, 0));
        const Blob blob = DrawHead(*head);
        ASSERT_FALSE(blob.Pixels.empty());
        lengths[level] = blob.Diameter();
        EXPECT_NEAR(expected, lengths[level], 2.0) << (which ? "translator" : "rotator") << " level " << level;
      }
      const double spread =
        std::max({lengths[0], lengths[1], lengths[2]}) - std::min({lengths[0], lengths[1], lengths[2]});
      EXPECT_LE(spread, 1.0) << (which ? "translator" : "rotator") << " projection " << projection;
    }
  }
}

TEST_F(RasterArrowTest, HeadKeepsItsScreenLengthUnderAModelMatrix)
{
  // A part moved 200 units away from the eye, left where it is, and moved 150 units towards it, turned by 30 degrees
  // about the sight, once at its own scale and once scaled by 2: the heads keep their 6 mm as the handles do.
  const double expected = std::hypot(6.0, 1.5) * PixelsPerMM;
  const float c = std::cos(0.5235988f), s = std::sin(0.5235988f);
  for (int projection : {QOR3DViewpoint::Perspective, QOR3DViewpoint::Parallel})
  {
    LookDownZ(300.0, projection);
    ASSERT_EQ(S_OK, Viewpoint()->SetParallelHalfHeight(100.0));
    for (float scale : {1.f, 2.f})
      for (float z : {-200.f, 0.f, 150.f})
        for (int which = 0; which < 2; ++which)
        {
          const QOR4x4Matrix model(QORMathVectorf(scale * c, scale * s, 0), QORMathVectorf(-scale * s, scale * c, 0),
                                   QORMathVectorf(0, 0, scale), QORMathVectorf(0, 0, z));
          GPPtr head = which == 0 ? RotatorHead() : TranslatorHead(QORMathVector(1, 0, 0));
          const Blob blob = DrawHead(*head, &model);
          ASSERT_FALSE(blob.Pixels.empty());
          EXPECT_NEAR(expected, blob.Diameter(), 2.0)
            << (which ? "translator" : "rotator") << " projection " << projection << " scale " << scale << " z " << z;
        }
  }
}

TEST_F(RasterArrowTest, StretchedViewKeepsTheHeadsProportions)
{
  const double length = 6.0 * PixelsPerMM, width = 3.0 * PixelsPerMM;
  for (float k : {1.f, 2.f})
  {
    ASSERT_EQ(S_OK, Viewpoint()->SetStretchRatio(k));
    GPPtr across = TranslatorHead(QORMathVector(1, 0, 0));
    GPPtr up = TranslatorHead(QORMathVector(0, 1, 0));
    const Blob a = DrawHead(*across), b = DrawHead(*up);
    EXPECT_NEAR(length, a.Width(), 1.5) << "k " << k;
    EXPECT_NEAR(width, a.Height(), 1.5) << "k " << k;
    EXPECT_NEAR(length, b.Height(), 1.5) << "k " << k;
    EXPECT_NEAR(width, b.Width(), 1.5) << "k " << k;
  }
}
