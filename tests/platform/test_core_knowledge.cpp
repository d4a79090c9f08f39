/*
 * Tests a reference-counted parameter: its display text, the values it refuses or clamps, its two
 * locks, the events it publishes and the views through which clients reach it. A parameter starts
 * with one reference, which the test drops at its end, and handles add their own for as long as
 * they hold it. Changes by value, by lock or through the value entry end in the same pair of
 * events, which a watcher command records in order. The value entry's provider is static, so the
 * tests that install one clear it before they finish.
 */
#include "knowledge/QORKnowledge.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Subscribes to both change events of a parameter, as the manipulators do, and records what it saw.
class QORParmWatcher : public QORCommand
{
public:
  QORParmWatcher() : QORCommand(nullptr, "watcher") {}
  void Watch(QORIParmEvents* events)
  {
    // Both events lead to the same method, so one change calls it twice and only the event name
    // tells the calls apart.
    AddCallback(events->GetPublisher(), events->GetChangeEventName(), Method(), nullptr);
    AddCallback(events->GetPublisher(), events->GetStateChangeEventName(), Method(), nullptr);
  }
  void OnChange(const char* event, void*, QORNotification* notification, void*, int)
  {
    // Recording comes before the action, because an action may read the latest notification from
    // the list.
    Events.push_back(event);
    Notifications.push_back(notification);
    if (Action)
    {
      // Runs a copy, since an action may clear Action from inside itself.
      auto a = Action;
      a();
    }
  }
  static QOREventMethod Method() { return static_cast<QOREventMethod>(&QORParmWatcher::OnChange); }
  std::vector<std::string> Events;
  // No reference is taken here. The pointers serve to compare addresses and may be used otherwise
  // only when a test has taken its own reference.
  std::vector<QORNotification*> Notifications;
  std::function<void()> Action;
};

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
} // namespace

TEST(KnowledgeParm, DisplayTextCarriesTheUnitOfItsKind)
{
  // Trailing zeros are dropped, negative zero loses its sign, a long fraction is cut to six digits
  // and a plain real has no unit.
  struct
  {
    QORKnowledgeParm::Kind kind;
    double value;
    const char* text;
  } cases[] = {
    {QORKnowledgeParm::Angle, 30.0, "30deg"},          {QORKnowledgeParm::Angle, -12.25, "-12.25deg"},
    {QORKnowledgeParm::Length, 12.5, "12.5mm"},        {QORKnowledgeParm::Length, -0.0, "0mm"},
    {QORKnowledgeParm::Real, 0.333333333, "0.333333"},
  };
  for (const auto& c : cases)
  {
    QORKnowledgeParm* p = new QORKnowledgeParm("p", c.kind, c.value);
    EXPECT_EQ(p->GetValueAsText(), c.text) << c.text;
    p->Release();
  }
}

// The text is kept from one call to the next: it must follow every value written since.
TEST(KnowledgeParm, DisplayTextFollowsTheValue)
{
  QORKnowledgeParm* p = new QORKnowledgeParm("p", QORKnowledgeParm::Angle, 30.0);
  EXPECT_EQ(p->GetValueAsText(), "30deg");
  // Reading again without a change must give the same text. The later return to 30 must also
  // replace the text kept for -12.25.
  EXPECT_EQ(p->GetValueAsText(), "30deg");
  ASSERT_EQ(p->Valuate(-12.25), S_OK);
  EXPECT_EQ(p->GetValueAsText(), "-12.25deg");
  ASSERT_EQ(p->Valuate(30.0), S_OK);
  EXPECT_EQ(p->GetValueAsText(), "30deg");
  p->Release();
}

TEST(KnowledgeParm, ValuateRefusesLockedAndNonFiniteValues)
{
  QORKnowledgeParm* p = new QORKnowledgeParm("Length", QORKnowledgeParm::Length, 10.0);
  // The cast picks the parameter interface, and the handle then asks it for the stored view. The
  // inner handle is a temporary whose reference ends with this statement.
  QORIParmAsStored_var stored(QORIUbrParm_var(static_cast<QORIUbrParm*>(p)));
  ASSERT_FALSE(!stored);
  EXPECT_EQ(stored->Valuate(kNaN), E_FAIL);
  EXPECT_EQ(stored->Valuate(kInf), E_FAIL);
  EXPECT_EQ(stored->Valuate(20.0), S_OK);
  p->SetLocked(1);
  EXPECT_EQ(stored->Valuate(30.0), E_FAIL);
  EXPECT_DOUBLE_EQ(stored->ValueAsDouble(), 20.0);
  // Only the accepted 20.0 is counted: the NaN, the infinity and the write under lock are not.
  EXPECT_EQ(p->GetValuateCount(), 1);
  stored.Release();
  p->Release();
}

TEST(KnowledgeParm, CheckValueClampsAndAnswersWhetherTheValueDiffers)
{
  // CheckValue both stores and answers, where nonzero means that the held value is not the
  // proposed one. With the range 0 to 100, proposing 150 stores 100 and answers nonzero, while
  // proposing 60 under lock keeps 40 and also answers nonzero.
  struct
  {
    double proposed;
    unsigned char locked;
    int answer;
    double held;
  } cases[] = {
    {50.0, 0, 0, 50.0},   // in range: held as proposed
    {150.0, 0, 1, 100.0}, // above: clamped to the maximum
    {-5.0, 0, 1, 0.0},    // below: clamped to the minimum
    {100.0, 0, 0, 100.0}, // on the bound
    {kNaN, 0, 1, 40.0},   // cannot be held: the old value stays
    {60.0, 1, 1, 40.0},   // locked: the old value stays
  };
  for (const auto& c : cases)
  {
    QORKnowledgeParm* p = new QORKnowledgeParm("Angle", QORKnowledgeParm::Angle, 40.0);
    p->SetRange(0.0, 100.0);
    p->SetLocked(c.locked);
    QORIParmManipulator* m = p->GetManipulator();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->CheckValue(c.proposed, QORIUbrMagnitude_var()) != 0, c.answer != 0) << c.proposed;
    EXPECT_DOUBLE_EQ(p->ValueAsDouble(), c.held) << c.proposed;
    p->Release();
  }
}

TEST(KnowledgeParm, SettingsAndCurrentValueCanBeAbsent)
{
  QORKnowledgeParm* p = new QORKnowledgeParm("X", QORKnowledgeParm::Real, 0.5);
  p->SetStep(5.0);
  EXPECT_DOUBLE_EQ(p->GetManipulator()->GetStep(), 5.0);
  p->SetStep(kNaN);
  // A NaN step is held as 0. It neither reaches the client nor leaves the earlier 5 in place.
  EXPECT_DOUBLE_EQ(p->GetManipulator()->GetStep(), 0.0);
  ASSERT_NE(p->GetCurrentValue(), nullptr);
  EXPECT_DOUBLE_EQ(p->GetCurrentValue()->AsReal(), 0.5);
  p->SetManipulable(0);
  p->SetHasCurrentValue(0);
  // A client must test both pointers, since either can be null on a valid parameter.
  EXPECT_EQ(p->GetManipulator(), nullptr);
  EXPECT_EQ(p->GetCurrentValue(), nullptr);
  p->Release();
}

TEST(KnowledgeParm, BothEventsFollowEveryChangeOfValueOrLock)
{
  QORKnowledgeParm* p = new QORKnowledgeParm("Angle", QORKnowledgeParm::Angle, 0.0);
  QORParmWatcher w;
  QORIParmEvents_var events(QORIUbrParm_var(static_cast<QORIUbrParm*>(p)));
  ASSERT_FALSE(!events);
  w.Watch(events.Get());
  // The order counts too: the value event comes before the state event, even when only a lock has
  // changed.
  const std::vector<std::string> both{"QORParmValueChanged", "QORParmStateChanged"};

  p->Valuate(10.0);
  EXPECT_EQ(w.Events, both);
  w.Events.clear();
  p->Valuate(10.0); // same value: no change, no event
  EXPECT_TRUE(w.Events.empty());
  p->SetLocked(1);
  EXPECT_EQ(w.Events, both);
  w.Events.clear();
  p->SetLocked(0);
  p->SetRange(0.0, 5.0);
  p->CheckValue(10.0, QORIUbrMagnitude_var()); // clamping changes the value
  // Two events come from the unlock and two from the value going from 10 to 5.
  EXPECT_EQ(w.Events.size(), 4u);
  w.Events.clear();
  p->SetContextLock(1); // the second lock answer changes
  EXPECT_EQ(w.Events, both);
  // Each event was subscribed separately, so each has to be removed separately.
  w.RemoveCallbacksOn(events->GetPublisher(), events->GetChangeEventName(), nullptr);
  w.RemoveCallbacksOn(events->GetPublisher(), events->GetStateChangeEventName(), nullptr);
  w.Events.clear();
  // The held value is 5, so 1.0 is a real change, and the silence shows that the subscriptions are
  // gone.
  p->Valuate(1.0);
  EXPECT_TRUE(w.Events.empty());
  events.Release();
  p->Release();
}

// A change reuses the last change's notification while nobody else holds it; one a subscriber keeps is not
// handed out again.
TEST(KnowledgeParm, AChangeKeptByASubscriberIsNotReused)
{
  QORKnowledgeParm* p = new QORKnowledgeParm("Angle", QORKnowledgeParm::Angle, 0.0);
  QORParmWatcher w;
  w.Watch(p);
  QORNotification* kept = nullptr;
  p->Valuate(1.0);
  p->Valuate(2.0);
  // Runs for both events of a change. The early return keeps it to a single added reference, which
  // the one Release at the end balances.
  w.Action = [&] {
    if (kept) return;
    kept = w.Notifications.back();
    kept->AddRef();
  };
  p->Valuate(3.0);
  w.Action = nullptr;
  p->Valuate(4.0);
  // Four changes with two events each: entries 0 and 1 belong to 1.0, 2 and 3 to 2.0, 4 and 5 to
  // 3.0, and 6 and 7 to 4.0.
  ASSERT_EQ(8u, w.Notifications.size());
  EXPECT_EQ(w.Notifications[0], w.Notifications[1]) << "both events of one change carry one notification";
  EXPECT_EQ(w.Notifications[0], w.Notifications[2]) << "nobody held it: reused";
  EXPECT_EQ(kept, w.Notifications[4]);
  EXPECT_NE(kept, w.Notifications[6]) << "kept by a subscriber: the next change gets its own";
  EXPECT_EQ(1ul, kept->GetRefCount()) << "the parameter let go of it: the subscriber holds the only reference";
  kept->Release();
  p->Release();
}

TEST(KnowledgeParm, ParameterReleasedInsideItsOwnChangeEventIsSafe)
{
  // Each way of changing the parameter, with the last reference dropped by a subscriber mid-publication.
  std::function<void(QORKnowledgeParm*)> changes[] = {
    [](QORKnowledgeParm* p) { p->Valuate(3.0); },
    [](QORKnowledgeParm* p) { p->CheckValue(80.0, QORIUbrMagnitude_var()); },
    [](QORKnowledgeParm* p) { p->SetLocked(1); },
    [](QORKnowledgeParm* p) { p->Activate(nullptr); },
  };
  // Activate takes its value from here. 7.0 lies within the range and differs from the starting 0,
  // so it counts as a change and publishes.
  QORValueEntry::SetProvider([](QORKnowledgeParm&, double& value) {
    value = 7.0;
    return true;
  });
  for (auto& change : changes)
  {
    QORKnowledgeParm* p = new QORKnowledgeParm("Length", QORKnowledgeParm::Length, 0.0);
    p->SetRange(0.0, 50.0);
    QORParmWatcher w;
    w.Watch(p);
    w.Action = [&] {
      // Cleared first because the second event of the same change calls the watcher again, and
      // another Release would drop a reference the test does not own.
      w.Action = nullptr;
      p->Release();
    };
    change(p);
    // The reference goes during the first event, yet the second must still arrive, so the
    // parameter has to outlive its own publication. After the change, p must not be used here.
    EXPECT_EQ(w.Events.size(), 2u);
  }
  QORValueEntry::ClearProvider();
}

TEST(KnowledgeParm, SecondLockFollowsTheLockUnlessSetApart)
{
  QORKnowledgeParm* p = new QORKnowledgeParm("Z", QORKnowledgeParm::Real, 0.0);
  // A context of -1 makes the second lock follow the first, while 0 or 1 fixes it whatever the
  // first says. The rows share one parameter, so each sets both values.
  struct
  {
    unsigned char locked;
    int context;
    unsigned char expected;
  } cases[] = {
    {0, -1, 0},
    {1, -1, 1},
    {1, 0, 0},
    {0, 1, 1},
  };
  for (const auto& c : cases)
  {
    p->SetLocked(c.locked);
    p->SetContextLock(c.context);
    EXPECT_EQ(p->IsLocked(), c.locked);
    EXPECT_EQ(p->IsContextLocked(), c.expected);
  }
  p->Release();
}

TEST(KnowledgeHandles, CastsAndNullTests)
{
  QORKnowledgeParm* p = new QORKnowledgeParm("Angle", QORKnowledgeParm::Angle, 0.0);
  QORIUbrParm_var parm(static_cast<QORIUbrParm*>(p));
  EXPECT_EQ(p->GetRefCount(), 2u);
  QORIParmAsStored_var stored(parm);
  QORIParmEvents_var events(parm);
  QORIEdit_var edit(parm);
  EXPECT_TRUE(stored && events && edit);
  // One reference from creation, one from parm and one from each of the three views.
  EXPECT_EQ(p->GetRefCount(), 5u);
  QORIParmDictionary_var notOffered(parm);
  // A view that the object does not offer leaves the handle null instead of failing.
  EXPECT_TRUE(!notOffered);
  // Assignment across views, and back to the parameter view.
  QORIUbrParm_var again;
  EXPECT_TRUE(!again);
  // Assignment asks the stored view for the parameter view, which must come back as the same
  // pointer.
  again = stored;
  EXPECT_EQ(again.Get(), parm.Get());
  // The extra parentheses matter: without them this line would declare a function instead of a
  // handle.
  QORIParmAsStored_var fromNull((QORIUbrParm_var()));
  EXPECT_TRUE(!fromNull);
  stored.Release();
  events.Release();
  edit.Release();
  again.Release();
  // The three views and again have let go, which leaves the creation reference and parm.
  EXPECT_EQ(p->GetRefCount(), 2u);

  p->WithholdView(QORIEdit::ViewName());
  QORIEdit_var withheld(parm);
  EXPECT_TRUE(!withheld);
  parm.Release();
  EXPECT_EQ(p->GetRefCount(), 1u);
  p->Release();
}

TEST(KnowledgeHandles, TypesComparedByIdentityWithTheDictionary)
{
  QORIParmDictionary_var dictionary = QORUbrGlobalFunctions::GetParmDictionary();
  ASSERT_FALSE(!dictionary);
  // Types are compared by address, so repeated calls must hand out the same dictionary.
  EXPECT_EQ(dictionary.Get(), QORUbrGlobalFunctions::GetParmDictionary().Get());
  QORKnowledgeParm* length = new QORKnowledgeParm("L", QORKnowledgeParm::Length, 1.0);
  QORKnowledgeParm* angle = new QORKnowledgeParm("A", QORKnowledgeParm::Angle, 1.0);
  EXPECT_EQ(length->GetType(), dictionary->GetLengthType());
  EXPECT_EQ(angle->GetType(), dictionary->GetAngleType());
  EXPECT_NE(angle->GetType(), dictionary->GetLengthType());
  EXPECT_STREQ(dictionary->GetRealType()->GetTypeName(), "Real");
  length->Release();
  angle->Release();
}

TEST(KnowledgeEdit, ActivateOpensTheValueEntry)
{
  QORKnowledgeParm* p = new QORKnowledgeParm("Length", QORKnowledgeParm::Length, 10.0);
  p->SetRange(0.0, 50.0);
  QORIEdit_var edit(QORIUbrParm_var(static_cast<QORIUbrParm*>(p)));
  QORPathElement* path = new QORPathElement();
  // The path keeps the parameter referenced until it is released, which the count after
  // path->Release() confirms.
  path->AddFatherElement(static_cast<QORIUbrParm*>(p), nullptr);
  EXPECT_EQ(path->GetSize(), 1);
  // Path positions start at 1, so with one element position 2 is already past the end.
  EXPECT_EQ(path->GetInterface(1), static_cast<QORInterface*>(static_cast<QORIUbrParm*>(p)));
  EXPECT_EQ(path->GetElement(2), nullptr);

  // The count is never reset here and other tests may have raised it, so the check at the end is
  // relative to this start.
  int opened = QORValueEntry::GetOpenCount();
  QORValueEntry::ClearProvider();
  EXPECT_EQ(edit->Activate(path), E_FAIL); // no entry in this host: nothing happens

  // The rows share one parameter, so the 20 from the first must survive the cancelled and the NaN
  // entry. Typing 80 succeeds with 50 held: clamping is not a failure.
  struct
  {
    bool accept;
    double typed;
    long result;
    double held;
  } cases[] = {
    {true, 20.0, S_OK, 20.0},
    {false, 30.0, E_FAIL, 20.0}, // cancelled
    {true, kNaN, E_FAIL, 20.0},
    {true, 80.0, S_OK, 50.0}, // typed out of range: clamped
  };
  for (const auto& c : cases)
  {
    // The provider refers to c and p by reference, so it must be replaced or cleared before
    // another activation could use them out of scope.
    QORValueEntry::SetProvider([&](QORKnowledgeParm& parm, double& value) {
      EXPECT_EQ(&parm, p);
      value = c.typed;
      return c.accept;
    });
    EXPECT_EQ(edit->Activate(path), c.result);
    EXPECT_DOUBLE_EQ(p->ValueAsDouble(), c.held);
  }
  // Four rows plus the attempt without a provider: refused and cancelled entries count as well.
  EXPECT_EQ(QORValueEntry::GetOpenCount(), opened + 5);
  QORValueEntry::ClearProvider();
  path->Release();
  // What remains is the creation reference and the one held by edit.
  EXPECT_EQ(p->GetRefCount(), 2u);
  edit.Release();
  p->Release();
}
