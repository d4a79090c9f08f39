#include "QORScenarioRecorder.h"
#include "QORScenarioFormat.h"
#include "objectmodel/QORBaseUnknown.h"

#include <fstream>

using nlohmann::json;

namespace
{
bool IsClock(const json& step)
{
  auto d = step.find("do");
  return step.is_object() && d != step.end() && d->is_string() && d->get_ref<const std::string&>() == "clock";
}

long long Ticks(const json& step)
{
  auto t = step.find("ticks");
  return t != step.end() && t->is_number_integer() ? t->get<long long>() : 1;
}

double Advance(const json& step)
{
  auto a = step.find("advance");
  return a != step.end() && a->is_number() ? a->get<double>() : 0.0;
}
} // namespace

QORScenarioRecorder::QORScenarioRecorder(json base) : _Recorded(0)
{
  _Scenario = json::object();
  std::string name = "session";
  if (base.is_object())
  {
    auto n = base.find("name");
    if (n != base.end() && n->is_string()) name = n->get<std::string>();
  }
  _Scenario["name"] = name + " (recorded)";
  json steps = json::array();
  if (base.is_object())
  {
    auto w = base.find("window");
    if (w != base.end()) _Scenario["window"] = std::move(*w);
    auto s = base.find("steps");
    if (s != base.end() && s->is_array()) steps = std::move(*s);
  }
  _Scenario["steps"] = std::move(steps);
}

void QORScenarioRecorder::Add(const json& step)
{
  json& steps = _Scenario["steps"];
  if (_Recorded > 0 && !steps.empty() && IsClock(step) && IsClock(steps.back()))
  {
    // Merged while the sum stays a step the player accepts; past that a new clock step starts.
    json& last = steps.back();
    const long long ticks = Ticks(last) + Ticks(step);
    if (ticks <= QORScenarioSteps::MaxTicksPerStep)
    {
      last["advance"] = Advance(last) + Advance(step);
      last["ticks"] = ticks;
      return;
    }
  }
  steps.push_back(step);
  ++_Recorded;
}

long QORScenarioRecorder::Save(const std::string& path, std::string& error) const
{
  std::ofstream f(path.c_str(), std::ios::out | std::ios::trunc);
  if (!f)
  {
    error = "cannot write " + path;
    return E_FAIL;
  }
  f << _Scenario.dump(1) << "\n";
  if (!f)
  {
    error = "cannot write " + path;
    return E_FAIL;
  }
  return S_OK;
}
