/*
 * Creates a rotator from a scenario step and serves it to the session under its name.
 * CreateFromStep parses the JSON into a QORRotatorSetup and passes it to Create, which builds the
 * rotator, registers its adapter with the driver and only then places it. Afterwards the adapter
 * asks the rotator for its angle whenever the log or an assertion needs it, and keeps no copy.
 * Calls by name go first through the shared CallAlike, then through the rotator's own methods.
 */
#include "QORRotatorAdapter.h"
#include "QORScenarioFather.h"
#include "QORScenarioReading.h"
#include "QORSessionDriver.h"

#include "QORSurfacicRotator.h"
#include "knowledge/QORKnowledge.h"

#include <cmath>

using nlohmann::json;
using namespace QORScenarioReading;

QORRotatorAdapter::QORRotatorAdapter(const std::string& name, QORSurfacicRotator* rotator,
                                     std::vector<std::string> handles)
  : QORManipulatorAdapter(name, rotator, std::move(handles))
{
}

// The constructor accepts only a QORSurfacicRotator, which is what makes this unchecked cast
// valid.
QORSurfacicRotator* QORRotatorAdapter::GetRotator() const { return static_cast<QORSurfacicRotator*>(GetManipulator()); }

QORRotatorAdapter* QORRotatorAdapter::Create(QORSessionDriver& driver, const QORRotatorSetup& setup, std::string& error)
{
  if (driver.FindManipulator(setup.Name))
  {
    error = "a manipulator named " + setup.Name + " exists already";
    return nullptr;
  }
  QORSurfacicRotator* r = new QORSurfacicRotator(setup.Name.c_str(), driver.GetFather(), setup.UseAngle,
                                                 setup.UseInvert, ParmHandle(setup.Angle));
  // FindHandle pairs these names with the children by position, so they must follow slot order and
  // leave out the slots not used: without the angle the list is at most "invert".
  std::vector<std::string> handles;
  if (setup.UseAngle) handles.push_back("angle");
  if (setup.UseInvert) handles.push_back("invert");
  if (setup.UseAngle) handles.push_back("label");
  // Known to the driver before it is placed, so that what placing it tells the father is logged under its name.
  QORRotatorAdapter* adapter = static_cast<QORRotatorAdapter*>(
    driver.AddManipulator(std::unique_ptr<QORManipulatorAdapter>(new QORRotatorAdapter(setup.Name, r, handles))));
  if (setup.Angle) adapter->SetParameters({setup.Angle});
  // Each cast keeps the low byte of the shifted value: 0xFF800040 gives red 0xFF, green 0x80, blue
  // 0x00 and alpha 0x40.
  if (setup.HasColor)
    r->SetColor(
      QORSurfacicColor(static_cast<unsigned char>(setup.Color >> 24), static_cast<unsigned char>(setup.Color >> 16),
                       static_cast<unsigned char>(setup.Color >> 8), static_cast<unsigned char>(setup.Color)));
  // Each setter refreshes the display only when it changed something, so each is asked to.
  r->SetInvertAxisMode(setup.InvertAxisMode);
  r->SetReferenceAxis(QORMathLine(setup.AxisOrigin, setup.Axis), 1);
  r->SetOriginPosition(setup.Origin, 1);
  r->SetLabel(setup.Label.c_str(), setup.ShowValue, 1);
  return adapter;
}

long QORRotatorAdapter::CreateFromStep(const json& s, QORSessionDriver& driver, std::string& error)
{
  QORRotatorSetup setup;
  std::string angle;
  if (ReadText(s, "name", setup.Name, error, 1) != S_OK ||
      ReadParameterRef(s, "angle", "angle", driver, angle, error) != S_OK ||
      ReadText(s, "label", setup.Label, error) != S_OK || ReadBool(s, "useAngle", setup.UseAngle, error) != S_OK ||
      ReadBool(s, "useInvert", setup.UseInvert, error) != S_OK ||
      ReadBool(s, "showValue", setup.ShowValue, error) != S_OK ||
      ReadBool(s, "invertAxisMode", setup.InvertAxisMode, error) != S_OK ||
      ReadPoint(s, "origin", setup.Origin, error) != S_OK || ReadVector(s, "axis", setup.Axis, error) != S_OK ||
      // The axis runs through the world origin unless told otherwise: defaulting it to the arc's start would put
      // that start on its own axis, where a rotator has no radius to draw.
      ReadPoint(s, "axisOrigin", setup.AxisOrigin, error) != S_OK ||
      QORReadManipulatorColor(s, setup.HasColor, setup.Color, error) != S_OK)
    return E_FAIL;
  // Create tests this too, for callers with a typed setup; testing here first reports a taken name
  // ahead of an unknown parameter.
  if (driver.FindManipulator(setup.Name))
  {
    error = "a manipulator named " + setup.Name + " exists already";
    return E_FAIL;
  }
  // An empty name leaves the rotator unbound, with setup.Angle null, and is no error.
  if (!angle.empty() && !(setup.Angle = driver.FindParameter(angle)))
  {
    error = "no parameter named " + angle;
    return E_FAIL;
  }
  return Create(driver, setup, error) ? S_OK : E_FAIL;
}

void QORRotatorAdapter::ReadValues(const std::string& kind, json& values, std::string& text) const
{
  (void)kind;
  double a = 0.0;
  // When the rotator has no angle to give, values and text are left as they came.
  if (GetRotator()->GetAngle(a) == S_OK)
  {
    values["angle"] = a;
    text = " angle=" + FormatNumber(a);
  }
}

void QORRotatorAdapter::TellFatherValuesChanged(const std::vector<const QORKnowledgeParm*>& changed) const
{
  const std::vector<QORKnowledgeParm*>& bound = GetParameters();
  // Create lists the angle as the only bound parameter, so index 0 is the angle, and an unbound
  // rotator has an empty list.
  if (!bound.empty() && Holds(changed, bound[0])) SendValueChange(GetRotator()->GetAngleModifyNotification());
}

long QORRotatorAdapter::Assert(const json& s, double tolerance, QORSessionDriver& driver, std::string& error) const
{
  return AssertValueAndDirection(
    s, tolerance, driver, "angle", [this](double& value) { return GetRotator()->GetAngle(value); },
    [this]() {
      QORMathLine axis;
      GetRotator()->GetReferenceAxis(axis);
      return axis.GetDirection();
    },
    error);
}

long QORRotatorAdapter::CallOwn(const std::string& method, const QORCallArguments& a, long& result,
                                unsigned char& known, std::string& error)
{
  QORSurfacicRotator* rot = GetRotator();
  unsigned char f1 = 1, f2 = 1;
  double c[3], o[3], v = 0;
  // CallAlike takes 0 to mean that no name matched, so a value in this table must not be 0.
  static const LockTarget targets[] = {{"angle", QORSurfacicRotator::AngleManip},
                                       {"invert", QORSurfacicRotator::InvertManip}};
  const long alike =
    CallAlike(rot, method, a, targets, "SetLockMode target is \"angle\" or \"invert\"", result, known, error);
  if (known) return alike;
  // CallAlike has just set known to 0; without this reset, Call would report SetAngle as an
  // unknown method even after it ran.
  known = 1;
  if (method == "SetAngle")
  {
    // Omitted flags default to 1, so [45] ends in SetAngle(45, 1, 1).
    if (a.RequiredNumber(0, v, error) != S_OK || a.Flag(1, 1, f1, error) != S_OK || a.Flag(2, 1, f2, error) != S_OK)
      return E_FAIL;
    result = rot->SetAngle(v, f1, f2);
  }
  else if (method == "SetReferenceAxis")
  {
    // args: [origin], [direction], update
    if (a.Triple(0, o, error) != S_OK || a.Triple(1, c, error) != S_OK || a.Flag(2, 1, f2, error) != S_OK)
      return E_FAIL;
    result = rot->SetReferenceAxis(QORMathLine(QORMathPoint(o[0], o[1], o[2]), QORMathVector(c[0], c[1], c[2])), f2);
  }
  else if (method == "SetInvertAxisMode")
  {
    if (a.Flag(0, 1, f1, error) != S_OK) return E_FAIL;
    result = rot->SetInvertAxisMode(f1);
  }
  else known = 0;
  return S_OK;
}
