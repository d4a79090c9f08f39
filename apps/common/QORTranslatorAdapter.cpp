/*
 * Builds a translator manipulator and connects it to the session driver, either from a filled
 * setup or from a JSON step that is first turned into one. Both routes end in Create, which
 * registers the adapter and then places the translator. After that the adapter reads length and
 * direction back from the translator for logs and assertions, reports changed parameters to the
 * father and runs method calls given by name. The order of the bound parameters, length then x, y,
 * z, is shared between creation and change reporting and must stay the same in both.
 */
#include "QORTranslatorAdapter.h"
#include "QORScenarioFather.h"
#include "QORScenarioReading.h"
#include "QORSessionDriver.h"

#include "QORSurfacicTranslator.h"
#include "knowledge/QORKnowledge.h"

#include <cmath>
#include <cstdio>

using nlohmann::json;
using namespace QORScenarioReading;

QORTranslatorAdapter::QORTranslatorAdapter(const std::string& name, QORSurfacicTranslator* translator,
                                           std::vector<std::string> handles)
  : QORManipulatorAdapter(name, translator, std::move(handles))
{
}

QORSurfacicTranslator* QORTranslatorAdapter::GetTranslator() const
{
  // The unchecked cast holds because the private constructor accepts only a QORSurfacicTranslator
  // and hands that same pointer to the base class.
  return static_cast<QORSurfacicTranslator*>(GetManipulator());
}

QORTranslatorAdapter* QORTranslatorAdapter::Create(QORSessionDriver& driver, const QORTranslatorSetup& setup,
                                                   std::string& error)
{
  // Tested before anything is allocated, so a refused name leaves nothing to undo.
  if (driver.FindManipulator(setup.Name))
  {
    error = "a manipulator named " + setup.Name + " exists already";
    return nullptr;
  }
  QORSurfacicTranslator* t = new QORSurfacicTranslator(setup.Name.c_str(), driver.GetFather(), setup.UseLength,
                                                       setup.UseInvert, setup.UseDirection, ParmHandle(setup.Length),
                                                       ParmHandle(setup.X), ParmHandle(setup.Y), ParmHandle(setup.Z));
  // The label goes with the length, not with a flag of its own: UseLength 1, UseInvert 0,
  // UseDirection 1 gives length, label, direction.
  std::vector<std::string> handles;
  if (setup.UseLength) handles.push_back("length");
  if (setup.UseInvert) handles.push_back("invert");
  if (setup.UseLength) handles.push_back("label");
  if (setup.UseDirection) handles.push_back("direction");
  // Known to the driver before it is placed, so that what placing it tells the father is logged under its name.
  QORTranslatorAdapter* adapter = static_cast<QORTranslatorAdapter*>(
    driver.AddManipulator(std::unique_ptr<QORManipulatorAdapter>(new QORTranslatorAdapter(setup.Name, t, handles))));
  // TellFatherValuesChanged finds the parameters by these positions: 0 is the length, 1 to 3 the
  // direction's components. Unbound ones stay in the list as null so that the positions hold.
  adapter->SetParameters({setup.Length, setup.X, setup.Y, setup.Z});
  // The casts keep the low byte of each shift: 0x3366CCFF gives 0x33, 0x66, 0xCC and 0xFF.
  if (setup.HasColor)
    t->SetColor(
      QORSurfacicColor(static_cast<unsigned char>(setup.Color >> 24), static_cast<unsigned char>(setup.Color >> 16),
                       static_cast<unsigned char>(setup.Color >> 8), static_cast<unsigned char>(setup.Color)));
  t->SetInvertDirectionMode(setup.InvertDirectionMode);
  if (setup.Direction) t->SetReferenceDirection(*setup.Direction, 1, 1);
  t->SetOriginPosition(setup.Origin, 1);
  t->SetLabel(setup.Label.c_str(), setup.ShowValue, 1);
  return adapter;
}

long QORTranslatorAdapter::CreateFromStep(const json& s, QORSessionDriver& driver, std::string& error)
{
  QORTranslatorSetup setup;
  std::string names[4];
  // The chain stops at the first reader that fails, so error describes that field and the later
  // ones are not read.
  if (ReadText(s, "name", setup.Name, error, 1) != S_OK ||
      ReadParameterRef(s, "length", "length", driver, names[0], error) != S_OK ||
      ReadParameterRef(s, "x", "real", driver, names[1], error) != S_OK ||
      ReadParameterRef(s, "y", "real", driver, names[2], error) != S_OK ||
      ReadParameterRef(s, "z", "real", driver, names[3], error) != S_OK ||
      ReadText(s, "label", setup.Label, error) != S_OK || ReadBool(s, "useLength", setup.UseLength, error) != S_OK ||
      ReadBool(s, "useInvert", setup.UseInvert, error) != S_OK ||
      ReadBool(s, "useDirection", setup.UseDirection, error) != S_OK ||
      ReadBool(s, "showValue", setup.ShowValue, error) != S_OK ||
      ReadBool(s, "invertDirectionMode", setup.InvertDirectionMode, error) != S_OK ||
      ReadPoint(s, "origin", setup.Origin, error) != S_OK ||
      QORReadManipulatorColor(s, setup.HasColor, setup.Color, error) != S_OK)
    return E_FAIL;
  if (driver.FindManipulator(setup.Name))
  {
    error = "a manipulator named " + setup.Name + " exists already";
    return E_FAIL;
  }
  QORKnowledgeParm** parms[4] = {&setup.Length, &setup.X, &setup.Y, &setup.Z};
  for (int i = 0; i < 4; ++i)
  {
    // An empty name leaves its pointer null, meaning unbound; a name that is given but not found
    // fails the step.
    if (!names[i].empty() && !(*parms[i] = driver.FindParameter(names[i])))
    {
      error = "no parameter named " + names[i];
      return E_FAIL;
    }
  }
  // Direction stays unset when the step has no such key, and Create then skips
  // SetReferenceDirection. A default vector here would count as a direction given by the step.
  if (s.contains("direction"))
  {
    QORMathVector d(1, 0, 0);
    if (ReadVector(s, "direction", d, error) != S_OK) return E_FAIL;
    setup.Direction = d;
  }
  return Create(driver, setup, error) ? S_OK : E_FAIL;
}

// The direction goes into values whatever the kind, but into text only for an Angle3D kind. The
// length key is left out when GetLength fails.
void QORTranslatorAdapter::ReadValues(const std::string& kind, json& values, std::string& text) const
{
  QORSurfacicTranslator* t = GetTranslator();
  double l = 0.0;
  if (t->GetLength(l) == S_OK)
  {
    values["length"] = l;
    // This assignment replaces what text held, while the direction below is appended, so the
    // length has to come first.
    text = " length=" + FormatNumber(l);
  }
  QORMathVector d;
  t->GetReferenceDirection(d);
  values["direction"] = {d.GetX(), d.GetY(), d.GetZ()};
  if (kind.find("Angle3D") != std::string::npos)
  {
    // The longest number %.4g prints for a finite double has 11 characters, as in -1.235e-308, so
    // the whole text needs about 50 of the 96 bytes.
    char buf[96];
    std::snprintf(buf, sizeof(buf), " direction=(%.4g, %.4g, %.4g)", d.GetX(), d.GetY(), d.GetZ());
    text += buf;
  }
}

void QORTranslatorAdapter::TellFatherValuesChanged(const std::vector<const QORKnowledgeParm*>& changed) const
{
  const std::vector<QORKnowledgeParm*>& bound = GetParameters();
  // Guards the fixed indices 0 to 3 used below.
  if (bound.size() < 4) return;
  if (Holds(changed, bound[0])) SendValueChange(GetTranslator()->GetLengthModifyNotification());
  // One notification covers the whole direction, even when x, y and z have all changed.
  if (Holds(changed, bound[1]) || Holds(changed, bound[2]) || Holds(changed, bound[3]))
    SendValueChange(GetTranslator()->GetAngle3DModifyNotification());
}

long QORTranslatorAdapter::Assert(const json& s, double tolerance, QORSessionDriver& driver, std::string& error) const
{
  return AssertValueAndDirection(
    s, tolerance, driver, "length", [this](double& value) { return GetTranslator()->GetLength(value); },
    [this]() {
      QORMathVector got;
      GetTranslator()->GetReferenceDirection(got);
      return got;
    },
    error);
}

// The return value tells whether the arguments could be read; the translator's own status goes
// into result. With known at 0 the S_OK returned means only that no method of that name was found
// here.
long QORTranslatorAdapter::CallOwn(const std::string& method, const QORCallArguments& a, long& result,
                                   unsigned char& known, std::string& error)
{
  QORSurfacicTranslator* tra = GetTranslator();
  unsigned char f1 = 1, f2 = 1;
  double c[3], v = 0;
  // The label is a handle too but has no entry here, which agrees with the three names in the
  // error text below.
  static const LockTarget targets[] = {{"length", QORSurfacicTranslator::LengthManip},
                                       {"invert", QORSurfacicTranslator::InvertManip},
                                       {"direction", QORSurfacicTranslator::Angle3DManip}};
  const long alike = CallAlike(tra, method, a, targets, "SetLockMode target is \"length\", \"invert\" or \"direction\"",
                               result, known, error);
  if (known) return alike;
  // Set ahead of the chain, so a known method with bad arguments returns E_FAIL with known still
  // 1; only the last else clears it. A new method must go before that else.
  known = 1;
  if (method == "SetLength")
  {
    if (a.RequiredNumber(0, v, error) != S_OK || a.Flag(1, 1, f1, error) != S_OK || a.Flag(2, 1, f2, error) != S_OK)
      return E_FAIL;
    result = tra->SetLength(v, f1, f2);
  }
  else if (method == "SetReferenceDirection")
  {
    if (a.Triple(0, c, error) != S_OK || a.Flag(1, 1, f1, error) != S_OK || a.Flag(2, 1, f2, error) != S_OK)
      return E_FAIL;
    result = tra->SetReferenceDirection(QORMathVector(c[0], c[1], c[2]), f1, f2);
  }
  else if (method == "SetInvertDirectionMode")
  {
    if (a.Flag(0, 1, f1, error) != S_OK) return E_FAIL;
    result = tra->SetInvertDirectionMode(f1);
  }
  else known = 0;
  return S_OK;
}
