#include "translator/QORTranslatorScene.h"

#include "primitives/QORSurfacic3DTranslatorArrowGP.h"
#include "primitives/QORSurfacic3DTranslatorPointGP.h"
#include "support/QORDrawnPixel.h"
#include "visu/QORViewer.h"
#include "visu/QORViewpoint.h"
#include <cmath>

namespace
{
const QORSurfacic3DTranslatorArrowGP* ArrowOf(QOR3DRep* rep)
{
  if (!rep || !rep->IsAKindOf(QOR3DCustomRep::ClassName())) return nullptr;
  QOR3DCustomRep* custom = static_cast<QOR3DCustomRep*>(rep);
  if (custom->GetGPCount() < 1) return nullptr;
  QORGraphicPrimitive* gp = custom->GetGP(0);
  if (!gp || !gp->IsAKindOf(QORSurfacic3DTranslatorArrowGP::ClassName())) return nullptr;
  return static_cast<const QORSurfacic3DTranslatorArrowGP*>(gp);
}

// The position mode of the handle a representation holds, or -1 when it holds no translator handle.
int HandleModeOf(QOR3DRep* rep)
{
  if (!rep || !rep->IsAKindOf(QOR3DCustomRep::ClassName())) return -1;
  QOR3DCustomRep* custom = static_cast<QOR3DCustomRep*>(rep);
  if (custom->GetGPCount() != 1) return -1;
  QORGraphicPrimitive* gp = custom->GetGP(0);
  if (!gp || !gp->IsAKindOf(QORSurfacic3DTranslatorPointGP::ClassName())) return -1;
  return static_cast<const QORSurfacic3DTranslatorPointGP*>(gp)->GetMode();
}

// The farthest pixel, from the origin's pixel, of what rep drew in the frame.
double ScreenExtent(const QORRecordingRender& render, const QOR3DRep* rep, QOR3DViewpoint* viewpoint, int width,
                    int height)
{
  double ox = 0, oy = 0, depth = 0;
  viewpoint->Project(QORMathPoint(0, 0, 0), width, height, ox, oy, depth);
  double extent = 0.0;
  for (const QORRecordedCall& call : render.GetCalls())
  {
    if (call.Rep != rep) continue;
    for (size_t i = 0; i + 2 < call.Points.size(); i += 3)
    {
      double x = 0, y = 0;
      viewpoint->Project(QORMathPoint(call.Points[i], call.Points[i + 1], call.Points[i + 2]), width, height, x, y,
                         depth);
      extent = std::fmax(extent, std::hypot(x - ox, y - oy));
    }
  }
  return extent;
}
} // namespace

using QORTranslatorConstruction = QORTranslatorScene;

// Which pieces each combination of the three handle flags builds, and where the arrow goes.
TEST_F(QORTranslatorConstruction, FlagsChooseThePieces)
{
  struct Case
  {
    unsigned char Length, Invert, Angle3D;
    bool Manips[4];
    bool ArrowIsInvertHandle;
    bool ScreenSized;
    // Position mode of the handle in manipulator representations 0, 1 and 3 (-1: no handle there): bar end,
    // short of the tip for a model-sized arrow or just after the start for a screen-sized one, tip.
    int HandleModes[3];
  } cases[] = {
    {0, 0, 0, {false, false, false, false}, false, false, {-1, -1, -1}},
    {1, 0, 0, {true, false, true, false}, false, false, {0, -1, -1}},
    {1, 1, 0, {true, true, true, false}, false, false, {0, 1, -1}},
    {1, 0, 1, {true, false, true, true}, false, false, {0, -1, 3}},
    {1, 1, 1, {true, true, true, true}, false, false, {0, 1, 3}},
    {0, 1, 0, {false, true, false, false}, true, true, {-1, -1, -1}},
    {0, 1, 1, {false, true, false, true}, false, true, {-1, 2, 3}},
    {0, 0, 1, {false, false, false, true}, false, false, {-1, -1, 3}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << int(c.Length) << int(c.Invert) << int(c.Angle3D));
    QORTranslatorOptions o;
    o.UseLength = c.Length;
    o.UseInvert = c.Invert;
    o.UseAngle3D = c.Angle3D;
    Make(o);
    for (int slot = 0; slot < 4; slot++) EXPECT_EQ(Probe().Manip(slot) != nullptr, c.Manips[slot]) << "slot " << slot;

    QOR3DRep* arrowRep = c.ArrowIsInvertHandle ? Probe().ManipRep(1) : Probe().Rep(0);
    const QORSurfacic3DTranslatorArrowGP* arrow = ArrowOf(arrowRep);
    ASSERT_NE(arrow, nullptr);
    if (c.ArrowIsInvertHandle)
    {
      EXPECT_EQ(Probe().Rep(0), nullptr);
    }
    EXPECT_EQ(arrow->GetLengthInModelUnits(), c.ScreenSized ? 0 : 1);
    EXPECT_DOUBLE_EQ(arrow->GetLength(), c.ScreenSized ? 18.0 : 10.0);
    EXPECT_EQ(Probe().Rep(1), nullptr);
    EXPECT_EQ(HandleModeOf(Probe().ManipRep(0)), c.HandleModes[0]);
    EXPECT_EQ(HandleModeOf(Probe().ManipRep(1)), c.HandleModes[1]);
    EXPECT_EQ(HandleModeOf(Probe().ManipRep(3)), c.HandleModes[2]);
    Destroy();
    _Length->Release();
    _X->Release();
    _Y->Release();
    _Z->Release();
    _Length = _X = _Y = _Z = nullptr;
  }
}

// The invert-only arrow keeps 18 screen units on screen whatever the zoom, while a length arrow zooms.
TEST_F(QORTranslatorConstruction, ScreenSizedArrowKeepsItsSizeOnScreen)
{
  QORTranslatorOptions o;
  o.UseLength = 0;
  o.UseAngle3D = 0;
  Make(o);
  const double expected = 18.0 * Viewer()->GetSupport().GetDotsPerInch() / 25.4;
  for (double zoom : {1.0, 2.0, 0.5})
  {
    SCOPED_TRACE(zoom);
    Viewpoint()->SetParallelHalfHeight(HalfHeight / zoom);
    QORRecordingRender render(Viewpoint(), Width, Height);
    Record(render);
    EXPECT_NEAR(ScreenExtent(render, Probe().ManipRep(1), Viewpoint(), Width, Height), expected, 2.0);
  }
}

TEST_F(QORTranslatorConstruction, ReadsItsParameters)
{
  QORTranslatorOptions o;
  o.Length = -4.0;
  o.Direction = QORMathVector(0, 3, 4);
  Make(o);
  EXPECT_NEAR(Probe().ReferenceDirection().GetY(), 0.6, 1e-12);
  EXPECT_NEAR(Probe().ReferenceDirection().GetZ(), 0.8, 1e-12);
  EXPECT_NEAR(Probe().CurrentDirection().GetY(), -0.6, 1e-12);
  EXPECT_DOUBLE_EQ(Probe().LengthValue(), -4.0);
  EXPECT_EQ(Probe().Offset(), 0.0);
  EXPECT_NE(Probe().ViewerCallbackId(), 0);
  for (int target = 1; target <= 3; target++) EXPECT_EQ(Probe().Locked(target), 0);
  for (int i = 0; i < 4; i++)
  {
    ASSERT_NE(Probe().TranslationFrames(), nullptr);
    EXPECT_NE(Probe().TranslationFrames()[i], nullptr) << "translation frame " << i + 1;
    EXPECT_NE(Probe().Rotation3DFrames()[i], nullptr) << "3D rotation frame " << i + 1;
  }
}

TEST_F(QORTranslatorConstruction, LockedParametersLockTheirHandles)
{
  QORTranslatorOptions o;
  o.LengthLocked = true;
  o.WithCoordinates = false;
  Make(o);
  EXPECT_EQ(Probe().Locked(QORSurfacicTranslator::LengthManip), 1);
  EXPECT_EQ(Probe().Locked(QORSurfacicTranslator::InvertManip), 1);
  EXPECT_EQ(Probe().Locked(QORSurfacicTranslator::Angle3DManip), 0);
  Destroy();

  // A coordinate counts as locked only when both of its lock queries answer.
  struct Case
  {
    int ContextLock;
    unsigned char Expected;
  } cases[] = {{-1, 1}, {0, 0}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "context lock " << c.ContextLock);
    QORKnowledgeParm* y = new QORKnowledgeParm("Y", QORKnowledgeParm::Real, 0.0);
    y->SetLocked(1);
    y->SetContextLock(c.ContextLock);
    QORKnowledgeParm* x = new QORKnowledgeParm("X", QORKnowledgeParm::Real, 1.0);
    QORKnowledgeParm* z = new QORKnowledgeParm("Z", QORKnowledgeParm::Real, 0.0);
    _Translator = new QORSurfacicTranslator("T", Father(), 1, 1, 1, QORIUbrParm_var(), QORIUbrParm_var(x),
                                            QORIUbrParm_var(y), QORIUbrParm_var(z));
    EXPECT_EQ(Probe().Locked(QORSurfacicTranslator::Angle3DManip), c.Expected);
    Destroy();
    x->Release();
    y->Release();
    z->Release();
  }
}

// A length parameter of another type than the dictionary's length keeps the arrow 10 units long at zero.
TEST_F(QORTranslatorConstruction, ForeignLengthTypeGetsTheOffset)
{
  QORTranslatorOptions o;
  o.LengthKind = QORKnowledgeParm::Real;
  o.Length = 2.0;
  Make(o);
  EXPECT_EQ(Probe().Offset(), 10.0);
  const QORSurfacic3DTranslatorArrowGP* arrow = ArrowOf(Probe().Rep(0));
  ASSERT_NE(arrow, nullptr);
  EXPECT_DOUBLE_EQ(arrow->GetLength(), 12.0);
  EXPECT_NEAR(Probe().ArrowHead().GetX(), 12.0, 1e-12);
}

TEST_F(QORTranslatorConstruction, WorksWithoutAnyParameter)
{
  QORTranslatorOptions o;
  o.WithLength = false;
  o.WithCoordinates = false;
  Make(o);
  double length = 7.0;
  EXPECT_EQ(_Translator->GetLength(length), E_FAIL);
  EXPECT_EQ(length, 7.0);
  QORMathVector direction;
  EXPECT_EQ(_Translator->GetReferenceDirection(direction), 0);
  EXPECT_EQ(direction, QORMathVector(1, 0, 0));

  // The held length changes and may turn the arrow round, but the drawn arrow keeps the length 0.
  EXPECT_EQ(_Translator->SetLength(-5.0, 1, 1), S_OK);
  EXPECT_DOUBLE_EQ(Probe().LengthValue(), -5.0);
  EXPECT_EQ(Probe().CurrentDirection(), QORMathVector(-1, 0, 0));
  const QORSurfacic3DTranslatorArrowGP* arrow = ArrowOf(Probe().Rep(0));
  ASSERT_NE(arrow, nullptr);
  EXPECT_DOUBLE_EQ(arrow->GetLength(), 0.0);
  EXPECT_EQ(Received(), std::vector<std::string>({QOR_LENGTH_KIND ":6"}));

  EXPECT_EQ(_Translator->SetReferenceDirection(QORMathVector(0, 0, 2), 1, 1), 1);
  EXPECT_EQ(Probe().ReferenceDirection(), QORMathVector(0, 0, 1));
  QORRecordingRender render(Viewpoint(), Width, Height);
  Record(render);
  EXPECT_TRUE(AllFinite(render));
}

// Handles are placed through the editor's model matrix, and a drag comes back through its inverse.
TEST_F(QORTranslatorConstruction, NonIdentityModelMatrix)
{
  QORTranslatorOptions o;
  o.ModelMatrix = QORMathTransformation(QORMathVector(3, 2, 0)) *
                  QORMathTransformation(QORPI / 2, QORMathLine(QORMathPoint(0, 0, 0), QORMathVector(0, 0, 1)));
  Make(o);
  QOR3DManipulator* length = Probe().Manip(0);
  ASSERT_NE(length, nullptr);
  const QORMathPoint expected = o.ModelMatrix * Probe().LengthHandle();
  EXPECT_NEAR(length->GetPosition().GetOrigin().DistanceTo(expected), 0.0, 1e-9);
  EXPECT_NEAR(length->GetTranslationDirection().GetY(), 1.0, 1e-9);
  EXPECT_NEAR(Probe().Manip(3)->GetRotationPoint().DistanceTo(QORMathPoint(3, 2, 0)), 0.0, 1e-9);

  // Model X is world Y, which is screen up: 5 units up makes the length 15.
  float x = 0, y = 0;
  ASSERT_TRUE(FindPixelOf(length, Probe().LengthHandle(), x, y));
  Mouse().Press(x, y);
  Mouse().MoveTo(x, static_cast<float>(y - 5.0 * PixelsPerUnit()));
  Mouse().Release(x, static_cast<float>(y - 5.0 * PixelsPerUnit()));
  EXPECT_NEAR(_Length->ValueAsDouble(), 15.0, 1e-3);
}

TEST_F(QORTranslatorConstruction, RefusesBadInput)
{
  Make();
  const double nan = std::nan("");
  const double inf = INFINITY;
  EXPECT_EQ(_Translator->SetLength(nan, 1, 1), E_FAIL);
  EXPECT_EQ(_Translator->SetLength(inf, 1, 1), E_FAIL);
  EXPECT_EQ(_Length->ValueAsDouble(), 10.0);
  EXPECT_EQ(_Translator->SetOriginPosition(QORMathPoint(nan, 0, 0), 1), 0);
  EXPECT_EQ(_Translator->SetReferenceDirection(QORMathVector(inf, 0, 0), 1, 1), 0);
  EXPECT_EQ(_Translator->SetReferenceDirection(QORMathVector(0, 0, 0), 1, 1), 0);
  EXPECT_EQ(Probe().ReferenceDirection(), QORMathVector(1, 0, 0));
  EXPECT_TRUE(Received().empty());
}

// Three zero coordinates give no direction: the arrow draws nothing rather than NaN, and a direction set later
// brings it back.
TEST_F(QORTranslatorConstruction, ZeroDirectionDrawsNothing)
{
  QORTranslatorOptions o;
  o.Direction = QORMathVector(0, 0, 0);
  Make(o);
  QORRecordingRender render(Viewpoint(), Width, Height);
  Record(render);
  EXPECT_TRUE(AllFinite(render));
  EXPECT_TRUE(CallsOf(render, Probe().Rep(0)).empty());

  EXPECT_EQ(_Translator->SetReferenceDirection(QORMathVector(0, 1, 0), 1, 1), 1);
  render.Clear();
  Record(render);
  EXPECT_FALSE(CallsOf(render, Probe().Rep(0)).empty());
  EXPECT_EQ(_Y->ValueAsDouble(), 1.0);
}

TEST_F(QORTranslatorConstruction, SetOriginPositionComparesWithinTolerance)
{
  Make();
  EXPECT_EQ(_Translator->SetOriginPosition(QORMathPoint(1e-15, 0, 0), 1), 0);
  EXPECT_EQ(_Translator->SetOriginPosition(QORMathPoint(1, 2, 3), 1), 1);
  EXPECT_NEAR(Probe().Manip(3)->GetRotationPoint().DistanceTo(QORMathPoint(1, 2, 3)), 0.0, 1e-12);
  EXPECT_NEAR(Probe().ArrowHead().DistanceTo(QORMathPoint(11, 2, 3)), 0.0, 1e-12);
}

TEST_F(QORTranslatorConstruction, ViewChangeRebuildsTheScreenSizedParts)
{
  Make();
  const QORMathPoint before = Probe().LengthHandle();
  Viewpoint()->SetParallelHalfHeight(HalfHeight * 2);
  Viewer()->EndViewpointManipulation();
  EXPECT_GT(before.DistanceTo(Probe().LengthHandle()), 1e-3);
  EXPECT_NEAR(Probe().Manip(0)->GetPosition().GetOrigin().DistanceTo(Probe().LengthHandle()), 0.0, 1e-12);
}

// In perspective the handles' screen offsets are sized at the depth they are drawn at: through the editor's
// matrix, a 3D manipulator placed at the depth of the untransformed translator would grab beside its handle.
TEST_F(QORTranslatorConstruction, UnderAModelMatrixEachManipulatorSitsOnItsDrawnHandleAtAnyDepth)
{
  QOR3DViewpoint* viewpoint = Viewpoint();
  viewpoint->SetProjectionType(QOR3DViewpoint::Perspective);
  ASSERT_EQ(viewpoint->SetFieldOfView(QORPI / 3), S_OK);
  for (double depth : {30.0, 75.0})
  {
    QORTranslatorOptions o;
    o.ModelMatrix = QORMathTransformation(QORMathVector(-3, 2, 100 - depth)) *
                    QORMathTransformation(QORPI / 6, QORMathLine(QORMathPoint(0, 0, 0), QORMathVector(0, 0, 1)));
    Make(o);
    QORRecordingRender render(viewpoint, Width, Height);
    Record(render);
    // The length handle (a bar end), the label and the direction handle; the invert handle's 3D manipulator
    // only takes clicks, where it is drawn.
    struct Piece
    {
      int slot;
      QORRecordedCall::Kind kind;
    } pieces[] = {{0, QORRecordedCall::Markers}, {2, QORRecordedCall::AnnotationText}, {3, QORRecordedCall::Markers}};
    for (const Piece& piece : pieces)
    {
      QOR3DManipulator* manip = Probe().Manip(piece.slot);
      ASSERT_TRUE(manip) << piece.slot;
      double dx = 0, dy = 0, mx = 0, my = 0, d = 0;
      ASSERT_TRUE(QORDrawnPixel(render, Probe().ManipRep(piece.slot), piece.kind, viewpoint, Width, Height, dx, dy))
        << piece.slot;
      ASSERT_EQ(viewpoint->Project(manip->GetPosition().GetOrigin(), Width, Height, mx, my, d), S_OK);
      EXPECT_NEAR(mx, dx, 1.0) << "slot " << piece.slot << " at depth " << depth;
      EXPECT_NEAR(my, dy, 1.0) << "slot " << piece.slot << " at depth " << depth;
    }
    // Ended as the fixture ends it, so that the next depth starts from nothing.
    Destroy();
    for (QORKnowledgeParm** parm : {&_Length, &_X, &_Y, &_Z})
    {
      if (*parm) (*parm)->Release();
      *parm = nullptr;
    }
  }
}
