/*
 * Copies what tests need out of each manipulator notification, so records stay readable without
 * the notification itself.
 */
#include "support/QORTestFather.h"
#include "QORSurfacicManipulatorNotification.h"

void QORTestFather::AnalyseNotification(QORCommand*, QORNotification* notification)
{
  // The static_cast below checks nothing, so null and other kinds must leave here.
  if (!notification || !notification->IsAKindOf("QORSurfacicManipulatorNotification")) return;
  QORSurfacicManipulatorNotification* n = static_cast<QORSurfacicManipulatorNotification*>(notification);
  _Received.push_back({n->IsA(), static_cast<int>(n->GetMode()), static_cast<int>(n->GetCtrlIsPressed())});
}

std::vector<std::string> QORTestFather::Summary() const
{
  std::vector<std::string> out;
  // The Control flag is left out; read it through Received().
  for (const QORReceived& r : _Received) out.push_back(r.Kind + ":" + std::to_string(r.Mode));
  return out;
}
