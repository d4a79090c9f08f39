// The host's undo history, Escape during a drag, values typed at the host and the interactive camera, as the
// session driver plays them from scenario steps (the viewer records the same steps).
#include "QORScenarioScript.h"
#include "QORSessionDriver.h"
#include "interaction/QORMouseController.h"
#include "knowledge/QORKnowledge.h"
#include "visu/QORViewer.h"

#include <gtest/gtest.h>
#include <string>

using nlohmann::json;

namespace
{
json Scene()
{
  return json::parse(R"([
    { "do": "camera", "eye": [95, -135, 95], "target": [0, 0, 0], "up": [0, 0, 1], "projection": "perspective", "fov": 35 },
    { "do": "parameter", "name": "Angle", "kind": "angle", "value": 30, "step": 5, "range": [-180, 180] },
    { "do": "parameter", "name": "Offset", "kind": "length", "value": 40, "step": 1, "range": [-100, 100] },
    { "do": "rotator", "name": "Turn", "angle": "Angle", "origin": [40, 0, 0], "axis": [0, 0, 1], "color": "#2060C0" },
    { "do": "translator", "name": "Push", "length": "Offset", "origin": [-30, 20, 0], "direction": [0, 0, 1], "color": "#2E8B3E" }
  ])");
}

struct Session
{
  QORSessionDriver Driver{QORSessionOptions()};
  QORScenarioScript Script{Driver};
  Session()
  {
    std::string error;
    EXPECT_EQ(Script.Run(json{{"steps", Scene()}}, error), S_OK) << error;
  }
  void Play(const char* steps)
  {
    std::string error;
    ASSERT_EQ(Script.Run(json{{"steps", json::parse(steps)}}, error), S_OK) << error;
  }
  double Value(const char* name) const { return Driver.FindParameter(name)->ValueAsDouble(); }
  // The last notification the father received, as "manipulator kind mode value".
  std::string Last() const
  {
    if (Driver.GetReceived().empty()) return "none";
    const QORScenarioReceived& r = Driver.GetReceived().back();
    std::string value = r.Values.contains("angle") ? r.Values["angle"].dump() : r.Values.value("length", json()).dump();
    return r.Manipulator + " " + r.Kind.substr(r.Kind.rfind('_') + 1) + " " + std::to_string(r.Mode) + " " + value;
  }
};
} // namespace

// Escape in the middle of a drag puts the value of the press back; the father hears the end of the drag and the
// value change, both with the old value, and the history keeps no step.
TEST(QORSessionHistory, CancelledDragRestoresTheValueAndTellsTheFather)
{
  Session s;
  s.Play(R"([
    { "do": "mouse", "action": "move", "at": "Turn.angle" },
    { "do": "mouse", "action": "press", "at": "Turn.angle" },
    { "do": "mouse", "action": "move", "at": "Turn.angle", "offset": [-60, -40] },
    { "do": "mouse", "action": "move", "at": "Turn.angle", "offset": [-120, -80] }
  ])");
  ASSERT_NE(s.Value("Angle"), 30.0);
  const size_t before = s.Driver.GetReceived().size();
  s.Play(R"([{ "do": "cancel" }])");
  EXPECT_EQ(s.Value("Angle"), 30.0);
  EXPECT_FALSE(s.Driver.IsDragging());
  const auto& got = s.Driver.GetReceived();
  ASSERT_EQ(got.size(), before + 2);
  EXPECT_EQ(got[before].Mode, 2); // EndManipulate
  EXPECT_EQ(got[before].Values["angle"].get<double>(), 30.0);
  EXPECT_EQ(s.Last(), "Turn AngleManipID 6 30.0");
  EXPECT_EQ(s.Driver.GetUndoCount(), 0);
  // A cancel with no drag under way does nothing.
  s.Play(R"([{ "do": "cancel" }])");
  EXPECT_EQ(s.Driver.GetReceived().size(), before + 2);
}

// A drag, a typed value and an invert are one step each; undo and redo walk them back and forth, and each time
// the father is told the value the manipulator now shows.
TEST(QORSessionHistory, UndoAndRedoOfDragTypedValueAndInvert)
{
  Session s;
  s.Play(R"([
    { "do": "drag", "from": { "at": "Turn.angle" }, "by": [-120, -80], "steps": 10 },
    { "do": "entry", "value": 45 },
    { "do": "mouse", "action": "double-click", "at": "Turn.label" },
    { "do": "mouse", "action": "press", "at": "Turn.invert" },
    { "do": "mouse", "action": "release", "at": "Turn.invert" }
  ])");
  const double dragged = 95; // the ring point drawn nearest the cursor
  ASSERT_EQ(s.Value("Angle"), -45.0);
  EXPECT_EQ(s.Driver.GetUndoCount(), 3);
  EXPECT_EQ(s.Driver.GetLastStepDescription(), "invert of Turn: Angle 45 -> -45 deg");

  struct Case
  {
    const char* Step;
    double Angle;
  } walk[] = {{"undo", 45},      {"undo", dragged}, {"undo", 30},  {"undo", 30},
              {"redo", dragged}, {"redo", 45},      {"redo", -45}, {"redo", -45}};
  for (const Case& c : walk)
  {
    const size_t before = s.Driver.GetReceived().size();
    const double was = s.Value("Angle");
    s.Play((std::string("[{ \"do\": \"") + c.Step + "\" }]").c_str());
    EXPECT_EQ(s.Value("Angle"), c.Angle) << c.Step;
    double shown = 0;
    // The father is told exactly when something changed.
    EXPECT_EQ(s.Driver.GetReceived().size(), before + (was != c.Angle ? 1 : 0)) << c.Step;
    if (was != c.Angle)
    {
      EXPECT_EQ(s.Driver.GetReceived().back().Mode, 6);
      shown = s.Driver.GetReceived().back().Values["angle"].get<double>();
      EXPECT_EQ(shown, c.Angle);
    }
  }
  // A lock from the handle's menu is a step of its own, undone and redone by the same item.
  s.Play(
    R"([{ "do": "mouse", "action": "right-click", "at": "Turn.angle" }, { "do": "menu", "choose": "LockAngle" }])");
  EXPECT_EQ(s.Driver.GetLastStepDescription(), "lock of Turn.angle");
  auto locked = [&s]() {
    float x = 0, y = 0;
    std::string error;
    EXPECT_EQ(s.Driver.GetHandlePosition("Turn", "angle", x, y, error), S_OK) << error;
    return s.Driver.IsHandleLocked(s.Driver.GetMouse().PickManipulator(x, y));
  };
  EXPECT_TRUE(locked());
  const double held = s.Value("Angle");
  s.Play(R"([{ "do": "drag", "from": { "at": "Turn.angle" }, "by": [60, 60], "steps": 4 }])");
  EXPECT_EQ(s.Value("Angle"), held);
  s.Play(R"([{ "do": "undo" }])");
  EXPECT_FALSE(locked());
  s.Play(R"([{ "do": "redo" }])");
  EXPECT_TRUE(locked());
  s.Play(R"([{ "do": "undo" }, { "do": "drag", "from": { "at": "Turn.angle" }, "by": [60, 60], "steps": 4 }])");
  EXPECT_NE(s.Value("Angle"), held);
  // The program's lock and the parameter's own show too.
  s.Play(R"([{ "do": "call", "manipulator": "Turn", "method": "SetLockMode", "args": ["angle", true] }])");
  EXPECT_TRUE(locked());
  s.Play(R"([{ "do": "call", "manipulator": "Turn", "method": "SetLockMode", "args": ["angle", false] },
             { "do": "parameter", "name": "Angle", "locked": true }])");
  EXPECT_TRUE(locked());
  s.Play(R"([{ "do": "parameter", "name": "Angle", "locked": false }])");
  EXPECT_FALSE(locked());

  // A new step drops what could have been redone.
  s.Play(
    R"([{ "do": "undo" }, { "do": "entry", "value": 10 }, { "do": "mouse", "action": "double-click", "at": "Turn.label" }])");
  EXPECT_EQ(s.Driver.GetRedoCount(), 0);
}

// A value typed at the host for a parameter (the viewer's Tab to the next value) lands, is one step, and the
// father hears the change of the manipulator bound to it.
TEST(QORSessionHistory, ValueTypedAtTheHostIsOneStepAndTellsTheFather)
{
  Session s;
  s.Play(R"([{ "do": "entry", "value": 12.5 }, { "do": "edit", "parameter": "Offset" }])");
  EXPECT_EQ(s.Value("Offset"), 12.5);
  EXPECT_EQ(s.Last(), "Push LengthManipID 6 12.5");
  s.Play(R"([{ "do": "undo" }])");
  EXPECT_EQ(s.Value("Offset"), 40.0);
  EXPECT_EQ(s.Last(), "Push LengthManipID 6 40.0");
}

// The camera steps the viewer records: a zoom past the limit stops there and is no error, so that a recording
// of it replays; the zoom about a pixel keeps the point under it; fit-all and the standard views apply.
TEST(QORSessionHistory, CameraStepsClampAndReplay)
{
  Session s;
  QOR3DViewpoint* vp = s.Driver.GetViewer()->GetMain3DViewpoint();
  double lo = 0, hi = 0;
  vp->GetZoomLimits(lo, hi);
  s.Play(R"([{ "do": "camera", "zoom": 1000000 }, { "do": "camera", "zoom": 1000000 }])");
  EXPECT_NEAR(vp->GetTargetHalfHeight(), lo, lo * 1e-6);
  std::string error;
  QORCameraChange bad;
  bad.Zoom = 0;
  EXPECT_EQ(s.Driver.ChangeCamera(bad, error), E_FAIL);

  s.Play(R"([{ "do": "camera", "fit": true }, { "do": "camera", "view": "isometric" },
             { "do": "camera", "projection": "parallel", "keepSize": true }, { "do": "camera", "turntable": [20, 10] }])");
  EXPECT_EQ(vp->GetProjectionType(), QOR3DViewpoint::Parallel);
  // Every handle is on screen after fit-all.
  for (const char* h : {"angle", "label", "invert"})
  {
    float x = 0, y = 0;
    EXPECT_EQ(s.Driver.GetHandlePosition("Turn", h, x, y, error), S_OK) << h << ": " << error;
  }
  QORMathPoint center;
  double radius = 0;
  ASSERT_EQ(s.Driver.GetSceneSphere(center, radius), S_OK);
  EXPECT_GT(radius, 10.0);

  for (const char* step :
       {R"({ "do": "camera", "zoomAt": [2] })", R"({ "do": "camera", "view": "sideways" })",
        R"({ "do": "camera", "keepSize": true })", R"({ "do": "rotator", "name": "R", "color": "blue" })"})
  {
    std::string message;
    EXPECT_EQ(s.Script.Execute(json::parse(step), message), E_FAIL) << step;
    EXPECT_FALSE(message.empty());
  }
}
