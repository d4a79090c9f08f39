#ifndef QORHostFixture_h
#define QORHostFixture_h

// A host session for tests: layout, window, viewer with its visualisation viewer and viewpoint, editor with its
// interactive set, all current, and a test father command to create manipulators under. Teardown runs the
// host's idle point (queued destructions) before the session goes, so that nothing outlives the session.
//
// A test ends the manipulators it made with Detach (or releases them itself) before the fixture tears down.

#include "support/QORTestFather.h"

#include "animation/QORAnimation.h"
#include "commands/QORCommand.h"
#include "interaction/QORMouseController.h"
#include "session/QORSession.h"
#include "visu/QORViewer.h"
#include "visu/QORViewpoint.h"

#include <gtest/gtest.h>

class QORHostFixture : public ::testing::Test
{
protected:
  void SetUp() override
  {
    _Session = new QORHostSession();
    _Father = new QORTestFather();
    _Clock = 0.0;
  }

  void TearDown() override
  {
    delete _Mouse;
    _Mouse = nullptr;
    Idle();
    _Father->Release();
    _Father = nullptr;
    Idle();
    delete _Session;
    _Session = nullptr;
    Idle();
  }

  // The host's idle point: deletes what was queued for delayed destruction.
  static void Idle() { QORHostIdle::ProcessDelayedDestructions(); }

  // Ends a manipulator (or any command) as its father does: delayed destruction, then the creation reference.
  template <class T>
  static void Detach(T*& command)
  {
    if (!command) return;
    command->RequestDelayedDestruction();
    command->Release();
    command = nullptr;
    Idle();
  }

  QORHostSession& Session() { return *_Session; }
  QORViewer* Viewer() const { return _Session->GetViewer(); }
  QORVizViewer* Viz() const { return _Session->GetViewer() ? _Session->GetViewer()->GetVizViewer() : nullptr; }
  QOR3DViewpoint* Viewpoint() const
  {
    return _Session->GetViewer() ? _Session->GetViewer()->GetMain3DViewpoint() : nullptr;
  }
  QORISO* ISO() { return _Session->GetEditor().GetISO(); }
  QORTestFather* Father() const { return _Father; }

  // Mouse input on the session's viewer, made on first use.
  QORMouseController& Mouse()
  {
    if (!_Mouse) _Mouse = new QORMouseController(Viewer());
    return *_Mouse;
  }

  // The hand clock of the animations: advances by seconds and wakes them.
  void Tick(double seconds)
  {
    _Clock += seconds;
    if (Viz()) Viz()->WakeAnimations(_Clock);
  }
  double Clock() const { return _Clock; }

private:
  QORHostSession* _Session = nullptr;
  QORTestFather* _Father = nullptr;
  QORMouseController* _Mouse = nullptr;
  double _Clock = 0.0;
};

#endif
