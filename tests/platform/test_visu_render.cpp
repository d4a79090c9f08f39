// What the viewer hands the render while it traverses the interactive set, as the recording render keeps it,
// and the render's own measures (palette, model length per pixel and per millimetre, text boxes).

#include "support/QORHostFixture.h"
#include "platform/test_visu_scene.h"
#include "visu/QORRecordingRender.h"
#include "visu/QORRender.h"

#include <gtest/gtest.h>
#include <cmath>

using namespace visutest;

namespace
{
// A dynamic primitive that records its own drawing, so the test can compare which render,
// viewpoint and attribute set reached it. It sends nothing to the render and so adds no recorded
// call.
class SpyGP : public QORDynamicGP
{
public:
  void DrawDynamic(QORRender* render, QOR3DViewpoint* viewpoint) override
  {
    ++Draws;
    LastRender = render;
    LastViewpoint = viewpoint;
    if (render) LastAttributes = render->GetCurrentAttribute();
  }
  int Draws = 0;
  QORRender* LastRender = nullptr;
  QOR3DViewpoint* LastViewpoint = nullptr;
  QORGraphicAttributeSet LastAttributes;
};
} // namespace

class VisuRender : public QORHostFixture
{
};

TEST_F(VisuRender, ViewerDrawsEachRepThroughItsBagsWithItsAttributes)
{
  // The scene's destructor takes the model out of the interactive set again, so the shared set
  // does not keep it once the test ends.
  Scene scene(ISO());
  QOR3DBagRep* moved = QOR3DBagRep::CreateRep();
  // The fourth vector is the translation; it is read back below as element (0, 3), row 0 and
  // column 3.
  moved->SetMatrix(
    QOR4x4Matrix(QORMathVectorf(1, 0, 0), QORMathVectorf(0, 1, 0), QORMathVectorf(0, 0, 1), QORMathVectorf(100, 0, 0)));
  scene.Bag()->AddChild(moved);
  SpyGP* spy = new SpyGP;
  // Colour and priority differ between the two sets, so a spy drawn with the line's set instead of
  // its own would show up as a mismatch.
  const QORGraphicAttributeSet lineSet = Attributes(0x00FF00FFu, 6), spySet = Attributes(0x123456FFu, 9);
  QOR3DCustomRep* lineRep = scene.Add(Segment(0, 0, 0, 10, 0, 0), lineSet, moved);
  lineRep->AddGP(spy, spySet);
  QOR3DCustomRep* hidden = scene.Add(Square(0, 0, 0, 5), Attributes(0xFF0000FFu));
  hidden->SetNoShowMode(1, 0);

  QORRecordingRender render(Viewpoint(), 800, 600);
  Viewer()->Draw(render);

  ASSERT_EQ(1u, render.GetCalls().size()) << "the hidden face is not drawn";
  const QORRecordedCall& line = render.GetCalls()[0];
  EXPECT_EQ(QORRecordedCall::Lines, line.CallKind);
  EXPECT_EQ(lineSet, line.Attributes);
  EXPECT_EQ(lineRep, line.Rep);
  EXPECT_FLOAT_EQ(100.f, line.Matrix.Get(0, 3)) << "drawn through the bag's matrix";
  ASSERT_EQ(6u, line.Points.size());
  // Index 3 is x of the second point. It stays 10 although the bag shifts by 100, because the
  // matrix is recorded beside the points and not applied to them.
  EXPECT_FLOAT_EQ(10.f, line.Points[3]) << "geometry as the primitive holds it";
  EXPECT_EQ(1, spy->Draws);
  EXPECT_EQ(&render, spy->LastRender);
  EXPECT_EQ(Viewpoint(), spy->LastViewpoint);
  EXPECT_EQ(spySet, spy->LastAttributes);

  // The second frame swaps the roles: the square is shown, and the line is hidden through the flag
  // rather than the mode. The spy hangs on the line's representation, so its count must stay at
  // the 1 left by the first frame.
  hidden->SetNoShowMode(0, 0);
  lineRep->SetNoShowFlag(1);
  render.Clear();
  Viewer()->Draw(render);
  ASSERT_EQ(1u, render.GetCalls().size());
  EXPECT_EQ(QORRecordedCall::Face, render.GetCalls()[0].CallKind);
  EXPECT_EQ(1, spy->Draws) << "a hidden representation's dynamic primitive is not drawn either";
}

TEST_F(VisuRender, StaticPrimitivesHandTheirGeometryToTheRender)
{
  // A strip of two triangles and a fan of two, by offsets into the float array.
  const float v[18] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 2, 0, 0, 2, 1, 0};
  const float n[18] = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
  // Offsets count floats, not vertices: 9 means v[9] to v[11], which is vertex 3 at (1, 1, 0).
  const int strip[4] = {0, 3, 6, 9}, stripSizes[1] = {4};
  const int fan[4] = {3, 12, 15, 9}, fanSizes[1] = {4};
  QOR3DFaceGP face(v, 18, n, 18, nullptr, 0, strip, 1, stripSizes, fan, 1, fanSizes, nullptr, 3, 21);
  const float pts[9] = {0, 0, 0, 1, 1, 1, 2, 2, 2};
  QOR3DLineGP lines(pts, 3, 1, 0);
  QOR3DPolylineGP polyline(pts, 3, 1);
  QOR3DAnnotationTextGP text(QORMathPointf(1, 2, 3), "12.5 mm", 3, 0, 0, 0);
  const float normal[3] = {0, 0, 1};
  // The face gets the first 12 floats of v, four vertices. The strip's last offset, 9, still fits
  // because it reads floats 9 to 11. One normal serves the whole face.
  QOR3DPlanarFaceGP planar(v, 12, normal, nullptr, 0, strip, 1, stripSizes, nullptr, 0, nullptr, nullptr, 3, 21);

  QORRecordingRender render(Viewpoint(), 800, 600);
  QORGraphicPrimitive* all[] = {&face, &lines, &polyline, &text, &planar};
  for (QORGraphicPrimitive* gp : all) gp->Draw(render, Viewpoint());
  ASSERT_EQ(5u, render.GetCalls().size());

  const QORRecordedCall& f = render.GetCalls()[0];
  EXPECT_EQ(QORRecordedCall::Face, f.CallKind);
  EXPECT_EQ(12u, f.Triangles.size()) << "two strip and two fan triangles";
  // Recorded indices count vertices, so the fan's offsets 3, 12, 15, 9 become 1, 4, 5, 3 and open
  // into (1, 4, 5) and (1, 5, 3) around vertex 1. The six indices before them belong to the strip.
  EXPECT_EQ(std::vector<int>({1, 4, 5, 1, 5, 3}), std::vector<int>(f.Triangles.begin() + 6, f.Triangles.end()));
  EXPECT_EQ(QORRecordedCall::Lines, render.GetCalls()[1].CallKind);
  EXPECT_EQ(2, render.GetCalls()[1].Count) << "an odd point out of pairs is left out";
  EXPECT_EQ(QORRecordedCall::Polyline, render.GetCalls()[2].CallKind);
  EXPECT_EQ(3, render.GetCalls()[2].Count);
  const QORRecordedCall& t = render.GetCalls()[3];
  EXPECT_EQ(QORRecordedCall::AnnotationText, t.CallKind);
  EXPECT_EQ("12.5 mm", t.Text);
  EXPECT_EQ(3, t.Anchor);
  const QORRecordedCall& p = render.GetCalls()[4];
  EXPECT_EQ(QORRecordedCall::PlanarFace, p.CallKind);
  EXPECT_EQ(std::vector<float>({0, 0, 1}), p.Normals);

  render.Clear();
  render.SetDrawingSuspended(1);
  for (QORGraphicPrimitive* gp : all) gp->Draw(render, Viewpoint());
  EXPECT_TRUE(render.GetCalls().empty()) << "a suspended render is left alone";
}

TEST(VisuColorMap, PaletteHoldsTheManipulatorColoursAndRefusesOutOfRange)
{
  QORColorMap map;
  const unsigned int used[] = {241, 247, 248, 249, 251, 253};
  int seen[6][3];
  for (int i = 0; i < 6; ++i)
  {
    ASSERT_EQ(S_OK, map.GetColor(used[i], seen[i][0], seen[i][1], seen[i][2]));
    for (int c = 0; c < 3; ++c) EXPECT_TRUE(seen[i][c] >= 0 && seen[i][c] <= 255);
    // Comparing with the earlier colours checks every pair once, 15 pairs for six colours.
    for (int j = 0; j < i; ++j)
      EXPECT_FALSE(seen[i][0] == seen[j][0] && seen[i][1] == seen[j][1] && seen[i][2] == seen[j][2])
        << used[i] << " and " << used[j] << " would look alike";
  }
  // The outputs start at 7 so that a sum of 0 shows the refused call cleared them, rather than
  // leaving them as they were.
  int r = 7, g = 7, b = 7;
  EXPECT_EQ(E_FAIL, map.GetColor(256, r, g, b));
  EXPECT_EQ(0, r + g + b);
}

TEST_F(VisuRender, ModelLengthPerPixelAndPerMillimetreFollowDepthAndMatrix)
{
  QORRecordingRender render(Viewpoint(), 800, 600);
  render.SetMillimetresPerPixel(25.4 / 96.0);
  const QORMathPointf p(0, 0, 0), nearer(0, 0, 150);
  const float r = render.GetPixelFromModelRatio(p);
  // Measured: one pixel to the right on screen is r model units away.
  double x0, y0, d, x1, y1;
  ASSERT_EQ(S_OK, render.ToScreen(p, x0, y0, d));
  ASSERT_EQ(S_OK, render.ToScreen(QORMathPointf(r, 0, 0), x1, y1, d));
  EXPECT_NEAR(1.0, x1 - x0, 1e-4);
  // The eye stands at z = 300, so the point at z = 150 is at depth 150 instead of 300.
  EXPECT_NEAR(r / 2, render.GetPixelFromModelRatio(nearer), 1e-6) << "half the depth, half the length";
  EXPECT_NEAR(r * 96.0 / 25.4, render.GetMMFromModelRatio(p), 1e-5);
  render.PushMatrix(
    QOR4x4Matrix(QORMathVectorf(2, 0, 0), QORMathVectorf(0, 2, 0), QORMathVectorf(0, 0, 2), QORMathVectorf(0, 0, 0)));
  // One unit inside the bag covers two model units, so a pixel spans half as many of the bag's
  // units.
  EXPECT_NEAR(r / 2, render.GetPixelFromModelRatio(p), 1e-6) << "in the coordinates of a bag scaled by 2";
  render.PopMatrix();
  render.PopMatrix(); // one pop too many keeps the identity
  EXPECT_TRUE(render.GetModelMatrix().IsIdentity());

  // Without a viewpoint there is no depth to measure with: the ratio comes back as 0 and the
  // projection reports failure.
  QORRecordingRender noView(nullptr, 800, 600);
  EXPECT_EQ(0.f, noView.GetPixelFromModelRatio(p));
  EXPECT_EQ(E_FAIL, noView.ToScreen(p, x0, y0, d));
}

TEST_F(VisuRender, TextBoxSitsOnItsAnchor)
{
  QORRecordingRender render(Viewpoint(), 800, 600);
  double x, y, d;
  ASSERT_EQ(S_OK, render.ToScreen(QORMathPointf(0, 0, 0), x, y, d));
  struct Case
  {
    int anchor;
    double dx, dy;
  } cases[] = {// where the box centre lies from the anchor, in half sizes
               {QORAnchorPoint::BottomLeft, 1, -1}, {QORAnchorPoint::BottomRight, -1, -1},
               {QORAnchorPoint::TopLeft, 1, 1},     {QORAnchorPoint::TopRight, -1, 1},
               {QORAnchorPoint::Center, 0, 0},      {QORAnchorPoint::Left, 1, 0}};
  for (const Case& c : cases)
  {
    double l, t, r, b, px;
    ASSERT_EQ(S_OK, render.GetTextBox(QORMathPointf(0, 0, 0), "123.4 deg", c.anchor, 0.f, l, t, r, b, px));
    EXPECT_GT(r - l, 30.0);
    EXPECT_NEAR(px, render.GetFontSource()->GetFont()->GetPixelHeight(), 1e-6) << "height 0: the font's own";
    EXPECT_NEAR(x + c.dx * (r - l) / 2, (l + r) / 2, 1e-6) << c.anchor;
    EXPECT_NEAR(y + c.dy * (b - t) / 2, (t + b) / 2, 1e-6) << c.anchor;
  }
  double l, t, r, b, px;
  EXPECT_EQ(E_FAIL, render.GetTextBox(QORMathPointf(0, 0, 500), "behind", 0, 0.f, l, t, r, b, px));
}

TEST(VisuFont, IllFormedTextDoesNotSpoilLaterMeasures)
{
  QORCharacterFont font(13.f);
  float w0, h0, t0, w, h, t;
  font.GetStringSize("123.4 mm", w0, h0, t0);
  ASSERT_GT(w0, 0.f);
  // In UTF-8, 0xB0 is a continuation byte with no lead byte before it here, and 0xFF cannot occur
  // at all.
  font.GetStringSize("12\xB0\xFF", w, h, t);
  EXPECT_GT(w, 0.f) << "the ill-formed bytes are measured as replacement characters";
  font.GetStringSize("123.4 mm", w, h, t);
  // Exact equality is meant: the same font and string must give the same floats, whatever was
  // measured in between.
  EXPECT_EQ(w0, w);
  EXPECT_EQ(h0, h);
}

// A whole frame goes through the render's own hooks, in order: no render is told apart by its type.
TEST_F(VisuRender, ViewerFrameGoesThroughTheRenderHooks)
{
  // Notes the order of the hooks by name. The overrides do not call the base versions, so just the
  // sequence matters here, not what is drawn.
  class HookRender : public QORRecordingRender
  {
  public:
    using QORRecordingRender::QORRecordingRender;
    void BeginFrame() override { Hooks.push_back("begin"); }
    void Flush() override { Hooks.push_back("flush"); }
    void SetLayer(int layer) override { Hooks.push_back("layer " + std::to_string(layer)); }
    std::vector<std::string> Hooks;
  };
  const QORSupport& s = Viewer()->GetSupport();
  HookRender render(Viewpoint(), s.GetWidth(), s.GetHeight());
  Viewer()->Draw(render);
  EXPECT_EQ((std::vector<std::string>{"begin", "layer 0", "layer 1", "layer 2", "flush"}), render.Hooks);
}
