#ifndef QORParmHistory_h
#define QORParmHistory_h

// The host's undo history of parameter changes. Each interaction of the user (a drag, a typed value, an invert,
// a lock change) is bracketed: Begin takes a snapshot of the value and lock of the parameters it may touch, End
// pushes one step when any of them changed (none when nothing did), Cancel puts the snapshot back and pushes
// nothing (Escape during a drag). Undo and Redo put a step's values and locks back through the parameters' own
// setters, so their change events fire and whatever follows the parameters (manipulators, labels) follows, and
// answer the step's description for the status line. A new step after an undo drops the steps that could have
// been redone.
//
// Ownership: the history holds one reference on every parameter in its open snapshot and in its steps, and
// releases them when a step is dropped (redo tail, capacity, Forget, Clear) and when it is destroyed. A
// parameter the host has let go therefore stays alive, unseen, until its steps go; Forget drops it at once.

#include "knowledge/QORKnowledge.h"
#include <deque>
#include <string>
#include <vector>

class QOR_PLATFORM_EXPORT QORParmHistory
{
public:
  QORParmHistory();
  ~QORParmHistory();
  QORParmHistory(const QORParmHistory&) = delete;
  QORParmHistory& operator=(const QORParmHistory&) = delete;

  // Snapshots parms (null entries and repeats skipped). Refused with E_FAIL while an interaction is open or a
  // step is being restored: brackets do not nest.
  long Begin(const std::vector<QORKnowledgeParm*>& parms);
  unsigned char IsOpen() const { return _Open; }
  // Closes the open interaction; pushes one step named description when a snapshot parameter's value or lock
  // differs from its snapshot, and answers 1 when it did, 0 otherwise (nothing changed, or nothing was open).
  unsigned char End(const std::string& description);
  // Closes the open interaction putting the snapshot back; E_FAIL when nothing was open.
  long Cancel();

  // Put back the state before (Undo) or after (Redo) the latest step and answer its description. E_FAIL (and
  // description emptied) with nothing to undo or redo, or while an interaction is open or a step restored.
  long Undo(std::string& description);
  long Redo(std::string& description);
  unsigned char CanUndo() const { return !_Open && !_Restoring && !_Done.empty(); }
  unsigned char CanRedo() const { return !_Open && !_Restoring && !_Undone.empty(); }
  int GetUndoCount() const { return static_cast<int>(_Done.size()); }
  int GetRedoCount() const { return static_cast<int>(_Undone.size()); }

  // Steps kept (at least 1; default 100): the oldest go first.
  void SetCapacity(int steps);
  // Drops parm from the snapshot and every step (steps left empty go), releasing it: for a parameter the host
  // deletes for good.
  void Forget(QORKnowledgeParm* parm);
  // Drops every step and any open snapshot, without restoring anything.
  void Clear();

private:
  struct State
  {
    double Value;
    unsigned char Locked;
  };
  struct Snapshot
  {
    QORVar<QORKnowledgeParm> Parm;
    State Before;
  };
  struct Change
  {
    QORVar<QORKnowledgeParm> Parm;
    State Before, After;
  };
  struct Step
  {
    std::string Description;
    std::vector<Change> Changes;
  };

  std::vector<Snapshot> _Snapshot;
  std::deque<Step> _Done;    // oldest first
  std::vector<Step> _Undone; // the next to redo last
  size_t _Capacity;
  unsigned char _Open, _Restoring;

  static State Read(QORKnowledgeParm& parm);
  // Through the parameter's setters: a locked parameter is unlocked for the value, then given the wanted lock.
  static void Restore(QORKnowledgeParm& parm, const State& state);
  long Replay(bool undo, std::string& description);
};

#endif
