#include "primitives/QORPrimitivesTestKit.h"

#include "primitives/QORSurfacicScreenScale.h"
#include "visu/QORGraphics.h"

TEST(ScreenScaleWithoutSession, NullViewpointGivesOne)
{
  EXPECT_EQ(1.0, GetScreenScale(nullptr, QORMathPoint(1, 2, 3)));
  EXPECT_EQ(1.0, GetStretchFactor(nullptr, QORMathVector(0, 1, 0)));
}

class ScreenScaleTest : public QORPrimitivesTest
{
};

TEST_F(ScreenScaleTest, NullViewpointGivesTheDisplayScaleFactor)
{
  Session().GetViewer()->GetSupport().SetDisplayScaleFactor(2.f);
  EXPECT_DOUBLE_EQ(2.0, GetScreenScale(nullptr, QORMathPoint(0, 0, 0)));
}

// Six screen units must look six millimetres long whatever the zoom and the projection.
TEST_F(ScreenScaleTest, SixUnitsAreSixMillimetresOnScreen)
{
  struct Case
  {
    int projection;
    double distance;
    double halfHeight;
    QORMathPoint p;
  } cases[] = {
    {QOR3DViewpoint::Perspective, 100.0, 0, QORMathPoint(0, 0, 0)},
    {QOR3DViewpoint::Perspective, 20.0, 0, QORMathPoint(3, -2, 0)},
    {QOR3DViewpoint::Perspective, 700.0, 0, QORMathPoint(40, 10, -50)},
    {QOR3DViewpoint::Parallel, 100.0, 10.0, QORMathPoint(0, 0, 0)},
    {QOR3DViewpoint::Parallel, 100.0, 250.0, QORMathPoint(5, 5, 20)},
  };
  for (const Case& c : cases)
  {
    LookDownZ(c.distance, c.projection);
    if (c.projection == QOR3DViewpoint::Parallel) Viewpoint()->SetParallelHalfHeight(c.halfHeight);
    const double s = GetScreenScale(Viewpoint(), c.p);
    const QORMathVector right = Viewpoint()->GetRightDirection().ToDouble();
    EXPECT_NEAR(6.0 * PixelsPerMM, PixelDistance(c.p, c.p + right * (6.0 * s)), 0.05)
      << "projection " << c.projection << " distance " << c.distance;
  }
}

TEST_F(ScreenScaleTest, DepthZeroFallsBackToOne)
{
  // A point in the eye's own plane has no perspective depth.
  EXPECT_DOUBLE_EQ(1.0, GetScreenScale(Viewpoint(), QORMathPoint(5, 0, 100)));
}

TEST_F(ScreenScaleTest, InactiveViewpointUsesUnitDepth)
{
  Viewpoint()->SetActive(0);
  const QORViewer* viewer = Session().GetViewer();
  const float ratio = Viewpoint()->ComputeScreenRatio(800, 600, viewer->GetMMInSupportUnit(), 1.f);
  EXPECT_NEAR(ratio, GetScreenScale(Viewpoint(), QORMathPoint(0, 0, 0)), 1e-9);
}

TEST_F(ScreenScaleTest, StretchFactorAndUnstretch)
{
  const QORMathVector X(1, 0, 0), Y(0, 1, 0), S(0, 0, -1);
  EXPECT_EQ(1.0, GetStretchFactor(Viewpoint(), Y)); // ratio 1: nothing to correct

  // Ratio exactly 1 leaves vectors bit for bit unchanged.
  QORMathVector v(0.1, 0.7, -0.3), w = v;
  UnstretchUp(Viewpoint(), w);
  EXPECT_EQ(v, w);
  UnstretchRight(Viewpoint(), w);
  EXPECT_EQ(v, w);

  ASSERT_EQ(S_OK, Viewpoint()->SetStretchRatio(2.f));
  struct Case
  {
    QORMathVector v;
    double factor;
  } cases[] = {
    {X, 1.0}, {Y, 0.5}, {S, 0.5}, {X * 3.0, 1.0}, {QORMathVector(0, 0, 0), 1.0},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.factor, GetStretchFactor(Viewpoint(), c.v), 1e-12);

  QORMathVector up(0, 1, 0), right(1, 0, 0), upAsRight(1, 0, 0);
  UnstretchUp(Viewpoint(), up);
  UnstretchRight(Viewpoint(), right);
  UnstretchUp(Viewpoint(), upAsRight);
  ExpectNear(QORMathPoint(0, 0.5, 0), QORMathPoint(up.GetX(), up.GetY(), up.GetZ()), 1e-12);
  ExpectNear(QORMathPoint(0.5, 0, 0), QORMathPoint(right.GetX(), right.GetY(), right.GetZ()), 1e-12);
  ExpectNear(QORMathPoint(1, 0, 0), QORMathPoint(upAsRight.GetX(), upAsRight.GetY(), upAsRight.GetZ()), 1e-12);
}

namespace
{
struct ConeDeleter
{
  void operator()(QOR3DFaceGP* f) const { QORGraphicPrimitive::Destroy(f); }
};
using ConePtr = std::unique_ptr<QOR3DFaceGP, ConeDeleter>;
} // namespace

TEST(ArrowHeadCone, VertexAndIndexLayout)
{
  const QORMathPointf a(0, 0, 0), b(0, 0, 6);
  ConePtr cone(BuildArrowHeadCone(a, b, 1.5f, nullptr));
  ASSERT_TRUE(cone);
  ASSERT_EQ(108u, cone->GetVertices().size());
  ASSERT_EQ(108u, cone->GetNormals().size());
  EXPECT_EQ(std::vector<int>({18, 18}), cone->GetFanSizes());
  EXPECT_TRUE(cone->GetTriangleIndices().empty());
  EXPECT_TRUE(cone->GetStripIndices().empty());
  EXPECT_EQ(3, cone->GetVertexFormat());
  EXPECT_EQ(21, cone->GetNormalFormat());

  std::vector<int> fans(36);
  fans[0] = 0;
  fans[18] = 54;
  for (int i = 0; i <= 16; ++i)
  {
    fans[1 + i] = 3 * (1 + i);
    fans[19 + i] = 105 - 3 * i;
  }
  EXPECT_EQ(fans, cone->GetFanIndices());

  const std::vector<float>& v = cone->GetVertices();
  ExpectNear(QORMathPoint(0, 0, 0), QORMathPoint(v[0], v[1], v[2]), 0);
  ExpectNear(QORMathPoint(0, 0, 6), QORMathPoint(v[54], v[55], v[56]), 0);
  // Axis along Z: u = (1, 0, 0), w = unit(a x u) = (0, -1, 0); the ring starts at pi/4 and closes on itself.
  const double c = 1.5 * std::cos(QORPI / 4);
  ExpectNear(QORMathPoint(c, -c, 0), QORMathPoint(v[3], v[4], v[5]), 1e-5);
  ExpectNear(QORMathPoint(v[3], v[4], v[5]), QORMathPoint(v[51], v[52], v[53]), 1e-5);
  for (int i = 1; i <= 17; ++i)
  {
    // The mantle repeats the ring; every ring point lies at the radius on the base plane.
    EXPECT_NEAR(1.5, std::hypot(v[3 * i], v[3 * i + 1]), 1e-5);
    EXPECT_EQ(v[3 * i], v[3 * (i + 18)]);
    EXPECT_EQ(v[3 * i + 2], v[3 * (i + 18) + 2]);
  }
}

TEST(ArrowHeadCone, RingBasisAndNormalsForEveryAxis)
{
  struct Case
  {
    QORMathPointf base, tip;
    QORMathPoint firstRingDirection;
  } cases[] = {
    // Axis (a = unit(base - tip)) along -X: u = unit(-a.y, a.x, 0) = (0, -1, 0), w = a x u = (0, 0, 1).
    {QORMathPointf(0, 0, 0), QORMathPointf(6, 0, 0), QORMathPoint(0, -std::cos(QORPI / 4), std::sin(QORPI / 4))},
    {QORMathPointf(0, 0, 0), QORMathPointf(0, 6, 0), QORMathPoint()},
    {QORMathPointf(0, 0, 0), QORMathPointf(3, -4, 5), QORMathPoint()},
    {QORMathPointf(0, 0, 0), QORMathPointf(0, 0, -6), QORMathPoint()},
    // Away from the origin the ring point above the base centre has no offset left across Z in single
    // precision: the tangent about Z vanishes there.
    {QORMathPointf(100, 50, 20), QORMathPointf(106, 50, 20), QORMathPoint()},
    {QORMathPointf(100, 50, 20), QORMathPointf(100, 56, 20), QORMathPoint()},
  };
  for (const Case& c : cases)
  {
    ConePtr cone(BuildArrowHeadCone(c.base, c.tip, 1.f, nullptr));
    ASSERT_TRUE(cone);
    if (c.firstRingDirection != QORMathPoint())
    {
      const std::vector<float>& v = cone->GetVertices();
      ExpectNear(c.firstRingDirection, QORMathPoint(v[3], v[4], v[5]), 1e-5);
    }
    // Ring points straight across the model Z axis must still get a usable side normal.
    const std::vector<float>& n = cone->GetNormals();
    for (int i = 0; i < 36; ++i)
    {
      const double len = std::sqrt(n[3 * i] * n[3 * i] + n[3 * i + 1] * n[3 * i + 1] + n[3 * i + 2] * n[3 * i + 2]);
      EXPECT_NEAR(1.0, len, 1e-5) << "vertex " << i;
    }
  }
}

TEST(ArrowHeadCone, DegenerateInputBuildsNothing)
{
  const float nan = std::nanf("");
  EXPECT_EQ(nullptr, BuildArrowHeadCone(QORMathPointf(1, 1, 1), QORMathPointf(1, 1, 1), 1.f, nullptr));
  EXPECT_EQ(nullptr, BuildArrowHeadCone(QORMathPointf(nan, 0, 0), QORMathPointf(1, 1, 1), 1.f, nullptr));
  EXPECT_EQ(nullptr, BuildArrowHeadCone(QORMathPointf(0, 0, 0), QORMathPointf(1, 1, 1), nan, nullptr));
}
