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
