#include "QORRotatorAdapter.h"
#include "QORScenarioFile.h"
#include "QORScenarioFormat.h"
#include "QORScenarioRecorder.h"
#include "QORScenarioScript.h"
#include "QORSessionDriver.h"
#include "knowledge/QORKnowledge.h"
#include "interaction/QORRulerEditors.h"
#include "visu/QORViewer.h"

#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <string>

using nlohmann::json;

namespace
{
// A translator pointing up on a part seen from the front-right, where every handle is on screen.
json TranslatorScene()
{
  return json::parse(R"([
    { "do": "camera", "eye": [90, -120, 80], "target": [0, 0, 10], "up": [0, 0, 1], "projection": "perspective", "fov": 35 },
    { "do": "parameter", "name": "Offset", "kind": "length", "value": 40, "step": 1 },
    { "do": "translator", "name": "Push", "length": "Offset", "direction": [0, 0, 1], "label": "Offset " }
  ])");
}

json Scenario(json steps) { return json{{"name", "test"}, {"steps", std::move(steps)}}; }

json WithSteps(json more)
{
  json steps = TranslatorScene();
  for (const json& s : more) steps.push_back(s);
  return Scenario(steps);
}

std::string TempDir(const char* name)
{
  std::string dir = std::string(QOR_BINARY_DIR) + "/tests/apps-out/" + name;
  std::filesystem::remove_all(dir);
  return dir;
}

std::vector<std::string> Summary(const QORSessionDriver& host)
{
  std::vector<std::string> out;
  for (const QORScenarioReceived& r : host.GetReceived())
    out.push_back(r.Manipulator + ":" + r.Kind.substr(r.Kind.rfind('_') + 1) + ":" + std::to_string(r.Mode));
  return out;
}
} // namespace

// A scenario with a mistake stops with a message naming the step, never a crash or a silent default.
TEST(QORScenario, MalformedStepsAreRefusedWithAMessage)
{
  struct Case
  {
    const char* Step;
    const char* Message; // part of the error
  } cases[] = {
    {R"(42)", "\"do\""},
    {R"({ "do": "teleport" })", "unknown step"},
    {R"({ "do": "parameter", "name": "A", "kind": "volume" })", "kind"},
    {R"({ "do": "parameter", "name": "A", "value": "ten" })", "finite number"},
    {R"({ "do": "rotator", "name": "R", "angle": "Missing" })", "no parameter named Missing"},
    {R"({ "do": "rotator", "name": "R", "angle": { "value": 3 } })", "missing text \"name\""},
    {R"({ "do": "translator", "name": "Push" })", "exists already"},
    {R"({ "do": "mouse", "action": "press", "at": "Push.wheel" })", "has no handle wheel"},
    {R"({ "do": "mouse", "action": "press", "at": "Nobody.length" })", "no manipulator named Nobody"},
    {R"({ "do": "mouse", "action": "wiggle", "x": 1, "y": 1 })", "mouse action"},
    {R"({ "do": "mouse", "action": "move", "x": 1, "y": 1, "modifiers": ["hyper"] })", "unknown modifier"},
    {R"({ "do": "camera", "eye": [0, 0, 10], "target": [0, 0, 10] })", "camera refused"},
    {R"({ "do": "camera", "orbit": [1] })", "two finite numbers"},
    {R"({ "do": "call", "manipulator": "Push", "method": "SetAngle", "args": [1] })", "unknown method"},
    {R"({ "do": "call", "manipulator": "Push", "method": "SetLockMode", "args": ["angle", true] })", "target"},
    {R"({ "do": "snapshot", "file": "../escape.png" })", "plain name"},
    {R"({ "do": "drag", "from": [1, 1] })", "\"to\""},
    {R"({ "do": "assert" })", "names a parameter"},
    {R"({ "do": "assert", "parameter": "Offset", "valeu": 3 })", "checks nothing"},
  };
  for (const Case& c : cases)
  {
    QORSessionOptions options;
    QORSessionDriver host(options);
    QORScenarioScript hostScript(host);
    json steps = TranslatorScene();
    steps.push_back(json::parse(c.Step));
    std::string error;
    EXPECT_EQ(E_FAIL, hostScript.Run(Scenario(steps), error)) << c.Step;
    EXPECT_NE(std::string::npos, error.find(c.Message)) << c.Step << " gave: " << error;
    EXPECT_NE(std::string::npos, error.find("step 4")) << error;
  }
}

TEST(QORScenario, LoadFileRefusesWhatIsNotAScenario)
{
  const std::string dir = TempDir("load");
  std::filesystem::create_directories(dir);
  struct Case
  {
    const char* Text;
    const char* Message;
  } cases[] = {
    {"{ \"steps\": [ ", "not valid JSON"}, {"[1, 2]", "\"steps\" array"}, {"{ \"steps\": 3 }", "\"steps\" array"}};
  for (const Case& c : cases)
  {
    std::ofstream(dir + "/s.json") << c.Text;
    json scenario;
    std::string error;
    EXPECT_EQ(E_FAIL, QORScenarioFile::Load(dir + "/s.json", scenario, error)) << c.Text;
    EXPECT_NE(std::string::npos, error.find(c.Message)) << error;
  }
  json scenario;
  std::string error;
  EXPECT_EQ(E_FAIL, QORScenarioFile::Load(dir + "/none.json", scenario, error));
  EXPECT_NE(std::string::npos, error.find("cannot open"));
  EXPECT_EQ(E_FAIL, QORScenarioFile::Load(dir, scenario, error)); // a folder, not a file
  EXPECT_NE(std::string::npos, error.find("not a file"));
}

// A drag "at" a handle reaches that handle without pixels in the scenario, and the log holds, line by line,
// what the father received, with the value it could read at that moment.
TEST(QORScenario, DragAtAHandleReachesTheFatherAndTheLog)
{
  const std::string dir = TempDir("drag");
  QORSessionOptions options;
  options.OutDir = dir;
  std::vector<QORScenarioReceived> received;
  {
    QORSessionDriver host(options);
    QORScenarioScript hostScript(host);
    std::string error;
    ASSERT_EQ(S_OK, hostScript.Run(WithSteps(json::parse(R"([
      { "do": "drag", "from": { "at": "Push.length" }, "by": [0, -60], "steps": 5, "modifiers": ["control"] },
      { "do": "assert", "last": { "manipulator": "Push", "kind": "Translator_LengthManipID", "mode": "EndManipulate", "ctrl": true } },
      { "do": "snapshot", "file": "after.png" }
    ])")),
                                   error))
      << error;
    EXPECT_EQ(0, host.GetFailureCount()) << host.GetFailures()[0];
    received = host.GetReceived();
    ASSERT_GE(received.size(), 2u);
    EXPECT_EQ(2, received.back().Mode);
    EXPECT_GT(received.back().Values["length"].get<double>(), 40.0); // dragged upwards on screen: longer
    EXPECT_DOUBLE_EQ(received.back().Values["length"].get<double>(), host.FindParameter("Offset")->ValueAsDouble());
  }
  EXPECT_TRUE(std::filesystem::exists(dir + "/after.png"));
  std::ifstream log(dir + "/log.jsonl");
  size_t notifications = 0;
  std::string line;
  while (std::getline(log, line))
  {
    json j = json::parse(line); // every line is a JSON document of its own
    if (j["type"] == "notification")
    {
      ASSERT_LT(notifications, received.size());
      EXPECT_EQ(received[notifications].Kind, j["kind"].get<std::string>());
      ++notifications;
    }
  }
  EXPECT_EQ(received.size(), notifications);
}

// The scripted value entry: a queued value is typed into the edited parameter; with nothing queued the entry is
// cancelled and the parameter keeps its value.
TEST(QORScenario, ScriptedValueEntry)
{
  QORSessionOptions options;
  QORSessionDriver host(options);
  QORScenarioScript hostScript(host);
  std::string error;
  ASSERT_EQ(S_OK, hostScript.Run(WithSteps(json::parse(R"([
    { "do": "entry", "value": 25 },
    { "do": "mouse", "action": "double-click", "at": "Push.label" },
    { "do": "assert", "parameter": "Offset", "value": 25 },
    { "do": "mouse", "action": "double-click", "at": "Push.label" },
    { "do": "assert", "parameter": "Offset", "value": 25 },
    { "do": "entry", "cancel": true },
    { "do": "entry", "value": 7 },
    { "do": "mouse", "action": "double-click", "at": "Push.label" },
    { "do": "assert", "parameter": "Offset", "value": 25 },
    { "do": "mouse", "action": "double-click", "at": "Push.label" },
    { "do": "assert", "parameter": "Offset", "value": 7 }
  ])")),
                                 error))
    << error;
  EXPECT_EQ(4, host.GetAssertionCount());
  EXPECT_EQ(0, host.GetFailureCount()) << host.GetFailures()[0];
}

// A failed assertion is reported and counted, and the run goes on to the end.
TEST(QORScenario, FailedAssertionsAreCountedNotFatal)
{
  QORSessionOptions options;
  QORSessionDriver host(options);
  QORScenarioScript hostScript(host);
  std::string error;
  ASSERT_EQ(S_OK, hostScript.Run(WithSteps(json::parse(R"([
    { "do": "assert", "parameter": "Offset", "value": 41 },
    { "do": "assert", "received": 1 },
    { "do": "call", "manipulator": "Push", "method": "SetLength", "args": [12, true, true], "expect": 0 },
    { "do": "assert", "parameter": "Offset", "value": 12 },
    { "do": "assert", "manipulator": "Push", "length": 12 }
  ])")),
                                 error))
    << error;
  EXPECT_EQ(5, host.GetAssertionCount());
  ASSERT_EQ(2, host.GetFailureCount());
  EXPECT_NE(std::string::npos, host.GetFailures()[0].find("expected 41"));
}

// What the viewer records, the player replays to the same notifications: the steps run through one engine, and
// a value typed during a step is recorded ahead of that step.
TEST(QORScenarioRecorder, RecordedSessionReplaysToTheSameNotifications)
{
  const json base = Scenario(TranslatorScene());
  QORScenarioRecorder recorder(base);
  std::vector<std::string> live;
  {
    QORSessionOptions options;
    QORSessionDriver host(options);
    QORScenarioScript hostScript(host);
    std::string error;
    ASSERT_EQ(S_OK, hostScript.Run(base, error)) << error;
    float x = 0, y = 0;
    ASSERT_EQ(S_OK, host.GetHandlePosition("Push", "length", x, y, error)) << error;
    // What a person does: hover, drag up, double-click the label and type a value.
    host.SetEntryProvider([&](QORKnowledgeParm&, double& value) {
      value = 33;
      recorder.Add({{"do", "entry"}, {"value", 33}});
      return true;
    });
    std::vector<json> input = {
      {{"do", "mouse"}, {"action", "move"}, {"x", x}, {"y", y}},
      {{"do", "clock"}, {"advance", 0.1}},
      {{"do", "clock"}, {"advance", 0.2}},
      {{"do", "mouse"}, {"action", "press"}, {"x", x}, {"y", y}},
      {{"do", "mouse"}, {"action", "move"}, {"x", x}, {"y", y - 20}},
      {{"do", "mouse"}, {"action", "move"}, {"x", x}, {"y", y - 40}},
      {{"do", "mouse"}, {"action", "release"}, {"x", x}, {"y", y - 40}},
    };
    for (const json& step : input)
    {
      ASSERT_EQ(S_OK, hostScript.Execute(step, error)) << error;
      recorder.Add(step);
    }
    float lx = 0, ly = 0;
    ASSERT_EQ(S_OK, host.GetHandlePosition("Push", "label", lx, ly, error)) << error;
    json edit = {{"do", "mouse"}, {"action", "double-click"}, {"x", lx}, {"y", ly}};
    ASSERT_EQ(S_OK, hostScript.Execute(edit, error)) << error;
    recorder.Add(edit);
    live = Summary(host);
    EXPECT_DOUBLE_EQ(33.0, host.FindParameter("Offset")->ValueAsDouble());
  }
  const json recorded = recorder.GetScenario();
  ASSERT_EQ(TranslatorScene().size() + 8, recorded["steps"].size()); // the two clock steps merged into one
  EXPECT_EQ("entry", recorded["steps"][recorded["steps"].size() - 2]["do"]);

  QORSessionOptions options;
  QORSessionDriver replay(options);
  QORScenarioScript replayScript(replay);
  std::string error;
  ASSERT_EQ(S_OK, replayScript.Run(recorded, error)) << error;
  EXPECT_FALSE(live.empty());
  EXPECT_EQ(live, Summary(replay));
  EXPECT_DOUBLE_EQ(33.0, replay.FindParameter("Offset")->ValueAsDouble());
}

// "at" names a handle; it must reach that handle and no other in any view, and refuse one that cannot be
// reached rather than press somewhere else.
TEST(QORScenario, EveryHandleIsReachedInEveryView)
{
  const char* views[] = {
    R"({ "do": "camera", "orbit": [0, 0] })",
    R"({ "do": "camera", "orbit": [120, 20] })",
    R"({ "do": "camera", "projection": "parallel", "halfHeight": 90 })",
    R"({ "do": "camera", "zoom": 1.5 })",
    R"({ "do": "camera", "width": 640, "height": 480 })",
  };
  for (const char* view : views)
  {
    QORSessionOptions options;
    QORSessionDriver host(options);
    QORScenarioScript hostScript(host);
    json steps = TranslatorScene();
    // The angle parameter defined in place, as a create step may.
    steps.push_back(
      json::parse(R"({ "do": "rotator", "name": "Turn", "angle": { "name": "Angle", "value": 40, "step": 5 },
                                     "origin": [30, -20, 0], "axisOrigin": [0, -20, 0], "axis": [0, 0, 1] })"));
    steps.push_back(json::parse(view));
    std::string error;
    ASSERT_EQ(S_OK, hostScript.Run(Scenario(steps), error)) << view << ": " << error;
    for (const std::string m : {"Push", "Turn"})
    {
      ASSERT_NE(nullptr, host.FindParameter("Angle"));
      EXPECT_EQ(QORKnowledgeParm::Angle, host.FindParameter("Angle")->GetKind());
      const std::vector<std::string> handles = host.GetHandleNames(m);
      EXPECT_EQ(m == "Push" ? 4u : 3u, handles.size());
      for (const std::string& h : handles)
      {
        float x = -1, y = -1;
        EXPECT_EQ(S_OK, host.GetHandlePosition(m, h, x, y, error)) << view << " " << m << "." << h << ": " << error;
      }
    }
  }

  QORSessionOptions options;
  QORSessionDriver host(options);
  QORScenarioScript hostScript(host);
  std::string error;
  ASSERT_EQ(S_OK, hostScript.Run(WithSteps(json::parse(R"([
    { "do": "call", "manipulator": "Push", "method": "SetShowMode", "args": [0] }
  ])")),
                                 error))
    << error;
  float x = 0, y = 0;
  EXPECT_EQ(E_FAIL, host.GetHandlePosition("Push", "length", x, y, error));
  EXPECT_NE(std::string::npos, error.find("cannot be reached")) << error;
}

// A person resting the pointer on a handle for long makes a long run of clock ticks; recorded, it must still be
// a scenario the player accepts, however long the run.
TEST(QORScenarioRecorder, LongRunsOfTicksAreSplitIntoStepsThePlayerAccepts)
{
  QORScenarioRecorder recorder(Scenario(TranslatorScene()));
  const int ticks = QORScenarioSteps::MaxTicksPerStep + 1;
  for (int i = 0; i < ticks; ++i) recorder.Add(QORScenarioSteps::Clock(0.01));
  const json& steps = recorder.GetScenario()["steps"];
  ASSERT_EQ(TranslatorScene().size() + 2, steps.size());
  EXPECT_EQ(QORScenarioSteps::MaxTicksPerStep, steps[steps.size() - 2]["ticks"].get<int>());
  EXPECT_EQ(1, steps.back().value("ticks", 1));

  QORSessionOptions options;
  QORSessionDriver replay(options);
  QORScenarioScript script(replay);
  std::string error;
  ASSERT_EQ(S_OK, script.Run(recorder.GetScenario(), error)) << error;
  EXPECT_NEAR(ticks * 0.01, replay.GetClock(), 1e-6);
}

// The typed driver is what the viewer, the benchmarks and these tests call: a scene and a drag without a line of
// JSON, reaching the father as a scenario's would.
TEST(QORSessionDriver, TypedCallsDriveASessionWithoutAScenario)
{
  QORSessionOptions options;
  QORSessionDriver driver(options);
  std::string error;
  QORCameraChange view;
  view.Eye = QORMathPoint(90, -120, 80);
  view.Target = QORMathPoint(0, 0, 10);
  view.Up = QORMathVector(0, 0, 1);
  ASSERT_EQ(S_OK, driver.ChangeCamera(view, error)) << error;
  QORKnowledgeParm* angle = driver.AddParameter("Angle", QORKnowledgeParm::Angle, 30);
  QORRotatorSetup setup;
  setup.Name = "Turn";
  setup.Angle = angle;
  setup.Origin = QORMathPoint(30, 0, 0);
  QORRotatorAdapter* turn = QORRotatorAdapter::Create(driver, setup, error);
  ASSERT_NE(nullptr, turn) << error;
  EXPECT_EQ(turn, driver.FindManipulator("Turn"));
  EXPECT_EQ(nullptr, QORRotatorAdapter::Create(driver, setup, error));
  EXPECT_NE(std::string::npos, error.find("exists already"));

  float x = 0, y = 0;
  ASSERT_EQ(S_OK, driver.GetHandlePosition("Turn", "angle", x, y, error)) << error;
  driver.BeginStep();
  driver.Drag(x, y, x - 60, y + 40, 6);
  driver.EndStep();
  ASSERT_GE(driver.GetReceived().size(), 2u);
  EXPECT_EQ(1, driver.GetReceived().front().Mode); // Manipulate...
  const QORScenarioReceived& end = driver.GetReceived().back();
  EXPECT_EQ("Turn", end.Manipulator);
  EXPECT_EQ(2, end.Mode); // ...then EndManipulate
  EXPECT_NE(30.0, angle->ValueAsDouble());
  EXPECT_DOUBLE_EQ(angle->ValueAsDouble(), end.Values["angle"].get<double>());

  // Typed value entry on the label.
  driver.QueueEntry(45);
  ASSERT_EQ(S_OK, driver.GetHandlePosition("Turn", "label", x, y, error)) << error;
  driver.Mouse(QORMouseAction::DoubleClick, x, y);
  EXPECT_DOUBLE_EQ(45.0, angle->ValueAsDouble());

  // A view the support cannot take is refused before anything changes.
  QORCameraChange bad;
  bad.Width = 640;
  bad.DotsPerInch = 0;
  EXPECT_EQ(E_FAIL, driver.ChangeCamera(bad, error));
  EXPECT_NE(std::string::npos, error.find("dpi"));
  EXPECT_EQ(800, driver.GetViewer()->GetSupport().GetWidth());

  ASSERT_EQ(S_OK, driver.DestroyManipulator("Turn", error));
  EXPECT_EQ(nullptr, driver.FindManipulator("Turn"));
  EXPECT_EQ(E_FAIL, driver.DestroyManipulator("Turn", error));
}

// The ruler settings are the process's: a scenario that changes them must not change how the next one plays.
TEST(QORSessionDriver, LeavesTheRulerSettingsAsItFoundThem)
{
  const unsigned char snap = QORRulerSettings::GetSnapToTicks();
  const double angleTick = QORRulerSettings::GetAngleTick(), lengthTick = QORRulerSettings::GetLengthTick();
  {
    QORSessionOptions options;
    QORSessionDriver driver(options);
    QORScenarioScript script(driver);
    std::string error;
    ASSERT_EQ(
      S_OK,
      script.Run(Scenario(json::parse(R"([{ "do": "host", "snapToTicks": true, "angleTick": 15, "lengthTick": 4 }])")),
                 error))
      << error;
    EXPECT_EQ(15.0, QORRulerSettings::GetAngleTick());
  }
  EXPECT_EQ(snap, QORRulerSettings::GetSnapToTicks());
  EXPECT_EQ(angleTick, QORRulerSettings::GetAngleTick());
  EXPECT_EQ(lengthTick, QORRulerSettings::GetLengthTick());
}
