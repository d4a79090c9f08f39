#ifndef QORTestFather_h
#define QORTestFather_h

// A design command for tests: the father of the manipulators under test. It records every manipulator
// notification that reaches it (class name, mode, Control flag) in order.

#include "commands/QORCommand.h"
#include <string>
#include <vector>

struct QORReceived
{
  std::string Kind; // class name of the notification
  int Mode;         // ManipulationMode, or -1 for a notification that is not a manipulator notification
  int Ctrl;         // the Control flag as sent
};

class QORTestFather : public QORCommand
{
public:
  explicit QORTestFather(const char* name = "TestFather") : QORCommand(nullptr, name) {}
  void AnalyseNotification(QORCommand* sender, QORNotification* notification) override;

  // Only the manipulator notifications (interaction events of the host's 3D manipulators are left out).
  const std::vector<QORReceived>& Received() const { return _Received; }
  void Clear() { _Received.clear(); }
  // "Kind:Mode" for each, e.g. "QORSurfacicManipulatorNotification_Rotator_AngleManipID:1".
  std::vector<std::string> Summary() const;

private:
  std::vector<QORReceived> _Received;
};

#endif
