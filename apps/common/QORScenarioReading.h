#ifndef QORScenarioReading_h
#define QORScenarioReading_h

// Readers of a scenario step's fields, shared by the JSON front end and the manipulator adapters. A missing
// optional field leaves the caller's default; a field present with the wrong type, or a number that is not
// finite, is an error with a message naming the field, so a typo in a scenario never turns into a silent zero.
// The readers only look: they never copy a document.

#include "math/QORMath.h"

#include <nlohmann/json.hpp>
#include <string>

class QORSessionDriver;

namespace QORScenarioReading
{
typedef nlohmann::json Json;

long ReadNumber(const Json& s, const char* key, double& value, std::string& error, unsigned char required = 0);
long ReadBool(const Json& s, const char* key, unsigned char& value, std::string& error);
long ReadText(const Json& s, const char* key, std::string& value, std::string& error, unsigned char required = 0);
// Three finite numbers, v itself (key only names it in the message).
long ReadTriple(const Json& v, const char* key, double out[3], std::string& error);
long ReadPoint(const Json& s, const char* key, QORMathPoint& p, std::string& error);
long ReadVector(const Json& s, const char* key, QORMathVector& v, std::string& error);
// Two finite numbers, v itself.
long ReadPair(const Json& v, const char* key, double& a, double& b, std::string& error);
// "modifiers": ["control", "shift", "alt"] or the mask itself; "ctrl": true as a shorthand.
long ReadModifiers(const Json& s, int& mask, std::string& error);

// A value as a person reads it in the trace: short, and no "-0" where a value crossed zero.
std::string FormatNumber(double v);

// The fields of a parameter step (or of a parameter defined in place in a manipulator's step), applied to the
// driver's parameter of that name, created when it does not exist with defaultKind unless the step gives one.
long ApplyParameter(const Json& s, const char* defaultKind, QORSessionDriver& driver, std::string& name,
                    std::string& error);
// A bound parameter: named (s[key] a string), or defined in place (s[key] an object with a parameter's fields).
// name is left empty when the field is absent.
long ReadParameterRef(const Json& s, const char* key, const char* kind, QORSessionDriver& driver, std::string& name,
                      std::string& error);
} // namespace QORScenarioReading

#endif
