#ifndef QORInteractionNotifications_h
#define QORInteractionNotifications_h

// Notifications sent by the host's 3D manipulators to the subscriptions on them. Each carries the mouse event
// that caused it (answered by QORCommand::SendCommandSpecificObject of the sender).

#include "commands/QORCommand.h"

class QORDlgContextualMenu;

class QOR_PLATFORM_EXPORT QORInteractionNotification : public QORNotification
{
  QOR_DECLARE_METACLASS(QORInteractionNotification)
public:
  explicit QORInteractionNotification(QORMouseEvent* event = nullptr, int lifetime = -1);
  QORInteractionNotification(const QORInteractionNotification&) = delete;
  QORInteractionNotification& operator=(const QORInteractionNotification&) = delete;
  virtual ~QORInteractionNotification();
  QORMouseEvent* GetMouseEvent() const { return _Event; }
  // Takes a reference on event, lets go of the one held: for a sender that reuses a notification nobody else holds.
  void SetMouseEvent(QORMouseEvent* event);

private:
  QORMouseEvent* _Event; // one reference held
};

#define QOR_INTERACTION_NOTIFICATION(Name)                                                                             \
  class QOR_PLATFORM_EXPORT Name : public QORInteractionNotification                                                   \
  {                                                                                                                    \
    QOR_DECLARE_METACLASS(Name)                                                                                        \
  public:                                                                                                              \
    explicit Name(QORMouseEvent* event = nullptr, int lifetime = -1) : QORInteractionNotification(event, lifetime) {}  \
  };

QOR_INTERACTION_NOTIFICATION(QORBeginManipulate)
QOR_INTERACTION_NOTIFICATION(QORManipulate)
QOR_INTERACTION_NOTIFICATION(QOREndManipulate)
QOR_INTERACTION_NOTIFICATION(QORPreactivate)
QOR_INTERACTION_NOTIFICATION(QOREndPreactivate)
QOR_INTERACTION_NOTIFICATION(QOREdit)
QOR_INTERACTION_NOTIFICATION(QOREndContext)

#undef QOR_INTERACTION_NOTIFICATION

// A context-menu request: carries the menu being built (one reference held), or null.
class QOR_PLATFORM_EXPORT QORContext : public QORInteractionNotification
{
  QOR_DECLARE_METACLASS(QORContext)
public:
  explicit QORContext(QORDlgContextualMenu* menu = nullptr, QORMouseEvent* event = nullptr, int lifetime = -1);
  virtual ~QORContext();
  QORDlgContextualMenu* GetContextualMenu() const { return _Menu; }

private:
  QORDlgContextualMenu* _Menu;
};

#endif
