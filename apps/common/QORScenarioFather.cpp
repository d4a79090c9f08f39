#include "QORScenarioFather.h"
#include "QORSurfacicManipulatorNotification.h"

QORScenarioFather::QORScenarioFather() : QORCommand(nullptr, "ScenarioCommand"), _ReceivedCount(0) {}

void QORScenarioFather::AnalyseNotification(QORCommand* sender, QORNotification* notification)
{
  // The host's own interaction events also climb the tree; only what a manipulator reports is the father's.
  if (!notification || !notification->IsAKindOf("QORSurfacicManipulatorNotification")) return;
  ++_ReceivedCount;
  if (_Listener) _Listener(sender, static_cast<QORSurfacicManipulatorNotification*>(notification));
}
