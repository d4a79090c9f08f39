// Values typed at a handle: numbers with or without their unit, read into the parameter's unit, and the range.

#include "knowledge/QORTypedValue.h"

#include <gtest/gtest.h>
#include <cmath>
#include <string>

namespace
{
// An angle is held in degrees, a length in millimetres and a real has no unit; the expected
// numbers below are in those units.
const QORKnowledgeParm::Kind Angle = QORKnowledgeParm::Angle;
const QORKnowledgeParm::Kind Length = QORKnowledgeParm::Length;
const QORKnowledgeParm::Kind Real = QORKnowledgeParm::Real;
} // namespace

// Each row goes through Parse alone; a unit other than the parameter's own is converted, so "0.1m"
// typed for a length gives 100.
TEST(TypedValue, NumbersWithOrWithoutTheirUnitLandInTheParametersUnit)
{
  struct Row
  {
    const char* name;
    const char* text;
    QORKnowledgeParm::Kind kind;
    double expected;
  } rows[] = {
    {"bare angle", "45", Angle, 45.0},
    {"angle in deg", "45deg", Angle, 45.0},
    {"angle with the degree sign", "45\xC2\xB0", Angle, 45.0},
    {"spaces around the number and the unit", "  45 deg ", Angle, 45.0},
    {"unit in capitals", "45DEG", Angle, 45.0},
    {"angle in radians", "3.14159265358979 rad", Angle, 180.0},
    {"negative decimal", "-12.5", Angle, -12.5},
    {"explicit plus", "+7", Angle, 7.0},
    {"leading point", ".5deg", Angle, 0.5},
    {"trailing point", "5.", Angle, 5.0},
    {"exponent", "1.5e2", Length, 150.0},
    {"bare length", "10", Length, 10.0},
    {"length in mm", "10mm", Length, 10.0},
    {"length in cm", "1cm", Length, 10.0},
    {"length in m", "0.1m", Length, 100.0},
    {"length in inches", "1 in", Length, 25.4},
    {"metre in capitals", "2M", Length, 2000.0},
    {"plain real", "0.25", Real, 0.25},
    {"a typed -0 is 0", "-0", Real, 0.0},
  };
  for (const Row& r : rows)
  {
    SCOPED_TRACE(r.name);
    // No row expects -999, so a Parse that succeeds without writing the value fails the row.
    double value = -999.0;
    // Starts non-empty so that the check for "" proves a success clears an old message.
    std::string error = "stale";
    ASSERT_EQ(S_OK, QORTypedValue::Parse(r.text, r.kind, value, error)) << error;
    // The radian row needs the tolerance: its text stops at 14 decimals of pi, which puts the
    // result about 2e-13 degrees off 180.
    EXPECT_NEAR(r.expected, value, 1e-9);
    // -0.0 compares equal to 0.0, so the check above cannot tell them apart; the sign bit can.
    // -12.5 has the bit set too but is not zero, so it passes.
    EXPECT_FALSE(std::signbit(value) && value == 0.0);
    EXPECT_EQ("", error);
  }
}

TEST(TypedValue, WhatCannotBeReadSaysWhyAndLeavesTheValue)
{
  struct Row
  {
    const char* name;
    const char* text;
    QORKnowledgeParm::Kind kind;
    // Compared whole, quoted unit included. What follows the number counts as one unit: "0x10"
    // reads as 0 with unit 'x10'. 1e308 fits a double, but as metres it overflows once multiplied
    // by 1000.
    const char* error;
  } rows[] = {
    {"empty", "", Angle, "no value typed"},
    {"blank", "   ", Length, "no value typed"},
    {"words", "abc", Angle, "not a number"},
    {"unit alone", "deg", Angle, "not a number"},
    {"sign alone", "-", Angle, "not a number"},
    {"two numbers", "1.2.3", Length, "not a number"},
    {"two numbers apart", "12 13", Length, "not a number"},
    {"decimal comma", "12,5", Length, "not a number: decimals take a point, not a comma"},
    {"no infinity", "inf", Angle, "not a number"},
    {"no hexadecimal", "0x10", Real, "unknown unit 'x10'"},
    {"overflow", "1e999", Length, "number out of range"},
    {"overflow through the unit", "1e308 m", Length, "number out of range"},
    {"unknown unit", "45xx", Angle, "unknown unit 'xx'"},
    {"unit and more", "45 deg deg", Angle, "unknown unit 'deg deg'"},
    {"length in degrees", "10deg", Length, "a length cannot be given in degrees"},
    {"length with the degree sign", "10\xC2\xB0", Length, "a length cannot be given in degrees"},
    {"length in radians", "1rad", Length, "a length cannot be given in radians"},
    {"angle in millimetres", "45mm", Angle, "an angle cannot be given in millimetres"},
    {"angle in inches", "45in", Angle, "an angle cannot be given in inches"},
    {"real in centimetres", "2cm", Real, "a plain number cannot be given in centimetres"},
    {"real in degrees", "2deg", Real, "a plain number cannot be given in degrees"},
  };
  for (const Row& r : rows)
  {
    SCOPED_TRACE(r.name);
    // Must come back exactly as set, since a failed Parse may not write to it.
    double value = 42.0;
    std::string error;
    EXPECT_EQ(E_FAIL, QORTypedValue::Parse(r.text, r.kind, value, error));
    EXPECT_EQ(r.error, error);
    EXPECT_EQ(42.0, value);
  }
}

TEST(TypedValue, ClampToRangeHoldsTheValueAndSaysSo)
{
  // Given up by the Release at the end. The checks in between are EXPECTs, which carry on after a
  // failure, so that line is still reached.
  QORKnowledgeParm* p = new QORKnowledgeParm("Angle", Angle, 10.0);
  // Starts at 1, so the call without a range has to write the 0 itself.
  unsigned char clamped = 1;
  // No range: anything passes.
  EXPECT_EQ(1000.0, QORTypedValue::ClampToRange(*p, 1000.0, clamped));
  EXPECT_EQ(0, clamped);
  p->SetRange(-90.0, 90.0);
  struct Row
  {
    const char* name;
    // The bounds belong to the range: 90 stays 90 with the flag at 0, while 135 is held at 90 with
    // the flag at 1.
    double typed, held;
    unsigned char clamped;
  } rows[] = {
    {"inside", 45.0, 45.0, 0},
    {"on the bound", 90.0, 90.0, 0},
    {"above", 135.0, 90.0, 1},
    {"below", -200.0, -90.0, 1},
  };
  for (const Row& r : rows)
  {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.held, QORTypedValue::ClampToRange(*p, r.typed, clamped));
    EXPECT_EQ(r.clamped, clamped);
  }
  EXPECT_STREQ("deg", QORTypedValue::UnitOf(Angle));
  EXPECT_STREQ("mm", QORTypedValue::UnitOf(Length));
  EXPECT_STREQ("", QORTypedValue::UnitOf(Real));
  p->Release();
}
