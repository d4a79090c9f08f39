#ifndef QORScenarioFather_h
#define QORScenarioFather_h

// The design command of a scenario: the father of every manipulator the scenario creates. It hands each
// manipulator notification that reaches it to a listener, at the moment it arrives, so that the value the
// father would read then (GetAngle, GetLength) is the one logged.

#include "commands/QORCommand.h"
#include <functional>

class QORSurfacicManipulatorNotification;

class QORScenarioFather : public QORCommand
{
public:
  typedef std::function<void(QORCommand* sender, QORSurfacicManipulatorNotification* notification)> Listener;

  QORScenarioFather();
  void SetListener(Listener listener) { _Listener = std::move(listener); }
  void AnalyseNotification(QORCommand* sender, QORNotification* notification) override;
  int GetReceivedCount() const { return _ReceivedCount; }

private:
  Listener _Listener;
  int _ReceivedCount;
};

#endif
