/*
 * Plays user actions into a host session: mouse gestures, menu choices, typed values, camera
 * changes and clock ticks. It records what results as JSON log lines, echoed text, frames, counted
 * assertions and received notifications. Gestures, menu choices and parameter edits run between
 * BeginInteraction and FinishInteraction, so that one action becomes at most one undo step. Replay
 * walks those steps through _Done and _Undone, which hold both parameter steps kept by _History
 * and lock steps kept by the driver alone. Notifications arrive through the father's listener into
 * OnNotification, often while one of these calls is still running. Handles are located by drawing
 * the scene into a recording render and picking the pixels found there.
 */
#include "QORSessionDriver.h"
#include "QORScenarioFather.h"
#include "QORScenarioReading.h"

#include "knowledge/QORTypedValue.h"
#include "QORSurfacicManipulator.h"
#include "QORSurfacicManipulatorNotification.h"
#include "dialogs/QORDialogs.h"
#include "interaction/QOR3DManipulator.h"
#include "interaction/QORContextMenuPresenter.h"
#include "interaction/QORMouseController.h"
#include "interaction/QORRulerEditors.h"
#include "session/QORSession.h"
#include "visu/QORPartModel.h"
#include "visu/QORRasterRender.h"
#include "visu/QORRecordingRender.h"
#include "visu/QORViewer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

using nlohmann::json;
using QORScenarioReading::FormatNumber;

namespace
{
// Indexed by the numeric value of the notification's mode, so the order of the names matters.
// ModeName's upper bound of 7 goes with these eight entries and must change with them.
const char* const ModeNames[] = {"BeginManipulate", "Manipulate", "EndManipulate", "Edit",
                                 "Reserved4",       "Reserved5",  "ValueChange",   "UnknownMode"};

// A mode outside the table is written as its number, so 9 gives "9" instead of reading past the
// end.
std::string ModeName(int mode) { return (mode >= 0 && mode <= 7) ? ModeNames[mode] : std::to_string(mode); }

// The class names are long and all share a prefix; the trace reads better without it.
std::string ShortKind(const std::string& kind)
{
  static const std::string prefix = "QORSurfacicManipulatorNotification_";
  // A kind shorter than the prefix, or one that does not start with it, compares unequal and comes
  // back whole, so substr is never asked to start past the end.
  return kind.compare(0, prefix.size(), prefix) == 0 ? kind.substr(prefix.size()) : kind;
}
} // namespace

// The ruler settings are captured in the initialiser list, before any step can change them,
// because the destructor puts these values back.
QORSessionDriver::QORSessionDriver(const QORSessionOptions& options, int width, int height)
  : _Options(options),
    _Father(nullptr),
    _Clock(0.0),
    _Step(0),
    _Assertions(0),
    _Failures(0),
    _RulerAtStart{QORRulerSettings::GetSnapToTicks(), QORRulerSettings::GetAngleTick(),
                  QORRulerSettings::GetLengthTick()}
{
  // Each dimension falls back separately: a width of 0 with a height of 300 gives an 800 x 300
  // window.
  _Session.reset(new QORHostSession(width > 0 ? width : 800, height > 0 ? height : 600));
  // The controller works on the viewer that the session owns, so the session is created first, and
  // the destructor lets go of the mouse before the session.
  _Mouse.reset(new QORMouseController(_Session->GetViewer()));
  _Father = new QORScenarioFather();
  // The lambda captures this, so the destructor installs an empty listener before releasing the
  // father; a reference held elsewhere could otherwise keep the father alive and calling into a
  // dead driver.
  _Father->SetListener(
    [this](QORCommand* sender, QORSurfacicManipulatorNotification* n) { OnNotification(sender, n); });
  // The provider is set on the class, not on an object of this session, and it captures this. It
  // must therefore be cleared before the driver goes, which the destructor does.
  QORValueEntry::SetProvider([this](QORKnowledgeParm& parm, double& value) { return AnswerEntry(parm, value); });
  if (!_Options.OutDir.empty())
  {
    // The overload with an error code does not throw; a folder that could not be made shows up
    // below as a log that did not open. An existing log in the folder is emptied by trunc.
    std::error_code ec;
    std::filesystem::create_directories(_Options.OutDir, ec);
    _Log.open((_Options.OutDir + "/log.jsonl").c_str(), std::ios::out | std::ios::trunc);
    if (!_Log.is_open() && _Options.Echo) *_Options.Echo << "  cannot write the log into " << _Options.OutDir << "\n";
  }
}

QORSessionDriver::~QORSessionDriver()
{
  // The mouse lets go first (a drag under way ends while its manipulator still lives), then the manipulators
  // leave the scene, and only then go the parameters they are subscribed to and the session they draw in.
  _Mouse.reset();
  // One at a time and out of the list first, so that the session never looks up an adapter being destroyed.
  while (!_Manips.empty())
  {
    std::unique_ptr<QORManipulatorAdapter> gone = std::move(_Manips.front());
    _Manips.erase(_Manips.begin());
  }
  // Runs what the manipulators queued while ending, at a point where the parameters, the father
  // and the session still exist.
  QORHostIdle::ProcessDelayedDestructions();
  // The history's references on the parameters go with it, before the driver lets go of its own.
  _History.Clear();
  QORValueEntry::ClearProvider();
  _Father->SetListener(QORScenarioFather::Listener());
  _Father->Release();
  for (auto& p : _Parameters) p.second->Release();
  _Parameters.clear();
  // A second pass, for whatever releasing the father and the parameters has queued, while the
  // session is still there.
  QORHostIdle::ProcessDelayedDestructions();
  // The viewer was given a plain pointer to the part, so it is detached before the part is
  // deleted, but only if the viewer still shows this one.
  if (_Part && GetViewer() && GetViewer()->GetPartModel() == _Part.get()) GetViewer()->SetPartModel(nullptr);
  _Part.reset();
  _Session.reset();
  // The ruler settings belong to the process; a session leaves them as it found them, so that one scenario's
  // "host" step never reaches the next one played in the same process.
  SetRulerSettings(_RulerAtStart.Snap, _RulerAtStart.AngleTick, _RulerAtStart.LengthTick);
}

// The host's idle point: what a callback asked to destroy goes now, after the event was handled.
void QORSessionDriver::EndStep() { QORHostIdle::ProcessDelayedDestructions(); }

// An empty result means there is no log, either because no output folder was given or because the
// file could not be opened.
std::string QORSessionDriver::GetLogPath() const
{
  return _Log.is_open() ? _Options.OutDir + "/log.jsonl" : std::string();
}

QORViewer* QORSessionDriver::GetViewer() const { return _Session->GetViewer(); }

// The indent of -1 keeps each object on a single line, which makes the file one record per line,
// for example {"ok":false,"step":3,"type":"undo"}. The flush after each record keeps the log
// complete up to the last event even if the process ends abruptly.
void QORSessionDriver::Log(const json& line)
{
  // Texts from the catalogs are not checked to be UTF-8; a broken one is written replaced, not thrown.
  if (_Log.is_open()) _Log << line.dump(-1, ' ', false, json::error_handler_t::replace) << "\n" << std::flush;
}

// Passed checks are counted and logged too. A failed one is also kept as text, such as "step 4:
// ...", and nothing is returned, so the caller goes on either way.
void QORSessionDriver::Check(unsigned char ok, const std::string& what)
{
  ++_Assertions;
  Log({{"type", "assert"}, {"step", _Step}, {"ok", ok != 0}, {"what", what}});
  if (ok) return;
  ++_Failures;
  _FailureTexts.push_back("step " + std::to_string(_Step) + ": " + what);
  if (_Options.Echo) *_Options.Echo << "  ASSERTION FAILED at step " << _Step << ": " << what << "\n";
}

// ---------------------------------------------------------------------------------------------------------
// Parameters and manipulators

QORKnowledgeParm* QORSessionDriver::FindParameter(const std::string& name) const
{
  auto it = _Parameters.find(name);
  return it == _Parameters.end() ? nullptr : it->second;
}

QORKnowledgeParm* QORSessionDriver::AddParameter(const std::string& name, QORKnowledgeParm::Kind kind, double value)
{
  // A reference to the map's slot: a new name creates a null slot, a known name yields the old
  // parameter, which is released and replaced. The driver keeps the reference made by new and
  // gives it up in the destructor, so the pointer returned is not the caller's to release.
  QORKnowledgeParm*& p = _Parameters[name];
  if (p) p->Release();
  p = new QORKnowledgeParm(name.c_str(), kind, value);
  return p;
}

// Takes ownership; the plain pointer returned stays valid until DestroyManipulator or the
// destructor removes the adapter. Names are not checked for duplicates, and the lookups by name
// take the first match in order of adding.
QORManipulatorAdapter* QORSessionDriver::AddManipulator(std::unique_ptr<QORManipulatorAdapter> adapter)
{
  _Manips.push_back(std::move(adapter));
  return _Manips.back().get();
}

QORManipulatorAdapter* QORSessionDriver::FindManipulator(const std::string& name) const
{
  for (const auto& m : _Manips)
    if (m->GetName() == name) return m.get();
  return nullptr;
}

long QORSessionDriver::DestroyManipulator(const std::string& name, std::string& error)
{
  for (size_t i = 0; i < _Manips.size(); ++i)
  {
    if (_Manips[i]->GetName() != name) continue;
    // Out of the list first: what ending it tells the father comes from a manipulator the session has let go.
    std::unique_ptr<QORManipulatorAdapter> gone = std::move(_Manips[i]);
    _Manips.erase(_Manips.begin() + static_cast<long>(i));
    // Destroyed here and not at the end of the scope, so that what the manipulator sends while
    // ending is logged before the "destroy" line. OnNotification no longer finds it in _Manips and
    // records such a message under "?".
    gone.reset();
    Log({{"type", "destroy"}, {"step", _Step}, {"manipulator", name}});
    return S_OK;
  }
  error = "no manipulator named " + name;
  return E_FAIL;
}

std::vector<std::string> QORSessionDriver::GetManipulatorNames() const
{
  std::vector<std::string> names;
  for (const auto& m : _Manips) names.push_back(m->GetName());
  return names;
}

// An unknown manipulator gives an empty list, the same answer as a manipulator without handles.
std::vector<std::string> QORSessionDriver::GetHandleNames(const std::string& manipulator) const
{
  const QORManipulatorAdapter* m = FindManipulator(manipulator);
  return m ? m->GetHandleNames() : std::vector<std::string>();
}

// Finds a pixel where a press would really take the handle. It gathers candidate pixels in order
// of preference, then returns the first one inside the window where the controller's own pick
// answers with this handle. A handle partly covered by another is thus still found at a visible
// spot, and a fully covered one is an error.
long QORSessionDriver::GetHandlePosition(const std::string& manipulator, const std::string& handle, float& x, float& y,
                                         std::string& error)
{
  const QORManipulatorAdapter* m = FindManipulator(manipulator);
  if (!m)
  {
    error = "no manipulator named " + manipulator;
    return E_FAIL;
  }
  QOR3DManipulator* target = m->FindHandle(handle);
  if (!target)
  {
    std::string known;
    for (const std::string& h : m->GetHandleNames()) known += (known.empty() ? "" : ", ") + h;
    error = manipulator + " has no handle " + handle + " (it has: " + (known.empty() ? "none" : known) + ")";
    return E_FAIL;
  }
  QORViewer* viewer = GetViewer();
  QOR3DViewpoint* vp = viewer ? viewer->GetMain3DViewpoint() : nullptr;
  if (!vp)
  {
    error = "the session has no viewer";
    return E_FAIL;
  }
  const int w = viewer->GetSupport().GetWidth(), h = viewer->GetSupport().GetHeight();
  std::vector<std::pair<double, double>> candidates;
  // Points that do not project to finite pixels are dropped here; those that fall outside the
  // window are only dropped in the final loop.
  auto project = [&](const QORMathPoint& p) {
    double px, py, depth;
    if (vp->Project(p, w, h, px, py, depth) == S_OK && std::isfinite(px) && std::isfinite(py))
      candidates.emplace_back(px, py);
  };
  // Where the manipulator was placed (the invert handle never is).
  if (handle != "invert") project(target->GetPosition().GetOrigin());

  // Else where its representation draws when picked: the centre of what it draws first, then its faces and
  // points, so that a ring or a text is reached as well as a dot.
  QORRecordingRender record(vp, w, h, 1);
  // The recording gets the viewer's own scale, so that what is sized in millimetres is recorded as
  // large as the window shows it.
  record.SetMillimetresPerPixel(viewer->GetMMInSupportUnit());
  viewer->Draw(record);
  std::vector<std::pair<double, double>> drawn;
  for (const QORRecordedCall& call : record.GetCalls())
  {
    if (call.Rep != target->GetRep()) continue;
    std::vector<std::pair<double, double>> pts;
    // Points is a flat run of x, y, z. Testing i + 2 against the size skips an incomplete last
    // triple and also copes with an empty array, where size() - 2 would wrap around.
    for (size_t i = 0; i + 2 < call.Points.size(); i += 3)
    {
      QORMathPoint world = call.Matrix.Apply(QORMathPoint(call.Points[i], call.Points[i + 1], call.Points[i + 2]));
      double px, py, depth;
      // A vertex that cannot be projected still takes a place, as NAN, because call.Triangles
      // refers to vertices by index: dropping one would shift all those after it.
      if (vp->Project(world, w, h, px, py, depth) == S_OK && std::isfinite(px) && std::isfinite(py))
        pts.emplace_back(px, py);
      else pts.emplace_back(NAN, NAN);
    }
    for (size_t t = 0; t + 2 < call.Triangles.size(); t += 3)
    {
      // A negative index becomes a huge size_t in the cast and so fails the bounds check below,
      // together with indices that are too large.
      size_t a = static_cast<size_t>(call.Triangles[t]), b = static_cast<size_t>(call.Triangles[t + 1]),
             c = static_cast<size_t>(call.Triangles[t + 2]);
      if (a < pts.size() && b < pts.size() && c < pts.size())
        drawn.emplace_back((pts[a].first + pts[b].first + pts[c].first) / 3,
                           (pts[a].second + pts[b].second + pts[c].second) / 3);
    }
    // Within a call the face centres come before the vertices: a vertex lies on the edge of what
    // is drawn, where a pick misses more easily.
    for (const auto& p : pts) drawn.push_back(p);
  }
  // The mean of all finite points is tried before the single ones. For one triangle (0,0), (6,0),
  // (0,6) the list holds its centre (2,2) and the three corners, and the mean is 8/4 = 2 both
  // ways. For a ring the mean falls into the hole, which is why the single points follow.
  double sx = 0, sy = 0;
  int n = 0;
  for (const auto& p : drawn)
    if (std::isfinite(p.first) && std::isfinite(p.second))
    {
      sx += p.first;
      sy += p.second;
      ++n;
    }
  if (n > 0) candidates.emplace_back(sx / n, sy / n);
  for (const auto& p : drawn) candidates.push_back(p);

  for (const auto& c : candidates)
  {
    // Written as a negated test so that NAN, for which each comparison is false, is skipped as
    // well.
    if (!(c.first >= 0 && c.second >= 0 && c.first < w && c.second < h)) continue;
    // Narrowed before the pick, so that the position returned is exactly the one that was tested.
    float cx = static_cast<float>(c.first), cy = static_cast<float>(c.second);
    if (_Mouse->PickManipulator(cx, cy) == target)
    {
      x = cx;
      y = cy;
      return S_OK;
    }
  }
  error = manipulator + "." + handle + " cannot be reached with the mouse in this view";
  return E_FAIL;
}

// Gives the pixel box of what the handle draws, from a recording of the whole scene filtered by
// the handle's representation. Unlike GetHandlePosition it does not pick and does not clip to the
// window, so the box may lie under other handles or partly outside the view.
long QORSessionDriver::GetHandleBox(const std::string& manipulator, const std::string& handle, double& left,
                                    double& top, double& right, double& bottom, std::string& error)
{
  const QORManipulatorAdapter* m = FindManipulator(manipulator);
  QOR3DManipulator* target = m ? m->FindHandle(handle) : nullptr;
  QORViewer* viewer = GetViewer();
  QOR3DViewpoint* vp = viewer ? viewer->GetMain3DViewpoint() : nullptr;
  if (!target || !vp)
  {
    error = manipulator + "." + handle + " is not shown";
    return E_FAIL;
  }
  const int w = viewer->GetSupport().GetWidth(), h = viewer->GetSupport().GetHeight();
  QORRecordingRender record(vp, w, h, 1);
  record.SetMillimetresPerPixel(viewer->GetMMInSupportUnit());
  viewer->Draw(record);
  // An inverted box: the first finite point replaces all four sides, so (10, 20) gives left =
  // right = 10 and top = bottom = 20. If nothing is added, it stays inverted and the test at the
  // end reports an error.
  left = top = HUGE_VAL;
  right = bottom = -HUGE_VAL;
  auto grow = [&](double l, double t, double r, double b) {
    // One side that is not finite discards the whole contribution, since min and max with NAN
    // would depend on the order of their arguments.
    if (!std::isfinite(l) || !std::isfinite(t) || !std::isfinite(r) || !std::isfinite(b)) return;
    left = std::min(left, l);
    top = std::min(top, t);
    right = std::max(right, r);
    bottom = std::max(bottom, b);
  };
  for (const QORRecordedCall& call : record.GetCalls())
  {
    if (call.Rep != target->GetRep()) continue;
    for (size_t i = 0; i + 2 < call.Points.size(); i += 3)
    {
      const QORMathPoint p = call.Matrix.Apply(QORMathPoint(call.Points[i], call.Points[i + 1], call.Points[i + 2]));
      // For a text the point is only the anchor. The extent comes from the render's text box,
      // computed with the call's anchor and height, so the projected point itself is not added.
      if (call.CallKind == QORRecordedCall::AnnotationText)
      {
        double l, t, r, b, px;
        const QORMathPointf at(static_cast<float>(p.GetX()), static_cast<float>(p.GetY()),
                               static_cast<float>(p.GetZ()));
        if (record.GetTextBox(at, call.Text.c_str(), call.Anchor, call.Height, l, t, r, b, px) == S_OK)
          grow(l, t, r, b);
        continue;
      }
      double px, py, depth;
      if (vp->Project(p, w, h, px, py, depth) == S_OK) grow(px, py, px, py);
    }
  }
  if (!(left <= right && top <= bottom))
  {
    error = manipulator + "." + handle + " draws nothing on screen";
    return E_FAIL;
  }
  return S_OK;
}

// ---------------------------------------------------------------------------------------------------------
// Mouse and context menu

void QORSessionDriver::SetMousePosition(float x, float y)
{
  if (QORVizViewer* viz = GetViewer() ? GetViewer()->GetVizViewer() : nullptr) viz->SetMousePosition(x, y);
}

// The common path of mouse input, used by Drag as well. It opens an undo step before the
// controller sees a press or double-click, passes the event on, closes the step once no drag is
// under way, and last reports a menu that the event opened.
void QORSessionDriver::Mouse(QORMouseAction action, float x, float y, int mods)
{
  if (action == QORMouseAction::Cancel)
  {
    // Here the values stay as the drag left them and the step is closed with them; CancelDrag is
    // the call that puts them back.
    _Mouse->Cancel();
    FinishInteraction();
    return;
  }
  SetMousePosition(x, y);
  // The menu as it was before the event decides two things: whether a press is a choice in it, and
  // whether the menu found afterwards is a new one.
  QORDlgContextualMenu* before = _Mouse->GetOpenMenu();
  // A press (a drag, a click on the invert handle, a choice in the open menu) and a double-click (a typed value)
  // each open one step of the history; it closes when no drag is under way any more.
  if (action == QORMouseAction::Press || action == QORMouseAction::DoubleClick)
  {
    // Closes a step left open, for instance by a second press without a release, because
    // BeginInteraction does nothing when the history refuses to begin.
    FinishInteraction();
    BeginInteraction(action == QORMouseAction::DoubleClick ? "typed value" : before ? "menu" : "drag");
  }
  switch (action)
  {
  case QORMouseAction::Move:
    _Mouse->MoveTo(x, y, mods);
    break;
  case QORMouseAction::Release:
    _Mouse->Release(x, y, mods);
    break;
  case QORMouseAction::DoubleClick:
    _Mouse->DoubleClick(x, y, mods);
    break;
  case QORMouseAction::RightClick:
  {
    std::string m, h;
    // Picked before the right click opens anything, since a lock item chosen later applies to the
    // handle that was under the pointer. A click on nothing stores an empty pair, which
    // FollowLockItem takes as no handle.
    _MenuHandle = FindHandleOf(_Mouse->PickManipulator(x, y), m, h) ? std::make_pair(m, h)
                                                                    : std::make_pair(std::string(), std::string());
    _Mouse->RightClick(x, y, mods);
    break;
  }
  case QORMouseAction::Press:
  {
    // A press on an open menu chooses the item under it.
    const QORDialog* item = before ? _Mouse->GetMenuPresenter().ItemAt(x, y) : nullptr;
    // Copied before the press, because the title tells which way the item goes ("Lock" or
    // "Unlock") at the moment it is chosen.
    const std::string title = item ? item->GetTitle().Std() : std::string();
    _Mouse->Press(x, y, mods);
    if (item && !_Mouse->GetOpenMenu()) FollowLockItem(title, item->GetName().Std());
    break;
  }
  case QORMouseAction::Cancel:
    break;
  }
  // Which handle was pressed is known only after the controller has picked it, so the provisional
  // "drag" is replaced here. A press in an open menu keeps its "menu" text.
  if (action == QORMouseAction::Press && !before && _Mouse->GetDragged()) _Doing = DescribePress();
  // Moves within a drag leave the step open, and the release that ends the drag closes it. For a
  // plain move no step is open and the call returns at once.
  if (!_Mouse->GetDragged()) FinishInteraction();
  QORDlgContextualMenu* menu = _Mouse->GetOpenMenu();
  // A menu that was already open before the event is not reported again.
  if (!menu || menu == before) return;
  json items = json::array();
  std::string text;
  for (int i = 0; i < menu->GetChildCount(); ++i)
  {
    QORDialog* item = menu->GetChildFromChildNumber(i);
    if (!item || !item->IsAKindOf("QORDlgPushItem")) continue;
    items.push_back({{"name", item->GetName().Std()},
                     {"title", item->GetTitle().Std()},
                     {"active", item->GetSensitivity() != QORDialog::Inactive}});
    text += std::string(text.empty() ? "" : ", ") + item->GetName().Std() +
            (item->GetSensitivity() == QORDialog::Inactive ? " (inactive)" : "");
  }
  Log({{"type", "menu"}, {"step", _Step}, {"items", items}});
  if (_Options.Echo) *_Options.Echo << "  menu opened: " << text << "\n";
}

// Moves to the start before pressing, as a real pointer would, and sends each part through
// Mouse(), so the whole drag makes one undo step. Fewer than one step counts as one, so there is
// at least one move between press and release.
void QORSessionDriver::Drag(float x0, float y0, float x1, float y1, int steps, int mods)
{
  Mouse(QORMouseAction::Move, x0, y0, mods);
  Mouse(QORMouseAction::Press, x0, y0, mods);
  const int n = steps < 1 ? 1 : steps;
  for (int i = 1; i <= n; ++i)
  {
    // i starts at 1 because the pointer is already at the start: from 0 to 10 in 4 steps the moves
    // go to 2.5, 5, 7.5 and 10, and the release follows at the end point.
    float t = static_cast<float>(i) / static_cast<float>(n);
    Mouse(QORMouseAction::Move, x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, mods);
  }
  Mouse(QORMouseAction::Release, x1, y1, mods);
}

QORDlgContextualMenu* QORSessionDriver::GetOpenMenu() const { return _Mouse->GetOpenMenu(); }

// The reverse of FindHandle: it compares the pointer with the handles of each adapter in turn. The
// two strings are written only when it returns true.
bool QORSessionDriver::FindHandleOf(const QOR3DManipulator* handle, std::string& manipulator, std::string& name) const
{
  if (!handle) return false;
  for (const auto& m : _Manips)
    for (const std::string& h : m->GetHandleNames())
      if (m->FindHandle(h) == handle)
      {
        manipulator = m->GetName();
        name = h;
        return true;
      }
  return false;
}

namespace
{
// The value handle and the label edit one value and share its lock.
bool SameLock(const std::string& a, const std::string& b)
{
  // These three names count as one: "angle" and "label" share a lock, while "direction" shares one
  // only with itself.
  auto value = [](const std::string& h) { return h == "angle" || h == "length" || h == "label"; };
  return a == b || (value(a) && value(b));
}
} // namespace

// Must be called after the item was chosen, but with the title it had before. It notes the choice
// in _LockChosen, from which FinishInteraction makes an undo step, and brings _UserLocks up to
// date. Items with another title, or a menu opened on no handle, change nothing.
void QORSessionDriver::FollowLockItem(const std::string& title, const std::string& item)
{
  if (_MenuHandle.first.empty() || (title != "Lock" && title != "Unlock")) return;
  _LockChosen.Manipulator = _MenuHandle.first;
  _LockChosen.Handle = _MenuHandle.second;
  _LockChosen.Item = item;
  _LockChosen.Description = title == "Lock" ? "lock" : "unlock";
  auto& locks = _UserLocks;
  // Entries sharing the lock are removed first, so that locking twice leaves one entry and
  // unlocking through the label also frees the value handle. After an erase the next entry has
  // moved to index i, so i must not advance.
  for (size_t i = 0; i < locks.size();)
  {
    if (locks[i].first == _MenuHandle.first && SameLock(locks[i].second, _MenuHandle.second))
      locks.erase(locks.begin() + static_cast<long>(i));
    else ++i;
  }
  if (title == "Lock") locks.push_back(_MenuHandle);
}

// A handle is locked if one of three sources says so, asked in this order: the user's menu
// choices, a lock set by the program, and the lock of the manipulator's first parameter. A handle
// that belongs to no listed manipulator counts as unlocked.
unsigned char QORSessionDriver::IsHandleLocked(const QOR3DManipulator* handle) const
{
  std::string m, h;
  if (!FindHandleOf(handle, m, h)) return 0;
  for (const auto& l : _UserLocks)
    if (l.first == m && SameLock(l.second, h)) return 1;
  // Not null: the name was just read from an adapter in _Manips by FindHandleOf.
  const QORManipulatorAdapter* adapter = FindManipulator(m);
  if (adapter->IsProgramLocked(h)) return 1;
  const std::vector<QORKnowledgeParm*>& parms = adapter->GetParameters();
  // Only the first parameter is consulted, and "direction" and "invert" do not follow its lock.
  return h != "direction" && h != "invert" && !parms.empty() && parms[0] && parms[0]->IsLocked();
}

unsigned char QORSessionDriver::IsDragging() const { return _Mouse->GetDragged() != nullptr; }

// Chooses by item name in the open menu, as one undo step. Without an open menu it fails, but the
// attempt is still logged.
long QORSessionDriver::ChooseMenuItem(const std::string& item)
{
  FinishInteraction();
  BeginInteraction("menu");
  QORDlgContextualMenu* menu = _Mouse->GetOpenMenu();
  QORDialog* chosen = menu ? menu->FindItem(item.c_str()) : nullptr;
  const std::string title = chosen ? chosen->GetTitle().Std() : std::string();
  long rc = menu ? _Mouse->ChooseMenuItem(item.c_str()) : E_FAIL;
  // Has to come before FinishInteraction, which turns _LockChosen into an undo step and then
  // empties it.
  if (rc == S_OK) FollowLockItem(title, item);
  FinishInteraction();
  Log({{"type", "menu-choose"}, {"step", _Step}, {"item", item}, {"ok", rc == S_OK}});
  if (_Options.Echo) *_Options.Echo << "  menu choose " << item << (rc == S_OK ? "" : " (not available)") << "\n";
  return rc;
}

long QORSessionDriver::ChooseMenuItemAt(double x, double y)
{
  FinishInteraction();
  BeginInteraction("menu");
  const QORDialog* chosen =
    _Mouse->GetOpenMenu() ? _Mouse->GetMenuPresenter().ItemAt(static_cast<float>(x), static_cast<float>(y)) : nullptr;
  // Title and name are copied before the choice, as the item may be gone or changed once it has
  // been carried out.
  const std::string title = chosen ? chosen->GetTitle().Std() : std::string();
  const std::string name = chosen ? chosen->GetName().Std() : std::string();
  long rc = _Mouse->ChooseMenuItemAt(static_cast<float>(x), static_cast<float>(y));
  if (rc == S_OK) FollowLockItem(title, name);
  FinishInteraction();
  // A click beside the items closes the menu, as it does in a window.
  if (rc != S_OK && _Mouse->GetOpenMenu()) _Mouse->CloseMenu();
  Log({{"type", "menu-choose"}, {"step", _Step}, {"at", {x, y}}, {"ok", rc == S_OK}});
  return rc;
}

void QORSessionDriver::CloseMenu() { _Mouse->CloseMenu(); }

// ---------------------------------------------------------------------------------------------------------
// The undo history

std::map<QORKnowledgeParm*, double> QORSessionDriver::ReadValues() const
{
  // Keyed by the parameter's pointer without taking a reference, so such a set of values is only
  // meant to be compared while the same parameters live.
  std::map<QORKnowledgeParm*, double> values;
  for (const auto& p : _Parameters) values[p.second] = p.second->ValueAsDouble();
  return values;
}

// Compares exactly, with no tolerance, and only the two end states: a value that moved and came
// back does not count as changed.
std::vector<const QORKnowledgeParm*> QORSessionDriver::ChangedSince(
  const std::map<QORKnowledgeParm*, double>& before) const
{
  std::vector<const QORKnowledgeParm*> changed;
  for (const auto& p : before)
    if (p.first->ValueAsDouble() != p.second) changed.push_back(p.first);
  return changed;
}

// Writes name, old value and new value, with the unit once at the end, as in "A 10 -> 25" followed
// by the unit if there is one. Several changes are joined by commas in the map's order, which is
// by pointer and not by name.
std::string QORSessionDriver::DescribeChanges(const std::map<QORKnowledgeParm*, double>& before) const
{
  std::string text;
  for (const auto& p : before)
  {
    if (p.first->ValueAsDouble() == p.second) continue;
    const std::string unit = QORTypedValue::UnitOf(p.first->GetKind());
    text += (text.empty() ? "" : ", ") + p.first->GetParmName().Std() + " " + FormatNumber(p.second) + " -> " +
            FormatNumber(p.first->ValueAsDouble()) + (unit.empty() ? "" : " " + unit);
  }
  return text;
}

// Gives "invert of M" for the invert handle and "drag of M.angle" for another one. A dragged
// handle that no listed manipulator owns gives just "drag".
std::string QORSessionDriver::DescribePress() const
{
  const QOR3DManipulator* dragged = _Mouse->GetDragged();
  for (const auto& m : _Manips)
    for (const std::string& h : m->GetHandleNames())
      if (m->FindHandle(h) == dragged)
        return h == "invert" ? "invert of " + m->GetName() : "drag of " + m->GetName() + "." + h;
  return "drag";
}

void QORSessionDriver::BeginInteraction(const std::string& what)
{
  std::vector<QORKnowledgeParm*> parms;
  for (const auto& p : _Parameters) parms.push_back(p.second);
  // If the history does not begin a step, the description and start values of the one already open
  // are left alone.
  if (_History.Begin(parms) != S_OK) return;
  _Doing = what;
  _AtBegin = ReadValues();
}

void QORSessionDriver::FinishInteraction()
{
  // Makes the call harmless when no step is open, so callers use it freely before beginning a new
  // one and after each event.
  if (!_History.IsOpen()) return;
  std::string changes = DescribeChanges(_AtBegin);
  std::string description = _Doing + (changes.empty() ? "" : ": " + changes);
  Interaction step;
  // The history answers whether it kept the step; a click that changed no parameter need not leave
  // one.
  unsigned char pushed = _History.End(description);
  // A lock lives in the manipulator, not in a parameter: the driver keeps that step itself.
  if (!pushed && !_LockChosen.Item.empty())
  {
    // A non-empty Item is what marks a lock step. Replay uses it to choose between ToggleLock and
    // _History.
    step = _LockChosen;
    description = step.Description + " of " + step.Manipulator + "." + step.Handle;
    pushed = 1;
  }
  if (pushed)
  {
    step.Description = description;
    // _Done must hold one entry for each step the history kept, in the same order, with lock steps
    // in between. Otherwise Replay would undo one step and describe another.
    _Done.push_back(step);
    _Undone.clear();
    _LastStep = description;
    Log({{"type", "history"}, {"step", _Step}, {"pushed", description}});
  }
  // Cleared even when nothing was pushed, so that a lock choice cannot leak into the next
  // interaction.
  _LockChosen = Interaction();
  _AtBegin.clear();
  _Doing.clear();
}

// Undoes or redoes a lock by opening the handle's menu and choosing the item again. It calls the
// controller directly and not through Mouse(), so that no undo step is opened and no menu is
// logged.
long QORSessionDriver::ToggleLock(const Interaction& lock, std::string& error)
{
  float x = 0, y = 0;
  // The menu needs a pixel on the handle, so a lock step can only be replayed while its handle can
  // be reached in the current view. This fails before anything has changed.
  if (GetHandlePosition(lock.Manipulator, lock.Handle, x, y, error) != S_OK) return E_FAIL;
  // The same item of the same handle's menu, chosen again: the lock items toggle.
  const float wasX = _Mouse->GetMouseX(), wasY = _Mouse->GetMouseY();
  if (_Mouse->GetOpenMenu()) _Mouse->CloseMenu();
  // Mouse() would set this on a right click; here it is done by hand, because FollowLockItem reads
  // it to update _UserLocks.
  _MenuHandle = std::make_pair(lock.Manipulator, lock.Handle);
  _Mouse->RightClick(x, y, 0);
  QORDlgContextualMenu* menu = _Mouse->GetOpenMenu();
  QORDialog* item = menu ? menu->FindItem(lock.Item.c_str()) : nullptr;
  const std::string title = item ? item->GetTitle().Std() : std::string();
  const long rc = item ? _Mouse->ChooseMenuItem(lock.Item.c_str()) : E_FAIL;
  if (rc == S_OK) FollowLockItem(title, lock.Item);
  // Not a new step: the history is walking its own.
  _LockChosen = Interaction();
  if (_Mouse->GetOpenMenu()) _Mouse->CloseMenu();
  // The pointer is where it was: what is under it is picked again.
  _Mouse->MoveTo(wasX, wasY, 0);
  if (rc != S_OK) error = lock.Manipulator + "." + lock.Handle + " offers no " + lock.Item + " now";
  return rc;
}

// Used after undo, redo, a typed value and a cancelled drag. Each adapter receives the full list
// of changed parameters; an empty list tells nobody anything.
void QORSessionDriver::TellFather(const std::vector<const QORKnowledgeParm*>& changed)
{
  if (changed.empty()) return;
  for (const auto& m : _Manips) m->TellFatherValuesChanged(changed);
}

// One body for undo and redo, which differ only in the direction steps move between _Done and
// _Undone. A step changes lists only after it succeeded, so a refused one stays where it was and
// can be tried again.
long QORSessionDriver::Replay(bool undo, std::string& description)
{
  const char* what = undo ? "undo" : "redo";
  // During a drag the current step is not in _Done yet, so walking the history now would take an
  // older step from under it.
  if (_Mouse->GetDragged() || _History.IsOpen())
  {
    description = std::string("nothing to ") + what + " during a drag";
    return E_FAIL;
  }
  const std::map<QORKnowledgeParm*, double> before = ReadValues();
  std::vector<Interaction>& from = undo ? _Done : _Undone;
  std::vector<Interaction>& to = undo ? _Undone : _Done;
  long rc = E_FAIL;
  if (!from.empty())
  {
    // A copy and not a reference, since pop_back destroys the entry before it is pushed onto the
    // other list.
    const Interaction step = from.back();
    std::string error;
    // Parameter steps are replayed by the history. A lock step is toggled, which serves both
    // directions: the item that locked the handle now unlocks it, and the reverse.
    rc = step.Item.empty() ? (undo ? _History.Undo(description) : _History.Redo(description)) : ToggleLock(step, error);
    if (rc == S_OK)
    {
      description = step.Description;
      from.pop_back();
      to.push_back(step);
    }
  }
  // An empty list and a step that was refused give the same answer; the detailed error from
  // ToggleLock is not passed on.
  if (rc != S_OK)
  {
    description = std::string("nothing to ") + what;
    if (_Options.Echo) *_Options.Echo << "  " << what << ": " << description << "\n";
    Log({{"type", what}, {"step", _Step}, {"ok", false}});
    return E_FAIL;
  }
  Log({{"type", what}, {"step", _Step}, {"ok", true}, {"description", description}});
  if (_Options.Echo) *_Options.Echo << "  " << what << " " << description << "\n";
  // Told after the log line, so that the notifications this causes follow the "undo" or "redo"
  // line in the log.
  TellFather(ChangedSince(before));
  return S_OK;
}

long QORSessionDriver::Undo(std::string& description) { return Replay(true, description); }

// Opens the value entry on a parameter without going through a manipulator, as one undo step of
// its own. The answer comes from AnswerEntry.
long QORSessionDriver::EditParameter(const std::string& name, std::string& error)
{
  QORKnowledgeParm* parm = FindParameter(name);
  if (!parm)
  {
    error = "no parameter named " + name;
    return E_FAIL;
  }
  FinishInteraction();
  BeginInteraction("typed value");
  const std::map<QORKnowledgeParm*, double> before = ReadValues();
  // The entry is answered within this call, through the provider set in the constructor, so the
  // values can be compared right after it.
  QORValueEntry::Open(*parm);
  const std::vector<const QORKnowledgeParm*> changed = ChangedSince(before);
  FinishInteraction();
  // Only after the step is closed, so that whatever the father's side does in response is not
  // counted into it.
  TellFather(changed);
  return S_OK;
}
long QORSessionDriver::Redo(std::string& description) { return Replay(false, description); }

long QORSessionDriver::CancelDrag(std::string& description)
{
  if (!_Mouse->GetDragged())
  {
    description = "no drag to cancel";
    return E_FAIL;
  }
  // These are the values as dragged so far. If a drag took a value from 10 to 25, this holds 25,
  // and once the history has put 10 back ChangedSince reports the parameter.
  const std::map<QORKnowledgeParm*, double> before = ReadValues();
  // Copied now, because _Doing is emptied below, before the text is logged.
  description = _Doing.empty() ? "drag" : _Doing;
  // The values go back first, so that the manipulator shows them and the end of the drag reports them.
  if (_History.IsOpen()) _History.Cancel();
  // The step ended by Cancel and not by FinishInteraction, so its notes are cleared here and
  // nothing goes onto _Done.
  _AtBegin.clear();
  _Doing.clear();
  _Mouse->Cancel();
  Log({{"type", "cancel"}, {"step", _Step}, {"description", description}});
  if (_Options.Echo) *_Options.Echo << "  cancelled " << description << "\n";
  TellFather(ChangedSince(before));
  return S_OK;
}

// ---------------------------------------------------------------------------------------------------------
// View

long QORSessionDriver::ChangeCamera(const QORCameraChange& c, std::string& error, unsigned char* clamped)
{
  // Each viewer operation that can stop at a limit reports it here, and the flag is reset before
  // the next one; *clamped collects them and ends as 1 if at least one was held back.
  unsigned char held = 0;
  if (clamped) *clamped = 0;
  QORViewer* viewer = GetViewer();
  QOR3DViewpoint* vp = viewer ? viewer->GetMain3DViewpoint() : nullptr;
  if (!vp)
  {
    error = "the session has no viewer";
    return E_FAIL;
  }
  // Checked before anything changes, and before narrowing to the support's single precision.
  if (c.DotsPerInch && !(*c.DotsPerInch >= 1 && *c.DotsPerInch <= 10000))
  {
    error = "dpi must be 1 to 10000";
    return E_FAIL;
  }
  // The negated range also refuses NAN, which would pass a test written as "below 0.1 or above
  // 100".
  if (c.DisplayScale && !(*c.DisplayScale >= 0.1 && *c.DisplayScale <= 100))
  {
    error = "the display scale factor must be 0.1 to 100";
    return E_FAIL;
  }
  unsigned char changed = 0;
  if (c.Width || c.Height)
  {
    // A dimension that is not given keeps its current value. The check is made in double, before
    // the cast: 1024.7 passes and becomes 1024, while a value too large for an int is refused
    // first.
    double w = c.Width ? *c.Width : viewer->GetSupport().GetWidth(),
           h = c.Height ? *c.Height : viewer->GetSupport().GetHeight();
    if (!(w >= 1 && h >= 1 && w <= 8192 && h <= 8192))
    {
      error = "window size must be 1 to 8192 pixels";
      return E_FAIL;
    }
    viewer->GetSupport().SetSize(static_cast<int>(w), static_cast<int>(h));
    changed = 1;
  }
  if (c.DotsPerInch)
  {
    viewer->GetSupport().SetDotsPerInch(static_cast<float>(*c.DotsPerInch));
    changed = 1;
  }
  if (c.DisplayScale)
  {
    viewer->GetSupport().SetDisplayScaleFactor(static_cast<float>(*c.DisplayScale));
    changed = 1;
  }
  if (c.Eye || c.Target || c.Up)
  {
    // What is not given comes from the current viewpoint, so a new eye alone keeps looking at the
    // same target.
    QORMathPoint eye = c.Eye ? *c.Eye : vp->GetEyePoint().ToDouble();
    QORMathPoint target = c.Target ? *c.Target : vp->GetTarget();
    QORMathVector up = c.Up ? *c.Up : vp->GetUpDirection().ToDouble();
    if (vp->SetCamera(eye, target - eye, up) != S_OK)
    {
      error = "camera refused: the eye is on the target or the up direction is along the sight";
      return E_FAIL;
    }
    // SetCamera receives only a direction, so the point looked at has to be stored separately; the
    // next change that gives only an eye reads it back.
    vp->SetTarget(target);
    changed = 1;
  }
  if (c.Perspective)
  {
    vp->SetProjectionType(*c.Perspective ? QOR3DViewpoint::Perspective : QOR3DViewpoint::Parallel);
    changed = 1;
  }
  if (c.FieldOfView)
  {
    // The change carries angles in degrees, the viewpoint takes radians; orbit and turntable are
    // converted in the same way.
    if (vp->SetFieldOfView(*c.FieldOfView * QORDegreeToRadian) != S_OK)
    {
      error = "field of view refused";
      return E_FAIL;
    }
    changed = 1;
  }
  if (c.HalfHeight)
  {
    if (vp->SetParallelHalfHeight(*c.HalfHeight) != S_OK)
    {
      error = "parallel half height refused";
      return E_FAIL;
    }
    changed = 1;
  }
  // The viewer's own operations publish the end of the viewpoint change themselves.
  // A zoom stops at the viewer's limits and is done all the same: only a factor that is no zoom is refused.
  if (c.Zoom)
  {
    if (viewer->Zoom(*c.Zoom, &held) != S_OK)
    {
      error = "a zoom factor is a finite number above 0";
      return E_FAIL;
    }
    if (clamped && held) *clamped = 1;
  }
  if (c.Orbit && viewer->Orbit(c.Orbit->first * QORDegreeToRadian, c.Orbit->second * QORDegreeToRadian) != S_OK)
  {
    error = "orbit refused";
    return E_FAIL;
  }
  if (c.Pan && viewer->Pan(c.Pan->first, c.Pan->second) != S_OK)
  {
    error = "pan refused";
    return E_FAIL;
  }
  if (c.ZoomAt)
  {
    held = 0;
    if (viewer->ZoomAt(c.ZoomAt->Factor, c.ZoomAt->X, c.ZoomAt->Y, &held) != S_OK)
    {
      error = "a zoom factor is a finite number above 0, about a finite pixel";
      return E_FAIL;
    }
    if (clamped && held) *clamped = 1;
  }
  if (c.Turntable)
  {
    held = 0;
    if (viewer->Turntable(c.Turntable->first * QORDegreeToRadian, c.Turntable->second * QORDegreeToRadian, &held) !=
        S_OK)
    {
      error = "turntable refused";
      return E_FAIL;
    }
    if (clamped && held) *clamped = 1;
  }
  if (c.ProjectionKeepingSize &&
      viewer->SetProjectionKeepingSize(*c.ProjectionKeepingSize ? QOR3DViewpoint::Perspective
                                                                : QOR3DViewpoint::Parallel) != S_OK)
  {
    error = "projection switch refused";
    return E_FAIL;
  }
  if (c.StandardView && viewer->SetStandardView(*c.StandardView) != S_OK)
  {
    error = "no such standard view";
    return E_FAIL;
  }
  // Done last, so that the scene is fitted to the window size, direction and projection that the
  // same change has just set.
  if (c.FitAll)
  {
    QORMathPoint center;
    double radius = 0;
    if (GetSceneSphere(center, radius) != S_OK)
    {
      error = "nothing is drawn to fit";
      return E_FAIL;
    }
    held = 0;
    // A margin, so that what lies on the sphere is not cut by the window's edge.
    if (viewer->FitAll(center, radius * 1.1, &held) != S_OK)
    {
      error = "fit-all refused";
      return E_FAIL;
    }
    if (clamped && held) *clamped = 1;
  }
  // Announced once for all the direct changes to the support and the viewpoint above, after the
  // last of them.
  if (changed) viewer->EndViewpointManipulation();
  return S_OK;
}

// Records the scene as drawn now, takes the box of all its finite points along the axes and
// returns the sphere around that box. The sphere holds all those points but is not always the
// smallest one. It fails when no finite point was drawn, and a single point gives radius 0.
long QORSessionDriver::GetSceneSphere(QORMathPoint& center, double& radius) const
{
  QORViewer* viewer = GetViewer();
  QOR3DViewpoint* vp = viewer ? viewer->GetMain3DViewpoint() : nullptr;
  if (!vp) return E_FAIL;
  QORRecordingRender record(vp, viewer->GetSupport().GetWidth(), viewer->GetSupport().GetHeight(), 1);
  record.SetMillimetresPerPixel(viewer->GetMMInSupportUnit());
  viewer->Draw(record);
  double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  unsigned char any = 0;
  for (const QORRecordedCall& call : record.GetCalls())
  {
    for (size_t i = 0; i + 2 < call.Points.size(); i += 3)
    {
      QORMathPoint p = call.Matrix.Apply(QORMathPoint(call.Points[i], call.Points[i + 1], call.Points[i + 2]));
      const double v[3] = {p.GetX(), p.GetY(), p.GetZ()};
      // One such coordinate would spoil the box for the whole scene, so the point is left out
      // entirely.
      if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2])) continue;
      for (int k = 0; k < 3; ++k)
      {
        lo[k] = std::min(lo[k], v[k]);
        hi[k] = std::max(hi[k], v[k]);
      }
      any = 1;
    }
  }
  if (!any) return E_FAIL;
  center = QORMathPoint((lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2);
  // Half the box's diagonal: a box from (0,0,0) to (6,8,0) has its centre at (3,4,0) and the
  // radius 0.5 * 10 = 5.
  radius = 0.5 * std::sqrt((hi[0] - lo[0]) * (hi[0] - lo[0]) + (hi[1] - lo[1]) * (hi[1] - lo[1]) +
                           (hi[2] - lo[2]) * (hi[2] - lo[2]));
  return S_OK;
}

// Draws the current state afresh into an image of the window's size. It only writes the file;
// Snapshot is what lists and logs it.
long QORSessionDriver::WriteFrame(const std::string& path, std::string& error)
{
  QORViewer* viewer = GetViewer();
  if (!viewer || !viewer->GetMain3DViewpoint())
  {
    error = "the session has no viewer";
    return E_FAIL;
  }
  QORRasterRender render(viewer->GetMain3DViewpoint(), viewer->GetSupport().GetWidth(),
                         viewer->GetSupport().GetHeight());
  render.SetMillimetresPerPixel(viewer->GetMMInSupportUnit());
  render.BeginFrame();
  viewer->Draw(render);
  if (render.WritePNG(path.c_str()) != S_OK)
  {
    error = "cannot write " + path;
    return E_FAIL;
  }
  return S_OK;
}

long QORSessionDriver::Snapshot(const std::string& name, std::string& error)
{
  std::string file = name;
  if (file.find('/') != std::string::npos || file.find("..") != std::string::npos)
  {
    error = "a snapshot file is a plain name inside the output folder";
    return E_FAIL;
  }
  if (file.empty())
  {
    char buf[32];
    // Numbered by the frames already written, named ones included: after two snapshots the next is
    // "frame_003.png". A failed write adds nothing, so its number is used again.
    std::snprintf(buf, sizeof(buf), "frame_%03d.png", static_cast<int>(_Frames.size()) + 1);
    file = buf;
  }
  // With frames switched off the step still succeeds, so that a scenario runs the same either way,
  // but nothing is listed or logged.
  if (!_Options.WriteFrames || _Options.OutDir.empty()) return S_OK;
  const std::string path = _Options.OutDir + "/" + file;
  if (WriteFrame(path, error) != S_OK) return E_FAIL;
  _Frames.push_back(path);
  Log({{"type", "snapshot"}, {"step", _Step}, {"file", file}});
  if (_Options.Echo) *_Options.Echo << "  frame " << path << "\n";
  return S_OK;
}

// ---------------------------------------------------------------------------------------------------------
// Clock, value entry, part, ruler settings

void QORSessionDriver::AdvanceClock(double seconds, int ticks)
{
  // The first test is negated so that NAN is refused too; a bad duration or tick count leaves the
  // clock where it was.
  if (!(seconds >= 0) || !std::isfinite(seconds) || ticks < 1) return;
  const double start = _Clock;
  for (int i = 1; i <= ticks; ++i)
  {
    // Computed from the start and not added up, so that rounding does not pile up: 1 second in 4
    // ticks from 2 gives 2.25, 2.5, 2.75 and 3.
    _Clock = start + seconds * i / ticks;
    QORViewer* viewer = GetViewer();
    if (QORVizViewer* viz = viewer ? viewer->GetVizViewer() : nullptr) viz->WakeAnimations(_Clock);
    // At each tick, so that what an animation asked to destroy is gone before the next one wakes.
    QORHostIdle::ProcessDelayedDestructions();
  }
}

// Answers a value entry in place of a dialog. An installed _Provider comes first; without one the
// queued answers are used up in order, one per entry, and an empty queue counts as cancelled.
// Returning false tells the entry that nothing was entered.
bool QORSessionDriver::AnswerEntry(QORKnowledgeParm& parm, double& value)
{
  bool ok;
  if (_Provider) ok = _Provider(parm, value);
  else if (_Entries.empty() || _Entries.front().Cancel)
  {
    // A queued cancel is used up like a value; an empty queue has nothing to remove.
    if (!_Entries.empty()) _Entries.pop_front();
    ok = false;
  }
  else
  {
    value = _Entries.front().Value;
    _Entries.pop_front();
    ok = true;
  }
  json line = {{"type", "entry"}, {"step", _Step}, {"parameter", parm.GetParmName().Std()}, {"entered", ok}};
  // Logged only when something was entered, since after a cancel the variable holds no answer.
  if (ok) line["value"] = value;
  Log(line);
  if (_Options.Echo)
    *_Options.Echo << "  value entry on " << parm.GetParmName().Std() << ": "
                   << (ok ? FormatNumber(value) : std::string("cancelled")) << "\n";
  return ok;
}

// Creates the part at its first use. The driver owns it and the viewer only gets a pointer, which
// the destructor takes back before deleting the part.
QORPartModel* QORSessionDriver::EnsurePart(std::string& error)
{
  QORViewer* viewer = GetViewer();
  if (!viewer)
  {
    error = "the session has no viewer";
    return nullptr;
  }
  if (!_Part)
  {
    _Part.reset(new QORPartModel());
    viewer->SetPartModel(_Part.get());
  }
  return _Part.get();
}

long QORSessionDriver::AddPartBox(const QORMathPoint& a, const QORMathPoint& b, unsigned int rgba, std::string& error)
{
  QORPartModel* part = EnsurePart(error);
  if (!part) return E_FAIL;
  if (part->AddBox(a, b, rgba) != S_OK)
  {
    error = "the box is refused: it must span at least two directions, with finite corners";
    return E_FAIL;
  }
  return S_OK;
}

long QORSessionDriver::ClearPart(std::string& error)
{
  QORPartModel* part = EnsurePart(error);
  if (!part) return E_FAIL;
  // Emptied and not deleted, so the pointer the viewer holds stays valid.
  part->Clear();
  return S_OK;
}

void QORSessionDriver::SetRulerSettings(unsigned char snapToTicks, double angleTick, double lengthTick)
{
  QORRulerSettings::SetSnapToTicks(snapToTicks);
  QORRulerSettings::SetAngleTick(angleTick);
  QORRulerSettings::SetLengthTick(lengthTick);
}

// ---------------------------------------------------------------------------------------------------------
// What the father receives

void QORSessionDriver::OnNotification(QORCommand* sender, QORSurfacicManipulatorNotification* n)
{
  // The sender may be a command below the manipulator, so the chain of fathers is climbed until
  // one of them is the manipulator of a listed adapter.
  const QORManipulatorAdapter* from = nullptr;
  for (QORCommand* c = sender; c && !from; c = c->GetFather())
    for (const auto& m : _Manips)
      if (m->GetManipulator() == c)
      {
        from = m.get();
        break;
      }

  QORScenarioReceived r;
  r.Step = _Step;
  // "?" stands for a sender that belongs to no listed adapter, such as a manipulator taken out of
  // the list by DestroyManipulator and still ending.
  r.Manipulator = from ? from->GetName() : "?";
  r.Kind = n->IsA();
  r.Mode = static_cast<int>(n->GetMode());
  r.Ctrl = n->GetCtrlIsPressed();
  r.Values = json::object();
  std::string values;
  // Fills both forms at once: the JSON object for the log and the text for the echo. Without an
  // adapter the object stays empty.
  if (from) from->ReadValues(r.Kind, r.Values, values);
  // Stored before logging, so that "seq" is the size of the list and starts at 1.
  _Received.push_back(r);
  Log({{"type", "notification"},
       {"seq", static_cast<int>(_Received.size())},
       {"step", r.Step},
       {"manipulator", r.Manipulator},
       {"kind", r.Kind},
       {"mode", ModeName(r.Mode)},
       {"ctrl", r.Ctrl != 0},
       {"values", r.Values}});
  if (_Options.Echo)
    *_Options.Echo << "  father received from " << r.Manipulator << ": " << ShortKind(r.Kind) << " " << ModeName(r.Mode)
                   << (r.Ctrl ? " +Control" : "") << values << "\n";
  // Called last, when the record is already stored and logged. It gets the local r and not the
  // element of _Received, which could move if the callback causes another notification.
  if (_OnReceived) _OnReceived(r);
}
