#ifndef QORSessionDriver_h
#define QORSessionDriver_h

// The typed driver of one session of the reference host, the way a design command and a person at the mouse
// drive it: knowledge parameters, manipulators (through their adapters), the mouse and the context menu, the
// camera, the animation clock, the host's value entry, snapshots and ruler settings. Every notification the
// session's father command receives is logged as one JSON line (and echoed when an echo stream is given), with
// the values the father reads at that moment.
//
// The viewer's live input, the benchmarks and the tests call the driver directly; the JSON front end
// (QORScenarioScript) turns each scenario step into calls of it.
//
// Steps: a caller that acts for one scenario step brackets it with BeginStep and EndStep. BeginStep numbers the
// step (the log's "step" field); EndStep is the host's idle point, where what a callback asked to destroy goes.
//
// Ownership: the driver owns the session, the mouse controller, the father command, the parameters (one
// reference each), the part model and the manipulator adapters (each holds one reference on its manipulator).
// It ends them in this order: the mouse (a drag under way ends while its manipulator lives), the manipulators,
// the undo history (which holds its own reference on the parameters of its steps), the father, the parameters,
// the part model, the session.
//
// One driver at a time in a process: it installs the host's value entry (QORValueEntry) for its session and
// removes it at its end, and it restores at its end the ruler settings it found.

#include "QORManipulatorAdapter.h"
#include "knowledge/QORKnowledge.h"
#include "knowledge/QORParmHistory.h"
#include "math/QORMath.h"

#include <nlohmann/json.hpp>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

class QORHostSession;
class QORMouseController;
class QORSurfacicManipulatorNotification;
class QORScenarioFather;
class QORCommand;
class QORViewer;
class QORPartModel;
class QORDlgContextualMenu;

struct QORSessionOptions
{
  std::string OutDir;            // frames and log.jsonl go here; empty: no files at all
  std::ostream* Echo = nullptr;  // human-readable trace of what the father received, or null
  unsigned char WriteFrames = 1; // snapshots write PNG files (the viewer without --out turns this off)
};

// One notification as the father received it.
struct QORScenarioReceived
{
  int Step;
  std::string Manipulator; // the name of the sender, or "?" for a sender the session did not create
  std::string Kind;        // class name of the notification
  int Mode;
  int Ctrl;
  nlohmann::json Values; // what the father reads at that moment: angle, or length and direction
};

enum class QORMouseAction {
  Move, // a hover, or a drag step while the button is down
  Press,
  Release,
  DoubleClick, // an edit request
  RightClick,  // opens the context menu of the handle under the cursor
  Cancel       // the window lost the mouse: a drag under way ends, the hover ends
};

// A change of the view. The fields given apply in the order they are declared; a change of the window, the
// support's resolution, the camera or the projection ends with the viewer's end-of-viewpoint-manipulation event
// (zoom, orbit and pan publish it themselves).
struct QORCameraChange
{
  std::optional<double> Width, Height;     // window size in pixels, 1 to 8192 (the other keeps its value)
  std::optional<double> DotsPerInch;       // of the support (96), 1 to 10000
  std::optional<double> DisplayScale;      // display scale factor (1), 0.1 to 100
  std::optional<QORMathPoint> Eye, Target; // a missing one keeps the current camera's
  std::optional<QORMathVector> Up;
  std::optional<unsigned char> Perspective;       // 1 perspective, 0 parallel
  std::optional<double> FieldOfView;              // vertical, degrees (perspective)
  std::optional<double> HalfHeight;               // half the visible height in model units (parallel)
  std::optional<double> Zoom;                     // factor, above 1 brings the scene closer
  std::optional<std::pair<double, double>> Orbit; // yaw, pitch in degrees about the target
  std::optional<std::pair<double, double>> Pan;   // dx, dy in pixels
  // The interactive camera: zoom about a support pixel (factor, x, y), turntable orbit (yaw, pitch in degrees),
  // the projection switched keeping the size at the target, a standard view (QOR3DViewpoint::StandardView),
  // and fit-all (the whole scene in view).
  struct ZoomAbout
  {
    double Factor, X, Y;
  };
  std::optional<ZoomAbout> ZoomAt;
  std::optional<std::pair<double, double>> Turntable;
  std::optional<unsigned char> ProjectionKeepingSize; // 1 perspective, 0 parallel
  std::optional<int> StandardView;
  unsigned char FitAll = 0;
};

class QORSessionDriver
{
public:
  explicit QORSessionDriver(const QORSessionOptions& options, int width = 800, int height = 600);
  ~QORSessionDriver();
  QORSessionDriver(const QORSessionDriver&) = delete;
  QORSessionDriver& operator=(const QORSessionDriver&) = delete;

  // ---- steps, log and checks
  int BeginStep() { return ++_Step; }
  void EndStep();
  int GetStepCount() const { return _Step; }
  // One line of log.jsonl (nothing without an output folder).
  void Log(const nlohmann::json& line);
  std::ostream* GetEcho() const { return _Options.Echo; }
  // One assertion: counted, logged, and when it fails reported in the trace and kept in the failures.
  void Check(unsigned char ok, const std::string& what);
  int GetAssertionCount() const { return _Assertions; }
  int GetFailureCount() const { return _Failures; }
  const std::vector<std::string>& GetFailures() const { return _FailureTexts; }
  const std::vector<QORScenarioReceived>& GetReceived() const { return _Received; }
  // Called after each notification is logged (the viewer redraws its status line).
  void SetReceivedListener(std::function<void(const QORScenarioReceived&)> listener)
  {
    _OnReceived = std::move(listener);
  }
  const std::vector<std::string>& GetFrames() const { return _Frames; }
  std::string GetLogPath() const;

  // ---- the session
  QORHostSession& GetSession() { return *_Session; }
  QORViewer* GetViewer() const;
  QORMouseController& GetMouse() { return *_Mouse; }
  QORScenarioFather* GetFather() const { return _Father; }

  // ---- parameters
  QORKnowledgeParm* FindParameter(const std::string& name) const;
  // A new parameter held by the driver (the caller checked that none has that name).
  QORKnowledgeParm* AddParameter(const std::string& name, QORKnowledgeParm::Kind kind, double value);

  // ---- manipulators
  // Takes the adapter; from now on the notifications of its manipulator are logged under its name.
  QORManipulatorAdapter* AddManipulator(std::unique_ptr<QORManipulatorAdapter> adapter);
  QORManipulatorAdapter* FindManipulator(const std::string& name) const;
  // The father ends the manipulator; it is deleted at the next idle point. E_FAIL for an unknown name.
  long DestroyManipulator(const std::string& name, std::string& error);
  std::vector<std::string> GetManipulatorNames() const;
  // Names of the handles a manipulator has, in slot order ("angle", "invert", "label", "length", "direction").
  std::vector<std::string> GetHandleNames(const std::string& manipulator) const;
  // Where to put the mouse to reach a handle: a pixel that picks that handle's 3D manipulator, found from its
  // placed position, else from what its representation draws. E_FAIL when the handle is not on screen.
  long GetHandlePosition(const std::string& manipulator, const std::string& handle, float& x, float& y,
                         std::string& error);
  // The screen box (pixels, y downwards) of what a handle draws now, its texts laid out as the raster render
  // lays them out: where to open something beside it. E_FAIL when it draws nothing on screen.
  long GetHandleBox(const std::string& manipulator, const std::string& handle, double& left, double& top, double& right,
                    double& bottom, std::string& error);

  // ---- mouse and context menu
  // One input at a support pixel (ignored for Cancel); a context menu that opens is logged with its items.
  void Mouse(QORMouseAction action, float x, float y, int mods = 0);
  // A hover, a press, steps moves along the straight line and a release.
  void Drag(float x0, float y0, float x1, float y1, int steps, int mods = 0);
  QORDlgContextualMenu* GetOpenMenu() const;
  // The manipulator and handle a 3D manipulator stands for; false for one the session did not create.
  bool FindHandleOf(const QOR3DManipulator* handle, std::string& manipulator, std::string& name) const;
  // Whether a person's drag of that handle is refused: its value's parameter is locked, the program locked it
  // (SetLockMode), or the person locked it from its context menu (as the menu's Lock and Unlock items said when
  // chosen).
  unsigned char IsHandleLocked(const QOR3DManipulator* handle) const;
  unsigned char IsDragging() const;
  // Chooses the open menu's visible, active item of that name; E_FAIL when there is none (or no menu). Logged.
  long ChooseMenuItem(const std::string& item);
  // Clicks at a pixel of the open menu; beside the items the menu closes, as a click does in a window. Logged.
  long ChooseMenuItemAt(double x, double y);
  void CloseMenu();

  // ---- the undo history of the host
  // Each interaction of a person (a drag or click of a handle, a double-click that types a value, a menu choice)
  // is one step: the driver brackets it itself in Mouse and ChooseMenuItem. Undo and Redo put the parameters
  // back and tell the father (see QORManipulatorAdapter::TellFatherValuesChanged); description says what was
  // undone or redone. E_FAIL with nothing to do, or while a drag is under way.
  long Undo(std::string& description);
  long Redo(std::string& description);
  // Escape during a drag: the parameters go back to their values at the press, the drag ends (the father hears
  // its EndManipulate, with the old value) and the father is told the value change. E_FAIL when no drag is under
  // way.
  long CancelDrag(std::string& description);
  const QORParmHistory& GetHistory() const { return _History; }
  int GetUndoCount() const { return static_cast<int>(_Done.size()); }
  int GetRedoCount() const { return static_cast<int>(_Undone.size()); }
  // A value typed for a parameter at the host rather than at a manipulator's label (the viewer's Tab to the next
  // value): the host's value entry opens on it, the change is one step of the history and the father is told.
  long EditParameter(const std::string& name, std::string& error);
  // The description of the last step the history took, for the status line ("" when the last interaction
  // changed nothing).
  const std::string& GetLastStepDescription() const { return _LastStep; }

  // ---- view
  // clamped, when given, tells whether a zoom or a pitch stopped at its limit (the change is still S_OK: a zoom
  // to the limit is no error, and a recording of it replays the same).
  long ChangeCamera(const QORCameraChange& change, std::string& error, unsigned char* clamped = nullptr);
  // Centre and radius of a sphere holding everything the viewer draws; E_FAIL when it draws nothing.
  long GetSceneSphere(QORMathPoint& center, double& radius) const;
  // Draws the current view into a PNG file; E_FAIL when it cannot be written.
  long WriteFrame(const std::string& path, std::string& error);
  // A snapshot into the output folder: name is a plain name, empty for frame_NNN.png (NNN the number of the
  // frame in the run). Nothing is written without an output folder or with frames turned off.
  long Snapshot(const std::string& name, std::string& error);

  // ---- the animation clock
  double GetClock() const { return _Clock; }
  // Moves the clock on by seconds in ticks equal steps, waking the animations at each.
  void AdvanceClock(double seconds, int ticks = 1);

  // ---- the host's value entry
  // Values typed into the entry, used in order; an empty queue cancels the entry.
  void QueueEntry(double value) { _Entries.push_back(Entry{value, 0}); }
  void QueueEntryCancel() { _Entries.push_back(Entry{0.0, 1}); }
  // Replaces the queued value entry (the viewer asks the person instead); an empty function restores it.
  typedef std::function<bool(QORKnowledgeParm& parm, double& value)> EntryProvider;
  void SetEntryProvider(EntryProvider provider) { _Provider = std::move(provider); }

  // ---- the editor's part model and the host's ruler settings
  // A shaded box between two opposite corners, colour 0xRRGGBBAA; E_FAIL for a box flat in two directions.
  long AddPartBox(const QORMathPoint& a, const QORMathPoint& b, unsigned int rgba, std::string& error);
  long ClearPart(std::string& error);
  void SetRulerSettings(unsigned char snapToTicks, double angleTick, double lengthTick);

private:
  // One step of the driver's history: a parameter step of _History (Item empty), or a lock chosen from the menu
  // of a handle (undone and redone by choosing the same item again).
  struct Interaction
  {
    std::string Manipulator, Handle, Item, Description;
  };
  struct Entry
  {
    double Value;
    unsigned char Cancel;
  };
  struct Ruler
  {
    unsigned char Snap;
    double AngleTick, LengthTick;
  };

  QORPartModel* EnsurePart(std::string& error);
  void OnNotification(QORCommand* sender, QORSurfacicManipulatorNotification* notification);
  bool AnswerEntry(QORKnowledgeParm& parm, double& value);
  void SetMousePosition(float x, float y);
  // The brackets of one interaction in the history.
  void BeginInteraction(const std::string& what);
  void FinishInteraction();
  // What the interaction of a press is: the dragged handle's name, or "invert".
  std::string DescribePress() const;
  std::vector<const QORKnowledgeParm*> ChangedSince(const std::map<QORKnowledgeParm*, double>& before) const;
  std::string DescribeChanges(const std::map<QORKnowledgeParm*, double>& before) const;
  std::map<QORKnowledgeParm*, double> ReadValues() const;
  void TellFather(const std::vector<const QORKnowledgeParm*>& changed);
  // Follows a Lock or Unlock item chosen in the menu of the handle it was opened on.
  void FollowLockItem(const std::string& title, const std::string& item);
  long ToggleLock(const Interaction& lock, std::string& error);
  long Replay(bool undo, std::string& description);

  QORSessionOptions _Options;
  std::unique_ptr<QORHostSession> _Session;
  std::unique_ptr<QORMouseController> _Mouse;
  std::unique_ptr<QORPartModel> _Part;                  // drawn by the viewer while it lives
  QORScenarioFather* _Father;                           // one reference held
  std::map<std::string, QORKnowledgeParm*> _Parameters; // one reference held on each
  std::vector<std::unique_ptr<QORManipulatorAdapter>> _Manips;
  std::deque<Entry> _Entries;
  EntryProvider _Provider;
  std::function<void(const QORScenarioReceived&)> _OnReceived;
  std::vector<QORScenarioReceived> _Received;
  std::vector<std::string> _Frames;
  std::vector<std::string> _FailureTexts;
  std::ofstream _Log;
  QORParmHistory _History;
  std::string _Doing, _LastStep;                               // the open interaction, the last step taken
  std::map<QORKnowledgeParm*, double> _AtBegin;                // the values when the open interaction began
  std::pair<std::string, std::string> _MenuHandle;             // manipulator and handle the open menu belongs to
  std::vector<Interaction> _Done, _Undone;                     // the steps in order, alongside _History's own
  Interaction _LockChosen;                                     // a lock item chosen during the open interaction
  std::vector<std::pair<std::string, std::string>> _UserLocks; // handles locked from their menu
  double _Clock;
  int _Step;
  int _Assertions;
  int _Failures;
  Ruler _RulerAtStart; // restored at the end
};

#endif
