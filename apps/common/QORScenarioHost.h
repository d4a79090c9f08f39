#ifndef QORScenarioHost_h
#define QORScenarioHost_h

// Drives the reference host from a scenario: a JSON object whose "steps" are run in order (parameters,
// manipulators, camera, mouse, menus, value entry, clock, API calls, snapshots and assertions; the format is
// described in docs/scenario-format.md). Every notification the scenario's father command receives is logged as
// one JSON line and, when an echo stream is given, printed.
//
// Ownership: the host owns the session, the mouse controller, the father command, the parameters and one
// reference on each manipulator it created; it ends them all, manipulators first, when it is destroyed.

#include <nlohmann/json.hpp>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

class QORHostSession;
class QORMouseController;
class QORKnowledgeParm;
class QORSurfacicManipulator;
class QORSurfacicRotator;
class QORSurfacicTranslator;
class QORSurfacicManipulatorNotification;
class QORScenarioFather;
class QOR3DManipulator;
class QORCommand;
class QORViewer;
class QORPartModel;

struct QORScenarioOptions
{
  std::string OutDir;              // frames and log.jsonl go here; empty: no files at all
  std::ostream* Echo = nullptr;    // human-readable trace of what the father received, or null
  unsigned char WriteFrames = 1;   // snapshots write PNG files (the viewer turns this off)
};

// One notification as the father received it.
struct QORScenarioReceived
{
  int Step;
  std::string Manipulator; // the scenario name of the sender, or "?" for a sender the scenario did not create
  std::string Kind;        // class name of the notification
  int Mode;
  int Ctrl;
  nlohmann::json Values;   // what the father reads at that moment: angle or length, direction
};

class QORScenarioHost
{
public:
  explicit QORScenarioHost(const QORScenarioOptions& options, int width = 800, int height = 600);
  ~QORScenarioHost();
  QORScenarioHost(const QORScenarioHost&) = delete;
  QORScenarioHost& operator=(const QORScenarioHost&) = delete;

  // Reads a scenario file; E_FAIL with a message for a missing or malformed file.
  static long LoadFile(const std::string& path, nlohmann::json& scenario, std::string& error);
  // The window size a scenario asks for (800 x 600 unless it says otherwise).
  static void GetWindowSize(const nlohmann::json& scenario, int& width, int& height);

  // Runs every step. A malformed step stops the run (E_FAIL, error set); failed assertions are counted and the
  // run goes on.
  long Run(const nlohmann::json& scenario, std::string& error);
  // One step; the host's idle point (delayed destructions) follows it.
  long Execute(const nlohmann::json& step, std::string& error);

  int GetStepCount() const { return _Step; }
  int GetAssertionCount() const { return _Assertions; }
  int GetFailureCount() const { return _Failures; }
  const std::vector<std::string>& GetFailures() const { return _FailureTexts; }
  const std::vector<QORScenarioReceived>& GetReceived() const { return _Received; }
  const std::vector<std::string>& GetFrames() const { return _Frames; }
  std::string GetLogPath() const;

  QORHostSession& GetSession() { return *_Session; }
  QORViewer* GetViewer() const;
  QORMouseController& GetMouse() { return *_Mouse; }
  QORKnowledgeParm* FindParameter(const std::string& name) const;
  QORSurfacicManipulator* FindManipulator(const std::string& name) const;
  std::vector<std::string> GetManipulatorNames() const;
  // Names of the handles a manipulator has, in slot order ("angle", "invert", "label", "length", "direction").
  std::vector<std::string> GetHandleNames(const std::string& manipulator) const;

  // Where to put the mouse to reach a handle: a pixel that picks that handle's 3D manipulator, found from its
  // placed position, else from what its representation draws. E_FAIL when the handle is not on screen.
  long GetHandlePosition(const std::string& manipulator, const std::string& handle, float& x, float& y,
                         std::string& error);

  double GetClock() const { return _Clock; }
  // Moves the animation clock on by seconds in ticks equal steps, waking the animations at each.
  void AdvanceClock(double seconds, int ticks = 1);

  // Values for the host's value entry, used in order; an empty queue cancels the entry.
  void QueueEntry(double value) { _Entries.push_back(Entry{value, 0}); }
  void QueueEntryCancel() { _Entries.push_back(Entry{0.0, 1}); }
  // Replaces the scripted value entry (the viewer asks the user instead); an empty function restores it.
  typedef std::function<bool(QORKnowledgeParm& parm, double& value)> EntryProvider;
  void SetEntryProvider(EntryProvider provider);

  // Called after each notification is logged (the viewer redraws the status line).
  void SetReceivedListener(std::function<void(const QORScenarioReceived&)> listener) { _OnReceived = std::move(listener); }

  // Draws the current view into a PNG file; E_FAIL when it cannot be written.
  long WriteFrame(const std::string& path, std::string& error);

private:
  struct Manip
  {
    std::string Name;
    QORSurfacicManipulator* Object; // one reference held
    int Type;                       // 0 rotator, 1 translator
    std::vector<std::string> Handles;
  };
  struct Entry
  {
    double Value;
    unsigned char Cancel;
  };

  long DoParameter(const nlohmann::json& s, std::string& error);
  long DoRotator(const nlohmann::json& s, std::string& error);
  long DoTranslator(const nlohmann::json& s, std::string& error);
  long DoCall(const nlohmann::json& s, std::string& error);
  long DoDestroy(const nlohmann::json& s, std::string& error);
  long DoCamera(const nlohmann::json& s, std::string& error);
  long DoMouse(const nlohmann::json& s, std::string& error);
  long DoDrag(const nlohmann::json& s, std::string& error);
  long DoMenu(const nlohmann::json& s, std::string& error);
  long DoEntry(const nlohmann::json& s, std::string& error);
  long DoClock(const nlohmann::json& s, std::string& error);
  long DoSnapshot(const nlohmann::json& s, std::string& error);
  long DoAssert(const nlohmann::json& s, std::string& error);
  long DoHost(const nlohmann::json& s, std::string& error);
  long DoPart(const nlohmann::json& s, std::string& error);
  long ReadParameterRef(const nlohmann::json& s, const char* key, const char* kind, std::string& name, std::string& error);

  long ResolvePoint(const nlohmann::json& s, float& x, float& y, std::string& error);
  const Manip* FindEntry(const std::string& name) const;
  QOR3DManipulator* FindHandle(const Manip& m, const std::string& handle) const;
  void OnNotification(QORCommand* sender, QORSurfacicManipulatorNotification* notification);
  void Check(unsigned char ok, const std::string& what);
  void Log(const nlohmann::json& line);
  bool ScriptedEntry(QORKnowledgeParm& parm, double& value);

  QORScenarioOptions _Options;
  std::unique_ptr<QORHostSession> _Session;
  std::unique_ptr<QORMouseController> _Mouse;
  std::unique_ptr<QORPartModel> _Part; // drawn by the viewer while it lives
  QORScenarioFather* _Father; // one reference held
  std::map<std::string, QORKnowledgeParm*> _Parameters; // one reference held on each
  std::vector<Manip> _Manips;
  std::deque<Entry> _Entries;
  EntryProvider _Provider;
  std::function<void(const QORScenarioReceived&)> _OnReceived;
  std::vector<QORScenarioReceived> _Received;
  std::vector<std::string> _Frames;
  std::vector<std::string> _FailureTexts;
  std::ofstream _Log;
  double _Clock;
  int _Step;
  int _Assertions;
  int _Failures;
};

#endif
