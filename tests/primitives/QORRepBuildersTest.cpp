/*
 * Builds arrows, handles, labels and coordinate boxes through the representation builders, then
 * checks what comes out as primitives, attribute sets, bounding spheres or recorded render calls.
 * A builder takes its slot by reference: an empty slot receives a new representation, and a filled
 * one is normally changed in place, so many tests build twice into one slot and compare pointers.
 * The slots live in holders that destroy their content when a test ends. Handle and label
 * positions depend on the viewpoint that the base fixture sets up, so the session has to exist
 * before they are built. The palette is shared by the whole process, so a test that changes an
 * entry puts it back.
 */
#include "primitives/QORPrimitivesTestKit.h"

#include "primitives/QORSurfacic3DRotatorArrowGP.h"
#include "primitives/QORSurfacic3DRotatorPointGP.h"
#include "primitives/QORSurfacic3DRotatorTextGP.h"
#include "primitives/QORSurfacic3DTranslatorArrowGP.h"
#include "primitives/QORSurfacic3DTranslatorPointGP.h"
#include "primitives/QORSurfacic3DTranslatorTextGP.h"
#include "primitives/QORSurfacicRepBuilders.h"
#include "primitives/QORSurfacicScreenScale.h"

#include <set>
#include <string>
#include <vector>

namespace
{
const QORMathLine ZAxis(QORMathPoint(0, 0, 0), QORMathVector(0, 0, 1));
const unsigned char Yes = 1, No = 0;

// Answers null for an empty slot as well as for another kind of representation, so
// ASSERT_TRUE(Custom(rep)) checks both at once. Callers that dereference the result directly need
// a slot already known to hold a custom representation.
QOR3DCustomRep* Custom(QOR3DRep* rep)
{
  return (rep && rep->IsAKindOf(QOR3DCustomRep::ClassName())) ? static_cast<QOR3DCustomRep*>(rep) : nullptr;
}

QORGraphicAttributeSet AttributesAt(QOR3DRep* rep, int index)
{
  // The set is passed by reference to be filled in. The EXPECT below does not stop the test, so a
  // bad index is reported and the caller's comparison still runs.
  QORGraphicAttributeSet set(0, 0);
  EXPECT_EQ(S_OK, Custom(rep)->GetGraphicAttributeSet(index, set));
  return set;
}

// Releases what a test built, as the manipulator's model object would.
struct RepHolder
{
  // Has to start null, because the builders read the slot to decide between creating and
  // rebuilding. The holder owns what ends up here, so pass holders by reference: a copy would
  // destroy the same representation twice.
  QOR3DRep* Rep = nullptr;
  ~RepHolder()
  {
    if (Rep) QORRep::Destroy(Rep);
  }
};
} // namespace

// Adds nothing to the base fixture except a suite name. Each test starts with a fresh 800 by 600
// session, in perspective, the eye 100 units from the model origin.
class RepBuildersTest : public QORPrimitivesTest
{
};

namespace
{
// The attribute set an arrow representation of colour gives its copy of drawing mode.
QORGraphicAttributeSet ArrowModeAttributes(int mode, const QORSurfacicColor& colour)
{
  // The set is returned by value, so it outlives the representation that the holder destroys on
  // return. A translator arrow stands in for both kinds; ArrowCopiesAreReplacedInPlace checks that
  // a rotator arrow has equal sets.
  RepHolder holder;
  BuildTranslatorArrowRep(QORMathPoint(), QORMathVector(1, 0, 0), 30.0, Yes, Yes, No, colour, holder.Rep);
  return AttributesAt(holder.Rep, mode);
}

unsigned int PaletteRGBA(unsigned int index, unsigned int alpha)
{
  // Packs red into the top byte and alpha into the lowest: entry (10, 20, 30) with alpha 20 gives
  // 0x0A141E14. An index past the palette is expected to give black, which leaves just the alpha.
  int red = 0, green = 0, blue = 0;
  QORColorMap().GetColor(index, red, green, blue);
  return (static_cast<unsigned int>(red) << 24) | (static_cast<unsigned int>(green) << 16) |
         (static_cast<unsigned int>(blue) << 8) | alpha;
}
} // namespace

TEST_F(RepBuildersTest, AttributeSetOfEachArrowMode)
{
  // The top byte of the flags is the colour index, 241 being 0xF1, while the translucent mode 1
  // has 0xFF there and carries its colour in the RGBA word instead. The line style occupies the
  // six bits from bit 18 up: 0x180000 shifted right by 18 is the 6 expected for modes 3 and 5, and
  // 0x0C0000 is the 3 of mode 4.
  struct Case
  {
    int mode;
    unsigned int flags, rgba;
    unsigned int lineStyle;
  } cases[] = {
    {0, 0xF1040420u, 255u, 1}, {1, 0xFF040480u, PaletteRGBA(241u, 20u), 1},
    {2, 0xF1040410u, 255u, 1}, {3, 0xF1180400u, 255u, 6},
    {4, 0xF10C0410u, 255u, 3}, {5, 0xF1180400u, 255u, 6},
  };
  for (const Case& c : cases)
  {
    const QORGraphicAttributeSet set = ArrowModeAttributes(c.mode, QORSurfacicColor(241u));
    EXPECT_EQ(c.flags, set.GetFlags()) << "mode " << c.mode;
    EXPECT_EQ(c.rgba, set.GetRGBA()) << "mode " << c.mode;
    EXPECT_EQ(c.lineStyle, set.GetLineStyle()) << "mode " << c.mode;
  }
}

TEST_F(RepBuildersTest, ColourRule)
{
  // Four outcomes are covered. An index that fits is kept, with RGBA left at 255; one beyond the
  // byte, such as 300, becomes 253; an explicit RGBA colour sets the byte to 255 and passes its
  // own four bytes on. Mode 1 sets the byte to 255 whatever the colour and uses a palette colour
  // with alpha 20.
  struct Case
  {
    QORSurfacicColor colour;
    int mode;
    unsigned int colourByte, rgba;
  } cases[] = {
    {QORSurfacicColor(300u), 0, 253u, 255u},
    {QORSurfacicColor(300u), 2, 253u, 255u},
    {QORSurfacicColor(248u), 3, 248u, 255u},
    {QORSurfacicColor(0x11, 0x22, 0x33, 0x44), 0, 255u, 0x11223344u},
    {QORSurfacicColor(0x11, 0x22, 0x33, 0x44), 4, 255u, 0x11223344u},
    // The translucent copy takes the palette entry of the index, even for an explicit RGBA colour.
    {QORSurfacicColor(10, 20, 30, 200), 1, 255u, PaletteRGBA(255u, 20u)},
    {QORSurfacicColor(248u), 1, 255u, PaletteRGBA(248u, 20u)},
    // Outside the palette the map answers black.
    {QORSurfacicColor(300u), 1, 255u, 0x00000014u},
  };
  for (const Case& c : cases)
  {
    const QORGraphicAttributeSet set = ArrowModeAttributes(c.mode, c.colour);
    EXPECT_EQ(c.colourByte, set.GetColorIndex()) << "index " << c.colour.ColorIndex() << " mode " << c.mode;
    EXPECT_EQ(c.rgba, set.GetRGBA()) << "index " << c.colour.ColorIndex() << " mode " << c.mode;
  }
}

TEST_F(RepBuildersTest, TranslucentCopyTakesThePaletteEntryOfItsIndex)
{
  // A session whose palette entry 200 is (10, 20, 30): the second head copy carries exactly those bytes.
  ASSERT_EQ(S_OK, QORColorMap::SetPaletteEntry(200u, 10, 20, 30));
  // The attributes are copied out before the palette is reset, so the check below sees the bytes
  // taken at build time: 10, 20, 30 and alpha 20 are 0A, 14, 1E and 14 in hexadecimal.
  const QORGraphicAttributeSet set = ArrowModeAttributes(1, QORSurfacicColor(200u));
  QORColorMap::ResetPalette();
  EXPECT_EQ(0x0A141E14u, set.GetRGBA());

  // Rebuilt in place in the same colour, before and after the entry changes: the copy follows the palette.
  RepHolder arrow;
  for (int build = 0; build < 3; ++build)
  {
    // Build 0 creates the representation, build 1 repeats it unchanged, and build 2 follows the
    // palette change. The colour index is 200 throughout, so a rebuild that skipped the attributes
    // because the index had not changed would keep the old bytes and fail here.
    if (build == 2)
    {
      ASSERT_EQ(S_OK, QORColorMap::SetPaletteEntry(200u, 40, 50, 60));
    }
    BuildTranslatorArrowRep(QORMathPoint(), QORMathVector(1, 0, 0), 30.0, Yes, Yes, No, QORSurfacicColor(200u),
                            arrow.Rep);
  }
  // Resetting before the read shows that a built copy stores its colour: it still answers 40, 50,
  // 60 (28, 32, 3C) although the palette entry has gone back.
  QORColorMap::ResetPalette();
  EXPECT_EQ(0x28323C14u, AttributesAt(arrow.Rep, 1).GetRGBA());
  // Both calls are one step out of range: 256 is the first index past the palette, and 256 is the
  // first component value that does not fit a byte.
  EXPECT_EQ(E_FAIL, QORColorMap::SetPaletteEntry(256u, 0, 0, 0));
  EXPECT_EQ(E_FAIL, QORColorMap::SetPaletteEntry(1u, 0, 256, 0));
}

TEST_F(RepBuildersTest, ArrowCopiesAreReplacedInPlace)
{
  RepHolder rotator, translator;
  BuildRotatorArrowRep(QORMathPoint(10, 0, 0), ZAxis, 1.0, Yes, No, QORSurfacicColor(241u), rotator.Rep);
  BuildTranslatorArrowRep(QORMathPoint(), QORMathVector(1, 0, 0), 30.0, Yes, Yes, No, QORSurfacicColor(241u),
                          translator.Rep);
  ASSERT_TRUE(Custom(rotator.Rep));
  ASSERT_TRUE(Custom(translator.Rep));
  // The addresses are kept to tell a rebuild from a replacement. A viewer or model object that
  // holds the representation would be left with a stale pointer if a rebuild put a new one in the
  // slot.
  QOR3DRep* const firstRotator = rotator.Rep;
  QOR3DRep* const firstTranslator = translator.Rep;

  BuildRotatorArrowRep(QORMathPoint(10, 0, 0), ZAxis, 2.0, Yes, No, QORSurfacicColor(251u), rotator.Rep);
  BuildTranslatorArrowRep(QORMathPoint(), QORMathVector(1, 0, 0), 45.0, Yes, Yes, No, QORSurfacicColor(251u),
                          translator.Rep);
  EXPECT_EQ(firstRotator, rotator.Rep);
  EXPECT_EQ(firstTranslator, translator.Rep);
  QOR3DCustomRep* r = Custom(rotator.Rep);
  QOR3DCustomRep* t = Custom(translator.Rep);
  ASSERT_EQ(6, r->GetGPCount());
  ASSERT_EQ(6, t->GetGPCount());
  // The position of a copy in the representation is also its drawing mode, and each copy has to
  // receive the new angle or length as well as the new colour. The values are compared exactly
  // because they are stored, not computed.
  for (int i = 0; i < 6; ++i)
  {
    auto* ra = static_cast<QORSurfacic3DRotatorArrowGP*>(r->GetGP(i));
    auto* ta = static_cast<QORSurfacic3DTranslatorArrowGP*>(t->GetGP(i));
    ASSERT_TRUE(ra->IsAKindOf("QORSurfacic3DRotatorArrowGP"));
    ASSERT_TRUE(ta->IsAKindOf("QORSurfacic3DTranslatorArrowGP"));
    EXPECT_EQ(i, ra->GetMode());
    EXPECT_EQ(i, ta->GetMode());
    EXPECT_EQ(2.0, ra->GetAngle());
    EXPECT_EQ(45.0, ta->GetLength());
    // The rebuilt rotator copy is measured against a freshly built translator copy, and the next
    // line ties the rebuilt translator to the rotator. Together they show that a rebuild leaves no
    // trace of colour 241.
    EXPECT_EQ(ArrowModeAttributes(i, QORSurfacicColor(251u)), AttributesAt(rotator.Rep, i));
    EXPECT_EQ(AttributesAt(translator.Rep, i), AttributesAt(rotator.Rep, i));
  }
}

TEST_F(RepBuildersTest, ArrowBoundingSpheres)
{
  RepHolder rotator, model, screen;
  BuildRotatorArrowRep(QORMathPoint(10, 0, 3), ZAxis, 1.0, Yes, No, QORSurfacicColor(241u), rotator.Rep);
  const QOR3DBoundingSphere& rs = rotator.Rep->GetBoundingSphere();
  // The sphere is centred on the foot of the anchor on the axis: (10, 0, 3) projects to (0, 0, 3),
  // and the distance of 10 is the radius. It covers the full circle, so the angle plays no part.
  // The tolerance allows for the single precision centre.
  ExpectNear(QORMathPoint(0, 0, 3), rs.GetCenter().ToDouble(), 1e-6);
  EXPECT_FLOAT_EQ(10.f, rs.GetModelRadius());
  EXPECT_EQ(0.f, rs.GetScreenRadius());

  const QORMathPoint origin(1, 2, 3);
  BuildTranslatorArrowRep(origin, QORMathVector(1, 0, 0), 30.0, Yes, Yes, No, QORSurfacicColor(241u), model.Rep);
  // An arrow measured in model units has a model sphere of its length merged with a screen sphere
  // of radius 1. The expected value goes through the same += so that the test follows the merging
  // rule of the sphere class instead of repeating its arithmetic.
  QOR3DBoundingSphere expected(QORMathPointf(origin), 30.f, 0.f);
  expected += QOR3DBoundingSphere(QORMathPointf(origin), 0.f, 1.f);
  EXPECT_EQ(expected.GetModelRadius(), model.Rep->GetBoundingSphere().GetModelRadius());
  EXPECT_EQ(expected.GetScreenRadius(), model.Rep->GetBoundingSphere().GetScreenRadius());

  // With the model units flag off, the length is a screen length: the 18 moves to the screen
  // radius and nothing is left in the model radius, so zooming does not change the size on screen.
  BuildTranslatorArrowRep(origin, QORMathVector(1, 0, 0), 18.0, No, Yes, No, QORSurfacicColor(241u), screen.Rep);
  EXPECT_EQ(0.f, screen.Rep->GetBoundingSphere().GetModelRadius());
  EXPECT_EQ(18.f, screen.Rep->GetBoundingSphere().GetScreenRadius());
}

TEST_F(RepBuildersTest, SinglePrimitiveRepsAndTheirPositions)
{
  const QORMathPoint P(10, 0, 0);
  const double angle = 1.0;
  RepHolder point, text;
  // In mode 3 the handle sits at the end of the arc, here (10, 0, 0) turned by one radian about Z,
  // about (5.403, 8.415, 0). The builder returns that position in double precision, while the
  // bounding sphere keeps it in single, hence the looser tolerance further down.
  const QORMathPoint tip = BuildRotatorPointRep(P, ZAxis, angle, 3, point.Rep, 0, 0);
  ExpectNear(QORMathPoint(10 * std::cos(angle), 10 * std::sin(angle), 0), tip, 1e-9);
  ASSERT_TRUE(Custom(point.Rep));
  EXPECT_EQ(1, Custom(point.Rep)->GetGPCount());
  EXPECT_EQ(QORGraphicAttributeSet(0xFD040A00u, 255u), AttributesAt(point.Rep, 0));
  ExpectNear(tip, point.Rep->GetBoundingSphere().GetCenter().ToDouble(), 1e-5);
  EXPECT_EQ(0.f, point.Rep->GetBoundingSphere().GetModelRadius());
  EXPECT_EQ(8.f, point.Rep->GetBoundingSphere().GetScreenRadius());

  const QORMathPoint label = BuildTranslatorTextRep("12 mm", QORMathPoint(), QORMathVector(0, 1, 0), 40.0, Yes, 1,
                                                    QORSurfacicColor(300u), text.Rep);
  // The label sits 12 screen units short of the tip at 40, converted to model units by the scale
  // at the translator's origin. Taking the scale at another depth would give another offset in a
  // perspective view.
  const double s = GetScreenScale(Viewpoint(), QORMathPoint());
  ExpectNear(QORMathPoint(0, 40 - 12 * s, 0), label, 1e-9);
  EXPECT_EQ(QORGraphicAttributeSet(0xFD040400u, 255u), AttributesAt(text.Rep, 0));
  EXPECT_EQ(100.f, text.Rep->GetBoundingSphere().GetScreenRadius());
  auto* gp = static_cast<QORSurfacic3DTranslatorTextGP*>(Custom(text.Rep)->GetGP(0));
  EXPECT_EQ(0.0, gp->GetHeightFactor());
  EXPECT_EQ(0, gp->GetDrawOption());

  // A rebuild swaps the one primitive and keeps the representation.
  QOR3DRep* const first = point.Rep;
  BuildRotatorPointRep(P, ZAxis, 2.0, 3, point.Rep, 1, 0);
  EXPECT_EQ(first, point.Rep);
  ASSERT_EQ(1, Custom(point.Rep)->GetGPCount());
  EXPECT_EQ(2.0, static_cast<QORSurfacic3DRotatorPointGP*>(Custom(point.Rep)->GetGP(0))->GetAngle());
  // The slot still holds the translator label, so this also covers a change of primitive class
  // inside a kept representation. The explicit colour shows up as the byte 0xFF and its own RGBA
  // value.
  BuildRotatorTextRep("30 deg", P, ZAxis, 2.0, 1, QORSurfacicColor(0x11, 0x22, 0x33, 0x44), text.Rep);
  EXPECT_EQ(QORGraphicAttributeSet(0xFF040400u, 0x11223344u), AttributesAt(text.Rep, 0));
}

TEST_F(RepBuildersTest, SinglePrimitiveRepWritesThePosition)
{
  RepHolder holder;
  // Starts away from the origin so that the reset is visible: with no primitive the function still
  // writes the position, leaves the slot empty and returns a reference to the caller's own
  // variable.
  QORMathPoint position(5, 5, 5);
  QORSurfacic3DManipulatorPointGP* none = nullptr;
  EXPECT_EQ(&position, &SetSinglePrimitiveRep(position, none, holder.Rep));
  ExpectNear(QORMathPoint(), position, 0);
  EXPECT_EQ(nullptr, holder.Rep);

  const QORMathLine axis(QORMathPoint(0, 0, 0), QORMathVector(0, 0, 1));
  // The new primitive is handed over to the representation, which is why the test does not destroy
  // it. Its position is the anchor turned by half a radian, about (8.776, 4.794, 0).
  QORMathPoint& answered = SetSinglePrimitiveRep(
    position, new QORSurfacic3DRotatorPointGP(QORMathPoint(10, 0, 0), axis, 0.5, 3, 0, 0), holder.Rep);
  EXPECT_EQ(&position, &answered);
  ExpectNear(QORMathPoint(10 * std::cos(0.5), 10 * std::sin(0.5), 0), position, 1e-9);
  ASSERT_TRUE(Custom(holder.Rep));
  EXPECT_EQ(1, Custom(holder.Rep)->GetGPCount());
}

TEST_F(RepBuildersTest, RepsThatCannotBeReusedStayAsTheyWere)
{
  // Two primitives: not a handle's representation.
  RepHolder crowded;
  // The holder takes over this hand-made representation. A builder that finds content it cannot
  // reuse has to leave it alone, neither destroying it nor putting a new one in the slot, since
  // the slot's owner may still refer to it.
  QOR3DCustomRep* custom = QOR3DCustomRep::CreateRep();
  crowded.Rep = custom;
  const QORMathPointf origin(0, 0, 0);
  custom->AddGP(new QOR3DAnnotationTextGP(origin, "a"), QORGraphicAttributeSet());
  custom->AddGP(new QOR3DAnnotationTextGP(origin, "b"), QORGraphicAttributeSet());
  const QORMathPoint tip =
    BuildTranslatorPointRep(QORMathPoint(), QORMathVector(1, 0, 0), 20.0, Yes, 3, crowded.Rep, 0, 0);
  ExpectNear(QORMathPoint(20, 0, 0), tip, 1e-12); // the position is still answered
  EXPECT_EQ(custom, crowded.Rep);
  EXPECT_EQ(2, custom->GetGPCount());

  // Not a custom representation at all.
  RepHolder bag;
  QOR3DBagRep* b = QOR3DBagRep::CreateRep();
  bag.Rep = b;
  // Two different builders are tried on the same bag, one for six copies and one for a single
  // primitive. Both must leave the pointer and the empty child list untouched.
  BuildRotatorArrowRep(QORMathPoint(10, 0, 0), ZAxis, 1.0, Yes, No, QORSurfacicColor(241u), bag.Rep);
  BuildTranslatorTextRep("x", QORMathPoint(), QORMathVector(1, 0, 0), 20.0, Yes, 1, QORSurfacicColor(241u), bag.Rep);
  EXPECT_EQ(b, bag.Rep);
  EXPECT_EQ(0, b->GetChildCount());
}

TEST_F(RepBuildersTest, WithoutAWindowViewerPositionsStayAtTheOrigin)
{
  // From here on there is no viewpoint to measure a screen scale with, so Viewpoint() is not used
  // below. The builders must still produce representations, as the spheres are read without a
  // check, but the positions fall back to the origin instead of the turned anchor.
  Session().RemoveCurrentLayout();
  RepHolder point, text, arrow;
  const QORMathPoint p = BuildRotatorPointRep(QORMathPoint(10, 0, 0), ZAxis, 1.0, 3, point.Rep, 0, 0);
  const QORMathPoint t =
    BuildRotatorTextRep("1", QORMathPoint(10, 0, 0), ZAxis, 1.0, 1, QORSurfacicColor(241u), text.Rep);
  ExpectNear(QORMathPoint(), p, 0);
  ExpectNear(QORMathPoint(), t, 0);
  ExpectNear(QORMathPoint(), point.Rep->GetBoundingSphere().GetCenter().ToDouble(), 0);
  // The arc's centre and radius do not depend on a viewpoint.
  BuildRotatorArrowRep(QORMathPoint(10, 0, 3), ZAxis, 1.0, Yes, No, QORSurfacicColor(241u), arrow.Rep);
  ExpectNear(QORMathPoint(0, 0, 3), arrow.Rep->GetBoundingSphere().GetCenter().ToDouble(), 1e-6);
  EXPECT_FLOAT_EQ(10.f, arrow.Rep->GetBoundingSphere().GetModelRadius());
}

TEST_F(RepBuildersTest, OriginOnTheAxisGivesFiniteRepsAndHandlesAtTheOrigin)
{
  // An anchor on the axis gives a radius of zero and no direction from axis to anchor. Normalising
  // that zero vector would spread NaN through the points, so the builders have to answer the
  // anchor itself.
  const QORMathPoint onAxis(0, 0, 4);
  RepHolder arrow, point, text;
  BuildRotatorArrowRep(onAxis, ZAxis, 1.0, Yes, Yes, QORSurfacicColor(241u), arrow.Rep);
  // The four handle places share one slot, so this rebuilds the same handle three times and leaves
  // it in mode 3 for the drawing below. The zero tolerance demands the anchor exactly.
  for (int mode = 0; mode < 4; ++mode)
    ExpectNear(onAxis, BuildRotatorPointRep(onAxis, ZAxis, 1.0, mode, point.Rep, 0, 0), 0);
  ExpectNear(onAxis, BuildRotatorTextRep("1", onAxis, ZAxis, 1.0, 1, QORSurfacicColor(241u), text.Rep), 0);
  const QOR3DBoundingSphere& sphere = arrow.Rep->GetBoundingSphere();
  EXPECT_TRUE(std::isfinite(sphere.GetCenter().x) && std::isfinite(sphere.GetModelRadius()));

  QORRecordingRender& render = Render();
  for (QOR3DRep* rep : {arrow.Rep, point.Rep, text.Rep})
    for (int i = 0; i < Custom(rep)->GetGPCount(); ++i) Custom(rep)->GetGP(i)->Draw(render, Viewpoint());
  // Only the handle markers and the label, all at the origin.
  for (const QORRecordedCall& call : render.GetCalls())
  {
    EXPECT_TRUE(call.CallKind == QORRecordedCall::Markers || call.CallKind == QORRecordedCall::AnnotationText);
    ExpectNear(onAxis, PointOf(call.Points, 0), 0);
  }
  ExpectAllFinite(render);
}

namespace
{
// One manipulator's pieces as its builders make them: the arrow, a handle in each of the four places, the label.
struct Pieces
{
  // The index into Points is the handle mode. The order given by Reps() is the drawing order,
  // which the call by call comparisons depend on; the pointers it returns stay owned by the
  // holders.
  RepHolder Arrow, Points[4], Label;
  std::vector<QOR3DRep*> Reps()
  {
    return {Arrow.Rep, Points[0].Rep, Points[1].Rep, Points[2].Rep, Points[3].Rep, Label.Rep};
  }
};

// The arguments are bundled so that one generic lambda can build either kind of manipulator, and
// so that a set of values can be swapped between two of them. Highlighted reaches the handles
// alone, and the angle is in radians.
struct RotatorArgs
{
  QORMathPoint Anchor;
  QORMathLine Axis;
  double Angle;
  unsigned char Highlighted;
  std::string Text;
};
struct TranslatorArgs
{
  QORMathPoint Origin;
  QORMathVector Direction;
  double Length;
  unsigned char ModelUnits;
};

void BuildRotator(Pieces& p, const RotatorArgs& a)
{
  // Calling this again on the same pieces is the rebuild under test: each slot is already filled,
  // so the builders change what is there.
  BuildRotatorArrowRep(a.Anchor, a.Axis, a.Angle, Yes, Yes, QORSurfacicColor(241u), p.Arrow.Rep);
  for (int mode = 0; mode < 4; ++mode)
    BuildRotatorPointRep(a.Anchor, a.Axis, a.Angle, mode, p.Points[mode].Rep, a.Highlighted, 0);
  BuildRotatorTextRep(a.Text, a.Anchor, a.Axis, a.Angle, 1, QORSurfacicColor(241u), p.Label.Rep);
}

void BuildTranslator(Pieces& p, const TranslatorArgs& a)
{
  BuildTranslatorArrowRep(a.Origin, a.Direction, a.Length, a.ModelUnits, Yes, Yes, QORSurfacicColor(241u), p.Arrow.Rep);
  for (int mode = 0; mode < 4; ++mode)
    BuildTranslatorPointRep(a.Origin, a.Direction, a.Length, a.ModelUnits, mode, p.Points[mode].Rep, 0, 0);
  BuildTranslatorTextRep("12 mm", a.Origin, a.Direction, a.Length, a.ModelUnits, 1, QORSurfacicColor(241u),
                         p.Label.Rep);
}

// Draws every piece; with a buster, draws the buster's arc elsewhere before each one, so that nothing computed for
// one primitive is still at hand for the next: what each draws then owes nothing to what was drawn before it.
void Draw(Pieces& p, QORRender& render, QOR3DViewpoint* viewpoint, Pieces* buster = nullptr)
{
  for (QOR3DRep* rep : p.Reps())
    for (int i = 0; i < Custom(rep)->GetGPCount(); ++i)
    {
      if (buster)
      {
        // The buster draws into a recorder of its own, so its calls stay out of the list being
        // compared, and it uses the same picking mode as the real render. All six copies are drawn
        // before each single primitive, not just once per representation.
        QORRecordingRender elsewhere(viewpoint, 800, 600, render.IsPicking());
        for (int k = 0; k < 6; ++k) Custom(buster->Arrow.Rep)->GetGP(k)->Draw(elsewhere, viewpoint);
      }
      // The recorded calls carry the attributes current at the time, and these are compared too,
      // so they must be set before each primitive as a viewer would do.
      QORGraphicAttributeSet set;
      Custom(rep)->GetGraphicAttributeSet(i, set);
      render.SetCurrentAttribute(set);
      Custom(rep)->GetGP(i)->Draw(render, viewpoint);
    }
}

void ExpectSameCalls(const std::vector<QORRecordedCall>& expected, const std::vector<QORRecordedCall>& actual,
                     const std::string& what)
{
  // Unequal sizes end this helper at once, which keeps the loop from indexing past the shorter
  // list. Floats are compared exactly on purpose: the same code on the same input gives the same
  // bits, and a tolerance could hide geometry taken from another manipulator.
  ASSERT_EQ(expected.size(), actual.size()) << what;
  for (size_t i = 0; i < expected.size(); ++i)
  {
    EXPECT_EQ(expected[i].CallKind, actual[i].CallKind) << what << " call " << i;
    EXPECT_EQ(expected[i].Attributes, actual[i].Attributes) << what << " call " << i;
    EXPECT_EQ(expected[i].Points, actual[i].Points) << what << " call " << i;
    EXPECT_EQ(expected[i].Normals, actual[i].Normals) << what << " call " << i;
    EXPECT_EQ(expected[i].Count, actual[i].Count) << what << " call " << i;
    EXPECT_EQ(expected[i].Anchor, actual[i].Anchor) << what << " call " << i;
    EXPECT_EQ(expected[i].Height, actual[i].Height) << what << " call " << i;
    EXPECT_EQ(expected[i].Text, actual[i].Text) << what << " call " << i;
  }
}
} // namespace

TEST_F(RepBuildersTest, RebuiltAndInterleavedPiecesDrawWhatFreshOnesDraw)
{
  // The copies of an arrow, its handles and its label share one frame while they draw one after the other, and a
  // rebuild changes the primitives in place: neither may let one manipulator's geometry leak into another's.
  const RotatorArgs a{QORMathPoint(10, 0, 0), ZAxis, 1.0, 0, "57 deg"};
  // At the same depth as a, so that both have the same screen scale.
  const RotatorArgs b{QORMathPoint(0, 25, 0), QORMathLine(QORMathPoint(0, 5, 0), QORMathVector(0, 0, -1)), 4.0, 1,
                      "229 deg"};
  // The three differ where a leak would show: a turns at radius 10 about the origin, b at radius
  // 20 about (0, 5, 0) the other way round and highlighted, and t is straight.
  const TranslatorArgs t{QORMathPoint(-5, 5, 0), QORMathVector(0, 1, 0), 30.0, Yes};
  for (unsigned char picking : {No, Yes})
  {
    Pieces buster;
    // Radius 37 at depth 20 matches none of the manipulators under test, so a frame left over from
    // the buster cannot pass for one of theirs.
    BuildRotator(buster, RotatorArgs{QORMathPoint(37, 0, 20), ZAxis, 2.5, 0, "x"});
    // Gives the reference drawing: new pieces, with the buster drawn in between. The calls are
    // returned by value, because both the pieces and the recorder are gone when the lambda ends.
    auto fresh = [&](auto build, const auto& args) {
      Pieces p;
      build(p, args);
      QORRecordingRender render(Viewpoint(), 800, 600, picking);
      Draw(p, render, Viewpoint(), &buster);
      return render.GetCalls();
    };
    const std::vector<QORRecordedCall> freshA = fresh(BuildRotator, a), freshB = fresh(BuildRotator, b),
                                       freshT = fresh(BuildTranslator, t);
    // Two empty lists would compare equal and prove nothing.
    ASSERT_FALSE(freshA.empty());
    Pieces pa, pb, pt;
    BuildRotator(pa, a);
    BuildRotator(pb, b);
    BuildTranslator(pt, t);
    // In the second round a is drawn right after the translator, an order the first round does not
    // have, and all pieces have been drawn once before.
    for (int round = 0; round < 2; ++round)
    {
      QORRecordingRender ra(Viewpoint(), 800, 600, picking), rb(Viewpoint(), 800, 600, picking),
        rt(Viewpoint(), 800, 600, picking);
      Draw(pa, ra, Viewpoint());
      Draw(pb, rb, Viewpoint());
      Draw(pt, rt, Viewpoint());
      ExpectSameCalls(freshA, ra.GetCalls(), "a");
      ExpectSameCalls(freshB, rb.GetCalls(), "b");
      // And each arc starts on its own origin (the references above are drawn by the same code).
      if (!picking)
      {
        // The second polyline is the arc itself and its first point must be the anchor. This check
        // does not use the references, so an error shared by both drawings is still caught.
        ExpectNear(a.Anchor, PointOf(ra.GetCalls(QORRecordedCall::Polyline).at(1)->Points, 0), 1e-5);
        ExpectNear(b.Anchor, PointOf(rb.GetCalls(QORRecordedCall::Polyline).at(1)->Points, 0), 1e-5);
      }
      ExpectSameCalls(freshT, rt.GetCalls(), "translator");
    }
    // Rebuilt in place with the other's values, each draws what a fresh build of those values draws.
    QOR3DRep* const before = Custom(pa.Arrow.Rep)->GetGP(0) ? pa.Arrow.Rep : nullptr;
    // Remembered to show that the primitives survive too, not just the representation around them.
    QORGraphicPrimitive* const firstCopy = Custom(pa.Arrow.Rep)->GetGP(0);
    // Swapping the values changes radius, axis, angle, highlight and text at once, so whatever a
    // rebuild forgot to update appears as a difference from the fresh drawing.
    BuildRotator(pa, b);
    BuildRotator(pb, a);
    EXPECT_EQ(before, pa.Arrow.Rep);
    EXPECT_EQ(firstCopy, Custom(pa.Arrow.Rep)->GetGP(0)) << "a rebuild changes the copies in place";
    QORRecordingRender ra(Viewpoint(), 800, 600, picking), rb(Viewpoint(), 800, 600, picking);
    Draw(pa, ra, Viewpoint());
    Draw(pb, rb, Viewpoint());
    ExpectSameCalls(freshB, ra.GetCalls(), "a rebuilt as b");
    ExpectSameCalls(freshA, rb.GetCalls(), "b rebuilt as a");
  }
}

TEST_F(RepBuildersTest, RotatorAtAHugeAngleDrawsAFiniteArc)
{
  // Many turns draw the arc of their remainder; before, the hundredth of 1e300 overflowed single precision and the
  // arc went to the render as NaN.
  for (double angle : {1e300, -1e300, 1e20, 7.5e9, -4.0e15})
  {
    // The smaller angles matter as well: a hundredth of 7.5e9 is 7.5e7, where neighbouring single
    // precision numbers are 8 apart, more than a full turn of about 6.28. It would not overflow,
    // but the direction would be lost. Negative angles take the same path the other way round.
    Pieces p;
    const RotatorArgs args{QORMathPoint(10, 0, 0), ZAxis, angle, 0, "1e+300 deg"};
    BuildRotator(p, args);
    for (unsigned char picking : {No, Yes})
    {
      QORRecordingRender& render = Render(picking);
      Draw(p, render, Viewpoint());
      ExpectAllFinite(render);
      if (picking) continue;
      std::vector<const QORRecordedCall*> arcs = render.GetCalls(QORRecordedCall::Polyline);
      ASSERT_EQ(2u, arcs.size()) << angle;
      // 303 floats are 101 points of three coordinates: the start and the ends of 100 steps. The
      // first must be the anchor whatever the angle, and each one must lie 10 from the origin, as
      // the axis passes through it at the same height.
      ASSERT_EQ(303u, arcs[0]->Points.size());
      ExpectNear(QORMathPoint(10, 0, 0), PointOf(arcs[0]->Points, 0), 1e-5);
      for (int i = 0; i <= 100; ++i)
        EXPECT_NEAR(10.0, PointOf(arcs[0]->Points, i).DistanceTo(QORMathPoint()), 1e-4) << angle << " point " << i;
      EXPECT_EQ(1u, render.GetCalls(QORRecordedCall::AnnotationText).size());
    }
  }
}

TEST_F(RepBuildersTest, CoordinateBox)
{
  RepHolder box;
  const QORMathPoint A(1, 2, 3), B(2, 4, 6);
  BuildCoordinateBoxRep(A, B, "X 1", "Y 2", "Z 3", 248u, 1u, 6u, box.Rep);
  QOR3DCustomRep* rep = Custom(box.Rep);
  ASSERT_TRUE(rep);
  ASSERT_EQ(9, rep->GetGPCount());

  // The face at the X of the first corner, with its first point repeated to close the outline. The
  // opposite face is the same shifted in X by 2 - 1 = 1; X is every third float, which is why the
  // loop below steps by three.
  const std::vector<float> face1 = {1, 2, 3, 1, 2, 6, 1, 4, 6, 1, 4, 3, 1, 2, 3};
  std::vector<float> face2 = face1;
  for (size_t i = 0; i < face2.size(); i += 3) face2[i] += 1;
  ASSERT_TRUE(rep->GetGP(0)->IsAKindOf(QOR3DPolylineGP::ClassName()));
  EXPECT_EQ(face1, static_cast<QOR3DPolylineGP*>(rep->GetGP(0))->GetPoints());
  EXPECT_EQ(face2, static_cast<QOR3DPolylineGP*>(rep->GetGP(1))->GetPoints());
  // Line i joins corner i of one face to corner i of the other. Four rounds are enough because the
  // fifth point of each face repeats the first.
  for (int i = 0; i < 4; ++i)
  {
    ASSERT_TRUE(rep->GetGP(2 + i)->IsAKindOf(QOR3DLineGP::ClassName()));
    const std::vector<float> expected = {face1[3 * i], face1[3 * i + 1], face1[3 * i + 2],
                                         face2[3 * i], face2[3 * i + 1], face2[3 * i + 2]};
    EXPECT_EQ(expected, static_cast<QOR3DLineGP*>(rep->GetGP(2 + i))->GetPoints());
  }
  // Each label stands in the middle of one of the three edges that leave the first corner. For X
  // that is (1 + 2) / 2 = 1.5 with Y and Z unchanged.
  const QORMathPoint labels[3] = {QORMathPoint(1.5, 2, 3), QORMathPoint(1, 3, 3), QORMathPoint(1, 2, 4.5)};
  const char* texts[3] = {"X 1", "Y 2", "Z 3"};
  for (int i = 0; i < 3; ++i)
  {
    auto* label = static_cast<QOR3DAnnotationTextGP*>(rep->GetGP(6 + i));
    ASSERT_TRUE(label->IsAKindOf(QOR3DAnnotationTextGP::ClassName()));
    ExpectNear(labels[i], label->GetPosition().ToDouble(), 0);
    EXPECT_EQ(QORUnicodeString(texts[i]), label->GetText());
    EXPECT_EQ(3, label->GetAnchor());
  }

  // A rebuild with the corner moved (a drag step) changes the nine primitives where they stand, into what a
  // fresh build gives.
  QORGraphicPrimitive* before[9];
  for (int i = 0; i < 9; ++i) before[i] = rep->GetGP(i);
  // The corner passes to the other side of the first one in X and Z, so the box has negative
  // extents there, as happens when a drag crosses the fixed corner.
  const QORMathPoint moved(-2, 5, 0.5);
  BuildCoordinateBoxRep(A, moved, "X = -2.5", "Y 2", "", 250u, 2u, 3u, box.Rep);
  RepHolder fresh;
  BuildCoordinateBoxRep(A, moved, "X = -2.5", "Y 2", "", 250u, 2u, 3u, fresh.Rep);
  QOR3DCustomRep* expected = Custom(fresh.Rep);
  ASSERT_TRUE(expected);
  ASSERT_EQ(9, rep->GetGPCount());
  for (int i = 0; i < 9; ++i)
  {
    EXPECT_EQ(before[i], rep->GetGP(i)) << i;
    EXPECT_EQ(AttributesAt(fresh.Rep, i), AttributesAt(box.Rep, i)) << i;
  }
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(static_cast<QOR3DPolylineGP*>(expected->GetGP(i))->GetPoints(),
              static_cast<QOR3DPolylineGP*>(rep->GetGP(i))->GetPoints());
  for (int i = 2; i < 6; ++i)
    EXPECT_EQ(static_cast<QOR3DLineGP*>(expected->GetGP(i))->GetPoints(),
              static_cast<QOR3DLineGP*>(rep->GetGP(i))->GetPoints());
  for (int i = 6; i < 9; ++i)
  {
    auto* want = static_cast<QOR3DAnnotationTextGP*>(expected->GetGP(i));
    auto* got = static_cast<QOR3DAnnotationTextGP*>(rep->GetGP(i));
    ExpectNear(want->GetPosition().ToDouble(), got->GetPosition().ToDouble(), 0);
    EXPECT_EQ(want->GetText(), got->GetText());
  }

  // Values out of range are replaced, not cut down to their low bits: style 70 gives 1, where
  // masking with 63 would give 6, and thickness 12 gives 0. The limits 63 and 8 themselves pass,
  // and so do zeros.
  struct Case
  {
    unsigned int colour, thickness, style;
    unsigned int colourByte, style6;
    int thick;
  } cases[] = {
    {248u, 1u, 6u, 248u, 6u, 1},
    {248u, 8u, 63u, 248u, 63u, 8},
    {300u, 12u, 70u, 253u, 1u, 0},
    {0u, 0u, 0u, 0u, 0u, 0},
  };
  for (const Case& c : cases)
  {
    BuildCoordinateBoxRep(A, B, "x", "y", "z", c.colour, c.thickness, c.style, box.Rep);
    EXPECT_EQ(rep, box.Rep); // changed in place
    ASSERT_EQ(9, rep->GetGPCount());
    for (int i = 0; i < 9; ++i)
    {
      const QORGraphicAttributeSet set = AttributesAt(box.Rep, i);
      EXPECT_EQ(c.colourByte, set.GetColorIndex());
      EXPECT_EQ(c.style6, set.GetLineStyle());
      EXPECT_EQ(c.thick, set.GetThickness());
      // The low twelve bits have to stay the same for each row, which shows that colour, thickness
      // and style do not spill into them.
      EXPECT_EQ(0x400u, set.GetFlags() & 0xFFFu);
      EXPECT_EQ(255u, set.GetRGBA());
    }
  }

  // Corners that coincide still give the six lines and the three labels; a corner that is not a point none.
  BuildCoordinateBoxRep(A, A, "x", "y", "z", 248u, 1u, 6u, box.Rep);
  EXPECT_EQ(9, rep->GetGPCount());
  // The representation is emptied, not destroyed, so rep remains valid for the counts that follow.
  BuildCoordinateBoxRep(A, QORMathPoint(std::nan(""), 0, 0), "x", "y", "z", 248u, 1u, 6u, box.Rep);
  EXPECT_EQ(0, rep->GetGPCount());
  // Each corner fits single precision, whose limit is about 3.4e38, but the 6e38 between them does
  // not, so the box is refused although both corners are finite.
  BuildCoordinateBoxRep(QORMathPoint(-3e38, 0, 0), QORMathPoint(3e38, 0, 0), "x", "y", "z", 248u, 1u, 6u, box.Rep);
  EXPECT_EQ(0, rep->GetGPCount());
}

// Needs no session or viewpoint, hence the plain TEST. The parent names fix the two-level
// hierarchy, in which rotator and translator classes share a manipulator class below QORDynamicGP.
TEST(PrimitiveMetaclasses, NameParentAndLibrary)
{
  struct Case
  {
    const QORMetaClass* meta;
    const char* name;
    const char* parent;
  } cases[] = {
    {QORSurfacic3DManipulatorArrowGP::MetaObject(), "QORSurfacic3DManipulatorArrowGP", "QORDynamicGP"},
    {QORSurfacic3DManipulatorPointGP::MetaObject(), "QORSurfacic3DManipulatorPointGP", "QORDynamicGP"},
    {QORSurfacic3DManipulatorTextGP::MetaObject(), "QORSurfacic3DManipulatorTextGP", "QORDynamicGP"},
    {QORSurfacic3DRotatorArrowGP::MetaObject(), "QORSurfacic3DRotatorArrowGP", "QORSurfacic3DManipulatorArrowGP"},
    {QORSurfacic3DRotatorPointGP::MetaObject(), "QORSurfacic3DRotatorPointGP", "QORSurfacic3DManipulatorPointGP"},
    {QORSurfacic3DRotatorTextGP::MetaObject(), "QORSurfacic3DRotatorTextGP", "QORSurfacic3DManipulatorTextGP"},
    {QORSurfacic3DTranslatorArrowGP::MetaObject(), "QORSurfacic3DTranslatorArrowGP", "QORSurfacic3DManipulatorArrowGP"},
    {QORSurfacic3DTranslatorPointGP::MetaObject(), "QORSurfacic3DTranslatorPointGP", "QORSurfacic3DManipulatorPointGP"},
    {QORSurfacic3DTranslatorTextGP::MetaObject(), "QORSurfacic3DTranslatorTextGP", "QORSurfacic3DManipulatorTextGP"},
  };
  for (const Case& c : cases)
  {
    ASSERT_TRUE(c.meta);
    EXPECT_STREQ(c.name, c.meta->GetClassName());
    ASSERT_TRUE(c.meta->GetParent());
    EXPECT_STREQ(c.parent, c.meta->GetParent()->GetClassName());
    EXPECT_STREQ("QORSurfacicManipulators", c.meta->GetLibraryName());
    EXPECT_EQ(1, c.meta->GetTypeOfClass());
    EXPECT_TRUE(c.meta->IsAKindOf("QORDynamicGP"));
    // The negative check matters as much as the one above it: an IsAKindOf that answered yes to
    // everything would pass otherwise.
    EXPECT_FALSE(c.meta->IsAKindOf("QOR3DFaceGP"));
  }
  EXPECT_EQ(nullptr, QORSurfacic3DRotatorArrowGP::CreateItself());

  QORSurfacic3DRotatorTextGP* text = new QORSurfacic3DRotatorTextGP("t", QORMathPoint(1, 0, 0), ZAxis, 1.0, 1, 0.0, 0);
  // Asked through the base pointer, so the answers have to come from the object's real class and
  // not from the type of the variable. The translator text is a sibling under the same parent and
  // must be refused.
  QORGraphicPrimitive* asPrimitive = text;
  EXPECT_STREQ("QORSurfacic3DRotatorTextGP", asPrimitive->IsA());
  EXPECT_TRUE(asPrimitive->IsAKindOf("QORSurfacic3DManipulatorTextGP"));
  EXPECT_FALSE(asPrimitive->IsAKindOf("QORSurfacic3DTranslatorTextGP"));
  EXPECT_EQ(QORSurfacic3DRotatorTextGP::MetaObject(), asPrimitive->GetMetaObject());
  // No representation took this primitive over, so the test has to destroy it itself.
  QORGraphicPrimitive::Destroy(asPrimitive);
}
