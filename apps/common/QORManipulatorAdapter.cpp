/*
 * Turns scenario steps into calls on a surfacic manipulator, with the checks and bookkeeping the
 * kinds share. Call wraps the JSON arguments in a QORCallArguments, handles the common methods
 * itself and passes the rest to the kind's CallOwn. Outcomes travel on two channels: E_FAIL with
 * error means the step could not be carried out, while result carries the manipulator's own
 * answer. Handle names are matched by position with the manipulator's children, and the first one
 * also answers for the label's lock, so their order matters.
 */
#include "QORManipulatorAdapter.h"
#include "QORRotatorAdapter.h"
#include "QORTranslatorAdapter.h"
#include "QORScenarioReading.h"
#include "QORSessionDriver.h"

#include "QORSurfacicManipulator.h"
#include "QORSurfacicManipulatorNotification.h"
#include "interaction/QOR3DManipulator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using nlohmann::json;

namespace
{
std::string Argument(const std::string& method, size_t i) { return method + " argument " + std::to_string(i + 1); }
} // namespace

// The default is stored before anything is checked, so value is set even when the call fails. An
// absent argument gives the default; a present one of the wrong type gives an error.
long QORCallArguments::Number(size_t i, double def, double& value, std::string& error) const
{
  value = def;
  if (i >= _Args.size()) return S_OK;
  if (!_Args[i].is_number() || !std::isfinite(_Args[i].get<double>()))
  {
    error = Argument(_Method, i) + " must be a finite number";
    return E_FAIL;
  }
  value = _Args[i].get<double>();
  return S_OK;
}

long QORCallArguments::RequiredNumber(size_t i, double& value, std::string& error) const
{
  if (i >= _Args.size() || !_Args[i].is_number() || !std::isfinite(_Args[i].get<double>()))
  {
    error = _Method + (i == 0 ? " needs a finite number first" : " needs a finite number");
    return E_FAIL;
  }
  value = _Args[i].get<double>();
  return S_OK;
}

long QORCallArguments::Flag(size_t i, unsigned char def, unsigned char& value, std::string& error) const
{
  value = def;
  if (i >= _Args.size()) return S_OK;
  if (!QORScenarioReading::IsFlag(_Args[i], value))
  {
    error = Argument(_Method, i) + " must be true or false";
    return E_FAIL;
  }
  return S_OK;
}

long QORCallArguments::Text(size_t i, std::string& value, std::string& error) const
{
  value.clear();
  if (i >= _Args.size()) return S_OK;
  if (!_Args[i].is_string())
  {
    error = Argument(_Method, i) + " must be a string";
    return E_FAIL;
  }
  value = _Args[i].get<std::string>();
  return S_OK;
}

// One argument holds all three coordinates as a group, so a second triple sits at i + 1, not i +
// 3.
long QORCallArguments::Triple(size_t i, double c[3], std::string& error) const
{
  if (i >= _Args.size())
  {
    error = _Method + " needs three coordinates";
    return E_FAIL;
  }
  return QORScenarioReading::ReadTriple(_Args[i], _Method.c_str(), c, error);
}

QORManipulatorAdapter::QORManipulatorAdapter(const std::string& name, QORSurfacicManipulator* manipulator,
                                             std::vector<std::string> handles)
  : _Name(name), _Manipulator(manipulator), _Handles(std::move(handles))
{
}

QORManipulatorAdapter::~QORManipulatorAdapter()
{
  // The adapter's reference keeps the manipulator alive through the request, so Release has to
  // come last.
  _Manipulator->RequestDelayedDestruction();
  _Manipulator->Release();
}

QOR3DManipulator* QORManipulatorAdapter::FindHandle(const std::string& handle) const
{
  // The 3D manipulators are the manipulator's command children, created in slot order for the slots that have
  // a representation; the handle names list those slots in the same order.
  std::vector<QOR3DManipulator*> manips;
  // The host's collections count from 1; reading 0 and past the end answers null, so both ends are covered.
  for (int i = 0; i <= _Manipulator->GetChildrenCount(); ++i)
  {
    QORCommand* c = _Manipulator->GetChild(i);
    // A child already on its way out is skipped, or it would shift the ones after it against the
    // handle names.
    if (c && c->IsAKindOf("QOR3DManipulator") && !c->IsDestructionRequested())
      manips.push_back(static_cast<QOR3DManipulator*>(c));
  }
  // Name and child pair by position: with handles angle, invert, label, asking for "invert" gives
  // manips[1]. A name with no child left to pair with gives null.
  for (size_t i = 0; i < _Handles.size() && i < manips.size(); ++i)
    if (_Handles[i] == handle) return manips[i];
  return nullptr;
}

// S_OK says only that the method was found and its arguments were usable; a refusal by the
// manipulator itself comes back in result.
long QORManipulatorAdapter::Call(const std::string& method, const json& args, long& result, std::string& error)
{
  const QORCallArguments a(method, args);
  result = S_OK;
  if (method == "SetColor")
  {
    // [index] for a palette colour, [red, green, blue, alpha] for an explicit one.
    double index = 0;
    if (a.RequiredNumber(0, index, error) != S_OK) return E_FAIL;
    if (a.Size() >= 4)
    {
      unsigned char c[4];
      for (size_t i = 0; i < 4; ++i)
      {
        double v = 0;
        if (a.Number(i, 0, v, error) != S_OK) return E_FAIL;
        // Clamped before the cast, because converting a double outside the range of unsigned char
        // is undefined: 300 becomes 255, -5 becomes 0, and 12.7 is cut to 12.
        c[i] = static_cast<unsigned char>(v < 0 ? 0 : (v > 255 ? 255 : v));
      }
      result = _Manipulator->SetColor(QORSurfacicColor(c[0], c[1], c[2], c[3]));
    }
    else
      result = _Manipulator->SetColor(
        QORSurfacicColor(static_cast<unsigned int>(index < 0 ? 0 : (index > 255 ? 255 : index))));
    return S_OK;
  }
  if (method == "SetShowMode" || method == "SetPickMode")
  {
    unsigned char mode = 1;
    if (a.Flag(0, 1, mode, error) != S_OK) return E_FAIL;
    result = method == "SetShowMode" ? _Manipulator->SetShowMode(mode) : _Manipulator->SetPickMode(mode);
    return S_OK;
  }
  if (method == "SetScaleValue")
  {
    double v = 1.0;
    if (a.RequiredNumber(0, v, error) != S_OK) return E_FAIL;
    result = _Manipulator->SetScaleValue(v);
    return S_OK;
  }
  unsigned char known = 1;
  if (CallOwn(method, a, result, known, error) != S_OK) return E_FAIL;
  // Checked after the return code, so that a known method with bad arguments keeps its own
  // message.
  if (!known)
  {
    error = "unknown method " + method + " of a " + GetKindName();
    return E_FAIL;
  }
  return S_OK;
}

const std::vector<QORManipulatorKind>& QORManipulatorKinds()
{
  static const std::vector<QORManipulatorKind> kinds = {
    {"rotator", &QORRotatorAdapter::CreateFromStep},
    {"translator", &QORTranslatorAdapter::CreateFromStep},
  };
  return kinds;
}

void QORManipulatorAdapter::SendValueChange(QORNotification* notification) const
{
  // Nothing is sent without a notification, and the mode is set only once the kind is confirmed,
  // since the static cast checks nothing.
  if (!notification) return;
  if (notification->IsAKindOf("QORSurfacicManipulatorNotification"))
    static_cast<QORSurfacicManipulatorNotification*>(notification)
      ->SetMode(QORSurfacicManipulatorNotification::ValueChange);
  // The dispatch releases a handed-out notification once it is delivered.
  _Manipulator->SendNotification(_Manipulator->GetFather(), notification);
}

void QORManipulatorAdapter::SetProgramLock(const std::string& target, unsigned char locked)
{
  // A target is listed at most once, so locking twice adds nothing and a single unlock clears it.
  auto it = std::find(_ProgramLocks.begin(), _ProgramLocks.end(), target);
  if (locked && it == _ProgramLocks.end()) _ProgramLocks.push_back(target);
  if (!locked && it != _ProgramLocks.end()) _ProgramLocks.erase(it);
}

// With handles angle, invert, label, asking about "label" looks up "angle".
unsigned char QORManipulatorAdapter::IsProgramLocked(const std::string& handle) const
{
  // The label edits the value of the first handle (the angle or the length).
  const std::string target = handle == "label" && !_Handles.empty() ? _Handles.front() : handle;
  return std::find(_ProgramLocks.begin(), _ProgramLocks.end(), target) != _ProgramLocks.end();
}

unsigned char QORManipulatorAdapter::Holds(const std::vector<const QORKnowledgeParm*>& changed,
                                           const QORKnowledgeParm* parm)
{
  if (!parm) return 0;
  for (const QORKnowledgeParm* c : changed)
    if (c == parm) return 1;
  return 0;
}

long QORReadManipulatorColor(const json& s, unsigned char& has, unsigned int& rgba, std::string& error)
{
  // An absent field is a success with has = 0 and rgba untouched, so callers test has before they
  // use the colour.
  has = 0;
  auto c = s.find("color");
  if (c == s.end()) return S_OK;
  const std::string text = c->is_string() ? c->get<std::string>() : std::string();
  char* end = nullptr;
  // end stays null unless the length and the leading # are right, so the test below catches both a
  // wrong shape and a character where the hex digits break off.
  unsigned long v =
    (text.size() == 7 || text.size() == 9) && text[0] == '#' ? std::strtoul(text.c_str() + 1, &end, 16) : 0;
  // strtoul itself accepts a sign or leading blanks, so those are looked for separately.
  if (!end || *end != '\0' || text.find_first_of("+- ", 1) != std::string::npos)
  {
    error = "\"color\" is written #RRGGBB or #RRGGBBAA";
    return E_FAIL;
  }
  // Six digits get full alpha: #FF8000 becomes 0xFF8000FF. Eight digits are used as they are.
  rgba = text.size() == 7 ? static_cast<unsigned int>((v << 8) | 0xFFu) : static_cast<unsigned int>(v);
  has = 1;
  return S_OK;
}

using QORScenarioReading::FormatNumber;
using QORScenarioReading::ReadNumber;
using QORScenarioReading::ReadVector;

// A mismatch is counted through driver.Check and the step goes on; E_FAIL is kept for a field that
// cannot be read.
long QORManipulatorAdapter::AssertValueAndDirection(const json& s, double tolerance, QORSessionDriver& driver,
                                                    const char* key, const std::function<long(double&)>& read,
                                                    const std::function<QORMathVector()>& direction,
                                                    std::string& error) const
{
  auto near = [tolerance](double a, double b) { return std::fabs(a - b) <= tolerance; };
  if (s.contains("angle") || s.contains("length"))
  {
    double expected = 0, got = 0.0;
    if (ReadNumber(s, key, expected, error, 1) != S_OK) return E_FAIL;
    const long rc = read(got);
    driver.Check(rc == S_OK && near(got, expected),
                 GetName() + (rc == S_OK ? " reads " + FormatNumber(got) : std::string(" has no value")) +
                   ", expected " + FormatNumber(expected));
  }
  if (s.contains("direction"))
  {
    QORMathVector expected;
    if (ReadVector(s, "direction", expected, error) != S_OK) return E_FAIL;
    // Compared component by component without scaling either vector: at tolerance 0.01 an expected
    // (0, 0, 2) does not match (0, 0, 1).
    const QORMathVector got = direction();
    driver.Check(near(got.GetX(), expected.GetX()) && near(got.GetY(), expected.GetY()) &&
                   near(got.GetZ(), expected.GetZ()),
                 GetName() + " direction is (" + FormatNumber(got.GetX()) + ", " + FormatNumber(got.GetY()) + ", " +
                   FormatNumber(got.GetZ()) + ")");
  }
  return S_OK;
}

QORIUbrParm_var QORManipulatorAdapter::ParmHandle(QORKnowledgeParm* parm)
{
  return parm ? QORIUbrParm_var(static_cast<QORIUbrParm*>(parm)) : QORIUbrParm_var();
}
