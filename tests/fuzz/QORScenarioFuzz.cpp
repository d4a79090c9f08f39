// libFuzzer harness: a scenario file as the player reads it, played into a scratch folder. The input is written
// to a file and handed to PlayScenario, which does what the player does with its argument: the player's own entry
// point, QORPlayScenarioFile.
//
// Every fault is the sanitizers' to report (an uncaught exception aborts, and is one); the answer 0, 1 or 2 is not
// checked.

#include "QORScenarioFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
std::string Scratch;

// The player's road: read the file, size the window, play every step into outDir; 0 when every assertion held,
// 1 when one failed, 2 when the scenario could not be played.
int PlayScenario(const std::string& path, const std::string& outDir)
{
  QORPlayOptions options;
  options.OutDir = outDir;
  QORPlayResult result;
  return QORPlayScenarioFile(path, options, result);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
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
  PlayScenario(path, Scratch + "/out");
  return 0;
}
