// The primitives keep their screen-size geometry (arrow, arc, cone, handle position, label layout) from draw to draw
// and share the arc and cone between the copies of one arrow. What a kept primitive draws must always be what a
// fresh one with the same arguments draws in the same view: after a draw of another manipulator, a camera move, a
// new model matrix or new arguments.

#include "primitives/QORPrimitivesTestKit.h"

#include "primitives/QORSurfacic3DRotatorArrowGP.h"
#include "primitives/QORSurfacic3DRotatorPointGP.h"
#include "primitives/QORSurfacic3DRotatorTextGP.h"
#include "primitives/QORSurfacic3DTranslatorArrowGP.h"
#include "primitives/QORSurfacic3DTranslatorPointGP.h"
#include "primitives/QORSurfacic3DTranslatorTextGP.h"
#include "primitives/QORSurfacicPrimitiveFrames.h"
#include "primitives/QORSurfacicRepBuilders.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
const QORMathLine ZAxis(QORMathPoint(0, 0, 0), QORMathVector(0, 0, 1));
const unsigned char Yes = 1, No = 0;

// One manipulator's pieces as a builder makes them: an arrow representation (six copies), its four handles and a
// label, each in its representation.
struct Pieces
{
  QOR3DRep* Arrow = nullptr;
  QOR3DRep* Handles[4] = {};
  QOR3DRep* Label = nullptr;
  Pieces() = default;
  Pieces(const Pieces&) = delete;
  Pieces& operator=(const Pieces&) = delete;
  ~Pieces()
  {
    for (QOR3DRep* rep : {Arrow, Handles[0], Handles[1], Handles[2], Handles[3], Label})
      if (rep) QORRep::Destroy(rep);
  }
};

struct Rotator
{
  QORMathPoint Anchor;
  double Degrees;
  void Build(Pieces& into) const
  {
    const double angle = Degrees * QORDegreeToRadian;
    BuildRotatorArrowRep(Anchor, ZAxis, angle, Yes, No, QORSurfacicColor(241u), into.Arrow);
    for (int mode = 0; mode < 4; ++mode) BuildRotatorPointRep(Anchor, ZAxis, angle, mode, into.Handles[mode], 0, 0);
    BuildRotatorTextRep("30", Anchor, ZAxis, angle, 1, QORSurfacicColor(241u), into.Label);
  }
};

struct Translator
{
  QORMathVector Direction;
  double Length;
  void Build(Pieces& into) const
  {
    BuildTranslatorArrowRep(QORMathPoint(), Direction, Length, Yes, Yes, No, QORSurfacicColor(241u), into.Arrow);
    for (int mode = 0; mode < 4; ++mode)
      BuildTranslatorPointRep(QORMathPoint(), Direction, Length, Yes, mode, into.Handles[mode], 0, 0);
    BuildTranslatorTextRep("12", QORMathPoint(), Direction, Length, Yes, 1, QORSurfacicColor(241u), into.Label);
  }
};

// The same pieces built as a translator's rebuild builds them, on one line made for them all; the positions the
// builders answer are kept (arrow aside: handles 0 to 3, then the label).
struct TranslatorOnOneLine
{
  QORMathVector Direction;
  double Length;
  unsigned char InModelUnits;
  void Build(Pieces& into, QORMathPoint (&positions)[5]) const
  {
    const QORSurfacicTranslatorLine line(QORMathPoint(), Direction, Length, InModelUnits);
    BuildTranslatorArrowRep(line, Yes, No, QORSurfacicColor(241u), into.Arrow);
    for (int mode = 0; mode < 4; ++mode)
      positions[mode] = BuildTranslatorPointRep(line, mode, into.Handles[mode], 0, 0);
    positions[4] = BuildTranslatorTextRep("12", line, 1, QORSurfacicColor(241u), into.Label);
  }
  // The same one piece at a time, as the builders without a line build them.
  void BuildOneByOne(Pieces& into, QORMathPoint (&positions)[5]) const
  {
    BuildTranslatorArrowRep(QORMathPoint(), Direction, Length, InModelUnits, Yes, No, QORSurfacicColor(241u),
                            into.Arrow);
    for (int mode = 0; mode < 4; ++mode)
      positions[mode] =
        BuildTranslatorPointRep(QORMathPoint(), Direction, Length, InModelUnits, mode, into.Handles[mode], 0, 0);
    positions[4] = BuildTranslatorTextRep("12", QORMathPoint(), Direction, Length, InModelUnits, 1,
                                          QORSurfacicColor(241u), into.Label);
  }
};

bool SameBits(const QORMathPoint& a, const QORMathPoint& b)
{
  const double x[3] = {a.GetX(), a.GetY(), a.GetZ()}, y[3] = {b.GetX(), b.GetY(), b.GetZ()};
  for (int i = 0; i < 3; ++i)
  {
    std::uint64_t u = 0, v = 0;
    std::memcpy(&u, &x[i], sizeof u);
    std::memcpy(&v, &y[i], sizeof v);
    if (u != v) return false;
  }
  return true;
}

// Everything a render was handed, in order, as one list of numbers: what it drew and where.
std::vector<double> Drawn(const QORRecordingRender& render)
{
  std::vector<double> out;
  for (const QORRecordedCall& call : render.GetCalls())
  {
    out.push_back(call.CallKind);
    out.push_back(call.Count);
    out.push_back(call.Anchor);
    out.push_back(call.Height);
    out.insert(out.end(), call.Points.begin(), call.Points.end());
    out.insert(out.end(), call.Normals.begin(), call.Normals.end());
  }
  return out;
}
} // namespace

class KeptGeometryTest : public QORPrimitivesTest
{
protected:
  // What the pieces draw into a fresh render, through model when given (as a bag with a matrix draws them).
  std::vector<double> Draw(const Pieces& pieces, const QOR4x4Matrix* model = nullptr)
  {
    QORRecordingRender& render = Render();
    if (model) render.PushMatrix(*model);
    for (QOR3DRep* rep :
         {pieces.Arrow, pieces.Handles[0], pieces.Handles[1], pieces.Handles[2], pieces.Handles[3], pieces.Label})
    {
      QOR3DCustomRep* custom = static_cast<QOR3DCustomRep*>(rep);
      for (int i = 0; i < custom->GetGPCount(); ++i) custom->GetGP(i)->Draw(render, Viewpoint());
    }
    std::vector<double> drawn = Drawn(render);
    EXPECT_FALSE(drawn.empty());
    return drawn;
  }
  // What freshly built pieces of manipulator draw now.
  template <class Manipulator>
  std::vector<double> DrawFresh(const Manipulator& manipulator, const QOR4x4Matrix* model = nullptr)
  {
    Pieces fresh;
    manipulator.Build(fresh);
    return Draw(fresh, model);
  }
};

TEST_F(KeptGeometryTest, ManipulatorsDrawnInTurnEachDrawTheirOwn)
{
  const Rotator rotators[2] = {{QORMathPoint(10, 0, 0), 90.0}, {QORMathPoint(0, 14, 3), 200.0}};
  const Translator translators[2] = {{QORMathVector(1, 0, 0), 30.0}, {QORMathVector(0, 1, 1), 45.0}};
  Pieces kept[4];
  rotators[0].Build(kept[0]);
  rotators[1].Build(kept[1]);
  translators[0].Build(kept[2]);
  translators[1].Build(kept[3]);
  const std::vector<double> expected[4] = {DrawFresh(rotators[0]), DrawFresh(rotators[1]), DrawFresh(translators[0]),
                                           DrawFresh(translators[1])};
  ASSERT_NE(expected[0], expected[1]);
  ASSERT_NE(expected[2], expected[3]);
  // Each drawn twice in a row and in turn with the other of its kind, frame after frame.
  for (int frame = 0; frame < 3; ++frame)
    for (int which : {0, 1, 1, 0, 2, 3, 3, 2})
      EXPECT_EQ(expected[which], Draw(kept[which])) << "frame " << frame << " manipulator " << which;
}

TEST_F(KeptGeometryTest, ACameraMoveASupportChangeAMatrixOrNewArgumentsDrawAnew)
{
  const Rotator rotator{QORMathPoint(10, 0, 0), 90.0};
  const Translator translator{QORMathVector(1, 0, 0), 30.0};
  Pieces keptRotator, keptTranslator;
  rotator.Build(keptRotator);
  translator.Build(keptTranslator);
  const std::vector<double> before[2] = {Draw(keptRotator), Draw(keptTranslator)};

  // The camera moves away: every screen size grows in the model.
  LookDownZ(250.0, QOR3DViewpoint::Perspective);
  const std::vector<double> farRotator = DrawFresh(rotator), farTranslator = DrawFresh(translator);
  EXPECT_NE(before[0], farRotator);
  EXPECT_NE(before[1], farTranslator);
  EXPECT_EQ(farRotator, Draw(keptRotator));
  EXPECT_EQ(farTranslator, Draw(keptTranslator));

  // The support stretches (no screen scale changes): the arcs, cones and head bars are corrected anew.
  ASSERT_EQ(S_OK, Viewpoint()->SetStretchRatio(1.5f));
  EXPECT_EQ(DrawFresh(rotator), Draw(keptRotator));
  EXPECT_EQ(DrawFresh(translator), Draw(keptTranslator));

  // The camera turns: the cones and head bars face the new sight.
  ASSERT_EQ(S_OK,
            Viewpoint()->SetCamera(QORMathPoint(60, -80, 200), QORMathVector(-60, 80, -200), QORMathVector(0, 1, 0)));
  EXPECT_EQ(DrawFresh(rotator), Draw(keptRotator));
  EXPECT_EQ(DrawFresh(translator), Draw(keptTranslator));

  // The support changes size, density and display scale factor: the screen unit is another model length.
  QORSupport& support = Session().GetViewer()->GetSupport();
  std::vector<double> previous = Draw(keptRotator);
  for (int change = 0; change < 3; ++change)
  {
    if (change == 0) support.SetSize(1024, 768);
    if (change == 1) support.SetDotsPerInch(144.f);
    if (change == 2) support.SetDisplayScaleFactor(2.f);
    const std::vector<double> drawn = Draw(keptRotator);
    EXPECT_NE(previous, drawn) << "change " << change;
    EXPECT_EQ(DrawFresh(rotator), drawn) << "change " << change;
    EXPECT_EQ(DrawFresh(translator), Draw(keptTranslator)) << "change " << change;
    previous = drawn;
  }

  // Drawn through a scaling matrix, then without it again.
  const QOR4x4Matrix model(QORMathVectorf(2, 0, 0), QORMathVectorf(0, 2, 0), QORMathVectorf(0, 0, 2),
                           QORMathVectorf(0, 0, -40));
  EXPECT_EQ(DrawFresh(rotator, &model), Draw(keptRotator, &model));
  EXPECT_EQ(DrawFresh(translator, &model), Draw(keptTranslator, &model));
  EXPECT_EQ(DrawFresh(rotator), Draw(keptRotator));

  // Rebuilt in place with new arguments (as a drag does).
  const Rotator turned{QORMathPoint(10, 0, 0), 135.0};
  const Translator longer{QORMathVector(1, 0, 0), 42.0};
  turned.Build(keptRotator);
  longer.Build(keptTranslator);
  EXPECT_EQ(DrawFresh(turned), Draw(keptRotator));
  EXPECT_EQ(DrawFresh(longer), Draw(keptTranslator));
}

TEST_F(KeptGeometryTest, CopiesSharingTheirDrawingStillDrawTheirOwnArrow)
{
  // Copies that share one kept arc and cone but were given different arrows: each draws its own.
  const int shaft = QORSurfacic3DManipulatorArrowGP::Shaft, cone = QORSurfacic3DManipulatorArrowGP::HeadCone;
  std::unique_ptr<QORSurfacic3DRotatorArrowGP> arcs[2] = {
    std::make_unique<QORSurfacic3DRotatorArrowGP>(QORMathPoint(10, 0, 0), ZAxis, 1.0, Yes, No, shaft),
    std::make_unique<QORSurfacic3DRotatorArrowGP>(QORMathPoint(20, 0, 0), ZAxis, 2.0, Yes, No, shaft)};
  std::unique_ptr<QORSurfacic3DTranslatorArrowGP> heads[2] = {
    std::make_unique<QORSurfacic3DTranslatorArrowGP>(QORMathPoint(), QORMathVector(1, 0, 0), 30.0, Yes, Yes, No, cone),
    std::make_unique<QORSurfacic3DTranslatorArrowGP>(QORMathPoint(), QORMathVector(0, 1, 0), 30.0, Yes, Yes, No, cone)};
  auto drawAlone = [&](QORGraphicPrimitive& primitive) {
    QORRecordingRender& render = Render();
    primitive.Draw(render, Viewpoint());
    return Drawn(render);
  };
  std::vector<double> alone[4];
  for (int i = 0; i < 2; ++i)
  {
    alone[i] = drawAlone(*arcs[i]);
    alone[2 + i] = drawAlone(*heads[i]);
  }
  arcs[1]->ShareDrawingWith(*arcs[0]);
  heads[1]->ShareDrawingWith(*heads[0]);
  for (int round = 0; round < 2; ++round)
    for (int i : {0, 1, 0})
    {
      EXPECT_EQ(alone[i], drawAlone(*arcs[i])) << "arc " << i;
      EXPECT_EQ(alone[2 + i], drawAlone(*heads[i])) << "cone " << i;
    }
  // The block outlives the copy that made it.
  arcs[0].reset();
  heads[0].reset();
  EXPECT_EQ(alone[1], drawAlone(*arcs[1]));
  EXPECT_EQ(alone[3], drawAlone(*heads[1]));
}

TEST_F(KeptGeometryTest, PiecesBuiltOnOneLineAreThoseBuiltOneByOne)
{
  const QOR4x4Matrix scaling(QORMathVectorf(2, 0, 0), QORMathVectorf(0, 2, 0), QORMathVectorf(0, 0, 2),
                             QORMathVectorf(0, 0, -40));
  struct Case
  {
    const char* name;
    TranslatorOnOneLine translator;
    float stretch;
    const QOR4x4Matrix* model;
  } cases[] = {
    {"model units", {QORMathVector(1, 2, 0), 30.0, Yes}, 1.f, nullptr},
    {"screen units", {QORMathVector(0, 1, 1), 18.0, No}, 1.f, nullptr},
    {"stretched view", {QORMathVector(1, 1, 0), 30.0, Yes}, 1.5f, nullptr},
    {"through a scaling matrix", {QORMathVector(1, 0, 0), 30.0, Yes}, 1.f, &scaling},
    {"shorter than the handle offsets", {QORMathVector(0, 0, 1), 0.5, Yes}, 1.f, nullptr},
    {"no direction", {QORMathVector(0, 0, 0), 30.0, Yes}, 1.f, nullptr},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(S_OK, Viewpoint()->SetStretchRatio(c.stretch));
    const QORSurfacicBuildThrough through(c.model);
    Pieces onLine, oneByOne;
    QORMathPoint atLine[5], atOne[5];
    // The first build makes the pieces, the second changes them in place, as a drag's rebuilds do.
    for (int build = 0; build < 2; ++build)
    {
      c.translator.Build(onLine, atLine);
      c.translator.BuildOneByOne(oneByOne, atOne);
      for (int i = 0; i < 5; ++i) EXPECT_TRUE(SameBits(atOne[i], atLine[i])) << "build " << build << " piece " << i;
      EXPECT_EQ(Draw(oneByOne, c.model), Draw(onLine, c.model)) << "build " << build;
    }
  }
}

TEST_F(KeptGeometryTest, ALineMadeBeforeTheCameraMovedPlacesThePiecesForTheNewView)
{
  const TranslatorOnOneLine translator{QORMathVector(1, 0, 0), 30.0, Yes};
  Pieces onLine, oneByOne;
  QORMathPoint atLine[5], atOne[5];
  translator.Build(onLine, atLine);
  const QORSurfacicTranslatorLine stale(QORMathPoint(), translator.Direction, translator.Length, Yes);
  LookDownZ(250.0, QOR3DViewpoint::Perspective);
  EXPECT_FALSE(stale.Stands());
  for (int mode = 0; mode < 4; ++mode) atLine[mode] = BuildTranslatorPointRep(stale, mode, onLine.Handles[mode], 0, 0);
  atLine[4] = BuildTranslatorTextRep("12", stale, 1, QORSurfacicColor(241u), onLine.Label);
  translator.BuildOneByOne(oneByOne, atOne);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(SameBits(atOne[i], atLine[i])) << "piece " << i;
  EXPECT_EQ(Draw(oneByOne), Draw(onLine));
}

// A drag turns the shared arc frame about the same axis: what it answers is the frame computed from nothing, to the
// bit, through angles that cannot be drawn and back, and for a new origin.
TEST_F(KeptGeometryTest, TheSharedArcFrameTurnedStepByStepIsTheFrameComputedAnew)
{
  const QORMathLine tilted(QORMathPoint(1, -2, 0.5), QORMathVector(0.3, 0.4, 2.0));
  const QORMathPoint near(10, 0, 0), far(-3, 7, 11);
  const double nan = std::nan("");
  const struct
  {
    QORMathPoint Anchor;
    double Angle, Scale;
  } steps[] = {{near, 0.3, 0.02},  {near, 1.1, 0.02}, {near, nan, 0.02}, {near, 2.0, 0.02},
               {near, -0.0, 0.05}, {far, 2.0, 0.05},  {far, 2.5, 0.05},  {QORMathPoint(1, -2, 0.5), 0.7, 0.05},
               {far, 0.1, 0.05}};
  auto bits = [](const QORMathVector& v) { return QORMathPoint(v.GetX(), v.GetY(), v.GetZ()); };
  for (const QORMathLine& axis : {ZAxis, tilted})
    for (const auto& step : steps)
    {
      const QORSurfacicArcFrame& shared =
        QORSurfacicArcFrame::SharedAtScale(step.Anchor, axis, step.Angle, Viewpoint(), step.Scale);
      const QORSurfacicArcFrame fresh(step.Anchor, axis, step.Angle, Viewpoint(), step.Scale);
      SCOPED_TRACE(step.Angle);
      EXPECT_EQ(fresh.Valid, shared.Valid);
      EXPECT_TRUE(SameBits(fresh.Center, shared.Center));
      EXPECT_TRUE(SameBits(fresh.Tip, shared.Tip));
      EXPECT_TRUE(SameBits(bits(fresh.Direction), bits(shared.Direction)));
      EXPECT_TRUE(SameBits(bits(fresh.Tangent), bits(shared.Tangent)));
      EXPECT_TRUE(SameBits(fresh.Axis.GetOrigin(), shared.Axis.GetOrigin()));
      EXPECT_TRUE(SameBits(bits(fresh.Axis.GetDirection()), bits(shared.Axis.GetDirection())));
      EXPECT_TRUE(SameBits(QORMathPoint(fresh.Radius, fresh.ScreenScale, fresh.Stretch),
                           QORMathPoint(shared.Radius, shared.ScreenScale, shared.Stretch)));
      EXPECT_TRUE(SameBits(fresh.Turn(far, 0.4), shared.Turn(far, 0.4)));
    }
}
