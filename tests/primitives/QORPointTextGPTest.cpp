#include "primitives/QORPrimitivesTestKit.h"

#include "primitives/QORSurfacic3DRotatorArrowGP.h"
#include "primitives/QORSurfacic3DRotatorPointGP.h"
#include "primitives/QORSurfacic3DRotatorTextGP.h"
#include "primitives/QORSurfacic3DTranslatorArrowGP.h"
#include "primitives/QORSurfacic3DTranslatorPointGP.h"
#include "primitives/QORSurfacic3DTranslatorTextGP.h"
#include "primitives/QORSurfacicScreenScale.h"
#include "visu/QORPickRender.h"

#include <cmath>
#include <memory>

namespace
{
struct GPDeleter
{
  void operator()(QORGraphicPrimitive* p) const { QORGraphicPrimitive::Destroy(p); }
};
template <class T>
using GPPtr = std::unique_ptr<T, GPDeleter>;

const QORMathLine ZAxis(QORMathPoint(0, 0, 0), QORMathVector(0, 0, 1));

// A font of fixed extent, so that the pick rectangle can be checked in model lengths.
class FixedFont : public QORCharacterFont
{
public:
  void GetStringSize(const QORUnicodeString&, float& width, float& height, float& third, int) const override
  {
    width = 40.f;
    height = 10.f;
    third = 99.f;
  }
};
class FixedFontSource : public QORFontSource
{
public:
  QORCharacterFont* GetFont() override { return &_Font; }

private:
  FixedFont _Font;
};

// A label whose layout is set by hand, to reach every anchor code.
class PlacedText : public QORSurfacic3DManipulatorTextGP
{
public:
  PlacedText(const QORMathPoint& position, int code) : QORSurfacic3DManipulatorTextGP("12.5", QORMathPoint(), 1, 0.0, 0)
  {
    _Position = position;
    _AnchorCode = code;
  }
  double UpdateTextLayout(QOR3DViewpoint*) override { return 1.0; }
};
} // namespace

class PointTextGPTest : public QORPrimitivesTest
{
};

TEST_F(PointTextGPTest, MarkersTellTheHandleState)
{
  struct Case
  {
    unsigned char highlighted, locked;
    unsigned int colour;
  } cases[] = {
    {0, 0, 248},
    {0, 1, 247},
    {1, 0, 251},
    {1, 1, 251},
  };
  for (const Case& c : cases)
  {
    GPPtr<QORSurfacic3DRotatorPointGP> handle(
      new QORSurfacic3DRotatorPointGP(QORMathPoint(10, 0, 0), ZAxis, 1.0, 3, c.highlighted, c.locked));
    QORRecordingRender& render = Render();
    handle->DrawDynamic(&render, Viewpoint());
    auto markers = render.GetCalls(QORRecordedCall::Markers);
    ASSERT_EQ(2u, markers.size());
    EXPECT_EQ(12, markers[0]->Symbol);
    EXPECT_EQ(0xF9040400u, markers[0]->Attributes.GetFlags());
    EXPECT_EQ(255u, markers[0]->Attributes.GetRGBA());
    EXPECT_EQ(5, markers[1]->Symbol);
    EXPECT_EQ(c.colour, markers[1]->Attributes.GetColorIndex());
    EXPECT_EQ(0x040400u, markers[1]->Attributes.GetFlags() & 0xFFFFFFu);
    ExpectNear(QORMathPoint(std::cos(1.0) * 10, std::sin(1.0) * 10, 0), PointOf(markers[1]->Points, 0), 1e-5);
  }
}

TEST_F(PointTextGPTest, ModeOutsideTheFourKeepsTheLastPosition)
{
  GPPtr<QORSurfacic3DRotatorPointGP> handle(
    new QORSurfacic3DRotatorPointGP(QORMathPoint(10, 0, 0), ZAxis, 1.0, 4, 0, 0));
  QORRecordingRender& render = Render();
  handle->DrawDynamic(&render, Viewpoint());
  ASSERT_EQ(2u, render.GetCalls().size());
  ExpectNear(QORMathPoint(0, 0, 0), PointOf(render.GetCalls()[0].Points, 0), 0);
}

TEST_F(PointTextGPTest, PickSquareIsFourMillimetresInTheScreenPlane)
{
  for (double distance : {30.0, 300.0})
  {
    LookDownZ(distance, QOR3DViewpoint::Perspective);
    GPPtr<QORSurfacic3DTranslatorPointGP> handle(
      new QORSurfacic3DTranslatorPointGP(QORMathPoint(0, 0, 0), QORMathVector(1, 0, 0), 5.0, 1, 3, 0, 0));
    QORRecordingRender& render = Render(1);
    render.GetCurrentAttribute().SetFlags(0xFD040410u); // a wire set must not leak into the pick face
    handle->DrawDynamic(&render, Viewpoint());
    auto faces = render.GetCalls(QORRecordedCall::PlanarFace);
    ASSERT_EQ(1u, faces.size());
    ASSERT_EQ(1u, render.GetCalls().size());
    const QORRecordedCall& face = *faces[0];
    EXPECT_EQ(std::vector<int>({0, 3, 6, 0, 6, 9}), face.TriangleIndices);
    EXPECT_EQ(0u, face.Attributes.GetFlags() & 0x10u);
    EXPECT_EQ(0x20u, face.Attributes.GetFlags() & 0x20u);
    ASSERT_EQ(12u, face.Points.size());
    const double h = 2.0 * render.GetMMFromModelRatio(QORMathPointf(5, 0, 0));
    const QORMathPoint corners[4] = {QORMathPoint(5 - h, -h, 0), QORMathPoint(5 + h, -h, 0), QORMathPoint(5 + h, h, 0),
                                     QORMathPoint(5 - h, h, 0)};
    for (int i = 0; i < 4; ++i) ExpectNear(corners[i], PointOf(face.Points, i), 1e-5);
    EXPECT_NEAR(4.0 * PixelsPerMM, PixelDistance(PointOf(face.Points, 0), PointOf(face.Points, 1)), 0.05);
  }
}

// Each handle sits where the arrow of the same geometry puts the piece it stands for.
TEST_F(PointTextGPTest, HandlePositionsFollowTheArrow)
{
  const double angle = 100.0 * QORDegreeToRadian;
  const QORMathPoint P(10, 0, 0);
  const double s = GetScreenScale(Viewpoint(), P);
  const unsigned char yes = 1;
  const int shaft = 2;
  GPPtr<QORSurfacic3DRotatorArrowGP> rotator(new QORSurfacic3DRotatorArrowGP(P, ZAxis, angle, yes, yes, shaft));
  GPPtr<QORSurfacic3DTranslatorArrowGP> translator(
    new QORSurfacic3DTranslatorArrowGP(P, QORMathVector(0, 1, 0), 40.0, yes, yes, yes, shaft));

  QORRecordingRender& render = Render();
  rotator->DrawDynamic(&render, Viewpoint());
  translator->DrawDynamic(&render, Viewpoint());
  auto lines = render.GetCalls(QORRecordedCall::Lines);
  ASSERT_EQ(3u, lines.size()); // rotator bar, translator shaft, translator bar
  const QORMathPoint rotatorBarEnd = PointOf(lines[0]->Points, 1), translatorBarEnd = PointOf(lines[2]->Points, 1);

  auto turned = [&](double a) { return QORMathPoint(10 * std::cos(a), 10 * std::sin(a), 0); };
  struct Case
  {
    int mode;
    QORMathPoint rotatorAt, translatorAt;
  } cases[] = {
    {0, rotatorBarEnd, translatorBarEnd},
    {1, turned(angle - 18 * s / 10), QORMathPoint(10, 40 - 18 * s, 0)},
    {2, turned(6 * s / 10), QORMathPoint(10, 6 * s, 0)},
    {3, turned(angle), QORMathPoint(10, 40, 0)},
  };
  for (const Case& c : cases)
  {
    GPPtr<QORSurfacic3DRotatorPointGP> r(new QORSurfacic3DRotatorPointGP(P, ZAxis, angle, c.mode, 0, 0));
    GPPtr<QORSurfacic3DTranslatorPointGP> t(
      new QORSurfacic3DTranslatorPointGP(P, QORMathVector(0, 1, 0), 40.0, yes, c.mode, 0, 0));
    r->UpdatePosition(Viewpoint());
    t->UpdatePosition(Viewpoint());
    ExpectNear(c.rotatorAt, r->GetPosition(), 1e-4);
    ExpectNear(c.translatorAt, t->GetPosition(), 1e-4);
  }

  // Screen units, 18 long: not longer than the handle offset, so the before-tip handle stays on the origin.
  GPPtr<QORSurfacic3DTranslatorPointGP> shortOne(
    new QORSurfacic3DTranslatorPointGP(P, QORMathVector(0, 1, 0), 18.0, 0, 1, 0, 0));
  shortOne->UpdatePosition(Viewpoint());
  ExpectNear(P, shortOne->GetPosition(), 0);
  shortOne->UpdatePosition(nullptr); // no viewpoint: no move
  ExpectNear(P, shortOne->GetPosition(), 0);
}

TEST_F(PointTextGPTest, BaseTextDrawsAtTheOriginWithHeightZero)
{
  GPPtr<QORSurfacic3DManipulatorTextGP> text(
    new QORSurfacic3DManipulatorTextGP("label", QORMathPoint(4, 4, 4), 1, 2.0, 7));
  QORRecordingRender& render = Render();
  text->DrawDynamic(&render, Viewpoint());
  render.SetDrawingSuspended(1); // the label does not look at suspension
  text->DrawDynamic(&render, Viewpoint());
  text->DrawDynamic(&render, nullptr);
  auto texts = render.GetCalls(QORRecordedCall::AnnotationText);
  ASSERT_EQ(2u, texts.size());
  ExpectNear(QORMathPoint(0, 0, 0), PointOf(texts[0]->Points, 0), 0);
  EXPECT_EQ(0.f, texts[0]->Height);
  EXPECT_EQ(3, texts[0]->Anchor);
  EXPECT_EQ(7, texts[0]->Option);
  EXPECT_EQ("label", texts[0]->Text);
}

TEST_F(PointTextGPTest, AnchorCodeTable)
{
  struct Case
  {
    int kind;
    int codes[4];
  } cases[] = {
    {1, {2, 0, 8, 6}}, {2, {6, 8, 0, 2}},     {3, {4, 4, 4, 4}},
    {4, {0, 6, 2, 8}}, {0, {-1, -1, -1, -1}}, {5, {-1, -1, -1, -1}},
  };
  const double ab[4][2] = {{1, 1}, {1, 0}, {0, 1}, {-1, -1}};
  for (const Case& c : cases)
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(c.codes[i], QORSurfacic3DManipulatorTextGP::AnchorCodeFor(c.kind, ab[i][0], ab[i][1]))
        << "kind " << c.kind << " column " << i;
}

TEST_F(PointTextGPTest, LabelsAreLaidOutBesideTheirArrow)
{
  const double s = GetScreenScale(Viewpoint(), QORMathPoint(10, 0, 0));
  // At 330 degrees the arc runs towards the upper right of the screen.
  const double angle = 330.0 * QORDegreeToRadian;
  GPPtr<QORSurfacic3DRotatorTextGP> arcLabel(
    new QORSurfacic3DRotatorTextGP("30", QORMathPoint(10, 0, 0), ZAxis, angle, 1, 0.0, 0));
  EXPECT_DOUBLE_EQ(s, arcLabel->UpdateTextLayout(Viewpoint()));
  EXPECT_EQ(2, arcLabel->GetAnchorCode());
  const double at = angle - 12 * s / 10;
  ExpectNear(QORMathPoint(10 * std::cos(at), 10 * std::sin(at), 0), arcLabel->GetPosition(), 1e-9);

  const unsigned char modelUnits = 1;
  struct Case
  {
    QORMathVector direction;
    int kind;
    int code;
  } cases[] = {
    {QORMathVector(1, 1, 0), 1, 2}, {QORMathVector(-1, -1, 0), 1, 6}, {QORMathVector(1, -1, 0), 2, 8},
    {QORMathVector(0, 1, 0), 4, 2}, {QORMathVector(1, 0, 0), 3, 4},
  };
  for (const Case& c : cases)
  {
    GPPtr<QORSurfacic3DTranslatorTextGP> label(
      new QORSurfacic3DTranslatorTextGP("30", QORMathPoint(0, 0, 0), c.direction, 40.0, modelUnits, c.kind, 0.0, 0));
    EXPECT_DOUBLE_EQ(s, label->UpdateTextLayout(Viewpoint()));
    EXPECT_EQ(c.code, label->GetAnchorCode());
    QORMathVector u = c.direction;
    u.Normalize();
    ExpectNear(QORMathPoint(0, 0, 0) + u * (40.0 - 12 * s), label->GetPosition(), 1e-9);
  }

  // An unknown kind or no viewpoint leaves the label where it was, with the constructed code.
  GPPtr<QORSurfacic3DTranslatorTextGP> odd(new QORSurfacic3DTranslatorTextGP(
    "30", QORMathPoint(1, 1, 1), QORMathVector(1, 0, 0), 40.0, modelUnits, 5, 0.0, 0));
  EXPECT_EQ(1.0, odd->UpdateTextLayout(Viewpoint()));
  EXPECT_EQ(3, odd->GetAnchorCode());
  ExpectNear(QORMathPoint(0, 0, 0), odd->GetPosition(), 0);
  EXPECT_EQ(1.0, arcLabel->UpdateTextLayout(nullptr));
}

TEST_F(PointTextGPTest, PickRectangleByAnchorCode)
{
  FixedFontSource fonts;
  const QORMathPoint P(2, 3, 0);
  for (int code : {6, 0, 8, 2, 4, 3})
  {
    PlacedText text(P, code);
    QORRecordingRender& render = Render(1);
    render.SetFontSource(&fonts);
    text.DrawDynamic(&render, Viewpoint());
    auto faces = render.GetCalls(QORRecordedCall::PlanarFace);
    ASSERT_EQ(1u, faces.size());
    const QORRecordedCall& face = *faces[0];
    EXPECT_EQ(std::vector<int>({0, 3, 6, 9}), face.StripIndices);
    EXPECT_EQ(std::vector<int>({4}), face.StripSizes);
    EXPECT_TRUE(face.TriangleIndices.empty());
    ASSERT_EQ(12u, face.Points.size());

    const double r = render.GetPixelFromModelRatio(QORMathPointf(P));
    const double W = 40 * r, H = 10 * r;
    // Extent of the rectangle relative to P, in model lengths along X (right) and Y (up).
    double left = 0, right = 0, bottom = 0, top = 0;
    switch (code)
    {
    case 6:
      right = W;
      bottom = -H;
      break;
    case 0:
      right = W;
      top = H;
      break;
    case 8:
      left = -W;
      bottom = -H;
      break;
    case 2:
      left = -W;
      top = H;
      break;
    default:
      break;
    }
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    for (int i = 0; i < 4; ++i)
    {
      const QORMathPoint c = PointOf(face.Points, i);
      minX = std::min(minX, c.GetX());
      maxX = std::max(maxX, c.GetX());
      minY = std::min(minY, c.GetY());
      maxY = std::max(maxY, c.GetY());
    }
    if (code == 4 || code == 3)
    {
      // Codes the rectangle does not know collapse it onto the model origin.
      EXPECT_EQ(0.0, minX);
      EXPECT_EQ(0.0, maxX);
      EXPECT_EQ(0.0, maxY);
      continue;
    }
    EXPECT_NEAR(P.GetX() + left, minX, 1e-5) << code;
    EXPECT_NEAR(P.GetX() + right, maxX, 1e-5) << code;
    EXPECT_NEAR(P.GetY() + bottom, minY, 1e-5) << code;
    EXPECT_NEAR(P.GetY() + top, maxY, 1e-5) << code;
  }

  // Without a font the label cannot be measured and is not pickable for that draw.
  PlacedText text(P, 6);
  QORRecordingRender& render = Render(1);
  render.SetFontSource(nullptr);
  text.DrawDynamic(&render, Viewpoint());
  EXPECT_TRUE(render.GetCalls().empty());
}

namespace
{
// A pick render that builds and tests every shape it is handed, never telling one out of reach beforehand.
class EveryShapeTested : public QORPickRender
{
public:
  using QORPickRender::QORPickRender;
  unsigned char MayHitAround(const QORMathPointf&, double, double, double, double) const override { return 1; }
};
// One that counts the shapes it was handed.
class CountingPick : public QORPickRender
{
public:
  using QORPickRender::QORPickRender;
  void DrawPlanarFace(QOR3DPlanarFaceGP& face) override
  {
    ++Faces;
    QORPickRender::DrawPlanarFace(face);
  }
  int Faces = 0;
};
} // namespace

// A handle or a label far from the cursor skips building its pick shape; wherever the cursor is, both are hit
// exactly as when every shape is tested: in either projection, on a stretched screen, off the screen's centre and
// far from the model origin.
TEST_F(PointTextGPTest, PickShapesAreSkippedOnlyOutOfReach)
{
  FixedFontSource fonts;
  struct View
  {
    QORMathPoint Eye;
    int Projection;
    float Stretch;
    QORMathPoint At; // where the handle and the labels stand
  } views[] = {
    {QORMathPoint(0, 0, 30), QOR3DViewpoint::Perspective, 1.f, QORMathPoint(0, 0, 0)},
    {QORMathPoint(0, 0, 300), QOR3DViewpoint::Perspective, 1.f, QORMathPoint(40, -30, 0)},
    {QORMathPoint(0, 0, 30), QOR3DViewpoint::Parallel, 1.f, QORMathPoint(5, -4, 0)},
    {QORMathPoint(0, 0, 30), QOR3DViewpoint::Perspective, 2.f, QORMathPoint(4, 2, 0)},
    {QORMathPoint(0, 0, 30), QOR3DViewpoint::Perspective, 0.5f, QORMathPoint(-6, 3, 0)},
    {QORMathPoint(3e4, -2e4, 12), QOR3DViewpoint::Perspective, 1.f, QORMathPoint(3e4 + 5, -2e4 - 3, 0)},
  };
  QOR3DCustomRep* rep = QOR3DCustomRep::CreateRep();
  int skipped = 0, hit = 0;
  for (const View& view : views)
  {
    QOR3DViewpoint* v = Viewpoint();
    v->SetProjectionType(view.Projection);
    ASSERT_EQ(S_OK, v->SetCamera(view.Eye, QORMathVector(0, 0, -1), QORMathVector(0, 1, 0)));
    ASSERT_EQ(S_OK, v->SetStretchRatio(view.Stretch));
    GPPtr<QORSurfacic3DTranslatorPointGP> handle(
      new QORSurfacic3DTranslatorPointGP(view.At, QORMathVector(1, 0, 0), 0.5, 1, 3, 0, 0));
    std::vector<std::unique_ptr<PlacedText>> labels;
    for (int code : {6, 0, 8, 2}) labels.emplace_back(new PlacedText(view.At, code));
    std::vector<QORGraphicPrimitive*> shapes = {handle.get()};
    for (auto& label : labels) shapes.push_back(label.get());
    double cx = 0, cy = 0;
    ToPixels(view.At, cx, cy);
    for (QORGraphicPrimitive* shape : shapes)
    {
      for (double dy = -61.3; dy < 62.0; dy += 1.7)
      {
        for (double dx = -71.9; dx < 72.0; dx += 1.7)
        {
          const float x = static_cast<float>(cx + dx), y = static_cast<float>(cy + dy);
          CountingPick pick(v, 800, 600, x, y, 3.f);
          EveryShapeTested reference(v, 800, 600, x, y, 3.f);
          for (QORPickRender* r : {static_cast<QORPickRender*>(&pick), static_cast<QORPickRender*>(&reference)})
          {
            r->SetFontSource(&fonts);
            r->SetCurrentRep(rep);
            shape->Draw(*r, v);
          }
          ASSERT_EQ(reference.GetHits().size(), pick.GetHits().size()) << dx << ", " << dy;
          if (!pick.GetHits().empty())
          {
            EXPECT_EQ(reference.GetHits()[0].Depth, pick.GetHits()[0].Depth);
            ++hit;
          }
          skipped += pick.Faces == 0;
        }
      }
    }
  }
  EXPECT_GT(hit, 1000);
  EXPECT_GT(skipped, 10000) << "shapes out of reach are told before they are built";
  QORRep::Destroy(rep);
}

// A pick keeps where a label's rectangle lay on screen for the next pick in the same view, while the label's layout
// and its move stand: a new value or a camera move between two picks, without a frame drawn between them, finds the
// label where it is now, not where the last pick found it.
TEST_F(PointTextGPTest, KeptLabelPickFollowsAValueAndACameraMove)
{
  FixedFontSource fonts;
  QOR3DViewpoint* v = Viewpoint();
  QORLabelLayout layout;
  QOR3DCustomRep* rep = QOR3DCustomRep::CreateRep();
  const QORMathPoint origin(0, 0, 0);
  const QORMathVector direction(1, 0, 0);
  GPPtr<QORSurfacic3DTranslatorTextGP> label(
    new QORSurfacic3DTranslatorTextGP("12.5", origin, direction, 10.0, 1, 1, 1.0, 0));
  // The frame the user saw: the label's move is then known to the picks.
  QORRecordingRender& frame = Render(0);
  frame.SetFontSource(&fonts);
  frame.SetLabelLayout(&layout);
  frame.SetCurrentRep(rep);
  layout.BeginFrame(0);
  label->DrawDynamic(&frame, v);
  layout.EndFrame();

  QORPickRender pick(v, 800, 600, 0.f, 0.f, 3.f);
  auto hits = [&](double x, double y) {
    pick.Aim(v, 800, 600, static_cast<float>(x), static_cast<float>(y), 3.f);
    pick.SetFontSource(&fonts);
    pick.SetLabelLayout(&layout);
    pick.SetCurrentRep(rep);
    layout.BeginFrame(1);
    label->DrawDynamic(&pick, v);
    layout.EndFrame();
    return !pick.GetHits().empty();
  };
  // The middle of the label's 40 by 10 pixels, from the corner its anchor code puts on its position.
  auto middle = [&](double& x, double& y) {
    label->UpdateTextLayout(v);
    ToPixels(label->GetPosition(), x, y);
    const int code = label->GetAnchorCode();
    x += code % 3 == 0 ? 20.0 : -20.0;
    y += code / 3 == 2 ? 5.0 : -5.0;
  };
  double x0 = 0, y0 = 0;
  middle(x0, y0);
  EXPECT_TRUE(hits(x0, y0));
  EXPECT_FALSE(hits(x0 + 150.0, y0));
  EXPECT_FALSE(hits(x0 + 150.0, y0)); // told from what the last pick kept

  // A new length moves the label along the arrow.
  label->Set("12.5", origin, direction, 20.0, 1, 1, 1.0, 0);
  double x1 = 0, y1 = 0;
  middle(x1, y1);
  ASSERT_GT(std::hypot(x1 - x0, y1 - y0), 60.0);
  EXPECT_TRUE(hits(x1, y1));
  EXPECT_FALSE(hits(x0, y0));
  EXPECT_TRUE(hits(x1, y1));

  // The camera moves across the sight: the label goes with the scene on screen.
  ASSERT_EQ(S_OK, v->SetCamera(QORMathPoint(-8, 3, 100), QORMathVector(0, 0, -1), QORMathVector(0, 1, 0)));
  double x2 = 0, y2 = 0;
  middle(x2, y2);
  ASSERT_GT(std::hypot(x2 - x1, y2 - y1), 60.0);
  EXPECT_TRUE(hits(x2, y2));
  EXPECT_FALSE(hits(x1, y1));
  QORRep::Destroy(rep);
}

// A text new to the drawn frame is laid out against every text placed before it in the pick, those a pick tells out
// of reach from what it kept included: picked exactly as when each is placed in full.
TEST_F(PointTextGPTest, ATextNewToTheFrameClearsTheLabelsToldOutOfReach)
{
  FixedFontSource fonts;
  QOR3DViewpoint* v = Viewpoint();
  QORLabelLayout layout;
  QOR3DCustomRep* seen = QOR3DCustomRep::CreateRep();
  QOR3DCustomRep* added = QOR3DCustomRep::CreateRep();
  auto make = [] {
    return GPPtr<QORSurfacic3DTranslatorTextGP>(
      new QORSurfacic3DTranslatorTextGP("12.5", QORMathPoint(0, 0, 0), QORMathVector(1, 0, 0), 10.0, 1, 1, 1.0, 0));
  };
  GPPtr<QORSurfacic3DTranslatorTextGP> kept = make(), other = make();
  QORRecordingRender& frame = Render(0);
  frame.SetFontSource(&fonts);
  frame.SetLabelLayout(&layout);
  frame.SetCurrentRep(seen);
  layout.BeginFrame(0);
  kept->DrawDynamic(&frame, v);
  layout.EndFrame();

  // The label the frame drew, then one at the same place that it did not draw (it steps aside from the first).
  QORPickRender pick(v, 800, 600, 0.f, 0.f, 3.f);
  auto hitsWith = [&](QORSurfacic3DManipulatorTextGP* first, double x, double y) {
    pick.Aim(v, 800, 600, static_cast<float>(x), static_cast<float>(y), 3.f);
    pick.SetFontSource(&fonts);
    pick.SetLabelLayout(&layout);
    layout.BeginFrame(1);
    pick.SetCurrentRep(seen);
    first->DrawDynamic(&pick, v);
    pick.SetCurrentRep(added);
    other->DrawDynamic(&pick, v);
    layout.EndFrame();
    std::vector<std::pair<const QOR3DRep*, double>> hits;
    for (const QORPickRender::Hit& h : pick.GetHits()) hits.emplace_back(h.Rep, h.Depth);
    return hits;
  };
  kept->UpdateTextLayout(v);
  double cx = 0, cy = 0;
  ToPixels(kept->GetPosition(), cx, cy);
  hitsWith(kept.get(), cx, cy); // the label keeps what this pick found
  int addedHit = 0;
  for (double dy = -40.25; dy < 40.0; dy += 1.5)
  {
    for (double dx = -30.0; dx <= 30.0; dx += 15.0)
    {
      GPPtr<QORSurfacic3DTranslatorTextGP> fresh = make(); // placed in full: it kept nothing
      const auto expected = hitsWith(fresh.get(), cx + dx, cy + dy);
      ASSERT_EQ(expected, hitsWith(kept.get(), cx + dx, cy + dy)) << dx << ", " << dy;
      addedHit += !expected.empty() && expected[0].first == added;
    }
  }
  EXPECT_GT(addedHit, 3);
  QORRep::Destroy(seen);
  QORRep::Destroy(added);
}
