// The host's undo history: steps bracketed by Begin and End, undone and redone through the parameters' setters.

#include "knowledge/QORParmHistory.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// Counts the value-change events of the parameters it watches, as a manipulator following them would see them.
class ChangeCounter : public QORCommand
{
public:
  ChangeCounter() : QORCommand(nullptr, "ChangeCounter") {}
  void Watch(QORKnowledgeParm* p)
  {
    AddCallback(p->GetPublisher(), p->GetChangeEventName(), static_cast<QOREventMethod>(&ChangeCounter::OnChange),
                nullptr);
  }
  void OnChange(const char*, void*, QORNotification*, void*, int) { ++Changes; }
  int Changes = 0;
};

class ParmHistory : public ::testing::Test
{
protected:
  void SetUp() override
  {
    angle = new QORKnowledgeParm("Angle", QORKnowledgeParm::Angle, 30.0);
    length = new QORKnowledgeParm("Length", QORKnowledgeParm::Length, 10.0);
    counter.Watch(angle);
    counter.Watch(length);
  }
  void TearDown() override
  {
    counter.RemoveCallbacksOn(angle->GetPublisher(), angle->GetChangeEventName(), nullptr);
    counter.RemoveCallbacksOn(length->GetPublisher(), length->GetChangeEventName(), nullptr);
    angle->Release();
    length->Release();
  }
  // One interaction: a drag that moves the angle to value.
  void Drag(double value, const char* description)
  {
    ASSERT_EQ(S_OK, history.Begin({angle, length}));
    angle->Valuate(value - 1.0); // the drag passes through other values on its way
    angle->Valuate(value);
    EXPECT_EQ(1, history.End(description));
  }

  QORKnowledgeParm* angle = nullptr;
  QORKnowledgeParm* length = nullptr;
  ChangeCounter counter;
  QORParmHistory history;
  std::string said;
};
} // namespace

TEST_F(ParmHistory, UndoAndRedoAValuePutItBackThroughItsSetterAndSayWhat)
{
  Drag(45.0, "Angle 30deg to 45deg");
  counter.Changes = 0;
  ASSERT_EQ(S_OK, history.Undo(said));
  EXPECT_EQ("Angle 30deg to 45deg", said);
  EXPECT_EQ(30.0, angle->ValueAsDouble());
  EXPECT_EQ(1, counter.Changes); // the manipulators hear it; the untouched length stays silent
  EXPECT_EQ(10.0, length->ValueAsDouble());
  EXPECT_FALSE(history.CanUndo());
  ASSERT_EQ(S_OK, history.Redo(said));
  EXPECT_EQ("Angle 30deg to 45deg", said);
  EXPECT_EQ(45.0, angle->ValueAsDouble());
  EXPECT_EQ(2, counter.Changes);
  // Nothing further either way.
  EXPECT_EQ(E_FAIL, history.Redo(said));
  EXPECT_EQ("", said);
  ASSERT_EQ(S_OK, history.Undo(said));
  EXPECT_EQ(E_FAIL, history.Undo(said));
}

TEST_F(ParmHistory, LockChangesAreStepsAndALockedValueStillComesBack)
{
  // A lock, then a typed value refused on the locked parameter is no step; undo unlocks.
  ASSERT_EQ(S_OK, history.Begin({angle}));
  angle->SetLocked(1);
  EXPECT_EQ(1, history.End("Lock Angle"));
  ASSERT_EQ(S_OK, history.Begin({angle}));
  EXPECT_EQ(E_FAIL, angle->Valuate(99.0));
  EXPECT_EQ(0, history.End("Angle 99deg"));
  EXPECT_EQ(1, history.GetUndoCount());
  ASSERT_EQ(S_OK, history.Undo(said));
  EXPECT_EQ("Lock Angle", said);
  EXPECT_EQ(0, angle->IsLocked());

  // A step whose value changed before a lock: undoing it must put the old value on a locked parameter.
  history.Clear();
  ASSERT_EQ(S_OK, history.Begin({angle}));
  angle->Valuate(60.0);
  angle->SetLocked(1);
  EXPECT_EQ(1, history.End("Angle 60deg, locked"));
  ASSERT_EQ(S_OK, history.Undo(said));
  EXPECT_EQ(30.0, angle->ValueAsDouble());
  EXPECT_EQ(0, angle->IsLocked());
  ASSERT_EQ(S_OK, history.Redo(said));
  EXPECT_EQ(60.0, angle->ValueAsDouble());
  EXPECT_EQ(1, angle->IsLocked());
}

TEST_F(ParmHistory, NothingChangedPushesNothing)
{
  ASSERT_EQ(S_OK, history.Begin({angle, length}));
  EXPECT_EQ(0, history.End("Click without a move"));
  // A drag that comes back exactly where it started.
  ASSERT_EQ(S_OK, history.Begin({angle}));
  angle->Valuate(50.0);
  angle->Valuate(30.0);
  EXPECT_EQ(0, history.End("Angle 30deg"));
  EXPECT_EQ(0, history.GetUndoCount());
  EXPECT_EQ(0, history.End("Not open"));
}

TEST_F(ParmHistory, ANewStepAfterAnUndoDropsTheRedoTail)
{
  Drag(40.0, "first");
  Drag(50.0, "second");
  ASSERT_EQ(S_OK, history.Undo(said));
  EXPECT_EQ(1, history.GetRedoCount());
  Drag(70.0, "third");
  EXPECT_EQ(0, history.GetRedoCount());
  EXPECT_FALSE(history.CanRedo());
  ASSERT_EQ(S_OK, history.Undo(said));
  EXPECT_EQ("third", said);
  EXPECT_EQ(40.0, angle->ValueAsDouble());
  ASSERT_EQ(S_OK, history.Undo(said));
  EXPECT_EQ("first", said);
  EXPECT_EQ(30.0, angle->ValueAsDouble());
  // An empty bracket after an undo keeps the redo tail: nothing was done.
  ASSERT_EQ(S_OK, history.Begin({angle}));
  EXPECT_EQ(0, history.End("nothing"));
  EXPECT_EQ(2, history.GetRedoCount());
}

TEST_F(ParmHistory, CancelPutsTheSnapshotBackAndPushesNothing)
{
  Drag(40.0, "first");
  ASSERT_EQ(S_OK, history.Begin({angle, length}));
  angle->Valuate(80.0);
  length->Valuate(25.0);
  counter.Changes = 0;
  // While open, neither undo nor a second bracket may run.
  EXPECT_FALSE(history.CanUndo());
  EXPECT_EQ(E_FAIL, history.Undo(said));
  EXPECT_EQ(E_FAIL, history.Begin({angle}));
  ASSERT_EQ(S_OK, history.Cancel());
  EXPECT_EQ(40.0, angle->ValueAsDouble());
  EXPECT_EQ(10.0, length->ValueAsDouble());
  EXPECT_EQ(2, counter.Changes);
  EXPECT_EQ(1, history.GetUndoCount());
  EXPECT_EQ(E_FAIL, history.Cancel());
  ASSERT_EQ(S_OK, history.Undo(said));
  EXPECT_EQ("first", said);
}

TEST_F(ParmHistory, ParametersTheHostLetsGoStayAliveUntilTheirStepsGo)
{
  QORKnowledgeParm* gone = new QORKnowledgeParm("Gone", QORKnowledgeParm::Real, 1.0);
  ASSERT_EQ(S_OK, history.Begin({gone, angle}));
  gone->Valuate(2.0);
  angle->Valuate(35.0);
  ASSERT_EQ(1, history.End("both"));
  // An observer's reference lets the test see the count; the host's own goes now.
  gone->AddRef();
  EXPECT_EQ(3u, gone->GetRefCount());
  gone->Release();
  ASSERT_EQ(S_OK, history.Undo(said));
  EXPECT_EQ(1.0, gone->ValueAsDouble());
  EXPECT_EQ(30.0, angle->ValueAsDouble());
  // Forget drops it from the steps: the angle's part of the step stays.
  history.Forget(gone);
  EXPECT_EQ(1u, gone->GetRefCount());
  ASSERT_EQ(S_OK, history.Redo(said));
  EXPECT_EQ(1.0, gone->ValueAsDouble());
  EXPECT_EQ(35.0, angle->ValueAsDouble());
  gone->Release();

  // A step left with no parameter goes, and a history destroyed with steps releases what it held.
  QORKnowledgeParm* alone = new QORKnowledgeParm("Alone", QORKnowledgeParm::Real, 1.0);
  {
    QORParmHistory local;
    ASSERT_EQ(S_OK, local.Begin({alone}));
    alone->Valuate(5.0);
    ASSERT_EQ(1, local.End("alone"));
    local.Forget(alone);
    EXPECT_EQ(0, local.GetUndoCount());
    ASSERT_EQ(S_OK, local.Begin({alone, alone, nullptr}));
    alone->Valuate(6.0);
    ASSERT_EQ(1, local.End("again"));
    EXPECT_EQ(2u, alone->GetRefCount());
  }
  EXPECT_EQ(1u, alone->GetRefCount());
  alone->Release();
}

TEST_F(ParmHistory, CapacityDropsTheOldestSteps)
{
  history.SetCapacity(2);
  Drag(40.0, "first");
  Drag(50.0, "second");
  Drag(60.0, "third");
  EXPECT_EQ(2, history.GetUndoCount());
  ASSERT_EQ(S_OK, history.Undo(said));
  ASSERT_EQ(S_OK, history.Undo(said));
  EXPECT_EQ("second", said);
  EXPECT_EQ(40.0, angle->ValueAsDouble());
  EXPECT_EQ(E_FAIL, history.Undo(said));
}
