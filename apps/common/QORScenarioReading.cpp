/*
 * Turns the JSON fields of a scenario step into numbers, flags, texts, points and modifier masks,
 * checking each before it reaches the caller. The small readers carry the larger ones: ReadPixel
 * calls ReadNumber, ReadPoint and ReadVector call ReadTriple, and ReadPixelPair calls ReadPair.
 * ApplyParameter uses them to create or change a parameter in the session driver, and
 * ReadParameterRef chooses between a parameter's name and a definition in place. The readers share
 * no state; a failure is E_FAIL with the message in error, which a calling reader passes up or
 * replaces with its own.
 */
#include "QORScenarioReading.h"
#include "QORSessionDriver.h"

#include "commands/QORCommand.h"
#include "knowledge/QORKnowledge.h"

#include <cmath>
#include <cstdio>

namespace QORScenarioReading
{
std::string FormatNumber(double v)
{
  // Negative zero compares equal to zero, so it is replaced here by a positive one before snprintf
  // can print its sign.
  if (v == 0.0) v = 0.0;
  char buf[32];
  // Six significant digits hide rounding noise: 0.1 + 0.2 reads 0.3, and 1234567 reads
  // 1.23457e+06.
  std::snprintf(buf, sizeof(buf), "%.6g", v);
  return buf;
}

long ReadNumber(const Json& s, const char* key, double& value, std::string& error, unsigned char required)
{
  auto it = s.find(key);
  if (it == s.end())
  {
    if (required) error = std::string("missing number \"") + key + "\"";
    return required ? E_FAIL : S_OK;
  }
  if (!it->is_number() || !std::isfinite(it->get<double>()))
  {
    error = std::string("\"") + key + "\" must be a finite number";
    return E_FAIL;
  }
  // Assigned only after the type and finiteness tests, so value still holds the caller's default
  // after an absent field or a failure.
  value = it->get<double>();
  return S_OK;
}

// Accepts true, false and the integers 0 and 1; 1.0 is a floating-point number in JSON and is
// refused. value is untouched when the answer is false, so ReadBool can pass the caller's default
// straight in.
bool IsFlag(const Json& v, unsigned char& value)
{
  if (v.is_boolean()) value = v.get<bool>() ? 1 : 0;
  // Compared as JSON numbers, never narrowed first: 4294967296 is neither 0 nor 1.
  else if (v.is_number_integer() && (v == 0 || v == 1)) value = v == 1 ? 1 : 0;
  else return false;
  return true;
}

long ReadBool(const Json& s, const char* key, unsigned char& value, std::string& error)
{
  auto it = s.find(key);
  if (it == s.end()) return S_OK;
  if (!IsFlag(*it, value))
  {
    error = std::string("\"") + key + "\" must be true or false";
    return E_FAIL;
  }
  return S_OK;
}

long ReadWhole(const Json& s, const char* key, long long lo, long long hi, long long& value, std::string& error,
               unsigned char required)
{
  auto it = s.find(key);
  if (it == s.end())
  {
    if (required) error = std::string("missing number \"") + key + "\"";
    return required ? E_FAIL : S_OK;
  }
  // Compared as doubles, which hold every bound the format uses exactly; a whole number is one without fraction.
  const double v = it->is_number() ? it->get<double>() : NAN;
  // NAN stands for a field that is not a number and fails both comparisons, so the negated test
  // refuses it with the same message as 2.5 or a value out of range. 3.0 passes, having no
  // fraction. The range must be tested before the cast below, which is undefined for a double that
  // long long cannot hold.
  if (!(v >= static_cast<double>(lo) && v <= static_cast<double>(hi)) || v != std::floor(v))
  {
    error =
      std::string("\"") + key + "\" must be a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
    return E_FAIL;
  }
  value = static_cast<long long>(v);
  return S_OK;
}

long ReadPixel(const Json& s, const char* key, double& value, std::string& error, unsigned char required)
{
  // A copy of the caller's value: an absent optional field comes back unchanged, and a pixel
  // beyond the limit never reaches value.
  double v = value;
  if (ReadNumber(s, key, v, error, required) != S_OK) return E_FAIL;
  if (std::fabs(v) > MaxPixel)
  {
    error = std::string("\"") + key + "\" is too far from the window (at most 1000000 pixels)";
    return E_FAIL;
  }
  value = v;
  return S_OK;
}

long ReadText(const Json& s, const char* key, std::string& value, std::string& error, unsigned char required)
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
  value = it->get<std::string>();
  return S_OK;
}

// Elements are stored as they pass, so a bad third one leaves the first two written. ReadPoint and
// ReadVector therefore read into a local array and assign their result only on success.
long ReadTriple(const Json& v, const char* key, double out[3], std::string& error)
{
  if (!v.is_array() || v.size() != 3)
  {
    error = std::string("\"") + key + "\" must be an array of three numbers";
    return E_FAIL;
  }
  for (size_t i = 0; i < 3; ++i)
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

long ReadPoint(const Json& s, const char* key, QORMathPoint& p, std::string& error)
{
  auto it = s.find(key);
  if (it == s.end()) return S_OK;
  double c[3];
  if (ReadTriple(*it, key, c, error) != S_OK) return E_FAIL;
  p = QORMathPoint(c[0], c[1], c[2]);
  return S_OK;
}

long ReadVector(const Json& s, const char* key, QORMathVector& v, std::string& error)
{
  auto it = s.find(key);
  if (it == s.end()) return S_OK;
  double c[3];
  if (ReadTriple(*it, key, c, error) != S_OK) return E_FAIL;
  v = QORMathVector(c[0], c[1], c[2]);
  return S_OK;
}

long ReadPair(const Json& v, const char* key, double& a, double& b, std::string& error)
{
  if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number() || !std::isfinite(v[0].get<double>()) ||
      !std::isfinite(v[1].get<double>()))
  {
    error = std::string("\"") + key + "\" must be an array of two finite numbers";
    return E_FAIL;
  }
  a = v[0].get<double>();
  b = v[1].get<double>();
  return S_OK;
}

long ReadPixelPair(const Json& v, const char* key, double& a, double& b, std::string& error)
{
  // a and b are already assigned when the limit is tested, so a caller must not use them after
  // E_FAIL.
  if (ReadPair(v, key, a, b, error) != S_OK) return E_FAIL;
  if (std::fabs(a) > MaxPixel || std::fabs(b) > MaxPixel)
  {
    error = std::string("\"") + key + "\" is too far from the window (at most 1000000 pixels)";
    return E_FAIL;
  }
  return S_OK;
}

long ReadModifiers(const Json& s, int& mask, std::string& error)
{
  // Bits are collected from both fields: ["control", "shift"] gives 4 + 1 = 5. "ctrl": true adds
  // Control to whatever "modifiers" gave, while "ctrl": false does not take it away.
  mask = 0;
  auto it = s.find("modifiers");
  if (it != s.end())
  {
    if (it->is_number())
    {
      long long m = 0;
      if (ReadWhole(s, "modifiers", 0, QORMouseEvent::Shift | QORMouseEvent::Alt | QORMouseEvent::Control, m, error) !=
          S_OK)
      {
        error = "\"modifiers\" as a mask is 0 to 7 (1 Shift, 2 Alt, 4 Control)";
        return E_FAIL;
      }
      mask = static_cast<int>(m);
    }
    else if (it->is_array())
    {
      for (const Json& m : *it)
      {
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
  unsigned char ctrl = 0;
  if (ReadBool(s, "ctrl", ctrl, error) != S_OK) return E_FAIL;
  if (ctrl) mask |= QORMouseEvent::Control;
  return S_OK;
}

long ApplyParameter(const Json& s, const char* defaultKind, QORSessionDriver& driver, std::string& name,
                    std::string& error)
{
  std::string kind = defaultKind;
  if (ReadText(s, "name", name, error, 1) != S_OK || ReadText(s, "kind", kind, error) != S_OK) return E_FAIL;
  // The present value serves as the default, and the number is read before anything is created, so
  // a malformed value or an unknown kind adds no parameter. The kind counts only at creation; for
  // an existing parameter it is read but not compared.
  QORKnowledgeParm* p = driver.FindParameter(name);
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
    p = driver.AddParameter(name, k, value);
  }
  else if (s.contains("value"))
  {
    // A change made by the host, as a formula or another command would make it: the parameter publishes it.
    // A locked parameter refuses it, which is what the scenario then sees.
    p->Valuate(value);
  }
  if (s.contains("step"))
  {
    double step = 0.0;
    if (ReadNumber(s, "step", step, error) != S_OK) return E_FAIL;
    p->SetStep(step);
  }
  auto range = s.find("range");
  if (range != s.end())
  {
    double lo = 0.0, hi = 0.0;
    // null makes the same call as the inverted pair [1, 0] would.
    if (range->is_null()) p->SetRange(1.0, 0.0);
    else if (ReadPair(*range, "range", lo, hi, error) != S_OK) return E_FAIL;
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
    long long c = -1;
    if (ReadWhole(s, "contextLock", -1, 1, c, error) != S_OK) return E_FAIL;
    p->SetContextLock(static_cast<int>(c));
  }
  // The lock comes last, after the value. A step with "value": 5 and "locked": true sets 5 and
  // then locks; one with "locked": false on a locked parameter frees it only after its value was
  // offered.
  if (s.contains("locked"))
  {
    if (ReadBool(s, "locked", flag, error) != S_OK) return E_FAIL;
    p->SetLocked(flag);
  }
  return S_OK;
}

long ReadParameterRef(const Json& s, const char* key, const char* kind, QORSessionDriver& driver, std::string& name,
                      std::string& error)
{
  auto it = s.find(key);
  // ReadText handles both an absent field and a string. The name is not looked up here, so an
  // unknown one is for the caller to find.
  if (it == s.end() || it->is_string()) return ReadText(s, key, name, error);
  if (!it->is_object())
  {
    error = std::string("\"") + key + "\" is a parameter name or a parameter definition";
    return E_FAIL;
  }
  return ApplyParameter(*it, kind, driver, name, error);
}
} // namespace QORScenarioReading
