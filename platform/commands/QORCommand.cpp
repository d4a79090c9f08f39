#include "commands/QORCommand.h"
#include "commands/QORInteractionNotifications.h"
#include "knowledge/QORKnowledge.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

QOR_DEFINE_METACLASS(QORNotification, QORBaseUnknown, "QORNull", QOR_HOST_LIBRARY)
QOR_DEFINE_METACLASS(QORMouseEvent, QORBaseUnknown, "QORNull", QOR_HOST_LIBRARY)
QOR_DEFINE_METACLASS(QORCommand, QORBaseUnknown, "QORNull", QOR_HOST_LIBRARY)
QOR_DEFINE_METACLASS(QORCallbackManager, QORBaseUnknown, "QORNull", QOR_HOST_LIBRARY)

namespace
{
struct QORNotificationSubscription
{
  QORCommand* Subscriber;
  QORCommand* From;
  const QORMetaClass* Pattern; // null when matched by ClassName
  std::string ClassName;
  QORNotificationMethod Method;
  void* ClientData;
  // A match by name walks the notification's class chain comparing strings, at every send. The chain of a class
  // never changes, so the answer for the last class seen is kept and given again while the same class comes.
  const QORMetaClass* LastKind;
  unsigned char LastMatch;
};

struct QOREventSubscription
{
  QORCommand* Subscriber;
  QORCallbackManager* Publisher;
  std::string EventName;
  QOREventMethod Method;
  void* ClientData;
};

// Every subscription of the process, indexed by what dispatch and teardown look them up by. Dispatch works on a
// copy of the identifiers it will call and looks each one up again just before calling it, which is what makes
// subscribing, unsubscribing and destroying from inside a callback safe.
struct QORDispatchRegistry
{
  int NextId = 1;
  std::unordered_map<int, QORNotificationSubscription> Notifications;
  std::unordered_map<int, QOREventSubscription> Events;
  std::unordered_map<const QORCommand*, std::vector<int>> BySender;
  std::unordered_map<const QORCallbackManager*, std::vector<int>> ByPublisher;
  std::unordered_map<const QORCommand*, std::vector<int>> BySubscriber;
  std::deque<QORCommand*> Pending;
  // One identifier buffer per nesting depth, kept from one dispatch to the next so that a mouse move does not
  // allocate; a deque, because growing it must not move the buffers that outer dispatches are walking.
  std::deque<std::vector<int>> Snapshots;
  int Dispatching = 0;
  unsigned char Processing = 0;
  // A drag sends the same notifications to the same subscriptions at every move: the last lookups are kept, each
  // with the count of erasures it was made at. An insertion moves no element of these maps, an erasure may end one,
  // so any erasure from any of them forgets every lookup kept.
  unsigned long long Erasures = 1;
  template <class Key, class Value>
  struct Kept
  {
    Key Of{};
    unsigned long long Erasures = 0;
    Value* Found = nullptr;
  };
  Kept<int, QORNotificationSubscription> KeptNotifications[16];
  Kept<int, QOREventSubscription> KeptEvents[16];
  Kept<const QORCommand*, std::vector<int>> KeptSenders[8];
  Kept<const QORCallbackManager*, std::vector<int>> KeptPublishers[8];
  // Which of a sender's subscriptions a notification class matches, kept while no notification subscription is
  // added or ended (Changes counts both): a manipulator's moves are sent by one sender, of one class, to a few of
  // its many subscriptions.
  unsigned long long Changes = 1;
  struct KeptMatch
  {
    const QORCommand* Sender = nullptr;
    const QORMetaClass* Kind = nullptr;
    unsigned long long Changes = 0;
    std::vector<int> Ids;
  };
  KeptMatch KeptMatches[8];
};

// Never destroyed, so that objects released during process teardown still find it.
QORDispatchRegistry& Registry()
{
  static QORDispatchRegistry* registry = new QORDispatchRegistry();
  return *registry;
}

size_t KeptSlot(int id) { return static_cast<size_t>(id) & 15u; }
size_t KeptSlot(const void* key) { return (reinterpret_cast<std::uintptr_t>(key) >> 4) & 7u; }

// map.find(key)'s element, or null, through the lookup kept in the slot of key.
template <class Key, class Value, size_t N>
Value* FindKept(std::unordered_map<Key, Value>& map, QORDispatchRegistry::Kept<Key, Value> (&kept)[N], Key key)
{
  QORDispatchRegistry& r = Registry();
  QORDispatchRegistry::Kept<Key, Value>& slot = kept[KeptSlot(key)];
  if (slot.Found && slot.Of == key && slot.Erasures == r.Erasures) return slot.Found;
  auto found = map.find(key);
  // A key not found is not kept: an insertion, which forgets nothing, may bring it.
  if (found == map.end()) return nullptr;
  slot.Of = key;
  slot.Erasures = r.Erasures;
  slot.Found = &found->second;
  return slot.Found;
}

template <class Key>
void RemoveFromIndex(std::unordered_map<Key, std::vector<int>>& index, Key key, int id)
{
  auto found = index.find(key);
  if (found == index.end()) return;
  std::vector<int>& ids = found->second;
  ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
  if (ids.empty())
  {
    index.erase(found);
    ++Registry().Erasures;
  }
}

// Ends subscription id if it is one of all, and takes it out of the index of its sender or publisher (other) and of
// its subscriber's; false when all does not hold it.
template <class Subscription, class Other>
bool EraseSubscription(std::unordered_map<int, Subscription>& all, int id, Other* Subscription::*other,
                       std::unordered_map<const Other*, std::vector<int>>& byOther)
{
  auto found = all.find(id);
  if (found == all.end()) return false;
  const Other* key = found->second.*other;
  const QORCommand* subscriber = found->second.Subscriber;
  all.erase(found);
  ++Registry().Erasures;
  ++Registry().Changes;
  RemoveFromIndex(byOther, key, id);
  RemoveFromIndex(Registry().BySubscriber, subscriber, id);
  return true;
}

void RemoveSubscription(int id)
{
  QORDispatchRegistry& r = Registry();
  if (!EraseSubscription(r.Notifications, id, &QORNotificationSubscription::From, r.BySender))
    EraseSubscription(r.Events, id, &QOREventSubscription::Publisher, r.ByPublisher);
}

void RemoveAllOf(std::unordered_map<const QORCommand*, std::vector<int>>& index, const QORCommand* key)
{
  auto found = index.find(key);
  if (found == index.end()) return;
  std::vector<int> ids = found->second;
  for (int id : ids) RemoveSubscription(id);
}

using QORKeepAlive = QORScopedRef<QORBaseUnknown>;

// Marks a dispatch under way and lends it the identifier buffer of its depth.
class QORDispatchScope
{
public:
  QORDispatchScope()
  {
    QORDispatchRegistry& r = Registry();
    size_t depth = static_cast<size_t>(r.Dispatching++);
    if (r.Snapshots.size() <= depth) r.Snapshots.resize(depth + 1);
    _Ids = &r.Snapshots[depth];
  }
  ~QORDispatchScope()
  {
    _Ids->clear();
    Registry().Dispatching--;
  }
  QORDispatchScope(const QORDispatchScope&) = delete;
  QORDispatchScope& operator=(const QORDispatchScope&) = delete;
  std::vector<int>& Snapshot(const std::vector<int>& ids)
  {
    _Ids->assign(ids.begin(), ids.end());
    return *_Ids;
  }

private:
  std::vector<int>* _Ids;
};

int AddNotificationSubscription(QORNotificationSubscription&& subscription)
{
  QORDispatchRegistry& r = Registry();
  int id = r.NextId++;
  ++r.Changes;
  r.BySender[subscription.From].push_back(id);
  r.BySubscriber[subscription.Subscriber].push_back(id);
  r.Notifications.emplace(id, std::move(subscription));
  return id;
}

unsigned char Matches(QORNotificationSubscription& s, QORNotification* notification)
{
  if (s.Pattern) return notification->IsAKindOf(s.Pattern);
  const QORMetaClass* kind = notification->GetMetaObject();
  if (!kind) return notification->IsAKindOf(s.ClassName.c_str());
  if (kind != s.LastKind)
  {
    s.LastMatch = kind->IsAKindOf(s.ClassName.c_str());
    s.LastKind = kind;
  }
  return s.LastMatch;
}

// The identifiers of sent that a notification of class kind matches, in their order.
const std::vector<int>& MatchingIds(const QORCommand* sender, QORNotification* notification,
                                    const QORMetaClass* kind, const std::vector<int>& sent)
{
  QORDispatchRegistry& r = Registry();
  const size_t slot = ((reinterpret_cast<std::uintptr_t>(sender) >> 4) ^ (reinterpret_cast<std::uintptr_t>(kind) >> 4)) & 7u;
  QORDispatchRegistry::KeptMatch& kept = r.KeptMatches[slot];
  if (kept.Sender == sender && kept.Kind == kind && kept.Changes == r.Changes) return kept.Ids;
  kept.Sender = nullptr;
  kept.Ids.clear();
  for (int id : sent)
  {
    QORNotificationSubscription* s = FindKept(r.Notifications, r.KeptNotifications, id);
    if (s && s->From == sender && Matches(*s, notification)) kept.Ids.push_back(id);
  }
  kept.Sender = sender;
  kept.Kind = kind;
  kept.Changes = r.Changes;
  return kept.Ids;
}
} // namespace

// --- QORNotification, QORMouseEvent ---

QORNotification::QORNotification(int lifetime) : _Lifetime(lifetime) {}
QORNotification::QORNotification(const QORNotification& other) : QORBaseUnknown(other), _Lifetime(other._Lifetime) {}
QORNotification& QORNotification::operator=(const QORNotification& other)
{
  _Lifetime = other._Lifetime;
  return *this;
}
QORNotification::~QORNotification() = default;

// --- QORCommand ---

QORCommand::QORCommand(QORCommand* father, const QORString& name)
  : _Father(nullptr), _Name(name), _Children(), _DestructionRequested(0)
{
  SetFather(father);
}

QORCommand::~QORCommand()
{
  QORDispatchRegistry& r = Registry();
  RemoveAllOf(r.BySubscriber, this);
  RemoveAllOf(r.BySender, this);
  // Destroyed by another road than the queue (a stack object, a last Release): the queue must forget it.
  r.Pending.erase(std::remove(r.Pending.begin(), r.Pending.end(), this), r.Pending.end());
  if (_Father) _Father->_Children.RemoveValue(this);
  _Father = nullptr;
  for (int i = 1; i <= _Children.Size(); i++)
    if (QORCommand* child = _Children[i]) child->_Father = nullptr;
  _Children.RemoveAll();
}

void QORCommand::SetFather(QORCommand* father)
{
  if (father == _Father) return;
  // A command may not become its own ancestor: dispatch up the father chain would never end.
  for (QORCommand* c = father; c; c = c->_Father)
    if (c == this) return;
  if (_Father) _Father->_Children.RemoveValue(this);
  _Father = father;
  if (_Father) _Father->_Children.Append(this);
}

int QORCommand::AddAnalyseNotificationCB(QORCommand* from, QORNotification* pattern, QORNotificationMethod method,
                                         void* clientData)
{
  if (!from || !pattern || !method) return 0;
  return AddNotificationSubscription(
    QORNotificationSubscription{this, from, pattern->GetMetaObject(), std::string(), method, clientData, nullptr, 0});
}

int QORCommand::AddAnalyseNotificationCB(QORCommand* from, const char* className, QORNotificationMethod method,
                                         void* clientData)
{
  if (!from || !className || !*className || !method) return 0;
  return AddNotificationSubscription(
    QORNotificationSubscription{this, from, nullptr, std::string(className), method, clientData, nullptr, 0});
}

void QORCommand::RemoveAnalyseNotificationCB(int id)
{
  QORDispatchRegistry& r = Registry();
  // Identifiers are never reused, so whoever holds one may end that subscription and no other.
  if (r.Notifications.find(id) == r.Notifications.end()) return;
  RemoveSubscription(id);
}

void QORCommand::SendNotification(QORCommand* to, QORNotification* notification)
{
  if (!notification) return;
  QORDispatchRegistry& r = Registry();
  {
    QORDispatchScope scope;
    QORKeepAlive keepSender(this);
    QORKeepAlive keepReceiver(to);
    QORKeepAlive keepNotification(notification);

    if (const std::vector<int>* sent = FindKept(r.BySender, r.KeptSenders, static_cast<const QORCommand*>(this)))
    {
      // A class known by its meta object matches the same subscriptions every time; the others are asked each time.
      const QORMetaClass* kind = notification->GetMetaObject();
      const std::vector<int>& ids = scope.Snapshot(kind ? MatchingIds(this, notification, kind, *sent) : *sent);
      for (int id : ids)
      {
        QORNotificationSubscription* s = FindKept(r.Notifications, r.KeptNotifications, id);
        if (!s || s->From != this || !Matches(*s, notification)) continue;
        QORCommand* subscriber = s->Subscriber;
        QORNotificationMethod method = s->Method;
        void* clientData = s->ClientData;
        QORKeepAlive keepSubscriber(subscriber);
        (static_cast<QORBaseUnknown*>(subscriber)->*method)(this, notification, clientData);
      }
    }
    if (to) to->AnalyseNotification(this, notification);
  }
  if (notification->GetLifetime() == -1) notification->Release();
}

QORBaseUnknown* QORCommand::SendCommandSpecificObject(const char* className, QORNotification* notification)
{
  if (!className || !notification || !notification->IsAKindOf(QORInteractionNotification::MetaObject())) return nullptr;
  QORMouseEvent* event = static_cast<QORInteractionNotification*>(notification)->GetMouseEvent();
  if (!event || !event->IsAKindOf(className)) return nullptr;
  event->AddRef();
  return event;
}

void QORCommand::AnalyseNotification(QORCommand* sender, QORNotification* notification)
{
  if (_Father) _Father->AnalyseNotification(sender, notification);
}

void QORCommand::RequestDelayedDestruction()
{
  if (_DestructionRequested) return;
  _DestructionRequested = 1;
  Registry().Pending.push_back(this);
}

int QORCommand::AddCallback(QORCallbackManager* publisher, const char* eventName, QOREventMethod method,
                            void* clientData)
{
  if (!publisher || !eventName || !*eventName || !method) return 0;
  QORDispatchRegistry& r = Registry();
  int id = r.NextId++;
  r.Events.emplace(id, QOREventSubscription{this, publisher, std::string(eventName), method, clientData});
  r.ByPublisher[publisher].push_back(id);
  r.BySubscriber[this].push_back(id);
  return id;
}

void QORCommand::RemoveCallback(QORBaseUnknown* publisher, int id)
{
  QORCallbackManager* manager = QORGetPublisher(publisher);
  if (!manager) return;
  QORDispatchRegistry& r = Registry();
  auto found = r.Events.find(id);
  if (found == r.Events.end() || found->second.Publisher != manager) return;
  RemoveSubscription(id);
}

void QORCommand::RemoveCallbacksOn(QORBaseUnknown* publisher, const char* eventName, void* clientData)
{
  QORCallbackManager* manager = QORGetPublisher(publisher);
  if (!manager) return;
  QORDispatchRegistry& r = Registry();
  auto mine = r.BySubscriber.find(this);
  if (mine == r.BySubscriber.end()) return;
  std::vector<int> ids = mine->second;
  for (int id : ids)
  {
    auto e = r.Events.find(id);
    if (e == r.Events.end() || e->second.Publisher != manager) continue;
    if (eventName && e->second.EventName != eventName) continue;
    if (clientData && e->second.ClientData != clientData) continue;
    RemoveSubscription(id);
  }
}

// --- QORCallbackManager ---

QORCallbackManager::~QORCallbackManager()
{
  QORDispatchRegistry& r = Registry();
  auto found = r.ByPublisher.find(this);
  if (found == r.ByPublisher.end()) return;
  std::vector<int> ids = found->second;
  for (int id : ids) RemoveSubscription(id);
}

int QORCallbackManager::DispatchCallbacks(const char* eventName, QORNotification* notification)
{
  if (!eventName) return 0;
  QORDispatchRegistry& r = Registry();
  const std::vector<int>* published = FindKept(r.ByPublisher, r.KeptPublishers, static_cast<const QORCallbackManager*>(this));
  if (!published) return 0;
  QORDispatchScope scope;
  const std::vector<int>& ids = scope.Snapshot(*published);
  QORKeepAlive keepPublisher(this);
  QORKeepAlive keepNotification(notification);
  int calls = 0;
  for (int id : ids)
  {
    QOREventSubscription* e = FindKept(r.Events, r.KeptEvents, id);
    if (!e || e->Publisher != this || std::strcmp(e->EventName.c_str(), eventName) != 0) continue;
    QORCommand* subscriber = e->Subscriber;
    QOREventMethod method = e->Method;
    void* clientData = e->ClientData;
    QORKeepAlive keepSubscriber(subscriber);
    (static_cast<QORBaseUnknown*>(subscriber)->*method)(eventName, this, notification, clientData, id);
    calls++;
  }
  return calls;
}

int QORCallbackManager::GetSubscriptionCount(const char* eventName) const
{
  QORDispatchRegistry& r = Registry();
  auto found = r.ByPublisher.find(this);
  if (found == r.ByPublisher.end()) return 0;
  int count = 0;
  for (int id : found->second)
  {
    auto e = r.Events.find(id);
    if (e != r.Events.end() && (!eventName || e->second.EventName == eventName)) count++;
  }
  return count;
}

QORCallbackManager* QORGetPublisher(QORBaseUnknown* object)
{
  if (!object) return nullptr;
  if (object->IsAKindOf(QORCallbackManager::MetaObject())) return static_cast<QORCallbackManager*>(object);
  if (object->IsAKindOf(QORCommand::MetaObject()))
    if (QORCallbackManager* own = static_cast<QORCommand*>(object)->GetEventPublisher()) return own;
  if (void* view = object->QueryView(QORIParmEvents::ViewName()))
    return static_cast<QORIParmEvents*>(view)->GetPublisher();
  return nullptr;
}

// --- QORHostIdle ---

int QORHostIdle::ProcessDelayedDestructions()
{
  QORDispatchRegistry& r = Registry();
  if (r.Dispatching > 0 || r.Processing) return 0;
  r.Processing = 1;
  int count = 0;
  // One at a time from the front: a destructor may destroy or queue other commands, and those leave or join the
  // queue themselves.
  while (!r.Pending.empty())
  {
    QORCommand* command = r.Pending.front();
    r.Pending.pop_front();
    command->Release();
    count++;
  }
  r.Processing = 0;
  return count;
}

int QORHostIdle::PendingDestructions() { return static_cast<int>(Registry().Pending.size()); }

unsigned char QORHostIdle::IsDispatching() { return Registry().Dispatching > 0; }
