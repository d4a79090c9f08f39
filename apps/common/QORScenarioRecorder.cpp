#include "QORScenarioRecorder.h"
#include "objectmodel/QORBaseUnknown.h"

#include <fstream>

using nlohmann::json;

QORScenarioRecorder::QORScenarioRecorder(const json& base) : _Recorded(0)
{
  _Scenario = json::object();
  std::string name = (base.is_object() && base.contains("name") && base["name"].is_string()) ? base["name"].get<std::string>() : "session";
  _Scenario["name"] = name + " (recorded)";
  if (base.is_object() && base.contains("window")) _Scenario["window"] = base["window"];
  _Scenario["steps"] = (base.is_object() && base.contains("steps") && base["steps"].is_array()) ? base["steps"] : json::array();
}

void QORScenarioRecorder::Add(const json& step)
{
  json& steps = _Scenario["steps"];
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
