#ifndef QORScenarioScript_h
#define QORScenarioScript_h

// The JSON front end of the session driver: plays a scenario's steps (the format is described in
// docs/scenario-format.md) as calls of a QORSessionDriver. One table maps each step name ("mouse", "camera",
// "rotator"...) to its handler; the manipulator kinds add their creating steps to it.
//
// The script owns nothing: the driver it plays into outlives it.

#include <nlohmann/json.hpp>
#include <functional>
#include <map>
#include <string>

class QORSessionDriver;

class QORScenarioScript
{
public:
  explicit QORScenarioScript(QORSessionDriver& driver);

  // Runs every step of a scenario (an object with a "steps" array). A malformed step stops the run (E_FAIL, error
  // set to "step N: ..." and logged); failed assertions are counted by the driver and the run goes on.
  long Run(const nlohmann::json& scenario, std::string& error);
  // One step; the host's idle point follows it.
  long Execute(const nlohmann::json& step, std::string& error);

private:
  typedef std::function<long(const nlohmann::json& step, std::string& error)> Handler;

  long DoParameter(const nlohmann::json& s, std::string& error);
  long DoCall(const nlohmann::json& s, std::string& error);
  long DoDestroy(const nlohmann::json& s, std::string& error);
  long DoCamera(const nlohmann::json& s, std::string& error);
  long DoMouse(const nlohmann::json& s, std::string& error);
  long DoDrag(const nlohmann::json& s, std::string& error);
  long DoMenu(const nlohmann::json& s, std::string& error);
  long DoEntry(const nlohmann::json& s, std::string& error);
  long DoClock(const nlohmann::json& s, std::string& error);
  long DoSnapshot(const nlohmann::json& s, std::string& error);
  long DoAssert(const nlohmann::json& s, std::string& error);
  long DoHost(const nlohmann::json& s, std::string& error);
  long DoPart(const nlohmann::json& s, std::string& error);
  // A position: [x, y], {"x", "y"}, or {"at": "Manipulator.handle", "offset": [dx, dy]}.
  long ResolvePoint(const nlohmann::json& s, float& x, float& y, std::string& error);

  QORSessionDriver& _Driver;
  std::map<std::string, Handler> _Steps;
};

#endif
