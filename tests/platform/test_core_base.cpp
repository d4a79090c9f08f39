/*
 * Checks the string and collection classes on their own, without a session or a viewer. The string
 * tests turn numbers into text, join strings and feed in ill-formed UTF-8, then compare the stored
 * bytes. The collection tests insert, find and remove by positions that start at 1, where a result
 * of 0 means not found or refused. Each test builds its own objects, so they share no state and
 * can run in any order.
 */
#include "base/QORCollections.h"
#include "base/QORString.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

TEST(CoreStrings, BuildFromNumFormats)
{
  struct
  {
    double value;
    const char* format;
    const char* text;
  } reals[] = {
    {12.3456, "%.3g", "12.3"},
    {0.0001234, "%.3g", "0.000123"},
    {1234567.0, "%.3g", "1.23e+06"},
    {-0.5, "%.3g", "-0.5"},
    {2.0, "%.2f", "2.00"},
    {std::numeric_limits<double>::infinity(), "%.3g", "inf"},
    {1.0, "%d", ""},     // a format for another type gives nothing
    {1.0, "%.3g%s", ""}, // a second conversion would read a missing argument
    {1.0, "%*g", ""},
    {1.0, nullptr, ""},
  };
  for (const auto& c : reals)
    EXPECT_EQ(QORUnicodeString().BuildFromNum(c.value, c.format), c.text) << (c.format ? c.format : "null");
  // Text around the conversion is kept and %% gives a plain percent sign, so 5 with "%%%d" becomes
  // "%5". A conversion for a type other than int, even the wider %ld, gives an empty string.
  struct
  {
    int value;
    const char* format;
    const char* text;
  } ints[] = {
    {3, "%d", "3"},     {-42, "%d", "-42"}, {7, "frame%d.png", "frame7.png"},
    {5, "%03d", "005"}, {5, "%%%d", "%5"},  {5, "%s", ""},
    {5, "%ld", ""},     {5, "%g", ""},
  };
  for (const auto& c : ints) EXPECT_EQ(QORUnicodeString().BuildFromNum(c.value, c.format), c.text) << c.format;
  EXPECT_EQ(QORUnicodeString().BuildFromNum(4), "4");
  EXPECT_EQ(QORUnicodeString().BuildFromNum(0.25), "0.25");
}

TEST(CoreStrings, ConcatenationAppendAndComparison)
{
  QORUnicodeString label("Angle");
  QORUnicodeString text = label + QORUnicodeString(" = ");
  text.Append(QORUnicodeString("30deg"));
  EXPECT_EQ(text, "Angle = 30deg");
  EXPECT_NE(text, "");
  EXPECT_EQ(QORUnicodeString(), "");
  // A null pointer builds an empty string. The cast picks the constructor, since a bare nullptr
  // could fit several.
  EXPECT_EQ(QORUnicodeString(static_cast<const char*>(nullptr)), "");
  QORString s("I_Anim");
  s.Append(QORString("1.png"));
  EXPECT_EQ(s, "I_Anim1.png");
  EXPECT_EQ(QORUnicodeString(s), "I_Anim1.png");
  EXPECT_TRUE(QORString().IsNull());
  EXPECT_EQ(QORString(static_cast<const char*>(nullptr)), "");
}

TEST(CoreStrings, IllFormedUtf8BecomesReplacementCharacters)
{
  const std::string fffd = "\xEF\xBF\xBD";
  // Each byte that belongs to no well-formed sequence becomes one replacement character: the two
  // bytes left of a cut three-byte sequence give two, the four of a value past the Unicode range
  // give four. Valid text around them is kept.
  struct
  {
    const char* given;
    std::string kept;
  } cases[] = {
    {"30 deg", "30 deg"},
    {"30\xC2\xB0", "30\xC2\xB0"},                    // a two-byte degree sign is kept
    {"\xF0\x9F\x99\x82!", "\xF0\x9F\x99\x82!"},      // and a four-byte sequence
    {"30\xB0", "30" + fffd},                         // Latin-1 degree sign
    {"a\xE2\x82", "a" + fffd + fffd},                // cut short at the end
    {"\xC0\x80x", fffd + fffd + "x"},                // overlong
    {"\xED\xA0\x80", fffd + fffd + fffd},            // surrogate
    {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd}, // past U+10FFFF
    {"\xFF", fffd},
  };
  for (const auto& c : cases)
  {
    // Three ways in, from a char pointer, a std::string and a QORString, must all repair the text
    // alike.
    EXPECT_EQ(c.kept, QORUnicodeString(c.given).Std()) << c.given;
    EXPECT_EQ(c.kept, QORUnicodeString(std::string(c.given)).Std()) << c.given;
    EXPECT_EQ(c.kept, QORUnicodeString(QORString(c.given)).Std()) << c.given;
  }
  EXPECT_EQ("1.5" + fffd, QORUnicodeString().BuildFromNum(1.5, "%g\xB0").Std()) << "text around the number too";
}

TEST(CoreCollections, PositionsCountFromOne)
{
  QORRawCollint c;
  EXPECT_EQ(c.Append(10), 1);
  c.Append(20);
  c.Append(30);
  EXPECT_EQ(c[1], 10);
  EXPECT_EQ(c[3], 30);
  EXPECT_EQ(c.Locate(20), 2);
  EXPECT_EQ(c.Locate(99), 0);
  // Returns the new size: the list is now 5, 10, 20, 30. Position 6 below would leave a gap after
  // those four, so it is refused with 0.
  EXPECT_EQ(c.InsertAt(1, 5), 4);
  EXPECT_EQ(c[1], 5);
  EXPECT_EQ(c.InsertAt(6, 1), 0);
  EXPECT_EQ(c.RemoveValue(20), 3);
  EXPECT_EQ(c.Size(), 3);
  // Out of range reads the neutral value and writes land nowhere.
  EXPECT_EQ(c[0], 0);
  EXPECT_EQ(c[4], 0);
  c[0] = 77;
  c[9] = 77;
  EXPECT_EQ(c.Locate(77), 0);
  // Asks for ten values from position 2 of 5, 10, 30, but just two are there; the count is cut to
  // fit and the number really removed comes back.
  EXPECT_EQ(c.RemovePosition(2, 10u), 2);
  EXPECT_EQ(c.Size(), 1);
  c.RemoveAll(QORCollec::ReleaseAllocation);
  EXPECT_EQ(c.Size(), 0);
  EXPECT_EQ(c.RemovePosition(1, 1u), 0);
}

TEST(CoreCollections, PointerListsAndCommandList)
{
  int a = 0, b = 0;
  QORRawCollPV pv;
  pv.Append(&a);
  pv.Append(&b);
  EXPECT_EQ(pv[2], &b);
  EXPECT_EQ(pv[3], nullptr);
  QORRawCollPV copy;
  copy.Append(pv);
  EXPECT_TRUE(copy == pv);

  QORListPtrQORCommand list;
  // Not a real command, just an address to store. This works because the list keeps and compares
  // pointers without following them.
  QORCommand* fake = reinterpret_cast<QORCommand*>(&a);
  list.Append(fake);
  list.Append(nullptr);
  EXPECT_EQ(list.Size(), 2);
  EXPECT_EQ(list[1], fake);
  list.Set(1, nullptr);
  // Set does not grow the list: position 5 of a list of two is ignored, so fake is found nowhere
  // afterwards.
  list.Set(5, fake);
  EXPECT_EQ(list[1], nullptr);
  EXPECT_EQ(list.Locate(fake), 0);
  list.RemoveAll(QORCollec::ReleaseAllocation);
  EXPECT_EQ(list.Size(), 0);
}
