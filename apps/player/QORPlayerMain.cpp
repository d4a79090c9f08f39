// The headless scenario player: plays a JSON scenario against the reference host, writes the PNG frames it asks
// for and a JSON-lines log into the output folder, and prints what the father command received.
//
//   qor_player scenario.json [--out DIR] [--quiet]
//
// Exit status: 0 when every assertion held, 1 when one failed, 2 when the scenario could not be played.

#include "QORScenarioFile.h"
#include "dialogs/QORDialogs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace
{
int Usage()
{
  std::cerr << "usage: qor_player scenario.json [--out DIR] [--quiet]\n";
  return 2;
}
} // namespace

int main(int argc, char** argv)
{
  std::string scenarioPath, out = "out/player";
  bool quiet = false;
  for (int i = 1; i < argc; ++i)
  {
    if (!std::strcmp(argv[i], "--out") && i + 1 < argc) out = argv[++i];
    else if (!std::strcmp(argv[i], "--quiet")) quiet = true;
    else if (argv[i][0] == '-') return Usage();
    else if (scenarioPath.empty()) scenarioPath = argv[i];
    else return Usage();
  }
  if (scenarioPath.empty()) return Usage();

  // Resources (catalogs, icon frames) come from the source tree unless the environment says otherwise.
  if (!std::getenv("QOR_RESOURCES")) QORResources::SetFolder(QOR_RESOURCE_DIR);

  QORPlayOptions options;
  options.OutDir = out;
  options.Echo = quiet ? nullptr : &std::cout;
  QORPlayResult result;
  const int status = QORPlayScenarioFile(scenarioPath, options, result);
  if (result.Played)
  {
    std::cout << result.Notifications << " notifications received by the father command, " << result.Frames
              << " frames, " << result.Assertions - static_cast<int>(result.Failures.size()) << "/" << result.Assertions
              << " assertions held\n";
    if (!result.LogPath.empty()) std::cout << "log: " << result.LogPath << "\n";
    for (const std::string& f : result.Failures) std::cerr << "FAILED " << f << "\n";
  }
  if (status == 2) std::cerr << "qor_player: " << result.Error << "\n";
  return status;
}
