#ifndef QORScenarioFile_h
#define QORScenarioFile_h

// Scenario files: reading one, and the one entry point that loads and plays a file into an output folder (what
// the player's main does, and what a test or a fuzzing harness calls).

#include <nlohmann/json.hpp>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace QORScenarioFile
{
// Reads a scenario from a stream, as Load does; path names it in messages.
long Parse(std::istream& in, const std::string& path, nlohmann::json& scenario, std::string& error);
// Reads a scenario file and checks its top (an object with a "steps" array, a text "name", a "window" of whole
// pixels); E_FAIL with a message naming the file for a missing, malformed or too deeply nested one. The steps
// themselves are checked as they run.
long Load(const std::string& path, nlohmann::json& scenario, std::string& error);
// The window size a scenario asks for (800 x 600 unless it says otherwise).
void GetWindowSize(const nlohmann::json& scenario, int& width, int& height);
// The scenario's name, or fallback.
std::string GetName(const nlohmann::json& scenario, const std::string& fallback);
} // namespace QORScenarioFile

struct QORPlayOptions
{
  std::string OutDir;           // frames and log.jsonl; empty: no files at all
  std::ostream* Echo = nullptr; // the trace ("Playing ...", what the father received), or null
};

struct QORPlayResult
{
  int Status = 2;                // 0 every assertion held, 1 one failed, 2 the scenario could not be played
  std::string Error;             // why it could not be played (Status 2), else empty
  unsigned char Played = 0;      // the file was read and its steps run (up to the first malformed one)
  std::string Name;              // the scenario's name, else the path
  int Width = 800, Height = 600; // the window it asked for
  int Notifications = 0, Frames = 0, Assertions = 0;
  std::vector<std::string> Failures; // the failed assertions, "step N: what"
  std::string LogPath;               // empty when no log was written
};

// Loads the scenario file at path and plays it headless into options.OutDir. Answers the exit status (also in
// result.Status): 0 when every assertion held, 1 when one failed, 2 when the scenario could not be played, with
// result.Error saying why. It never throws and never aborts on what the file holds. The caller chooses the
// resources folder (QORResources::SetFolder) before when it wants another than the one found beside the host
// library or named by QOR_RESOURCES.
// An empty options.OutDir plays without writing anything, which is what a test or a fuzzing harness wants.
int QORPlayScenarioFile(const std::string& path, const QORPlayOptions& options, QORPlayResult& result);
// The same for a scenario held in memory (a fuzzer's input); name stands for the file in messages.
int QORPlayScenarioText(const std::string& text, const std::string& name, const QORPlayOptions& options,
                        QORPlayResult& result);

#endif
