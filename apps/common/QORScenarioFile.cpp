/*
 * Reads a scenario as JSON, checks its outline and plays it, reporting the outcome in a
 * QORPlayResult. Both entry points, one for a file and one for a text, run inside Guarded, go
 * through the same Parse and end in Play. Play creates a session driver, lets the script run the
 * steps against it and copies the driver's counts into the result. The status is 0 when the steps
 * ran without a failure, 1 when the driver counted failures and 2 when the scenario could not be
 * read or played through.
 */
#include "QORScenarioFile.h"
#include "QORScenarioFormat.h"
#include "QORScenarioReading.h"
#include "QORScenarioScript.h"
#include "QORSessionDriver.h"

#include "commands/QORCommand.h"

#include <filesystem>
#include <fstream>
#include <sstream>

using nlohmann::json;

namespace
{
// Thrown by the parser's callback to stop at the first level too deep, before the document is built any deeper.
struct TooDeep
{
};

// The top of a scenario: an object with a "steps" array, a "name" that is a text and a "window" whose sides are
// whole numbers of pixels.
long CheckHeader(const json& scenario, std::string& error)
{
  if (!scenario.is_object())
  {
    error = "a scenario is an object with a \"steps\" array";
    return E_FAIL;
  }
  auto steps = scenario.find("steps");
  if (steps == scenario.end() || !steps->is_array())
  {
    error = "a scenario is an object with a \"steps\" array";
    return E_FAIL;
  }
  std::string name;
  // Read for its type alone; the value is dropped here and fetched again by GetName.
  if (QORScenarioReading::ReadText(scenario, "name", name, error) != S_OK) return E_FAIL;
  auto window = scenario.find("window");
  if (window != scenario.end())
  {
    long long side = 0;
    if (!window->is_object())
    {
      error = "\"window\" is an object with a \"width\" and a \"height\"";
      return E_FAIL;
    }
    for (const char* key : {"width", "height"})
    {
      if (QORScenarioReading::ReadWhole(*window, key, 1, QORScenarioSteps::MaxWindowSize, side, error) != S_OK)
      {
        error = "\"window\": " + error;
        return E_FAIL;
      }
    }
  }
  return S_OK;
}
} // namespace

namespace QORScenarioFile
{
long Parse(std::istream& in, const std::string& path, json& scenario, std::string& error)
{
  // TooDeep is no std::exception and needs its own handler; json::exception derives from
  // std::exception, so it has to be caught before it.
  try
  {
    // depth is that of the enclosing level when a new array or object starts, the file itself being level 0.
    scenario = json::parse(in, [](int depth, json::parse_event_t event, json&) {
      // Counting the file as level 0, a limit of 2 would accept [[1]] and stop at the third
      // bracket of [[[1]]].
      if ((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) &&
          depth >= QORScenarioSteps::MaxNestingDepth)
        throw TooDeep();
      return true;
    });
  }
  catch (const TooDeep&)
  {
    error = path + ": nested deeper than " + std::to_string(QORScenarioSteps::MaxNestingDepth) +
            " levels of arrays and objects (a scenario needs at most five)";
    return E_FAIL;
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
  if (CheckHeader(scenario, error) != S_OK)
  {
    error = path + ": " + error;
    return E_FAIL;
  }
  return S_OK;
}

long Load(const std::string& path, json& scenario, std::string& error)
{
  // With an error code, a path that cannot be examined gives false instead of an exception. The
  // test comes before opening because on some platforms a directory opens as a stream and fails
  // only when read.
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
  return Parse(in, path, scenario, error);
}

// Reports no errors: a side that is missing or out of range keeps its default, so a window with
// only a valid width of 500 gives 500x600.
void GetWindowSize(const json& scenario, int& width, int& height)
{
  width = 800;
  height = 600;
  std::string ignored;
  long long side = 0;
  auto window = scenario.is_object() ? scenario.find("window") : scenario.end();
  if (window == scenario.end() || !window->is_object()) return;
  // side is shared by both reads, so presence is tested first: a missing height must not pick up
  // the width.
  if (window->contains("width") &&
      QORScenarioReading::ReadWhole(*window, "width", 1, QORScenarioSteps::MaxWindowSize, side, ignored) == S_OK)
    width = static_cast<int>(side);
  if (window->contains("height") &&
      QORScenarioReading::ReadWhole(*window, "height", 1, QORScenarioSteps::MaxWindowSize, side, ignored) == S_OK)
    height = static_cast<int>(side);
}

std::string GetName(const json& scenario, const std::string& fallback)
{
  auto name = scenario.is_object() ? scenario.find("name") : scenario.end();
  return name != scenario.end() && name->is_string() ? name->get<std::string>() : fallback;
}
} // namespace QORScenarioFile

namespace
{
// Plays a scenario already read; path names it in messages.
int Play(const json& scenario, const std::string& path, const QORPlayOptions& options, QORPlayResult& result)
{
  QORScenarioFile::GetWindowSize(scenario, result.Width, result.Height);
  result.Name = QORScenarioFile::GetName(scenario, path);

  QORSessionOptions session;
  session.OutDir = options.OutDir;
  session.Echo = options.Echo;
  // The driver lives only as long as this function, so what the caller needs is copied into result
  // below.
  QORSessionDriver driver(session, result.Width, result.Height);
  if (options.Echo) *options.Echo << "Playing " << result.Name << " (" << result.Width << "x" << result.Height << ")\n";
  QORScenarioScript script(driver);
  long rc = script.Run(scenario, result.Error);
  // Set even when the script stopped with an error: Played tells a scenario that was started from
  // one that could not be loaded, though both end with status 2.
  result.Played = 1;
  result.Notifications = static_cast<int>(driver.GetReceived().size());
  result.Frames = static_cast<int>(driver.GetFrames().size());
  result.Assertions = driver.GetAssertionCount();
  result.Failures = driver.GetFailures();
  result.LogPath = driver.GetLogPath();
  if (rc != S_OK)
  {
    result.Error = path + ": " + result.Error;
    return result.Status = 2;
  }
  // Drops any text the run may have left, so a status of 0 or 1 comes with an empty error.
  result.Error.clear();
  return result.Status = driver.GetFailureCount() > 0 ? 1 : 0;
}

// Nothing a file holds should escape as an exception; if something does, it is still a scenario that could not be
// played.
template <class Body>
int Guarded(const std::string& path, QORPlayResult& result, Body body)
{
  // Starts from a fresh result, so one reused by the caller carries nothing over from an earlier
  // play.
  result = QORPlayResult();
  try
  {
    return body();
  }
  catch (const std::exception& e)
  {
    result.Error = path + ": cannot be played (" + e.what() + ")";
    return result.Status = 2;
  }
}
} // namespace

int QORPlayScenarioFile(const std::string& path, const QORPlayOptions& options, QORPlayResult& result)
{
  return Guarded(path, result, [&]() {
    json scenario;
    if (QORScenarioFile::Load(path, scenario, result.Error) != S_OK) return result.Status = 2;
    return Play(scenario, path, options, result);
  });
}

int QORPlayScenarioText(const std::string& text, const std::string& name, const QORPlayOptions& options,
                        QORPlayResult& result)
{
  return Guarded(name, result, [&]() {
    json scenario;
    std::istringstream in(text);
    if (QORScenarioFile::Parse(in, name, scenario, result.Error) != S_OK) return result.Status = 2;
    return Play(scenario, name, options, result);
  });
}
