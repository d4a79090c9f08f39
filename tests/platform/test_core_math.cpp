/*
 * Pins down the numeric behaviour of the geometry types: unit constants, tolerance comparisons,
 * vectors, projection onto lines, rigid transformations and single-precision matrices. Most tests
 * run a table of inputs with hand-computed results, so a new case is one more row. Degenerate
 * input runs through the tables as well: zero lengths and NaN must give a failure code or a
 * defined fallback such as the identity. Expected points go through one helper with an absolute
 * tolerance, while exact comparisons are kept for results that carry no rounding.
 */
#include "math/QORMath.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace
{
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The EXPECT form lets a wrong x still be followed by checks of y and z, and the label names the
// table row. The bound is absolute, so it suits coordinates of a few units; a NaN coordinate fails
// too.
void ExpectPoint(const QORMathPoint& p, double x, double y, double z, const char* what)
{
  EXPECT_NEAR(p.GetX(), x, 1e-12) << what;
  EXPECT_NEAR(p.GetY(), y, 1e-12) << what;
  EXPECT_NEAR(p.GetZ(), z, 1e-12) << what;
}
} // namespace

TEST(MathConstants, AnglesConvertBothWays)
{
  EXPECT_DOUBLE_EQ(180.0 * QORDegreeToRadian, QORPI);
  EXPECT_DOUBLE_EQ(QORPI * QORRadianToDegree, 180.0);
  EXPECT_DOUBLE_EQ(QORDegreeToRadian * QORRadianToDegree, 1.0);
}

TEST(MathTolerance, ZeroLengthAndRelativeComparison)
{
  const QORTolerance& tol = QORGetDefaultTolerance();
  // Comparing addresses shows that each call hands out the same object, so a reference to it may
  // be kept.
  EXPECT_EQ(&tol, &QORGetDefaultTolerance());
  EXPECT_GT(tol.GetEpsgForLengthTest(), 0.0);
  EXPECT_LT(tol.GetEpsgForLengthTest(), 1e-6);
  EXPECT_GT(tol.GetRelativeFloor(), 0.0);
  EXPECT_GT(tol.GetRelativeFactor(), 0.0);
  struct
  {
    double a, b;
    // The rows bracket the relative bound: a difference of 1e-4 at 1e6 is 1e-10 of the value and
    // passes, while the same 1e-4 at 1.0 does not. NaN differs even from itself.
    unsigned char equal;
  } cases[] = {
    {1.0, 1.0, 1},    {1.0, 1.0 + 1e-12, 1},
    {1.0, 1.0001, 0}, {1e6, 1e6 + 1e-4, 1}, // relative: large coordinates tolerate more
    {0.0, 1e-13, 1},                        // the floor keeps zero comparable
    {0.0, 1e-6, 0},   {kNaN, kNaN, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(tol.AreRelativelyEqual(c.a, c.b), c.equal) << c.a << " vs " << c.b;
}

TEST(MathVector, NormalizeParallelAndSignedAngle)
{
  // A default vector has zero length, so there is no direction to scale to and Normalize reports
  // failure instead of dividing by zero.
  QORMathVector zero;
  EXPECT_EQ(zero.Normalize(), E_FAIL);
  QORMathVector bad(kNaN, 0, 0);
  EXPECT_EQ(bad.Normalize(), E_FAIL);
  // The length is 5, so the result is (0.6, 0, 0.8).
  QORMathVector v(3, 0, 4);
  EXPECT_EQ(v.Normalize(), S_OK);
  EXPECT_DOUBLE_EQ(v.Norm(), 1.0);

  struct
  {
    QORMathVector a, b;
    // Opposite directions count as parallel, a turn of about 1e-3 radians does not, and a zero
    // vector is parallel to nothing.
    unsigned char parallel;
  } parallels[] = {
    {QORMathVector(1, 0, 0), QORMathVector(2, 0, 0), 1},
    {QORMathVector(1, 0, 0), QORMathVector(-3, 0, 0), 1},
    {QORMathVector(1, 0, 0), QORMathVector(1, 1e-3, 0), 0},
    {QORMathVector(1, 0, 0), QORMathVector(0, 0, 0), 0},
  };
  for (const auto& c : parallels) EXPECT_EQ(c.a.IsParallel(c.b), c.parallel);

  // The answer is the ratio of the roots against the angular test, also where the squares alone settle it: pairs
  // turned by angles about the threshold, of lengths from tiny to huge.
  const QORTolerance& tolerance = QORGetDefaultTolerance();
  // Reference answer: the cross product's length over the product of both lengths is the sine of
  // the angle. The negated comparisons also turn a NaN length into "not parallel".
  auto byRoots = [](const QORMathVector& a, const QORMathVector& b, double test) {
    const double n1 = a.Norm(), n2 = b.Norm();
    if (!(n1 > 0.0) || !(n2 > 0.0)) return 0;
    return (a ^ b).Norm() / (n1 * n2) <= test ? 1 : 0;
  };
  // Counting both answers guards the sweep itself: if a changed tolerance put all pairs on one
  // side, the loop would still pass but prove little.
  int apart = 0, together = 0;
  for (double angle : {0.0, 1e-12, 5e-10, 9.99e-10, 1e-9, 1.0000001e-9, 1.001e-9, 2e-9, 1e-6, 0.5, 3.0})
    for (double length : {1e-40, 1e-12, 0.3, 1.0, 7.5, 1e12, 1e40})
    {
      const QORMathVector a(0.6 * length, 0.8 * length, 0.0);
      // The angle is added to the direction of a, (0.6, 0.8), so neither vector lies on an axis
      // and the cross product carries real rounding.
      const double turned = std::atan2(0.8, 0.6) + angle;
      const QORMathVector b(std::cos(turned), std::sin(turned), 0.0);
      const int expected = byRoots(a, b, tolerance.GetAngularTest());
      EXPECT_EQ(expected, a.IsParallel(b)) << "angle " << angle << " length " << length;
      // Swapping the operands flips the sign of the cross product, which must not change the
      // answer.
      EXPECT_EQ(expected, b.IsParallel(a)) << "angle " << angle << " length " << length;
      (expected ? together : apart)++;
    }
  EXPECT_GT(apart, 0);
  EXPECT_GT(together, 0);

  const QORMathVector z(0, 0, 1);
  struct
  {
    QORMathVector from, to;
    // The third argument of GetAngleTo gives the sign: seen along +Z, X to Y is +90 and X to -Y is
    // -90. Zero, NaN and infinite vectors yield 0 rather than NaN.
    double degrees;
  } angles[] = {
    {QORMathVector(1, 0, 0), QORMathVector(0, 1, 0), 90.0},
    {QORMathVector(1, 0, 0), QORMathVector(0, -1, 0), -90.0},
    {QORMathVector(1, 0, 0), QORMathVector(-1, 1, 0), 135.0},
    {QORMathVector(1, 0, 0), QORMathVector(2, 0, 0), 0.0},
    {QORMathVector(1, 0, 0), QORMathVector(0, 0, 0), 0.0},
    {QORMathVector(1, 0, 0), QORMathVector(std::nan(""), 1, 0), 0.0},
    {QORMathVector(HUGE_VAL, 0, 0), QORMathVector(0, 1, 0), 0.0},
  };
  for (const auto& c : angles) EXPECT_NEAR(c.from.GetAngleTo(c.to, z) * QORRadianToDegree, c.degrees, 1e-9);

  // A direction must have unit length, so a zero vector falls back to the X axis.
  QORMathDirection fromZero(QORMathVector(0, 0, 0));
  EXPECT_EQ(fromZero, QORMathVector(1, 0, 0));
  EXPECT_DOUBLE_EQ(QORMathDirection(0, 0, 5).GetZ(), 1.0);
  EXPECT_DOUBLE_EQ(QORMathPoint(1, 2, 3).DistanceTo(QORMathPoint(1, 2, 8)), 5.0);
}

TEST(MathProjection, PointOnLine)
{
  struct
  {
    QORMathPoint p;
    QORMathLine line;
    // Second row: the offset from the origin is (0, 1, 0), its dot product with (1, 1, 0) is 1,
    // and divided by the squared length 2 this gives 0.5, hence (1.5, 0.5, 0). Without that
    // division, directions that are not unit vectors would overshoot.
    QORMathPoint expected;
  } cases[] = {
    {QORMathPoint(3, 4, 5), QORMathLine(QORMathPoint(0, 0, 0), QORMathVector(0, 0, 2)), QORMathPoint(0, 0, 5)},
    {QORMathPoint(1, 1, 0), QORMathLine(QORMathPoint(1, 0, 0), QORMathVector(1, 1, 0)), QORMathPoint(1.5, 0.5, 0)},
    // A line without direction projects everything on its origin.
    {QORMathPoint(9, 9, 9), QORMathLine(QORMathPoint(1, 2, 3), QORMathVector(0, 0, 0)), QORMathPoint(1, 2, 3)},
  };
  for (const auto& c : cases)
    ExpectPoint(Projection(c.p, c.line), c.expected.GetX(), c.expected.GetY(), c.expected.GetZ(), "projection");
}

TEST(MathTransformation, RotationsTranslationsAndInverse)
{
  // The direction has length 3 on purpose: the rotation must normalize its axis. Point (2, 0, 5)
  // lies at (1, 0, 5) from this line, turns to (0, 1, 5) and lands on (1, 1, 5).
  const QORMathLine zAxisAt1(QORMathPoint(1, 0, 0), QORMathVector(0, 0, 3));
  struct
  {
    QORMathTransformation t;
    QORMathPoint in;
    QORMathPoint out;
    const char* what;
  } cases[] = {
    {QORMathTransformation(), QORMathPoint(1, 2, 3), QORMathPoint(1, 2, 3), "identity"},
    {QORMathTransformation(QORPI / 2, QORMathLine(QORMathPoint(), QORMathVector(0, 0, 1))), QORMathPoint(1, 0, 0),
     QORMathPoint(0, 1, 0), "quarter turn about Z"},
    {QORMathTransformation(QORPI / 2, zAxisAt1), QORMathPoint(2, 0, 5), QORMathPoint(1, 1, 5),
     "about a line off the origin"},
    {QORMathTransformation(QORPI, QORMathLine(QORMathPoint(), QORMathVector(1, 0, 0))), QORMathPoint(0, 1, 1),
     QORMathPoint(0, -1, -1), "half turn about X"},
    {QORMathTransformation(QORMathVector(1, -2, 3)), QORMathPoint(1, 1, 1), QORMathPoint(2, -1, 4), "translation"},
    {QORMathTransformation(1.0, QORMathLine(QORMathPoint(), QORMathVector(0, 0, 0))), QORMathPoint(1, 2, 3),
     QORMathPoint(1, 2, 3), "zero axis: identity"},
    {QORMathTransformation(kNaN, QORMathLine(QORMathPoint(), QORMathVector(0, 0, 1))), QORMathPoint(1, 2, 3),
     QORMathPoint(1, 2, 3), "NaN angle: identity"},
  };
  for (const auto& c : cases)
  {
    ExpectPoint(c.t * c.in, c.out.GetX(), c.out.GetY(), c.out.GetZ(), c.what);
    // Starts at 0 so that a 1 afterwards proves Inverse wrote it.
    unsigned char ok = 0;
    QORMathTransformation inv = c.t.Inverse(&ok);
    EXPECT_EQ(ok, 1) << c.what;
    // Going back from the expected output, not the computed one, keeps an error in the forward
    // direction from cancelling out here.
    ExpectPoint(inv * c.out, c.in.GetX(), c.in.GetY(), c.in.GetZ(), c.what);
  }
  // Vectors ignore the translation.
  QORMathVector v = QORMathTransformation(QORMathVector(5, 5, 5)) * QORMathVector(1, 0, 0);
  EXPECT_EQ(v, QORMathVector(1, 0, 0));
  EXPECT_TRUE(QORMathTransformation().IsIdentity());
  EXPECT_TRUE(QORMathTransformation::Identity().IsIdentity());
  EXPECT_FALSE(QORMathTransformation(QORMathVector(0, 0, 1)).IsIdentity());
}

TEST(MathTransformation, CoefficientsComposeAndSingularInverse)
{
  // In t * r the right factor acts first: (1, 0, 0) turns to (0, 1, 0), then moves to (1, 3, 3).
  // The reverse order would give another point.
  QORMathTransformation r(QORPI / 2, QORMathLine(QORMathPoint(), QORMathVector(0, 0, 1)));
  QORMathTransformation t(QORMathVector(1, 2, 3));
  double coef[12];
  (t * r).GetCoef(coef, 12);
  // Images of X, Y, Z, then the translation.
  const double expected[12] = {0, 1, 0, -1, 0, 0, 0, 0, 1, 1, 2, 3};
  for (int i = 0; i < 12; i++) EXPECT_NEAR(coef[i], expected[i], 1e-12) << i;
  QORMathTransformation back(coef);
  ExpectPoint(back * QORMathPoint(1, 0, 0), 1, 3, 3, "from coefficients");
  // The line's origin moves as a point and its direction as a vector, so X becomes Y without the
  // translation.
  QORMathLine moved = (t * r) * QORMathLine(QORMathPoint(1, 0, 0), QORMathVector(1, 0, 0));
  ExpectPoint(moved.GetOrigin(), 1, 3, 3, "line origin");
  EXPECT_NEAR(moved.GetDirection().GetY(), 1.0, 1e-12);

  // The image of Z is zero, which flattens space onto a plane and leaves no inverse. Here ok
  // starts at 1 so that the failure must clear it.
  const double flat[12] = {1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
  unsigned char ok = 1;
  EXPECT_TRUE(QORMathTransformation(flat).Inverse(&ok).IsIdentity());
  EXPECT_EQ(ok, 0);
  const double withNaN[12] = {kNaN, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  EXPECT_TRUE(QORMathTransformation(withNaN).IsIdentity());
}

TEST(Math4x4Matrix, ColumnsScalingAndConversion)
{
  // The arguments are the images of X, Y and Z, then the translation: a quarter turn about Z
  // scaled by 2. Point (1, 0, 0) goes to (0, 2, 0) and then to (1, 4, 3).
  QOR4x4Matrix m(QORMathVectorf(0, 2, 0), QORMathVectorf(-2, 0, 0), QORMathVectorf(0, 0, 2), QORMathVectorf(1, 2, 3));
  EXPECT_FLOAT_EQ(m.GetScaling(), 2.f);
  EXPECT_FALSE(m.IsIdentity());
  EXPECT_TRUE(QOR4x4Matrix().IsIdentity());
  ExpectPoint(m.Apply(QORMathPoint(1, 0, 0)), 1, 4, 3, "matrix on point");
  QORMathVector v = m.Apply(QORMathVector(1, 0, 0));
  EXPECT_DOUBLE_EQ(v.GetY(), 2.0);
  // The scaling survives the conversion: (0, 1, 0) becomes (-2, 0, 0) plus the translation, (-1,
  // 2, 3).
  ExpectPoint(m.ToTransformation() * QORMathPoint(0, 1, 0), -1, 2, 3, "as transformation");
  QOR4x4Matrix twice = m * m;
  // The product must equal applying the matrix twice: the origin goes to (1, 2, 3), then to (-3,
  // 4, 9).
  ExpectPoint(twice.Apply(QORMathPoint(0, 0, 0)), m.Apply(m.Apply(QORMathPoint())).GetX(),
              m.Apply(m.Apply(QORMathPoint())).GetY(), m.Apply(m.Apply(QORMathPoint())).GetZ(), "product");
  // Halves are exact in single precision, so the round trip can be compared for equality.
  QORMathPointf pf(QORMathPoint(1.5, 2.5, 3.5));
  EXPECT_EQ(pf.ToDouble(), QORMathPoint(1.5, 2.5, 3.5));
  QORMathDirectionf df(QORMathVector(0, 3, 0));
  EXPECT_FLOAT_EQ(df.y, 1.f);
}
