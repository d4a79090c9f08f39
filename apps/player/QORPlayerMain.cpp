// The headless scenario player: plays a JSON scenario against the reference host, writes the PNG frames it asks
// for and a JSON-lines log into the output folder, and prints what the father command received.
//
//   qor_player scenario.json [--out DIR] [--quiet]
//
// Exit status: 0 when every assertion held, 1 when one failed, 2 when the scenario could not be played.

#include "QORScenarioHost.h"
#include "dialogs/QORDialogs.h"
#include "session/QORSession.h"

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

  nlohmann::json scenario;
  std::string error;
  if (QORScenarioHost::LoadFile(scenarioPath, scenario, error) != S_OK)
  {
    std::cerr << "qor_player: " << error << "\n";
    return 2;
  }
  int width = 800, height = 600;
  QORScenarioHost::GetWindowSize(scenario, width, height);

  QORScenarioOptions options;
  options.OutDir = out;
  options.Echo = quiet ? nullptr : &std::cout;
  int status = 0;
  {
    QORScenarioHost host(options, width, height);
    std::string title = scenario.value("name", scenarioPath);
    if (!quiet) std::cout << "Playing " << title << " (" << width << "x" << height << ")\n";
    long rc = host.Run(scenario, error);
    std::cout << host.GetReceived().size() << " notifications received by the father command, "
              << host.GetFrames().size() << " frames, " << host.GetAssertionCount() - host.GetFailureCount() << "/"
              << host.GetAssertionCount() << " assertions held\n";
    if (!host.GetLogPath().empty()) std::cout << "log: " << host.GetLogPath() << "\n";
    for (const std::string& f : host.GetFailures()) std::cerr << "FAILED " << f << "\n";
    if (rc != S_OK)
    {
      std::cerr << "qor_player: " << error << "\n";
      status = 2;
    }
    else if (host.GetFailureCount() > 0) status = 1;
  }
  return status;
}
