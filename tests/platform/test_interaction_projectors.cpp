// The projector contract on tables of rays: straight, oblique, grazing, edge-on, behind the eye and bad input.

#include "interaction/QORProjectors.h"
#include <gtest/gtest.h>
#include <cmath>
#include <algorithm>
#include <limits>
#include <random>
#include <string>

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
    {"five degrees off parallel",
     {0, 0, 5},
     Tilted(5.0),
     QORProjectOk,
     {5.0 / std::tan(5.0 * QORDegreeToRadian), 0, 0}},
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
  EXPECT_EQ(QORProjectCannot,
            QORProjectRayOnLine(QORRay{{2, 0, 5}, {0, 0, -1}}, QORMathLine(QORMathPoint(), QORMathVector()), result));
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

namespace
{
const QORScreenSight Down{{0, 0, -1}, {0, 1, 0}, 0, 100.0, 1.0};

// A parallel view at elevation degrees above the XY plane, looking along +Y and down; Z up on screen.
QORScreenSight ParallelAt(double elevation)
{
  const double e = elevation * QORDegreeToRadian;
  return QORScreenSight{{0, std::cos(e), -std::sin(e)}, {0, 0, 1}, 0, 100.0, 1.0};
}

// The parallel ray drawn at (x, y) pixels from the image of the origin, in sight.
QORRay ParallelRayAt(const QORScreenSight& sight, double x, double y)
{
  QORMathVector s = sight.Sight, up = sight.Up;
  s.Normalize();
  up = up - s * (up * s);
  up.Normalize();
  const QORMathVector right = s ^ up;
  return QORRay{QORMathPoint(0, 0, 0) + right * (x / sight.PixelsPerUnit) + up * (y / sight.PixelsPerUnit) - s * 20.0,
                s};
}

// The smallest pixel distance from the ray's cursor to the circle's image, by brute force.
double NearestOnImage(const QORScreenSight& sight, const QORRay& ray, double radius)
{
  QORMathVector s = sight.Sight, up = sight.Up;
  s.Normalize();
  up = up - s * (up * s);
  up.Normalize();
  const QORMathVector right = s ^ up;
  double best = 1e9;
  for (int i = 0; i < 200000; i++)
  {
    const double t = 2.0 * QORPI * i / 200000;
    const QORMathVector rel = QORMathPoint(radius * std::cos(t), radius * std::sin(t), 0) - ray.Origin;
    best = std::min(best, std::hypot(rel * right, rel * up) * sight.PixelsPerUnit);
  }
  return best;
}
} // namespace

// The circle about Z of radius 2 in z = 0, found on its screen image.
TEST(InteractionProjectors, CursorOnCircle)
{
  const QORMathLine zAxis(QORMathPoint(0, 0, 7), QORMathVector(0, 0, 1));
  const QORMathPoint grabbed(2, 0, 0);
  const double r2 = std::sqrt(2.0), r3 = std::sqrt(3.0);
  const QORScreenSight edgeOn = ParallelAt(0.0), tilted = ParallelAt(45.0), thin = ParallelAt(1.0);
  // Perspective, straight down from an eye off the axis.
  const QORScreenSight fromAbove{{0, 0, -1}, {0, 1, 0}, 1, 800.0, 1.0};
  const QORMathPoint eye(3, 1, 10);
  struct CircleCase
  {
    Case C;
    QORScreenSight Sight;
    QORMathPoint Hint;
  };
  const CircleCase cases[] = {
    // Straight-on: exactly the plane intersection brought out to the radius.
    {{"straight-on, inside: out to the radius", {1, 1, 5}, {0, 0, -1}, QORProjectOk, {r2, r2, 0}}, Down, grabbed},
    {{"straight-on, outside: in to the radius", {4, 0, 5}, {0, 0, -1}, QORProjectOk, {2, 0, 0}}, Down, grabbed},
    {{"straight-on in perspective, off the axis", eye, QORMathPoint(1, 1, 0) - eye, QORProjectOk, {r2, r2, 0}},
     fromAbove,
     grabbed},
    {{"straight-on, cursor at the centre of the round image", {0, 0, 5}, {0, 0, -1}, QORProjectCannot, {}},
     Down,
     grabbed},
    // Edge-on the image is a segment: two points behind each of its inner points, the hint tells which.
    {{"edge-on, the point on the near side", {1, -10, 0.5}, {0, 1, 0}, QORProjectOk, {1, -r3, 0}},
     edgeOn,
     {1, -1.5, 0}},
    {{"edge-on, the point on the far side", {1, -10, 0.5}, {0, 1, 0}, QORProjectOk, {1, r3, 0}}, edgeOn, {1, 1.5, 0}},
    {{"edge-on, beyond the end: the end", {5, -10, -3}, {0, 1, 0}, QORProjectOk, {2, 0, 0}}, edgeOn, {1, 1.5, 0}},
    // Tilted: the cursor at the ellipse's centre ties the two ends of the minor axis.
    {{"ellipse, cursor at its centre, hint in front",
      ParallelRayAt(tilted, 0, 0).Origin,
      tilted.Sight,
      QORProjectOk,
      {0, -2, 0}},
     tilted,
     {0.3, -1.9, 0}},
    {{"ellipse, cursor at its centre, hint behind",
      ParallelRayAt(tilted, 0, 0).Origin,
      tilted.Sight,
      QORProjectOk,
      {0, 2, 0}},
     tilted,
     {0.3, 1.9, 0}},
    // A thin ellipse: the near half under the cursor wins over a hint on the far half a few pixels away.
    {{"thin ellipse, on the near half",
      ParallelRayAt(thin, 0, -2.0 * 100.0 * std::sin(QORDegreeToRadian)).Origin,
      thin.Sight,
      QORProjectOk,
      {0, -2, 0}},
     thin,
     {0, 2, 0}},
    // Degenerate.
    {{"circle behind the eye", {0, 0, -5}, {0, 0, -1}, QORProjectCannot, {}},
     QORScreenSight{{0, 0, -1}, {0, 1, 0}, 1, 800.0, 1.0},
     grabbed},
    {{"perspective ray out of the screen", {0, 0, 5}, {0, 0, 1}, QORProjectCannot, {}}, fromAbove, grabbed},
    {{"zero sight", {1, 1, 5}, {0, 0, -1}, QORProjectCannot, {}},
     QORScreenSight{{0, 0, 0}, {0, 1, 0}, 0, 100.0, 1.0},
     grabbed},
    {{"zero direction", {1, 1, 5}, {0, 0, 0}, QORProjectCannot, {}}, Down, grabbed},
  };
  for (const CircleCase& c : cases)
  {
    QORMathPoint result(-7, -7, -7);
    ExpectCase(c.C,
               QORProjectCursorOnCircle(QORRay{c.C.Origin, c.C.Direction}, c.Sight, zAxis, grabbed, c.Hint, result),
               result);
  }
  QORMathPoint result(-7, -7, -7);
  EXPECT_EQ(QORProjectCannot, QORProjectCursorOnCircle(QORRay{{1, 1, 5}, {0, 0, -1}}, Down, zAxis,
                                                       QORMathPoint(0, 0, 3), grabbed, result))
    << "zero radius";

  // Off the image at any tilt, the answer is the point drawn nearest the cursor.
  const struct
  {
    double X, Y;
  } cursors[] = {{150.0, 90.0}, {-40.0, -30.0}, {260.0, 5.0}};
  for (double elevation : {60.0, 20.0, 5.0, 2.0, 0.5})
    for (const auto& at : cursors)
    {
      SCOPED_TRACE(std::to_string(elevation) + " degrees, cursor at " + std::to_string(at.X) + ", " +
                   std::to_string(at.Y));
      const QORScreenSight sight = ParallelAt(elevation);
      const QORRay ray = ParallelRayAt(sight, at.X, at.Y);
      ASSERT_EQ(QORProjectOk, QORProjectCursorOnCircle(ray, sight, zAxis, grabbed, grabbed, result));
      EXPECT_NEAR(2.0, std::hypot(result.GetX(), result.GetY()), 1e-9);
      QORMathVector sd = sight.Sight, up = sight.Up;
      sd.Normalize();
      up = up - sd * (up * sd);
      up.Normalize();
      const QORMathVector rel = result - ray.Origin;
      const double drawn = std::hypot(rel * (sd ^ up), rel * up) * sight.PixelsPerUnit;
      EXPECT_LT(drawn, NearestOnImage(sight, ray, 2.0) + QORCircleTiePixels + 1e-3);
    }
}

// A circle kept over a drag answers every move as the whole scan does, to the bit: seen at random from random eyes,
// in both projections, with cursors on, inside and outside its image, the view changed in the middle of the drag.
TEST(InteractionProjectors, CursorOnCircleOverADrag)
{
  std::mt19937 random(12);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  auto vector = [&] { return QORMathVector(unit(random), unit(random), unit(random)); };
  int answered = 0;
  for (int drag = 0; drag < 300; drag++)
  {
    SCOPED_TRACE("drag " + std::to_string(drag));
    const QORMathPoint center = QORMathPoint() + vector();
    QORMathVector axis = vector(), toGrabbed = vector();
    toGrabbed = toGrabbed - axis * ((toGrabbed * axis) / axis.SquareNorm());
    const QORMathPoint grabbed = center + toGrabbed * ((0.3 + std::fabs(unit(random))) / toGrabbed.Norm());
    const QORMathLine line(center, axis);

    // A camera looking at the circle from 2 to 12 units, and the pixel that a point is drawn at.
    QORMathVector sight, up;
    QORMathPoint eye;
    QORScreenSight screen{};
    auto view = [&] {
      sight = vector();
      sight.Normalize();
      up = vector();
      eye = center - sight * (2.0 + 10.0 * std::fabs(unit(random)));
      screen = QORScreenSight{sight, up, static_cast<unsigned char>(drag % 4 != 0),
                              300.0 + 500.0 * std::fabs(unit(random)), drag % 5 == 0 ? 1.25 : 1.0};
    };
    view();
    auto rayAt = [&](double x, double y) {
      const QORMathVector s = screen.Sight * (1.0 / screen.Sight.Norm());
      QORMathVector u = screen.Up - s * (screen.Up * s);
      u.Normalize();
      const QORMathVector r = s ^ u;
      const QORMathVector across = r * (x / screen.PixelsPerUnit) + u * (y / (screen.PixelsPerUnit * screen.Stretch));
      return screen.Perspective ? QORRay{eye, s + across} : QORRay{eye + across, s};
    };

    QORCursorOnCircle kept(line, grabbed), scanned(line, grabbed);
    scanned.SetExhaustive(1);
    QORMathPoint last = grabbed, before = grabbed;
    double x = 300.0 * unit(random), y = 300.0 * unit(random);
    const double dx = 20.0 * unit(random), dy = 20.0 * unit(random);
    for (int move = 0; move < 40; move++)
    {
      if (move == 20) view();
      x += dx + 4.0 * unit(random);
      y += dy + 4.0 * unit(random);
      const QORRay ray = rayAt(x, y);
      const QORMathPoint hint = last + (last - before);
      QORMathPoint a(-7, -7, -7), b(-7, -7, -7), c(-7, -7, -7);
      const QORProjectStatus sa = kept.Project(ray, screen, hint, a);
      ASSERT_EQ(scanned.Project(ray, screen, hint, b), sa) << "move " << move;
      ASSERT_EQ(QORProjectCursorOnCircle(ray, screen, line, grabbed, hint, c), sa) << "move " << move;
      for (const QORMathPoint& other : {b, c})
      {
        ASSERT_EQ(a.GetX(), other.GetX()) << "move " << move;
        ASSERT_EQ(a.GetY(), other.GetY()) << "move " << move;
        ASSERT_EQ(a.GetZ(), other.GetZ()) << "move " << move;
      }
      if (sa != QORProjectOk) continue;
      answered++;
      before = last;
      last = a;
    }
  }
  EXPECT_GT(answered, 6000);
}

// The line found on its screen image, down to a line nearly along the sight.
TEST(InteractionProjectors, CursorOnLine)
{
  const QORMathLine xAxis(QORMathPoint(0, 0, 0), QORMathVector(1, 0, 0));
  const QORMathPoint eye(0, -10, 0);
  // Perspective from (0, -10, 0) looking along +Y.
  const QORScreenSight along{{0, 1, 0}, {0, 0, 1}, 1, 800.0, 1.0};
  auto towards = [&eye](const QORMathPoint& p) { return p - eye; };
  const double a = 1.0 * QORDegreeToRadian;
  // A line one degree off the sight through (1, 0, 0): far past the 2 degree threshold of the ray projector.
  const QORMathLine grazing(QORMathPoint(1, 0, 0), QORMathVector(std::sin(a), std::cos(a), 0));
  struct LineCase
  {
    Case C;
    QORScreenSight Sight;
    QORMathLine Line;
  };
  const LineCase cases[] = {
    {{"parallel, straight down", {2, 3, 5}, {0, 0, -1}, QORProjectOk, {2, 0, 0}}, Down, xAxis},
    {{"perspective, off the line: its foot", eye, towards({3, 0, 0.5}), QORProjectOk, {3, 0, 0}}, along, xAxis},
    {{"grazing line, on its image", eye, towards(grazing.GetOrigin() + grazing.GetDirection() * 4.0), QORProjectOk,
      grazing.GetOrigin() + grazing.GetDirection() * 4.0},
     along,
     grazing},
    {{"grazing line, towards the eye", eye, towards(grazing.GetOrigin() - grazing.GetDirection() * 6.0), QORProjectOk,
      grazing.GetOrigin() - grazing.GetDirection() * 6.0},
     along,
     grazing},
    {{"beyond the vanishing point", eye, {-std::sin(a), std::cos(a), 0}, QORProjectCannot, {}}, along, grazing},
    {{"end-on", {0, 0, 5}, {0, 0, -1}, QORProjectCannot, {}},
     Down,
     QORMathLine(QORMathPoint(), QORMathVector(0, 0, 1))},
    {{"line's origin behind the eye", eye, {0, 1, 0}, QORProjectCannot, {}},
     along,
     QORMathLine(QORMathPoint(0, -20, 0), QORMathVector(1, 0, 0))},
    {{"NaN direction", {2, 0, 5}, {NaN, 0, -1}, QORProjectCannot, {}}, Down, xAxis},
  };
  for (const LineCase& c : cases)
  {
    QORMathPoint result(-7, -7, -7);
    ExpectCase(c.C, QORProjectCursorOnLine(QORRay{c.C.Origin, c.C.Direction}, c.Sight, c.Line, result), result);
  }
}

// Seen from an eye, a cursor off the sphere puts the point on the outline as seen from there: where a tangent
// ray touches, so that it meets the hit rule as the ray grazes.
TEST(InteractionProjectors, SphereOutlineFromTheEye)
{
  const QORMathPoint center(0, 0, 0), grabbed(0, 0, 2), eye(0, 0, 10);
  const double rho = 2.0 * std::sqrt(96.0) / 10.0;
  QORMathPoint result(-7, -7, -7);
  ASSERT_EQ(QORProjectOk, QORProjectRayOnSphere(QORRay{eye, {5, 0, -10}}, center, grabbed, result, 0, 1));
  EXPECT_NEAR(rho, result.GetX(), 1e-9);
  EXPECT_NEAR(0.0, result.GetY(), 1e-9);
  EXPECT_NEAR(0.4, result.GetZ(), 1e-9);
  // The tangent ray itself hits there.
  QORMathPoint touched;
  ASSERT_EQ(QORProjectOk, QORProjectRayOnSphere(QORRay{eye, result - eye}, center, grabbed, touched, 0, 1));
  EXPECT_LT(touched.DistanceTo(result), 1e-6);
}
