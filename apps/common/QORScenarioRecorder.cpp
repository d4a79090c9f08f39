/*
 * Builds a scenario document from a base scenario and the steps added after it, then writes it out
 * as indented JSON.
 */
#include "QORScenarioRecorder.h"
#include "objectmodel/QORBaseUnknown.h"

#include <fstream>

using nlohmann::json;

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
  // Once _Recorded is above zero the last step is a recorded one, so the base scenario's own final
  // clock step is never altered. Two steps of 0.5 seconds in 1 tick become one of 1.0 in 2 ticks,
  // and the count stays as it was.
  if (_Recorded > 0 && !steps.empty() && step.value("do", "") == "clock" && steps.back().value("do", "") == "clock")
  {
    json& last = steps.back();
    last["advance"] = last.value("advance", 0.0) + step.value("advance", 0.0);
    last["ticks"] = last.value("ticks", 1) + step.value("ticks", 1);
    return;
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
