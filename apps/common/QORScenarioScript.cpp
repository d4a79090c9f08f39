/*
 * Runs a scenario's steps against a session driver. The constructor fills a table from step name
 * to handler; Run hands the steps in order to Execute, which finds the handler by the step's "do"
 * name and calls it between the driver's BeginStep and EndStep. Handlers read their fields first,
 * mostly with the QORScenarioReading functions, and then act through the driver, which also keeps
 * the log, the received notifications and the assertion count. A malformed step returns E_FAIL and
 * ends the run, whereas a comparison that does not hold goes to the driver's Check and the run
 * continues.
 */
#include "QORScenarioScript.h"
#include "QORScenarioFormat.h"
#include "QORScenarioReading.h"
#include "QORSessionDriver.h"

#include "dialogs/QORDialogs.h"
#include "interaction/QORRulerEditors.h"
#include "knowledge/QORKnowledge.h"

#include <cmath>
#include <cstdlib>
#include <limits>

using nlohmann::json;
using namespace QORScenarioReading;

namespace
{
// Indexed by the notification's mode number, so the order matters: 3 is Edit and 6 is ValueChange.
// AssertLast matches the names in a scenario against these same spellings.
const char* const ModeNames[] = {"BeginManipulate", "Manipulate", "EndManipulate", "Edit",
                                 "Reserved4",       "Reserved5",  "ValueChange",   "UnknownMode"};

std::string ModeName(int mode) { return (mode >= 0 && mode <= 7) ? ModeNames[mode] : std::to_string(mode); }

unsigned char EndsWith(const std::string& text, const std::string& tail)
{
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// A static object, so that DoCall can hold a reference either to the step's own "args" or to this
// one without copying an array.
const json& EmptyArray()
{
  static const json empty = json::array();
  return empty;
}
} // namespace

QORScenarioScript::QORScenarioScript(QORSessionDriver& driver) : _Driver(driver)
{
  // Wraps a member function as a table entry. The entries hold this object's address, so a copied
  // or moved script would still call the one it was made from.
  auto bind = [this](long (QORScenarioScript::*f)(const json&, std::string&)) -> Handler {
    return [this, f](const json& s, std::string& error) { return (this->*f)(s, error); };
  };
  _Steps = {
    {"parameter", bind(&QORScenarioScript::DoParameter)},
    {"call", bind(&QORScenarioScript::DoCall)},
    {"destroy", bind(&QORScenarioScript::DoDestroy)},
    {"camera", bind(&QORScenarioScript::DoCamera)},
    {"mouse", bind(&QORScenarioScript::DoMouse)},
    {"drag", bind(&QORScenarioScript::DoDrag)},
    {"menu", bind(&QORScenarioScript::DoMenu)},
    {"entry", bind(&QORScenarioScript::DoEntry)},
    {"clock", bind(&QORScenarioScript::DoClock)},
    {"snapshot", bind(&QORScenarioScript::DoSnapshot)},
    {"assert", bind(&QORScenarioScript::DoAssert)},
    {"host", bind(&QORScenarioScript::DoHost)},
    {"part", bind(&QORScenarioScript::DoPart)},
    // The host's undo history and Escape during a drag; a step with nothing to do is no error (a person may
    // press Ctrl+Z once too often), the log says so.
    {"undo",
     [this](const json&, std::string&) {
       std::string d;
       _Driver.Undo(d);
       return S_OK;
     }},
    {"redo",
     [this](const json&, std::string&) {
       std::string d;
       _Driver.Redo(d);
       return S_OK;
     }},
    {"cancel",
     [this](const json&, std::string&) {
       std::string d;
       _Driver.CancelDrag(d);
       return S_OK;
     }},
    {"edit",
     [this](const json& s, std::string& error) {
       std::string name;
       if (ReadText(s, "parameter", name, error, 1) != S_OK) return E_FAIL;
       return _Driver.EditParameter(name, error);
     }},
    {"idle", [](const json&, std::string&) { return S_OK; }},
    {"comment", [](const json&, std::string&) { return S_OK; }},
  };
  // Each manipulator kind brings the step that creates one.
  for (const QORManipulatorKind& kind : QORManipulatorKinds())
  {
    // Taken out of the kind so that the handler holds only the creating function. Assigning
    // through [] means that a kind whose step name is already in the table replaces that entry.
    auto create = kind.Create;
    _Steps[kind.Step] = [this, create](const json& s, std::string& error) { return create(s, _Driver, error); };
  }
}

long QORScenarioScript::Run(const json& scenario, std::string& error)
{
  // For a scenario that is not an object the end iterator stands in, and the condition below tests
  // is_object first, so the iterator is examined only when it came from find.
  auto steps = scenario.is_object() ? scenario.find("steps") : scenario.end();
  if (!scenario.is_object() || steps == scenario.end() || !steps->is_array())
  {
    error = "a scenario is an object with a \"steps\" array";
    return E_FAIL;
  }
  for (const json& step : *steps)
  {
    if (Execute(step, error) != S_OK)
    {
      // The step number is the driver's count, read after Execute. The prefix is added before
      // logging, so the caller and the log get the same text.
      error = "step " + std::to_string(_Driver.GetStepCount()) + ": " + error;
      _Driver.Log({{"type", "error"}, {"step", _Driver.GetStepCount()}, {"message", error}});
      return E_FAIL;
    }
  }
  return S_OK;
}

long QORScenarioScript::Execute(const json& step, std::string& error)
{
  // From here each outcome, including an unknown or malformed step, falls through to EndStep
  // below; a return in between would leave the step open. rc starts as a failure, so the branches
  // that only set error need not touch it.
  _Driver.BeginStep();
  long rc = E_FAIL;
  // A step that is only a comment documents the scenario and does nothing.
  if (step.is_object() && !step.contains("do") && step.contains("comment")) rc = S_OK;
  else if (!step.is_object() || !step.contains("do") || !step["do"].is_string())
    error = "a step is an object with a \"do\" name";
  else
  {
    const std::string& what = step["do"].get_ref<const std::string&>();
    auto handler = _Steps.find(what);
    if (handler == _Steps.end()) error = "unknown step \"" + what + "\"";
    else
    {
      // The JSON library throws when a value is used as a type it does not have. Catching that
      // here makes it an ordinary step error and still lets EndStep run.
      try
      {
        rc = handler->second(step, error);
      }
      catch (const json::exception& e)
      {
        error = std::string("malformed step: ") + e.what();
        rc = E_FAIL;
      }
    }
  }
  _Driver.EndStep();
  return rc;
}

// ---------------------------------------------------------------------------------------------------------
// Set-up

long QORScenarioScript::DoParameter(const json& s, std::string& error)
{
  std::string name;
  return ApplyParameter(s, "real", _Driver, name, error);
}

long QORScenarioScript::DoDestroy(const json& s, std::string& error)
{
  std::string name;
  if (ReadText(s, "manipulator", name, error, 1) != S_OK) return E_FAIL;
  return _Driver.DestroyManipulator(name, error);
}

long QORScenarioScript::DoHost(const json& s, std::string& error)
{
  // The current settings are the defaults, so a step that gives only "angleTick" keeps the other
  // two. Nothing is set until all three fields have been read without error.
  unsigned char snap = QORRulerSettings::GetSnapToTicks();
  double angleTick = QORRulerSettings::GetAngleTick(), lengthTick = QORRulerSettings::GetLengthTick();
  if (ReadBool(s, "snapToTicks", snap, error) != S_OK || ReadNumber(s, "angleTick", angleTick, error) != S_OK ||
      ReadNumber(s, "lengthTick", lengthTick, error) != S_OK)
    return E_FAIL;
  _Driver.SetRulerSettings(snap, angleTick, lengthTick);
  return S_OK;
}

long QORScenarioScript::DoPart(const json& s, std::string& error)
{
  // The presence of "clear" decides, whatever its value, and a "box" in the same step is then not
  // looked at.
  if (s.contains("clear")) return _Driver.ClearPart(error);
  auto box = s.find("box");
  if (box == s.end() || !box->is_array() || box->size() != 2)
  {
    error = "a part step has \"box\": [[x, y, z], [x, y, z]] (two opposite corners) or \"clear\"";
    return E_FAIL;
  }
  double a[3], b[3];
  if (ReadTriple((*box)[0], "box", a, error) != S_OK || ReadTriple((*box)[1], "box", b, error) != S_OK) return E_FAIL;
  unsigned int rgba = 0xB4BCC8FFu;
  if (s.contains("color"))
  {
    std::string text;
    if (ReadText(s, "color", text, error) != S_OK) return E_FAIL;
    // "#RRGGBB" or "#RRGGBBAA"
    char* end = nullptr;
    // end stays null when the length or the leading # is wrong; otherwise strtoul leaves it at the
    // first character it could not use. The test below therefore refuses both "red" and "#12345G".
    unsigned long v =
      (text.size() == 7 || text.size() == 9) && text[0] == '#' ? std::strtoul(text.c_str() + 1, &end, 16) : 0;
    if (!end || *end != '\0')
    {
      error = "\"color\" is written #RRGGBB or #RRGGBBAA";
      return E_FAIL;
    }
    // The driver takes red, green, blue and alpha from the high byte down. Six digits lack alpha,
    // so they move up one byte and get full opacity: #102030 becomes 0x102030FF. Eight digits
    // already have that layout.
    rgba = text.size() == 7 ? static_cast<unsigned int>((v << 8) | 0xFFu) : static_cast<unsigned int>(v);
  }
  return _Driver.AddPartBox(QORMathPoint(a[0], a[1], a[2]), QORMathPoint(b[0], b[1], b[2]), rgba, error);
}

// ---------------------------------------------------------------------------------------------------------
// Calls of the father command

long QORScenarioScript::DoCall(const json& s, std::string& error)
{
  std::string name, method;
  if (ReadText(s, "manipulator", name, error, 1) != S_OK || ReadText(s, "method", method, error, 1) != S_OK)
    return E_FAIL;
  // Looked up anew for each call, since a destroy step may have removed the manipulator in
  // between.
  QORManipulatorAdapter* m = _Driver.FindManipulator(name);
  if (!m)
  {
    error = "no manipulator named " + name;
    return E_FAIL;
  }
  auto it = s.find("args");
  const json& args = it != s.end() ? *it : EmptyArray();
  if (!args.is_array())
  {
    error = "\"args\" must be an array";
    return E_FAIL;
  }
  long result = S_OK;
  // Two results are kept apart. The return value says whether the call could be made, and a
  // failure there ends the run; result is what the method answered, and even a failing answer is
  // only logged and, if the step asks, compared.
  if (m->Call(method, args, result, error) != S_OK) return E_FAIL;
  _Driver.Log({{"type", "call"},
               {"step", _Driver.GetStepCount()},
               {"manipulator", name},
               {"method", method},
               {"args", args},
               {"result", result}});
  // Unlike the default dump, which throws on text that is not valid UTF-8, this one puts a
  // replacement character in its place, so the trace cannot turn a call already made into a failed
  // step.
  if (std::ostream* echo = _Driver.GetEcho())
    *echo << "  call " << name << "." << method << args.dump(-1, ' ', false, json::error_handler_t::replace) << " -> "
          << result << "\n";
  if (s.contains("expect"))
  {
    double expected = 0;
    if (ReadNumber(s, "expect", expected, error) != S_OK) return E_FAIL;
    // A different answer is a failed assertion, not an error of the step. Both sides are compared
    // as doubles, so "expect": 1.5 matches no answer.
    _Driver.Check(static_cast<double>(result) == expected,
                  name + "." + method + " answered " + std::to_string(result) + ", expected " + s["expect"].dump());
  }
  return S_OK;
}

// ---------------------------------------------------------------------------------------------------------
// View and input

long QORScenarioScript::DoCamera(const json& s, std::string& error)
{
  // Collects the whole change first and hands it to the driver in a single ChangeCamera call, so a
  // malformed field anywhere in the step leaves the camera as it was. Fields the step does not
  // give stay unset in c.
  QORCameraChange c;
  double v = 0;
  if (s.contains("width") || s.contains("height"))
  {
    // The -1 never reaches the driver: each size is copied below only if the step has it, so
    // "width" alone leaves the height unset.
    long long w = -1, h = -1;
    if (ReadWhole(s, "width", 1, QORScenarioSteps::MaxWindowSize, w, error) != S_OK ||
        ReadWhole(s, "height", 1, QORScenarioSteps::MaxWindowSize, h, error) != S_OK)
      return E_FAIL;
    if (s.contains("width")) c.Width = static_cast<double>(w);
    if (s.contains("height")) c.Height = static_cast<double>(h);
  }
  if (s.contains("dpi"))
  {
    if (ReadNumber(s, "dpi", v, error) != S_OK) return E_FAIL;
    c.DotsPerInch = v;
  }
  if (s.contains("displayScale"))
  {
    if (ReadNumber(s, "displayScale", v, error) != S_OK) return E_FAIL;
    c.DisplayScale = v;
  }
  QORMathPoint p;
  QORMathVector d;
  if (s.contains("eye"))
  {
    if (ReadPoint(s, "eye", p, error) != S_OK) return E_FAIL;
    c.Eye = p;
  }
  if (s.contains("target"))
  {
    if (ReadPoint(s, "target", p, error) != S_OK) return E_FAIL;
    c.Target = p;
  }
  if (s.contains("up"))
  {
    if (ReadVector(s, "up", d, error) != S_OK) return E_FAIL;
    c.Up = d;
  }
  if (s.contains("projection"))
  {
    std::string text;
    if (ReadText(s, "projection", text, error) != S_OK) return E_FAIL;
    if (text != "perspective" && text != "parallel")
    {
      error = "projection is perspective or parallel";
      return E_FAIL;
    }
    c.Perspective = text == "perspective" ? 1 : 0;
  }
  if (s.contains("fov"))
  {
    if (ReadNumber(s, "fov", v, error) != S_OK) return E_FAIL;
    c.FieldOfView = v;
  }
  if (s.contains("halfHeight"))
  {
    if (ReadNumber(s, "halfHeight", v, error) != S_OK) return E_FAIL;
    c.HalfHeight = v;
  }
  if (s.contains("zoom"))
  {
    if (ReadNumber(s, "zoom", v, error) != S_OK) return E_FAIL;
    c.Zoom = v;
  }
  double a = 0, b = 0;
  if (s.contains("orbit"))
  {
    if (ReadPair(s["orbit"], "orbit", a, b, error) != S_OK) return E_FAIL;
    c.Orbit = std::make_pair(a, b);
  }
  if (s.contains("pan"))
  {
    // Pan is in pixels and so has the pixel limit, while the orbit and turntable pairs go through
    // ReadPair, which only asks for finite numbers.
    if (ReadPixelPair(s["pan"], "pan", a, b, error) != S_OK) return E_FAIL;
    c.Pan = std::make_pair(a, b);
  }
  if (s.contains("zoomAt"))
  {
    const json& z = s["zoomAt"];
    if (!z.is_array() || z.size() != 3 || !z[0].is_number() || !z[1].is_number() || !z[2].is_number())
    {
      error = "\"zoomAt\" is [factor, x, y]";
      return E_FAIL;
    }
    c.ZoomAt = QORCameraChange::ZoomAbout{z[0].get<double>(), z[1].get<double>(), z[2].get<double>()};
  }
  if (s.contains("turntable"))
  {
    if (ReadPair(s["turntable"], "turntable", a, b, error) != S_OK) return E_FAIL;
    c.Turntable = std::make_pair(a, b);
  }
  unsigned char keep = 0;
  if (ReadBool(s, "keepSize", keep, error) != S_OK) return E_FAIL;
  if (keep)
  {
    // This tests whether a projection was given, not which one: "parallel" stores 0 and still
    // counts as given.
    if (!c.Perspective)
    {
      error = "\"keepSize\" goes with \"projection\"";
      return E_FAIL;
    }
    // The choice moves from one field to the other, so that the driver is asked for one kind of
    // projection change and not both.
    c.ProjectionKeepingSize = *c.Perspective;
    c.Perspective.reset();
  }
  if (s.contains("view"))
  {
    static const char* const views[] = {"front", "back", "left", "right", "top", "bottom", "isometric"};
    std::string text;
    if (ReadText(s, "view", text, error) != S_OK) return E_FAIL;
    // The index in views is the number the driver gets, so the order of the names is part of the
    // contract: "front" gives 0 and "isometric" 6. The loop stops once StandardView is set, even
    // when it is set to 0.
    for (int i = 0; i < 7 && !c.StandardView; ++i)
      if (text == views[i]) c.StandardView = i;
    if (!c.StandardView)
    {
      error = "\"view\" is front, back, left, right, top, bottom or isometric";
      return E_FAIL;
    }
  }
  if (ReadBool(s, "fit", c.FitAll, error) != S_OK) return E_FAIL;
  unsigned char clamped = 0;
  if (_Driver.ChangeCamera(c, error, &clamped) != S_OK) return E_FAIL;
  // Clamping does not fail the step; the log line is the record that the camera did not take
  // exactly what was asked.
  if (clamped) _Driver.Log({{"type", "camera"}, {"step", _Driver.GetStepCount()}, {"clamped", true}});
  return S_OK;
}

long QORScenarioScript::ResolvePoint(const json& s, float& x, float& y, std::string& error)
{
  // Serves two callers. DoMouse passes the whole step, so "at" or "x" and "y" stand beside
  // "action" there; DoDrag passes the value of "from" or "to", which may also be a plain [x, y].
  if (s.is_array())
  {
    double a = 0, b = 0;
    if (ReadPixelPair(s, "point", a, b, error) != S_OK) return E_FAIL;
    x = static_cast<float>(a);
    y = static_cast<float>(b);
    return S_OK;
  }
  if (!s.is_object())
  {
    error = "a position is [x, y], {\"x\", \"y\"} or {\"at\": \"Manipulator.handle\"}";
    return E_FAIL;
  }
  auto at = s.find("at");
  if (at != s.end())
  {
    std::string manip, handle;
    if (at->is_string())
    {
      const std::string& text = at->get_ref<const std::string&>();
      // The last dot separates the two names, so a manipulator's name may contain dots:
      // "Arm.1.angle" is handle "angle" of "Arm.1". A handle name with a dot needs the object form
      // of "at".
      size_t dot = text.rfind('.');
      if (dot == std::string::npos)
      {
        error = "\"at\" is written Manipulator.handle";
        return E_FAIL;
      }
      manip = text.substr(0, dot);
      handle = text.substr(dot + 1);
    }
    else if (at->is_object())
    {
      if (ReadText(*at, "manipulator", manip, error, 1) != S_OK || ReadText(*at, "handle", handle, error, 1) != S_OK)
        return E_FAIL;
    }
    else
    {
      error = "\"at\" is written Manipulator.handle";
      return E_FAIL;
    }
    if (_Driver.GetHandlePosition(manip, handle, x, y, error) != S_OK) return E_FAIL;
    // Added to the handle's pixel position: a handle found at (400, 300) with offset [10, -5]
    // gives (410, 295). An offset is read only together with "at".
    if (s.contains("offset"))
    {
      double dx = 0, dy = 0;
      if (ReadPixelPair(s["offset"], "offset", dx, dy, error) != S_OK) return E_FAIL;
      x += static_cast<float>(dx);
      y += static_cast<float>(dy);
    }
    return S_OK;
  }
  double a = 0, b = 0;
  if (ReadPixel(s, "x", a, error, 1) != S_OK || ReadPixel(s, "y", b, error, 1) != S_OK) return E_FAIL;
  x = static_cast<float>(a);
  y = static_cast<float>(b);
  return S_OK;
}

long QORScenarioScript::DoMouse(const json& s, std::string& error)
{
  std::string name;
  int mods = 0;
  if (ReadText(s, "action", name, error, 1) != S_OK || ReadModifiers(s, mods, error) != S_OK) return E_FAIL;
  QORMouseAction action;
  // From here on Cancel marks an unknown action, because a real cancel returns just below without
  // needing a position.
  if (!QORScenarioSteps::ParseMouseAction(name, action)) action = QORMouseAction::Cancel;
  else if (action == QORMouseAction::Cancel)
  {
    _Driver.Mouse(QORMouseAction::Cancel, 0, 0);
    return S_OK;
  }
  float x = 0, y = 0;
  // The position is resolved before an unknown action is refused, so a step with both mistakes
  // reports the position first.
  if (ResolvePoint(s, x, y, error) != S_OK) return E_FAIL;
  if (action == QORMouseAction::Cancel)
  {
    error = "mouse action is move, press, release, double-click, right-click or cancel";
    return E_FAIL;
  }
  _Driver.Mouse(action, x, y, mods);
  return S_OK;
}

long QORScenarioScript::DoDrag(const json& s, std::string& error)
{
  int mods = 0;
  long long steps = 8;
  if (ReadModifiers(s, mods, error) != S_OK || ReadWhole(s, "steps", 1, 1000, steps, error) != S_OK) return E_FAIL;
  if (!s.contains("from") || (!s.contains("to") && !s.contains("by")))
  {
    error = "a drag has \"from\" and \"to\" (or \"by\": [dx, dy])";
    return E_FAIL;
  }
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  // Both ends are worked out before the mouse moves. A "to" that names a handle therefore means
  // where that handle is before the drag, not where the drag takes it.
  if (ResolvePoint(s["from"], x0, y0, error) != S_OK) return E_FAIL;
  if (s.contains("to"))
  {
    if (ResolvePoint(s["to"], x1, y1, error) != S_OK) return E_FAIL;
  }
  else
  {
    double dx = 0, dy = 0;
    if (ReadPixelPair(s["by"], "by", dx, dy, error) != S_OK) return E_FAIL;
    // "by" is measured from the resolved start: from [100, 100] by [40, 0] ends at (140, 100).
    // When a step has both, "to" is used and "by" is not read.
    x1 = x0 + static_cast<float>(dx);
    y1 = y0 + static_cast<float>(dy);
  }
  _Driver.Drag(x0, y0, x1, y1, static_cast<int>(steps), mods);
  return S_OK;
}

long QORScenarioScript::DoMenu(const json& s, std::string& error)
{
  if (s.contains("choose"))
  {
    std::string item;
    if (ReadText(s, "choose", item, error) != S_OK) return E_FAIL;
    // Read before the choice, so that the message can tell a missing item from a menu that was not
    // open when the item was chosen.
    unsigned char open = _Driver.GetOpenMenu() != nullptr;
    long rc = _Driver.ChooseMenuItem(item);
    unsigned char expectFail = 0;
    if (ReadBool(s, "expectUnavailable", expectFail, error) != S_OK) return E_FAIL;
    // An item that cannot be chosen is a failed assertion and the run goes on. With
    // "expectUnavailable" the test is turned round, and a choice refused because no menu is open
    // passes too.
    _Driver.Check(expectFail ? rc != S_OK : rc == S_OK, expectFail ? "menu item " + item + " should not be available"
                                                                   : (open ? "menu item " + item + " is not available"
                                                                           : "no menu is open to choose " + item));
    return S_OK;
  }
  if (s.contains("chooseAt"))
  {
    double x = 0, y = 0;
    if (ReadPixelPair(s["chooseAt"], "chooseAt", x, y, error) != S_OK) return E_FAIL;
    _Driver.ChooseMenuItemAt(x, y);
    return S_OK;
  }
  if (s.contains("close"))
  {
    _Driver.CloseMenu();
    return S_OK;
  }
  error = "a menu step has \"choose\", \"chooseAt\" or \"close\"";
  return E_FAIL;
}

long QORScenarioScript::DoEntry(const json& s, std::string& error)
{
  // Only queues an answer and opens nothing, so the step belongs before the one that makes the
  // host ask for a value. "cancel": true wins over a "value" in the same step.
  unsigned char cancel = 0;
  if (ReadBool(s, "cancel", cancel, error) != S_OK) return E_FAIL;
  if (cancel)
  {
    _Driver.QueueEntryCancel();
    return S_OK;
  }
  double v = 0;
  if (ReadNumber(s, "value", v, error, 1) != S_OK) return E_FAIL;
  _Driver.QueueEntry(v);
  return S_OK;
}

long QORScenarioScript::DoClock(const json& s, std::string& error)
{
  double seconds = 0;
  long long ticks = 1;
  if (ReadNumber(s, "advance", seconds, error, 1) != S_OK) return E_FAIL;
  // One message covers a negative time and a bad tick count, replacing the text ReadWhole wrote; a
  // missing or malformed "advance" keeps the message of ReadNumber. The tick limit also keeps the
  // cast to int below in range.
  if (seconds < 0 || ReadWhole(s, "ticks", 1, QORScenarioSteps::MaxTicksPerStep, ticks, error) != S_OK)
  {
    error =
      "the clock advances by a positive time in 1 to " + std::to_string(QORScenarioSteps::MaxTicksPerStep) + " ticks";
    return E_FAIL;
  }
  _Driver.AdvanceClock(seconds, static_cast<int>(ticks));
  return S_OK;
}

long QORScenarioScript::DoSnapshot(const json& s, std::string& error)
{
  // Stays empty when the step names no file, and goes to the driver like that.
  std::string file;
  if (ReadText(s, "file", file, error) != S_OK) return E_FAIL;
  return _Driver.Snapshot(file, error);
}

// ---------------------------------------------------------------------------------------------------------
// Assertions

long QORScenarioScript::DoAssert(const json& s, std::string& error)
{
  // Handed to each subject's check, and used by AssertParameter and the manipulator kinds; the
  // checks of notifications, menu and dragging compare exactly.
  double tol = 1e-6;
  if (ReadNumber(s, "tolerance", tol, error) != S_OK) return E_FAIL;
  // What an assertion can name, in the order its checks run; one step may name several.
  struct Subject
  {
    const char* Key;
    const char* OrKey;
    long (QORScenarioScript::*Check)(const json& s, double tolerance, std::string& error);
  };
  static const Subject subjects[] = {
    {"parameter", nullptr, &QORScenarioScript::AssertParameter},
    {"manipulator", nullptr, &QORScenarioScript::AssertManipulator},
    {"last", nullptr, &QORScenarioScript::AssertLast},
    {"received", "receivedAtLeast", &QORScenarioScript::AssertReceived},
    {"menu", nullptr, &QORScenarioScript::AssertMenu},
    {"dragging", nullptr, &QORScenarioScript::AssertDragging},
  };
  unsigned char named = 0;
  // Compared with the count after the loop. An assertion with "parameter": "A" and a misspelt
  // "valeu" finds its subject but makes no check, so the count stands still and the step is
  // refused.
  const int before = _Driver.GetAssertionCount();
  for (const Subject& subject : subjects)
  {
    if (!s.contains(subject.Key) && !(subject.OrKey && s.contains(subject.OrKey))) continue;
    // E_FAIL here means that the assertion itself is malformed or names something that does not
    // exist. A comparison that does not hold still returns S_OK, so the remaining subjects are
    // checked as well.
    if ((this->*subject.Check)(s, tol, error) != S_OK) return E_FAIL;
    named = 1;
  }
  if (!named)
  {
    error = "an assertion names a parameter, manipulator, last, received, menu or dragging";
    return E_FAIL;
  }
  // A misspelt field would otherwise make an assertion that holds whatever happens.
  if (_Driver.GetAssertionCount() == before)
  {
    error = "the assertion checks nothing (no value, lock, text, kind, mode, count or state to compare)";
    return E_FAIL;
  }
  return S_OK;
}

long QORScenarioScript::AssertParameter(const json& s, double tol, std::string& error)
{
  // The bound is inclusive, so a tolerance of 0 asks for equality.
  auto near = [tol](double a, double b) { return std::fabs(a - b) <= tol; };
  std::string name;
  if (ReadText(s, "parameter", name, error) != S_OK) return E_FAIL;
  QORKnowledgeParm* p = _Driver.FindParameter(name);
  if (!p)
  {
    error = "no parameter named " + name;
    return E_FAIL;
  }
  const double value = p->ValueAsDouble();
  if (s.contains("value"))
  {
    double v = 0;
    if (ReadNumber(s, "value", v, error) != S_OK) return E_FAIL;
    _Driver.Check(near(value, v), name + " is " + FormatNumber(value) + ", expected " + FormatNumber(v));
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
    // The distance to the nearest whole quotient is multiplied by m again, so the tolerance is in
    // the parameter's own unit. For 47.5 and a multiple of 5, q is 9.5, the distance 0.5 and the
    // error 2.5, which fails; 45 gives 9 and passes.
    double q = value / m;
    _Driver.Check(std::fabs(q - std::round(q)) * m <= tol,
                  name + " is " + FormatNumber(value) + ", not a multiple of " + FormatNumber(m));
  }
  if (s.contains("locked"))
  {
    unsigned char l = 0;
    if (ReadBool(s, "locked", l, error) != S_OK) return E_FAIL;
    _Driver.Check((p->IsLocked() != 0) == (l != 0), name + (l ? " should be locked" : " should not be locked"));
  }
  if (s.contains("text"))
  {
    std::string t;
    if (ReadText(s, "text", t, error) != S_OK) return E_FAIL;
    const std::string shown = p->GetValueAsText().Std();
    _Driver.Check(shown == t, name + " reads \"" + shown + "\", expected \"" + t + "\"");
  }
  return S_OK;
}

long QORScenarioScript::AssertManipulator(const json& s, double tol, std::string& error)
{
  std::string name;
  if (ReadText(s, "manipulator", name, error) != S_OK) return E_FAIL;
  const QORManipulatorAdapter* m = _Driver.FindManipulator(name);
  unsigned char exists = 1;
  if (ReadBool(s, "exists", exists, error) != S_OK) return E_FAIL;
  // With "exists" in the step a missing manipulator is something to check; without it the name
  // must be known, or the step is an error. A missing one then has nothing more to compare, hence
  // the null test at the end.
  if (s.contains("exists"))
    _Driver.Check((m != nullptr) == (exists != 0), name + (exists ? " should exist" : " should not exist"));
  else if (!m)
  {
    error = "no manipulator named " + name;
    return E_FAIL;
  }
  // The kind checks what it has: a rotator its angle and axis, a translator its length and direction.
  return m ? m->Assert(s, tol, _Driver, error) : S_OK;
}

long QORScenarioScript::AssertLast(const json& s, double, std::string& error)
{
  const json& last = s["last"];
  if (!last.is_object())
  {
    error = "\"last\" is an object (kind, mode, ctrl, manipulator)";
    return E_FAIL;
  }
  // Every field is read before anything is compared, so that a malformed one is refused even before the first
  // notification.
  std::string kind, manip;
  if (ReadText(last, "kind", kind, error) != S_OK || ReadText(last, "manipulator", manip, error) != S_OK) return E_FAIL;
  // -1 means that the step does not ask for a mode; the comparison further down is then skipped.
  int mode = -1;
  auto m = last.find("mode");
  if (m != last.end())
  {
    // Takes a name or an integer: "Edit" and 3 both give 3. Anything that matches none of the
    // eight modes leaves -1 and is refused below.
    for (int i = 0; i <= 7 && mode < 0; ++i)
      if ((m->is_string() && m->get_ref<const std::string&>() == ModeName(i)) || (m->is_number_integer() && *m == i))
        mode = i;
    if (mode < 0)
    {
      error = "\"mode\" is BeginManipulate, Manipulate, EndManipulate, Edit, ValueChange or UnknownMode, or its number "
              "0 to 7";
      return E_FAIL;
    }
  }
  unsigned char ctrl = 0;
  if (ReadBool(last, "ctrl", ctrl, error) != S_OK) return E_FAIL;
  const std::vector<QORScenarioReceived>& received = _Driver.GetReceived();
  if (received.empty())
  {
    // Counted as one failed check, so DoAssert does not take the step for an assertion that
    // compares nothing.
    _Driver.Check(0, "no notification was received");
    return S_OK;
  }
  const QORScenarioReceived& r = received.back();
  // Only the end of the class name has to match, so a scenario may leave out a prefix. An empty
  // text counts as not given.
  if (!kind.empty()) _Driver.Check(EndsWith(r.Kind, kind), "last notification is " + r.Kind + ", expected " + kind);
  if (!manip.empty())
    _Driver.Check(r.Manipulator == manip, "last notification came from " + r.Manipulator + ", expected " + manip);
  if (mode >= 0)
    _Driver.Check(mode == r.Mode, "last notification mode is " + ModeName(r.Mode) + ", expected " + m->dump());
  // Decided by the field's presence and not by its value, so that "ctrl": false checks for a clear
  // flag.
  if (last.contains("ctrl"))
    _Driver.Check((r.Ctrl != 0) == (ctrl != 0),
                  std::string("last notification Control flag should be ") + (ctrl ? "set" : "clear"));
  return S_OK;
}

long QORScenarioScript::AssertReceived(const json& s, double, std::string& error)
{
  long long n = 0;
  const long long got = static_cast<long long>(_Driver.GetReceived().size());
  const long long most = std::numeric_limits<int>::max();
  // The exact count takes precedence: when both fields are given, "receivedAtLeast" is not read.
  if (s.contains("received"))
  {
    if (ReadWhole(s, "received", 0, most, n, error) != S_OK) return E_FAIL;
    _Driver.Check(got == n, "received " + std::to_string(got) + " notifications, expected " + std::to_string(n));
    return S_OK;
  }
  if (ReadWhole(s, "receivedAtLeast", 0, most, n, error) != S_OK) return E_FAIL;
  _Driver.Check(got >= n, "received " + std::to_string(got) + " notifications, expected at least " + std::to_string(n));
  return S_OK;
}

long QORScenarioScript::AssertMenu(const json& s, double, std::string& error)
{
  std::string state;
  if (ReadText(s, "menu", state, error) != S_OK) return E_FAIL;
  if (state != "open" && state != "closed")
  {
    error = "\"menu\" is open or closed";
    return E_FAIL;
  }
  QORDlgContextualMenu* menu = _Driver.GetOpenMenu();
  // The state is checked in either case; the items below can be looked up only in an open menu. If
  // the step expects an open menu and there is none, this check alone records the failure.
  _Driver.Check((menu != nullptr) == (state == "open"), std::string("the context menu should be ") + state);
  auto items = s.find("items");
  if (menu && items != s.end() && items->is_array())
  {
    // Each text is a check of its own, so three items add three to the assertion count and a
    // missing one does not hide the others.
    for (const json& item : *items)
      if (item.is_string())
        _Driver.Check(menu->FindItem(item.get<std::string>().c_str()) != nullptr,
                      "menu offers " + item.get<std::string>());
  }
  return S_OK;
}

long QORScenarioScript::AssertDragging(const json& s, double, std::string& error)
{
  unsigned char d = 0;
  if (ReadBool(s, "dragging", d, error) != S_OK) return E_FAIL;
  // DoAssert calls this only when "dragging" is present, so d comes from the step and its initial
  // 0 is never what is compared.
  _Driver.Check(_Driver.IsDragging() == (d != 0), std::string("a drag should ") + (d ? "" : "not ") + "be under way");
  return S_OK;
}
