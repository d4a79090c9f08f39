#include "translator/QORTranslatorScene.h"

#include "animation/QORAnimation.h"
#include "dialogs/QORDialogs.h"
#include "framework/QORSurfacicManipAnimation.h"
#include "visu/QORViewer.h"
#include <cstring>

namespace
{
QORUnicodeString Text(const char* key)
{
  return QORMsgCatalog::BuildMessage("QORSurfacicManipulator", key, nullptr, 0, "", nullptr);
}

bool SameImage(const QORPixelImage* a, const QORPixelImage* b)
{
  if (!a || !b || a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight()) return false;
  return std::memcmp(a->GetPixels(), b->GetPixels(), static_cast<size_t>(a->GetWidth() * a->GetHeight() * 4)) == 0;
}
}

class QORTranslatorInterface : public QORTranslatorScene
{
protected:
  // The invert handle sits 18 screen units short of the tip (or on the origin for a short arrow).
  QORMathPoint InvertPoint() const
  {
    const double unit = (Viewer()->GetSupport().GetDotsPerInch() / 25.4) / PixelsPerUnit();
    double length = 0.0;
    _Translator->GetLength(length);
    const double along = std::fabs(length) > 18.0 * unit ? std::fabs(length) - 18.0 * unit : 0.0;
    return QORMathPoint(0, 0, 0) + Probe().CurrentDirection() * along;
  }

  // The pixel of a handle slot: 0 length, 1 invert, 2 label, 3 direction.
  bool PixelOf(int slot, float& x, float& y)
  {
    const QORMathPoint at = slot == 0 ? Probe().LengthHandle()
                            : slot == 1 ? InvertPoint()
                            : slot == 2 ? Probe().LabelPosition()
                                        : Probe().Angle3DHandle();
    return FindPixelOf(Probe().Manip(slot), at, x, y);
  }

  void ClickInvert()
  {
    float x = 0, y = 0;
    ASSERT_TRUE(PixelOf(1, x, y));
    Mouse().Press(x, y);
    Mouse().Release(x, y);
  }

  // Right-clicks a handle; the lock item of its menu, or null.
  QORDlgPushItem* OpenMenu(int slot, const char* item = "LockUnlockButton")
  {
    float x = 0, y = 0;
    if (!PixelOf(slot, x, y)) return nullptr;
    Mouse().RightClick(x, y);
    QORDlgContextualMenu* menu = Mouse().GetOpenMenu();
    if (!menu) return nullptr;
    for (int i = 0; i < menu->GetChildCount(); i++)
    {
      QORDialog* child = menu->GetChildFromChildNumber(i);
      if (child && child->GetName() == item && child->IsAKindOf(QORDlgPushItem::ClassName()))
        return static_cast<QORDlgPushItem*>(child);
    }
    return nullptr;
  }
};

TEST_F(QORTranslatorInterface, InvertInLengthMode)
{
  Make();
  ClickInvert();
  EXPECT_DOUBLE_EQ(_Length->ValueAsDouble(), -10.0);
  EXPECT_EQ(Probe().CurrentDirection(), QORMathVector(-1, 0, 0));
  EXPECT_EQ(Received(), std::vector<std::string>({QOR_LENGTH_KIND ":6", QOR_INVERT_KIND ":6"}));

  // At zero nothing changes, but the father still hears of the click.
  Father()->Clear();
  _Translator->SetLength(0.0, 1, 0);
  ClickInvert();
  EXPECT_DOUBLE_EQ(_Length->ValueAsDouble(), 0.0);
  EXPECT_EQ(Received(), std::vector<std::string>({QOR_INVERT_KIND ":6"}));
}

TEST_F(QORTranslatorInterface, InvertInDirectionMode)
{
  Make();
  _Translator->SetInvertDirectionMode(1);
  ClickInvert();
  QORMathVector direction;
  _Translator->GetReferenceDirection(direction);
  EXPECT_EQ(direction, QORMathVector(-1, 0, 0));
  EXPECT_EQ(_X->ValueAsDouble(), -1.0);
  EXPECT_DOUBLE_EQ(_Length->ValueAsDouble(), 10.0);
  EXPECT_EQ(Received(), std::vector<std::string>({QOR_INVERT_KIND ":6"}));
  ClickInvert();
  _Translator->GetReferenceDirection(direction);
  EXPECT_EQ(direction, QORMathVector(1, 0, 0));
}

// Each lock target locked from each source: the handle refuses, the menu shows the unlock text, active only for
// the user's own lock, and lifting that source unlocks.
TEST_F(QORTranslatorInterface, LocksFromEverySource)
{
  enum Source { Program, User, Parameter };
  struct Case
  {
    QORSurfacicTranslator::QORSurfacicManipType Target;
    int Slot;
    Source From;
  } cases[] = {
    {QORSurfacicTranslator::LengthManip, 0, Program}, {QORSurfacicTranslator::LengthManip, 0, User},
    {QORSurfacicTranslator::LengthManip, 0, Parameter}, {QORSurfacicTranslator::InvertManip, 1, Program},
    {QORSurfacicTranslator::InvertManip, 1, User}, {QORSurfacicTranslator::InvertManip, 1, Parameter},
    {QORSurfacicTranslator::Angle3DManip, 3, Program}, {QORSurfacicTranslator::Angle3DManip, 3, User},
    {QORSurfacicTranslator::Angle3DManip, 3, Parameter},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "target " << c.Target << " source " << c.From);
    Make();
    QORKnowledgeParm* parm = c.Target == QORSurfacicTranslator::Angle3DManip ? _Y : _Length;

    // Unlocked: the lock text on an active item; choosing it is the user's lock.
    QORDlgPushItem* item = OpenMenu(c.Slot);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetTitle(), Text("QORSurfacicManipulator.CtxLock"));
    EXPECT_NE(item->GetSensitivity(), QORDialog::Inactive);
    if (c.From == User)
      EXPECT_EQ(Mouse().ChooseMenuItem("LockUnlockButton"), S_OK);
    else
      Mouse().CloseMenu();
    if (c.From == Program) _Translator->SetLockMode(c.Target, 1);
    if (c.From == Parameter) parm->SetLocked(1);
    EXPECT_EQ(Probe().Locked(c.Target), 1);
    EXPECT_EQ(Probe().UserLock(c.Target), c.From == User ? 1 : 0);

    // Locked: the handle does nothing and tells nothing.
    const double length = _Length->ValueAsDouble();
    if (c.Slot == 1)
      ClickInvert();
    else
    {
      const QORMathPoint at = c.Slot == 0 ? Probe().LengthHandle() : Probe().Angle3DHandle();
      SendAt(c.Slot, at, 0);
      SendAt(c.Slot, QORMathPoint(3, 7, 0), 1);
      SendAt(c.Slot, QORMathPoint(3, 7, 0), 2);
    }
    EXPECT_EQ(_Length->ValueAsDouble(), length);
    EXPECT_EQ(Probe().ReferenceDirection(), QORMathVector(1, 0, 0));
    EXPECT_TRUE(Received().empty());

    item = OpenMenu(c.Slot);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetTitle(), Text("QORSurfacicManipulator.CtxUnlock"));
    EXPECT_EQ(item->GetSensitivity() == QORDialog::Inactive, c.From != User);
    if (c.From == User)
      EXPECT_EQ(Mouse().ChooseMenuItem("LockUnlockButton"), S_OK);
    else
    {
      EXPECT_EQ(Mouse().ChooseMenuItem("LockUnlockButton"), E_FAIL);
      Mouse().CloseMenu();
    }
    if (c.From == Program) _Translator->SetLockMode(c.Target, 0);
    if (c.From == Parameter) parm->SetLocked(0);
    EXPECT_EQ(Probe().Locked(c.Target), 0);
    EXPECT_EQ(Probe().Highlighted(), 0);

    Father()->Clear();
    Destroy();
    for (QORKnowledgeParm** p : {&_Length, &_X, &_Y, &_Z})
    {
      (*p)->Release();
      *p = nullptr;
    }
  }
}

// A program lock under a user lock: lifting the user's keeps the lock; the unlock of a parameter-held target is
// refused until the parameter lets go.
TEST_F(QORTranslatorInterface, LockSourcesCombine)
{
  Make();
  _Translator->SetLockMode(QORSurfacicTranslator::LengthManip, 1);
  Probe().SetUserLockMode(QORSurfacicTranslator::LengthManip, 1);
  Probe().SetUserLockMode(QORSurfacicTranslator::LengthManip, 0);
  EXPECT_EQ(Probe().Locked(QORSurfacicTranslator::LengthManip), 1);
  _Translator->SetLockMode(QORSurfacicTranslator::LengthManip, 0);
  EXPECT_EQ(Probe().Locked(QORSurfacicTranslator::LengthManip), 0);

  _Y->SetLocked(1);
  _Translator->SetLockMode(QORSurfacicTranslator::Angle3DManip, 0);
  _Translator->SetLockMode(QORSurfacicTranslator::Angle3DManip, 1);
  _Translator->SetLockMode(QORSurfacicTranslator::Angle3DManip, 0);
  EXPECT_EQ(Probe().Locked(QORSurfacicTranslator::Angle3DManip), 1);
  EXPECT_EQ(Probe().ProgramLock(QORSurfacicTranslator::Angle3DManip), 0);

  // The user's lock waits for the next redraw; the program's redraws at once.
  ISO()->TakeUpdateCount();
  Probe().SetUserLockMode(QORSurfacicTranslator::InvertManip, 1);
  EXPECT_EQ(Probe().Locked(QORSurfacicTranslator::InvertManip), 1);
  EXPECT_EQ(ISO()->TakeUpdateCount(), 0);
  _Translator->SetLockMode(QORSurfacicTranslator::LengthManip, 1);
  EXPECT_GT(ISO()->TakeUpdateCount(), 0);

  // A value outside the three targets is ignored.
  EXPECT_EQ(_Translator->SetLockMode(static_cast<QORSurfacicTranslator::QORSurfacicManipType>(7), 1), S_OK);
}

// In direction mode the length parameter's lock no longer reaches the invert handle.
TEST_F(QORTranslatorInterface, LengthLockReachesInvertOnlyInLengthMode)
{
  Make();
  _Translator->SetInvertDirectionMode(1);
  _Length->SetLocked(1);
  EXPECT_EQ(Probe().Locked(QORSurfacicTranslator::LengthManip), 1);
  EXPECT_EQ(Probe().Locked(QORSurfacicTranslator::InvertManip), 0);
  ClickInvert();
  EXPECT_EQ(Probe().ReferenceDirection(), QORMathVector(-1, 0, 0));
}

TEST_F(QORTranslatorInterface, LabelMenuEditsTheLength)
{
  Make();
  QORValueEntry::SetProvider([](QORKnowledgeParm&, double& value) {
    value = 3.0;
    return true;
  });
  QORDlgPushItem* item = OpenMenu(2, "EditButton");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->GetTitle(), Text("QORSurfacicManipulator.EditLabel"));
  EXPECT_EQ(Mouse().ChooseMenuItem("EditButton"), S_OK);
  QORValueEntry::ClearProvider();
  EXPECT_DOUBLE_EQ(_Length->ValueAsDouble(), 3.0);
  EXPECT_EQ(Received(), std::vector<std::string>({QOR_LENGTH_KIND ":3"}));
}

// Hovering a handle plays its frames beside the cursor; moving straight onto another handle switches them; the
// label highlights the translator without an animation.
TEST_F(QORTranslatorInterface, HoverAnimationsPerHandle)
{
  Make();
  struct Case { int Slot; QORPixelImage** Frames; int Count; } cases[] = {
    {0, Probe().TranslationFrames(), 4}, {3, Probe().Rotation3DFrames(), 4}, {1, Probe().InversionFrames(), 2}};
  QORVisuAnimationWeakRef* previous = nullptr;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.Slot);
    float x = 0, y = 0;
    ASSERT_TRUE(PixelOf(c.Slot, x, y));
    Mouse().MoveTo(x, y);
    Tick(0.05);
    EXPECT_EQ(Probe().Highlighted(), 1);
    QORVisuAnimationWeakRef* current = Probe().Animation();
    ASSERT_NE(current, nullptr);
    ASSERT_NE(current->GetAnimation(), nullptr);
    QORSurfacicManipAnimation* animation = static_cast<QORSurfacicManipAnimation*>(current->GetAnimation());
    ASSERT_EQ(animation->GetNbFrames(), c.Count);
    EXPECT_TRUE(SameImage(animation->GetFrame(0), c.Frames[0]));
    if (previous)
    {
      EXPECT_EQ(previous->GetAnimation(), nullptr) << "the previous animation still runs";
      previous->Release();
    }
    previous = current;
    previous->AddRef();
    EXPECT_EQ(Viz()->GetAnimationCount(), 1);
  }
  previous->Release();

  float x = 0, y = 0;
  ASSERT_TRUE(PixelOf(2, x, y));
  Mouse().MoveTo(x, y);
  Tick(0.05);
  EXPECT_EQ(Probe().Highlighted(), 1);
  EXPECT_EQ(Probe().Animation(), nullptr);
  EXPECT_EQ(Viz()->GetAnimationCount(), 0);

  // While highlighted, the label and the arrow are drawn in the highlight colour.
  QORRecordingRender render(Viewpoint(), Width, Height);
  Record(render);
  for (const QOR3DRep* rep : {Probe().ManipRep(2), Probe().Rep(0)})
  {
    std::vector<const QORRecordedCall*> calls = CallsOf(render, rep);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front()->Attributes.GetColorIndex(), 251u);
  }

  Mouse().MoveTo(5.f, 5.f);
  EXPECT_EQ(Probe().Highlighted(), 0);
}

TEST_F(QORTranslatorInterface, SetLabel)
{
  Make();
  auto shown = [this]() {
    QORRecordingRender render(Viewpoint(), Width, Height);
    Record(render);
    for (const QORRecordedCall* call : CallsOf(render, Probe().ManipRep(2)))
      if (call->CallKind == QORRecordedCall::AnnotationText) return call->Text;
    return std::string("(no text)");
  };
  const std::string value = _Length->GetValueAsText().Std();
  EXPECT_EQ(shown(), value);
  EXPECT_EQ(_Translator->SetLabel("", 1, 1), 0);
  EXPECT_EQ(_Translator->SetLabel("Offset", 1, 1), 1);
  EXPECT_EQ(shown(), "Offset = " + value);
  EXPECT_EQ(_Translator->SetLabel("Offset", 0, 1), 1);
  EXPECT_EQ(shown(), "Offset");
  // Any nonzero flag shows the value: going from one to another changes nothing.
  EXPECT_EQ(_Translator->SetLabel("Offset", 2, 1), 1);
  EXPECT_EQ(_Translator->SetLabel("Offset", 1, 1), 0);
  EXPECT_EQ(shown(), "Offset = " + value);
}

namespace
{
struct ScreenBox
{
  double Left, Top, Right, Bottom;
};

// Screen boxes of the texts a representation drew, as the render lays them out.
std::vector<ScreenBox> TextBoxes(QORRecordingRender& render, const QOR3DRep* rep)
{
  std::vector<ScreenBox> boxes;
  for (const QORRecordedCall& call : render.GetCalls())
  {
    if (call.CallKind != QORRecordedCall::AnnotationText || call.Rep != rep) continue;
    ScreenBox b{0, 0, 0, 0};
    double px = 0;
    render.PushMatrix(call.Matrix);
    if (render.GetTextBox(QORMathPointf(call.Points[0], call.Points[1], call.Points[2]),
                          QORUnicodeString(call.Text.c_str()), call.Anchor, call.Height, b.Left, b.Top, b.Right,
                          b.Bottom, px) == S_OK)
      boxes.push_back(b);
    render.PopMatrix();
  }
  return boxes;
}

bool Intersect(const ScreenBox& a, const ScreenBox& b)
{
  return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}
} // namespace

// Seen along the arrow, the coordinate box has no extent in X and Y: "X = 0" and "Y = 0" (and Z's label at the
// box's middle, beside them on screen) would be drawn on one another; they are drawn apart.
TEST_F(QORTranslatorInterface, CoordinateBoxLabelsAreDrawnApart)
{
  for (const QORMathVector& direction : {QORMathVector(0, 0, 1), QORMathVector(1, 0, 0)})
  {
    SCOPED_TRACE(testing::Message() << direction.GetX() << ", " << direction.GetZ());
    QORTranslatorOptions options;
    options.Direction = direction;
    Make(options);
    // The box is shown while the direction is dragged; a drag along the arrow keeps the direction.
    SendAt(3, Probe().Angle3DHandle(), 0);
    SendAt(3, QORMathPoint(0, 0, 0) + direction * 10.0, 1);
    QORRecordingRender render(Viewpoint(), Width, Height);
    Record(render);
    const std::vector<ScreenBox> boxes = TextBoxes(render, Probe().Rep(1));
    SendAt(3, QORMathPoint(0, 0, 0) + direction * 10.0, 2);
    ASSERT_EQ(boxes.size(), 3u);
    for (size_t i = 0; i < boxes.size(); i++)
      for (size_t j = i + 1; j < boxes.size(); j++) EXPECT_FALSE(Intersect(boxes[i], boxes[j])) << i << " and " << j;
    Destroy();
    for (QORKnowledgeParm** p : {&_Length, &_X, &_Y, &_Z})
    {
      (*p)->Release();
      *p = nullptr;
    }
  }
}

// Two translators on one spot: their labels are drawn apart, and each label is picked, as its own manipulator's,
// where it is drawn.
TEST_F(QORTranslatorInterface, LabelsOfTwoManipulatorsAreDrawnAndPickedApart)
{
  QORTranslatorOptions options;
  options.WithCoordinates = false;
  Make(options);
  QORKnowledgeParm* length = new QORKnowledgeParm("Length", QORKnowledgeParm::Length, 10.0);
  QORSurfacicTranslator* other = new QORSurfacicTranslator("Other", Father(), 1, 1, 1, QORIUbrParm_var(length),
                                                           QORIUbrParm_var(), QORIUbrParm_var(), QORIUbrParm_var());
  QORSurfacicTranslatorProbe otherProbe(other);

  QORRecordingRender render(Viewpoint(), Width, Height);
  Record(render);
  const std::vector<ScreenBox> mine = TextBoxes(render, Probe().ManipRep(2));
  const std::vector<ScreenBox> theirs = TextBoxes(render, otherProbe.ManipRep(2));
  ASSERT_EQ(mine.size(), 1u);
  ASSERT_EQ(theirs.size(), 1u);
  EXPECT_FALSE(Intersect(mine[0], theirs[0]));
  for (const auto& c : {std::make_pair(mine[0], Probe().Manip(2)), std::make_pair(theirs[0], otherProbe.Manip(2))})
  {
    const float x = static_cast<float>((c.first.Left + c.first.Right) / 2.0);
    const float y = static_cast<float>((c.first.Top + c.first.Bottom) / 2.0);
    QOR3DManipulator* picked = Mouse().PickManipulator(x, y);
    EXPECT_EQ(picked, c.second) << "at " << x << ", " << y;
  }
  Detach(other);
  length->Release();
}
