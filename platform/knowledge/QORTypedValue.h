#ifndef QORTypedValue_h
#define QORTypedValue_h

// A value typed by the user for a knowledge parameter: a number, with or without a unit, read into the
// parameter's own unit (degrees for an angle, millimetres for a length; a real takes no unit). The parameter's
// unit is the default when none is typed.
//
// Units, case-insensitive, with or without spaces around them: lengths mm, cm, m, in (25.4 mm); angles deg, the
// degree sign, rad. Numbers: an optional sign, digits with a decimal point (never a comma), an optional
// exponent. Nothing else is accepted: a non-finite number, a second number or a unit of another magnitude is an
// error with a line the entry can show as it stands.

#include "knowledge/QORKnowledge.h"
#include <string>

class QOR_PLATFORM_EXPORT QORTypedValue
{
public:
  // Reads text (UTF-8) for a parameter of kind. S_OK: value holds the number in the parameter's unit and error
  // is empty. E_FAIL: value is left as it was and error says why ("not a number", "unknown unit 'xx'", "a length
  // cannot be given in degrees"...).
  static long Parse(const std::string& text, QORKnowledgeParm::Kind kind, double& value, std::string& error);

  // value held within parm's range, when it has one; clamped tells whether it moved. A non-finite value is
  // answered unchanged (Parse never gives one).
  static double ClampToRange(const QORKnowledgeParm& parm, double value, unsigned char& clamped);

  // The unit shown with a value of kind: "deg", "mm", or "" for a real.
  static const char* UnitOf(QORKnowledgeParm::Kind kind);
};

#endif
