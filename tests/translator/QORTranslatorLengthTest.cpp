#include "translator/QORTranslatorScene.h"

#include "interaction/QORRulerEditors.h"
#include <cmath>

using QORTranslatorLength = QORTranslatorScene;

// Dragging the head back past the origin with the mouse gives a negative length and turns the arrow round.
TEST_F(QORTranslatorLength, MouseDragBackPastTheOriginGoesNegative)
{
  QORTranslatorOptions o;
  o.Length = 2.0;
  Make(o);
  float x = 0, y = 0;
  ASSERT_TRUE(FindPixelOf(Probe().Manip(0), Probe().LengthHandle(), x, y));
  // In five steps, as a hand moves: the handle follows the cursor even though it is re-placed after each move.
  const float target = static_cast<float>(x - 5.0 * PixelsPerUnit());
  Mouse().Press(x, y);
  for (int step = 1; step <= 5; step++)
    Mouse().MoveTo(static_cast<float>(x - step * PixelsPerUnit()), y, step == 5 ? QORMouseEvent::Control : 0);
  Mouse().Release(target, y);

  EXPECT_NEAR(_Length->ValueAsDouble(), -3.0, 1e-3);
  EXPECT_EQ(Probe().CurrentDirection(), QORMathVector(-1, 0, 0));
  EXPECT_EQ(Probe().ReferenceDirection(), QORMathVector(1, 0, 0));
  const std::vector<QORReceived>& received = Father()->Received();
  ASSERT_EQ(received.size(), 6u);
  for (int i = 0; i < 5; i++)
  {
    EXPECT_EQ(received[i].Kind, QOR_LENGTH_KIND);
    EXPECT_EQ(received[i].Mode, 1);
    EXPECT_EQ(received[i].Ctrl, i == 4 ? 4 : 0);
  }
  EXPECT_EQ(received[5].Mode, 2);
  EXPECT_EQ(received[5].Ctrl, 0);
  // The handle now sits on the negative side.
  EXPECT_LT(Probe().LengthHandle().GetX(), 0.0);
}

TEST_F(QORTranslatorLength, LabelDragChangesTheLengthAsTheHandleDoes)
{
  Make();
  float x = 0, y = 0;
  ASSERT_TRUE(FindPixelOf(Probe().Manip(2), Probe().LabelPosition(), x, y));
  const float target = static_cast<float>(x + 4.0 * PixelsPerUnit());
  Mouse().Press(x, y);
  Mouse().MoveTo(target, y);
  Mouse().Release(target, y);
  EXPECT_NEAR(_Length->ValueAsDouble(), 14.0, 1e-3);
  EXPECT_EQ(Received(), std::vector<std::string>({QOR_LENGTH_KIND ":1", QOR_LENGTH_KIND ":2"}));
}

// Sign rules and stepping, with the dragged point placed exactly.
TEST_F(QORTranslatorLength, SignRulesAndStepping)
{
  struct Case
  {
    double Start, Step;
    QORMathVector Move; // from the press point
    double Expected;
    bool Notified;
  } cases[] = {
    {2.0, 0.0, QORMathVector(-5, 0, 0), -3.0, true},
    {-2.0, 0.0, QORMathVector(-1, 0, 0), -3.0, true}, // one unit along the start direction, which is -X
    {-2.0, 0.0, QORMathVector(3, 0, 0), 1.0, true},
    {0.0, 0.5, QORMathVector(1.26, 0, 0), 1.5, true},
    {0.0, 0.5, QORMathVector(-1.25, 0, 0), -1.5, true},
    {0.0, 0.5, QORMathVector(0.2, 0, 0), 0.0, true},
    {3.0, 0.5, QORMathVector(0, 0, 0), 3.0, false}, // the raw value is the held one: nothing is sent
    {3.1, 0.5, QORMathVector(0, 0, 0), 3.1, false}, // ... even though the step would have moved it
    // A step too fine for a 32-bit count of steps still gives the nearest multiple ...
    {1.0e9, 1.0e-3, QORMathVector(0.2504, 0, 0), 1.0e9 + 0.25, true},
    // ... and one too fine for any count keeps the dragged value rather than an infinity.
    {1.0e9, 1.0e-320, QORMathVector(0.25, 0, 0), 1.0e9 + 0.25, true},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.Start << " step " << c.Step << " move " << c.Move.GetX());
    QORTranslatorOptions o;
    o.Length = c.Start;
    o.Step = c.Step;
    Make(o);
    const QORMathPoint press(2, 1, 0);
    SendAt(0, press, 0);
    EXPECT_TRUE(Received().empty());
    SendAt(0, press + c.Move, 1);
    EXPECT_DOUBLE_EQ(_Length->ValueAsDouble(), c.Expected);
    EXPECT_EQ(Received().size(), c.Notified ? 1u : 0u);
    SendAt(0, press + c.Move, 2);
    ASSERT_FALSE(Received().empty());
    EXPECT_EQ(Received().back(), QOR_LENGTH_KIND ":2");
    EXPECT_EQ(Probe().CurrentDirection().GetX() < 0.0, c.Expected < 0.0 || (c.Expected == 0.0 && c.Start < 0.0));
    Father()->Clear();
    Destroy();
    _Length->Release();
    _Length = nullptr;
    _X->Release();
    _Y->Release();
    _Z->Release();
    _X = _Y = _Z = nullptr;
  }
}

// The step rounds what the mouse drags to the nearest multiple, halves away from zero, on both sides of the
// origin; the handle is found where the translator drew it.
TEST_F(QORTranslatorLength, MouseDragIsStepped)
{
  struct Case
  {
    double Move; // units along +X from the handle, from a length of 2
    double Written;
  } cases[] = {{-0.74, 1.5}, {-3.26, -1.5}, {-1.8, 0.0}, {1.1, 3.0}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.Move);
    QORTranslatorOptions o;
    o.Length = 2.0;
    o.Step = 0.5;
    Make(o);
    float x = 0, y = 0;
    ASSERT_TRUE(FindPixelOf(Probe().Manip(0), Probe().LengthHandle(), x, y));
    const float target = static_cast<float>(x + c.Move * PixelsPerUnit());
    Mouse().Press(x, y);
    Mouse().MoveTo(target, y);
    Mouse().Release(target, y);
    EXPECT_DOUBLE_EQ(_Length->ValueAsDouble(), c.Written);
    EXPECT_EQ(Received(), std::vector<std::string>({QOR_LENGTH_KIND ":1", QOR_LENGTH_KIND ":2"}));
    EXPECT_EQ(Probe().CurrentDirection().GetX() < 0.0, c.Written < 0.0);
    Father()->Clear();
    Destroy();
    for (QORKnowledgeParm** p : {&_Length, &_X, &_Y, &_Z})
    {
      (*p)->Release();
      *p = nullptr;
    }
  }
}

// The ruler appears at the first move, shows the dragged length, follows a correction of the parameter's
// range, and hides at the end; the end always notifies.
TEST_F(QORTranslatorLength, RulerFollowsTheDragAndTheParameterCorrection)
{
  Make();
  _Length->SetRange(0.0, 12.0);
  const QORMathPoint press(10, 0, 0);
  SendAt(0, press, 0);
  EXPECT_EQ(Probe().Editor(), nullptr);
  SendAt(0, press + QORMathVector(1, 0, 0), 1);
  QORRulerDecoratedLengthEditor* editor = Probe().Editor();
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->GetGlobalVisibility());
  EXPECT_TRUE(editor->IsBuilt());
  EXPECT_EQ(editor->_FollowManipulator, 1);
  EXPECT_FLOAT_EQ(editor->GetRulerOffset(), 10.0f);
  EXPECT_DOUBLE_EQ(editor->GetLength(), 11.0);

  SendAt(0, press + QORMathVector(5, 0, 0), 1);
  EXPECT_DOUBLE_EQ(_Length->ValueAsDouble(), 12.0);
  EXPECT_DOUBLE_EQ(Probe().LengthValue(), 12.0);
  EXPECT_DOUBLE_EQ(editor->GetLength(), 12.0);

  SendAt(0, press + QORMathVector(5, 0, 0), 2);
  EXPECT_FALSE(editor->GetGlobalVisibility());
  EXPECT_EQ(Received(), std::vector<std::string>({QOR_LENGTH_KIND ":1", QOR_LENGTH_KIND ":1", QOR_LENGTH_KIND ":2"}));
}

TEST_F(QORTranslatorLength, RulerSnappingReplacesTheDraggedValue)
{
  QORRulerSettings::SetSnapToTicks(1);
  QORRulerSettings::SetLengthTick(2.0);
  Make();
  const QORMathPoint press(10, 0, 0);
  SendAt(0, press, 0);
  SendAt(0, press + QORMathVector(1.3, 0, 0), 1);
  QORRulerSettings::SetSnapToTicks(0);
  QORRulerSettings::SetLengthTick(1.0);
  EXPECT_DOUBLE_EQ(_Length->ValueAsDouble(), 12.0);
}

// Events of the other handles never reach the length.
TEST_F(QORTranslatorLength, OtherHandlesAreIgnored)
{
  Make();
  QOR3DManipulator* invert = Probe().Manip(1);
  ASSERT_NE(invert, nullptr);
  invert->SetPosition(QORMathAxis(QORMathPoint(3, 0, 0)));
  invert->SendInteraction(new QORBeginManipulate());
  invert->SetPosition(QORMathAxis(QORMathPoint(8, 0, 0)));
  invert->SendInteraction(new QORManipulate());
  EXPECT_EQ(_Length->ValueAsDouble(), 10.0);
  EXPECT_TRUE(Received().empty());
}

// Writing the parameter raises its change event inside SetLength; the translator takes the value without
// writing it back, so the exchange ends after one nested call and the father hears once.
TEST_F(QORTranslatorLength, SetLengthExchangeWithTheParameterEnds)
{
  Make();
  EXPECT_EQ(_Translator->SetLength(-5.0, 1, 1), S_OK);
  EXPECT_EQ(_Length->GetValuateCount(), 1);
  EXPECT_DOUBLE_EQ(_Length->ValueAsDouble(), -5.0);
  EXPECT_EQ(Probe().CurrentDirection(), QORMathVector(-1, 0, 0));
  EXPECT_EQ(Received(), std::vector<std::string>({QOR_LENGTH_KIND ":6"}));

  // The same value again: nothing at all.
  ISO()->TakeUpdateCount();
  EXPECT_EQ(_Translator->SetLength(-5.0, 1, 1), S_OK);
  EXPECT_EQ(ISO()->TakeUpdateCount(), 0);
  EXPECT_EQ(_Length->GetValuateCount(), 1);
  EXPECT_EQ(Received().size(), 1u);

  // Zero keeps the reversed direction, a positive length restores it.
  _Translator->SetLength(0.0, 1, 0);
  EXPECT_EQ(Probe().CurrentDirection(), QORMathVector(-1, 0, 0));
  _Translator->SetLength(5.0, 1, 0);
  EXPECT_EQ(Probe().CurrentDirection(), QORMathVector(1, 0, 0));
  EXPECT_EQ(Received().size(), 1u);
}

// A value written by someone else reaches the translator through the change events, without notifying.
TEST_F(QORTranslatorLength, ParameterChangedFromOutside)
{
  Make();
  _Length->Valuate(-7.0);
  EXPECT_DOUBLE_EQ(Probe().LengthValue(), -7.0);
  EXPECT_EQ(Probe().CurrentDirection(), QORMathVector(-1, 0, 0));
  EXPECT_LT(Probe().LengthHandle().GetX(), 0.0);
  EXPECT_TRUE(Received().empty());

  _Length->SetLocked(1);
  EXPECT_EQ(Probe().Locked(QORSurfacicTranslator::LengthManip), 1);
  EXPECT_EQ(Probe().Locked(QORSurfacicTranslator::InvertManip), 1);
  _Length->SetLocked(0);
  EXPECT_EQ(Probe().Locked(QORSurfacicTranslator::LengthManip), 0);
  EXPECT_EQ(Probe().Locked(QORSurfacicTranslator::InvertManip), 0);
}

TEST_F(QORTranslatorLength, DoubleClickOnTheLabelEditsTheParameter)
{
  Make();
  QORValueEntry::SetProvider([](QORKnowledgeParm&, double& value) {
    value = 25.0;
    return true;
  });
  float x = 0, y = 0;
  ASSERT_TRUE(FindPixelOf(Probe().Manip(2), Probe().LabelPosition(), x, y));
  Mouse().DoubleClick(x, y);
  QORValueEntry::ClearProvider();
  EXPECT_DOUBLE_EQ(_Length->ValueAsDouble(), 25.0);
  EXPECT_DOUBLE_EQ(Probe().LengthValue(), 25.0);
  ASSERT_FALSE(Received().empty());
  EXPECT_EQ(Received().back(), QOR_LENGTH_KIND ":3");
}

// A drag step of either handle rebuilds the translator once: its own writes into the parameters come back through
// their change events as its own, not as changes from outside to rebuild for again. Counted where the host sees
// it, in the update requests its interactive set receives.
class QORTranslatorRebuilds : public QORTranslatorScene
{
protected:
  void ExpectOneRebuildPerStep(int slot, const QORMathPoint& handle, const char* kind)
  {
    QORISO* iso = Session().GetEditor().GetISO();
    float x = 0, y = 0;
    ASSERT_TRUE(FindPixelOf(Probe().Manip(slot), handle, x, y));
    const float unit = static_cast<float>(PixelsPerUnit());
    Mouse().Press(x, y);
    // The first move also makes the ruler or shows the coordinates; the step after it is the one counted.
    Mouse().MoveTo(x + unit, y - unit);
    const double length = _Length->ValueAsDouble();
    const double y0 = _Y->ValueAsDouble();
    Father()->Clear();
    iso->TakeUpdateCount();

    Mouse().MoveTo(x + 2 * unit, y - 3 * unit);
    EXPECT_EQ(iso->TakeUpdateCount(), 1);
    EXPECT_TRUE(_Length->ValueAsDouble() != length || _Y->ValueAsDouble() > y0);
    EXPECT_EQ(Received(), std::vector<std::string>({std::string(kind) + ":1"}));
    Mouse().Release(x + 2 * unit, y - 3 * unit);
  }
};

TEST_F(QORTranslatorRebuilds, LengthDragStep)
{
  Make();
  ExpectOneRebuildPerStep(0, Probe().LengthHandle(), QOR_LENGTH_KIND);
}

TEST_F(QORTranslatorRebuilds, DirectionDragStep)
{
  Make();
  ExpectOneRebuildPerStep(3, Probe().Angle3DHandle(), QOR_ANGLE3D_KIND);
}
