// Every kind of mistake a scenario file can hold is refused the same way: exit status 2 and a message naming the
// file, the place and what was expected, never an abort, a crash or a silently misread value. Each row is a whole
// file played through the entry point the player's main calls, and from memory.

#include "QORScenarioFile.h"

#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
struct Refusal
{
  const char* Name;
  std::string File;    // the whole scenario file
  const char* Message; // part of the error
};

// A scenario whose one step is given; the translator gives the steps something to name.
std::string Step(const std::string& step)
{
  return R"({ "name": "refused", "steps": [
    { "do": "camera", "eye": [90, -120, 80], "target": [0, 0, 10], "up": [0, 0, 1] },
    { "do": "parameter", "name": "Offset", "kind": "length", "value": 40, "step": 1 },
    { "do": "translator", "name": "Push", "length": "Offset", "direction": [0, 0, 1] },
    )" + step +
         " ] }";
}

std::string Nested(int levels)
{
  return R"({ "steps": [], "comment": )" + std::string(levels, '[') + std::string(levels, ']') + "}";
}

const Refusal Refusals[] = {
  // The file and its top
  {"NotJson", "{ \"steps\": [ ", "not valid JSON"},
  {"NotAnObject", "[1, 2]", "an object with a \"steps\" array"},
  {"StepsNotAnArray", R"({ "steps": 3 })", "an object with a \"steps\" array"},
  {"NameNotAText", R"({ "name": 42, "steps": [] })", "\"name\" must be a string"},
  {"WindowNotAnObject", R"({ "window": [800, 600], "steps": [] })", "\"window\" is an object"},
  {"WindowSideNotANumber", R"({ "window": { "width": "wide" }, "steps": [] })",
   "\"width\" must be a whole number from 1 to 8192"},
  {"WindowSideTooLarge", R"({ "window": { "height": 8193 }, "steps": [] })",
   "\"height\" must be a whole number from 1 to 8192"},
  {"NestedTooDeep", Nested(100000), "nested deeper than 10 levels"},
  {"NestedOneTooDeep", Nested(10), "nested deeper than 10 levels"},
  // A step's shape
  {"StepNotAnObject", Step("42"), "step 4: a step is an object with a \"do\" name"},
  {"UnknownStep", Step(R"({ "do": "teleport" })"), "step 4: unknown step \"teleport\""},
  {"MissingRequiredField", Step(R"({ "do": "parameter", "kind": "angle" })"), "step 4: missing text \"name\""},
  {"FieldOfTheWrongType", Step(R"({ "do": "parameter", "name": "A", "value": "ten" })"),
   "\"value\" must be a finite number"},
  {"NumberBeyondDouble", Step(R"({ "do": "parameter", "name": "A", "value": 1e400 })"), "number overflow"},
  {"UnknownWord", Step(R"({ "do": "camera", "projection": "fisheye" })"), "projection is perspective or parallel"},
  // Numbers out of their type or range
  {"FlagBeyondInt", Step(R"({ "do": "rotator", "name": "R", "useAngle": 4294967296 })"),
   "\"useAngle\" must be true or false"},
  {"WholeNumberBeyondInt", Step(R"({ "do": "parameter", "name": "Offset", "contextLock": 4294967297 })"),
   "\"contextLock\" must be a whole number from -1 to 1"},
  {"CountBeyondInt", Step(R"({ "do": "assert", "received": 1e300 })"), "\"received\" must be a whole number from 0"},
  {"NegativeCount", Step(R"({ "do": "assert", "receivedAtLeast": -1 })"),
   "\"receivedAtLeast\" must be a whole number from 0"},
  {"FractionalCount", Step(R"({ "do": "drag", "from": [1, 1], "by": [5, 5], "steps": 2.5 })"),
   "\"steps\" must be a whole number from 1 to 1000"},
  {"TooManyTicks", Step(R"({ "do": "clock", "advance": 1, "ticks": 100001 })"), "1 to 100000 ticks"},
  {"PixelTooFar", Step(R"({ "do": "mouse", "action": "move", "x": 1e300, "y": 0 })"),
   "\"x\" is too far from the window"},
  {"ModifierMaskOutOfRange", Step(R"({ "do": "mouse", "action": "move", "x": 1, "y": 1, "modifiers": 8 })"),
   "\"modifiers\" as a mask is 0 to 7"},
  {"WindowResizedTooLarge", Step(R"({ "do": "camera", "width": 1e12 })"),
   "\"width\" must be a whole number from 1 to 8192"},
  {"ResolutionOutOfRange", Step(R"({ "do": "camera", "dpi": 0 })"), "dpi must be 1 to 10000"},
  {"UnknownMode", Step(R"({ "do": "assert", "last": { "mode": "Manipulat" } })"), "\"mode\" is BeginManipulate"},
  {"ModeNumberOutOfRange", Step(R"({ "do": "assert", "last": { "mode": 4294967298 } })"),
   "\"mode\" is BeginManipulate"},
  // Names that refer to nothing
  {"UnknownParameter", Step(R"({ "do": "rotator", "name": "R", "angle": "Missing" })"), "no parameter named Missing"},
  {"DuplicateManipulator", Step(R"({ "do": "translator", "name": "Push" })"),
   "a manipulator named Push exists already"},
  {"UnknownHandle", Step(R"({ "do": "mouse", "action": "press", "at": "Push.wheel" })"),
   "Push has no handle wheel (it has: length, invert, label, direction)"},
  {"UnknownMethod", Step(R"({ "do": "call", "manipulator": "Push", "method": "SetAngle", "args": [1] })"),
   "unknown method SetAngle of a translator"},
  {"CallArgumentOfTheWrongType",
   Step(R"({ "do": "call", "manipulator": "Push", "method": "SetLength", "args": [1, "yes"] })"),
   "SetLength argument 2 must be true or false"},
  // Unsafe or empty requests
  {"SnapshotOutsideTheFolder", Step(R"({ "do": "snapshot", "file": "../escape.png" })"),
   "a snapshot file is a plain name"},
  {"AssertionThatChecksNothing", Step(R"({ "do": "assert", "parameter": "Offset", "valeu": 3 })"),
   "the assertion checks nothing"},
};

class QORScenarioRefusal : public testing::TestWithParam<Refusal>
{
};

void PrintTo(const Refusal& row, std::ostream* out) { *out << row.Name; }

TEST_P(QORScenarioRefusal, ExitsTwoNamingTheFileThePlaceAndWhatWasExpected)
{
  const Refusal& row = GetParam();
  const std::string dir = std::string(QOR_BINARY_DIR) + "/tests/apps-out/refused";
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/" + row.Name + ".json";
  std::ofstream(path) << row.File;

  QORPlayOptions options;
  options.OutDir = dir + "/" + row.Name;
  QORPlayResult result;
  EXPECT_EQ(2, QORPlayScenarioFile(path, options, result));
  EXPECT_EQ(2, result.Status);
  EXPECT_NE(std::string::npos, result.Error.find(path)) << result.Error;
  EXPECT_NE(std::string::npos, result.Error.find(row.Message)) << result.Error;

  // The same text played from memory, as a fuzzing harness plays it, is refused alike.
  QORPlayResult fromMemory;
  EXPECT_EQ(2, QORPlayScenarioText(row.File, row.Name, QORPlayOptions(), fromMemory));
  EXPECT_EQ(0u, fromMemory.Error.find(row.Name)) << fromMemory.Error;
  EXPECT_NE(std::string::npos, fromMemory.Error.find(row.Message)) << fromMemory.Error;
}

INSTANTIATE_TEST_SUITE_P(EveryKindOfMistake, QORScenarioRefusal, testing::ValuesIn(Refusals),
                         [](const testing::TestParamInfo<Refusal>& row) { return std::string(row.param.Name); });

TEST(QORScenarioRefusal, AMissingFileIsRefused)
{
  QORPlayOptions options;
  QORPlayResult result;
  EXPECT_EQ(2, QORPlayScenarioFile(std::string(QOR_BINARY_DIR) + "/tests/apps-out/none.json", options, result));
  EXPECT_NE(std::string::npos, result.Error.find("cannot open")) << result.Error;
  EXPECT_FALSE(result.Played);
}

// The deepest nesting the format allows still plays: the limit refuses only what lies beyond it.
TEST(QORScenarioRefusal, NestingUpToTheLimitPlays)
{
  const std::string dir = std::string(QOR_BINARY_DIR) + "/tests/apps-out/refused";
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/deepest.json";
  std::ofstream(path) << Nested(9); // the file and nine arrays in its comment: ten levels
  QORPlayOptions options;
  QORPlayResult result;
  EXPECT_EQ(0, QORPlayScenarioFile(path, options, result)) << result.Error;
}
} // namespace
