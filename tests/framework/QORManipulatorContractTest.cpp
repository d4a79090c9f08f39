#include "framework/QORManipulatorContract.h"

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
