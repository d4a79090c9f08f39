/*
 * Reference handling for the interaction notifications. Each notification holds one reference on
 * its mouse event, and a context request holds another on its menu; the destructors give them
 * back. The classes with no code of their own here differ by metaclass, which is what a
 * subscription's pattern is matched against.
 */
#include "commands/QORInteractionNotifications.h"
#include "dialogs/QORDialogs.h"

QOR_DEFINE_METACLASS(QORInteractionNotification, QORNotification, "QORNull", QOR_HOST_LIBRARY)
QOR_DEFINE_METACLASS(QORBeginManipulate, QORInteractionNotification, "QORNull", QOR_HOST_LIBRARY)
QOR_DEFINE_METACLASS(QORManipulate, QORInteractionNotification, "QORNull", QOR_HOST_LIBRARY)
QOR_DEFINE_METACLASS(QOREndManipulate, QORInteractionNotification, "QORNull", QOR_HOST_LIBRARY)
QOR_DEFINE_METACLASS(QORPreactivate, QORInteractionNotification, "QORNull", QOR_HOST_LIBRARY)
QOR_DEFINE_METACLASS(QOREndPreactivate, QORInteractionNotification, "QORNull", QOR_HOST_LIBRARY)
QOR_DEFINE_METACLASS(QOREdit, QORInteractionNotification, "QORNull", QOR_HOST_LIBRARY)
QOR_DEFINE_METACLASS(QOREndContext, QORInteractionNotification, "QORNull", QOR_HOST_LIBRARY)
QOR_DEFINE_METACLASS(QORContext, QORInteractionNotification, "QORNull", QOR_HOST_LIBRARY)

QORInteractionNotification::QORInteractionNotification(QORMouseEvent* event, int lifetime)
  : QORNotification(lifetime), _Event(event)
{
  if (_Event) _Event->AddRef();
}

QORInteractionNotification::~QORInteractionNotification()
{
  if (_Event) _Event->Release();
}

void QORInteractionNotification::SetMouseEvent(QORMouseEvent* event)
{
  if (event == _Event) return;
  // The new event is referenced and stored before the old one is released, so code run by that
  // Release finds _Event already pointing at a live object or null.
  if (event) event->AddRef();
  QORMouseEvent* old = _Event;
  _Event = event;
  if (old) old->Release();
}

QORContext::QORContext(QORDlgContextualMenu* menu, QORMouseEvent* event, int lifetime)
  : QORInteractionNotification(event, lifetime), _Menu(menu)
{
  if (_Menu) _Menu->AddRef();
}

QORContext::~QORContext()
{
  if (_Menu) _Menu->Release();
}
