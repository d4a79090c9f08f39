/*
 * Checks how commands pass notifications and published events to their subscribers, mostly through
 * the lines that callbacks write to a shared log. A test creates listeners, subscribes them with
 * kNotify or kEvent, sends a notification or publishes an event, and compares the log with the
 * expected order. A listener can also run an action inside its callback, which is how tests
 * subscribe, unsubscribe, send or release during a dispatch. Live-object counters show what was
 * released, and the fixture empties the queue of delayed destructions after each test.
 */
#include "commands/QORCommand.h"
#include "commands/QORInteractionNotifications.h"

#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>

class QORTestPing : public QORNotification
{
  QOR_DECLARE_METACLASS(QORTestPing)
public:
  // With the default lifetime of -1 the send releases the notification when it is done, so tests
  // can pass a new one and forget it. With 0 it stays with its owner, which suits patterns on the
  // stack and prototypes sent more than once.
  explicit QORTestPing(int lifetime = -1) : QORNotification(lifetime) { Alive++; }
  ~QORTestPing() override { Alive--; }
  static int Alive;
};
int QORTestPing::Alive = 0;
QOR_DEFINE_METACLASS(QORTestPing, QORNotification, "QORNull", "QORTests")

class QORTestSubPing : public QORTestPing
{
  QOR_DECLARE_METACLASS(QORTestSubPing)
};
// Names QORTestPing as the base class, which is what lets a subscription to QORTestPing also match
// this class.
QOR_DEFINE_METACLASS(QORTestSubPing, QORTestPing, "QORNull", "QORTests")

namespace
{
// A command that logs what reaches it and runs an optional action from inside the callback.
class QORListener : public QORCommand
{
public:
  // The log is not owned and must outlive the listener. A father given here makes the listener its
  // child at once.
  QORListener(const char* name, std::vector<std::string>* log, QORCommand* father = nullptr)
    : QORCommand(father, name), _Log(log)
  {
    Alive++;
  }
  ~QORListener() override { Alive--; }

  void OnNotification(QORCommand* sender, QORNotification* n, void* data)
  {
    // Writes name<sender:class:data, for example "watcher<sender:QORTestPing:7". The data is a
    // small number carried in a pointer and is not followed. Logging comes before the action, so a
    // nested send appears after the line that caused it.
    _Log->push_back(GetName().Std() + "<" + (sender ? sender->GetName().Std() : "null") + ":" + n->IsA() + ":" +
                    std::to_string(reinterpret_cast<intptr_t>(data)));
    if (Action)
    {
      // Runs a copy, because the action may clear or replace Action, or release this listener,
      // while it is still executing.
      auto a = Action;
      a();
    }
  }
  void OnEvent(const char* event, void* publisher, QORNotification*, void* data, int id)
  {
    // Events are marked with @ instead of <, as in "a@Moved:1", so both kinds can share one log.
    _Log->push_back(GetName().Std() + "@" + event + ":" + std::to_string(reinterpret_cast<intptr_t>(data)));
    LastPublisher = publisher;
    LastId = id;
    if (Action)
    {
      auto a = Action;
      a();
    }
  }
  void AnalyseNotification(QORCommand* sender, QORNotification* n) override
  {
    // Marked with ! to tell a notification that arrived along the receiver's chain from one
    // delivered to a subscription.
    if (RecordAnalyse) _Log->push_back(GetName().Std() + "!" + n->IsA());
    // The base version passes the notification on to the father; without this call the chain would
    // end at this listener.
    QORCommand::AnalyseNotification(sender, n);
  }

  std::function<void()> Action;
  // Off by default, so that most logs hold just subscription lines.
  unsigned char RecordAnalyse = 0;
  void* LastPublisher = nullptr;
  int LastId = 0;
  // Counts listeners on the stack as well as on the heap, so expected values include those still
  // in scope.
  static int Alive;

private:
  std::vector<std::string>* _Log;
};
int QORListener::Alive = 0;

// The cast turns a member of QORListener into the general callback type. It holds as long as the
// subscribing object really is a QORListener, as it is throughout these tests.
const QORNotificationMethod kNotify = static_cast<QORNotificationMethod>(&QORListener::OnNotification);
const QOREventMethod kEvent = static_cast<QOREventMethod>(&QORListener::OnEvent);

class CommandsTest : public ::testing::Test
{
protected:
  void TearDown() override
  {
    // Empties the queue first: commands still waiting would otherwise carry over into the next
    // test. The test's local objects are already destroyed by now.
    QORHostIdle::ProcessDelayedDestructions();
    EXPECT_EQ(QORTestPing::Alive, 0) << "a sent notification was not released";
  }
  std::vector<std::string> log;
};
} // namespace

TEST_F(CommandsTest, TreeJoinsAndLeavesFather)
{
  QORListener root("root", &log);
  QORListener* child = new QORListener("child", &log, &root);
  EXPECT_EQ(root.GetChildrenCount(), 1);
  EXPECT_EQ(root.GetChild(1), child);
  EXPECT_EQ(root.GetChild(2), nullptr);
  QORListener other("other", &log);
  // Moving to a new father also leaves the old one, so the child is never counted under both.
  child->SetFather(&other);
  EXPECT_EQ(root.GetChildrenCount(), 0);
  EXPECT_EQ(other.GetChild(1), child);
  // A command cannot become its own ancestor.
  other.SetFather(child);
  // The child already sits under other, so accepting this father would close a loop and a walk up
  // the chain would not end. The call is ignored and other stays a root.
  EXPECT_EQ(other.GetFather(), nullptr);
  // Destroying a child takes it out of its father's list, leaving no dangling entry.
  child->Release();
  EXPECT_EQ(other.GetChildrenCount(), 0);
}

TEST_F(CommandsTest, SubscriptionsRunBeforeReceiverThenFatherChain)
{
  QORListener father("father", &log);
  QORListener receiver("receiver", &log, &father);
  QORListener sender("sender", &log);
  QORListener watcher("watcher", &log);
  father.RecordAnalyse = receiver.RecordAnalyse = 1;
  QORTestPing pattern(0);
  int id = watcher.AddAnalyseNotificationCB(&sender, &pattern, kNotify, reinterpret_cast<void*>(7));
  EXPECT_NE(id, 0);
  sender.SendNotification(&receiver, new QORTestPing());
  // The watcher subscribed to the sender comes first, then the receiver, then the receiver's
  // father. Neither of the last two needs a subscription.
  EXPECT_EQ(log,
            (std::vector<std::string>{"watcher<sender:QORTestPing:7", "receiver!QORTestPing", "father!QORTestPing"}));
}

TEST_F(CommandsTest, MatchesByKindAndByClassName)
{
  QORListener sender("sender", &log), watcher("watcher", &log);
  QORTestSubPing* subPattern = new QORTestSubPing();
  watcher.AddAnalyseNotificationCB(&sender, "QORTestPing", kNotify, reinterpret_cast<void*>(1));
  // The first subscription takes QORTestPing and what derives from it, this one just the derived
  // class. One QORTestSubPing therefore gives two lines, :1 and :2, a QORTestPing gives one, and a
  // plain QORNotification none.
  watcher.AddAnalyseNotificationCB(&sender, subPattern, kNotify, reinterpret_cast<void*>(2));
  subPattern->Release(); // the subscription keeps the class, not the pattern
  sender.SendNotification(nullptr, new QORTestPing());
  sender.SendNotification(nullptr, new QORTestSubPing());
  sender.SendNotification(nullptr, new QORNotification());
  // The answer for the class last seen is kept: the same classes again, in another order, get the same answers.
  sender.SendNotification(nullptr, new QORNotification());
  sender.SendNotification(nullptr, new QORTestPing());
  EXPECT_EQ(log, (std::vector<std::string>{"watcher<sender:QORTestPing:1", "watcher<sender:QORTestSubPing:1",
                                           "watcher<sender:QORTestSubPing:2", "watcher<sender:QORTestPing:1"}));
}

TEST_F(CommandsTest, RefusesNullArgumentsAndUnknownIds)
{
  QORListener sender("sender", &log), watcher("watcher", &log);
  QORTestPing pattern(0);
  // Ids are never 0 on success, so 0 can stand for a refused subscription in each of these four
  // cases.
  EXPECT_EQ(watcher.AddAnalyseNotificationCB(nullptr, &pattern, kNotify, nullptr), 0);
  EXPECT_EQ(watcher.AddAnalyseNotificationCB(&sender, static_cast<QORNotification*>(nullptr), kNotify, nullptr), 0);
  EXPECT_EQ(watcher.AddAnalyseNotificationCB(&sender, static_cast<const char*>(nullptr), kNotify, nullptr), 0);
  EXPECT_EQ(watcher.AddAnalyseNotificationCB(&sender, &pattern, nullptr, nullptr), 0);
  int id = watcher.AddAnalyseNotificationCB(&sender, &pattern, kNotify, nullptr);
  watcher.RemoveAnalyseNotificationCB(0);
  // Removing 0 or an unknown id changes nothing, which the single line logged below confirms: the
  // real subscription still works.
  watcher.RemoveAnalyseNotificationCB(id + 1000);
  // Sending null is accepted and reaches nobody.
  sender.SendNotification(nullptr, nullptr);
  sender.SendNotification(nullptr, new QORTestPing());
  EXPECT_EQ(log.size(), 1u);
  watcher.RemoveAnalyseNotificationCB(id);
  sender.SendNotification(nullptr, new QORTestPing());
  EXPECT_EQ(log.size(), 1u);
}

TEST_F(CommandsTest, PrototypeIsNotReleasedBySending)
{
  QORListener sender("sender", &log);
  QORTestPing* prototype = new QORTestPing(0);
  sender.SendNotification(nullptr, prototype);
  // The count is unchanged by the send, so the test still owns the prototype and must release it;
  // otherwise the check in TearDown would fail.
  EXPECT_EQ(prototype->GetRefCount(), 1u);
  prototype->Release();
}

// Re-entrant dispatch: each callback changes the subscriptions or the objects of the dispatch under way.
TEST_F(CommandsTest, CallbackUnsubscribesALaterSubscription)
{
  QORListener sender("sender", &log), a("a", &log), b("b", &log);
  QORTestPing pattern(0);
  a.AddAnalyseNotificationCB(&sender, &pattern, kNotify, nullptr);
  int idB = b.AddAnalyseNotificationCB(&sender, &pattern, kNotify, nullptr);
  // a subscribed first and is called first, so b's subscription ends before its turn. The dispatch
  // must check each entry again right before calling it instead of trusting the list it started
  // with.
  a.Action = [&] { b.RemoveAnalyseNotificationCB(idB); };
  sender.SendNotification(nullptr, new QORTestPing());
  EXPECT_EQ(log, (std::vector<std::string>{"a<sender:QORTestPing:0"}));
}

TEST_F(CommandsTest, SubscriptionAddedDuringDispatchWaitsForTheNext)
{
  QORListener sender("sender", &log), a("a", &log), b("b", &log);
  QORTestPing pattern(0);
  a.AddAnalyseNotificationCB(&sender, &pattern, kNotify, nullptr);
  a.Action = [&] {
    b.AddAnalyseNotificationCB(&sender, &pattern, kNotify, nullptr);
    // Clears itself so that the second send does not subscribe b once more.
    a.Action = nullptr;
  };
  sender.SendNotification(nullptr, new QORTestPing());
  EXPECT_EQ(log.size(), 1u);
  sender.SendNotification(nullptr, new QORTestPing());
  EXPECT_EQ(log,
            (std::vector<std::string>{"a<sender:QORTestPing:0", "a<sender:QORTestPing:0", "b<sender:QORTestPing:0"}));
}

TEST_F(CommandsTest, CallbackSendsNestedNotification)
{
  QORListener sender("sender", &log), a("a", &log);
  QORTestPing pattern(0);
  a.AddAnalyseNotificationCB(&sender, &pattern, kNotify, nullptr);
  int depth = 0;
  a.Action = [&] {
    // The first call finds depth 0 and sends, the second finds 1 and sends, the third finds 2 and
    // stops: three log lines. The nested class differs from the outer one so that log[1] can be
    // told apart.
    if (depth++ < 2) sender.SendNotification(nullptr, new QORTestSubPing());
  };
  sender.SendNotification(nullptr, new QORTestPing());
  EXPECT_EQ(log.size(), 3u);
  EXPECT_EQ(log[1], "a<sender:QORTestSubPing:0");
}

TEST_F(CommandsTest, SubscriberReleasedInsideItsCallbackIsNotCalledAgain)
{
  QORListener sender("sender", &log);
  QORListener* a = new QORListener("a", &log);
  QORTestPing pattern(0);
  a->AddAnalyseNotificationCB(&sender, &pattern, kNotify, nullptr);
  // A second, equal subscription is allowed and would normally give a second call; here it must
  // end together with its subscriber.
  a->AddAnalyseNotificationCB(&sender, &pattern, kNotify, nullptr);
  // Captures the pointer by value and clears Action before the release, since the object may be
  // gone once its last reference is dropped.
  a->Action = [a] {
    a->Action = nullptr;
    a->Release();
  };
  sender.SendNotification(nullptr, new QORTestPing());
  // Kept alive for the call it was in, then gone, taking its second subscription with it.
  EXPECT_EQ(log.size(), 1u);
  // Just the sender on the stack is left.
  EXPECT_EQ(QORListener::Alive, 1);
}

TEST_F(CommandsTest, SenderAndReceiverReleasedInsideCallbackSurviveTheDispatch)
{
  QORListener* sender = new QORListener("sender", &log);
  QORListener* receiver = new QORListener("receiver", &log);
  QORListener a("a", &log);
  receiver->RecordAnalyse = 1;
  QORTestPing pattern(0);
  a.AddAnalyseNotificationCB(sender, &pattern, kNotify, nullptr);
  // Both objects lose their last outside reference here while the send still needs them. The
  // dispatch has to hold its own references until the receiver has had its turn, as the second log
  // line shows.
  a.Action = [&] {
    sender->Release();
    receiver->Release();
  };
  sender->SendNotification(receiver, new QORTestPing());
  EXPECT_EQ(log, (std::vector<std::string>{"a<sender:QORTestPing:0", "receiver!QORTestPing"}));
  EXPECT_EQ(QORListener::Alive, 1);
}

TEST_F(CommandsTest, DestroyedSenderOrSubscriberEndsItsSubscriptions)
{
  QORListener* sender = new QORListener("sender", &log);
  QORListener* watcher = new QORListener("watcher", &log);
  QORTestPing pattern(0);
  watcher->AddAnalyseNotificationCB(sender, &pattern, kNotify, nullptr);
  // Ending the subscriber first, then the sender further down, covers both directions in which a
  // subscription can lose one of its ends.
  watcher->Release();
  sender->SendNotification(nullptr, new QORTestPing());
  EXPECT_TRUE(log.empty());
  QORListener other("other", &log);
  other.AddAnalyseNotificationCB(sender, &pattern, kNotify, nullptr);
  sender->Release();
  // A new command at the same address must not inherit the old subscription.
  QORListener* again = new QORListener("again", &log);
  // Whether the allocator really hands out the old address is up to it; the log must stay empty
  // either way.
  again->SendNotification(nullptr, new QORTestPing());
  EXPECT_TRUE(log.empty());
  again->Release();
}

// Dispatch keeps what it last found for a sender, a publisher and an identifier: every subscription made or ended
// between two sends, outside any dispatch, must show in the next one.
TEST_F(CommandsTest, RepeatedSendsFollowEverySubscriptionChange)
{
  QORListener sender("sender", &log), a("a", &log), b("b", &log);
  QORTestPing pattern(0);
  std::vector<std::vector<std::string>> sends;
  // Stores a copy of the log for each send, so that one comparison at the end covers all seven.
  auto send = [&] {
    log.clear();
    sender.SendNotification(nullptr, new QORTestPing());
    sends.push_back(log);
  };
  // Sends with no subscriber on purpose: an empty result that was kept must not hide the
  // subscription added next.
  send();
  const int idA = a.AddAnalyseNotificationCB(&sender, &pattern, kNotify, nullptr);
  send();
  const int idB = b.AddAnalyseNotificationCB(&sender, &pattern, kNotify, nullptr);
  send();
  a.RemoveAnalyseNotificationCB(idA);
  send();
  b.RemoveAnalyseNotificationCB(idB);
  send();
  // Both found once; then a ends b's subscription from inside the send, before b's turn comes.
  const int idA2 = a.AddAnalyseNotificationCB(&sender, &pattern, kNotify, nullptr);
  const int idB2 = b.AddAnalyseNotificationCB(&sender, &pattern, kNotify, nullptr);
  send();
  a.Action = [&] { b.RemoveAnalyseNotificationCB(idB2); };
  send();
  a.Action = nullptr;
  // Removes just a's subscription, since b's was already ended from inside the last send.
  a.RemoveAnalyseNotificationCB(idA2);
  const std::string pa = "a<sender:QORTestPing:0", pb = "b<sender:QORTestPing:0";
  // In order: nobody, a, a and b, b alone, nobody, both again, then a alone because it cut b off.
  EXPECT_EQ(sends, (std::vector<std::vector<std::string>>{{}, {pa}, {pa, pb}, {pb}, {}, {pa, pb}, {pa}}));

  // What a notification matches is kept per class: one class after the other from the same sender.
  const int idSub = b.AddAnalyseNotificationCB(&sender, "QORTestSubPing", kNotify, nullptr);
  log.clear();
  for (int i = 0; i < 2; ++i)
  {
    sender.SendNotification(nullptr, new QORTestSubPing());
    sender.SendNotification(nullptr, new QORTestPing());
  }
  EXPECT_EQ(log, (std::vector<std::string>{"b<sender:QORTestSubPing:0", "b<sender:QORTestSubPing:0"}));
  b.RemoveAnalyseNotificationCB(idSub);

  QORCallbackManager* publisher = new QORCallbackManager();
  // The result is the number of callbacks called, so no subscriber gives 0.
  EXPECT_EQ(publisher->DispatchCallbacks("E"), 0);
  const int idE = a.AddCallback(publisher, "E", kEvent, nullptr);
  EXPECT_EQ(publisher->DispatchCallbacks("E"), 1);
  b.AddCallback(publisher, "E", kEvent, nullptr);
  EXPECT_EQ(publisher->DispatchCallbacks("E"), 2);
  a.RemoveCallback(publisher, idE);
  log.clear();
  EXPECT_EQ(publisher->DispatchCallbacks("E"), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"b@E:0"}));
  publisher->Release();
}

TEST_F(CommandsTest, MouseEventOfInteractionNotification)
{
  QORListener sender("sender", &log);
  QORMouseEvent* event = new QORMouseEvent(3.f, 4.f, QORMouseEvent::Control | QORMouseEvent::Shift);
  QORBeginManipulate* n = new QORBeginManipulate(event, 0);
  // The notification keeps its own reference to the event, so the test can drop its own here and
  // still get the same object back below.
  event->Release();
  QORBaseUnknown* got = sender.SendCommandSpecificObject(QORMouseEvent::ClassName(), n);
  ASSERT_EQ(got, event);
  EXPECT_EQ(static_cast<QORMouseEvent*>(got)->GetModifiers() & 4, 4);
  // The returned object comes with a reference of its own, which the caller must release.
  got->Release();
  // Null is the answer in each of these cases: a class the notification does not carry, no
  // notification, one that is no interaction, and an interaction made without an event.
  EXPECT_EQ(sender.SendCommandSpecificObject("QORCommand", n), nullptr);
  EXPECT_EQ(sender.SendCommandSpecificObject(QORMouseEvent::ClassName(), nullptr), nullptr);
  QORNotification plain(0);
  EXPECT_EQ(sender.SendCommandSpecificObject(QORMouseEvent::ClassName(), &plain), nullptr);
  QOREndContext noEvent(nullptr, 0);
  EXPECT_EQ(sender.SendCommandSpecificObject(QORMouseEvent::ClassName(), &noEvent), nullptr);
  n->Release();
}

TEST_F(CommandsTest, InteractionClassesAreKindsOfInteraction)
{
  QORInteractionNotification* all[] = {new QORBeginManipulate(), new QORManipulate(),     new QOREndManipulate(),
                                       new QORPreactivate(),     new QOREndPreactivate(), new QOREdit(),
                                       new QOREndContext(),      new QORContext()};
  // Same order as the array above, because the loop pairs the two by index; a new class must go
  // into both, and the loop bound must follow.
  const char* names[] = {"QORBeginManipulate", "QORManipulate", "QOREndManipulate", "QORPreactivate",
                         "QOREndPreactivate",  "QOREdit",       "QOREndContext",    "QORContext"};
  for (int i = 0; i < 8; i++)
  {
    EXPECT_STREQ(all[i]->IsA(), names[i]);
    EXPECT_TRUE(all[i]->IsAKindOf("QORInteractionNotification"));
    EXPECT_TRUE(all[i]->IsAKindOf(QORNotification::MetaObject()));
    // None may count as a kind of its sibling. The first entry is QORBeginManipulate itself, so it
    // is tested against another name.
    EXPECT_FALSE(all[i]->IsAKindOf(i == 0 ? "QORManipulate" : "QORBeginManipulate"));
    all[i]->Release();
  }
}

// --- delayed destruction ---

TEST_F(CommandsTest, DelayedDestructionWaitsForIdleAndIsNeverInsideDispatch)
{
  QORListener sender("sender", &log);
  QORListener* doomed = new QORListener("doomed", &log);
  QORTestPing pattern(0);
  doomed->AddAnalyseNotificationCB(&sender, &pattern, kNotify, nullptr);
  // Starts at -1 to tell an action that did not run from one that processed nothing.
  int processedInside = -1;
  doomed->Action = [&] {
    doomed->RequestDelayedDestruction();
    doomed->RequestDelayedDestruction(); // a second request is ignored
    EXPECT_TRUE(QORHostIdle::IsDispatching());
    // Processing inside a dispatch does nothing and returns 0, since it would destroy a command
    // whose callback is still running. The request stays queued until the later call.
    processedInside = QORHostIdle::ProcessDelayedDestructions();
  };
  sender.SendNotification(nullptr, new QORTestPing());
  EXPECT_EQ(processedInside, 0);
  EXPECT_EQ(QORListener::Alive, 2);
  EXPECT_TRUE(doomed->IsDestructionRequested());
  // Requested twice but queued once; a second entry would release the command twice.
  EXPECT_EQ(QORHostIdle::PendingDestructions(), 1);
  EXPECT_FALSE(QORHostIdle::IsDispatching());
  EXPECT_EQ(QORHostIdle::ProcessDelayedDestructions(), 1);
  EXPECT_EQ(QORListener::Alive, 1);
  EXPECT_EQ(QORHostIdle::PendingDestructions(), 0);
}

TEST_F(CommandsTest, DestructorThatDestroysAQueuedCommandIsSafe)
{
  // first's destruction releases second, which is queued behind it.
  struct QOROwner : QORListener
  {
    QOROwner(std::vector<std::string>* log, QORCommand* owned) : QORListener("owner", log), Owned(owned) {}
    ~QOROwner() override { Owned->Release(); }
    QORCommand* Owned;
  };
  QORListener* second = new QORListener("second", &log);
  // Makes two references: one is dropped by the owner's destructor, the other by the delayed
  // destruction. With a single one, second would be gone before its own turn in the queue.
  second->AddRef();
  QOROwner* first = new QOROwner(&log, second);
  first->RequestDelayedDestruction();
  second->RequestDelayedDestruction();
  // Both count as processed, though the first changed the state of the second while the queue was
  // being worked through.
  EXPECT_EQ(QORHostIdle::ProcessDelayedDestructions(), 2);
  EXPECT_EQ(QORListener::Alive, 0);
}

TEST_F(CommandsTest, CommandDestroyedBeforeIdleLeavesTheQueue)
{
  {
    QORListener onStack("stack", &log);
    // The block ends with the request still pending, so the destructor has to take the command out
    // of the queue; processing it later would reach a dead object.
    onStack.RequestDelayedDestruction();
    EXPECT_EQ(QORHostIdle::PendingDestructions(), 1);
  }
  EXPECT_EQ(QORHostIdle::PendingDestructions(), 0);
  EXPECT_EQ(QORHostIdle::ProcessDelayedDestructions(), 0);
}

// --- published events ---

TEST_F(CommandsTest, PublishedEventsReachSubscribersOfThatEventOnly)
{
  QORCallbackManager* publisher = new QORCallbackManager();
  QORListener a("a", &log), b("b", &log);
  int idA = a.AddCallback(publisher, "Moved", kEvent, reinterpret_cast<void*>(1));
  b.AddCallback(publisher, "Moved", kEvent, reinterpret_cast<void*>(2));
  b.AddCallback(publisher, "Resized", kEvent, reinterpret_cast<void*>(3));
  // Counted per event name: the subscription to Resized is left out here, and it is not called
  // when Moved is published.
  EXPECT_EQ(publisher->GetSubscriptionCount("Moved"), 2);
  EXPECT_EQ(publisher->DispatchCallbacks("Moved"), 2);
  EXPECT_EQ(log, (std::vector<std::string>{"a@Moved:1", "b@Moved:2"}));
  // The callback is told which publisher called and under which id, the same id that AddCallback
  // returned and RemoveCallback takes.
  EXPECT_EQ(a.LastPublisher, publisher);
  EXPECT_EQ(a.LastId, idA);
  EXPECT_EQ(a.AddCallback(nullptr, "Moved", kEvent, nullptr), 0);
  EXPECT_EQ(a.AddCallback(publisher, nullptr, kEvent, nullptr), 0);
  publisher->Release();
}

TEST_F(CommandsTest, RemoveCallbackAndRemoveCallbacksOn)
{
  QORCallbackManager* publisher = new QORCallbackManager();
  QORListener a("a", &log), b("b", &log);
  int id1 = a.AddCallback(publisher, "E", kEvent, reinterpret_cast<void*>(1));
  a.AddCallback(publisher, "E", kEvent, reinterpret_cast<void*>(2));
  a.AddCallback(publisher, "F", kEvent, reinterpret_cast<void*>(3));
  b.AddCallback(publisher, "E", kEvent, reinterpret_cast<void*>(4));

  QORCallbackManager* other = new QORCallbackManager();
  a.RemoveCallback(other, id1);   // another publisher's: kept
  a.RemoveCallback(nullptr, id1); // no publisher: nothing
  other->Release();
  // Three remain on E, with data 1, 2 and 4; the one on F is not counted.
  EXPECT_EQ(publisher->GetSubscriptionCount("E"), 3);
  a.RemoveCallback(publisher, id1);
  EXPECT_EQ(publisher->GetSubscriptionCount("E"), 2);

  a.AddCallback(publisher, "E", kEvent, reinterpret_cast<void*>(5));
  // With client data given, just the subscription carrying 5 goes, which leaves those with 2 and
  // 4.
  a.RemoveCallbacksOn(publisher, "E", reinterpret_cast<void*>(5));
  a.RemoveCallbacksOn(nullptr, "E", nullptr);
  EXPECT_EQ(publisher->GetSubscriptionCount("E"), 2);
  // Null client data: every subscription of a on E, whatever its data; b's and F stay.
  a.RemoveCallbacksOn(publisher, "E", nullptr);
  publisher->DispatchCallbacks("E");
  publisher->DispatchCallbacks("F");
  EXPECT_EQ(log, (std::vector<std::string>{"b@E:4", "a@F:3"}));
  publisher->Release();
}

TEST_F(CommandsTest, EventCallbacksMayUnsubscribeSubscribeAndDestroy)
{
  QORCallbackManager* publisher = new QORCallbackManager();
  QORListener a("a", &log), c("c", &log);
  QORListener* b = new QORListener("b", &log);
  a.AddCallback(publisher, "E", kEvent, nullptr);
  b->AddCallback(publisher, "E", kEvent, nullptr);
  c.AddCallback(publisher, "E", kEvent, nullptr);
  a.Action = [&] {
    // Ends the subscription being called, adds another and destroys the next subscriber in line,
    // all within one publication.
    a.RemoveCallbacksOn(publisher, "E", nullptr);
    a.AddCallback(publisher, "E", kEvent, reinterpret_cast<void*>(9)); // seen from the next publication on
    b->Release();
  };
  // Just a and c are called: b died before its turn and the new subscription of a has to wait.
  EXPECT_EQ(publisher->DispatchCallbacks("E"), 2);
  EXPECT_EQ(log, (std::vector<std::string>{"a@E:0", "c@E:0"}));
  a.Action = nullptr;
  log.clear();
  publisher->DispatchCallbacks("E");
  // The order has changed because a subscribed again after c and so stands at the end.
  EXPECT_EQ(log, (std::vector<std::string>{"c@E:0", "a@E:9"}));
  publisher->Release();
}

TEST_F(CommandsTest, PublisherReleasedInsideCallbackFinishesThePublication)
{
  QORCallbackManager* publisher = new QORCallbackManager();
  QORListener a("a", &log), b("b", &log);
  a.AddCallback(publisher, "E", kEvent, nullptr);
  b.AddCallback(publisher, "E", kEvent, nullptr);
  // Drops the last reference while b has yet to be called. The publication keeps the publisher
  // alive until it is finished, so both callbacks are counted.
  a.Action = [&] { publisher->Release(); };
  EXPECT_EQ(publisher->DispatchCallbacks("E"), 2);
  // Gone now, and its subscriptions with it: a later removal is a harmless no-op.
  a.RemoveCallbacksOn(nullptr, "E", nullptr);
}

TEST_F(CommandsTest, PublisherOfAnObject)
{
  QORCallbackManager* manager = new QORCallbackManager();
  // A callback manager is its own publisher. Null and a command without a publisher both give
  // null.
  EXPECT_EQ(QORGetPublisher(manager), manager);
  EXPECT_EQ(QORGetPublisher(nullptr), nullptr);
  QORListener plain("plain", &log);
  EXPECT_EQ(QORGetPublisher(&plain), nullptr);
  manager->Release();
}

// Dispatch keeps its last lookups from send to send (a drag sends the same notification at every move): a send after
// a subscription ended, or after its sender was destroyed and another took its address, must not find the old one,
// and one after a subscription was added must find it.
TEST_F(CommandsTest, RepeatedSendsSeeSubscriptionsEndedBetweenThem)
{
  QORListener sender("sender", &log), a("a", &log), b("b", &log);
  QORTestPing pattern(0);
  a.AddAnalyseNotificationCB(&sender, &pattern, kNotify, reinterpret_cast<void*>(1));
  const int idB = b.AddAnalyseNotificationCB(&sender, &pattern, kNotify, reinterpret_cast<void*>(2));
  QORCallbackManager* publisher = new QORCallbackManager();
  const int eventA = a.AddCallback(publisher, "E", kEvent, reinterpret_cast<void*>(3));
  b.AddCallback(publisher, "E", kEvent, reinterpret_cast<void*>(4));
  // The second round repeats the same sends with nothing changed in between, so it runs on what
  // the first round left behind.
  for (int i = 0; i < 2; ++i)
  {
    sender.SendNotification(nullptr, new QORTestPing());
    publisher->DispatchCallbacks("E");
  }
  b.RemoveAnalyseNotificationCB(idB);
  a.RemoveCallback(publisher, eventA);
  sender.SendNotification(nullptr, new QORTestPing());
  publisher->DispatchCallbacks("E");
  // Four lines for each full round, then two: a is left on the notification and b on the event.
  EXPECT_EQ(log, (std::vector<std::string>{"a<sender:QORTestPing:1", "b<sender:QORTestPing:2", "a@E:3", "b@E:4",
                                           "a<sender:QORTestPing:1", "b<sender:QORTestPing:2", "a@E:3", "b@E:4",
                                           "a<sender:QORTestPing:1", "b@E:4"}));
  publisher->Release();

  // One added between two sends of the same class is called at the second.
  log.clear();
  QORListener c("c", &log);
  // The kept result for this sender and class lists a alone, so it has to be renewed for c to be
  // called.
  c.AddAnalyseNotificationCB(&sender, &pattern, kNotify, reinterpret_cast<void*>(5));
  sender.SendNotification(nullptr, new QORTestPing());
  EXPECT_EQ(log, (std::vector<std::string>{"a<sender:QORTestPing:1", "c<sender:QORTestPing:5"}));

  log.clear();
  QORListener* gone = new QORListener("gone", &log);
  a.AddAnalyseNotificationCB(gone, &pattern, kNotify, nullptr);
  gone->SendNotification(nullptr, new QORTestPing());
  gone->Release();
  QORListener* again = new QORListener("again", &log);
  again->SendNotification(nullptr, new QORTestPing());
  // Sent twice so that both a first lookup and a repeated one are tried for the new command;
  // neither may reach a, which subscribed to the destroyed sender.
  again->SendNotification(nullptr, new QORTestPing());
  EXPECT_EQ(log, (std::vector<std::string>{"a<gone:QORTestPing:0"}));
  again->Release();
}
