/*
 * Builds the JSON objects for scenario steps and translates mouse actions to and from their text
 * names. Both translations search one table, so a name written by Mouse is one that
 * ParseMouseAction accepts. The builders keep no state: each returns a new object whose "do" field
 * names the kind of step, and the ranges of the values are not checked here.
 */
#include "QORScenarioFormat.h"

using nlohmann::json;

namespace QORScenarioSteps
{
namespace
{
struct ActionName
{
  QORMouseAction Action;
  const char* Name;
};
// The single source of the names. An action added to the enumeration needs a row here, or it is
// written as "cancel" and cannot be parsed.
const ActionName Actions[] = {
  {QORMouseAction::Move, "move"},
  {QORMouseAction::Press, "press"},
  {QORMouseAction::Release, "release"},
  {QORMouseAction::DoubleClick, "double-click"},
  {QORMouseAction::RightClick, "right-click"},
  {QORMouseAction::Cancel, "cancel"},
};
} // namespace

const char* MouseActionName(QORMouseAction action)
{
  for (const ActionName& a : Actions)
    if (a.Action == action) return a.Name;
  return "cancel";
}

// The match is exact and case-sensitive. On false, action keeps the value the caller gave it.
bool ParseMouseAction(const std::string& name, QORMouseAction& action)
{
  for (const ActionName& a : Actions)
  {
    if (name == a.Name)
    {
      action = a.Action;
      return true;
    }
  }
  return false;
}

json Mouse(QORMouseAction action, int x, int y, int modifiers)
{
  // A cancel has no position, and the host's DoMouse handles it before it looks for one.
  if (action == QORMouseAction::Cancel) return {{"do", "mouse"}, {"action", "cancel"}};
  json s = {{"do", "mouse"}, {"action", MouseActionName(action)}, {"x", x}, {"y", y}};
  // Zero is left out because the reader starts from an empty mask: a plain press at 120, 80 holds
  // just do, action, x and y.
  if (modifiers) s["modifiers"] = modifiers;
  return s;
}

json MenuChoose(const std::string& item) { return {{"do", "menu"}, {"choose", item}}; }
json MenuClose() { return {{"do", "menu"}, {"close", true}}; }
json Zoom(double factor) { return {{"do", "camera"}, {"zoom", factor}}; }
// In degrees: the host converts both angles to radians.
json Orbit(int yaw, int pitch) { return {{"do", "camera"}, {"orbit", {yaw, pitch}}}; }
json Pan(int dx, int dy) { return {{"do", "camera"}, {"pan", {dx, dy}}}; }
json Projection(unsigned char perspective)
{
  return {{"do", "camera"}, {"projection", perspective ? "perspective" : "parallel"}};
}
json WindowSize(int width, int height) { return {{"do", "camera"}, {"width", width}, {"height", height}}; }
json Clock(double seconds) { return {{"do", "clock"}, {"advance", seconds}}; }
json Snapshot() { return {{"do", "snapshot"}}; }
json ZoomAt(double factor, int x, int y) { return {{"do", "camera"}, {"zoomAt", {factor, x, y}}}; }
json EditParameter(const std::string& name) { return {{"do", "edit"}, {"parameter", name}}; }
json Turntable(double yaw, double pitch) { return {{"do", "camera"}, {"turntable", {yaw, pitch}}}; }
json ProjectionKeepingSize(unsigned char perspective)
{
  return {{"do", "camera"}, {"projection", perspective ? "perspective" : "parallel"}, {"keepSize", true}};
}
json StandardView(const char* view) { return {{"do", "camera"}, {"view", view}}; }
json FitAll() { return {{"do", "camera"}, {"fit", true}}; }
json Undo() { return {{"do", "undo"}}; }
json Redo() { return {{"do", "redo"}}; }
json CancelDrag() { return {{"do", "cancel"}}; }
json Entry(double value) { return {{"do", "entry"}, {"value", value}}; }
json EntryCancel() { return {{"do", "entry"}, {"cancel", true}}; }
} // namespace QORScenarioSteps
