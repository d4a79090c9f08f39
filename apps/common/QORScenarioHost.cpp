/*
 * Plays a JSON scenario against a session, viewer and mouse controller living in this process. Run
 * hands the steps in order to Execute, which picks a Do method by the "do" name and then carries
 * out pending destructions. Set-up steps fill _Parameters and _Manips, and later steps find their
 * targets there by name. What the manipulators send to the father command comes back through
 * OnNotification into _Received, which assert steps read. A malformed step ends the run with
 * E_FAIL, whereas a failed assertion is counted by Check and the run goes on.
 */
#include "QORScenarioHost.h"
#include "QORScenarioFather.h"

#include "QORSurfacicManipulator.h"
#include "QORSurfacicManipulatorNotification.h"
#include "QORSurfacicRotator.h"
#include "QORSurfacicTranslator.h"
#include "dialogs/QORDialogs.h"
#include "interaction/QOR3DManipulator.h"
#include "interaction/QORMouseController.h"
#include "interaction/QORRulerEditors.h"
#include "knowledge/QORKnowledge.h"
#include "session/QORSession.h"
#include "visu/QORPartModel.h"
#include "visu/QORRasterRender.h"
#include "visu/QORRecordingRender.h"
#include "visu/QORViewer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

using nlohmann::json;

namespace
{
// Indexed by the numeric notification mode, so the order matters: 2 is EndManipulate. The log and
// the "mode" text of an assert step both use these spellings, so renaming one changes what
// existing scenarios must say.
const char* const ModeNames[] = {"BeginManipulate", "Manipulate", "EndManipulate", "Edit",
                                 "Reserved4",       "Reserved5",  "ValueChange",   "UnknownMode"};

// A number outside the table becomes its own text, so mode 9 reads "9" instead of indexing past
// the end.
std::string ModeName(int mode) { return (mode >= 0 && mode <= 7) ? ModeNames[mode] : std::to_string(mode); }

// The class names are long and all share a prefix; the trace reads better without it.
std::string ShortKind(const std::string& kind)
{
  static const std::string prefix = "QORSurfacicManipulatorNotification_";
  // compare shortens the range for a kind shorter than the prefix, so such a kind does not match
  // and comes back whole. The log keeps the full name; the echoed trace gets the short one.
  return kind.compare(0, prefix.size(), prefix) == 0 ? kind.substr(prefix.size()) : kind;
}

// Values as a person reads them: short, and no "-0" where a value crossed zero.
std::string Number(double v)
{
  // Negative zero compares equal to zero, so this assignment replaces it with the positive one.
  if (v == 0.0) v = 0.0;
  char buf[32];
  // Six significant digits are kept: 45.0000001 prints as 45. A failed assertion with a tight
  // tolerance can therefore show the same text for both numbers.
  std::snprintf(buf, sizeof(buf), "%.6g", v);
  return buf;
}

unsigned char EndsWith(const std::string& text, const std::string& tail)
{
  // The size test has to come first: with a longer tail the subtraction would wrap around and
  // compare would throw. An empty tail matches any text, which is why DoAssert skips an empty
  // kind.
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Readers of step fields. A missing optional field leaves the default; a present one of the wrong type or a
// non-finite number is an error, so a typo in a scenario never turns into a silent zero.
long ReadNumber(const json& s, const char* key, double& value, std::string& error, unsigned char required = 0)
{
  // find is used because operator[] on a const json object requires the key to be there.
  auto it = s.find(key);
  if (it == s.end())
  {
    if (required) error = std::string("missing number \"") + key + "\"";
    return required ? E_FAIL : S_OK;
  }
  // is_number must be tested before get, which throws on text or null.
  if (!it->is_number() || !std::isfinite(it->get<double>()))
  {
    error = std::string("\"") + key + "\" must be a finite number";
    return E_FAIL;
  }
  value = it->get<double>();
  return S_OK;
}

long ReadBool(const json& s, const char* key, unsigned char& value, std::string& error)
{
  auto it = s.find(key);
  if (it == s.end()) return S_OK;
  if (it->is_boolean()) value = it->get<bool>() ? 1 : 0;
  else if (it->is_number_integer() && (it->get<int>() == 0 || it->get<int>() == 1)) value = static_cast<unsigned char>(it->get<int>());
  else
  {
    error = std::string("\"") + key + "\" must be true or false";
    return E_FAIL;
  }
  return S_OK;
}

long ReadText(const json& s, const char* key, std::string& value, std::string& error, unsigned char required = 0)
{
  auto it = s.find(key);
  if (it == s.end())
  {
    if (required) error = std::string("missing text \"") + key + "\"";
    return required ? E_FAIL : S_OK;
  }
  if (!it->is_string())
  {
    error = std::string("\"") + key + "\" must be a string";
    return E_FAIL;
  }
  // required concerns the presence of the key, so an empty string passes. For optional names the
  // callers read an empty string as "not given".
  value = it->get<std::string>();
  return S_OK;
}

// Takes the value itself and not its parent object, so it also reads the corners of a box and the
// arguments of a call; key just names it in messages. On failure out may be partly filled: [1, 2,
// "a"] has already stored 1 and 2. The callers therefore read into a local array and use it after
// S_OK.
long ReadTriple(const json& v, const char* key, double out[3], std::string& error)
{
  if (!v.is_array() || v.size() != 3)
  {
    error = std::string("\"") + key + "\" must be an array of three numbers";
    return E_FAIL;
  }
  for (int i = 0; i < 3; ++i)
  {
    if (!v[i].is_number() || !std::isfinite(v[i].get<double>()))
    {
      error = std::string("\"") + key + "\" must hold three finite numbers";
      return E_FAIL;
    }
    out[i] = v[i].get<double>();
  }
  return S_OK;
}

long ReadPoint(const json& s, const char* key, QORMathPoint& p, std::string& error)
{
  auto it = s.find(key);
  if (it == s.end()) return S_OK;
  double c[3];
  if (ReadTriple(*it, key, c, error) != S_OK) return E_FAIL;
  // Assigned once all three numbers are good, so a failed read leaves the caller's default whole.
  p = QORMathPoint(c[0], c[1], c[2]);
  return S_OK;
}

long ReadVector(const json& s, const char* key, QORMathVector& v, std::string& error)
{
  auto it = s.find(key);
  if (it == s.end()) return S_OK;
  double c[3];
  if (ReadTriple(*it, key, c, error) != S_OK) return E_FAIL;
  v = QORMathVector(c[0], c[1], c[2]);
  return S_OK;
}

long ReadPair(const json& v, const char* key, double& a, double& b, std::string& error)
{
  // Both entries are checked before either is stored, so a and b keep their values on failure.
  if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number() ||
      !std::isfinite(v[0].get<double>()) || !std::isfinite(v[1].get<double>()))
  {
    error = std::string("\"") + key + "\" must be an array of two finite numbers";
    return E_FAIL;
  }
  a = v[0].get<double>();
  b = v[1].get<double>();
  return S_OK;
}

// "modifiers": ["control", "shift", "alt"] or the mask itself; "ctrl": true as a shorthand.
long ReadModifiers(const json& s, int& mask, std::string& error)
{
  // Cleared here, so the result does not depend on what the caller passed in.
  mask = 0;
  auto it = s.find("modifiers");
  if (it != s.end())
  {
    if (it->is_number_integer()) mask = it->get<int>();
    else if (it->is_array())
    {
      for (const json& m : *it)
      {
        // An entry that is not text becomes an empty name and falls through to the error below,
        // where dump shows it as it was written.
        std::string name = m.is_string() ? m.get<std::string>() : std::string();
        if (name == "control" || name == "ctrl") mask |= QORMouseEvent::Control;
        else if (name == "shift") mask |= QORMouseEvent::Shift;
        else if (name == "alt") mask |= QORMouseEvent::Alt;
        else
        {
          error = "unknown modifier " + m.dump() + " (control, shift, alt)";
          return E_FAIL;
        }
      }
    }
    else
    {
      error = "\"modifiers\" must be a list of names or a mask";
      return E_FAIL;
    }
  }
  // The shorthand adds to the list: ["shift"] with "ctrl": true gives Shift and Control together.
  // "ctrl": false removes nothing that the list has set.
  unsigned char ctrl = 0;
  if (ReadBool(s, "ctrl", ctrl, error) != S_OK) return E_FAIL;
  if (ctrl) mask |= QORMouseEvent::Control;
  return S_OK;
}

QORIUbrParm_var ParmHandle(QORKnowledgeParm* p)
{
  // A null pointer gives an empty handle, which is how a manipulator is built without a bound
  // parameter.
  return p ? QORIUbrParm_var(static_cast<QORIUbrParm*>(p)) : QORIUbrParm_var();
}
} // namespace

// The session comes first because the mouse controller is built on its viewer. The listener and
// the entry provider both capture this, so the destructor must detach them before the members they
// use are gone. A side of zero or less takes its default on its own: (0, 400) opens 800 x 400.
QORScenarioHost::QORScenarioHost(const QORScenarioOptions& options, int width, int height)
  : _Options(options), _Father(nullptr), _Clock(0.0), _Step(0), _Assertions(0), _Failures(0)
{
  _Session.reset(new QORHostSession(width > 0 ? width : 800, height > 0 ? height : 600));
  _Mouse.reset(new QORMouseController(_Session->GetViewer()));
  _Father = new QORScenarioFather();
  _Father->SetListener([this](QORCommand* sender, QORSurfacicManipulatorNotification* n) { OnNotification(sender, n); });
  QORValueEntry::SetProvider([this](QORKnowledgeParm& parm, double& value) { return ScriptedEntry(parm, value); });
  if (!_Options.OutDir.empty())
  {
    // The error_code form keeps a failure from throwing. If the folder cannot be made, opening the
    // log fails next, and the scenario still plays: Log writes nothing and GetLogPath answers an
    // empty string. A log left by an earlier run is truncated.
    std::error_code ec;
    std::filesystem::create_directories(_Options.OutDir, ec);
    _Log.open((_Options.OutDir + "/log.jsonl").c_str(), std::ios::out | std::ios::trunc);
    if (!_Log.is_open() && _Options.Echo) *_Options.Echo << "  cannot write the log into " << _Options.OutDir << "\n";
  }
}

QORScenarioHost::~QORScenarioHost()
{
  // The mouse lets go first (a drag under way ends while its manipulator still lives), then the manipulators
  // leave the scene, and only then go the parameters they are subscribed to and the session they draw in.
  _Mouse.reset();
  for (Manip& m : _Manips)
  {
    // The request queues the destruction and Release gives up the host's own reference, in the
    // same order as in DoDestroy.
    m.Object->RequestDelayedDestruction();
    m.Object->Release();
  }
  _Manips.clear();
  // This first pass must run while the parameters, the father and the session still exist, since
  // the manipulators refer to all of them.
  QORHostIdle::ProcessDelayedDestructions();
  QORValueEntry::ClearProvider();
  // An empty listener replaces the one that captured this, so nothing the father receives from
  // here on reaches a host being torn down.
  _Father->SetListener(QORScenarioFather::Listener());
  _Father->Release();
  for (auto& p : _Parameters) p.second->Release();
  _Parameters.clear();
  // The second pass takes what releasing the father and the parameters has queued, before the
  // session goes.
  QORHostIdle::ProcessDelayedDestructions();
  // The viewer was given a plain pointer to the model that _Part owns, so it has to be detached
  // before _Part is reset. The comparison leaves alone a model that somebody else has set since.
  if (_Part && GetViewer() && GetViewer()->GetPartModel() == _Part.get()) GetViewer()->SetPartModel(nullptr);
  _Part.reset();
  _Session.reset();
}

std::string QORScenarioHost::GetLogPath() const
{
  return _Log.is_open() ? _Options.OutDir + "/log.jsonl" : std::string();
}

QORViewer* QORScenarioHost::GetViewer() const { return _Session->GetViewer(); }

long QORScenarioHost::LoadFile(const std::string& path, json& scenario, std::string& error)
{
  std::error_code ec;
  // Tested separately because on some platforms a directory opens as a stream and fails only when
  // read. With the error_code, a path that cannot be examined counts as not a file and nothing is
  // thrown.
  if (!std::filesystem::is_regular_file(path, ec))
  {
    error = "cannot open " + path + " (not a file)";
    return E_FAIL;
  }
  std::ifstream in(path.c_str());
  if (!in)
  {
    error = "cannot open " + path;
    return E_FAIL;
  }
  // The stream operator reports bad JSON by throwing. json::exception derives from std::exception,
  // so its handler must stay first or the syntax message would be lost.
  try
  {
    in >> scenario;
  }
  catch (const json::exception& e)
  {
    error = path + ": not valid JSON (" + e.what() + ")";
    return E_FAIL;
  }
  catch (const std::exception& e)
  {
    error = "cannot read " + path + " (" + e.what() + ")";
    return E_FAIL;
  }
  // The order of the tests matters: contains is asked of an object, and the subscript is reached
  // once the key is known to exist. On this non-const value a subscript with a missing key would
  // insert a null.
  if (!scenario.is_object() || !scenario.contains("steps") || !scenario["steps"].is_array())
  {
    error = path + ": a scenario is an object with a \"steps\" array";
    return E_FAIL;
  }
  return S_OK;
}

// Each side falls back on its own and without an error: a width of 1024 with a height of 9000
// gives 1024 x 600. A size written as 1024.0 is not an integer to the JSON library, so it gives
// the default as well.
void QORScenarioHost::GetWindowSize(const json& scenario, int& width, int& height)
{
  width = 800;
  height = 600;
  if (!scenario.is_object()) return;
  auto w = scenario.find("window");
  if (w == scenario.end() || !w->is_object()) return;
  if (w->contains("width") && (*w)["width"].is_number_integer() && (*w)["width"].get<int>() > 0 && (*w)["width"].get<int>() <= 8192)
    width = (*w)["width"].get<int>();
  if (w->contains("height") && (*w)["height"].is_number_integer() && (*w)["height"].get<int>() > 0 && (*w)["height"].get<int>() <= 8192)
    height = (*w)["height"].get<int>();
}

// Stops at the first step that cannot be carried out; what the earlier steps did stays in place.
// S_OK means the steps could be played, not that the assertions held, which is counted apart in
// _Failures.
long QORScenarioHost::Run(const json& scenario, std::string& error)
{
  if (!scenario.is_object() || !scenario.contains("steps") || !scenario["steps"].is_array())
  {
    error = "a scenario is an object with a \"steps\" array";
    return E_FAIL;
  }
  for (const json& step : scenario["steps"])
  {
    if (Execute(step, error) != S_OK)
    {
      // _Step has already been advanced by Execute, so it names the failing step, counted from 1.
      error = "step " + std::to_string(_Step) + ": " + error;
      Log({{"type", "error"}, {"step", _Step}, {"message", error}});
      return E_FAIL;
    }
  }
  return S_OK;
}

long QORScenarioHost::Execute(const json& step, std::string& error)
{
  // Counted before any test, so malformed steps and pure comments have a number too, and the
  // numbers in messages match the positions in the "steps" array.
  ++_Step;
  // A step that is only a comment documents the scenario and does nothing.
  if (step.is_object() && !step.contains("do") && step.contains("comment")) return S_OK;
  if (!step.is_object() || !step.contains("do") || !step["do"].is_string())
  {
    error = "a step is an object with a \"do\" name";
    return E_FAIL;
  }
  const std::string what = step["do"].get<std::string>();
  // Starts as a failure, so an unknown name only has to set the message.
  long rc = E_FAIL;
  // The field readers report wrong types themselves. The handler covers what the JSON library
  // throws elsewhere in a step, and turns it into a failed step with a message. Other exceptions
  // pass through.
  try
  {
    if (what == "parameter") rc = DoParameter(step, error);
    else if (what == "rotator") rc = DoRotator(step, error);
    else if (what == "translator") rc = DoTranslator(step, error);
    else if (what == "call") rc = DoCall(step, error);
    else if (what == "destroy") rc = DoDestroy(step, error);
    else if (what == "camera") rc = DoCamera(step, error);
    else if (what == "mouse") rc = DoMouse(step, error);
    else if (what == "drag") rc = DoDrag(step, error);
    else if (what == "menu") rc = DoMenu(step, error);
    else if (what == "entry") rc = DoEntry(step, error);
    else if (what == "clock") rc = DoClock(step, error);
    else if (what == "snapshot") rc = DoSnapshot(step, error);
    else if (what == "assert") rc = DoAssert(step, error);
    else if (what == "host") rc = DoHost(step, error);
    else if (what == "part") rc = DoPart(step, error);
    else if (what == "idle" || what == "comment") rc = S_OK;
    else error = "unknown step \"" + what + "\"";
  }
  catch (const json::exception& e)
  {
    error = std::string("malformed step: ") + e.what();
    rc = E_FAIL;
  }
  // The host's idle point: what a callback asked to destroy goes now, after the event was handled.
  QORHostIdle::ProcessDelayedDestructions();
  return rc;
}

// ---------------------------------------------------------------------------------------------------------
// Set-up steps

long QORScenarioHost::DoParameter(const json& s, std::string& error)
{
  // One kind of step both creates and changes a parameter: an unknown name creates it, a known one
  // is updated. "kind" is used for creation alone. Fields are applied as they are read, in the
  // order value, step, range, manipulable, contextLock, locked, so an error in a later field
  // leaves the earlier ones applied.
  std::string name, kind = "real";
  if (ReadText(s, "name", name, error, 1) != S_OK || ReadText(s, "kind", kind, error) != S_OK) return E_FAIL;
  QORKnowledgeParm* p = FindParameter(name);
  // The current value is the default, so a step that changes only the range, say, leaves the value
  // as it is.
  double value = p ? p->ValueAsDouble() : 0.0;
  if (ReadNumber(s, "value", value, error) != S_OK) return E_FAIL;
  if (!p)
  {
    QORKnowledgeParm::Kind k;
    if (kind == "angle") k = QORKnowledgeParm::Angle;
    else if (kind == "length") k = QORKnowledgeParm::Length;
    else if (kind == "real") k = QORKnowledgeParm::Real;
    else
    {
      error = "parameter kind must be angle, length or real";
      return E_FAIL;
    }
    p = new QORKnowledgeParm(name.c_str(), k, value);
    // The map keeps the reference that came with new; the destructor releases it, after the
    // manipulators bound to the parameter are gone.
    _Parameters[name] = p;
  }
  else if (s.contains("value"))
  {
    // A change made by the host, as a formula or another command would make it: the parameter publishes it.
    // A locked parameter refuses it, which is what the scenario then sees.
    p->Valuate(value);
  }
  double step = 0.0;
  if (s.contains("step"))
  {
    if (ReadNumber(s, "step", step, error) != S_OK) return E_FAIL;
    p->SetStep(step);
  }
  if (s.contains("range"))
  {
    double lo = 0.0, hi = 0.0;
    // null is a legal range here and must be caught before ReadPair, which would refuse it.
    if (s["range"].is_null()) p->SetRange(1.0, 0.0);
    else if (ReadPair(s["range"], "range", lo, hi, error) != S_OK) return E_FAIL;
    else p->SetRange(lo, hi);
  }
  unsigned char flag = 0;
  if (s.contains("manipulable"))
  {
    if (ReadBool(s, "manipulable", flag, error) != S_OK) return E_FAIL;
    p->SetManipulable(flag);
  }
  if (s.contains("contextLock"))
  {
    double c = -1;
    if (ReadNumber(s, "contextLock", c, error) != S_OK) return E_FAIL;
    p->SetContextLock(static_cast<int>(c));
  }
  if (s.contains("locked"))
  {
    // Locking comes after the value, so a step that gives both sets the value first. To change a
    // parameter that is already locked, unlock it in an earlier step.
    if (ReadBool(s, "locked", flag, error) != S_OK) return E_FAIL;
    p->SetLocked(flag);
  }
  return S_OK;
}

// A bound parameter is named, or defined in place with the fields of a parameter step.
long QORScenarioHost::ReadParameterRef(const json& s, const char* key, const char* kind, std::string& name, std::string& error)
{
  // Leaves name empty when the field is missing, which the callers take as "no parameter". A
  // definition in place goes through DoParameter, so it creates the parameter, or updates one that
  // already has that name.
  auto it = s.find(key);
  if (it == s.end() || it->is_string()) return ReadText(s, key, name, error);
  if (!it->is_object())
  {
    error = std::string("\"") + key + "\" is a parameter name or a parameter definition";
    return E_FAIL;
  }
  json step = *it;
  step["do"] = "parameter";
  // The caller's kind is a default: a rotator's angle becomes an angle parameter unless the
  // definition says otherwise.
  if (!step.contains("kind")) step["kind"] = kind;
  if (DoParameter(step, error) != S_OK) return E_FAIL;
  // Can be read without a check, because DoParameter has just required "name" to be a string.
  name = step["name"].get<std::string>();
  return S_OK;
}

long QORScenarioHost::DoRotator(const json& s, std::string& error)
{
  std::string name, angle, label;
  unsigned char useAngle = 1, useInvert = 1, showValue = 1, invertAxis = 0;
  QORMathPoint origin(0, 0, 0);
  QORMathVector axisDir(0, 0, 1);
  if (ReadText(s, "name", name, error, 1) != S_OK || ReadParameterRef(s, "angle", "angle", angle, error) != S_OK ||
      ReadText(s, "label", label, error) != S_OK || ReadBool(s, "useAngle", useAngle, error) != S_OK ||
      ReadBool(s, "useInvert", useInvert, error) != S_OK || ReadBool(s, "showValue", showValue, error) != S_OK ||
      ReadBool(s, "invertAxisMode", invertAxis, error) != S_OK || ReadPoint(s, "origin", origin, error) != S_OK ||
      ReadVector(s, "axis", axisDir, error) != S_OK)
    return E_FAIL;
  // The axis runs through the world origin unless told otherwise: defaulting it to the arc's start would put
  // that start on its own axis, where a rotator has no radius to draw.
  QORMathPoint axisOrigin(0, 0, 0);
  if (ReadPoint(s, "axisOrigin", axisOrigin, error) != S_OK) return E_FAIL;
  // Names must be unique among the manipulators: FindEntry stops at the first match, so a second
  // one with the same name could not be reached.
  if (FindEntry(name))
  {
    error = "a manipulator named " + name + " exists already";
    return E_FAIL;
  }
  QORKnowledgeParm* parm = nullptr;
  // An empty name binds nothing, while a name that is not found is an error. The parameter step
  // must therefore come before the manipulator that refers to it by name.
  if (!angle.empty() && !(parm = FindParameter(angle)))
  {
    error = "no parameter named " + angle;
    return E_FAIL;
  }
  QORSurfacicRotator* r = new QORSurfacicRotator(name.c_str(), _Father, useAngle, useInvert, ParmHandle(parm));
  // The third field is the type tag, 0 for a rotator and 1 for a translator. DoCall, DoAssert and
  // OnNotification choose their casts by it, so it must agree with the object stored here.
  Manip m{name, r, 0, {}};
  // The order follows the rotator's slots, and FindHandle depends on it. The value label comes
  // with the angle handle, so both hang on useAngle: with useInvert off the list is angle, label.
  if (useAngle) m.Handles.push_back("angle");
  if (useInvert) m.Handles.push_back("invert");
  if (useAngle) m.Handles.push_back("label");
  _Manips.push_back(m);
  // Each setter refreshes the display only when it changed something, so each is asked to.
  r->SetInvertAxisMode(invertAxis);
  r->SetReferenceAxis(QORMathLine(axisOrigin, axisDir), 1);
  r->SetOriginPosition(origin, 1);
  r->SetLabel(label.c_str(), showValue, 1);
  return S_OK;
}

long QORScenarioHost::DoTranslator(const json& s, std::string& error)
{
  std::string name, length, xp, yp, zp, label;
  unsigned char useLength = 1, useInvert = 1, useDirection = 1, showValue = 1, invertDir = 0;
  QORMathPoint origin(0, 0, 0);
  if (ReadText(s, "name", name, error, 1) != S_OK || ReadParameterRef(s, "length", "length", length, error) != S_OK ||
      ReadParameterRef(s, "x", "real", xp, error) != S_OK || ReadParameterRef(s, "y", "real", yp, error) != S_OK ||
      ReadParameterRef(s, "z", "real", zp, error) != S_OK || ReadText(s, "label", label, error) != S_OK ||
      ReadBool(s, "useLength", useLength, error) != S_OK || ReadBool(s, "useInvert", useInvert, error) != S_OK ||
      ReadBool(s, "useDirection", useDirection, error) != S_OK ||
      ReadBool(s, "showValue", showValue, error) != S_OK ||
      ReadBool(s, "invertDirectionMode", invertDir, error) != S_OK || ReadPoint(s, "origin", origin, error) != S_OK)
    return E_FAIL;
  // Parameters defined in place have been created by now, even when the name turns out to be taken
  // and the step fails.
  if (FindEntry(name))
  {
    error = "a manipulator named " + name + " exists already";
    return E_FAIL;
  }
  QORKnowledgeParm* parms[4] = {nullptr, nullptr, nullptr, nullptr};
  // Same order as the constructor's last four arguments: length, then the x, y and z of the
  // direction. Changing one list without the other would bind the wrong parameters.
  const std::string* names[4] = {&length, &xp, &yp, &zp};
  for (int i = 0; i < 4; ++i)
  {
    if (!names[i]->empty() && !(parms[i] = FindParameter(*names[i])))
    {
      error = "no parameter named " + *names[i];
      return E_FAIL;
    }
  }
  QORSurfacicTranslator* t = new QORSurfacicTranslator(name.c_str(), _Father, useLength, useInvert, useDirection,
                                                       ParmHandle(parms[0]), ParmHandle(parms[1]),
                                                       ParmHandle(parms[2]), ParmHandle(parms[3]));
  Manip m{name, t, 1, {}};
  if (useLength) m.Handles.push_back("length");
  if (useInvert) m.Handles.push_back("invert");
  if (useLength) m.Handles.push_back("label");
  // The direction handle comes last, after the label, to match the order of the translator's slots
  // that FindHandle counts on.
  if (useDirection) m.Handles.push_back("direction");
  // Entered in the list before the remaining fields are read. If "direction" is malformed the step
  // fails, but the destructor still finds the translator and releases it.
  _Manips.push_back(m);
  t->SetInvertDirectionMode(invertDir);
  // There is no default here: without the field the translator keeps the direction it was built
  // with, which leaves room for one driven by the bound x, y and z.
  if (s.contains("direction"))
  {
    QORMathVector d(1, 0, 0);
    if (ReadVector(s, "direction", d, error) != S_OK) return E_FAIL;
    t->SetReferenceDirection(d, 1, 1);
  }
  t->SetOriginPosition(origin, 1);
  t->SetLabel(label.c_str(), showValue, 1);
  return S_OK;
}

// ---------------------------------------------------------------------------------------------------------
// Calls of the father command

long QORScenarioHost::DoCall(const json& s, std::string& error)
{
  // Calls one method of a manipulator as the father command would. Methods that both types share
  // are tried without a guard, the others need rot or tra, so SetLength on a rotator ends as an
  // unknown method. A failing return code does not fail the step: it is logged, and "expect" can
  // compare it.
  std::string name, method;
  if (ReadText(s, "manipulator", name, error, 1) != S_OK || ReadText(s, "method", method, error, 1) != S_OK)
    return E_FAIL;
  const Manip* m = FindEntry(name);
  if (!m)
  {
    error = "no manipulator named " + name;
    return E_FAIL;
  }
  json args = s.contains("args") ? s["args"] : json::array();
  if (!args.is_array())
  {
    error = "\"args\" must be an array";
    return E_FAIL;
  }
  // num and flag are lenient: an argument that is missing or of the wrong type gives the default.
  // first and triple are strict and set the error, for the arguments a method cannot do without.
  auto num = [&](size_t i, double def) -> double {
    return (i < args.size() && args[i].is_number() && std::isfinite(args[i].get<double>())) ? args[i].get<double>() : def;
  };
  auto flag = [&](size_t i, unsigned char def) -> unsigned char {
    if (i >= args.size()) return def;
    if (args[i].is_boolean()) return args[i].get<bool>() ? 1 : 0;
    if (args[i].is_number()) return args[i].get<double>() != 0.0 ? 1 : 0;
    return def;
  };
  auto triple = [&](size_t i, double c[3]) -> long {
    if (i >= args.size()) { error = method + " needs three coordinates"; return E_FAIL; }
    return ReadTriple(args[i], method.c_str(), c, error);
  };
  auto first = [&]() -> long {
    if (args.empty() || !args[0].is_number() || !std::isfinite(args[0].get<double>()))
    {
      error = method + " needs a finite number first";
      return E_FAIL;
    }
    return S_OK;
  };

  // Exactly one of the two pointers is set, according to the type tag, so code that tests rot may
  // use tra in its other branch.
  QORSurfacicRotator* rot = m->Type == 0 ? static_cast<QORSurfacicRotator*>(m->Object) : nullptr;
  QORSurfacicTranslator* tra = m->Type == 1 ? static_cast<QORSurfacicTranslator*>(m->Object) : nullptr;
  long result = S_OK;
  unsigned char known = 1;
  double c[3];

  if (method == "SetColor")
  {
    if (first() != S_OK) return E_FAIL;
    // [index] for a palette colour, [red, green, blue, alpha] for an explicit one.
    auto byte = [&](size_t i) { double v = num(i, 0); return static_cast<unsigned char>(v < 0 ? 0 : (v > 255 ? 255 : v)); };
    double index = num(0, 241);
    // Four or more arguments make an explicit colour, anything shorter a palette index: [255, 0,
    // 0] means index 255. Values are clamped to 0 to 255 before the cast, so 300 becomes 255 and
    // -5 becomes 0.
    if (args.size() >= 4) result = m->Object->SetColor(QORSurfacicColor(byte(0), byte(1), byte(2), byte(3)));
    else result = m->Object->SetColor(QORSurfacicColor(static_cast<unsigned int>(index < 0 ? 0 : (index > 255 ? 255 : index))));
  }
  else if (method == "SetShowMode") result = m->Object->SetShowMode(flag(0, 1));
  else if (method == "SetPickMode") result = m->Object->SetPickMode(flag(0, 1));
  else if (method == "SetScaleValue")
  {
    if (first() != S_OK) return E_FAIL;
    result = m->Object->SetScaleValue(num(0, 1.0));
  }
  else if (method == "SetLockMode")
  {
    std::string target = (!args.empty() && args[0].is_string()) ? args[0].get<std::string>() : std::string();
    int t = 0;
    // The numbers are cast below to the manipulator's own enumeration, so they must agree with it.
    // 0 is kept for a target the type does not have, such as "direction" on a rotator.
    if (rot) t = target == "angle" ? 1 : (target == "invert" ? 2 : 0);
    else t = target == "length" ? 1 : (target == "invert" ? 2 : (target == "direction" ? 3 : 0));
    if (t == 0)
    {
      error = rot ? "SetLockMode target is \"angle\" or \"invert\"" : "SetLockMode target is \"length\", \"invert\" or \"direction\"";
      return E_FAIL;
    }
    unsigned char locked = flag(1, 1);
    if (rot)
    {
      QORSurfacicRotator::QORSurfacicManipType type = static_cast<QORSurfacicRotator::QORSurfacicManipType>(t);
      result = rot->SetLockMode(type, locked);
    }
    else
    {
      QORSurfacicTranslator::QORSurfacicManipType type = static_cast<QORSurfacicTranslator::QORSurfacicManipType>(t);
      result = tra->SetLockMode(type, locked);
    }
  }
  else if (method == "SetLabel")
  {
    std::string text = (!args.empty() && args[0].is_string()) ? args[0].get<std::string>() : std::string();
    result = rot ? rot->SetLabel(text.c_str(), flag(1, 1), flag(2, 1)) : tra->SetLabel(text.c_str(), flag(1, 1), flag(2, 1));
  }
  else if (method == "SetOriginPosition")
  {
    if (triple(0, c) != S_OK) return E_FAIL;
    QORMathPoint p(c[0], c[1], c[2]);
    result = rot ? rot->SetOriginPosition(p, flag(1, 1)) : tra->SetOriginPosition(p, flag(1, 1));
  }
  else if (rot && method == "SetAngle")
  {
    if (first() != S_OK) return E_FAIL;
    result = rot->SetAngle(num(0, 0), flag(1, 1), flag(2, 1));
  }
  else if (rot && method == "SetReferenceAxis")
  {
    // args: [origin], [direction], update
    double o[3];
    if (triple(0, o) != S_OK || triple(1, c) != S_OK) return E_FAIL;
    result = rot->SetReferenceAxis(QORMathLine(QORMathPoint(o[0], o[1], o[2]), QORMathVector(c[0], c[1], c[2])), flag(2, 1));
  }
  else if (rot && method == "SetInvertAxisMode")
  {
    unsigned char mode = flag(0, 1);
    result = rot->SetInvertAxisMode(mode);
  }
  else if (tra && method == "SetLength")
  {
    if (first() != S_OK) return E_FAIL;
    result = tra->SetLength(num(0, 0), flag(1, 1), flag(2, 1));
  }
  else if (tra && method == "SetReferenceDirection")
  {
    if (triple(0, c) != S_OK) return E_FAIL;
    result = tra->SetReferenceDirection(QORMathVector(c[0], c[1], c[2]), flag(1, 1), flag(2, 1));
  }
  else if (tra && method == "SetInvertDirectionMode")
  {
    unsigned char mode = flag(0, 1);
    result = tra->SetInvertDirectionMode(mode);
  }
  else known = 0;

  if (!known)
  {
    error = "unknown method " + method + (rot ? " of a rotator" : " of a translator");
    return E_FAIL;
  }
  // Logged before "expect" is read, so the result is on record even when that field is malformed.
  json line = {{"type", "call"}, {"step", _Step}, {"manipulator", name}, {"method", method}, {"args", args},
               {"result", result}};
  Log(line);
  if (_Options.Echo) *_Options.Echo << "  call " << name << "." << method << args.dump() << " -> " << result << "\n";
  if (s.contains("expect"))
  {
    double expected = 0;
    if (ReadNumber(s, "expect", expected, error) != S_OK) return E_FAIL;
    // Goes through Check, so a different answer is a failed assertion and the scenario continues.
    Check(static_cast<double>(result) == expected,
          name + "." + method + " answered " + std::to_string(result) + ", expected " + s["expect"].dump());
  }
  return S_OK;
}

long QORScenarioHost::DoDestroy(const json& s, std::string& error)
{
  std::string name;
  if (ReadText(s, "manipulator", name, error, 1) != S_OK) return E_FAIL;
  for (size_t i = 0; i < _Manips.size(); ++i)
  {
    if (_Manips[i].Name != name) continue;
    QORSurfacicManipulator* obj = _Manips[i].Object;
    // The object pointer was copied first, because erase destroys the entry. From here on the name
    // is free for a new manipulator, and a notification that still comes from the old one is
    // reported under "?".
    _Manips.erase(_Manips.begin() + static_cast<long>(i));
    // The destruction itself waits for the idle point at the end of Execute.
    obj->RequestDelayedDestruction();
    obj->Release();
    Log({{"type", "destroy"}, {"step", _Step}, {"manipulator", name}});
    return S_OK;
  }
  error = "no manipulator named " + name;
  return E_FAIL;
}

// ---------------------------------------------------------------------------------------------------------
// View and input

long QORScenarioHost::DoCamera(const json& s, std::string& error)
{
  QORViewer* viewer = GetViewer();
  QOR3DViewpoint* vp = viewer ? viewer->GetMain3DViewpoint() : nullptr;
  if (!vp)
  {
    error = "the session has no viewer";
    return E_FAIL;
  }
  // Set by the fields that write to the viewpoint or its support directly. It leads to one
  // end-of-change call at the bottom, however many fields the step holds.
  unsigned char changed = 0;
  if (s.contains("width") || s.contains("height"))
  {
    // Starts from the current size, so {"width": 1024} on an 800 x 600 window gives 1024 x 600.
    // Fractions are dropped after the range test.
    double w = viewer->GetSupport().GetWidth(), h = viewer->GetSupport().GetHeight();
    if (ReadNumber(s, "width", w, error) != S_OK || ReadNumber(s, "height", h, error) != S_OK) return E_FAIL;
    if (w < 1 || h < 1 || w > 8192 || h > 8192)
    {
      error = "window size must be 1 to 8192 pixels";
      return E_FAIL;
    }
    viewer->GetSupport().SetSize(static_cast<int>(w), static_cast<int>(h));
    changed = 1;
  }
  if (s.contains("dpi"))
  {
    double dpi = 96;
    if (ReadNumber(s, "dpi", dpi, error) != S_OK) return E_FAIL;
    viewer->GetSupport().SetDotsPerInch(static_cast<float>(dpi));
    changed = 1;
  }
  if (s.contains("displayScale"))
  {
    double f = 1;
    if (ReadNumber(s, "displayScale", f, error) != S_OK) return E_FAIL;
    viewer->GetSupport().SetDisplayScaleFactor(static_cast<float>(f));
    changed = 1;
  }
  if (s.contains("eye") || s.contains("target") || s.contains("up"))
  {
    // Eye, target and up default to the present camera, so a step may move just one of them.
    QORMathPoint eye = vp->GetEyePoint().ToDouble();
    QORMathPoint target = vp->GetTarget();
    QORMathVector up = vp->GetUpDirection().ToDouble();
    if (ReadPoint(s, "eye", eye, error) != S_OK || ReadPoint(s, "target", target, error) != S_OK ||
        ReadVector(s, "up", up, error) != S_OK)
      return E_FAIL;
    // SetCamera takes a sight direction, not a target: an eye at (0, 0, 10) looking at the origin
    // passes (0, 0, -10). The target point itself is therefore stored separately afterwards.
    if (vp->SetCamera(eye, target - eye, up) != S_OK)
    {
      error = "camera refused: the eye is on the target or the up direction is along the sight";
      return E_FAIL;
    }
    vp->SetTarget(target);
    changed = 1;
  }
  if (s.contains("projection"))
  {
    std::string p;
    if (ReadText(s, "projection", p, error) != S_OK) return E_FAIL;
    if (p != "perspective" && p != "parallel")
    {
      error = "projection is perspective or parallel";
      return E_FAIL;
    }
    vp->SetProjectionType(p == "perspective" ? QOR3DViewpoint::Perspective : QOR3DViewpoint::Parallel);
    changed = 1;
  }
  if (s.contains("fov"))
  {
    double deg = 0;
    if (ReadNumber(s, "fov", deg, error) != S_OK) return E_FAIL;
    if (vp->SetFieldOfView(deg * QORDegreeToRadian) != S_OK)
    {
      error = "field of view refused";
      return E_FAIL;
    }
    changed = 1;
  }
  if (s.contains("halfHeight"))
  {
    double hh = 0;
    if (ReadNumber(s, "halfHeight", hh, error) != S_OK) return E_FAIL;
    if (vp->SetParallelHalfHeight(hh) != S_OK)
    {
      error = "parallel half height refused";
      return E_FAIL;
    }
    changed = 1;
  }
  // The viewer's own operations publish the end of the viewpoint change themselves.
  if (s.contains("zoom"))
  {
    double f = 1;
    if (ReadNumber(s, "zoom", f, error) != S_OK) return E_FAIL;
    if (viewer->Zoom(f) != S_OK)
    {
      error = "zoom refused";
      return E_FAIL;
    }
  }
  if (s.contains("orbit"))
  {
    double yaw = 0, pitch = 0;
    if (ReadPair(s["orbit"], "orbit", yaw, pitch, error) != S_OK) return E_FAIL;
    if (viewer->Orbit(yaw * QORDegreeToRadian, pitch * QORDegreeToRadian) != S_OK)
    {
      error = "orbit refused";
      return E_FAIL;
    }
  }
  if (s.contains("pan"))
  {
    double dx = 0, dy = 0;
    if (ReadPair(s["pan"], "pan", dx, dy, error) != S_OK) return E_FAIL;
    if (viewer->Pan(dx, dy) != S_OK)
    {
      error = "pan refused";
      return E_FAIL;
    }
  }
  if (changed) viewer->EndViewpointManipulation();
  return S_OK;
}

// The pointer leads into the _Manips vector, so it is valid until a manipulator is added or
// erased. Keep the name instead if it has to last longer.
const QORScenarioHost::Manip* QORScenarioHost::FindEntry(const std::string& name) const
{
  for (const Manip& m : _Manips)
    if (m.Name == name) return &m;
  return nullptr;
}

QOR3DManipulator* QORScenarioHost::FindHandle(const Manip& m, const std::string& handle) const
{
  // The 3D manipulators are the manipulator's command children, created in slot order for the slots that have
  // a representation; Handles lists those slots in the same order.
  std::vector<QOR3DManipulator*> manips;
  // The host's collections count from 1; reading 0 and past the end answers null, so both ends are covered.
  for (int i = 0; i <= m.Object->GetChildrenCount(); ++i)
  {
    QORCommand* c = m.Object->GetChild(i);
    // Other kinds of children are skipped, and so are those waiting to be destroyed, since either
    // would shift the positions matched against Handles.
    if (c && c->IsAKindOf("QOR3DManipulator") && !c->IsDestructionRequested()) manips.push_back(static_cast<QOR3DManipulator*>(c));
  }
  // Matching is by position: a rotator without an invert handle lists angle, label, so "label" is
  // the second 3D manipulator found. The second bound covers a manipulator with fewer children
  // than names.
  for (size_t i = 0; i < m.Handles.size() && i < manips.size(); ++i)
    if (m.Handles[i] == handle) return manips[i];
  return nullptr;
}

// Finds a pixel where a click would land on the given handle. Candidates are collected from the
// most natural to the least, then each is tried with the mouse controller's own picking, and the
// first that answers this handle wins. The result holds for the present camera, window size and
// scene.
long QORScenarioHost::GetHandlePosition(const std::string& manipulator, const std::string& handle, float& x, float& y,
                                        std::string& error)
{
  const Manip* m = FindEntry(manipulator);
  if (!m)
  {
    error = "no manipulator named " + manipulator;
    return E_FAIL;
  }
  QOR3DManipulator* target = FindHandle(*m, handle);
  if (!target)
  {
    std::string known;
    for (const std::string& h : m->Handles) known += (known.empty() ? "" : ", ") + h;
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
  // Points that do not project, or project to no finite pixel, are dropped without an error,
  // because other candidates may still do.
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
  record.SetMillimetresPerPixel(viewer->GetMMInSupportUnit());
  viewer->Draw(record);
  std::vector<std::pair<double, double>> drawn;
  for (const QORRecordedCall& call : record.GetCalls())
  {
    // The recording holds the whole scene, so calls made for other representations are passed
    // over.
    if (call.Rep != target->GetRep()) continue;
    std::vector<std::pair<double, double>> pts;
    for (size_t i = 0; i + 2 < call.Points.size(); i += 3)
    {
      QORMathPoint world = call.Matrix.Apply(QORMathPoint(call.Points[i], call.Points[i + 1], call.Points[i + 2]));
      double px, py, depth;
      // A point that fails to project still takes its place as NAN, because the triangles refer to
      // points by index and a gap would shift the ones that follow. The NAN spreads into the
      // centre of a face using it, and the finite tests below remove both.
      if (vp->Project(world, w, h, px, py, depth) == S_OK && std::isfinite(px) && std::isfinite(py)) pts.emplace_back(px, py);
      else pts.emplace_back(NAN, NAN);
    }
    for (size_t t = 0; t + 2 < call.Triangles.size(); t += 3)
    {
      size_t a = static_cast<size_t>(call.Triangles[t]), b = static_cast<size_t>(call.Triangles[t + 1]),
             c = static_cast<size_t>(call.Triangles[t + 2]);
      // Checks the indices before use. A negative one becomes a very large size_t in the cast and
      // fails here too.
      if (a < pts.size() && b < pts.size() && c < pts.size())
        drawn.emplace_back((pts[a].first + pts[b].first + pts[c].first) / 3, (pts[a].second + pts[b].second + pts[c].second) / 3);
    }
    for (const auto& p : pts) drawn.push_back(p);
  }
  double sx = 0, sy = 0;
  int n = 0;
  for (const auto& p : drawn)
    if (std::isfinite(p.first) && std::isfinite(p.second)) { sx += p.first; sy += p.second; ++n; }
  // The mean of the face centres and points: two points at (100, 50) and (140, 70) give (120, 60).
  // With nothing finite drawn there is no mean, and the test on n avoids a division by zero.
  if (n > 0) candidates.emplace_back(sx / n, sy / n);
  for (const auto& p : drawn) candidates.push_back(p);

  for (const auto& c : candidates)
  {
    // Written as a negated test so that NAN, for which each comparison is false, is skipped along
    // with pixels outside the window.
    if (!(c.first >= 0 && c.second >= 0 && c.first < w && c.second < h)) continue;
    float cx = static_cast<float>(c.first), cy = static_cast<float>(c.second);
    // Being drawn at a pixel is not enough, since another handle may be picked there. Just an
    // answer of this very handle is accepted.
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

// Accepts the three ways a scenario writes a position and gives window pixels. Numbers written as
// such are not checked against the window, so a drag may leave it.
long QORScenarioHost::ResolvePoint(const json& s, float& x, float& y, std::string& error)
{
  if (s.is_array())
  {
    double a = 0, b = 0;
    if (ReadPair(s, "point", a, b, error) != S_OK) return E_FAIL;
    x = static_cast<float>(a);
    y = static_cast<float>(b);
    return S_OK;
  }
  if (!s.is_object())
  {
    error = "a position is [x, y], {\"x\", \"y\"} or {\"at\": \"Manipulator.handle\"}";
    return E_FAIL;
  }
  if (s.contains("at"))
  {
    const json& at = s["at"];
    std::string manip, handle;
    if (at.is_string())
    {
      std::string text = at.get<std::string>();
      // Split at the last dot, so a manipulator's name may contain dots itself: "Arm.1.angle" is
      // the handle angle of "Arm.1".
      size_t dot = text.rfind('.');
      if (dot == std::string::npos)
      {
        error = "\"at\" is written Manipulator.handle";
        return E_FAIL;
      }
      manip = text.substr(0, dot);
      handle = text.substr(dot + 1);
    }
    else if (at.is_object())
    {
      if (ReadText(at, "manipulator", manip, error, 1) != S_OK || ReadText(at, "handle", handle, error, 1) != S_OK) return E_FAIL;
    }
    else
    {
      error = "\"at\" is written Manipulator.handle";
      return E_FAIL;
    }
    if (GetHandlePosition(manip, handle, x, y, error) != S_OK) return E_FAIL;
    if (s.contains("offset"))
    {
      double dx = 0, dy = 0;
      if (ReadPair(s["offset"], "offset", dx, dy, error) != S_OK) return E_FAIL;
      // Added after the handle was found and not picked again, so the final point may lie beside
      // the handle, for instance to click close to it.
      x += static_cast<float>(dx);
      y += static_cast<float>(dy);
    }
    return S_OK;
  }
  double a = 0, b = 0;
  if (ReadNumber(s, "x", a, error, 1) != S_OK || ReadNumber(s, "y", b, error, 1) != S_OK) return E_FAIL;
  x = static_cast<float>(a);
  y = static_cast<float>(b);
  return S_OK;
}

long QORScenarioHost::DoMouse(const json& s, std::string& error)
{
  std::string action;
  int mods = 0;
  if (ReadText(s, "action", action, error, 1) != S_OK || ReadModifiers(s, mods, error) != S_OK) return E_FAIL;
  // Handled before a position is asked for, since a cancel step has none.
  if (action == "cancel")
  {
    _Mouse->Cancel();
    return S_OK;
  }
  float x = 0, y = 0;
  if (ResolvePoint(s, x, y, error) != S_OK) return E_FAIL;
  // The viewer's mouse position is set before the event is sent, so code that asks the viewer
  // during the event finds the place of this event and not of the last one.
  if (QORVizViewer* viz = GetViewer() ? GetViewer()->GetVizViewer() : nullptr) viz->SetMousePosition(x, y);
  // Remembered to tell a menu this event opens from one that was open already; only a new one is
  // logged.
  QORDlgContextualMenu* before = _Mouse->GetOpenMenu();
  if (action == "move") _Mouse->MoveTo(x, y, mods);
  else if (action == "press") _Mouse->Press(x, y, mods);
  else if (action == "release") _Mouse->Release(x, y, mods);
  else if (action == "double-click") _Mouse->DoubleClick(x, y, mods);
  else if (action == "right-click") _Mouse->RightClick(x, y, mods);
  else
  {
    error = "mouse action is move, press, release, double-click, right-click or cancel";
    return E_FAIL;
  }
  QORDlgContextualMenu* menu = _Mouse->GetOpenMenu();
  if (menu && menu != before)
  {
    json items = json::array();
    std::string text;
    for (int i = 0; i < menu->GetChildCount(); ++i)
    {
      QORDialog* item = menu->GetChildFromChildNumber(i);
      if (!item || !item->IsAKindOf("QORDlgPushItem")) continue;
      // Inactive items are listed too, with their state, so the log shows the whole choice and not
      // just what can be picked.
      items.push_back({{"name", item->GetName().Std()}, {"title", item->GetTitle().Std()},
                       {"active", item->GetSensitivity() != QORDialog::Inactive}});
      text += std::string(text.empty() ? "" : ", ") + item->GetName().Std() +
              (item->GetSensitivity() == QORDialog::Inactive ? " (inactive)" : "");
    }
    Log({{"type", "menu"}, {"step", _Step}, {"items", items}});
    if (_Options.Echo) *_Options.Echo << "  menu opened: " << text << "\n";
  }
  return S_OK;
}

long QORScenarioHost::DoDrag(const json& s, std::string& error)
{
  int mods = 0;
  double steps = 8;
  if (ReadModifiers(s, mods, error) != S_OK || ReadNumber(s, "steps", steps, error) != S_OK) return E_FAIL;
  if (!s.contains("from") || (!s.contains("to") && !s.contains("by")))
  {
    error = "a drag has \"from\" and \"to\" (or \"by\": [dx, dy])";
    return E_FAIL;
  }
  if (steps < 1 || steps > 1000)
  {
    error = "\"steps\" must be 1 to 1000";
    return E_FAIL;
  }
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  // Both ends are resolved before the button goes down. An end given as a handle therefore means
  // where that handle stands before the drag, even if the drag moves it.
  if (ResolvePoint(s["from"], x0, y0, error) != S_OK) return E_FAIL;
  // "to" takes precedence when "by" is given as well.
  if (s.contains("to"))
  {
    if (ResolvePoint(s["to"], x1, y1, error) != S_OK) return E_FAIL;
  }
  else
  {
    double dx = 0, dy = 0;
    if (ReadPair(s["by"], "by", dx, dy, error) != S_OK) return E_FAIL;
    x1 = x0 + static_cast<float>(dx);
    y1 = y0 + static_cast<float>(dy);
  }
  QORVizViewer* viz = GetViewer() ? GetViewer()->GetVizViewer() : nullptr;
  if (viz) viz->SetMousePosition(x0, y0);
  // The pointer arrives at the start before the press, as it would in a window.
  _Mouse->MoveTo(x0, y0, mods);
  _Mouse->Press(x0, y0, mods);
  const int n = static_cast<int>(steps);
  for (int i = 1; i <= n; ++i)
  {
    // Each position is computed from the start and not from the previous one, so rounding does not
    // build up. From x 100 to 180 in 8 steps the moves go to 110, 120 and so on up to 180, where
    // the release follows.
    float t = static_cast<float>(i) / static_cast<float>(n);
    float x = x0 + (x1 - x0) * t, y = y0 + (y1 - y0) * t;
    if (viz) viz->SetMousePosition(x, y);
    _Mouse->MoveTo(x, y, mods);
  }
  _Mouse->Release(x1, y1, mods);
  return S_OK;
}

long QORScenarioHost::DoMenu(const json& s, std::string& error)
{
  if (s.contains("choose"))
  {
    std::string item;
    if (ReadText(s, "choose", item, error) != S_OK) return E_FAIL;
    unsigned char open = _Mouse->GetOpenMenu() != nullptr;
    // Without an open menu nothing is asked of the controller, and the choice counts as failed.
    long rc = open ? _Mouse->ChooseMenuItem(item.c_str()) : E_FAIL;
    Log({{"type", "menu-choose"}, {"step", _Step}, {"item", item}, {"ok", rc == S_OK}});
    if (_Options.Echo) *_Options.Echo << "  menu choose " << item << (rc == S_OK ? "" : " (not available)") << "\n";
    unsigned char expectFail = 0;
    if (ReadBool(s, "expectUnavailable", expectFail, error) != S_OK) return E_FAIL;
    // An item that cannot be chosen is a failed assertion, not a malformed step. expectUnavailable
    // turns the test round, and then a closed menu satisfies it as well as an inactive item.
    Check(expectFail ? rc != S_OK : rc == S_OK,
          expectFail ? "menu item " + item + " should not be available"
                     : (open ? "menu item " + item + " is not available" : "no menu is open to choose " + item));
    return S_OK;
  }
  if (s.contains("chooseAt"))
  {
    double x = 0, y = 0;
    if (ReadPair(s["chooseAt"], "chooseAt", x, y, error) != S_OK) return E_FAIL;
    long rc = _Mouse->ChooseMenuItemAt(static_cast<float>(x), static_cast<float>(y));
    // A click beside the items closes the menu, as it does in a window.
    if (rc != S_OK && _Mouse->GetOpenMenu()) _Mouse->CloseMenu();
    Log({{"type", "menu-choose"}, {"step", _Step}, {"at", {x, y}}, {"ok", rc == S_OK}});
    return S_OK;
  }
  if (s.contains("close"))
  {
    _Mouse->CloseMenu();
    return S_OK;
  }
  error = "a menu step has \"choose\", \"chooseAt\" or \"close\"";
  return E_FAIL;
}

// Only queues the answer. ScriptedEntry takes it when a later step makes the host ask for a value,
// so the entry step is written before the click or menu choice that asks.
long QORScenarioHost::DoEntry(const json& s, std::string& error)
{
  unsigned char cancel = 0;
  if (ReadBool(s, "cancel", cancel, error) != S_OK) return E_FAIL;
  if (cancel)
  {
    QueueEntryCancel();
    return S_OK;
  }
  double v = 0;
  if (ReadNumber(s, "value", v, error, 1) != S_OK) return E_FAIL;
  QueueEntry(v);
  return S_OK;
}

// While a provider is set it answers instead of the queue, and queued entries stay where they are.
// Setting an empty one brings the queue back into use.
void QORScenarioHost::SetEntryProvider(EntryProvider provider) { _Provider = std::move(provider); }

// Answers a request for a value in place of a dialog. Queued entries are used up first in, first
// out, one for each request; an empty queue counts as a cancelled entry, so a scenario cannot hang
// waiting for a person. value is written when the answer is true.
bool QORScenarioHost::ScriptedEntry(QORKnowledgeParm& parm, double& value)
{
  bool ok;
  if (_Provider) ok = _Provider(parm, value);
  else if (_Entries.empty() || _Entries.front().Cancel)
  {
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
  if (ok) line["value"] = value;
  Log(line);
  if (_Options.Echo)
    *_Options.Echo << "  value entry on " << parm.GetParmName().Std() << ": "
                   << (ok ? Number(value) : std::string("cancelled")) << "\n";
  return ok;
}

long QORScenarioHost::DoClock(const json& s, std::string& error)
{
  double seconds = 0, ticks = 1;
  if (ReadNumber(s, "advance", seconds, error, 1) != S_OK || ReadNumber(s, "ticks", ticks, error) != S_OK) return E_FAIL;
  // The tick count is bounded because each tick wakes the animations once. An advance of 0 is
  // accepted and still ticks.
  if (seconds < 0 || ticks < 1 || ticks > 100000)
  {
    error = "the clock advances by a positive time in 1 to 100000 ticks";
    return E_FAIL;
  }
  AdvanceClock(seconds, static_cast<int>(ticks));
  return S_OK;
}

void QORScenarioHost::AdvanceClock(double seconds, int ticks)
{
  // The negated comparison also refuses NaN. The check is repeated here because AdvanceClock can
  // be called without a clock step.
  if (!(seconds >= 0) || !std::isfinite(seconds) || ticks < 1) return;
  const double start = _Clock;
  for (int i = 1; i <= ticks; ++i)
  {
    // Computed from the start time so that rounding does not build up: 1 second in 4 ticks from 0
    // gives 0.25, 0.5, 0.75 and 1.
    _Clock = start + seconds * i / ticks;
    QORViewer* viewer = GetViewer();
    if (QORVizViewer* viz = viewer ? viewer->GetVizViewer() : nullptr) viz->WakeAnimations(_Clock);
    // Run after each tick, since an animation may ask for a destruction and the next tick should
    // not meet that object.
    QORHostIdle::ProcessDelayedDestructions();
  }
}

long QORScenarioHost::WriteFrame(const std::string& path, std::string& error)
{
  QORViewer* viewer = GetViewer();
  if (!viewer || !viewer->GetMain3DViewpoint())
  {
    error = "the session has no viewer";
    return E_FAIL;
  }
  // A new renderer is made for each frame with the present window size, so a resize between
  // snapshots needs no further care. The scale must be set before Draw, which uses it.
  QORRasterRender render(viewer->GetMain3DViewpoint(), viewer->GetSupport().GetWidth(), viewer->GetSupport().GetHeight());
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

long QORScenarioHost::DoSnapshot(const json& s, std::string& error)
{
  std::string file;
  if (ReadText(s, "file", file, error) != S_OK) return E_FAIL;
  // Checked before the output options are looked at, so a bad name fails even when no frames are
  // written.
  if (file.find('/') != std::string::npos || file.find("..") != std::string::npos)
  {
    error = "a snapshot file is a plain name inside the output folder";
    return E_FAIL;
  }
  if (file.empty())
  {
    char name[32];
    // Numbered by the frames written so far, named ones included: after a first snapshot called
    // a.png, the next unnamed one is frame_002.png.
    std::snprintf(name, sizeof(name), "frame_%03d.png", static_cast<int>(_Frames.size()) + 1);
    file = name;
  }
  // Without output the step succeeds and adds nothing to _Frames, so the same scenario plays with
  // or without a folder.
  if (!_Options.WriteFrames || _Options.OutDir.empty()) return S_OK;
  const std::string path = _Options.OutDir + "/" + file;
  if (WriteFrame(path, error) != S_OK) return E_FAIL;
  _Frames.push_back(path);
  Log({{"type", "snapshot"}, {"step", _Step}, {"file", file}});
  if (_Options.Echo) *_Options.Echo << "  frame " << path << "\n";
  return S_OK;
}

long QORScenarioHost::DoHost(const json& s, std::string& error)
{
  // The present settings serve as defaults, and all three fields are read before any is applied,
  // so a malformed field changes nothing.
  unsigned char snap = QORRulerSettings::GetSnapToTicks();
  double angleTick = QORRulerSettings::GetAngleTick(), lengthTick = QORRulerSettings::GetLengthTick();
  if (ReadBool(s, "snapToTicks", snap, error) != S_OK || ReadNumber(s, "angleTick", angleTick, error) != S_OK ||
      ReadNumber(s, "lengthTick", lengthTick, error) != S_OK)
    return E_FAIL;
  QORRulerSettings::SetSnapToTicks(snap);
  QORRulerSettings::SetAngleTick(angleTick);
  QORRulerSettings::SetLengthTick(lengthTick);
  return S_OK;
}

long QORScenarioHost::DoPart(const json& s, std::string& error)
{
  QORViewer* viewer = GetViewer();
  if (!viewer)
  {
    error = "the session has no viewer";
    return E_FAIL;
  }
  // The model is made at the first part step and reused, so boxes from several steps add up until
  // "clear". The viewer gets a plain pointer, while _Part remains the owner.
  if (!_Part)
  {
    _Part.reset(new QORPartModel());
    viewer->SetPartModel(_Part.get());
  }
  // The presence of the key is enough; its value is not read, and a "box" in the same step is
  // ignored.
  if (s.contains("clear"))
  {
    _Part->Clear();
    return S_OK;
  }
  if (!s.contains("box") || !s["box"].is_array() || s["box"].size() != 2)
  {
    error = "a part step has \"box\": [[x, y, z], [x, y, z]] (two opposite corners) or \"clear\"";
    return E_FAIL;
  }
  double a[3], b[3];
  if (ReadTriple(s["box"][0], "box", a, error) != S_OK || ReadTriple(s["box"][1], "box", b, error) != S_OK) return E_FAIL;
  unsigned int rgba = 0xB4BCC8FFu;
  if (s.contains("color"))
  {
    std::string text;
    if (ReadText(s, "color", text, error) != S_OK) return E_FAIL;
    // "#RRGGBB" or "#RRGGBBAA"
    char* end = nullptr;
    // end stays null unless the length and the # are right, so the one test below catches both a
    // wrong shape and a character that is not hexadecimal.
    unsigned long v = (text.size() == 7 || text.size() == 9) && text[0] == '#' ? std::strtoul(text.c_str() + 1, &end, 16) : 0;
    if (!end || *end != '\0')
    {
      error = "\"color\" is written #RRGGBB or #RRGGBBAA";
      return E_FAIL;
    }
    // The colour is held as red, green, blue, alpha from the highest byte down. Six digits get an
    // opaque alpha: "#FF8000" becomes 0xFF8000FF.
    rgba = text.size() == 7 ? static_cast<unsigned int>((v << 8) | 0xFFu) : static_cast<unsigned int>(v);
  }
  if (_Part->AddBox(QORMathPoint(a[0], a[1], a[2]), QORMathPoint(b[0], b[1], b[2]), rgba) != S_OK)
  {
    error = "the box is refused: it must span at least two directions, with finite corners";
    return E_FAIL;
  }
  return S_OK;
}

// ---------------------------------------------------------------------------------------------------------
// Assertions

void QORScenarioHost::Check(unsigned char ok, const std::string& what)
{
  // The one place where assertions are counted; DoAssert relies on that to notice a step that
  // compared nothing. what is worded as the failure, but it is logged for a success too, where
  // "ok" tells them apart.
  ++_Assertions;
  Log({{"type", "assert"}, {"step", _Step}, {"ok", ok != 0}, {"what", what}});
  if (ok) return;
  ++_Failures;
  _FailureTexts.push_back("step " + std::to_string(_Step) + ": " + what);
  if (_Options.Echo) *_Options.Echo << "  ASSERTION FAILED at step " << _Step << ": " << what << "\n";
}

// Several subjects may be checked in one step, and each comparison counts as its own assertion. A
// failed comparison does not stop the others. E_FAIL is kept for a step that cannot be evaluated,
// such as an unknown parameter name.
long QORScenarioHost::DoAssert(const json& s, std::string& error)
{
  double tol = 1e-6;
  if (ReadNumber(s, "tolerance", tol, error) != S_OK) return E_FAIL;
  unsigned char checked = 0;
  const int before = _Assertions;
  // An absolute tolerance, shared by all numeric comparisons of the step. A NaN makes the
  // comparison false, so the assertion fails.
  auto near = [tol](double a, double b) { return std::fabs(a - b) <= tol; };

  if (s.contains("parameter"))
  {
    std::string name;
    if (ReadText(s, "parameter", name, error) != S_OK) return E_FAIL;
    QORKnowledgeParm* p = FindParameter(name);
    if (!p)
    {
      error = "no parameter named " + name;
      return E_FAIL;
    }
    if (s.contains("value"))
    {
      double v = 0;
      if (ReadNumber(s, "value", v, error) != S_OK) return E_FAIL;
      Check(near(p->ValueAsDouble(), v), name + " is " + Number(p->ValueAsDouble()) + ", expected " + Number(v));
    }
    if (s.contains("multipleOf"))
    {
      double m = 0;
      if (ReadNumber(s, "multipleOf", m, error) != S_OK) return E_FAIL;
      // Refuses zero before the division below.
      if (!(m > 0))
      {
        error = "\"multipleOf\" must be positive";
        return E_FAIL;
      }
      double q = p->ValueAsDouble() / m;
      // Measures the distance to the nearest multiple in the parameter's own unit: for 47 and 15,
      // q is 3.133, the nearest whole number is 3, and 0.133 times 15 is 2, far over the
      // tolerance. Rounding to nearest lets a value just below a multiple pass as well.
      Check(std::fabs(q - std::round(q)) * m <= tol, name + " is " + Number(p->ValueAsDouble()) + ", not a multiple of " + Number(m));
    }
    if (s.contains("locked"))
    {
      unsigned char l = 0;
      if (ReadBool(s, "locked", l, error) != S_OK) return E_FAIL;
      Check((p->IsLocked() != 0) == (l != 0), name + (l ? " should be locked" : " should not be locked"));
    }
    if (s.contains("text"))
    {
      std::string t;
      if (ReadText(s, "text", t, error) != S_OK) return E_FAIL;
      Check(p->GetValueAsText().Std() == t, name + " reads \"" + p->GetValueAsText().Std() + "\", expected \"" + t + "\"");
    }
    checked = 1;
  }
  if (s.contains("manipulator"))
  {
    std::string name;
    if (ReadText(s, "manipulator", name, error) != S_OK) return E_FAIL;
    const Manip* m = FindEntry(name);
    unsigned char exists = 1;
    if (ReadBool(s, "exists", exists, error) != S_OK) return E_FAIL;
    // With "exists" a missing manipulator is a result to compare. Without it, the step needs the
    // manipulator and a missing one makes the step fail.
    if (s.contains("exists")) Check((m != nullptr) == (exists != 0), name + (exists ? " should exist" : " should not exist"));
    else if (!m)
    {
      error = "no manipulator named " + name;
      return E_FAIL;
    }
    if (m && (s.contains("angle") || s.contains("length")))
    {
      double expected = 0, got = 0.0;
      long rc = E_FAIL;
      if (m->Type == 0)
      {
        // Required according to the type: asking a rotator for its "length" ends here as a missing
        // "angle".
        if (ReadNumber(s, "angle", expected, error, 1) != S_OK) return E_FAIL;
        rc = static_cast<QORSurfacicRotator*>(m->Object)->GetAngle(got);
      }
      else
      {
        if (ReadNumber(s, "length", expected, error, 1) != S_OK) return E_FAIL;
        rc = static_cast<QORSurfacicTranslator*>(m->Object)->GetLength(got);
      }
      // A manipulator that cannot give its value fails the assertion, and the text then says so
      // instead of showing a number.
      Check(rc == S_OK && near(got, expected),
            name + (rc == S_OK ? " reads " + Number(got) : std::string(" has no value")) + ", expected " + Number(expected));
    }
    if (m && s.contains("direction"))
    {
      QORMathVector expected;
      if (ReadVector(s, "direction", expected, error) != S_OK) return E_FAIL;
      QORMathVector got;
      if (m->Type == 1) static_cast<QORSurfacicTranslator*>(m->Object)->GetReferenceDirection(got);
      else
      {
        QORMathLine axis;
        static_cast<QORSurfacicRotator*>(m->Object)->GetReferenceAxis(axis);
        got = axis.GetDirection();
      }
      // Compared component by component as both vectors stand. For a rotator the direction is that
      // of its reference axis.
      Check(near(got.GetX(), expected.GetX()) && near(got.GetY(), expected.GetY()) && near(got.GetZ(), expected.GetZ()),
            name + " direction is (" + Number(got.GetX()) + ", " + Number(got.GetY()) + ", " +
              Number(got.GetZ()) + ")");
    }
    checked = 1;
  }
  if (s.contains("last"))
  {
    const json& last = s["last"];
    if (!last.is_object())
    {
      error = "\"last\" is an object (kind, mode, ctrl, manipulator)";
      return E_FAIL;
    }
    // Having received nothing is a failed assertion, and the fields of "last" are then not read.
    if (_Received.empty()) Check(0, "no notification was received");
    else
    {
      const QORScenarioReceived& r = _Received.back();
      std::string kind, manip;
      if (ReadText(last, "kind", kind, error) != S_OK || ReadText(last, "manipulator", manip, error) != S_OK) return E_FAIL;
      // The end of the class name is enough, so a scenario can leave out the long common prefix.
      if (!kind.empty()) Check(EndsWith(r.Kind, kind), "last notification is " + r.Kind + ", expected " + kind);
      if (!manip.empty()) Check(r.Manipulator == manip, "last notification came from " + r.Manipulator + ", expected " + manip);
      if (last.contains("mode"))
      {
        const json& mode = last["mode"];
        // The mode may be given by name, as in ModeNames, or by number.
        unsigned char ok = mode.is_string() ? ModeName(r.Mode) == mode.get<std::string>()
                                            : (mode.is_number_integer() && mode.get<int>() == r.Mode);
        Check(ok, "last notification mode is " + ModeName(r.Mode) + ", expected " + mode.dump());
      }
      if (last.contains("ctrl"))
      {
        unsigned char c = 0;
        if (ReadBool(last, "ctrl", c, error) != S_OK) return E_FAIL;
        Check((r.Ctrl != 0) == (c != 0), std::string("last notification Control flag should be ") + (c ? "set" : "clear"));
      }
    }
    checked = 1;
  }
  if (s.contains("received") || s.contains("receivedAtLeast"))
  {
    double n = 0;
    // Counts everything in _Received, not just what came since the previous step. When both fields
    // are given, "received" is the one compared.
    int got = static_cast<int>(_Received.size());
    if (s.contains("received"))
    {
      if (ReadNumber(s, "received", n, error) != S_OK) return E_FAIL;
      Check(got == static_cast<int>(n), "received " + std::to_string(got) + " notifications, expected " + std::to_string(static_cast<int>(n)));
    }
    else
    {
      if (ReadNumber(s, "receivedAtLeast", n, error) != S_OK) return E_FAIL;
      Check(got >= static_cast<int>(n), "received " + std::to_string(got) + " notifications, expected at least " + std::to_string(static_cast<int>(n)));
    }
    checked = 1;
  }
  if (s.contains("menu"))
  {
    std::string state;
    if (ReadText(s, "menu", state, error) != S_OK) return E_FAIL;
    QORDlgContextualMenu* menu = _Mouse->GetOpenMenu();
    if (state != "open" && state != "closed")
    {
      error = "\"menu\" is open or closed";
      return E_FAIL;
    }
    Check((menu != nullptr) == (state == "open"), std::string("the context menu should be ") + state);
    // Items are looked up only in an open menu; with a closed one the check above has already
    // recorded the state.
    if (menu && s.contains("items") && s["items"].is_array())
    {
      for (const json& item : s["items"])
        if (item.is_string()) Check(menu->FindItem(item.get<std::string>().c_str()) != nullptr, "menu offers " + item.get<std::string>());
    }
    checked = 1;
  }
  if (s.contains("dragging"))
  {
    unsigned char d = 0;
    if (ReadBool(s, "dragging", d, error) != S_OK) return E_FAIL;
    Check((_Mouse->GetDragged() != nullptr) == (d != 0), std::string("a drag should ") + (d ? "" : "not ") + "be under way");
    checked = 1;
  }
  if (!checked)
  {
    error = "an assertion names a parameter, manipulator, last, received, menu or dragging";
    return E_FAIL;
  }
  // A misspelt field would otherwise make an assertion that holds whatever happens.
  if (_Assertions == before)
  {
    error = "the assertion checks nothing (no value, lock, text, kind, mode, count or state to compare)";
    return E_FAIL;
  }
  return S_OK;
}

// ---------------------------------------------------------------------------------------------------------
// What the father receives

void QORScenarioHost::OnNotification(QORCommand* sender, QORSurfacicManipulatorNotification* n)
{
  // The sender may be a child of the manipulator, so the search climbs from father to father until
  // it meets an entry of _Manips. If none matches, the notification is still recorded, with "?" as
  // its origin.
  const Manip* from = nullptr;
  for (QORCommand* c = sender; c && !from; c = c->GetFather())
    for (const Manip& m : _Manips)
      if (m.Object == c) { from = &m; break; }

  QORScenarioReceived r;
  r.Step = _Step;
  r.Manipulator = from ? from->Name : "?";
  r.Kind = n->IsA();
  r.Mode = static_cast<int>(n->GetMode());
  r.Ctrl = n->GetCtrlIsPressed();
  // The values are read now, while the notification is being handled, so the record keeps what the
  // manipulator showed at that moment even if it moves or is destroyed later.
  r.Values = json::object();
  std::string values;
  if (from && from->Type == 0)
  {
    double a = 0.0;
    // When the angle cannot be read the field is left out, so the log does not show a made-up
    // zero.
    if (static_cast<QORSurfacicRotator*>(from->Object)->GetAngle(a) == S_OK)
    {
      r.Values["angle"] = a;
      values = " angle=" + Number(a);
    }
  }
  else if (from)
  {
    QORSurfacicTranslator* t = static_cast<QORSurfacicTranslator*>(from->Object);
    double l = 0.0;
    if (t->GetLength(l) == S_OK)
    {
      r.Values["length"] = l;
      values = " length=" + Number(l);
    }
    QORMathVector d;
    t->GetReferenceDirection(d);
    r.Values["direction"] = {d.GetX(), d.GetY(), d.GetZ()};
    // The direction goes into the log for each notification of a translator, but into the echoed
    // trace only for the kinds that concern it, to keep the lines short.
    if (r.Kind.find("Angle3D") != std::string::npos)
    {
      char buf[96];
      std::snprintf(buf, sizeof(buf), " direction=(%.4g, %.4g, %.4g)", d.GetX(), d.GetY(), d.GetZ());
      values += buf;
    }
  }
  _Received.push_back(r);
  // Written after the push, so "seq" counts from 1.
  Log({{"type", "notification"}, {"seq", static_cast<int>(_Received.size())}, {"step", r.Step},
       {"manipulator", r.Manipulator}, {"kind", r.Kind}, {"mode", ModeName(r.Mode)}, {"ctrl", r.Ctrl != 0},
       {"values", r.Values}});
  if (_Options.Echo)
    *_Options.Echo << "  father received from " << r.Manipulator << ": " << ShortKind(r.Kind) << " " << ModeName(r.Mode)
                   << (r.Ctrl ? " +Control" : "") << values << "\n";
  // Called last, when the record is stored and logged. It gets the local copy and not the element
  // in _Received, which could move if the callback causes another notification.
  if (_OnReceived) _OnReceived(r);
}

void QORScenarioHost::Log(const json& line)
{
  // One object per line, flushed at once, so the lines up to the last event are on disk even if
  // the process ends abruptly.
  if (_Log.is_open()) _Log << line.dump() << "\n" << std::flush;
}

QORKnowledgeParm* QORScenarioHost::FindParameter(const std::string& name) const
{
  // find instead of a subscript, which would add an empty entry for an unknown name.
  auto it = _Parameters.find(name);
  return it == _Parameters.end() ? nullptr : it->second;
}

QORSurfacicManipulator* QORScenarioHost::FindManipulator(const std::string& name) const
{
  const Manip* m = FindEntry(name);
  return m ? m->Object : nullptr;
}

std::vector<std::string> QORScenarioHost::GetManipulatorNames() const
{
  // In order of creation, since entries are appended and erasing keeps the order of the rest.
  std::vector<std::string> names;
  for (const Manip& m : _Manips) names.push_back(m.Name);
  return names;
}

std::vector<std::string> QORScenarioHost::GetHandleNames(const std::string& manipulator) const
{
  const Manip* m = FindEntry(manipulator);
  // An unknown manipulator and one without handles both give an empty list; FindManipulator tells
  // them apart.
  return m ? m->Handles : std::vector<std::string>();
}
