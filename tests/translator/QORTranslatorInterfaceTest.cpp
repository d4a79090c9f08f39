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

} // namespace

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
    const QORMathPoint at = slot == 0   ? Probe().LengthHandle()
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

// The direction's lock held by a coordinate parameter is not the program's to lift: the program's lock comes and
// goes under it and the lock stays.
TEST_F(QORTranslatorInterface, CoordinateLockOutlastsTheProgramLock)
{
  Make();
  _Y->SetLocked(1);
  _Translator->SetLockMode(QORSurfacicTranslator::Angle3DManip, 0);
  _Translator->SetLockMode(QORSurfacicTranslator::Angle3DManip, 1);
  _Translator->SetLockMode(QORSurfacicTranslator::Angle3DManip, 0);
  EXPECT_EQ(Probe().Locked(QORSurfacicTranslator::Angle3DManip), 1);
  EXPECT_EQ(Probe().ProgramLock(QORSurfacicTranslator::Angle3DManip), 0);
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
