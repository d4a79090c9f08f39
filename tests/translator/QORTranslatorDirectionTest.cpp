#include "translator/QORTranslatorScene.h"

#include <cmath>
#include <cstdio>

using QORTranslatorDirection = QORTranslatorScene;

namespace
{
void ExpectDirection(const QORMathVector& actual, const QORMathVector& expected, double tolerance = 1e-9)
{
  EXPECT_NEAR(actual.GetX(), expected.GetX(), tolerance);
  EXPECT_NEAR(actual.GetY(), expected.GetY(), tolerance);
  EXPECT_NEAR(actual.GetZ(), expected.GetZ(), tolerance);
}

QORMathVector Unit(QORMathVector v)
{
  v.Normalize();
  return v;
}
} // namespace

// The dragged direction snaps to the axes; the coordinate box shows it in the snapped colour from begin to
// end, and the three parameters receive the components.
TEST_F(QORTranslatorDirection, DragSnapsToTheAxes)
{
  struct Case
  {
    QORMathVector Dragged;
    QORMathVector Expected;
    unsigned int Color;
  } cases[] = {
    {QORMathVector(0.005, 0.6, 0.8), Unit(QORMathVector(0, 0.6, 0.8)), 251},
    {QORMathVector(0.995, 0.09, 0.05), QORMathVector(1, 0, 0), 251},
    {QORMathVector(0.6, 0.8, 0.0), QORMathVector(0.6, 0.8, 0.0), 251},
    {QORMathVector(0.48, 0.6, 0.64), QORMathVector(0.48, 0.6, 0.64), 248},
    {QORMathVector(-0.1, -0.995, 0.02), QORMathVector(0, -1, 0), 251},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.Dragged.GetX() << " " << c.Dragged.GetY() << " " << c.Dragged.GetZ());
    QORTranslatorOptions o;
    o.Direction = QORMathVector(0, 0, 1);
    Make(o);
    SendAt(3, Probe().Angle3DHandle(), 0);
    EXPECT_EQ(Probe().ShowCoordinates(), 1);
    EXPECT_NE(Probe().Rep(1), nullptr);
    SendAt(3, QORMathPoint(0, 0, 0) + Unit(c.Dragged) * 10.0, 1);
    ExpectDirection(Probe().ReferenceDirection(), c.Expected);
    ExpectDirection(QORMathVector(_X->ValueAsDouble(), _Y->ValueAsDouble(), _Z->ValueAsDouble()), c.Expected);
    EXPECT_EQ(Probe().CoordinatesColor(), c.Color);

    // The box spans origin to the arrow head, in the colour of the snap.
    QORRecordingRender render(Viewpoint(), Width, Height);
    Record(render);
    std::vector<const QORRecordedCall*> box = CallsOf(render, Probe().Rep(1));
    ASSERT_FALSE(box.empty());
    EXPECT_EQ(box.front()->Attributes.GetColorIndex(), c.Color);
    std::vector<std::string> texts;
    for (const QORRecordedCall* call : box)
      if (call->CallKind == QORRecordedCall::AnnotationText) texts.push_back(call->Text);
    char expected[3][64];
    std::snprintf(expected[0], sizeof expected[0], "X = %.3g", c.Expected.GetX());
    std::snprintf(expected[1], sizeof expected[1], "Y = %.3g", c.Expected.GetY());
    std::snprintf(expected[2], sizeof expected[2], "Z = %.3g", c.Expected.GetZ());
    EXPECT_EQ(texts, std::vector<std::string>({expected[0], expected[1], expected[2]}));

    SendAt(3, QORMathPoint(0, 0, 0) + Unit(c.Dragged) * 10.0, 2);
    EXPECT_EQ(Probe().ShowCoordinates(), 0);
    EXPECT_EQ(Probe().Rep(1), nullptr);
    EXPECT_EQ(Received(),
              std::vector<std::string>({QOR_ANGLE3D_KIND ":0", QOR_ANGLE3D_KIND ":1", QOR_ANGLE3D_KIND ":2"}));
    Father()->Clear();
    Destroy();
    for (QORKnowledgeParm** p : {&_Length, &_X, &_Y, &_Z})
    {
      (*p)->Release();
      *p = nullptr;
    }
  }
}

// The whole road with the mouse: press on the direction handle, tilt it, release.
TEST_F(QORTranslatorDirection, MouseDragShowsTheBoxAndWritesTheCoordinates)
{
  Make();
  float x = 0, y = 0;
  ASSERT_TRUE(FindPixelOf(Probe().Manip(3), Probe().Angle3DHandle(), x, y));
  Mouse().Press(x, y);
  EXPECT_NE(Probe().Rep(1), nullptr);
  // Towards the upper left: the handle leaves the X axis and the direction gains a Y component.
  const float tx = static_cast<float>(x - 4.0 * PixelsPerUnit());
  const float ty = static_cast<float>(y - 6.0 * PixelsPerUnit());
  for (int step = 1; step <= 3; step++)
    Mouse().MoveTo(static_cast<float>(x + (tx - x) * step / 3.0), static_cast<float>(y + (ty - y) * step / 3.0));
  EXPECT_GT(_Y->ValueAsDouble(), 0.3);
  EXPECT_NEAR(std::hypot(_X->ValueAsDouble(), std::hypot(_Y->ValueAsDouble(), _Z->ValueAsDouble())), 1.0, 1e-9);
  QORRecordingRender render(Viewpoint(), Width, Height);
  Record(render);
  EXPECT_FALSE(CallsOf(render, Probe().Rep(1)).empty());
  EXPECT_TRUE(AllFinite(render));
  Mouse().Release(tx, ty);
  EXPECT_EQ(Probe().Rep(1), nullptr);
  ASSERT_GE(Received().size(), 3u);
  EXPECT_EQ(Received().front(), QOR_ANGLE3D_KIND ":0");
  EXPECT_EQ(Received().back(), QOR_ANGLE3D_KIND ":2");
}

// With a negative length the handle is drawn on the negative side, and the grabbed side counts reversed.
TEST_F(QORTranslatorDirection, NegativeLengthHandleOnTheNegativeSide)
{
  QORTranslatorOptions o;
  o.Length = -10.0;
  Make(o);
  EXPECT_LT(Probe().Angle3DHandle().GetX(), -5.0);
  SendAt(3, Probe().Angle3DHandle(), 0);
  SendAt(3, QORMathPoint(0, 10, 0), 1);
  ExpectDirection(Probe().ReferenceDirection(), QORMathVector(0, -1, 0));
  ExpectDirection(Probe().CurrentDirection(), QORMathVector(0, 1, 0));
  EXPECT_DOUBLE_EQ(_Y->ValueAsDouble(), -1.0);
  // The box's far corner follows the signed length along the reference direction.
  EXPECT_NEAR(Probe().ArrowHead().DistanceTo(QORMathPoint(0, 10, 0)), 0.0, 1e-9);
  SendAt(3, QORMathPoint(0, 10, 0), 2);
}

// The coordinate box spans the signed length along the reference direction, while the arrow runs |L| + offset
// along the current one: with the offset 10 of a foreign length type and L = -4 they end on opposite sides.
TEST_F(QORTranslatorDirection, CoordinateBoxSpansTheSignedLength)
{
  QORTranslatorOptions o;
  o.LengthKind = QORKnowledgeParm::Real;
  o.Length = -4.0;
  Make(o);
  SendAt(3, Probe().Angle3DHandle(), 0);
  ExpectDirection(Probe().ReferenceDirection(), QORMathVector(1, 0, 0));

  QORRecordingRender render(Viewpoint(), Width, Height);
  Record(render);
  auto extentX = [&render](const QOR3DRep* rep, float& low, float& high) {
    low = INFINITY;
    high = -INFINITY;
    for (const QORRecordedCall* call : CallsOf(render, rep))
    {
      if (call->CallKind == QORRecordedCall::AnnotationText) continue;
      for (size_t i = 0; i < call->Points.size(); i += 3)
      {
        low = std::fmin(low, call->Points[i]);
        high = std::fmax(high, call->Points[i]);
      }
    }
  };
  float low = 0, high = 0;
  extentX(Probe().Rep(1), low, high);
  EXPECT_NEAR(low, 0.0, 1e-4);
  EXPECT_NEAR(high, 6.0, 1e-4);
  extentX(Probe().Rep(0), low, high);
  EXPECT_NEAR(low, -14.0, 1e-3);
  SendAt(3, Probe().Angle3DHandle(), 2);
}

// The box is left as it stands while a step moves nothing it shows (a direction the snap holds): every step that
// moves its corner, its colour or a value still shows in it, and a box shown again after a drag starts afresh.
TEST_F(QORTranslatorDirection, CoordinateBoxFollowsEveryStepOfADrag)
{
  QORTranslatorOptions o;
  o.Direction = QORMathVector(0, 0, 1);
  Make(o);
  struct Shown
  {
    std::vector<std::string> Texts;
    unsigned int Color = 0;
    float Top = 0;
  };
  auto box = [this]() {
    QORRecordingRender render(Viewpoint(), Width, Height);
    Record(render);
    Shown shown;
    for (const QORRecordedCall* call : CallsOf(render, Probe().Rep(1)))
    {
      shown.Color = call->Attributes.GetColorIndex();
      if (call->CallKind == QORRecordedCall::AnnotationText) shown.Texts.push_back(call->Text);
      for (size_t i = 2; i < call->Points.size(); i += 3) shown.Top = std::fmax(shown.Top, call->Points[i]);
    }
    return shown;
  };
  auto expectBox = [&box](const char* x, const char* y, const char* z, unsigned int color, float top) {
    const Shown shown = box();
    EXPECT_EQ(shown.Texts, std::vector<std::string>({x, y, z}));
    EXPECT_EQ(shown.Color, color);
    EXPECT_NEAR(shown.Top, top, 1e-4);
  };
  const QORMathPoint snapped = QORMathPoint(0, 0, 0) + Unit(QORMathVector(0.05, 0.05, 1)) * 10.0;
  SendAt(3, Probe().Angle3DHandle(), 0);
  for (int i = 0; i < 2; ++i)
  {
    SCOPED_TRACE(i);
    SendAt(3, snapped, 1);
    expectBox("X = 0", "Y = 0", "Z = 1", 251, 10.f);
  }
  SendAt(3, QORMathPoint(4.8, 6, 6.4), 1);
  expectBox("X = 0.48", "Y = 0.6", "Z = 0.64", 248, 6.4f);
  SendAt(3, snapped, 1);
  expectBox("X = 0", "Y = 0", "Z = 1", 251, 10.f);
  // A length changed by someone else moves the far corner only.
  _Length->Valuate(5.0);
  SendAt(3, snapped, 1);
  expectBox("X = 0", "Y = 0", "Z = 1", 251, 5.f);
  SendAt(3, snapped, 2);
  EXPECT_EQ(Probe().Rep(1), nullptr);

  SendAt(3, Probe().Angle3DHandle(), 0);
  SendAt(3, snapped, 1);
  expectBox("X = 0", "Y = 0", "Z = 1", 251, 5.f);
  SendAt(3, snapped, 2);
}

// A pick point on the origin gives no direction: nothing changes, but the father still hears of the drag.
TEST_F(QORTranslatorDirection, PickOnTheOriginChangesNothing)
{
  Make();
  SendAt(3, QORMathPoint(0, 0, 0), 0);
  SendAt(3, QORMathPoint(0, 0, 0), 1);
  SendAt(3, QORMathPoint(0, 0, 0), 2);
  EXPECT_EQ(Probe().ReferenceDirection(), QORMathVector(1, 0, 0));
  EXPECT_EQ(Received().size(), 3u);
}

TEST_F(QORTranslatorDirection, SetReferenceDirection)
{
  Make();
  EXPECT_EQ(_Translator->SetReferenceDirection(QORMathVector(3, 0, 0), 1, 1), 0);
  EXPECT_EQ(_Translator->SetReferenceDirection(QORMathVector(-1, 0, 0), 1, 1), 1);
  EXPECT_EQ(Probe().CurrentDirection(), QORMathVector(-1, 0, 0));
  EXPECT_EQ(_X->ValueAsDouble(), -1.0);
  // Without the write flag the parameters keep their values.
  EXPECT_EQ(_Translator->SetReferenceDirection(QORMathVector(0, 0, 1), 0, 1), 1);
  EXPECT_EQ(_Z->ValueAsDouble(), 0.0);
  EXPECT_TRUE(Received().empty());
}

// Coordinates changed by someone else: a multiple of the direction leaves it, the opposite reverses it, and
// while the translator writes them itself their events are ignored.
TEST_F(QORTranslatorDirection, CoordinateParametersChangedFromOutside)
{
  Make();
  ISO()->TakeUpdateCount();
  _X->Valuate(2.0);
  EXPECT_EQ(Probe().ReferenceDirection(), QORMathVector(1, 0, 0));
  EXPECT_EQ(ISO()->TakeUpdateCount(), 0);
  _X->Valuate(-1.0);
  EXPECT_EQ(Probe().ReferenceDirection(), QORMathVector(-1, 0, 0));
  EXPECT_EQ(Probe().CurrentDirection(), QORMathVector(-1, 0, 0));
  _Y->Valuate(1.0);
  ExpectDirection(Probe().ReferenceDirection(), Unit(QORMathVector(-1, 1, 0)));

  Probe().WritingCoordinates() = 1;
  _Z->Valuate(5.0);
  Probe().WritingCoordinates() = 0;
  ExpectDirection(Probe().ReferenceDirection(), Unit(QORMathVector(-1, 1, 0)));
  EXPECT_TRUE(Received().empty());
}

// A coordinate parameter's lock follows its change events, released only when no other source holds it.
TEST_F(QORTranslatorDirection, CoordinateLockFollowsTheParameters)
{
  Make();
  _Z->SetLocked(1);
  EXPECT_EQ(Probe().Locked(QORSurfacicTranslator::Angle3DManip), 1);
  _Translator->SetLockMode(QORSurfacicTranslator::Angle3DManip, 1);
  _Z->SetLocked(0);
  EXPECT_EQ(Probe().Locked(QORSurfacicTranslator::Angle3DManip), 1);
  _Translator->SetLockMode(QORSurfacicTranslator::Angle3DManip, 0);
  EXPECT_EQ(Probe().Locked(QORSurfacicTranslator::Angle3DManip), 0);

  // Locked, a drag changes nothing and sends nothing; the box is not shown.
  _X->SetLocked(1);
  SendAt(3, Probe().Angle3DHandle(), 0);
  SendAt(3, QORMathPoint(0, 10, 0), 1);
  EXPECT_EQ(Probe().Rep(1), nullptr);
  SendAt(3, QORMathPoint(0, 10, 0), 2);
  EXPECT_EQ(Probe().ReferenceDirection(), QORMathVector(1, 0, 0));
  EXPECT_TRUE(Received().empty());
}

TEST_F(QORTranslatorDirection, NotificationAccessors)
{
  Make();
  struct Case
  {
    QORNotification* N;
    const char* Kind;
  } cases[] = {
    {_Translator->GetLengthModifyNotification(), QOR_LENGTH_KIND},
    {_Translator->GetInvertNotification(), QOR_INVERT_KIND},
    {_Translator->GetAngle3DModifyNotification(), QOR_ANGLE3D_KIND},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.Kind);
    ASSERT_NE(c.N, nullptr);
    EXPECT_STREQ(c.N->IsA(), c.Kind);
    c.N->Release();
  }
}

// A lock on the direction during its drag ends the drag for the father at once (one EndManipulate) and takes
// the coordinate box away; the rest of the drag turns nothing and tells nothing, whichever source locked it.
TEST_F(QORTranslatorDirection, LockArrivingMidDragEndsTheDirectionDragOnce)
{
  for (bool parameter : {false, true})
  {
    SCOPED_TRACE(parameter ? "a coordinate's lock" : "program lock");
    Make();
    SendAt(3, Probe().Angle3DHandle(), 0);
    SendAt(3, QORMathPoint(6, 8, 0), 1);
    ASSERT_EQ(Probe().ShowCoordinates(), 1);
    Father()->Clear();
    if (parameter) _Y->SetLocked(1);
    else _Translator->SetLockMode(QORSurfacicTranslator::Angle3DManip, 1);
    ASSERT_EQ(Probe().Locked(QORSurfacicTranslator::Angle3DManip), 1);
    EXPECT_EQ(Received(), std::vector<std::string>({QOR_ANGLE3D_KIND ":2"}));
    EXPECT_EQ(Probe().ShowCoordinates(), 0);
    const QORMathVector held = Probe().ReferenceDirection();
    SendAt(3, QORMathPoint(0, 10, 0), 1);
    SendAt(3, QORMathPoint(0, 10, 0), 2);
    EXPECT_EQ(Received(), std::vector<std::string>({QOR_ANGLE3D_KIND ":2"}));
    ExpectDirection(Probe().ReferenceDirection(), held);
    Destroy();
    for (QORKnowledgeParm** p : {&_Length, &_X, &_Y, &_Z})
    {
      (*p)->Release();
      *p = nullptr;
    }
  }
}
