#include "rotator/QORRotatorScene.h"

class QORRotatorTeardown : public QORRotatorScene
{
};

TEST_F(QORRotatorTeardown, ViewpointChangeRebuildsAndMovesTheManipulators)
{
  QORRotatorOptions options;
  options.Angle = 90.0;
  Make(options);
  const QORMathPoint before = Probe().LabelPosition();
  Viewer()->Zoom(2.0);
  // The label sits a fixed screen distance back from the tip: a zoom moves it in the model.
  EXPECT_GT(Probe().LabelPosition().DistanceTo(before), 1e-6);
  EXPECT_NEAR(Probe().Manip(2)->GetPosition().GetOrigin().DistanceTo(Probe().LabelPosition()), 0.0, 1e-9);
  float x = 0, y = 0;
  EXPECT_TRUE(LabelPixel(x, y));
}
