// Picking through the viewer: the selection priority first, then the depth; hidden and unpickable
// representations out; lines, markers and texts within the aperture.

#include "support/QORHostFixture.h"
#include "platform/test_visu_scene.h"
#include "visu/QORLabelLayout.h"
#include "visu/QORPickRender.h"
#include "visu/QORRecordingRender.h"

#include <gtest/gtest.h>
#include <cmath>
#include <random>
#include <vector>
#include <limits>

using namespace visutest;

class VisuPick : public QORHostFixture
{
};

TEST_F(VisuPick, HigherPriorityWinsOverNearerThenNearerWins)
{
  struct Case
  {
    unsigned int nearPriority, farPriority;
    bool farWins;
  } cases[] = {{4, 9, true}, {9, 4, false}, {4, 4, false}, {10, 9, false}, {9, 10, true}};
  for (const Case& c : cases)
  {
    Scene scene(ISO());
    QOR3DCustomRep* nearRep = scene.Add(Square(0, 0, 50, 20), Attributes(0xFF0000FFu, c.nearPriority));
    QOR3DCustomRep* farRep = scene.Add(Square(0, 0, -50, 20), Attributes(0x0000FFFFu, c.farPriority));
    double depth = 0.0;
    QOR3DRep* hit = Viewer()->Pick(400, 300, 4.f, &depth);
    EXPECT_EQ(c.farWins ? farRep : nearRep, hit) << c.nearPriority << " over " << c.farPriority;
    EXPECT_NEAR(c.farWins ? 350.0 : 250.0, depth, 1e-3);
  }
}

TEST_F(VisuPick, HiddenAndUnpickableRepresentationsAreSkipped)
{
  Scene scene(ISO());
  QOR3DCustomRep* nearRep = scene.Add(Square(0, 0, 50, 20), Attributes(0xFF0000FFu));
  QOR3DBagRep* group = QOR3DBagRep::CreateRep();
  scene.Bag()->AddChild(group);
  QOR3DCustomRep* farRep = scene.Add(Square(0, 0, -50, 20), Attributes(0x0000FFFFu), group);

  EXPECT_EQ(nearRep, Viewer()->Pick(400, 300));
  nearRep->SetNoPickMode(1);
  EXPECT_EQ(farRep, Viewer()->Pick(400, 300));
  group->SetNoShowMode(1, 0);
  EXPECT_EQ(nullptr, Viewer()->Pick(400, 300)) << "a hidden bag hides its children";
  group->SetNoShowMode(0, 0);
  group->SetNoPickMode(1);
  EXPECT_EQ(nullptr, Viewer()->Pick(400, 300));
  nearRep->SetNoPickMode(0);
  nearRep->SetNoShowFlag(1);
  EXPECT_EQ(nullptr, Viewer()->Pick(400, 300));
}

TEST_F(VisuPick, LinesMarkersAndTextsAreHitWithinTheAperture)
{
  Scene scene(ISO());
  QOR3DCustomRep* line = scene.Add(Segment(-40, 0, 0, 40, 0, 0), Attributes(0x000000FFu));
  const float marker[3] = {0, 60, 0};
  QOR3DCustomRep* text =
    scene.Add(new QOR3DAnnotationTextGP(QORMathPointf(0, -60, 0), "45 deg", QORAnchorPoint::TopLeft, 0, 0, 0),
              Attributes(0x000000FFu));

  struct MarkerGP : QORDynamicGP
  {
    float P[3];
    void DrawDynamic(QORRender* r, QOR3DViewpoint*) override
    {
      if (r) r->DrawMarkers(P, 1, QORMarkerSymbol::FullCircle);
    }
  };
  MarkerGP* m = new MarkerGP;
  std::copy(marker, marker + 3, m->P);
  QOR3DCustomRep* markerRep = scene.Add(m, Attributes(0x000000FFu));

  double x, y;
  ScreenOf(Viewer(), QORMathPoint(10, 0, 0), x, y);
  EXPECT_EQ(line, Viewer()->Pick(float(x), float(y + 3), 4.f));
  EXPECT_EQ(nullptr, Viewer()->Pick(float(x), float(y + 9), 4.f));
  ScreenOf(Viewer(), QORMathPoint(0, 60, 0), x, y);
  EXPECT_EQ(markerRep, Viewer()->Pick(float(x + 6), float(y), 4.f));
  EXPECT_EQ(nullptr, Viewer()->Pick(float(x + 12), float(y), 4.f));
  ScreenOf(Viewer(), QORMathPoint(0, -60, 0), x, y);
  EXPECT_EQ(text, Viewer()->Pick(float(x + 10), float(y + 6), 1.f)) << "right of and below a top-left anchor";
  EXPECT_EQ(nullptr, Viewer()->Pick(float(x - 10), float(y - 6), 1.f));

  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(nullptr, Viewer()->Pick(nan, 300));
}

TEST_F(VisuPick, RepresentationWithInheritanceBitGivesItsFirstPriorityToEveryPrimitive)
{
  Scene scene(ISO());
  QOR3DCustomRep* farRep = scene.Add(Segment(-100, -100, -50, -90, -90, -50), Attributes(0x000000FFu, 9));
  farRep->AddGP(Square(0, 0, -50, 20), Attributes(0x0000FFFFu, 4));
  QOR3DCustomRep* nearRep = scene.Add(Square(0, 0, 50, 20), Attributes(0xFF0000FFu, 6));
  EXPECT_EQ(nearRep, Viewer()->Pick(400, 300)) << "each primitive its own priority";
  farRep->SetInheritanceMode(0x10000u);
  EXPECT_EQ(farRep, Viewer()->Pick(400, 300));
}

TEST_F(VisuPick, EachCandidateIsDrawnOncePerPick)
{
  struct CountGP : QORDynamicGP
  {
    int Picks = 0;
    void DrawDynamic(QORRender* r, QOR3DViewpoint*) override
    {
      if (r && r->IsPicking()) ++Picks;
    }
  };
  Scene scene(ISO());
  CountGP* a = new CountGP;
  CountGP* b = new CountGP;
  scene.Add(a, Attributes(0));
  scene.Add(b, Attributes(0));
  Viewer()->Pick(10, 10);
  EXPECT_EQ(1, a->Picks);
  EXPECT_EQ(1, b->Picks);
}

namespace
{
// The screen box of a recorded text as the render lays it out.
QORLabelLayout::Box BoxOf(QORRender& render, const QORRecordedCall& text)
{
  QORLabelLayout::Box b{0, 0, 0, 0};
  double px;
  render.PushMatrix(text.Matrix);
  EXPECT_EQ(S_OK, render.GetTextBox(QORMathPointf(text.Points[0], text.Points[1], text.Points[2]),
                                    QORUnicodeString(text.Text.c_str()), text.Anchor, text.Height, b.Left, b.Top,
                                    b.Right, b.Bottom, px));
  render.PopMatrix();
  return b;
}

bool Intersect(const QORLabelLayout::Box& a, const QORLabelLayout::Box& b)
{
  return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}
} // namespace

// Texts of the interactive set that would overlap are drawn apart, the later one below, and each is picked where
// it is drawn: by the moves of the frame drawn last, even where the pick skips the text that caused the move.
TEST_F(VisuPick, OverlappingTextsAreDrawnAndPickedApart)
{
  Scene scene(ISO());
  QOR3DCustomRep* first =
    scene.Add(new QOR3DAnnotationTextGP(QORMathPointf(0, 0, 0), "X = 0", 3, 0, 0, 0), Attributes(0x000000FFu));
  QOR3DBagRep* turned = QOR3DBagRep::CreateRep();
  // Under a matrix of its own, as a manipulator's label may be: the move is made in its coordinates.
  turned->SetMatrix(
    QOR4x4Matrix(QORMathVectorf(0, 1, 0), QORMathVectorf(-1, 0, 0), QORMathVectorf(0, 0, 1), QORMathVectorf(0, 0, 0)));
  scene.Bag()->AddChild(turned);
  QOR3DCustomRep* second =
    scene.Add(new QOR3DAnnotationTextGP(QORMathPointf(0, 0, 0), "Y = 0", 3, 0, 0, 0), Attributes(0x000000FFu), turned);

  QORRecordingRender render(Viewpoint(), 800, 600);
  Viewer()->Draw(render);
  std::vector<const QORRecordedCall*> texts = render.GetCalls(QORRecordedCall::AnnotationText);
  ASSERT_EQ(2u, texts.size());
  const QORLabelLayout::Box a = BoxOf(render, *texts[0]), b = BoxOf(render, *texts[1]);
  EXPECT_FALSE(Intersect(a, b));
  EXPECT_GT(b.Top, a.Top) << "the later text steps down";
  EXPECT_NEAR(a.Left, b.Left, 1e-3) << "straight down";

  auto middle = [](const QORLabelLayout::Box& box, float& x, float& y) {
    x = static_cast<float>((box.Left + box.Right) / 2.0);
    y = static_cast<float>((box.Top + box.Bottom) / 2.0);
  };
  float x = 0, y = 0;
  middle(a, x, y);
  EXPECT_EQ(first, Viewer()->Pick(x, y, 0.f));
  middle(b, x, y);
  EXPECT_EQ(second, Viewer()->Pick(x, y, 0.f));
  // The first text no longer takes part in picking: the second is still found where it was drawn.
  first->SetNoPickMode(1);
  EXPECT_EQ(second, Viewer()->Pick(x, y, 0.f));
  middle(a, x, y);
  EXPECT_EQ(nullptr, Viewer()->Pick(x, y, 0.f));
}

// Labels stacked in a column, one per manipulator-like bag (an arrow and its label, each known by its sphere): the
// layout pushes the last far below its anchor, beyond the reach of its sphere and of the bag's. Each label is still
// picked where it was drawn, and the arrows and the first label answer as before.
TEST_F(VisuPick, LabelMovedBeyondItsSphereIsPickedWhereItWasDrawn)
{
  Scene scene(ISO());
  // The column starts near the top of the support, so that the stack stays on it.
  double x0, y0, x1, y1;
  ScreenOf(Viewer(), QORMathPoint(0, 0, 0), x0, y0);
  ScreenOf(Viewer(), QORMathPoint(0, 1, 0), x1, y1);
  const float top = static_cast<float>((y0 - 30.0) / (y0 - y1));
  const int count = 27;
  std::vector<QOR3DCustomRep*> arrows, labels;
  QOR3DBagRep* manipulator = nullptr;
  for (int i = 0; i < count; ++i)
  {
    manipulator = QOR3DBagRep::CreateRep();
    scene.Bag()->AddChild(manipulator);
    QOR3DCustomRep* arrow = scene.Add(Segment(-1.f, top, 0.f, 1.f, top, 0.f), Attributes(0x000000FFu), manipulator);
    arrow->SetBoundingSphere(QOR3DBoundingSphere(QORMathPointf(0.f, top, 0.f), 1.f, 0.f));
    QOR3DCustomRep* label = scene.Add(new QOR3DAnnotationTextGP(QORMathPointf(0.f, top, 0.f), "X = 0", 3, 0, 0, 0),
                                      Attributes(0x000000FFu), manipulator);
    label->SetBoundingSphere(QOR3DBoundingSphere(QORMathPointf(0.f, top, 0.f), 0.f, 100.f));
    arrows.push_back(arrow);
    labels.push_back(label);
  }

  QORRecordingRender render(Viewpoint(), 800, 600);
  Viewer()->Draw(render);
  std::vector<const QORRecordedCall*> texts = render.GetCalls(QORRecordedCall::AnnotationText);
  ASSERT_EQ(static_cast<size_t>(count), texts.size());
  const QORLabelLayout::Box first = BoxOf(render, *texts.front()), last = BoxOf(render, *texts.back());
  ASSERT_LT(last.Bottom, 600.0) << "the column stays on the support";
  // Past the sphere's screen radius, the culling margin, the aperture and a marker's radius.
  const double reach = (100.0 + QORPickRender::CullingMarginMM) / render.GetMillimetresPerPixel() + 8.0;
  ASSERT_GT(last.Top - first.Top, reach) << "the last label lies beyond its sphere";

  auto middle = [](const QORLabelLayout::Box& box, float& x, float& y) {
    x = static_cast<float>((box.Left + box.Right) / 2.0);
    y = static_cast<float>((box.Top + box.Bottom) / 2.0);
  };
  float x = 0, y = 0;
  middle(last, x, y);
  EXPECT_EQ(labels.back(), Viewer()->Pick(x, y, 0.f));
  EXPECT_EQ(labels.back(), Viewer()->Pick(x, y, 4.f)) << "again, through the images the first pick kept";
  const QORLabelLayout::Box middleBox = BoxOf(render, *texts[count / 2]);
  middle(middleBox, x, y);
  EXPECT_EQ(labels[count / 2], Viewer()->Pick(x, y, 0.f));
  middle(first, x, y);
  EXPECT_EQ(labels.front(), Viewer()->Pick(x, y, 0.f));
  ScreenOf(Viewer(), QORMathPoint(0.5, top, 0), x0, y0);
  EXPECT_EQ(arrows.front(), Viewer()->Pick(static_cast<float>(x0), static_cast<float>(y0), 2.f))
    << "the first arrow drawn wins among equals";
  // Below the column, nothing.
  EXPECT_EQ(nullptr, Viewer()->Pick(x, static_cast<float>(last.Bottom + 20.0), 0.f));
  // A manipulator ended since the frame: where its label was drawn, nothing (and nothing of it is looked at).
  scene.Bag()->RemoveChild(manipulator);
  manipulator->Release();
  middle(last, x, y);
  EXPECT_EQ(nullptr, Viewer()->Pick(x, y, 0.f));
}

// The layout's rule: past each box met, by the gap, until clear.
TEST(LabelLayout, ClearingShiftMovesDownBelowEachBoxMet)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const QORLabelLayout::Box placed[] = {{0, 0, 50, 10}, {0, 12, 50, 22}, {100, 0, 150, 10}, {nan, 0, 0, 0}};
  const struct
  {
    const char* Name;
    QORLabelLayout::Box Box;
    unsigned char Upwards;
    double Shift;
  } cases[] = {
    {"on the first: below the second, which it meets on the way", {10, 0, 40, 10}, 0, 24},
    {"on the first, upwards", {10, 0, 40, 10}, 1, -12},
    {"on the second, upwards: above the first too", {10, 12, 40, 22}, 1, -24},
    {"clear at the side", {50, 0, 100, 10}, 0, 0},
    {"touching below the gap", {0, 24, 50, 30}, 0, 0},
    {"within the gap", {0, 23, 50, 30}, 0, 1},
    {"not a box", {nan, 0, 10, 10}, 0, 0},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.Name);
    EXPECT_DOUBLE_EQ(c.Shift, QORLabelLayout::ClearingShift(c.Box, placed, 4, 2.0, c.Upwards));
  }
}

// A crowd of labels in one column, placed out of order: the box goes past each it meets, the first met in the order
// placed first, whether the column holds a few boxes or more than the layout keeps a short list of.
TEST(LabelLayout, ClearingShiftThroughACrowdedColumn)
{
  for (int count : {40, 700})
  {
    SCOPED_TRACE(count);
    // Rows 12 apart (boxes 10 high, a gap of 2), placed from the far end back to row 1; row 0 is free, and a box
    // overlapping the row past the last, placed first of all, is met last.
    std::vector<QORLabelLayout::Box> placed;
    placed.push_back({0, 12.0 * count + 5, 50, 12.0 * count + 15});
    for (int row = count - 1; row >= 1; row--) placed.push_back({5, 12.0 * row, 45, 12.0 * row + 10});
    placed.push_back({200, 0, 250, 10}); // beside the column
    const int n = static_cast<int>(placed.size());
    EXPECT_DOUBLE_EQ(12.0 * count + 5 + 10 + 2 - 12,
                     QORLabelLayout::ClearingShift({10, 12, 40, 22}, placed.data(), n, 2.0, 0))
      << "down: row after row, then past the far box";
    EXPECT_DOUBLE_EQ(-12.0, QORLabelLayout::ClearingShift({10, 12, 40, 22}, placed.data(), n, 2.0, 1))
      << "up: into the free row";
    EXPECT_DOUBLE_EQ(0.0, QORLabelLayout::ClearingShift({10, 0, 40, 10}, placed.data(), n, 2.0, 1));
  }
}

// A column of boxes placed in the order the box meets them: it goes past every one, not past half of them.
TEST(LabelLayout, ClearingShiftPastAColumnPlacedInOrder)
{
  QORLabelLayout::Box placed[10];
  for (int row = 0; row < 10; row++) placed[row] = {0, 12.0 * row, 50, 12.0 * row + 10};
  EXPECT_DOUBLE_EQ(120.0, QORLabelLayout::ClearingShift({10, 0, 40, 10}, placed, 10, 2.0, 0));
}

// Where rounding leaves a text an ulp short of the line it was moved to, it still overlaps the box it was moved
// past; it goes on until it is clear, rather than staying there on top of the box stacked below that one.
TEST(LabelLayout, ClearingShiftGoesOnWhereRoundingLeavesTheTextShort)
{
  // Moved by 500.2521902692052 - 32.196598462126445, the top lands at 500.25219026920513, short of the line.
  const double top = 32.196598462126445, line = 500.2521902692052;
  const QORLabelLayout::Box placed[] = {{0, 30, 50, 498.2521902692052}, {0, line, 50, line + 17}};
  const QORLabelLayout::Box box{10, top, 40, top + 17};
  ASSERT_LT(top + (line - top), line) << "the fixture no longer rounds short";
  for (unsigned char upwards : {0, 1})
  {
    SCOPED_TRACE(upwards ? "up" : "down");
    const double shift = QORLabelLayout::ClearingShift(box, placed, 2, 2.0, upwards);
    for (const auto& p : placed)
      EXPECT_FALSE(box.Top + shift < p.Bottom + 2.0 && p.Top < box.Bottom + shift + 2.0) << "still overlapping";
    EXPECT_NEAR(upwards ? 30 - 2 - (top + 17) : line + 19 - top, shift, 1e-9);
  }
}

// The layout's index of screen cells and its runs of stacked boxes find the same moves, to the bit, as the plain
// search over every box placed: random labels over a screen, crowds in a few columns, both ways, with boxes off the
// screen, huge and not boxes; and labels of one size stacked deep, as a grid seen from afar crowds them, at positions
// whose moves round, so that many stop a unit past the line they were moved to. Every text ends clear of the others.
TEST(LabelLayout, IndexedShiftIsThePlainSearch)
{
  std::mt19937 random(12);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  enum { Spread, Crowd, Stacked };
  for (int scene : {Spread, Crowd, Stacked})
  {
    SCOPED_TRACE(scene == Spread ? "spread over the screen" : scene == Crowd ? "crowded columns" : "stacked deep");
    QORLabelLayout layout;
    layout.BeginFrame(0);
    std::vector<QORLabelLayout::Box> placed;
    int moved = 0;
    for (int i = 0; i < 600; i++)
    {
      const double w = 20 + 100 * unit(random), h = 8 + 10 * unit(random);
      double x = -100 + 1000 * unit(random), y = -100 + 800 * unit(random);
      if (scene == Crowd) x = 100 + 200 * std::floor(4 * unit(random)) + 3 * unit(random), y = 300 + 40 * unit(random);
      QORLabelLayout::Box box{x, y, x + w, y + h};
      if (scene == Stacked) x = 400 * unit(random), y = 200 * unit(random), box = {x, y, x + 109, y + 17};
      else
      {
        if (i % 97 == 5) box = {nan, y, x + w, y + h};
        if (i % 89 == 7) box = {-1e9, y, 1e9, y + h};
        if (i % 83 == 11) box = {x + 1e8, y - 1e8, x + 1e8 + w, y - 1e8 + h};
      }
      const unsigned char upwards = (i % 3 == 0) ? 1 : 0;
      const double gap = scene == Stacked ? 2.0 : (i % 5) * 0.75;
      const double plain =
        QORLabelLayout::ClearingShift(box, placed.data(), static_cast<int>(placed.size()), gap, upwards);
      ASSERT_EQ(plain, layout.IndexedShift(box, gap, upwards)) << "box " << i;
      const QORLabelLayout::Box to{box.Left, box.Top + plain, box.Right, box.Bottom + plain};
      if (std::isfinite(box.Left))
      {
        for (const auto& p : placed)
        {
          ASSERT_FALSE(to.Left < p.Right && p.Left < to.Right && to.Top < p.Bottom + gap && p.Top < to.Bottom + gap)
            << "box " << i << " left overlapping";
        }
        placed.push_back(to);
      }
      layout.AddPlaced(to);
      if (plain != 0.0) moved++;
    }
    if (scene == Stacked)
    {
      EXPECT_GT(moved, 500) << "the stacks are not deep";
    }
    layout.EndFrame();
  }
}

// A pick finds every text of the last drawn frame where that frame put it, among many representations (the moves
// are looked up by representation and rank): of a representation drawn twice, the first moves; a text the frame did
// not draw is laid out afresh against those placed in the pick; a pick does not replace the moves it was given.
TEST(LabelLayout, PickFindsTheMovesOfTheLastDrawnFrame)
{
  // Only the addresses of the representations count: they are keys, never followed.
  static char reps[400];
  auto rep = [](int r) { return reinterpret_cast<const QOR3DRep*>(&reps[r]); };
  auto boxOf = [](int r, int k) {
    const double x = 40.0 * (r % 8), y = 5.0 * (r / 8) + 3.0 * k;
    return QORLabelLayout::Box{x, y, x + 100, y + 17};
  };
  QORLabelLayout layout;
  std::vector<double> drawn;
  layout.BeginFrame(0);
  for (int pass = 0; pass < 2; pass++)
    for (int r = 0; r < (pass ? 1 : 400); r++)
      for (int k = 0; k < 2; k++)
      {
        double dx = 0, dy = 0;
        layout.Place(rep(r), boxOf(r, k), 2.0, 0, dx, dy);
        EXPECT_EQ(0.0, dx);
        if (!pass) drawn.push_back(dy);
      }
  layout.EndFrame();
  int moved = 0;
  for (double dy : drawn) moved += dy != 0.0;
  ASSERT_GT(moved, 600) << "the texts are not crowded";

  for (int pick = 0; pick < 2; pick++)
  {
    layout.BeginFrame(1);
    std::vector<QORLabelLayout::Box> placed;
    for (int r = 399; r >= 0; r--)
      for (int k = 0; k < 2; k++)
      {
        double dx = 0, dy = 0;
        const QORLabelLayout::Box b = boxOf(r, k);
        layout.Place(rep(r), b, 2.0, 0, dx, dy);
        ASSERT_EQ(drawn[static_cast<size_t>(2 * r + k)], dy) << "rep " << r << " text " << k;
        placed.push_back({b.Left, b.Top + dy, b.Right, b.Bottom + dy});
      }
    // The third text of a representation was not drawn: it is laid out against the texts of the pick.
    const QORLabelLayout::Box extra = boxOf(0, 0);
    double dx = 0, dy = 0;
    layout.Place(rep(0), extra, 2.0, 0, dx, dy);
    EXPECT_EQ(QORLabelLayout::ClearingShift(extra, placed.data(), static_cast<int>(placed.size()), 2.0, 0), dy);
    EXPECT_NE(0.0, dy);
    layout.EndFrame();
  }
}
