/*
 * Checks the display side of a manipulator: showing, picking, scale and offset, colour, handle
 * priority, the zero-length test and the current viewer. Make builds one under the fixture's
 * Father, then empties _Log and takes the pending update count, so the tests see just what their
 * own calls cause. Effects are read from those two records: _Log for the refresh methods called,
 * TakeUpdateCount for the updates asked of the interactive set.
 */
#include "QORFrameTestManip.h"
#include "support/QORHostFixture.h"

#include <cmath>
#include <limits>

namespace
{
class QORManipulatorDisplay : public QORHostFixture
{
protected:
  QORFrameTestManip* Make(const QORFrameTestManip::Config& config = QORFrameTestManip::Config())
  {
    QORFrameTestManip* m = new QORFrameTestManip(Father(), config, &_Log);
    _Log.clear();
    ISO()->TakeUpdateCount();
    return m;
  }
  // The four representations of a default Config, three on handles and one plain. A Config with
  // fewer slots would put nulls in the list, which its callers dereference.
  std::vector<QOR3DRep*> AllReps(QORFrameTestManip* m)
  {
    return {m->GetManipRep(0), m->GetManipRep(1), m->GetManipRep(2), m->GetRep(0)};
  }
  std::vector<std::string> _Log;
};
} // namespace

TEST_F(QORManipulatorDisplay, ShowModeHidesAndShowsOnChangeOnly)
{
  QORFrameTestManip* m = Make();
  struct Step
  {
    unsigned char mode;
    unsigned char hidden;
    int updates;
  } steps[] = {
    {1, 0, 0},            // the initial mode: nothing to do
    {0, 1, 1}, {0, 1, 0}, // the same again changes nothing and calls nothing
    {2, 0, 1},            // another nonzero byte counts as a change and shows again
    {1, 0, 1},
  };
  for (size_t i = 0; i < sizeof steps / sizeof steps[0]; i++)
  {
    const Step& s = steps[i];
    SCOPED_TRACE(testing::Message() << "step " << i << ": show mode " << static_cast<int>(s.mode));
    EXPECT_EQ(m->SetShowMode(s.mode), S_OK);
    for (QOR3DRep* rep : AllReps(m))
    {
      EXPECT_EQ(rep->GetNoShowMode(), s.hidden) << int(s.mode);
      EXPECT_EQ(rep->GetNoShowFlag(), s.hidden) << int(s.mode);
    }
    EXPECT_EQ(ISO()->TakeUpdateCount(), s.updates) << int(s.mode);
  }
  EXPECT_TRUE(_Log.empty()) << "showing never rebuilds the representations";
  Detach(m);
}

TEST_F(QORManipulatorDisplay, PickModeTogglesPickability)
{
  QORFrameTestManip* m = Make();
  struct Step
  {
    unsigned char mode;
    bool pickable;
    // The first step expects an update, so the representations start out pickable; 7 then shows
    // that a nonzero byte other than 1 turns picking on.
    int updates;
  } steps[] = {{0, false, 1}, {0, false, 0}, {7, true, 1}};
  for (size_t i = 0; i < sizeof steps / sizeof steps[0]; i++)
  {
    const Step& s = steps[i];
    SCOPED_TRACE(testing::Message() << "step " << i << ": pick mode " << static_cast<int>(s.mode));
    EXPECT_EQ(m->SetPickMode(s.mode), S_OK);
    for (QOR3DRep* rep : AllReps(m)) EXPECT_EQ(rep->IsPickable() != 0, s.pickable) << int(s.mode);
    EXPECT_EQ(ISO()->TakeUpdateCount(), s.updates);
  }
  EXPECT_TRUE(_Log.empty());
  Detach(m);
}

TEST_F(QORManipulatorDisplay, ScaleAndOffsetRunTheWholeRefreshEvenUnchanged)
{
  QORFrameTestManip* m = Make();
  std::vector<std::string> refresh = {"UpdateReps", "UpdateContextMenus", "UpdateManipulators"};
  EXPECT_EQ(m->SetScaleValue(1.0), S_OK); // the current value
  EXPECT_EQ(_Log, refresh);
  EXPECT_EQ(ISO()->TakeUpdateCount(), 1);
  _Log.clear();
  EXPECT_EQ(m->SetOffsetValue(0.0), S_OK);
  EXPECT_EQ(_Log, refresh);
  _Log.clear();
  // A plain refresh leaves out UpdateManipulators, which the scale and offset setters above add as
  // a third call.
  m->UpdateDisplay();
  EXPECT_EQ(_Log, (std::vector<std::string>{"UpdateReps", "UpdateContextMenus"}));

  // A value that would be drawn as NaN is refused, and the picture stays as it was.
  _Log.clear();
  EXPECT_EQ(m->SetScaleValue(std::nan("")), E_FAIL);
  EXPECT_EQ(m->SetOffsetValue(-std::numeric_limits<double>::infinity()), E_FAIL);
  EXPECT_EQ(m->_ScaleValue, 1.0);
  EXPECT_EQ(m->_OffsetValue, 0.0);
  EXPECT_TRUE(_Log.empty());
  Detach(m);
}

TEST_F(QORManipulatorDisplay, ColourWaitsForTheNextUpdate)
{
  QORFrameTestManip* m = Make();
  QORSurfacicColor color(0u);
  m->GetColor(color);
  EXPECT_EQ(color.ColorIndex(), 241u);
  EXPECT_EQ(m->SetColor(QORSurfacicColor(10, 20, 30, 255)), S_OK);
  EXPECT_TRUE(_Log.empty());
  EXPECT_EQ(ISO()->TakeUpdateCount(), 0);
  m->GetColor(color);
  // The bytes 10, 20, 30 and 255 pack as 0A, 14, 1E and FF, red highest. The new colour is
  // readable at once, although nothing was refreshed.
  EXPECT_EQ(color.RGBA(), 0x0A141EFFu);
  Detach(m);
}

TEST_F(QORManipulatorDisplay, HandlesAtTheOrdinaryPriorityAreRaised)
{
  struct Case
  {
    unsigned int start;
    // Of these starts only 4 is changed, to 9; 0 comes through as given, so this is no general
    // minimum of 9.
    unsigned int handle;
  } cases[] = {{4, 9}, {10, 10}, {0, 0}, {9, 9}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "priority " << c.start);
    QORFrameTestManip::Config config;
    config.Priority = c.start;
    QORFrameTestManip* m = Make(config);
    for (int i = 0; i < 3; i++)
    {
      EXPECT_EQ(QORFrameTestManip::PriorityOf(m->GetManipRep(i)), c.handle) << c.start;
      EXPECT_EQ(m->GetManipRep(i)->GetInheritanceMode() & 0x10000u, 0x10000u);
    }
    EXPECT_EQ(QORFrameTestManip::PriorityOf(m->GetRep(0)), c.start) << "plain representations keep theirs";

    // Writes all 32 bits and expects the low 23 to be left after the refresh: bits 23 to 31 are
    // cleared, which gives 0x7FFFFF.
    m->GetManipRep(0)->SetInheritanceMode(0xFFFFFFFFu);
    m->UpdateDisplay();
    EXPECT_EQ(m->GetManipRep(0)->GetInheritanceMode(), 0x7FFFFFu);
    Detach(m);
  }
}

TEST_F(QORManipulatorDisplay, ZeroLengthComparesTheSquaredLengthWithTheTolerance)
{
  QORFrameTestManip* m = Make();
  const double threshold = QORGetDefaultTolerance().GetEpsgForLengthTest();
  // The threshold applies to the square, so the lengths are scaled from its root: 0.999 squared is
  // about 0.998 of the threshold and counts as zero, 1.001 squared is about 1.002 and does not.
  const double root = std::sqrt(threshold);
  const double inf = std::numeric_limits<double>::infinity();
  struct Case
  {
    QORMathVector v;
    unsigned char zero;
  } cases[] = {
    {QORMathVector(0, 0, 0), 1},   {QORMathVector(root * 0.999, 0, 0), 1}, {QORMathVector(0, root * 1.001, 0), 0},
    {QORMathVector(1, 0, 0), 0},   {QORMathVector(std::nan(""), 0, 0), 1}, // no usable direction
    {QORMathVector(0, 0, inf), 1}, {QORMathVector(1e200, 0, 0), 0}, // its square overflows, yet it is no null vector
  };
  for (const Case& c : cases)
    EXPECT_EQ(m->ZeroLength(c.v), c.zero) << c.v.GetX() << " " << c.v.GetY() << " " << c.v.GetZ();

  // A squared length exactly at the threshold is zero too.
  double x = root;
  // Rounding in the square root can make x * x miss the threshold slightly, so x moves one double
  // at a time, for at most eight steps. If none squares to it exactly, the check below is skipped.
  for (int i = 0; i < 8 && x * x != threshold; i++) x = std::nextafter(x, x * x < threshold ? 1.0 : 0.0);
  if (x * x == threshold)
  {
    EXPECT_EQ(m->ZeroLength(QORMathVector(x, 0, 0)), 1);
  }
  Detach(m);
}

TEST_F(QORManipulatorDisplay, CurrentViewerFollowsTheCurrentWindow)
{
  QORFrameTestManip* m = Make();
  EXPECT_EQ(m->GetCurrentViewer(), Viewer());
  // The manipulator already exists when the window goes, so the null shows that the viewer is
  // looked up when asked for, not stored at creation.
  Session().RemoveCurrentWindow();
  EXPECT_EQ(m->GetCurrentViewer(), nullptr);
  Session().RemoveCurrentLayout();
  EXPECT_EQ(m->GetCurrentViewer(), nullptr);
  Detach(m);
}

TEST(QORManipulatorDistanceDefaults, AreTheCoordinateBoxLine)
{
  EXPECT_EQ(QORFrameTestManip::DISTANCE_DEFAULT_COLOR, 248u);
  EXPECT_EQ(QORFrameTestManip::DISTANCE_DEFAULT_THICKNESS, 1u);
  EXPECT_EQ(QORFrameTestManip::DISTANCE_DEFAULT_LINESTYLE, 6u);
}
