#include "framework/QORManipulatorContract.h"

#include <algorithm>
#include <type_traits>

TYPED_TEST_SUITE(QORManipulatorContract, QORBothManipulators, QORManipulatorNames);

// A copy would share the frames, the ruler, the animation and the subscriptions with its source.
static_assert(!std::is_copy_constructible<QORSurfacicRotator>::value, "rotators are not copyable");
static_assert(!std::is_copy_assignable<QORSurfacicRotator>::value, "rotators are not copyable");
static_assert(!std::is_copy_constructible<QORSurfacicTranslator>::value, "translators are not copyable");
static_assert(!std::is_copy_assignable<QORSurfacicTranslator>::value, "translators are not copyable");

// A host may end its session (editor and interactive set) before its manipulators. The manipulator then finds
// its set gone and leaves it alone, whatever it is asked afterwards; the sanitizer build catches a touch of the
// freed set.
TYPED_TEST(QORManipulatorContract, SessionEndedBeforeTheManipulator)
{
  typedef TypeParam T;
  struct Row
  {
    const char* What;
    bool Refresh; // asked to redraw after the session went
    bool Request; // ended with RequestDelayedDestruction rather than only released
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
    this->_Mouse->MoveTo(2.f, 2.f);
    this->_Mouse->MoveTo(x, y);
    this->Tick(0.01);
    ASSERT_NE(T::Probe::Animation(this->_M), nullptr);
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
      if (row.Parameter) this->ValueParm()->SetLocked(locked);
      else T::SetLockMode(this->_M, T::ValueTarget, locked);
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

// Each handle with a lock, locked from each source: the handle then does nothing and tells nothing; its menu's
// lock item shows the unlock text and is active only for the user's own lock, which choosing it lifts (a free
// handle's item shows the lock text, and choosing it is the user's lock); lifting the source unlocks; the menu
// leaves the manipulator unlit.
TYPED_TEST(QORManipulatorContract, LockItemAndHandleFollowTheSourceOfTheLock)
{
  typedef TypeParam T;
  enum Source { None, Program, User, Parameter };
  const char* const names[] = {"free", "program", "user", "parameter"};
  for (const QORContractHandle& handle : T::Handles())
  {
    if (!handle.Target) continue;
    for (Source from : {None, Program, User, Parameter})
    {
      SCOPED_TRACE(testing::Message() << handle.Name << ", " << names[from]);
      this->Build();
      QORKnowledgeParm* parm = this->_Parms[static_cast<size_t>(handle.LockingParm)];
      if (from == Program) T::SetLockMode(this->_M, handle.Target, 1);
      if (from == Parameter) parm->SetLocked(1);
      if (from == User)
      {
        QORDialog* item = this->OpenMenu(handle.Slot, handle.MenuItem);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->GetTitle().Std(), this->Text("QORSurfacicManipulator.CtxLock"));
        EXPECT_NE(item->GetSensitivity(), QORDialog::Inactive);
        EXPECT_EQ(this->_Mouse->ChooseMenuItem(handle.MenuItem), S_OK);
      }
      const bool locked = from != None;
      EXPECT_EQ(T::Probe::Locked(this->_M, handle.Target), locked ? 1 : 0);
      EXPECT_EQ(T::Probe::UserLock(this->_M, handle.Target), from == User ? 1 : 0);

      if (locked)
      {
        this->_Father->Clear();
        const std::vector<double> before = this->ParmValues();
        ASSERT_TRUE(this->Use(handle));
        EXPECT_EQ(this->ParmValues(), before);
        EXPECT_TRUE(this->_Father->Received().empty());
      }

      QORDialog* item = this->OpenMenu(handle.Slot, handle.MenuItem);
      ASSERT_NE(item, nullptr);
      EXPECT_EQ(item->GetTitle().Std(),
                this->Text(locked ? "QORSurfacicManipulator.CtxUnlock" : "QORSurfacicManipulator.CtxLock"));
      const bool active = from == None || from == User;
      EXPECT_EQ(item->GetSensitivity() == QORDialog::Inactive, !active);
      if (active)
      {
        // Choosing the item toggles the user's own lock.
        EXPECT_EQ(this->_Mouse->ChooseMenuItem(handle.MenuItem), S_OK);
        EXPECT_EQ(T::Probe::Locked(this->_M, handle.Target), locked ? 0 : 1);
        EXPECT_EQ(T::Probe::UserLock(this->_M, handle.Target), locked ? 0 : 1);
      }
      else
      {
        EXPECT_EQ(this->_Mouse->ChooseMenuItem(handle.MenuItem), E_FAIL);
        this->_Mouse->CloseMenu();
      }
      EXPECT_EQ(this->_Mouse->GetOpenMenu(), nullptr);
      EXPECT_EQ(T::Probe::Highlighted(this->_M), 0);
      if (from == Program) T::SetLockMode(this->_M, handle.Target, 0);
      if (from == Parameter) parm->SetLocked(0);
      if (from != None)
      {
        EXPECT_EQ(T::Probe::Locked(this->_M, handle.Target), 0);
      }
      this->EndScene();
    }
  }
}

// The lock in effect holds while any source holds it, the program, the user or the parameter, and lifts only once
// none does.
TYPED_TEST(QORManipulatorContract, LockSourcesCombine)
{
  typedef TypeParam T;
  this->Build();
  struct Step
  {
    const char* What;
    int Source; // 0 program, 1 user, 2 parameter
    unsigned char Lock;
    unsigned char Effective;
  } steps[] = {
    {"program locks", 0, 1, 1},
    {"parameter locks too", 2, 1, 1},
    {"program lifts, parameter holds", 0, 0, 1},
    {"parameter lifts", 2, 0, 0},
    {"user locks", 1, 1, 1},
    {"program lifts what it did not set", 0, 0, 1},
    {"user lifts", 1, 0, 0},
    {"program locks again", 0, 1, 1},
    {"user locks under it", 1, 1, 1},
    {"user lifts, program holds", 1, 0, 1},
    {"program lifts last", 0, 0, 0},
  };
  for (const Step& s : steps)
  {
    SCOPED_TRACE(s.What);
    if (s.Source == 0) T::SetLockMode(this->_M, T::ValueTarget, s.Lock);
    if (s.Source == 1) T::Probe::SetUserLockMode(this->_M, T::ValueTarget, s.Lock);
    if (s.Source == 2) this->ValueParm()->SetLocked(s.Lock);
    EXPECT_EQ(T::Probe::Locked(this->_M, T::ValueTarget), s.Effective);
  }
}

// The user's lock waits for the next redraw (the menu's end brings it); the program's redraws at once.
TYPED_TEST(QORManipulatorContract, ProgramLockRedrawsUserLockWaits)
{
  typedef TypeParam T;
  this->Build();
  QORISO* iso = this->_Session->GetEditor().GetISO();
  iso->TakeUpdateCount();
  T::Probe::SetUserLockMode(this->_M, T::InvertTarget, 1);
  EXPECT_EQ(T::Probe::Locked(this->_M, T::InvertTarget), 1);
  EXPECT_EQ(iso->TakeUpdateCount(), 0);
  T::SetLockMode(this->_M, T::ValueTarget, 1);
  EXPECT_EQ(T::Probe::Locked(this->_M, T::ValueTarget), 1);
  EXPECT_GT(iso->TakeUpdateCount(), 0);
}

// A lock target outside the enumeration is ignored, from the program and the user alike; the fixed underlying
// type makes any int a valid value of it (without one, 7 or -1 would be undefined behaviour, which the sanitizer
// build reports).
TYPED_TEST(QORManipulatorContract, LockTargetsOutsideTheEnumerationAreIgnored)
{
  typedef TypeParam T;
  typedef typename T::Manip::QORSurfacicManipType Type;
  static_assert(std::is_same<typename std::underlying_type<Type>::type, int>::value, "the lock targets take any int");
  this->Build();
  std::vector<int> outsides = {0, 4, 7, -1, 1 << 20};
  const std::vector<QORContractHandle> handles = T::Handles();
  if (std::none_of(handles.begin(), handles.end(), [](const QORContractHandle& h) { return h.Target == 3; }))
    outsides.push_back(3);
  for (int outside : outsides)
  {
    SCOPED_TRACE(outside);
    EXPECT_EQ(this->_M->SetLockMode(static_cast<Type>(outside), 1), S_OK);
    T::Probe::SetUserLockMode(this->_M, outside, 1);
    for (const QORContractHandle& handle : handles)
    {
      if (!handle.Target) continue;
      EXPECT_EQ(T::Probe::Locked(this->_M, handle.Target), 0) << handle.Name;
    }
  }
}

namespace
{
// Ends its manipulator from inside the first notification it receives, as a command that finishes on a change.
class QOREndingFather : public QORTestFather
{
public:
  QORCommand* Victim = nullptr;
  void AnalyseNotification(QORCommand* sender, QORNotification* notification) override
  {
    const size_t before = Received().size();
    QORTestFather::AnalyseNotification(sender, notification);
    // The host's own interaction events pass up here too: only the manipulator's notifications count.
    if (!Victim || Received().size() == before) return;
    QORCommand* victim = Victim;
    Victim = nullptr;
    victim->RequestDelayedDestruction();
    victim->Release();
  }
};
} // namespace

// Ended by its father from inside its own notification, in the middle of a drag or of a click: it tells nothing
// after the notification under way, leaves the scene, and the mouse finishes its gesture without reaching it.
TYPED_TEST(QORManipulatorContract, FatherEndsItInsideItsOwnNotification)
{
  typedef TypeParam T;
  for (const QORContractHandle& handle : T::Handles())
  {
    if (handle.Slot == T::LabelSlot) continue;
    SCOPED_TRACE(handle.Name);
    this->Build();
    QOREndingFather* father = new QOREndingFather();
    std::vector<QORKnowledgeParm*> parms;
    typename T::Manip* ended = T::Make(father, 30.0, 0.0, parms);
    father->Victim = ended;
    // The new manipulator is the one the tests find and drive; the fixture's own goes first.
    this->Detach();
    this->_M = ended;
    float x = 0, y = 0;
    ASSERT_TRUE(this->PixelOf(handle.Slot, x, y));
    this->_M = nullptr;
    this->_Mouse->MoveTo(x, y);
    this->_Mouse->Press(x, y);
    if (handle.Drags)
    {
      this->_Mouse->MoveTo(x + 20.f, y - 10.f);
      this->_Mouse->MoveTo(x + 40.f, y - 20.f);
      this->_Mouse->MoveTo(x + 60.f, y - 30.f);
    }
    this->_Mouse->Release(x + (handle.Drags ? 60.f : 0.f), y - (handle.Drags ? 30.f : 0.f));
    QORHostIdle::ProcessDelayedDestructions();
    EXPECT_EQ(father->Victim, nullptr);
    // Only what was under way when it ended: nothing after.
    EXPECT_EQ(father->Received().size(), 1u);
    EXPECT_EQ(this->_Session->GetEditor().GetISO()->GetElementCount(), 0);
    father->Release();
    for (QORKnowledgeParm* p : parms) p->Release();
    this->EndScene();
  }
}

// Ended while the menu of one of its handles is open: the menu's items went with it, so choosing one or closing
// the menu reaches nothing that is gone, and the parameters are no longer followed.
TYPED_TEST(QORManipulatorContract, EndedWithAnOpenContextMenu)
{
  typedef TypeParam T;
  for (const QORContractHandle& handle : T::Handles())
  {
    SCOPED_TRACE(handle.Name);
    this->Build();
    ASSERT_NE(this->OpenMenu(handle.Slot, handle.MenuItem), nullptr);
    this->Detach();
    this->_Mouse->ChooseMenuItem(handle.MenuItem);
    this->_Mouse->CloseMenu();
    QORHostIdle::ProcessDelayedDestructions();
    EXPECT_EQ(this->_Mouse->GetOpenMenu(), nullptr);
    EXPECT_TRUE(this->_Father->Received().empty());
    for (size_t i = 0; i < this->_Parms.size(); i++) EXPECT_EQ(this->Subscriptions(this->_Parms[i]), 0) << i;
    this->EndScene();
  }
}

// Ended by its father in the middle of a drag: the rest of the drag reaches nothing and tells nothing, the mouse
// lets go at the release, and the parameter keeps the last value the drag wrote.
TYPED_TEST(QORManipulatorContract, EndedWhileADragIsUnderWay)
{
  typedef TypeParam T;
  this->Build();
  float x = 0, y = 0;
  ASSERT_TRUE(this->Press(T::ValueSlot, x, y));
  this->MoveBy(8.0, 2, x, y);
  ASSERT_NE(this->_Mouse->GetDragged(), nullptr);
  const double written = this->ValueParm()->ValueAsDouble();
  EXPECT_NE(written, 30.0);
  this->_Father->Clear();
  this->Detach();
  this->MoveBy(8.0, 2, x, y);
  this->_Mouse->Release(x, y);
  EXPECT_EQ(this->_Mouse->GetDragged(), nullptr);
  EXPECT_TRUE(this->_Father->Received().empty());
  EXPECT_DOUBLE_EQ(this->ValueParm()->ValueAsDouble(), written);
}

// Ended, by its father or by its last release alone, it leaves the scene and every subscription it made: the
// parameters, the viewer and the animations go on without calling into it, and its father hears nothing more.
TYPED_TEST(QORManipulatorContract, EndingLeavesNoSubscriptionBehind)
{
  typedef TypeParam T;
  for (bool request : {true, false})
  {
    SCOPED_TRACE(request ? "ended by its father" : "released without the request");
    this->Build();
    QORViewer* viewer = this->Viewer();
    const int viewerBefore = this->ViewerSubscriptions(viewer);
    EXPECT_EQ(viewerBefore, 1) << "one subscription made at construction";
    for (size_t i = 0; i < this->_Parms.size(); i++) EXPECT_EQ(this->Subscriptions(this->_Parms[i]), 2) << i;
    QORISO* iso = this->_Session->GetEditor().GetISO();
    const int elements = iso->GetElementCount();
    // Everything it can own besides its frames: a ruler (a drag) and a running animation (a hover).
    ASSERT_TRUE(this->DragBy(T::ValueSlot, 10.0));
    float x = 0, y = 0;
    ASSERT_TRUE(this->PixelOf(T::ValueSlot, x, y));
    this->_Mouse->MoveTo(2.f, 2.f);
    this->_Mouse->MoveTo(x, y);
    this->Tick(0.01);
    ASSERT_NE(T::Probe::Animation(this->_M), nullptr);
    ASSERT_EQ(this->Viz()->GetAnimationCount(), 1);
    this->_Mouse.reset();
    this->_Father->Clear();

    if (request) this->_M->RequestDelayedDestruction();
    this->_M->Release();
    this->_M = nullptr;
    QORHostIdle::ProcessDelayedDestructions();
    for (size_t i = 0; i < this->_Parms.size(); i++) EXPECT_EQ(this->Subscriptions(this->_Parms[i]), 0) << i;
    EXPECT_EQ(this->ViewerSubscriptions(viewer), viewerBefore - 1);
    EXPECT_EQ(iso->GetElementCount(), elements - 1);
    // Ended, the animation leaves the viewer at its next tick.
    this->Tick(0.1);
    EXPECT_EQ(this->Viz()->GetAnimationCount(), 0);

    for (QORKnowledgeParm* p : this->_Parms) p->Valuate(-0.5);
    this->ValueParm()->SetLocked(1);
    viewer->EndViewpointManipulation();
    this->Tick(0.5);
    EXPECT_TRUE(this->_Father->Received().empty());
    this->EndScene();
  }
}

// The viewer subscription is made on the viewer current at construction and ended there, even once another
// viewer (or none) is current, or once the viewer left the window; without a current viewer nothing is
// subscribed.
TYPED_TEST(QORManipulatorContract, ViewerSubscriptionEndsWhereItWasMade)
{
  struct Row
  {
    const char* What;
    bool NoneAtConstruction; // no current viewer while it is built
    bool NoneAtTheEnd;       // no current viewer when it ends
    bool WindowLosesViewer;  // the window's viewer taken away before it ends
  } rows[] = {{"current throughout", false, false, false},
              {"no longer current at the end", false, true, false},
              {"gone from the window and current list first", false, true, true},
              {"no current viewer at construction", true, false, false}};
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.What);
    this->Build();
    QORViewer* viewer = this->Viewer();
    this->Detach();
    const int before = this->ViewerSubscriptions(viewer);
    if (row.NoneAtConstruction) QORViewer::SetCurrentViewer(nullptr);
    this->_M = TypeParam::Make(this->_Father, 30.0, 0.0, this->_Parms);
    QORViewer::SetCurrentViewer(viewer);
    EXPECT_EQ(this->ViewerSubscriptions(viewer), before + (row.NoneAtConstruction ? 0 : 1));
    if (row.WindowLosesViewer) this->_Session->RemoveWindowViewer();
    if (row.NoneAtTheEnd) QORViewer::SetCurrentViewer(nullptr);
    this->Detach();
    QORViewer::SetCurrentViewer(viewer);
    EXPECT_EQ(this->ViewerSubscriptions(viewer), before);
    viewer->EndViewpointManipulation();
    EXPECT_TRUE(this->_Father->Received().empty());
    this->EndScene();
  }
}

// The cursor over each handle in turn lights the manipulator up (its fixed piece and its label in the highlight
// colour) and plays that handle's own frames beside the cursor, the previous animation ended; the label lights up
// without an animation; leaving puts everything back.
TYPED_TEST(QORManipulatorContract, HoverHighlightsAndAnimatesEachHandle)
{
  typedef TypeParam T;
  const unsigned int HighlightColour = 251u, Plain = 241u;
  this->Build(60.0);
  QOR3DRep* piece = T::Probe::Piece(this->_M);
  QOR3DRep* label = this->Handle(T::LabelSlot)->GetRep();
  EXPECT_EQ(this->ColourOf(piece), Plain);
  QORVisuAnimationWeakRef* previous = nullptr;
  for (const QORContractHandle& handle : T::Handles())
  {
    SCOPED_TRACE(handle.Name);
    float x = 0, y = 0;
    ASSERT_TRUE(this->PixelOf(handle.Slot, x, y));
    this->_Mouse->MoveTo(x, y);
    this->Tick(0.05);
    EXPECT_EQ(T::Probe::Highlighted(this->_M), 1);
    EXPECT_EQ(this->ColourOf(piece), HighlightColour);
    EXPECT_EQ(this->ColourOf(label), HighlightColour);
    if (previous)
    {
      EXPECT_EQ(previous->GetAnimation(), nullptr) << "the previous animation still runs";
      previous->Release();
      previous = nullptr;
    }
    QORVisuAnimationWeakRef* current = T::Probe::Animation(this->_M);
    if (!handle.Frames)
    {
      EXPECT_EQ(current, nullptr);
      EXPECT_EQ(this->Viz()->GetAnimationCount(), 0);
      continue;
    }
    ASSERT_NE(current, nullptr);
    QORSurfacicManipAnimation* animation = dynamic_cast<QORSurfacicManipAnimation*>(current->GetAnimation());
    ASSERT_NE(animation, nullptr);
    ASSERT_EQ(animation->GetNbFrames(), handle.Frames);
    // The handle's own frames, every one found, shown without a copy.
    QORPixelImage** frames = T::Probe::Frames(this->_M, handle.Slot);
    ASSERT_NE(frames, nullptr);
    for (int k = 0; k < handle.Frames; k++)
    {
      EXPECT_NE(animation->GetFrame(k), nullptr) << k;
      EXPECT_EQ(animation->GetFrame(k), frames[k]) << k;
    }
    EXPECT_EQ(this->Viz()->GetAnimationCount(), 1);
    previous = current;
    previous->AddRef();
  }
  if (previous) previous->Release();

  this->_Mouse->MoveTo(2.f, 2.f);
  EXPECT_EQ(T::Probe::Highlighted(this->_M), 0);
  EXPECT_EQ(this->ColourOf(piece), Plain);
  this->Tick(1.0);
  EXPECT_EQ(this->Viz()->GetAnimationCount(), 0);
}

// Pressing a handle ends its animation; the release leaves the manipulator unlit.
TYPED_TEST(QORManipulatorContract, PressingAHandleEndsItsAnimation)
{
  typedef TypeParam T;
  this->Build();
  float x = 0, y = 0;
  ASSERT_TRUE(this->PixelOf(T::ValueSlot, x, y));
  this->_Mouse->MoveTo(2.f, 2.f);
  this->_Mouse->MoveTo(x, y);
  ASSERT_NE(T::Probe::Animation(this->_M), nullptr);
  this->_Mouse->Press(x, y);
  EXPECT_EQ(T::Probe::Animation(this->_M), nullptr);
  this->_Mouse->Release(x, y);
  EXPECT_EQ(T::Probe::Highlighted(this->_M), 0);
}

// Ended twice, then called by its father and its parameters: the second request finds nothing left to release,
// and the late calls and events neither notify the father nor bring back a piece, a handle or a subscription.
TYPED_TEST(QORManipulatorContract, SecondRequestAndLateCallsDoNothing)
{
  typedef TypeParam T;
  this->Build();
  QORViewer* viewer = this->Viewer();
  // Everything it can own besides its frames: a ruler (a drag) and a running animation (a hover).
  ASSERT_TRUE(this->DragBy(T::ValueSlot, 10.0));
  ASSERT_NE(this->Ruler(), nullptr);
  float x = 0, y = 0;
  ASSERT_TRUE(this->PixelOf(T::ValueSlot, x, y));
  this->_Mouse->MoveTo(2.f, 2.f);
  this->_Mouse->MoveTo(x, y);
  ASSERT_NE(T::Probe::Animation(this->_M), nullptr);
  this->_Father->Clear();

  for (int request = 0; request < 2; request++)
  {
    SCOPED_TRACE(request == 0 ? "first request" : "second request");
    this->_M->RequestDelayedDestruction();
    EXPECT_EQ(this->Ruler(), nullptr);
    EXPECT_EQ(T::Probe::Animation(this->_M), nullptr);
    for (const QORContractHandle& handle : T::Handles())
      EXPECT_EQ(T::Probe::Frames(this->_M, handle.Slot), nullptr) << handle.Name;
    for (int slot = 0; slot < T::SlotCount; slot++) EXPECT_EQ(this->Handle(slot), nullptr) << slot;
    EXPECT_EQ(this->ViewerSubscriptions(viewer), 0);
    EXPECT_EQ(this->_Session->GetEditor().GetISO()->GetElementCount(), 0);
  }

  T::LateCalls(this->_M);
  T::SetLockMode(this->_M, T::ValueTarget, 1);
  for (QORKnowledgeParm* p : this->_Parms) p->Valuate(-1.0);
  viewer->EndViewpointManipulation();
  EXPECT_TRUE(this->_Father->Received().empty());
  for (size_t i = 0; i < this->_Parms.size(); i++) EXPECT_EQ(this->Subscriptions(this->_Parms[i]), 0) << i;
  EXPECT_EQ(this->ViewerSubscriptions(viewer), 0);
  for (int slot = 0; slot < T::SlotCount; slot++) EXPECT_EQ(T::Probe::ManipRep(this->_M, slot), nullptr) << slot;
  EXPECT_EQ(T::Probe::Piece(this->_M), nullptr);
  EXPECT_EQ(this->_Session->GetEditor().GetISO()->GetElementCount(), 0);
}
