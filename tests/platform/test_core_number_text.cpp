/*
 * Holds the number formatter to the C library: QORFormatGeneral must write the same characters as
 * printf's %g for the same value and precision. One helper produces the reference text, another
 * the text under test, and the sweeps compare the two over chosen awkward values, random values
 * and other rounding modes. The last test checks QORUnicodeString::BuildFromNum, which has to give
 * the same text whichever way a format string is handled.
 */
#include "base/QORNumberText.h"
#include "base/QORString.h"

#include <gtest/gtest.h>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace
{
// The reference text; the star takes the precision from the argument list. With at most 17 digits
// plus sign, point, leading zeros and exponent, 64 characters are ample.
std::string Printf(double value, int precision)
{
  char text[64];
  std::snprintf(text, sizeof text, "%.*g", precision, value);
  return text;
}

// Also checks on each call that the returned length matches the terminated text, so callers may
// rely on either.
std::string General(double value, int precision)
{
  char text[QORGeneralTextSize];
  const int length = QORFormatGeneral(value, precision, text);
  EXPECT_EQ(length, static_cast<int>(std::strlen(text))) << value;
  return text;
}

// Copying the bytes is the defined way to reinterpret bits; a pointer cast would break the
// aliasing rules.
double FromBits(std::uint64_t bits)
{
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// The precisions the labels use, and the edges of the direct conversion.
const int Precisions[] = {0, 1, 2, 3, 6, 10, 15, 16, 17};
} // namespace

TEST(CoreNumberText, AwkwardValuesReadAsPrintfWritesThem)
{
  const double inf = std::numeric_limits<double>::infinity();
  // Rounding can change the style as well as the digits: 999999.5 at precision 6 carries to
  // 1000000, which no longer fits six digits and reads 1e+06. Exact ties go to the even digit, so
  // 0.125 at precision 2 gives 0.12.
  const double values[] = {
    0.0,
    -0.0,
    1.0,
    -1.0,
    0.5,
    -0.5,
    0.25,
    0.125,
    0.375,
    2.5,
    1.5,
    -2.5,
    12.5,
    0.0625, // halves, exact ties
    1.0005,
    1.0015,
    2.675,
    1.005,
    0.0005,
    0.00015,
    125.0,
    1250.0,
    1.25e-5, // ties and near ties
    9.995,
    9.9995,
    99.95,
    999.5,
    0.99995,
    0.9999995,
    9.5,
    99999.95,
    999999.5,
    9999995.0, // rounding carries
    -9.995,
    -999999.5,
    0.09995,
    0.00009995,
    0.000099999995, // carries across styles
    1e-4,
    9.9999e-5,
    1e-5,
    0.0001234,
    123456.0,
    1234567.0,
    999999.0,
    1e6,
    1e15,
    1e16, // style boundaries
    1e21,
    1e22,
    1e23,
    1e-16,
    1e-17,
    1e-20,
    123456789012345678.0,
    0.1,
    0.2,
    0.3,
    1.0 / 3.0,
    2.0 / 3.0,
    3.14159265358979,
    -2.718281828459045,
    1.5e300,
    -1.5e-300,
    1e308,
    4.9e-324,
    2.2250738585072014e-308,
    std::numeric_limits<double>::max(),
    std::numeric_limits<double>::min(),
    std::numeric_limits<double>::denorm_min(),
    std::numeric_limits<double>::epsilon(),
    inf,
    -inf,
    std::numeric_limits<double>::quiet_NaN(),
    -std::numeric_limits<double>::quiet_NaN(),
    0.1 + 0.2,
    1.5 * 1.1,
    60.0,
    90.0,
    -45.0,
    1.5,
    0.866025403784439,
  };
  for (double v : values)
    for (int p : Precisions) EXPECT_EQ(Printf(v, p), General(v, p)) << "precision " << p << " of " << v;
}

TEST(CoreNumberText, RandomSweepReadsAsPrintfWritesIt)
{
  // The fixed seed makes a failing run repeatable.
  std::mt19937_64 random(20261224);
  std::uniform_int_distribution<int> decade(-25, 30);
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  std::uniform_int_distribution<int> precision(1, 17);
  std::uniform_int_distribution<long long> count(-2000000, 2000000);
  for (int i = 0; i < 200000; ++i)
  {
    // Any bit pattern (non-finite, subnormal, huge), a value over the decades, a decimal of few digits such as
    // a length typed in or a drag's stepped value, and the exact ties and near ties of the shown digits.
    const double any = FromBits(random());
    const double spread = mantissa(random) * std::pow(10.0, decade(random)) * ((i & 1) ? -1.0 : 1.0);
    // Whole thousandths from -2000 to 2000.
    const double decimal = static_cast<double>(count(random)) / 1000.0;
    // An odd multiple of 1/2048 is exact in binary and its decimal form ends in 5, so dropping
    // just that last digit is a true tie.
    const double tie = (static_cast<double>(count(random)) + 0.5) / 1024.0;
    // One representable step off the tie, towards zero or towards 1e300 by turns, so the rounding
    // must look at the whole value and not at a shortened one.
    const double nearTie = std::nextafter(tie, (i & 2) ? 0.0 : 1e300);
    for (double v : {any, spread, decimal, tie, nearTie})
    {
      // ASSERT stops at the first mismatch instead of flooding the log from three million
      // comparisons; hexfloat prints the exact value to reproduce it.
      for (int p : {3, 6, precision(random)})
        ASSERT_EQ(Printf(v, p), General(v, p)) << "precision " << p << " of " << std::hexfloat << v;
    }
  }
}

TEST(CoreNumberText, OtherRoundingModesAndBadPrecisions)
{
  // printf follows the rounding mode: the text must too.
  const int modes[] = {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};
  // The rounding mode belongs to the thread and would leak into later tests, so it is put back at
  // the end.
  const int saved = std::fegetround();
  for (int mode : modes)
  {
    ASSERT_EQ(0, std::fesetround(mode));
    for (double v : {1.23456789, -1.23456789, 9.9999999, 0.1})
    {
      const std::string expected = Printf(v, 3);
      const std::string got = General(v, 3);
      // Both texts are made under the tested mode, but the comparison runs in the saved one, since
      // a failure message formats numbers too. The mode is set again for the next value.
      std::fesetround(saved);
      EXPECT_EQ(expected, got) << "mode " << mode << " of " << v;
      std::fesetround(mode);
    }
  }
  std::fesetround(saved);

  // Starts non-empty so that the check below proves a refused precision leaves an empty string.
  // Precisions 0 to 17 are accepted; -1 and 18 are the first ones outside.
  char text[QORGeneralTextSize] = "x";
  EXPECT_EQ(-1, QORFormatGeneral(1.0, -1, text));
  EXPECT_STREQ("", text);
  EXPECT_EQ(-1, QORFormatGeneral(1.0, 18, text));
  EXPECT_EQ(-1, QORFormatGeneral(1.0, 3, nullptr));
}

TEST(CoreNumberText, BuildFromNumTakesTheDirectRoadForGeneralFormats)
{
  // The same text as the printf road for the formats it takes, and that road still for the others.
  struct
  {
    double value;
    const char* format;
    // A missing precision means 6, and "%.g" means 0, which counts as 1. Width and surrounding
    // characters must survive: "%8.3g" pads 12.3 with four blanks to eight characters.
    const char* text;
  } cases[] = {
    {12.3456, "%.3g", "12.3"},        {-0.0, "%.3g", "-0"},  {0.125, "%.2g", "0.12"}, {1.5, "%g", "1.5"},
    {1234567.0, "%g", "1.23457e+06"}, {0.5, "%.g", "0.5"},   {0.25, "%.0g", "0.2"},   {12.3456, "%.3G", "12.3"},
    {12.3456, "%8.3g", "    12.3"},   {2.0, "%.2f", "2.00"}, {1.0, "%.3gx", "1x"},    {1.0, "x%.3g", "x1"},
  };
  for (const auto& c : cases) EXPECT_EQ(QORUnicodeString().BuildFromNum(c.value, c.format), c.text) << c.format;
  QORUnicodeString reused;
  reused.BuildFromNum(1.0 / 3.0, "%.3g");
  // A second call on the same string must replace the earlier text, not append to it.
  EXPECT_EQ(reused.BuildFromNum(-2.5e-7, "%.3g"), "-2.5e-07");
}
