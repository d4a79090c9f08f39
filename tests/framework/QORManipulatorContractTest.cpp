#include "framework/QORManipulatorContract.h"

#include <algorithm>

TYPED_TEST_SUITE(QORManipulatorContract, QORBothManipulators, QORManipulatorNames);

// A host may end its session (editor and interactive set) before its manipulators. The manipulator then finds
// its set gone and leaves it alone, whatever it is asked afterwards; the sanitizer build catches a touch of the
// freed set.
TYPED_TEST(QORManipulatorContract, SessionEndedBeforeTheManipulator)
{
  typedef TypeParam T;
  struct Row
  {
    const char* What;
    bool Refresh;  // asked to redraw after the session went
    bool Request;  // ended with RequestDelayedDestruction rather than only released
  } rows[] = {{"ended by its father", false, true},
              {"refreshed, then ended", true, true},
              {"released without the request", false, false},
              {"refreshed, then released", true, false}};
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.What);
    this->Build();
    // Everything the manipulator can own: a ruler (a drag), a running animation (a hover).
    ASSERT_TRUE(this->DragBy(T::ValueSlot, 10.0));
    ASSERT_NE(this->Ruler(), nullptr);
    float x = 0, y = 0;
    ASSERT_TRUE(this->PixelOf(T::ValueSlot, x, y));
    this->_Mouse->MoveTo(x, y);
    ASSERT_EQ(this->Viz()->GetAnimationCount(), 1);
    this->_Father->Clear();

    this->_Mouse.reset();
    this->_Session.reset();
    if (row.Refresh)
    {
      EXPECT_EQ(this->_M->SetScaleValue(2.0), S_OK);
      this->_M->SetShowMode(0);
      this->_M->SetPickMode(0);
      T::SetLockMode(this->_M, T::ValueTarget, 1);
      this->ValueParm()->Valuate(12.0);
    }
    if (row.Request) this->_M->RequestDelayedDestruction();
    this->_M->Release();
    this->_M = nullptr;
    QORHostIdle::ProcessDelayedDestructions();
    EXPECT_TRUE(this->_Father->Received().empty());
    this->EndScene();
  }
}

// A lock that arrives during a drag ends the drag for the father (one EndManipulate, so that a father grouping a
// drag into one undo step closes it) and takes the ruler away; the rest of the drag moves nothing and tells
// nothing, its release included, even once the lock is lifted again; the next press drags afresh.
TYPED_TEST(QORManipulatorContract, LockArrivingMidDragEndsTheDragOnce)
{
  typedef TypeParam T;
  const std::string move = this->Kind(T::ValueKind, 1), end = this->Kind(T::ValueKind, 2);
  struct Row
  {
    const char* What;
    bool Parameter; // the parameter's own lock rather than the program's
    bool Lift;      // the lock is lifted again before the drag goes on
  } rows[] = {{"program lock", false, false},
              {"parameter lock", true, false},
              {"program lock lifted mid-drag", false, true},
              {"parameter lock lifted mid-drag", true, true}};
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.What);
    this->Build();
    float x = 0, y = 0;
    ASSERT_TRUE(this->Press(T::ValueSlot, x, y));
    this->MoveBy(10.0, 2, x, y);
    ASSERT_NE(this->Ruler(), nullptr);
    EXPECT_EQ(this->Ruler()->GetGlobalVisibility(), 1);
    this->_Father->Clear();

    auto lock = [&](unsigned char locked) {
      if (row.Parameter)
        this->ValueParm()->SetLocked(locked);
      else
        T::SetLockMode(this->_M, T::ValueTarget, locked);
    };
    lock(1);
    EXPECT_EQ(this->Received(), std::vector<std::string>({end}));
    EXPECT_EQ(this->Ruler()->GetGlobalVisibility(), 0) << "the ruler goes with the drag";
    const double held = this->ValueParm()->ValueAsDouble();

    if (row.Lift) lock(0);
    this->MoveBy(10.0, 2, x, y);
    this->_Mouse->Release(x, y);
    EXPECT_EQ(this->Received(), std::vector<std::string>({end})) << "nothing after the one end";
    EXPECT_DOUBLE_EQ(this->ValueParm()->ValueAsDouble(), held);

    if (row.Lift)
    {
      this->_Father->Clear();
      ASSERT_TRUE(this->DragBy(T::ValueSlot, 5.0));
      const std::vector<std::string> received = this->Received();
      ASSERT_GE(received.size(), 2u);
      EXPECT_EQ(received.front(), move);
      EXPECT_EQ(received.back(), end);
      EXPECT_EQ(std::count(received.begin(), received.end(), end), 1);
      EXPECT_NE(this->ValueParm()->ValueAsDouble(), held);
    }
    this->EndScene();
  }
}

// A stepped drag that comes down to zero from above rounds to 0, not to -0, which the ruler, the label and the
// father would show as "-0".
TYPED_TEST(QORManipulatorContract, SteppedDragReachesZeroNotMinusZero)
{
  typedef TypeParam T;
  // From 4 down by 4.4 in four moves: 2.9, 1.8, 0.7, -0.4, the last within half a step below zero.
  this->Build(4.0, T::Step);
  float x = 0, y = 0;
  ASSERT_TRUE(this->Press(T::ValueSlot, x, y));
  this->MoveBy(-4.4, 4, x, y);
  const double value = this->ValueParm()->ValueAsDouble();
  EXPECT_EQ(value, 0.0);
  EXPECT_FALSE(std::signbit(value)) << "the parameter holds -0";
  ASSERT_NE(this->Ruler(), nullptr);
  double shown = 1.0;
  this->Ruler()->GetValue(shown);
  EXPECT_EQ(shown, 0.0);
  EXPECT_FALSE(std::signbit(shown)) << "the ruler shows -0";
  this->_Mouse->Release(x, y);
}

// The cursor over a handle lights the manipulator up (the highlight colour) and plays the handle's frames; over
// a handle whose lock holds it does neither, for that handle offers nothing to drag. The label obeys the value's
// lock.
TYPED_TEST(QORManipulatorContract, LockedHandleNeitherLightsUpNorAnimates)
{
  typedef TypeParam T;
  const unsigned int HighlightColour = 251u;
  struct Row
  {
    const char* What;
    int Slot;
    int Locked;     // the lock target set first, 0 for none
    bool Lit;       // drawn in the highlight colour
    int Animations; // running on the viewer
  } rows[] = {{"value handle, free", T::ValueSlot, 0, true, 1},
              {"value handle, locked", T::ValueSlot, T::ValueTarget, false, 0},
              {"label, free", T::LabelSlot, 0, true, 0},
              {"label, value locked", T::LabelSlot, T::ValueTarget, false, 0},
              {"invert handle, locked", T::InvertSlot, T::InvertTarget, false, 0},
              {"invert handle, only the value locked", T::InvertSlot, T::ValueTarget, true, 1}};
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.What);
    this->Build();
    if (row.Locked) T::SetLockMode(this->_M, row.Locked, 1);
    float x = 0, y = 0;
    ASSERT_TRUE(this->PixelOf(row.Slot, x, y));
    this->_Mouse->MoveTo(x, y);
    this->Tick(0.05);
    const std::vector<unsigned int> colours = this->DrawnColours();
    EXPECT_EQ(std::count(colours.begin(), colours.end(), HighlightColour) > 0, row.Lit);
    EXPECT_EQ(this->Viz()->GetAnimationCount(), row.Animations);
    // Leaving puts everything back.
    this->_Mouse->MoveTo(2.f, 2.f);
    this->Tick(0.05);
    const std::vector<unsigned int> after = this->DrawnColours();
    EXPECT_EQ(std::count(after.begin(), after.end(), HighlightColour), 0);
    EXPECT_EQ(this->Viz()->GetAnimationCount(), 0);
    this->EndScene();
  }
}
