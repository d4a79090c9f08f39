/*
 * Turns what a user types into a number in the parameter's own unit, and holds such numbers within
 * the parameter's range. Parse trims the text, lets ScanNumber measure the numeric prefix,
 * converts just that prefix, then looks the remainder up in the Units table for a scale factor.
 * Nothing is kept between calls, and the caller's value is written only once every check has
 * passed.
 */
#include "knowledge/QORTypedValue.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

namespace
{
struct Unit
{
  const char* Name;
  QORKnowledgeParm::Kind Kind;
  double InParmUnit; // one of this unit in the parameter's unit (mm, deg)
  const char* Spoken;
};

// Names are matched against lower-cased input, so an entry with a capital letter would never be
// found. The degree sign is spelled as its two UTF-8 bytes.
const Unit Units[] = {
  {"mm", QORKnowledgeParm::Length, 1.0, "millimetres"},
  {"cm", QORKnowledgeParm::Length, 10.0, "centimetres"},
  {"m", QORKnowledgeParm::Length, 1000.0, "metres"},
  {"in", QORKnowledgeParm::Length, 25.4, "inches"},
  {"deg", QORKnowledgeParm::Angle, 1.0, "degrees"},
  {"\xC2\xB0", QORKnowledgeParm::Angle, 1.0, "degrees"},
  {"rad", QORKnowledgeParm::Angle, 180.0 / 3.14159265358979323846, "radians"},
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string Lower(const std::string& s)
{
  std::string out(s);
  // The cast matters where char is signed: std::tolower is undefined for negative values, which
  // the bytes of a UTF-8 sequence would give.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The longest number at the start of s: [+-] digits [. digits] [e [+-] digits], at least one digit before the
// exponent. Answers its length, 0 when s does not start with one.
size_t ScanNumber(const std::string& s)
{
  size_t i = 0, n = s.size();
  if (i < n && (s[i] == '+' || s[i] == '-')) i++;
  size_t digits = 0;
  while (i < n && IsDigit(s[i]))
  {
    i++;
    digits++;
  }
  if (i < n && s[i] == '.')
  {
    i++;
    while (i < n && IsDigit(s[i]))
    {
      i++;
      digits++;
    }
  }
  // Digits on either side of the point are enough: "5." and ".5" pass, while "." or "+" alone
  // stops here.
  if (digits == 0) return 0;
  // An exponent only when digits follow it: "1em" is a number and the unit "em".
  if (i < n && (s[i] == 'e' || s[i] == 'E'))
  {
    size_t j = i + 1;
    if (j < n && (s[j] == '+' || s[j] == '-')) j++;
    if (j < n && IsDigit(s[j]))
    {
      while (j < n && IsDigit(s[j])) j++;
      // Only a complete exponent moves the end: "2e3mm" scans as three characters, "2e+" as one.
      i = j;
    }
  }
  return i;
}

const char* Article(QORKnowledgeParm::Kind kind)
{
  switch (kind)
  {
  case QORKnowledgeParm::Angle:
    return "an angle";
  case QORKnowledgeParm::Length:
    return "a length";
  default:
    return "a plain number";
  }
}
} // namespace

long QORTypedValue::Parse(const std::string& text, QORKnowledgeParm::Kind kind, double& value, std::string& error)
{
  error.clear();
  size_t begin = 0, end = text.size();
  while (begin < end && IsBlank(text[begin])) begin++;
  while (end > begin && IsBlank(text[end - 1])) end--;
  const std::string typed = text.substr(begin, end - begin);
  if (typed.empty())
  {
    error = "no value typed";
    return E_FAIL;
  }
  size_t length = ScanNumber(typed);
  if (length == 0)
  {
    error = "not a number";
    return E_FAIL;
  }
  // from_chars reads no leading plus and no locale: the scanned pattern is all it sees.
  const char* first = typed.data();
  if (*first == '+') first++;
  double number = 0.0;
  std::from_chars_result read = std::from_chars(first, typed.data() + length, number);
  if (read.ec == std::errc::result_out_of_range || (read.ec == std::errc() && !std::isfinite(number)))
  {
    error = "number out of range";
    return E_FAIL;
  }
  // The conversion must end exactly where the scan did, or the unit would be cut from the wrong
  // place.
  if (read.ec != std::errc() || read.ptr != typed.data() + length)
  {
    error = "not a number";
    return E_FAIL;
  }

  // For "12 mm" length is 2 and rest becomes 3, leaving "mm". Trailing blanks went earlier, so an
  // empty remainder means that no unit was typed.
  size_t rest = length;
  while (rest < typed.size() && IsBlank(typed[rest])) rest++;
  const std::string unitText = typed.substr(rest);
  double scale = 1.0;
  if (!unitText.empty())
  {
    const char c = unitText[0];
    if (c == ',')
    {
      error = "not a number: decimals take a point, not a comma";
      return E_FAIL;
    }
    // A second number is caught before the unit lookup: "1.2.3" leaves ".3", which would otherwise
    // be reported as an unknown unit.
    if (IsDigit(c) || c == '.' || c == '+' || c == '-')
    {
      error = "not a number";
      return E_FAIL;
    }
    const std::string key = Lower(unitText);
    const Unit* unit = nullptr;
    for (const Unit& u : Units)
      if (key == u.Name) unit = &u;
    if (!unit)
    {
      error = "unknown unit '" + unitText + "'";
      return E_FAIL;
    }
    // The table holds only lengths and angles, so a parameter of another kind refuses each unit in
    // it.
    if (unit->Kind != kind)
    {
      error = std::string(Article(kind)) + " cannot be given in " + unit->Spoken;
      return E_FAIL;
    }
    scale = unit->InParmUnit;
  }
  // "2.5 in" gives 2.5 * 25.4 = 63.5 mm. A finite number can still overflow here, as 1e308 m does,
  // hence the second range check.
  double result = number * scale;
  if (!std::isfinite(result))
  {
    error = "number out of range";
    return E_FAIL;
  }
  // A typed "-0" is a zero like any other.
  value = result == 0.0 ? 0.0 : result;
  return S_OK;
}

double QORTypedValue::ClampToRange(const QORKnowledgeParm& parm, double value, unsigned char& clamped)
{
  clamped = 0;
  double minimum = 0.0, maximum = 0.0;
  // The bounds are read only for a finite value, and are used only when GetRange answers that
  // there is a range. Both ends belong to it: with 0 to 10, 10 stays unflagged and 12 becomes 10
  // with clamped set.
  if (!std::isfinite(value) || !parm.GetRange(minimum, maximum)) return value;
  if (value < minimum)
  {
    clamped = 1;
    return minimum;
  }
  if (value > maximum)
  {
    clamped = 1;
    return maximum;
  }
  return value;
}

// These are the units whose factor in the table is 1.0, so a number shown with one reads back
// through Parse unscaled.
const char* QORTypedValue::UnitOf(QORKnowledgeParm::Kind kind)
{
  switch (kind)
  {
  case QORKnowledgeParm::Angle:
    return "deg";
  case QORKnowledgeParm::Length:
    return "mm";
  default:
    return "";
  }
}
