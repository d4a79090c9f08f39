// The projector contract on tables of rays: straight, oblique, grazing, edge-on, behind the eye and bad input.

#include "interaction/QORProjectors.h"
#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace
{
const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();

// A direction at deg degrees from the XY plane, heading along +X and down.
QORMathVector Tilted(double deg)
{
  double a = deg * QORDegreeToRadian;
  return QORMathVector(std::cos(a), 0.0, -std::sin(a));
}

struct Case
{
  const char* Name;
  QORMathPoint Origin;
  QORMathVector Direction;
  QORProjectStatus Status;
  QORMathPoint Expected;
};

void ExpectCase(const Case& c, QORProjectStatus status, const QORMathPoint& result)
{
  SCOPED_TRACE(c.Name);
  ASSERT_EQ(c.Status, status);
  if (status != QORProjectOk)
  {
    // "Cannot" leaves the caller's point alone, so that a drag keeps its last position.
    EXPECT_EQ(QORMathPoint(-7, -7, -7), result);
    return;
  }
  EXPECT_TRUE(result.IsFinite());
  EXPECT_NEAR(c.Expected.GetX(), result.GetX(), 1e-9);
  EXPECT_NEAR(c.Expected.GetY(), result.GetY(), 1e-9);
  EXPECT_NEAR(c.Expected.GetZ(), result.GetZ(), 1e-9);
}
} // namespace

TEST(InteractionProjectors, RayOnLine)
{
  const QORMathLine xAxis(QORMathPoint(0, 0, 0), QORMathVector(1, 0, 0));
  const Case cases[] = {
    {"straight down onto the line", {2, 0, 5}, {0, 0, -1}, QORProjectOk, {2, 0, 0}},
    {"skew ray: closest point", {3, 1, 5}, {0, 0, -1}, QORProjectOk, {3, 0, 0}},
    {"oblique ray through the line", {0, 0, 5}, {1, 0, -1}, QORProjectOk, {5, 0, 0}},
    {"unnormalised direction", {2, 0, 5}, {0, 0, -9}, QORProjectOk, {2, 0, 0}},
    {"closest point behind the eye: foot of the origin", {2, 1, 5}, {0, 0, 1}, QORProjectOk, {2, 0, 0}},
    {"along the line", {0, 0, 5}, {1, 0, 0}, QORProjectCannot, {}},
    {"one degree off parallel", {0, 0, 5}, Tilted(1.0), QORProjectCannot, {}},
    {"five degrees off parallel", {0, 0, 5}, Tilted(5.0), QORProjectOk, {5.0 / std::tan(5.0 * QORDegreeToRadian), 0, 0}},
    {"zero direction", {2, 0, 5}, {0, 0, 0}, QORProjectCannot, {}},
    {"NaN direction", {2, 0, 5}, {NaN, 0, -1}, QORProjectCannot, {}},
    {"infinite origin", {Inf, 0, 5}, {0, 0, -1}, QORProjectCannot, {}},
  };
  for (const Case& c : cases)
  {
    QORMathPoint result(-7, -7, -7);
    QORProjectStatus status = QORProjectRayOnLine(QORRay{c.Origin, c.Direction}, xAxis, result);
    ExpectCase(c, status, result);
  }
  QORMathPoint result(-7, -7, -7);
  EXPECT_EQ(QORProjectCannot, QORProjectRayOnLine(QORRay{{2, 0, 5}, {0, 0, -1}},
                                                  QORMathLine(QORMathPoint(), QORMathVector()), result));
}

TEST(InteractionProjectors, RayOnPlane)
{
  const QORMathPoint origin(0, 0, 0);
  const QORMathVector normal(0, 0, 1);
  const Case cases[] = {
    {"straight down", {1, 2, 5}, {0, 0, -1}, QORProjectOk, {1, 2, 0}},
    {"oblique", {0, 0, 5}, {1, 0, -1}, QORProjectOk, {5, 0, 0}},
    {"from below", {1, 2, -5}, {0, 0, 1}, QORProjectOk, {1, 2, 0}},
    {"edge-on", {0, 0, 5}, {1, 0, 0}, QORProjectCannot, {}},
    {"line lying in the plane", {0, 0, 0}, {1, 0, 0}, QORProjectCannot, {}},
    {"grazing at one degree", {0, 0, 5}, Tilted(1.0), QORProjectCannot, {}},
    {"three degrees", {0, 0, 5}, Tilted(3.0), QORProjectOk, {5.0 / std::tan(3.0 * QORDegreeToRadian), 0, 0}},
    {"plane behind the eye", {0, 0, 5}, {0, 0, 1}, QORProjectCannot, {}},
    {"NaN origin", {NaN, 0, 5}, {0, 0, -1}, QORProjectCannot, {}},
  };
  for (const Case& c : cases)
  {
    QORMathPoint result(-7, -7, -7);
    ExpectCase(c, QORProjectRayOnPlane(QORRay{c.Origin, c.Direction}, origin, normal, result), result);
  }
  QORMathPoint result(-7, -7, -7);
  EXPECT_EQ(QORProjectCannot, QORProjectRayOnPlane(QORRay{{1, 2, 5}, {0, 0, -1}}, origin, QORMathVector(), result));
}

TEST(InteractionProjectors, RayOnCircle)
{
  // The circle of radius 2 about Z in the plane z = 0.
  const QORMathLine zAxis(QORMathPoint(0, 0, 7), QORMathVector(0, 0, 1));
  const QORMathPoint grabbed(2, 0, 0);
  const double r2 = std::sqrt(2.0), r3 = std::sqrt(3.0);
  const Case cases[] = {
    {"inside the circle: out to the radius", {1, 1, 5}, {0, 0, -1}, QORProjectOk, {r2, r2, 0}},
    {"outside the circle: in to the radius", {4, 0, 5}, {0, 0, -1}, QORProjectOk, {2, 0, 0}},
    {"oblique", {-3, 0, 5}, {1, 0, -1}, QORProjectOk, {2, 0, 0}},
    {"through the centre", {0, 0, 5}, {0, 0, -1}, QORProjectCannot, {}},
    {"plane behind the eye", {1, 1, 5}, {0, 0, 1}, QORProjectCannot, {}},
    {"edge-on: the cylinder, nearer hit", {1, -10, 0}, {0, 1, 0}, QORProjectOk, {1, -r3, 0}},
    {"edge-on above the plane: back into it", {1, -10, 3}, {0, 1, 0}, QORProjectOk, {1, -r3, 0}},
    {"edge-on from inside the cylinder", {1, 0, 3}, {0, 1, 0}, QORProjectOk, {1, r3, 0}},
    {"edge-on missing the cylinder", {5, -10, 0.5}, {0, 1, 0}, QORProjectCannot, {}},
    {"edge-on, cylinder behind the eye", {1, 10, 0}, {0, 1, 0}, QORProjectCannot, {}},
    {"zero direction", {1, 1, 5}, {0, 0, 0}, QORProjectCannot, {}},
  };
  for (const Case& c : cases)
  {
    QORMathPoint result(-7, -7, -7);
    ExpectCase(c, QORProjectRayOnCircle(QORRay{c.Origin, c.Direction}, zAxis, grabbed, result), result);
  }
  // Edge-on with the handle grabbed behind the line: it stays behind; face-on the side changes nothing.
  const Case farCases[] = {
    {"edge-on, far side", {1, -10, 0}, {0, 1, 0}, QORProjectOk, {1, r3, 0}},
    {"face-on, far side", {4, 0, 5}, {0, 0, -1}, QORProjectOk, {2, 0, 0}},
  };
  for (const Case& c : farCases)
  {
    QORMathPoint result(-7, -7, -7);
    ExpectCase(c, QORProjectRayOnCircle(QORRay{c.Origin, c.Direction}, zAxis, grabbed, result, 1), result);
  }
  QORMathPoint result(-7, -7, -7);
  EXPECT_EQ(QORProjectCannot, QORProjectRayOnCircle(QORRay{{1, 1, 5}, {0, 0, -1}}, zAxis, QORMathPoint(0, 0, 3), result))
    << "grabbed on the axis";
  EXPECT_EQ(QORProjectCannot, QORProjectRayOnCircle(QORRay{{1, 1, 5}, {0, 0, -1}},
                                                    QORMathLine(QORMathPoint(), QORMathVector()), grabbed, result))
    << "zero axis";
}

TEST(InteractionProjectors, RayOnSphere)
{
  const QORMathPoint center(0, 0, 0), grabbed(0, 0, 2);
  struct SphereCase
  {
    Case C;
    unsigned char FarSide;
  };
  const double r3 = std::sqrt(3.0);
  const SphereCase cases[] = {
    {{"straight at the centre", {0, 0, 10}, {0, 0, -1}, QORProjectOk, {0, 0, 2}}, 0},
    {{"far side frozen", {0, 0, 10}, {0, 0, -1}, QORProjectOk, {0, 0, -2}}, 1},
    {{"off centre", {1, 0, 10}, {0, 0, -1}, QORProjectOk, {1, 0, r3}}, 0},
    {{"off centre, far side", {1, 0, 10}, {0, 0, -1}, QORProjectOk, {1, 0, -r3}}, 1},
    {{"miss: the silhouette", {5, 0, 10}, {0, 0, -1}, QORProjectOk, {2, 0, 0}}, 0},
    {{"miss on the far side: the same silhouette", {0, -5, 10}, {0, 0, -1}, QORProjectOk, {0, -2, 0}}, 1},
    {{"from inside: only the far hit is ahead", {0, 0, 0}, {1, 0, 0}, QORProjectOk, {2, 0, 0}}, 0},
    {{"sphere behind the eye", {0, 0, 10}, {0, 0, 1}, QORProjectCannot, {}}, 0},
    {{"miss, sphere behind the eye", {5, 0, 10}, {0, 0, 1}, QORProjectCannot, {}}, 0},
    {{"infinite direction", {0, 0, 10}, {0, Inf, -1}, QORProjectCannot, {}}, 0},
  };
  for (const SphereCase& c : cases)
  {
    QORMathPoint result(-7, -7, -7);
    ExpectCase(c.C, QORProjectRayOnSphere(QORRay{c.C.Origin, c.C.Direction}, center, grabbed, result, c.FarSide),
               result);
  }
  QORMathPoint result(-7, -7, -7);
  EXPECT_EQ(QORProjectCannot, QORProjectRayOnSphere(QORRay{{0, 0, 10}, {0, 0, -1}}, center, center, result));
}

TEST(InteractionProjectors, FarSideAndScreenLine)
{
  const QORRay down{{0, 0, 10}, {0, 0, -1}};
  EXPECT_FALSE(QORIsOnFarSideOfSphere(down, QORMathPoint(), QORMathPoint(0, 0, 2)));
  EXPECT_TRUE(QORIsOnFarSideOfSphere(down, QORMathPoint(), QORMathPoint(0, 1, -2)));

  double qx = -1, qy = -1;
  ASSERT_EQ(QORProjectOk, QORClosestOnScreenLine(0, 0, 10, 10, 10, 0, qx, qy));
  EXPECT_DOUBLE_EQ(5.0, qx);
  EXPECT_DOUBLE_EQ(5.0, qy);
  // An axis seen end-on has no screen direction to follow.
  EXPECT_EQ(QORProjectCannot, QORClosestOnScreenLine(3, 3, 3.001, 3, 10, 0, qx, qy));
  EXPECT_EQ(QORProjectCannot, QORClosestOnScreenLine(0, 0, 10, 10, NaN, 0, qx, qy));
}
