// Picking through the viewer: the selection priority first, then the depth; hidden and unpickable
// representations out; lines, markers and texts within the aperture.

#include "support/QORHostFixture.h"
#include "platform/test_visu_scene.h"
#include "visu/QORPickRender.h"

#include <gtest/gtest.h>
#include <limits>

using namespace visutest;

class VisuPick : public QORHostFixture {};

TEST_F(VisuPick, HigherPriorityWinsOverNearerThenNearerWins)
{
  struct Case { unsigned int nearPriority, farPriority; bool farWins; } cases[] = {
    {4, 9, true}, {9, 4, false}, {4, 4, false}, {10, 9, false}, {9, 10, true}};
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
  QOR3DCustomRep* text = scene.Add(new QOR3DAnnotationTextGP(QORMathPointf(0, -60, 0), "45 deg", QORAnchorPoint::TopLeft, 0, 0, 0),
                                   Attributes(0x000000FFu));

  struct MarkerGP : QORDynamicGP
  {
    float P[3];
    void DrawDynamic(QORRender* r, QOR3DViewpoint*) override { if (r) r->DrawMarkers(P, 1, QORMarkerSymbol::FullCircle); }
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
    void DrawDynamic(QORRender* r, QOR3DViewpoint*) override { if (r && r->IsPicking()) ++Picks; }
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
