#include "rotator/QORRotatorScene.h"

#include "QORSurfacicManipulatorNotification.h"
#include "primitives/QORSurfacic3DRotatorPointGP.h"
#include "support/QORDrawnPixel.h"
#include "visu/QORRecordingRender.h"

class QORRotatorConstruction : public QORRotatorScene
{
};

namespace
{
QOR3DCustomRep* Custom(QOR3DRep* rep)
{
  return (rep && rep->IsAKindOf(QOR3DCustomRep::ClassName())) ? static_cast<QOR3DCustomRep*>(rep) : nullptr;
}

int PrimitiveCount(QOR3DRep* rep)
{
  QOR3DCustomRep* custom = Custom(rep);
  return custom ? custom->GetGPCount() : 0;
}

std::string FirstPrimitiveClass(QOR3DRep* rep)
{
  QOR3DCustomRep* custom = Custom(rep);
  if (!custom || custom->GetGPCount() < 1 || !custom->GetGP(0)) return "";
  return custom->GetGP(0)->IsA();
}

// The position mode of the single rotator handle rep holds, -1 when it holds none.
int PointMode(QOR3DRep* rep)
{
  QOR3DCustomRep* custom = Custom(rep);
  if (!custom || custom->GetGPCount() != 1) return -1;
  QORGraphicPrimitive* gp = custom->GetGP(0);
  if (!gp || !gp->IsAKindOf(QORSurfacic3DRotatorPointGP::ClassName())) return -1;
  return static_cast<QORSurfacic3DRotatorPointGP*>(gp)->GetMode();
}
} // namespace

// Which pieces exist, by the two constructor flags: the arc in the plain slot or as the invert button, the
// handle, the invert handle and the label, and a 3D manipulator exactly where a manipulator piece exists.
TEST_F(QORRotatorConstruction, ConstructorFlagsChooseThePieces)
{
  struct Case
  {
    unsigned char UseAngle, UseInvert;
    bool PlainArc, Handle, InvertPiece, Label;
    // What manipulator representation 1 holds: "" nothing, the arc as the invert button, or the invert handle.
    const char* InvertClass;
  } cases[] = {
    {0, 0, true, false, false, false, ""},
    {0, 1, false, false, true, false, "QORSurfacic3DRotatorArrowGP"},
    {1, 0, true, true, false, true, ""},
    {1, 1, true, true, true, true, "QORSurfacic3DRotatorPointGP"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "useAngle " << int(c.UseAngle) << " useInvert " << int(c.UseInvert));
    QORRotatorOptions options;
    options.UseAngle = c.UseAngle;
    options.UseInvert = c.UseInvert;
    options.Angle = 40.0;
    Make(options);
    QORSurfacicRotatorProbe probe = Probe();
    EXPECT_EQ(probe.Rep(0) != nullptr, c.PlainArc);
    EXPECT_EQ(probe.ManipRep(0) != nullptr, c.Handle);
    EXPECT_EQ(probe.ManipRep(1) != nullptr, c.InvertPiece);
    EXPECT_EQ(probe.ManipRep(2) != nullptr, c.Label);
    for (int slot = 0; slot < 3; slot++) EXPECT_EQ(probe.Manip(slot) != nullptr, probe.ManipRep(slot) != nullptr);
    EXPECT_EQ(FirstPrimitiveClass(probe.ManipRep(1)), c.InvertClass);
    EXPECT_EQ(PointMode(probe.ManipRep(0)), c.Handle ? 0 : -1);
    if (c.InvertPiece && !c.Handle)
    {
      EXPECT_EQ(PrimitiveCount(probe.ManipRep(1)), 6);
    }
    else
    {
      EXPECT_EQ(PointMode(probe.ManipRep(1)), c.InvertPiece ? 1 : -1);
    }
    if (c.Handle)
    {
      EXPECT_EQ(probe.Manip(0)->GetStyle(), QOR3DManipulator::RotationAboutLine);
      EXPECT_EQ(probe.Manip(2)->GetStyle(), QOR3DManipulator::RotationAboutLine);
    }
    if (c.InvertPiece)
    {
      EXPECT_EQ(probe.Manip(1)->GetStyle(), QOR3DManipulator::ClickOnly);
    }

    // Only the pieces that exist are on screen, and something is there to pick.
    float x = 0, y = 0;
    EXPECT_EQ(c.Handle, HandlePixel(x, y));
    EXPECT_EQ(c.Label, LabelPixel(x, y));
    EXPECT_EQ(c.InvertPiece, InvertPixel(x, y));
    Destroy();
    _Mouse.reset();
    _Parm->Release();
    _Parm = nullptr;
  }
}

TEST_F(QORRotatorConstruction, ArcAsInvertButtonInvertsOnClick)
{
  QORRotatorOptions options;
  options.UseAngle = 0;
  options.UseInvert = 1;
  options.Angle = 40.0;
  Make(options);
  float x = 0, y = 0;
  ASSERT_TRUE(InvertPixel(x, y));
  _Mouse->Press(x, y);
  _Mouse->Release(x, y);
  EXPECT_DOUBLE_EQ(_Parm->ValueAsDouble(), -40.0);
  EXPECT_EQ(_Father->Summary(),
            (std::vector<std::string>{"QORSurfacicManipulatorNotification_Rotator_AngleManipID:6",
                                      "QORSurfacicManipulatorNotification_Rotator_InvertManipID:6"}));
}

TEST_F(QORRotatorConstruction, NegativeStoredAngleTurnsTheAxisRound)
{
  _Parm = new QORKnowledgeParm("Angle", QORKnowledgeParm::Angle, -30.0);
  _Rotator = new QORSurfacicRotator("Rotator", _Father, 1, 1, QORIUbrParm_var(static_cast<QORIUbrParm*>(_Parm)));
  QORMathLine reference;
  _Rotator->GetReferenceAxis(reference);
  EXPECT_EQ(Probe().CurrentAxis().GetDirection(), -reference.GetDirection());
  EXPECT_DOUBLE_EQ(Probe().AngleValue(), -30.0);

  // A new reference axis keeps the rule: the arc turns about the reversed axis while the angle is negative.
  _Rotator->SetReferenceAxis(QORMathLine(QORMathPoint(0, 0, 0), QORMathVector(0, 0, 1)), 0);
  _Rotator->SetOriginPosition(QORMathPoint(Radius, 0, 0), 1);
  EXPECT_EQ(Probe().CurrentAxis().GetDirection(), QORMathVector(0, 0, -1));
  // Drawn with the absolute angle about -Z, the handle lies below the X axis on screen (y < 0 in the model).
  EXPECT_LT(Probe().HandlePosition().GetY(), 0.0);

  // A drag from there counts about the reference axis: a counterclockwise turn on screen brings the angle
  // towards 0, a clockwise one takes it further below, and the axis stays reversed throughout.
  _Mouse.reset(new QORMouseController(Viewer()));
  for (double turn : {10.0, -20.0})
  {
    SCOPED_TRACE(turn);
    float x = 0, y = 0;
    ASSERT_TRUE(HandlePixel(x, y));
    const double before = _Parm->ValueAsDouble();
    DragBy(x, y, turn);
    EXPECT_NEAR(_Parm->ValueAsDouble(), before + turn, 1e-3);
    EXPECT_EQ(Probe().CurrentAxis().GetDirection(), QORMathVector(0, 0, -1));
  }
}

TEST_F(QORRotatorConstruction, ParameterLockedAtConstructionLocksBothHandles)
{
  QORRotatorOptions options;
  options.ParmLocked = true;
  Make(options);
  EXPECT_TRUE(Probe().AngleLocked());
  EXPECT_TRUE(Probe().InvertLocked());
  EXPECT_FALSE(Probe().AngleUserLock());
  EXPECT_FALSE(Probe().AngleProgramLock());

  float x = 0, y = 0;
  ASSERT_TRUE(HandlePixel(x, y));
  DragBy(x, y, 30.0);
  EXPECT_TRUE(_Father->Received().empty());
  EXPECT_DOUBLE_EQ(_Parm->ValueAsDouble(), 0.0);
}

TEST_F(QORRotatorConstruction, WithoutParameterTheArcShowsZeroAndDragsStillNotify)
{
  QORRotatorOptions options;
  options.WithParm = false;
  Make(options);
  double angle = 12.0;
  EXPECT_EQ(_Rotator->GetAngle(angle), E_FAIL);
  EXPECT_EQ(angle, 12.0);
  const QORMathPoint before = Probe().HandlePosition();

  float x = 0, y = 0;
  ASSERT_TRUE(HandlePixel(x, y));
  DragBy(x, y, 30.0);
  EXPECT_EQ(_Father->Summary(),
            (std::vector<std::string>{"QORSurfacicManipulatorNotification_Rotator_AngleManipID:1",
                                      "QORSurfacicManipulatorNotification_Rotator_AngleManipID:2"}));
  EXPECT_NEAR(Probe().AngleValue(), 30.0, 1e-3);
  // Nothing durable: the display keeps showing 0.
  EXPECT_NEAR(Probe().HandlePosition().DistanceTo(before), 0.0, 1e-9);

  ASSERT_TRUE(LabelPixel(x, y));
  _Father->Clear();
  _Mouse->DoubleClick(x, y);
  EXPECT_EQ(_Father->Summary(),
            (std::vector<std::string>{"QORSurfacicManipulatorNotification_Rotator_AngleManipID:3"}));
}

TEST_F(QORRotatorConstruction, ModelMatrixPlacesTheManipulatorsInWorldSpace)
{
  // A quarter turn about X and a shift: the rotator's Z axis becomes the world's -Y, its origin moves.
  QORMathTransformation shift(QORMathVector(5, 7, 0));
  QORMathTransformation turn(QORPI / 2, QORMathLine(QORMathPoint(0, 0, 0), QORMathVector(1, 0, 0)));
  QORRotatorOptions options;
  options.ModelMatrix = shift * turn;
  options.Angle = 45.0;
  Make(options);

  const QORMathTransformation& m = options.ModelMatrix;
  QOR3DManipulator* handle = Probe().Manip(0);
  QOR3DManipulator* label = Probe().Manip(2);
  ASSERT_TRUE(handle && label);
  EXPECT_NEAR(handle->GetPosition().GetOrigin().DistanceTo(m * Probe().HandlePosition()), 0.0, 1e-9);
  EXPECT_NEAR(label->GetPosition().GetOrigin().DistanceTo(m * Probe().LabelPosition()), 0.0, 1e-9);
  const QORMathLine line = handle->GetRotationLine();
  EXPECT_NEAR(line.GetOrigin().DistanceTo(QORMathPoint(5, 7, 0)), 0.0, 1e-9);
  EXPECT_NEAR((line.GetDirection() - QORMathVector(0, -1, 0)).Norm(), 0.0, 1e-9);
  EXPECT_NEAR((label->GetRotationLine().GetDirection() - QORMathVector(0, -1, 0)).Norm(), 0.0, 1e-9);
}

TEST_F(QORRotatorConstruction, OriginOnTheAxisDrawsNoArcAndNoNaN)
{
  Make();
  _Rotator->SetAngle(30.0, 1, 0);
  EXPECT_TRUE(_Rotator->SetOriginPosition(QORMathPoint(0, 0, 5), 1));
  bool finite = false;
  RecordFrameAllFinite(finite);
  EXPECT_TRUE(finite);
  EXPECT_TRUE(Probe().Rep(0)->IsHidden());
  EXPECT_TRUE(Probe().HandlePosition().IsFinite());
  EXPECT_TRUE(Probe().Manip(0)->GetPosition().GetOrigin().IsFinite());

  // Showing the rotator again unhides its pieces without a rebuild: still no arc and nothing unusable drawn.
  _Rotator->SetShowMode(0);
  _Rotator->SetShowMode(1);
  QORRecordingRender render(Viewer()->GetMain3DViewpoint(), Width, Height);
  Viewer()->Draw(render);
  for (const QORRecordedCall& call : render.GetCalls()) EXPECT_NE(call.Rep, Probe().Rep(0)) << call.CallKind;
  RecordFrameAllFinite(finite);
  EXPECT_TRUE(finite);

  // Back off the axis, the rotator is whole again.
  EXPECT_TRUE(_Rotator->SetOriginPosition(QORMathPoint(Radius, 0, 0), 1));
  EXPECT_FALSE(Probe().Rep(0)->IsHidden());
  float x = 0, y = 0;
  EXPECT_TRUE(HandlePixel(x, y));
}

TEST_F(QORRotatorConstruction, ClassIsRegisteredAsAManipulator)
{
  Make();
  EXPECT_STREQ(_Rotator->IsA(), "QORSurfacicRotator");
  EXPECT_TRUE(_Rotator->IsAKindOf("QORSurfacicManipulator"));
  EXPECT_TRUE(_Rotator->IsAKindOf("QORCommand"));
  EXPECT_STREQ(QORSurfacicRotator::MetaObject()->GetLibraryName(), "QORSurfacicManipulators");
  EXPECT_EQ(QORSurfacicRotator::CreateItself(), nullptr);
  EXPECT_EQ(_Rotator->GetFather(), _Father);
}

TEST_F(QORRotatorConstruction, DragUnderAModelMatrixTurnsInTheRotatorsOwnCoordinates)
{
  // A shift keeps the view down the axis; the drag must undo it before it measures the turn.
  QORRotatorOptions options;
  options.ModelMatrix = QORMathTransformation(QORMathVector(5, 7, 0));
  options.Angle = 30.0;
  Make(options);
  float x = 0, y = 0;
  ASSERT_TRUE(HandlePixel(x, y));
  DragBy(x, y, 25.0, 5);
  EXPECT_NEAR(_Parm->ValueAsDouble(), 55.0, 1e-3);
  EXPECT_NEAR(Probe().Manip(0)->GetPosition().GetOrigin().DistanceTo(options.ModelMatrix * Probe().HandlePosition()),
              0.0, 1e-9);
}

// In perspective the handles' screen offsets are sized at the depth they are drawn at: through the editor's
// matrix, a 3D manipulator placed at the depth of the untransformed rotator would grab beside its handle.
TEST_F(QORRotatorConstruction, UnderAModelMatrixEachManipulatorSitsOnItsDrawnHandleAtAnyDepth)
{
  QOR3DViewpoint* viewpoint = Viewer()->GetMain3DViewpoint();
  viewpoint->SetProjectionType(QOR3DViewpoint::Perspective);
  ASSERT_EQ(viewpoint->SetFieldOfView(QORPI / 3), S_OK);
  for (double depth : {60.0, 150.0})
  {
    QORRotatorOptions options;
    options.ModelMatrix = QORMathTransformation(QORMathVector(4, -3, 200 - depth)) *
                          QORMathTransformation(QORPI / 6, QORMathLine(QORMathPoint(0, 0, 0), QORMathVector(0, 0, 1)));
    options.Angle = 50.0;
    Make(options);
    QORRecordingRender render(viewpoint, Width, Height);
    Viewer()->Draw(render);
    // The angle handle and the label; the invert handle's 3D manipulator only takes clicks, where it is drawn.
    struct Piece
    {
      int slot;
      QORRecordedCall::Kind kind;
    } pieces[] = {{0, QORRecordedCall::Markers}, {2, QORRecordedCall::AnnotationText}};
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
    if (_Parm) _Parm->Release();
    _Parm = nullptr;
  }
}
