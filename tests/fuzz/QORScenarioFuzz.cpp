// libFuzzer harness: a scenario file as the player reads it, played into a scratch folder. The input is written
// to a file and handed to PlayScenario, which does what the player does with its argument; it is kept apart so
// that it can follow the player's own entry point when that moves.
//
// Every fault is the sanitizers' to report (an uncaught exception aborts, and is one); the answer 0, 1 or 2 is not
// checked.

#include "QORScenarioHost.h"
#include "dialogs/QORDialogs.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
std::string Scratch;

// The player's road: read the file, size the window, play every step into outDir; 0 when every assertion held,
// 1 when one failed, 2 when the scenario could not be played (error says why).
int PlayScenario(const std::string& path, const std::string& outDir, std::string& error)
{
  nlohmann::json scenario;
  if (QORScenarioHost::LoadFile(path, scenario, error) != S_OK) return 2;
  int width = 800, height = 600;
  QORScenarioHost::GetWindowSize(scenario, width, height);
  QORScenarioOptions options;
  options.OutDir = outDir;
  QORScenarioHost host(options, width, height);
  const std::string title = scenario.value("name", path);
  (void)title;
  if (host.Run(scenario, error) != S_OK) return 2;
  return host.GetFailureCount() > 0 ? 1 : 0;
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  if (!std::getenv("QOR_RESOURCES")) QORResources::SetFolder(QOR_RESOURCE_DIR);
  // One folder per process: libFuzzer's fork and jobs modes run several side by side.
  char folder[] = "/tmp/qor-fuzz-scenario-XXXXXX";
  if (!mkdtemp(folder)) std::abort();
  Scratch = folder;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  const std::string path = Scratch + "/scenario.json";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  std::string error;
  PlayScenario(path, Scratch + "/out", error);
  return 0;
}
