#ifndef QORScenarioFormat_h
#define QORScenarioFormat_h

// What the reader and the writers of scenarios share: the format's limits, the names of the mouse actions, and
// the steps the viewer records for its live input (written exactly as a person would write them, so that the
// player reads a recording like any scenario).

#include "QORSessionDriver.h"

#include <nlohmann/json.hpp>
#include <string>

namespace QORScenarioSteps
{
// The most ticks one clock step may hold; the recorder splits longer runs of ticks into several steps.
const int MaxTicksPerStep = 100000;
// The largest window side, in pixels.
const int MaxWindowSize = 8192;
// The deepest nesting of arrays and objects a scenario file may hold, the file itself counting as one level. The
// format needs five (the scenario, its steps, a step, a field, a point or a definition in the field); the rest is
// room for comments and descriptions.
const int MaxNestingDepth = 10;

const char* MouseActionName(QORMouseAction action);
// false for a name that is no mouse action.
bool ParseMouseAction(const std::string& name, QORMouseAction& action);

nlohmann::json Mouse(QORMouseAction action, int x, int y, int modifiers);
nlohmann::json MenuChoose(const std::string& item);
nlohmann::json MenuClose();
nlohmann::json Zoom(double factor);
nlohmann::json Orbit(int yaw, int pitch);
nlohmann::json Pan(int dx, int dy);
nlohmann::json Projection(unsigned char perspective);
nlohmann::json WindowSize(int width, int height);
nlohmann::json Clock(double seconds);
nlohmann::json Snapshot();
nlohmann::json ZoomAt(double factor, int x, int y);
nlohmann::json Turntable(double yaw, double pitch);
nlohmann::json EditParameter(const std::string& name);
nlohmann::json ProjectionKeepingSize(unsigned char perspective);
nlohmann::json StandardView(const char* view);
nlohmann::json FitAll();
nlohmann::json Undo();
nlohmann::json Redo();
nlohmann::json CancelDrag();
nlohmann::json Entry(double value);
nlohmann::json EntryCancel();
} // namespace QORScenarioSteps

#endif
