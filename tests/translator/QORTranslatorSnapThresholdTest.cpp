#include "translator/QORTranslatorScene.h"

#include <cmath>

// The direction's snapping thresholds are strict, on each axis and either sign: a component of exactly 0.01 stays,
// one just below becomes 0; one of exactly 0.99 stays, one just above makes the direction that axis.
using QORTranslatorSnapThreshold = QORTranslatorScene;

namespace
{
// A direction whose component along axis is c and whose square norm is exactly 1, so that the translator's
// normalising leaves c as it is. Of the two other components the larger is fixed and the smaller (about 0.2, or
// equal to it when little is left) is moved by units in the last place until the sum of squares comes out as 1;
// neither is near a threshold.
bool ExactUnit(double c, int axis, QORMathVector& v)
{
  const double rest = 1.0 - c * c;
  const double large = rest > 0.08 ? std::sqrt(rest - 0.04) : std::sqrt(rest / 2.0);
  const double start = std::sqrt(rest - large * large);
  for (int step = 0; step < 400; ++step)
  {
    double small = start;
    for (int i = 0; i < step / 2; ++i) small = std::nextafter(small, step % 2 ? 0.0 : 1.0);
    double comp[3];
    comp[axis] = c;
    comp[(axis + 1) % 3] = large;
    comp[(axis + 2) % 3] = small;
    v.SetCoord(comp[0], comp[1], comp[2]);
    if (v.SquareNorm() == 1.0) return true;
  }
  return false;
}
} // namespace

TEST_F(QORTranslatorSnapThreshold, ComponentsExactlyAtTheThresholdsDoNotSnapThoseJustBeyondDo)
{
  const double justAboveAxis = std::nextafter(0.99, 1.0), justBelowZero = std::nextafter(0.01, 0.0);
  struct Case
  {
    double Component;
    enum { Kept, Zeroed, Axis } Outcome;
  } cases[] = {
    {0.99, Case::Kept}, {-0.99, Case::Kept}, {justAboveAxis, Case::Axis},   {-justAboveAxis, Case::Axis},
    {0.01, Case::Kept}, {-0.01, Case::Kept}, {justBelowZero, Case::Zeroed}, {-justBelowZero, Case::Zeroed},
  };
  for (int axis = 0; axis < 3; ++axis)
    for (const Case& c : cases)
    {
      SCOPED_TRACE(testing::Message() << "axis " << axis << ", component " << std::hexfloat << c.Component);
      QORMathVector dragged;
      ASSERT_TRUE(ExactUnit(c.Component, axis, dragged));
      QORTranslatorOptions o;
      // Away from every axis it is dragged towards, so that each case changes the direction.
      o.Direction = QORMathVector(axis == 0 ? 0.0 : 1.0, axis == 0 ? 1.0 : 0.0, 0.0);
      Make(o);
      SendAt(3, Probe().Angle3DHandle(), 0);
      SendAt(3, QORMathPoint(0, 0, 0) + dragged, 1);

      double expected[3];
      dragged.GetCoord(expected[0], expected[1], expected[2]);
      if (c.Outcome == Case::Zeroed)
      {
        expected[axis] = 0.0;
        QORMathVector unit(expected[0], expected[1], expected[2]);
        unit.Normalize();
        unit.GetCoord(expected[0], expected[1], expected[2]);
      }
      else if (c.Outcome == Case::Axis)
      {
        expected[0] = expected[1] = expected[2] = 0.0;
        expected[axis] = c.Component > 0 ? 1.0 : -1.0;
      }
      const QORMathVector& got = Probe().ReferenceDirection();
      if (c.Outcome == Case::Kept)
      {
        EXPECT_EQ(c.Component, axis == 0 ? got.GetX() : axis == 1 ? got.GetY() : got.GetZ());
      }
      EXPECT_NEAR(expected[0], got.GetX(), 1e-12);
      EXPECT_NEAR(expected[1], got.GetY(), 1e-12);
      EXPECT_NEAR(expected[2], got.GetZ(), 1e-12);
      EXPECT_EQ(c.Outcome == Case::Kept ? 248u : 251u, Probe().CoordinatesColor());
      EXPECT_NEAR(expected[axis],
                  axis == 0   ? _X->ValueAsDouble()
                  : axis == 1 ? _Y->ValueAsDouble()
                              : _Z->ValueAsDouble(),
                  1e-12);

      SendAt(3, QORMathPoint(0, 0, 0) + dragged, 2);
      Father()->Clear();
      Destroy();
      for (QORKnowledgeParm** p : {&_Length, &_X, &_Y, &_Z})
      {
        (*p)->Release();
        *p = nullptr;
      }
    }
}
