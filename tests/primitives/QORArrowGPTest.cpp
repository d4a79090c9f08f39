/*
 * Draws the translator and rotator arrows and their point handles into a recording render, then
 * checks the recorded calls and the positions the primitives report. Arrow geometry depends on the
 * viewpoint, so tip, head base and head length are read after DrawDynamic or UpdateGeometry, and
 * handle positions after DrawDynamic or UpdatePosition. Expected sizes come from GetScreenScale,
 * with a head six screen units long. The fixture's viewpoint is shared within a test, so a test
 * that changes it has to set or restore what its next step relies on.
 */
#include "primitives/QORPrimitivesTestKit.h"

#include "primitives/QORSurfacic3DRotatorArrowGP.h"
#include "primitives/QORSurfacic3DRotatorPointGP.h"
#include "primitives/QORSurfacic3DTranslatorArrowGP.h"
#include "primitives/QORSurfacic3DTranslatorPointGP.h"
#include "primitives/QORSurfacicScreenScale.h"

#include <memory>

namespace
{
// Lets unique_ptr end a primitive's life through QORGraphicPrimitive::Destroy instead of delete.
// It takes the base pointer, so one deleter serves all the primitive types.
struct GPDeleter
{
  void operator()(QORGraphicPrimitive* p) const { QORGraphicPrimitive::Destroy(p); }
};
template <class T>
using GPPtr = std::unique_ptr<T, GPDeleter>;

// The defaults give an arrow of 50 model units along +X from the origin. With modelUnits 0 the
// same length is read as screen units.
GPPtr<QORSurfacic3DTranslatorArrowGP> TranslatorArrow(int mode, unsigned char bar = 1, unsigned char picking = 0,
                                                      QORMathVector direction = QORMathVector(1, 0, 0),
                                                      double length = 50.0, unsigned char modelUnits = 1)
{
  return GPPtr<QORSurfacic3DTranslatorArrowGP>(
    new QORSurfacic3DTranslatorArrowGP(QORMathPoint(0, 0, 0), direction, length, modelUnits, bar, picking, mode));
}

const QORMathLine ZAxis(QORMathPoint(0, 0, 0), QORMathVector(0, 0, 1));

// Takes degrees and hands radians to the primitive. The default anchor puts the arrow on a circle
// of radius 10 around Z, starting at angle 0, so AngleOf can read positions on it directly.
GPPtr<QORSurfacic3DRotatorArrowGP> RotatorArrow(int mode, double degrees, unsigned char bar = 1,
                                                QORMathPoint anchor = QORMathPoint(10, 0, 0))
{
  const double angle = degrees * QORDegreeToRadian;
  const unsigned char picking = 0;
  return GPPtr<QORSurfacic3DRotatorArrowGP>(new QORSurfacic3DRotatorArrowGP(anchor, ZAxis, angle, bar, picking, mode));
}

double AngleOf(const QORMathPoint& p) { return std::atan2(p.GetY(), p.GetX()) * QORRadianToDegree; }
} // namespace

class ArrowGPTest : public QORPrimitivesTest
{
};

TEST_F(ArrowGPTest, EachModeDrawsItsPieces)
{
  // The last three fields are the expected numbers of calls of each kind. For example, {false, 2,
  // 1, 0, 0, 0, 2, 0} is a translator in mode 2 with its bar, drawn normally: two line calls, the
  // shaft and the head bar. The rotator in the same mode has an arc for a shaft, so it gives one
  // polyline and one line.
  struct Case
  {
    bool rotator;
    int mode;
    unsigned char bar, drawnWhenPicking, picking;
    size_t faces, lines, polylines;
  } cases[] = {
    {false, 0, 1, 0, 0, 1, 0, 0}, {false, 1, 1, 0, 0, 1, 0, 0},  {false, 2, 0, 0, 0, 0, 1, 0},
    {false, 2, 1, 0, 0, 0, 2, 0}, {false, 3, 1, 0, 0, 0, 2, 0},  {false, 4, 1, 0, 0, 0, 0, 0},
    {false, 5, 1, 0, 0, 0, 0, 0}, // the translator has no guides
    {false, 6, 1, 0, 0, 0, 0, 0}, {false, -1, 1, 0, 0, 0, 0, 0}, {false, 0, 1, 0, 1, 0, 0, 0},
    {false, 0, 1, 1, 1, 1, 0, 0}, // picking only when asked to
    {true, 0, 1, 0, 0, 1, 0, 0},  {true, 2, 0, 0, 0, 0, 0, 1},   {true, 2, 1, 0, 0, 0, 1, 1},
    {true, 3, 1, 0, 0, 0, 1, 1},  {true, 4, 1, 0, 0, 0, 2, 0},   {true, 5, 1, 0, 0, 0, 2, 0},
    {true, 7, 1, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases)
  {
    QORRecordingRender& render = Render(c.picking);
    GPPtr<QORSurfacic3DManipulatorArrowGP> arrow;
    if (c.rotator)
      arrow.reset(
        new QORSurfacic3DRotatorArrowGP(QORMathPoint(10, 0, 0), ZAxis, 1.5, c.bar, c.drawnWhenPicking, c.mode));
    else
      arrow.reset(new QORSurfacic3DTranslatorArrowGP(QORMathPoint(0, 0, 0), QORMathVector(1, 0, 0), 50.0, 1, c.bar,
                                                     c.drawnWhenPicking, c.mode));
    arrow->DrawDynamic(&render, Viewpoint());
    const std::string label = std::string(c.rotator ? "rotator" : "translator") + " mode " + std::to_string(c.mode) +
                              " picking " + std::to_string(c.picking);
    EXPECT_EQ(c.faces, render.GetCalls(QORRecordedCall::Face).size()) << label;
    EXPECT_EQ(c.lines, render.GetCalls(QORRecordedCall::Lines).size()) << label;
    EXPECT_EQ(c.polylines, render.GetCalls(QORRecordedCall::Polyline).size()) << label;
    // The total must match too, so a call of some other kind, such as a text, would be noticed.
    EXPECT_EQ(c.faces + c.lines + c.polylines, render.GetCalls().size()) << label;
    ExpectAllFinite(render);
  }
}

TEST_F(ArrowGPTest, NothingWithoutAnActiveViewpointOrWhileSuspended)
{
  for (int mode = 0; mode < 6; ++mode)
  {
    // Each release() hands the primitive on to a pointer of the base type, so ownership moves and
    // nothing is destroyed twice. The handle gets mode % 4, which keeps it within modes 0 to 3.
    GPPtr<QORGraphicPrimitive> primitives[] = {
      GPPtr<QORGraphicPrimitive>(RotatorArrow(mode, 90).release()),
      GPPtr<QORGraphicPrimitive>(TranslatorArrow(mode).release()),
      GPPtr<QORGraphicPrimitive>(new QORSurfacic3DRotatorPointGP(QORMathPoint(10, 0, 0), ZAxis, 1.0, mode % 4, 0, 0)),
    };
    for (auto& primitive : primitives)
    {
      QORRecordingRender& render = Render();
      primitive->Draw(render, nullptr);
      Viewpoint()->SetActive(0);
      primitive->Draw(render, Viewpoint());
      // The viewpoint is made active again so that the suspended render is the one remaining
      // reason for drawing nothing, and so that the next primitive starts from an active view.
      Viewpoint()->SetActive(1);
      render.SetDrawingSuspended(1);
      primitive->Draw(render, Viewpoint());
      EXPECT_TRUE(render.GetCalls().empty()) << primitive->IsA() << " mode " << mode;
    }
  }
}

TEST_F(ArrowGPTest, ConeSitsOnTheHeadWithAQuarterHeadRadius)
{
  auto arrow = TranslatorArrow(0);
  QORRecordingRender& render = Render();
  arrow->DrawDynamic(&render, Viewpoint());
  // The scale is taken at the arrow's origin, not at its tip.
  const double L = 6.0 * GetScreenScale(Viewpoint(), QORMathPoint(0, 0, 0));
  EXPECT_DOUBLE_EQ(L, arrow->GetHeadLength());
  ExpectNear(QORMathPoint(50, 0, 0), arrow->GetTip(), 1e-12);
  ExpectNear(QORMathPoint(50 - L, 0, 0), arrow->GetHeadBase(), 1e-12);

  ASSERT_EQ(1u, render.GetCalls(QORRecordedCall::Face).size());
  const std::vector<float>& v = render.GetCalls(QORRecordedCall::Face)[0]->Points;
  // 108 floats are 36 points. Point 0 is the centre of the cone's base, point 1 lies on its rim
  // and point 18 is the tip.
  ASSERT_EQ(108u, v.size());
  ExpectNear(arrow->GetHeadBase(), PointOf(v, 0), 1e-4);
  ExpectNear(arrow->GetTip(), PointOf(v, 18), 1e-4);
  EXPECT_NEAR(L / 4.0, PointOf(v, 1).DistanceTo(PointOf(v, 0)), 1e-4);
}

TEST_F(ArrowGPTest, HeadBarCrossesTheArrowAndTheSight)
{
  struct Case
  {
    // S is the sight direction, and the bar follows direction x S: (0, 1, 0) x (0, 0, -1) = (-1,
    // 0, 0). Along the sight that product is zero, so the bar falls back on the camera's right
    // direction.
    QORMathVector direction;
    QORMathVector across;
  } cases[] = {
    {QORMathVector(1, 0, 0), QORMathVector(0, 1, 0)}, // X x S with S = -Z
    {QORMathVector(0, 1, 0), QORMathVector(-1, 0, 0)},
    {QORMathVector(0, 0, 1), QORMathVector(1, 0, 0)}, // towards the eye: the right direction
    {QORMathVector(0, 0, -1), QORMathVector(1, 0, 0)},
  };
  for (const Case& c : cases)
  {
    auto arrow = TranslatorArrow(2, 1, 0, c.direction);
    QORRecordingRender& render = Render();
    arrow->DrawDynamic(&render, Viewpoint());
    auto lines = render.GetCalls(QORRecordedCall::Lines);
    ASSERT_EQ(2u, lines.size());
    const QORMathPoint a = PointOf(lines[1]->Points, 0), b = PointOf(lines[1]->Points, 1);
    const double L = arrow->GetHeadLength();
    // The bar reaches 0.66 head lengths to either side of the head base. The shaft is the first
    // line call and the bar the second.
    EXPECT_NEAR(1.32 * L, a.DistanceTo(b), 1e-4);
    ExpectNear(arrow->GetHeadBase() + c.across * (0.66 * L), a, 1e-4);
    ExpectNear(arrow->GetHeadBase() - c.across * (0.66 * L), b, 1e-4);
  }
}

TEST_F(ArrowGPTest, TranslatorShaftAndLengthUnits)
{
  const double s = GetScreenScale(Viewpoint(), QORMathPoint(0, 0, 0));
  {
    // Shorter than its head: the head base lies behind the origin and the shaft runs backwards from it.
    auto arrow = TranslatorArrow(2, 0, 0, QORMathVector(1, 0, 0), 3.0 * s);
    QORRecordingRender& render = Render();
    arrow->DrawDynamic(&render, Viewpoint());
    auto lines = render.GetCalls(QORRecordedCall::Lines);
    ASSERT_EQ(1u, lines.size());
    ExpectNear(QORMathPoint(0, 0, 0), PointOf(lines[0]->Points, 0), 1e-6);
    // Index 3 is x of the second point. The tip is at 3 units and the head is 6 long, so its base
    // lies at 3 - 6 = -3 units.
    EXPECT_NEAR(-3.0 * s, lines[0]->Points[3], 1e-5);
  }
  {
    // Screen units: 18 units long on screen at any zoom.
    for (double distance : {50.0, 200.0})
    {
      // At four times the distance a screen unit is four times as long in the model, so the tip
      // has to move out for the length on screen to stay the same.
      LookDownZ(distance, QOR3DViewpoint::Perspective);
      auto arrow = TranslatorArrow(0, 1, 0, QORMathVector(1, 0, 0), 18.0, 0);
      arrow->UpdateGeometry(Viewpoint());
      EXPECT_NEAR(18.0 * PixelsPerMM, PixelDistance(QORMathPoint(0, 0, 0), arrow->GetTip()), 0.05);
    }
  }
  {
    // Model units: the tip stays where it is while the head keeps its size on screen.
    for (double distance : {50.0, 200.0})
    {
      LookDownZ(distance, QOR3DViewpoint::Perspective);
      auto arrow = TranslatorArrow(0);
      arrow->UpdateGeometry(Viewpoint());
      ExpectNear(QORMathPoint(50, 0, 0), arrow->GetTip(), 1e-12);
      EXPECT_NEAR(6.0 * PixelsPerMM, PixelDistance(arrow->GetHeadBase(), arrow->GetTip()), 0.05);
    }
  }
}

TEST_F(ArrowGPTest, RotatorArcRunsFromTheOriginToTheHeadBase)
{
  // A circle so small on screen that the head alone spans 200 degrees of it.
  const double tiny = 6.0 * GetScreenScale(Viewpoint(), QORMathPoint(0, 0, 0)) / (200.0 * QORDegreeToRadian);
  struct Case
  {
    double radius, degrees;
  } cases[] = {{10.0, 90.0}, {10.0, 200.0}, {10.0, 300.0}, {tiny, 300.0}};
  for (const Case& c : cases)
  {
    auto arrow = RotatorArrow(2, c.degrees, 0, QORMathPoint(c.radius, 0, 0));
    QORRecordingRender& render = Render();
    arrow->DrawDynamic(&render, Viewpoint());
    auto arcs = render.GetCalls(QORRecordedCall::Polyline);
    ASSERT_EQ(1u, arcs.size()) << c.degrees;
    // 101 points bound 100 equal steps, so point 50 is the middle of the arc and point 100 its
    // end.
    ASSERT_EQ(101, arcs[0]->Count);
    ASSERT_EQ(303u, arcs[0]->Points.size());
    // The head takes up an angle of length over radius, and the arc stops that much before the
    // full angle.
    const double headDegrees = arrow->GetHeadLength() / c.radius * QORRadianToDegree;
    const double tolerance = 1e-5 * c.radius;
    ExpectNear(QORMathPoint(c.radius, 0, 0), PointOf(arcs[0]->Points, 0), tolerance);
    ExpectNear(arrow->GetHeadBase(), PointOf(arcs[0]->Points, 100), 10 * tolerance);
    for (int i = 0; i <= 100; ++i)
      EXPECT_NEAR(c.radius, PointOf(arcs[0]->Points, i).DistanceTo(QORMathPoint(0, 0, 0)), 10 * tolerance);
    // Beyond half a turn the arc still goes the angle's way round, not the short way back.
    double middle = AngleOf(PointOf(arcs[0]->Points, 50));
    // AngleOf returns -180 to 180, so negative angles are lifted into one full turn before
    // comparing. On the tiny circle the arc covers 300 - 200 = 100 degrees, and its middle is
    // expected at 50.
    if (middle < 0) middle += 360.0;
    EXPECT_NEAR((c.degrees - headDegrees) / 2.0, middle, 1e-3) << c.radius << " " << c.degrees;
  }
}

TEST_F(ArrowGPTest, RotatorShortAndZeroAngles)
{
  const double s = GetScreenScale(Viewpoint(), QORMathPoint(10, 0, 0));
  const double headDegrees = 6.0 * s / 10.0 * QORRadianToDegree;
  {
    auto arrow = RotatorArrow(2, headDegrees * 0.5, 0);
    QORRecordingRender& render = Render();
    arrow->DrawDynamic(&render, Viewpoint());
    EXPECT_TRUE(render.GetCalls().empty()); // the arc would be shorter than the head
    const int beforeTip = QORSurfacic3DManipulatorPointGP::BeforeTip;
    // Half a head length along the circle leaves no room before the head, so this handle is
    // expected on the origin instead of behind it.
    GPPtr<QORSurfacic3DRotatorPointGP> handle(new QORSurfacic3DRotatorPointGP(
      QORMathPoint(10, 0, 0), ZAxis, headDegrees * 0.5 * QORDegreeToRadian, beforeTip, 0, 0));
    handle->UpdatePosition(Viewpoint());
    ExpectNear(QORMathPoint(10, 0, 0), handle->GetPosition(), 1e-12);
  }
  {
    auto arrow = RotatorArrow(0, 0.0);
    arrow->UpdateGeometry(Viewpoint());
    ExpectNear(QORMathPoint(10, 0, 0), arrow->GetTip(), 1e-12);
    // At angle zero the tip stays on the origin and the head extends backwards along the circle,
    // which puts its base at a negative angle.
    EXPECT_NEAR(-headDegrees, AngleOf(arrow->GetHeadBase()), 1e-9);
    // The direction is the circle's tangent at the head base, not the chord to the tip. At angle
    // -h that tangent is (sin h, cos h), hence the cosine for y.
    EXPECT_NEAR(std::cos(headDegrees * QORDegreeToRadian), arrow->GetHeadDirection().GetY(),
                1e-9); // towards increasing angle
  }
}

TEST_F(ArrowGPTest, RotatorGuidesAreTwoHeadLengthRadii)
{
  auto arrow = RotatorArrow(4, 90.0);
  QORRecordingRender& render = Render();
  arrow->DrawDynamic(&render, Viewpoint());
  auto lines = render.GetCalls(QORRecordedCall::Lines);
  ASSERT_EQ(2u, lines.size());
  const double L = arrow->GetHeadLength();
  // Both guides start at the circle's centre. One points to the origin of the arc, along X, and
  // the other to the tip at 90 degrees, along Y.
  ExpectNear(QORMathPoint(0, 0, 0), PointOf(lines[0]->Points, 0), 1e-6);
  ExpectNear(QORMathPoint(L, 0, 0), PointOf(lines[0]->Points, 1), 1e-5);
  ExpectNear(QORMathPoint(0, 0, 0), PointOf(lines[1]->Points, 0), 1e-6);
  ExpectNear(QORMathPoint(0, L, 0), PointOf(lines[1]->Points, 1), 1e-5);
}

// An origin on the axis has no circle, a translator without a direction no line: nothing is drawn, no NaN
// reaches the render, and every handle stays on the origin.
TEST_F(ArrowGPTest, DegenerateGeometryDrawsNothing)
{
  const double nan = std::nan("");
  const QORMathPoint onAxis(0, 0, 5);
  for (int mode = 0; mode < 6; ++mode)
  {
    for (int picking = 0; picking < 2; ++picking)
    {
      QORRecordingRender& render = Render(static_cast<unsigned char>(picking));
      // Drawing while picking is switched on, so that an empty picking render comes from the
      // geometry and not from the picking rule.
      const unsigned char bar = 1, drawnWhenPicking = 1;
      GPPtr<QORSurfacic3DManipulatorArrowGP> arrows[] = {
        GPPtr<QORSurfacic3DManipulatorArrowGP>(
          new QORSurfacic3DRotatorArrowGP(onAxis, ZAxis, 1.0, bar, drawnWhenPicking, mode)),
        GPPtr<QORSurfacic3DManipulatorArrowGP>(
          new QORSurfacic3DRotatorArrowGP(QORMathPoint(1, 0, 0), QORMathLine(QORMathPoint(), QORMathVector(0, 0, 0)),
                                          1.0, bar, drawnWhenPicking, mode)),
        GPPtr<QORSurfacic3DManipulatorArrowGP>(new QORSurfacic3DTranslatorArrowGP(
          QORMathPoint(), QORMathVector(0, 0, 0), 10.0, 1, bar, drawnWhenPicking, mode)),
        GPPtr<QORSurfacic3DManipulatorArrowGP>(new QORSurfacic3DTranslatorArrowGP(
          QORMathPoint(), QORMathVector(nan, 0, 1), 10.0, 1, bar, drawnWhenPicking, mode)),
        GPPtr<QORSurfacic3DManipulatorArrowGP>(new QORSurfacic3DTranslatorArrowGP(
          QORMathPoint(), QORMathVector(1, 0, 0), nan, 1, bar, drawnWhenPicking, mode)),
        // Finite in double, infinite once narrowed for the render.
        GPPtr<QORSurfacic3DManipulatorArrowGP>(new QORSurfacic3DTranslatorArrowGP(
          QORMathPoint(), QORMathVector(1, 0, 0), 1e39, 1, bar, drawnWhenPicking, mode)),
      };
      // All the arrows draw into the same render, so one check for emptiness covers them together.
      for (auto& arrow : arrows) arrow->DrawDynamic(&render, Viewpoint());
      EXPECT_TRUE(render.GetCalls().empty()) << "mode " << mode;
    }
  }
  for (int mode = 0; mode < 4; ++mode)
  {
    GPPtr<QORSurfacic3DManipulatorPointGP> handles[] = {
      GPPtr<QORSurfacic3DManipulatorPointGP>(new QORSurfacic3DRotatorPointGP(onAxis, ZAxis, 1.0, mode, 0, 0)),
      GPPtr<QORSurfacic3DManipulatorPointGP>(
        new QORSurfacic3DTranslatorPointGP(onAxis, QORMathVector(0, 0, 0), 10.0, 1, mode, 0, 0)),
      GPPtr<QORSurfacic3DManipulatorPointGP>(
        new QORSurfacic3DTranslatorPointGP(onAxis, QORMathVector(0, nan, 0), 10.0, 1, mode, 0, 0)),
    };
    for (auto& handle : handles)
    {
      QORRecordingRender& render = Render();
      handle->DrawDynamic(&render, Viewpoint());
      // A tolerance of 0 asks for the origin itself. Unlike the arrows, a handle may still be
      // drawn here, so its calls are checked for finite values and not for absence.
      ExpectNear(onAxis, handle->GetPosition(), 0);
      ExpectAllFinite(render);
    }
  }
  // A tip beyond single precision keeps its handle on the origin too.
  GPPtr<QORSurfacic3DTranslatorPointGP> farTip(
    new QORSurfacic3DTranslatorPointGP(onAxis, QORMathVector(1, 0, 0), 1e39, 1, 3, 0, 0));
  farTip->UpdatePosition(Viewpoint());
  ExpectNear(onAxis, farTip->GetPosition(), 0);
}

TEST_F(ArrowGPTest, StretchedViewKeepsTheHeadOnItsCircle)
{
  ASSERT_EQ(S_OK, Viewpoint()->SetStretchRatio(1.5f));
  // These modes cover the cone, the arc with its bar, and the guides. The stretch may change the
  // head's size, but its base must still lie at radius 10.
  for (int mode : {0, 2, 4})
  {
    auto arrow = RotatorArrow(mode, 120.0);
    QORRecordingRender& render = Render();
    arrow->DrawDynamic(&render, Viewpoint());
    EXPECT_FALSE(render.GetCalls().empty());
    ExpectAllFinite(render);
    EXPECT_NEAR(10.0, arrow->GetHeadBase().DistanceTo(QORMathPoint(0, 0, 0)), 1e-9);
  }
}
