#ifndef QORManipulatorAdapter_h
#define QORManipulatorAdapter_h

// What the apps know of one kind of manipulator: how a scenario step creates it, the API calls a scenario makes
// by name, the values the father's log shows when it is notified, the names of its handles and what an assertion
// checks on it. Each kind has one adapter class (QORRotatorAdapter, QORTranslatorAdapter) and one row in
// QORManipulatorKinds(); the session driver and the JSON front end know a manipulator only through this
// interface.
//
// Ownership: an adapter holds one reference on its manipulator. Destroying the adapter ends the manipulator
// (RequestDelayedDestruction, then Release); it is deleted at the host's next idle point.

#include <nlohmann/json.hpp>
#include "commands/QORCommand.h"
#include "knowledge/QORKnowledge.h"
#include "math/QORMath.h"
#include <functional>
#include <string>
#include <vector>

class QORSessionDriver;
class QORSurfacicManipulator;
class QOR3DManipulator;
class QORKnowledgeParm;

// The arguments of a call step, read by position. Trailing arguments left out take the method's default; one
// given with the wrong type is an error, never a silent default.
class QORCallArguments
{
public:
  QORCallArguments(const std::string& method, const nlohmann::json& args) : _Method(method), _Args(args) {}
  size_t Size() const { return _Args.size(); }
  // A finite number at i, def when absent.
  long Number(size_t i, double def, double& value, std::string& error) const;
  // The same, but required: the method needs it.
  long RequiredNumber(size_t i, double& value, std::string& error) const;
  // A flag at i (true, false, 0 or 1), def when absent.
  long Flag(size_t i, unsigned char def, unsigned char& value, std::string& error) const;
  // A text at i, empty when absent.
  long Text(size_t i, std::string& value, std::string& error) const;
  // Three finite numbers at i, required.
  long Triple(size_t i, double c[3], std::string& error) const;

private:
  const std::string& _Method;
  const nlohmann::json& _Args;
};

class QORManipulatorAdapter
{
public:
  virtual ~QORManipulatorAdapter();
  QORManipulatorAdapter(const QORManipulatorAdapter&) = delete;
  QORManipulatorAdapter& operator=(const QORManipulatorAdapter&) = delete;

  const std::string& GetName() const { return _Name; }
  QORSurfacicManipulator* GetManipulator() const { return _Manipulator; }
  // The handles in slot order; only those the manipulator was created with.
  const std::vector<std::string>& GetHandleNames() const { return _Handles; }
  // The 3D manipulator of a handle, or null (unknown name, or not shown).
  QOR3DManipulator* FindHandle(const std::string& handle) const;
  // "rotator", "translator": for messages.
  virtual const char* GetKindName() const = 0;
  // The parameters the manipulator is bound to, in the order a person tabs through them (held by the driver).
  const std::vector<QORKnowledgeParm*>& GetParameters() const { return _Parameters; }
  // Whether the program (a SetLockMode call) holds a handle's lock; the label shares its value handle's.
  unsigned char IsProgramLocked(const std::string& handle) const;
  // The host changed parameters behind the manipulator's back (undo, redo, a cancelled drag): the manipulator
  // has followed them already, and this tells the father, as the manipulator's own value change of each value's
  // kind (mode ValueChange, once per kind), sent by the manipulator. Nothing when it is bound to none of them.
  virtual void TellFatherValuesChanged(const std::vector<const QORKnowledgeParm*>& changed) const = 0;

  // An API call by name (the methods both kinds have, then the kind's own); result is the method's answer.
  // E_FAIL with error for an unknown method or arguments it cannot take.
  long Call(const std::string& method, const nlohmann::json& args, long& result, std::string& error);
  // The values the father reads now, for the log (values) and the trace (text, with a leading space). kind is
  // the class name of the notification being logged.
  virtual void ReadValues(const std::string& kind, nlohmann::json& values, std::string& text) const = 0;
  // The checks of an assert step that names this manipulator (its value, its direction), each counted
  // through driver.Check. E_FAIL with error for a malformed field.
  virtual long Assert(const nlohmann::json& step, double tolerance, QORSessionDriver& driver,
                      std::string& error) const = 0;

protected:
  // Takes the reference the caller holds on manipulator.
  QORManipulatorAdapter(const std::string& name, QORSurfacicManipulator* manipulator, std::vector<std::string> handles);
  void SetParameters(std::vector<QORKnowledgeParm*> parameters) { _Parameters = std::move(parameters); }
  // Sends the father a notification the manipulator handed out (of one of its kinds), with mode ValueChange.
  void SendValueChange(QORNotification* notification) const;
  // A SetLockMode call that succeeded, by its target's name ("angle", "length", "invert", "direction").
  void SetProgramLock(const std::string& target, unsigned char locked);
  static unsigned char Holds(const std::vector<const QORKnowledgeParm*>& changed, const QORKnowledgeParm* parm);
  // The library's handle on a host parameter, or a null handle for none.
  static QORIUbrParm_var ParmHandle(QORKnowledgeParm* parm);
  // The checks of an assert step that every kind answers alike: the value it holds under key ("angle", "length";
  // the step may name either), read by read (E_FAIL when the manipulator has none), and its direction.
  long AssertValueAndDirection(const nlohmann::json& step, double tolerance, QORSessionDriver& driver, const char* key,
                               const std::function<long(double&)>& read,
                               const std::function<QORMathVector()>& direction, std::string& error) const;
  // The calls the kinds spell alike without sharing them through the base class: SetLockMode with the kind's
  // targets by name (lockTargets, the names and their enumeration values; targetError the refusal that lists them),
  // SetLabel and SetOriginPosition. known = 0 for another method.
  struct LockTarget
  {
    const char* Name;
    int Value;
  };
  template <class Manip, size_t N>
  long CallAlike(Manip* manipulator, const std::string& method, const QORCallArguments& args,
                 const LockTarget (&lockTargets)[N], const char* targetError, long& result, unsigned char& known,
                 std::string& error);
  // The kind's own calls; known = 0 for a method it does not have.
  virtual long CallOwn(const std::string& method, const QORCallArguments& args, long& result, unsigned char& known,
                       std::string& error) = 0;

private:
  std::string _Name;
  QORSurfacicManipulator* _Manipulator; // one reference held
  std::vector<std::string> _Handles;
  std::vector<QORKnowledgeParm*> _Parameters; // not owned
  std::vector<std::string> _ProgramLocks;     // the targets the program holds locked
};

// One row per manipulator kind: the scenario step that creates one and how.
struct QORManipulatorKind
{
  const char* Step;
  // Reads the step, creates the manipulator and hands its adapter to the driver.
  long (*Create)(const nlohmann::json& step, QORSessionDriver& driver, std::string& error);
};
const std::vector<QORManipulatorKind>& QORManipulatorKinds();

// The "color" field of a manipulator's step, "#RRGGBB" or "#RRGGBBAA", as 0xRRGGBBAA; has = 0 when absent.
long QORReadManipulatorColor(const nlohmann::json& step, unsigned char& has, unsigned int& rgba, std::string& error);

template <class Manip, size_t N>
long QORManipulatorAdapter::CallAlike(Manip* manipulator, const std::string& method, const QORCallArguments& a,
                                      const LockTarget (&lockTargets)[N], const char* targetError, long& result,
                                      unsigned char& known, std::string& error)
{
  known = 1;
  unsigned char f1 = 1, f2 = 1;
  std::string text;
  if (method == "SetLockMode")
  {
    // A target that is not a text is answered as an unknown one, with the names to use.
    if (a.Text(0, text, error) != S_OK) text.clear();
    int target = 0;
    for (const LockTarget& t : lockTargets)
      if (text == t.Name) target = t.Value;
    if (target == 0)
    {
      error = targetError;
      return E_FAIL;
    }
    if (a.Flag(1, 1, f1, error) != S_OK) return E_FAIL;
    result = manipulator->SetLockMode(static_cast<typename Manip::QORSurfacicManipType>(target), f1);
    if (result == S_OK) SetProgramLock(text, f1);
  }
  else if (method == "SetLabel")
  {
    if (a.Text(0, text, error) != S_OK || a.Flag(1, 1, f1, error) != S_OK || a.Flag(2, 1, f2, error) != S_OK)
      return E_FAIL;
    result = manipulator->SetLabel(text.c_str(), f1, f2);
  }
  else if (method == "SetOriginPosition")
  {
    double c[3];
    if (a.Triple(0, c, error) != S_OK || a.Flag(1, 1, f1, error) != S_OK) return E_FAIL;
    result = manipulator->SetOriginPosition(QORMathPoint(c[0], c[1], c[2]), f1);
  }
  else known = 0;
  return S_OK;
}

#endif
