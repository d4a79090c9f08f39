#ifndef QORCommand_h
#define QORCommand_h

// Command tree, notifications and their dispatch, published events, and the delayed destruction of commands.
//
// Dispatch (SendNotification) is synchronous and re-entrant: the subscriptions whose sender is the sending
// command run first, in subscription order, then the receiver's AnalyseNotification, which by default passes the
// notification up to its father. A subscription added during a dispatch does not see that dispatch; one removed
// during it is not called afterwards. Subscriber and sender are kept alive (AddRef) while they are called, and
// the notification is released when the dispatch ends.

#include "objectmodel/QORBaseUnknown.h"
#include "base/QORString.h"
#include "base/QORCollections.h"

class QORCommand;
class QORNotification;
class QORCallbackManager;

typedef void (QORBaseUnknown::*QORNotificationMethod)(QORCommand* sender, QORNotification* notification,
                                                      void* clientData);
typedef void (QORBaseUnknown::*QOREventMethod)(const char* eventName, void* publisher, QORNotification* notification,
                                               void* clientData, int callbackId);

class QOR_PLATFORM_EXPORT QORNotification : public QORBaseUnknown
{
  QOR_DECLARE_METACLASS(QORNotification)
public:
  // 0 marks a long-lived object (a prototype or a pattern to subscribe with); -1 one that is sent and released
  // by the dispatch that carries it.
  explicit QORNotification(int lifetime = -1);
  QORNotification(const QORNotification& other);
  QORNotification& operator=(const QORNotification& other);
  virtual ~QORNotification();
  int GetLifetime() const { return _Lifetime; }

private:
  int _Lifetime;
};

// The state of the mouse when an interaction event happened.
class QOR_PLATFORM_EXPORT QORMouseEvent : public QORBaseUnknown
{
  QOR_DECLARE_METACLASS(QORMouseEvent)
public:
  enum Modifier { Shift = 1, Alt = 2, Control = 4 };
  QORMouseEvent(float x = 0.f, float y = 0.f, int modifiers = 0, int button = 1)
    : _X(x), _Y(y), _Modifiers(modifiers), _Button(button)
  {
  }
  int GetModifiers() const { return _Modifiers; }
  float GetX() const { return _X; }
  float GetY() const { return _Y; }
  int GetButton() const { return _Button; }
  // For the one who holds the only reference: an event reused for the next move of a drag.
  void Set(float x, float y, int modifiers, int button)
  {
    _X = x;
    _Y = y;
    _Modifiers = modifiers;
    _Button = button;
  }

private:
  float _X, _Y;
  int _Modifiers;
  int _Button;
};

class QOR_PLATFORM_EXPORT QORCommand : public QORBaseUnknown
{
  QOR_DECLARE_METACLASS(QORCommand)
public:
  QORCommand(QORCommand* father, const QORString& name);
  QORCommand(const QORCommand&) = delete;
  QORCommand& operator=(const QORCommand&) = delete;
  // Leaves the tree (children lose their father), and ends every subscription made by or on this command.
  virtual ~QORCommand();

  QORCommand* GetFather() const { return _Father; }
  void SetFather(QORCommand* father);
  const QORString& GetName() const { return _Name; }
  int GetChildrenCount() const { return _Children.Size(); }
  QORCommand* GetChild(int position) const { return _Children[position]; }

  // Subscribes method on this command to the notifications sent by from whose class is a kind of pattern's class
  // (or of the class named className). Returns the subscription's identifier (never 0), or 0 for a null from,
  // pattern or method.
  int AddAnalyseNotificationCB(QORCommand* from, QORNotification* pattern, QORNotificationMethod method,
                               void* clientData);
  int AddAnalyseNotificationCB(QORCommand* from, const char* className, QORNotificationMethod method, void* clientData);
  // Ends subscription id (identifiers are never reused); an unknown id is a no-op.
  void RemoveAnalyseNotificationCB(int id);

  // Dispatches notification from this command to to (see the header comment); takes the notification over when
  // its lifetime is -1.
  void SendNotification(QORCommand* to, QORNotification* notification);

  // Where a notification comes with an object of class className (the mouse event of an interaction event), that
  // object with one reference for the caller; otherwise null.
  virtual QORBaseUnknown* SendCommandSpecificObject(const char* className, QORNotification* notification);

  // Called last in a dispatch that targets this command; passes the notification to the father by default.
  virtual void AnalyseNotification(QORCommand* sender, QORNotification* notification);

  // Queues this command for deletion at the host's next idle point; a second request is ignored.
  virtual void RequestDelayedDestruction();
  unsigned char IsDestructionRequested() const { return _DestructionRequested; }

  // The manager of the events this command publishes itself (a viewer's), or null: what QORGetPublisher answers
  // for it.
  virtual QORCallbackManager* GetEventPublisher() const { return nullptr; }

  // Published events: subscribe this command to eventName on publisher.
  int AddCallback(QORCallbackManager* publisher, const char* eventName, QOREventMethod method, void* clientData);
  // Ends subscription id on publisher (the manager or the object that offers it); another publisher's is kept.
  void RemoveCallback(QORBaseUnknown* publisher, int id);
  // Ends every subscription of this command on eventName of publisher (clientData null: whatever the data;
  // eventName null: every event of that publisher). A null publisher or one that publishes nothing is a no-op.
  void RemoveCallbacksOn(QORBaseUnknown* publisher, const char* eventName, void* clientData);

private:
  QORCommand* _Father;
  QORString _Name;
  QORListPtrQORCommand _Children;
  unsigned char _DestructionRequested;
};

// Publisher of named events. Publication is synchronous and re-entrant like notification dispatch.
class QOR_PLATFORM_EXPORT QORCallbackManager : public QORBaseUnknown
{
  QOR_DECLARE_METACLASS(QORCallbackManager)
public:
  QORCallbackManager() = default;
  virtual ~QORCallbackManager();
  // Calls every subscriber of eventName with this manager as the publisher argument; notification may be null
  // and stays the caller's. Returns the number of calls made.
  int DispatchCallbacks(const char* eventName, QORNotification* notification = nullptr);
  // eventName null: every event.
  int GetSubscriptionCount(const char* eventName) const;
};

// The publisher behind an object that publishes events: the object itself when it is a callback manager, the
// manager it offers otherwise (viewers, parameter event views), else null.
QOR_PLATFORM_EXPORT QORCallbackManager* QORGetPublisher(QORBaseUnknown* object);

// Host side of the delayed destruction: deletes (releases) every command queued so far. The host calls it at
// its idle point, after the current event has been handled, never from inside a dispatch.
class QOR_PLATFORM_EXPORT QORHostIdle
{
public:
  static int ProcessDelayedDestructions();
  static int PendingDestructions();
  // True while a notification dispatch or an event publication is running.
  static unsigned char IsDispatching();
};

#endif
