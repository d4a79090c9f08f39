#ifndef QORScenarioRecorder_h
#define QORScenarioRecorder_h

// Records an interactive session as a scenario the player replays exactly: the steps of the scenario the
// session started from, then every step the session executed, in order (QORScenarioSteps writes the steps of
// the viewer's live input). Consecutive clock steps are merged, since
// only their sum reaches the animations.

#include <nlohmann/json.hpp>
#include <string>

class QORScenarioRecorder
{
public:
  // base: the scenario the session started from (its name, window and steps are kept); taken, not copied,
  // when the caller moves it in.
  explicit QORScenarioRecorder(nlohmann::json base);
  void Add(const nlohmann::json& step);
  // The recorded scenario; its window is the one the session started with (resizes are recorded steps).
  const nlohmann::json& GetScenario() const { return _Scenario; }
  int GetRecordedCount() const { return _Recorded; }
  long Save(const std::string& path, std::string& error) const;

private:
  nlohmann::json _Scenario;
  int _Recorded;
};

#endif
