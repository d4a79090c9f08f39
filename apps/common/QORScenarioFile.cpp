#include "QORScenarioFile.h"
#include "QORScenarioScript.h"
#include "QORSessionDriver.h"

#include "commands/QORCommand.h"

#include <filesystem>
#include <fstream>

using nlohmann::json;

namespace QORScenarioFile
{
long Load(const std::string& path, json& scenario, std::string& error)
{
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec))
  {
    error = "cannot open " + path + " (not a file)";
    return E_FAIL;
  }
  std::ifstream in(path.c_str());
  if (!in)
  {
    error = "cannot open " + path;
    return E_FAIL;
  }
  try
  {
    in >> scenario;
  }
  catch (const json::exception& e)
  {
    error = path + ": not valid JSON (" + e.what() + ")";
    return E_FAIL;
  }
  catch (const std::exception& e)
  {
    error = "cannot read " + path + " (" + e.what() + ")";
    return E_FAIL;
  }
  if (!scenario.is_object() || !scenario.contains("steps") || !scenario["steps"].is_array())
  {
    error = path + ": a scenario is an object with a \"steps\" array";
    return E_FAIL;
  }
  return S_OK;
}

void GetWindowSize(const json& scenario, int& width, int& height)
{
  width = 800;
  height = 600;
  if (!scenario.is_object()) return;
  auto w = scenario.find("window");
  if (w == scenario.end() || !w->is_object()) return;
  if (w->contains("width") && (*w)["width"].is_number_integer() && (*w)["width"].get<int>() > 0 && (*w)["width"].get<int>() <= 8192)
    width = (*w)["width"].get<int>();
  if (w->contains("height") && (*w)["height"].is_number_integer() && (*w)["height"].get<int>() > 0 && (*w)["height"].get<int>() <= 8192)
    height = (*w)["height"].get<int>();
}
} // namespace QORScenarioFile

int QORPlayScenarioFile(const std::string& path, const QORPlayOptions& options, QORPlayResult& result)
{
  result = QORPlayResult();
  json scenario;
  if (QORScenarioFile::Load(path, scenario, result.Error) != S_OK) return result.Status = 2;
  QORScenarioFile::GetWindowSize(scenario, result.Width, result.Height);
  result.Name = scenario.value("name", path);

  QORSessionOptions session;
  session.OutDir = options.OutDir;
  session.Echo = options.Echo;
  QORSessionDriver driver(session, result.Width, result.Height);
  if (options.Echo) *options.Echo << "Playing " << result.Name << " (" << result.Width << "x" << result.Height << ")\n";
  QORScenarioScript script(driver);
  long rc = script.Run(scenario, result.Error);
  result.Played = 1;
  result.Notifications = static_cast<int>(driver.GetReceived().size());
  result.Frames = static_cast<int>(driver.GetFrames().size());
  result.Assertions = driver.GetAssertionCount();
  result.Failures = driver.GetFailures();
  result.LogPath = driver.GetLogPath();
  if (rc != S_OK) result.Status = 2;
  else
  {
    result.Error.clear();
    result.Status = driver.GetFailureCount() > 0 ? 1 : 0;
  }
  return result.Status;
}
