// The key frames (a rotator, a translator, the coordinate box of a direction drag, an open context menu) drawn
// by the code that draws docs/figures, compared with the pictures stored in tests/reference.
//
// Tolerance: a pixel differs when one of its channels is off by more than 12 levels of 255; a frame passes with at
// most 4 such pixels (of 480,000). Measured on this machine: the frames come out identical from the optimised and
// the sanitizer builds; every vertex moved by 0.005 pixel (far more than rounding moves it) leaves at most one
// pixel beyond the 12 levels. The first handle dot of the rotator moved by one pixel leaves 7 to 9, the handle
// colour changed by 15 levels in one channel 41 to 673 (by frame), the highlight colour changed by 20 levels 765.
//
// On a failure the drawn frame and a diff picture are written to <build>/out/image-test and named in the message.
// To take a drawing change that is meant: scripts/figures.sh --references, then look at the new pictures.

#include "QORFigures.h"
#include "QORImageCompare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <sys/stat.h>

namespace
{
const QORImageTolerance Tolerance = {12, 4};

std::vector<std::string> KeyFrames()
{
  std::vector<std::string> names;
  for (const QORFigure& f : QORGetFigures())
    if (f.KeyFrame) names.push_back(f.Name);
  return names;
}

std::string RowName(const ::testing::TestParamInfo<std::string>& info)
{
  std::string name = info.param;
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}
} // namespace

class KeyFrameTest : public ::testing::TestWithParam<std::string>
{
};

TEST_P(KeyFrameTest, MatchesItsReference)
{
  const std::string name = GetParam();
  QORImage actual;
  std::string error;
  auto keep = [&](QORRasterRender& frame) -> long {
    actual = QORImageOf(frame);
    return S_OK;
  };
  ASSERT_EQ(S_OK, QORDrawFigure(name, keep, error)) << error;

  const std::string reference = std::string(QOR_SOURCE_DIR) + "/tests/reference/" + name + ".png";
  QORImage expected;
  ASSERT_EQ(S_OK, QORReadPNG(reference, expected, error)) << error << " (scripts/figures.sh --references makes it)";

  const QORImageComparison comparison = QORCompareImages(expected, actual, Tolerance.ChannelDelta);
  if (comparison.Agrees(Tolerance)) return;

  const std::string dir = std::string(QOR_BINARY_DIR) + "/out/image-test";
  ::mkdir((std::string(QOR_BINARY_DIR) + "/out").c_str(), 0755);
  ::mkdir(dir.c_str(), 0755);
  const std::string actualPath = dir + "/" + name + ".actual.png", diffPath = dir + "/" + name + ".diff.png";
  std::string written = "drawn frame: " + actualPath;
  if (QORWritePNG(actualPath, actual, error) != S_OK) written = error;
  if (comparison.SameSize)
    written += QORWritePNG(diffPath, comparison.Diff, error) == S_OK ? ", diff (red: beyond the tolerance): " + diffPath
                                                                     : ", " + error;
  if (!comparison.SameSize)
    ADD_FAILURE() << name << " is " << actual.Width << "x" << actual.Height << ", its reference " << expected.Width
                  << "x" << expected.Height << "; " << written;
  else
    ADD_FAILURE() << name << ": " << comparison.Differing << " pixels differ from " << reference << " by more than "
                  << Tolerance.ChannelDelta << " levels (at most " << Tolerance.MaxDiffering
                  << " may; largest difference " << comparison.LargestDelta << "); " << written
                  << ". If the change is meant: scripts/figures.sh --references";
}

INSTANTIATE_TEST_SUITE_P(Figures, KeyFrameTest, ::testing::ValuesIn(KeyFrames()), RowName);

// The comparison itself: a passing comparator that sees nothing would hide every drawing change.
TEST(ImageCompareTest, CountsThePixelsBeyondTheDeltaAndRefusesAnotherSize)
{
  QORImage a;
  a.Width = 4;
  a.Height = 2;
  a.Rgba.assign(4 * 2 * 4, 100);
  QORImage b = a;
  b.Rgba[0] = 100 + 24;     // pixel 0, red: within the delta
  b.Rgba[4 + 2] = 100 - 25; // pixel 1, blue: beyond it
  b.Rgba[28 + 3] = 255;     // pixel 7, alpha: beyond it
  const QORImageComparison c = QORCompareImages(a, b, 24);
  EXPECT_TRUE(c.SameSize);
  EXPECT_EQ(2, c.Differing);
  EXPECT_EQ(155, c.LargestDelta);
  EXPECT_TRUE(c.Agrees({24, 2}));
  EXPECT_FALSE(c.Agrees({24, 1}));
  EXPECT_EQ(0, QORCompareImages(a, a, 0).Differing);

  QORImage wider = a;
  wider.Width = 8;
  wider.Height = 1;
  EXPECT_FALSE(QORCompareImages(a, wider, 255).Agrees({255, 1 << 30}));
}
