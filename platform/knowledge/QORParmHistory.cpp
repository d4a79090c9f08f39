/*
 * Keeps undo and redo steps for parameters by comparing their state before and after an
 * interaction. Begin reads the states, then End turns the differences into a step or Cancel writes
 * the old states back. Undo and Redo share Replay, which moves a step from one stack to the other.
 * Restoring goes through the parameters' setters and so wakes subscribers; a flag makes Begin,
 * Undo and Redo refuse during that time.
 */
#include "knowledge/QORParmHistory.h"

#include <algorithm>

QORParmHistory::QORParmHistory() : _Capacity(100), _Open(0), _Restoring(0) {}

QORParmHistory::~QORParmHistory() {}

QORParmHistory::State QORParmHistory::Read(QORKnowledgeParm& parm)
{
  return State{parm.ValueAsDouble(), parm.IsLocked() ? static_cast<unsigned char>(1) : static_cast<unsigned char>(0)};
}

void QORParmHistory::Restore(QORKnowledgeParm& parm, const State& state)
{
  // A subscriber woken by the change may drop its reference: ours (in the step) keeps the parameter alive.
  if (parm.ValueAsDouble() != state.Value)
  {
    // Valuate refuses a locked parameter, so the lock is lifted first and the wanted one set last.
    // Going from 25 locked back to 10 locked publishes three times: unlock, value, lock.
    if (parm.IsLocked()) parm.SetLocked(0);
    parm.Valuate(state.Value);
  }
  parm.SetLocked(state.Locked);
}

long QORParmHistory::Begin(const std::vector<QORKnowledgeParm*>& parms)
{
  if (_Open || _Restoring) return E_FAIL;
  _Snapshot.clear();
  for (QORKnowledgeParm* parm : parms)
  {
    if (!parm) continue;
    // A repeated parameter would otherwise put the same change into the step twice.
    bool seen =
      std::any_of(_Snapshot.begin(), _Snapshot.end(), [parm](const Snapshot& s) { return s.Parm.Get() == parm; });
    if (!seen) _Snapshot.push_back(Snapshot{QORVar<QORKnowledgeParm>(parm), Read(*parm)});
  }
  _Open = 1;
  return S_OK;
}

unsigned char QORParmHistory::End(const std::string& description)
{
  if (!_Open) return 0;
  _Open = 0;
  Step step;
  step.Description = description;
  for (Snapshot& s : _Snapshot)
  {
    State now = Read(*s.Parm.Get());
    // Compared exactly and only at the end, so a drag that returns to its starting value leaves no
    // change.
    if (now.Value != s.Before.Value || now.Locked != s.Before.Locked)
      step.Changes.push_back(Change{s.Parm, s.Before, now});
  }
  _Snapshot.clear();
  if (step.Changes.empty()) return 0;
  // Reached only when something changed: an interaction without effect keeps the steps that can be
  // redone.
  _Undone.clear();
  _Done.push_back(std::move(step));
  while (_Done.size() > _Capacity) _Done.pop_front();
  return 1;
}

long QORParmHistory::Cancel()
{
  if (!_Open) return E_FAIL;
  _Open = 0;
  // Taken out first: a change event may start the next interaction.
  std::vector<Snapshot> snapshot;
  snapshot.swap(_Snapshot);
  _Restoring = 1;
  for (Snapshot& s : snapshot) Restore(*s.Parm.Get(), s.Before);
  _Restoring = 0;
  return S_OK;
}

long QORParmHistory::Replay(bool undo, std::string& description)
{
  description.clear();
  if (_Open || _Restoring) return E_FAIL;
  if (undo ? _Done.empty() : _Undone.empty()) return E_FAIL;
  Step step;
  if (undo)
  {
    // The step leaves its stack before any setter runs, so its references keep the parameters
    // alive even if a subscriber makes the history drop them.
    step = std::move(_Done.back());
    _Done.pop_back();
  }
  else
  {
    step = std::move(_Undone.back());
    _Undone.pop_back();
  }
  _Restoring = 1;
  // Undo walks the changes backwards and redo forwards, so the parameters are put back in the
  // opposite order to that in which redo sets them.
  if (undo)
    for (auto c = step.Changes.rbegin(); c != step.Changes.rend(); ++c) Restore(*c->Parm.Get(), c->Before);
  else
    for (Change& c : step.Changes) Restore(*c.Parm.Get(), c.After);
  _Restoring = 0;
  description = step.Description;
  if (undo) _Undone.push_back(std::move(step));
  else _Done.push_back(std::move(step));
  return S_OK;
}

long QORParmHistory::Undo(std::string& description) { return Replay(true, description); }
long QORParmHistory::Redo(std::string& description) { return Replay(false, description); }

void QORParmHistory::SetCapacity(int steps)
{
  _Capacity = steps < 1 ? 1 : static_cast<size_t>(steps);
  while (_Done.size() > _Capacity) _Done.pop_front();
}

// The pointer is only compared, not followed. An open interaction stays open even if its snapshot
// is now empty; End then answers 0.
void QORParmHistory::Forget(QORKnowledgeParm* parm)
{
  if (!parm) return;
  _Snapshot.erase(
    std::remove_if(_Snapshot.begin(), _Snapshot.end(), [parm](const Snapshot& s) { return s.Parm.Get() == parm; }),
    _Snapshot.end());
  auto forgetIn = [parm](Step& step) {
    step.Changes.erase(std::remove_if(step.Changes.begin(), step.Changes.end(),
                                      [parm](const Change& c) { return c.Parm.Get() == parm; }),
                       step.Changes.end());
    return step.Changes.empty();
  };
  _Done.erase(std::remove_if(_Done.begin(), _Done.end(), forgetIn), _Done.end());
  _Undone.erase(std::remove_if(_Undone.begin(), _Undone.end(), forgetIn), _Undone.end());
}

void QORParmHistory::Clear()
{
  _Snapshot.clear();
  _Done.clear();
  _Undone.clear();
  // A later End answers 0 and a later Cancel E_FAIL, as nothing is open any more.
  _Open = 0;
}
