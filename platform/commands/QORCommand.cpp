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

// Every dispatch looks up the sender's (or publisher's) identifiers, then each subscription by its identifier: a
// hash and a division each time. The last ones found are kept in small tables, valid while no subscription was
// added or ended since (a node of the maps never moves, so what a slot points to stays what it was found as).
template <class Key, class Value>
class QORLookupCache
{
public:
  // The value found for key, looked up in map on a miss; null when map has none (a miss is kept too).
  template <class Map>
  Value* Find(Map& map, Key key, unsigned long long generation)
  {
    Slot& slot = _Slots[Index(key)];
    if (slot.Generation == generation && slot.Held == key) return slot.Found;
    auto found = map.find(key);
    slot.Held = key;
    slot.Generation = generation;
    slot.Found = found == map.end() ? nullptr : &found->second;
    return slot.Found;
  }

private:
  static const size_t Size = 64;
  static size_t Index(int key) { return static_cast<size_t>(static_cast<unsigned int>(key)) % Size; }
  static size_t Index(const void* key) { return (reinterpret_cast<std::uintptr_t>(key) >> 4) % Size; }
  struct Slot
  {
    Key Held = Key();
    unsigned long long Generation = 0; // the registry's generations start at 1
    Value* Found = nullptr;
  };
  Slot _Slots[Size];
};

// Which of a sender's subscriptions a notification matches depends only on the notification's class: the
// identifiers that match, in subscription order, are kept per sender and class while no subscription changes.
class QORMatchCache
{
public:
  // The identifiers kept for sender and kind, or null.
  const std::vector<int>* Find(const QORCommand* sender, const QORMetaClass* kind, unsigned long long generation) const
  {
    const Entry& entry = _Entries[Index(sender, kind)];
    return (entry.Generation == generation && entry.Sender == sender && entry.Kind == kind) ? &entry.Ids : nullptr;
  }
  // The entry for sender and kind, emptied and marked as theirs, for the caller to fill.
  std::vector<int>& Refill(const QORCommand* sender, const QORMetaClass* kind, unsigned long long generation)
  {
    Entry& entry = _Entries[Index(sender, kind)];
    entry.Sender = sender;
    entry.Kind = kind;
    entry.Generation = generation;
    entry.Ids.clear();
    return entry.Ids;
  }

private:
  static const size_t Size = 16;
  static size_t Index(const void* sender, const void* kind)
  {
    return ((reinterpret_cast<std::uintptr_t>(sender) >> 4) ^ (reinterpret_cast<std::uintptr_t>(kind) >> 4)) % Size;
  }
  struct Entry
  {
    const QORCommand* Sender = nullptr;
    const QORMetaClass* Kind = nullptr;
    unsigned long long Generation = 0;
    std::vector<int> Ids;
  };
  Entry _Entries[Size];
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
  // allocate: the usual depths in place, deeper ones in a deque, because growing it must not move the buffers that
  // outer dispatches are walking.
  static const size_t ShallowDepths = 8;
  std::vector<int> ShallowSnapshots[ShallowDepths];
  std::deque<std::vector<int>> DeepSnapshots;
  int Dispatching = 0;
  unsigned char Processing = 0;
  // Counts every subscription added or ended: what the caches below found stands while it stays the same.
  unsigned long long Generation = 1;
  QORLookupCache<int, QORNotificationSubscription> NotificationById;
  QORLookupCache<int, QOREventSubscription> EventById;
  QORLookupCache<const QORCommand*, std::vector<int>> IdsBySender;
  QORLookupCache<const QORCallbackManager*, std::vector<int>> IdsByPublisher;
  QORMatchCache Matching;
};

// Never destroyed, so that objects released during process teardown still find it.
QORDispatchRegistry& Registry()
{
  static QORDispatchRegistry* registry = new QORDispatchRegistry();
  return *registry;
}

template <class Key>
void RemoveFromIndex(std::unordered_map<Key, std::vector<int>>& index, Key key, int id)
{
  auto found = index.find(key);
  if (found == index.end()) return;
  std::vector<int>& ids = found->second;
  ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
  if (ids.empty()) index.erase(found);
}

// Ends subscription id if it is one of all, and takes it out of the index of its sender or publisher (other) and of
// its subscriber's; false when all does not hold it.
template <class Subscription, class Other>
bool EraseSubscription(std::unordered_map<int, Subscription>& all, int id, Other* Subscription::*other,
                       std::unordered_map<const Other*, std::vector<int>>& byOther)
{
  auto found = all.find(id);
  if (found == all.end()) return false;
  Registry().Generation++;
  const Other* key = found->second.*other;
  const QORCommand* subscriber = found->second.Subscriber;
  all.erase(found);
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
  QORDispatchScope() : _Registry(Registry())
  {
    const size_t depth = static_cast<size_t>(_Registry.Dispatching++);
    if (depth < QORDispatchRegistry::ShallowDepths)
    {
      _Ids = &_Registry.ShallowSnapshots[depth];
      return;
    }
    const size_t deep = depth - QORDispatchRegistry::ShallowDepths;
    if (_Registry.DeepSnapshots.size() <= deep) _Registry.DeepSnapshots.resize(deep + 1);
    _Ids = &_Registry.DeepSnapshots[deep];
  }
  ~QORDispatchScope()
  {
    _Ids->clear();
    _Registry.Dispatching--;
  }
  QORDispatchScope(const QORDispatchScope&) = delete;
  QORDispatchScope& operator=(const QORDispatchScope&) = delete;
  std::vector<int>& Snapshot(const std::vector<int>& ids)
  {
    _Ids->assign(ids.begin(), ids.end());
    return *_Ids;
  }

private:
  QORDispatchRegistry& _Registry;
  std::vector<int>* _Ids;
};

int AddNotificationSubscription(QORNotificationSubscription&& subscription)
{
  QORDispatchRegistry& r = Registry();
  int id = r.NextId++;
  r.Generation++;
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

    // The subscriptions this notification matches; without a class to key them by, every one of the sender's,
    // each tested as it comes.
    const QORMetaClass* kind = notification->GetMetaObject();
    const std::vector<int>* candidates = kind ? r.Matching.Find(this, kind, r.Generation) : nullptr;
    if (!candidates)
    {
      const std::vector<int>* mine = r.IdsBySender.Find(r.BySender, this, r.Generation);
      if (kind)
      {
        std::vector<int>& kept = r.Matching.Refill(this, kind, r.Generation);
        if (mine)
          for (int id : *mine)
          {
            QORNotificationSubscription* s = r.NotificationById.Find(r.Notifications, id, r.Generation);
            if (s && s->From == this && Matches(*s, notification)) kept.push_back(id);
          }
        candidates = &kept;
      }
      else candidates = mine;
    }
    if (candidates && !candidates->empty())
    {
      const std::vector<int>& ids = scope.Snapshot(*candidates);
      for (int id : ids)
      {
        // Looked up again, for a callback before may have ended it; one kept for the class matched already.
        QORNotificationSubscription* s = r.NotificationById.Find(r.Notifications, id, r.Generation);
        if (!s || s->From != this || (!kind && !Matches(*s, notification))) continue;
        QORCommand* subscriber = s->Subscriber;
        QORNotificationMethod method = s->Method;
        void* clientData = s->ClientData;
        // A subscriber that is the sender or the receiver is held for the whole send already.
        const bool held = subscriber == keepSender.Get() || subscriber == keepReceiver.Get();
        QORKeepAlive keepSubscriber(held ? nullptr : subscriber);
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
  r.Generation++;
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
  const std::vector<int>* mine = r.IdsByPublisher.Find(r.ByPublisher, this, r.Generation);
  if (!mine) return 0;
  QORDispatchScope scope;
  const std::vector<int>& ids = scope.Snapshot(*mine);
  QORKeepAlive keepPublisher(this);
  QORKeepAlive keepNotification(notification);
  int calls = 0;
  for (int id : ids)
  {
    QOREventSubscription* e = r.EventById.Find(r.Events, id, r.Generation);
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
