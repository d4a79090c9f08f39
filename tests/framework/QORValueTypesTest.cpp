/*
 * Checks the library's small types through their public calls: a colour, a list of pointers, the
 * manipulator notifications, the metaclasses and the module marker. The tests share no fixture,
 * and most run a local table of inputs and expected answers through one loop. The notification
 * kinds have a table of their own, which pairs a class name with the function that hands out its
 * prototype; fresh notifications are made from those prototypes. The list is driven with made-up
 * addresses, so it passes only if it never follows a pointer.
 */
#include "QORListPtrQORSurfacicManipulator.h"
#include "QORSurfacicColor.h"
#include "QORSurfacicManipulator.h"
#include "QORSurfacicManipulatorNotification.h"
#include "QORSurfacicManipulatorsExport.h"

#include <gtest/gtest.h>
#include <cstring>
#include <type_traits>

TEST(QORSurfacicColor, PacksRGBAAndKeepsPaletteIndex)
{
  struct Case
  {
    QORSurfacicColor color;
    // A colour made from components answers index 255. A palette index is kept whole, not cut to a
    // byte: 300 stays 300 and does not become 44.
    unsigned int index;
    // Red is the highest byte and alpha the lowest, so 0x12, 0x34, 0x56, 0x78 pack to 0x12345678.
    // The palette colours here answer opaque black, 0x000000FF, whatever their index.
    unsigned int rgba;
  } cases[] = {
    {QORSurfacicColor(255, 0, 0, 255), 255u, 0xFF0000FFu},
    {QORSurfacicColor(0x12, 0x34, 0x56, 0x78), 255u, 0x12345678u},
    {QORSurfacicColor(241u), 241u, 0x000000FFu},
    {QORSurfacicColor(300u), 300u, 0x000000FFu},
  };
  for (const Case& c : cases)
  {
    // std::hex comes after the index, so the index prints in decimal and the RGBA in hexadecimal.
    SCOPED_TRACE(testing::Message() << "index " << c.index << ", RGBA " << std::hex << c.rgba);
    EXPECT_EQ(c.color.ColorIndex(), c.index);
    EXPECT_EQ(c.color.RGBA(), c.rgba);
  }
}

TEST(QORSurfacicColor, DiffersWhenEitherMemberDiffers)
{
  QORSurfacicColor palette(241u);
  QORSurfacicColor explicitRed(255, 0, 0, 255);
  // Starts with both members unlike the palette's, so an assignment that missed the index or the
  // RGBA would show below.
  QORSurfacicColor copied = explicitRed;
  copied = palette; // assignment copies both members
  EXPECT_EQ(palette != QORSurfacicColor(241u), 0);
  EXPECT_EQ(copied != palette, 0);
  // Palette colours 241 and 300 pack to the same RGBA in the table above, so the index has to
  // count in the comparison.
  EXPECT_EQ(palette != QORSurfacicColor(248u), 1);
  // Same index 255 as a palette pick would give, other RGBA: still a different colour.
  EXPECT_EQ(QORSurfacicColor(255u) != QORSurfacicColor(1, 2, 3, 255), 1);
}

TEST(QORListPtrQORSurfacicManipulator, CountsFromOneAndNeverOwns)
{
  // Any address will do: the list only stores and compares pointers.
  QORSurfacicManipulator* a = reinterpret_cast<QORSurfacicManipulator*>(0x1000);
  QORSurfacicManipulator* b = reinterpret_cast<QORSurfacicManipulator*>(0x2000);
  QORSurfacicManipulator* c = reinterpret_cast<QORSurfacicManipulator*>(0x3000);
  QORListPtrQORSurfacicManipulator list;
  EXPECT_EQ(list.Append(a), 1);
  EXPECT_EQ(list.Append(b), 2);
  // The answer is the new size, not the position: c goes in at 1 and pushes the others back,
  // giving c, a, b.
  EXPECT_EQ(list.InsertAt(1, c), 3);
  EXPECT_EQ(list[1], c);
  EXPECT_EQ(list.Locate(a, 1), 2);
  // The second argument is where the search starts, and 0 means not found: a stands at 2, before
  // the start at 3.
  EXPECT_EQ(list.Locate(a, 3), 0);

  // Replaces b, so the list is now c, a, a.
  list[3] = a; // written through the typed reference
  EXPECT_EQ(list.Locate(a, 3), 3);
  list[9] = c; // out of range writes nothing
  EXPECT_EQ(list.Size(), 3);
  // The cast picks the const overload, which answers null for a position out of range.
  EXPECT_EQ(static_cast<const QORListPtrQORSurfacicManipulator&>(list)[9], nullptr);

  QORListPtrQORSurfacicManipulator copy(list);
  EXPECT_EQ(copy == list, 1);
  // Assigned to itself through another name, as a caller's alias would.
  const QORListPtrQORSurfacicManipulator& same = copy;
  // An assignment that emptied its target before reading the source would lose all three elements
  // here.
  copy = same;
  EXPECT_EQ(copy.Size(), 3);
  EXPECT_EQ(copy.RemoveValue(c), 1);
  EXPECT_EQ(copy != list, 1);
  // With c gone the copy is a, a; appending the whole list makes a, a, c, a, a.
  copy.Append(list);
  EXPECT_EQ(copy.Size(), 5);
  // The count is clipped to what is there and the number removed comes back: ten are asked for
  // from position 2, and four of the five go.
  EXPECT_EQ(copy.RemovePosition(2, 10u), 4);
  copy.RemovePosition(1);
  EXPECT_EQ(copy.Size(), 0);
  list.RemoveAll();
  EXPECT_EQ(list.Size(), 0);
}

TEST(QORSurfacicManipulatorNotification, ConvertsIntegersToModes)
{
  typedef QORSurfacicManipulatorNotification N;
  struct Case
  {
    int value;
    // 4 and 5 come back as the same number, while 7, 8 and negative values fall to UnknownMode.
    // The lowest int is written as a subtraction because 2147483648 does not fit in an int.
    N::ManipulationMode mode;
  } cases[] = {
    {0, N::BeginManipulate},
    {1, N::Manipulate},
    {2, N::EndManipulate},
    {3, N::Edit},
    {4, static_cast<N::ManipulationMode>(4)},
    {5, static_cast<N::ManipulationMode>(5)},
    {6, N::ValueChange},
    {7, N::UnknownMode},
    {8, N::UnknownMode},
    {-1, N::UnknownMode},
    {-2147483647 - 1, N::UnknownMode},
  };
  for (const Case& c : cases) EXPECT_EQ(N::ConvertIntToManipulationMode(c.value), c.mode) << c.value;
}

namespace
{
struct Kind
{
  const char* Name;
  QORSurfacicManipulatorNotification* (*Prototype)();
};
// A kind is covered by the test below only if it has a row here. A row whose name and function do
// not match fails on IsA.
const Kind Kinds[] = {
  {"QORSurfacicManipulatorNotification_Rotator_AngleManipID", QORSurfacicNotificationPrototypes::RotatorAngle},
  {"QORSurfacicManipulatorNotification_Rotator_InvertManipID", QORSurfacicNotificationPrototypes::RotatorInvert},
  {"QORSurfacicManipulatorNotification_Rotator_AngleLabelManipID",
   QORSurfacicNotificationPrototypes::RotatorAngleLabel},
  {"QORSurfacicManipulatorNotification_Translator_LengthManipID", QORSurfacicNotificationPrototypes::TranslatorLength},
  {"QORSurfacicManipulatorNotification_Translator_InvertManipID", QORSurfacicNotificationPrototypes::TranslatorInvert},
  {"QORSurfacicManipulatorNotification_Translator_LengthLabelManipID",
   QORSurfacicNotificationPrototypes::TranslatorLengthLabel},
  {"QORSurfacicManipulatorNotification_Translator_Angle3DManipID",
   QORSurfacicNotificationPrototypes::TranslatorAngle3D},
};
} // namespace

TEST(QORSurfacicManipulatorNotification, PrototypesMakeFreshNotificationsOfTheirOwnKind)
{
  for (const Kind& kind : Kinds)
  {
    // The prototype is shared and is not released here; asking again must give the same pointer.
    QORSurfacicManipulatorNotification* prototype = kind.Prototype();
    ASSERT_NE(prototype, nullptr) << kind.Name;
    EXPECT_EQ(prototype, kind.Prototype()) << "one prototype per kind";
    EXPECT_STREQ(prototype->IsA(), kind.Name);
    EXPECT_EQ(prototype->GetLifetime(), 0) << "prototypes are long-lived";

    // Unlike the prototype, this object belongs to the caller, which releases it at the end of the
    // round.
    QORSurfacicManipulatorNotification* fresh = prototype->CreateSameKind();
    ASSERT_NE(fresh, nullptr);
    EXPECT_STREQ(fresh->IsA(), kind.Name);
    EXPECT_EQ(fresh->GetLifetime(), -1);
    EXPECT_EQ(fresh->GetMode(), QORSurfacicManipulatorNotification::UnknownMode);
    EXPECT_EQ(fresh->GetCtrlIsPressed(), 0);
    EXPECT_TRUE(fresh->IsAKindOf("QORSurfacicManipulatorNotification"));
    EXPECT_TRUE(fresh->IsAKindOf(QORNotification::ClassName()));
    // Checks each kind against all seven, so a kind may answer only to its own name and not to a
    // sibling's. The != 0 turns the answer into a bool to compare with the strcmp result.
    for (const Kind& other : Kinds)
      EXPECT_EQ(fresh->IsAKindOf(other.Name) != 0, std::strcmp(other.Name, kind.Name) == 0)
        << kind.Name << " / " << other.Name;
    fresh->Release();
  }
}

TEST(QORSurfacicManipulatorNotification, CopyAndAssignmentKeepModeAndControl)
{
  QORSurfacicManipulatorNotification_Translator_LengthManipID source(0);
  source.SetMode(QORSurfacicManipulatorNotification::Edit);
  // 4 rather than 1 shows that the value is kept as given, not reduced to a flag.
  source.SetCtrlIsPressed(4);
  QORSurfacicManipulatorNotification_Translator_LengthManipID copy(source);
  EXPECT_EQ(copy.GetMode(), QORSurfacicManipulatorNotification::Edit);
  EXPECT_EQ(copy.GetCtrlIsPressed(), 4);

  QORSurfacicManipulatorNotification_Translator_LengthManipID assigned(1);
  assigned = source;
  EXPECT_EQ(assigned.GetMode(), QORSurfacicManipulatorNotification::Edit);
  EXPECT_EQ(assigned.GetCtrlIsPressed(), 4);
}

TEST(QORSurfacicMetaclasses, RegisterUnderTheLibraryWithTheirParents)
{
  struct Case
  {
    const QORMetaClass* meta;
    const char* name;
    const char* parent;
  } cases[] = {
    {QORSurfacicManipulator::MetaObject(), "QORSurfacicManipulator", "QORCommand"},
    {QORSurfacicManipulatorNotification::MetaObject(), "QORSurfacicManipulatorNotification", "QORNotification"},
    {QORSurfacicManipulatorNotification_Rotator_AngleManipID::MetaObject(),
     "QORSurfacicManipulatorNotification_Rotator_AngleManipID", "QORSurfacicManipulatorNotification"},
    {QORSurfacicManipulatorNotification_Translator_Angle3DManipID::MetaObject(),
     "QORSurfacicManipulatorNotification_Translator_Angle3DManipID", "QORSurfacicManipulatorNotification"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.meta, nullptr);
    EXPECT_STREQ(c.meta->GetClassName(), c.name);
    EXPECT_STREQ(c.meta->GetLibraryName(), "QORSurfacicManipulators");
    // Must stop the test on null, since the next line reads the parent's name through this
    // pointer.
    ASSERT_NE(c.meta->GetParent(), nullptr);
    EXPECT_STREQ(c.meta->GetParent()->GetClassName(), c.parent);
  }
  EXPECT_STREQ(QORSurfacicManipulator::ClassName(), "QORSurfacicManipulator");
  EXPECT_EQ(QORSurfacicManipulator::ClassId(), QORSurfacicManipulator::MetaObject()->GetClassId());
  // Null is the expected answer: these classes cannot be made this way. Notifications come from a
  // prototype's CreateSameKind instead.
  EXPECT_EQ(QORSurfacicManipulator::CreateItself(), nullptr);
  EXPECT_EQ(QORSurfacicManipulatorNotification_Rotator_InvertManipID::CreateItself(), nullptr);
  // The value types offer it too, the colour without becoming polymorphic.
  EXPECT_EQ(QORSurfacicColor::CreateItself(), nullptr);
  EXPECT_EQ(QORListPtrQORSurfacicManipulator::CreateItself(), nullptr);
  // Checked when compiling: a virtual function added to the colour would break the build here.
  static_assert(!std::is_polymorphic<QORSurfacicColor>::value, "the colour stays a plain value");
}

// The module loader looks for this function by a name that ends in the library's own, and refuses
// a library that lacks it.
TEST(QORSurfacicModule, MarkerAnswersOne) { EXPECT_EQ(FENWORTH_ZUB2_INTERNAL_QORSurfacicManipulators(), 1); }
