// Ruler editors: snapping as a host setting (off by default) read through the snapping value and GetValue, the
// editor's life in its viewer, and what it draws.

#include "support/QORHostFixture.h"
#include "interaction/QORRulerEditors.h"
#include "interaction/QOR3DManipulator.h"
#include "visu/QORReps.h"
#include "visu/QORRecordingRender.h"
#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
class InteractionRulers : public QORHostFixture
{
public:
  void TearDown() override
  {
    QORRulerSettings::SetSnapToTicks(0);
    QORRulerSettings::SetAngleTick(5.0);
    QORRulerSettings::SetLengthTick(1.0);
    QORHostFixture::TearDown();
  }

  // As the manipulators make theirs: the manipulator as father, no name, no viewer, the follow flag, Build.
  template <class Editor>
  Editor* Make()
  {
    Editor* editor = new Editor(Father(), nullptr, nullptr);
    editor->SetGlobalVisibility(0);
    editor->_FollowManipulator = 1;
    editor->Build();
    editor->SetGlobalVisibility(1);
    return editor;
  }

  QORRecordingRender* Draw()
  {
    const QORSupport& s = Viewer()->GetSupport();
    _Render.reset(new QORRecordingRender(Viewpoint(), s.GetWidth(), s.GetHeight()));
    Viewer()->Draw(*_Render);
    return _Render.get();
  }

  bool Shown(QORViewerDecoration* d) const
  {
    const std::vector<QORViewerDecoration*>& all = Viewer()->GetDecorations();
    return std::find(all.begin(), all.end(), d) != all.end();
  }

  std::unique_ptr<QORRecordingRender> _Render;
};

// Every drawn coordinate is finite: nothing reaches the picture as NaN.
void ExpectFinite(const QORRecordingRender& render)
{
  for (const QORRecordedCall& c : render.GetCalls())
    for (float v : c.Points) ASSERT_TRUE(std::isfinite(v));
}
} // namespace

TEST_F(InteractionRulers, SnappingIsAHostSettingReadThroughTheSnappingValue)
{
  QORRulerDecoratedAngleEditor* angle = Make<QORRulerDecoratedAngleEditor>();
  QORRulerDecoratedLengthEditor* length = Make<QORRulerDecoratedLengthEditor>();
  // Display units are model units over the scale value 2: a tick of one display unit is two units as drawn.
  length->ForceModelToUnitConversionRatio(0.5);

  struct Case
  {
    unsigned char Snap;
    double Angle, AngleExpected;
    double Length, LengthExpected;
  };
  const Case cases[] = {
    {0, 22.4, 22.4, 3.1, 3.1}, // off by default: the value as set
    {1, 22.4, 20.0, 3.1, 4.0}, {1, 22.6, 25.0, 2.9, 2.0}, {1, -12.5, -15.0, -3.0, -4.0}, // halves go away from zero
    {1, 0.0, 0.0, 0.0, 0.0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.Angle);
    QORRulerSettings::SetSnapToTicks(c.Snap);
    angle->SetValue(c.Angle);
    angle->Refresh();
    length->SetDecoratorData(QORMathPoint(), QORMathDirection(1, 0, 0), c.Length);
    length->Refresh();
    double a = -1, l = -1;
    EXPECT_EQ(S_OK, angle->GetValue(a));
    EXPECT_EQ(S_OK, length->GetValue(l));
    EXPECT_DOUBLE_EQ(c.AngleExpected, a);
    EXPECT_DOUBLE_EQ(c.LengthExpected, l);
    if (c.Snap)
    {
      EXPECT_DOUBLE_EQ(5.0, angle->_SnappingValue);
      EXPECT_DOUBLE_EQ(2.0, length->_SnappingValue);
    }
    else
    {
      EXPECT_EQ(0.0, angle->_SnappingValue);
      EXPECT_EQ(0.0, length->_SnappingValue);
    }
  }

  // Bad input leaves the value alone.
  angle->SetValue(std::numeric_limits<double>::quiet_NaN());
  length->SetDecoratorData(QORMathPoint(), QORMathDirection(1, 0, 0), std::numeric_limits<double>::infinity());
  length->ForceModelToUnitConversionRatio(0.0);
  double a, l;
  angle->GetValue(a);
  length->GetValue(l);
  EXPECT_DOUBLE_EQ(0.0, a);
  EXPECT_DOUBLE_EQ(0.0, l);
  EXPECT_DOUBLE_EQ(0.5, length->GetUnitRatio());
  angle->RequestDelayedDestruction();
  length->RequestDelayedDestruction();
}

TEST_F(InteractionRulers, EditorLivesInItsViewerUntilItsDestructionRequest)
{
  QORRulerDecoratedAngleEditor* editor = new QORRulerDecoratedAngleEditor(Father(), nullptr, nullptr);
  EXPECT_FALSE(Shown(editor)) << "nothing before Build";
  EXPECT_EQ(S_OK, editor->Build());
  EXPECT_TRUE(editor->IsBuilt());
  EXPECT_TRUE(Shown(editor));
  EXPECT_EQ(S_OK, editor->Refresh());
  EXPECT_EQ(1, editor->GetRefreshCount());
  editor->RequestDelayedDestruction();
  EXPECT_FALSE(Shown(editor)) << "off the screen at once, deleted at the idle point";
  Idle();

  // Without a current viewer there is nothing to be built in.
  QORViewer* viewer = Viewer();
  QORViewer::SetCurrentViewer(nullptr);
  QORRulerDecoratedLengthEditor* orphan = new QORRulerDecoratedLengthEditor(Father(), "Orphan", nullptr);
  EXPECT_EQ(E_FAIL, orphan->Build());
  EXPECT_FALSE(orphan->IsBuilt());
  orphan->RequestDelayedDestruction();
  Idle();
  QORViewer::SetCurrentViewer(viewer);
}

TEST_F(InteractionRulers, AngleRulerDrawsAnArcOutsideTheManipulatorWithItsValue)
{
  QORRulerDecoratedAngleEditor* editor = Make<QORRulerDecoratedAngleEditor>();
  editor->SetDecoratorData(QORMathPlane(QORMathPoint(0, 0, 0), QORMathVector(20, 0, 0), QORMathVector(0, 20, 0)));
  editor->SetValue(90.0);
  QORRecordingRender* render = Draw();
  ExpectFinite(*render);
  std::vector<const QORRecordedCall*> arcs = render->GetCalls(QORRecordedCall::Polyline);
  ASSERT_EQ(1u, arcs.size());
  const std::vector<float>& p = arcs[0]->Points;
  // From the zero mark along U to 90 degrees along W, beyond the radius of 20.
  EXPECT_GT(p[0], 20.f);
  EXPECT_NEAR(0.f, p[1], 1e-4);
  EXPECT_NEAR(0.f, p[p.size() - 3], 1e-3);
  EXPECT_GT(p[p.size() - 2], 20.f);
  EXPECT_FALSE(render->GetCalls(QORRecordedCall::Lines).empty()) << "ticks";
  std::vector<const QORRecordedCall*> texts = render->GetCalls(QORRecordedCall::ScreenText);
  ASSERT_EQ(1u, texts.size());
  EXPECT_EQ("90.00\xC2\xB0", texts[0]->Text);

  editor->SetGlobalVisibility(0);
  EXPECT_TRUE(Draw()->GetCalls().empty());
  // A plane without directions has no arc to draw.
  editor->SetGlobalVisibility(1);
  editor->SetDecoratorData(QORMathPlane(QORMathPoint(0, 0, 0), QORMathVector(), QORMathVector()));
  EXPECT_TRUE(Draw()->GetCalls().empty());
  editor->RequestDelayedDestruction();
}

TEST_F(InteractionRulers, LengthRulerRunsBesideTheLineThroughTheEditorMatrix)
{
  Session().GetEditor().SetModelMatrix(QORMathTransformation(QORMathVector(10, 0, 0)));
  QORRulerDecoratedLengthEditor* editor = Make<QORRulerDecoratedLengthEditor>();
  editor->SetRulerOffset(10.f);
  editor->SetDecoratorData(QORMathPoint(0, 0, 0), QORMathDirection(1, 0, 0), 30.0);
  editor->SetValue(30.0);
  QORRecordingRender* render = Draw();
  ExpectFinite(*render);
  std::vector<const QORRecordedCall*> lines = render->GetCalls(QORRecordedCall::Lines);
  // The ruler itself, then a tick per display unit from 0 to 30.
  ASSERT_EQ(1u + 31u, lines.size());
  const std::vector<float>& ruler = lines[0]->Points;
  EXPECT_NEAR(30.f, ruler[3] - ruler[0], 1e-3);
  // Offset across the line, as seen from the default camera looking down -Z: off the line in Y.
  EXPECT_GT(std::fabs(ruler[1]), 0.5f);
  EXPECT_NEAR(ruler[1], ruler[4], 1e-4);
  // Drawn where the interactive set is drawn: through the editor's model matrix.
  EXPECT_FLOAT_EQ(10.f, lines[0]->Matrix.Get(0, 3));
  std::vector<const QORRecordedCall*> texts = render->GetCalls(QORRecordedCall::ScreenText);
  ASSERT_EQ(1u, texts.size());
  EXPECT_EQ("30.00 mm", texts[0]->Text);
  editor->RequestDelayedDestruction();
}

// A value beyond what single precision holds (a length driven to 1e39) cannot be drawn: the ruler draws nothing
// rather than lines through infinities, and draws again once the value is back in range.
TEST_F(InteractionRulers, RulersBeyondSinglePrecisionDrawNothing)
{
  QORRulerDecoratedLengthEditor* editor = Make<QORRulerDecoratedLengthEditor>();
  editor->SetDecoratorData(QORMathPoint(0, 0, 0), QORMathDirection(1, 0, 0), 1e39);
  for (double value : {1e39, -1e39})
  {
    SCOPED_TRACE(value);
    editor->SetValue(value);
    QORRecordingRender* render = Draw();
    ExpectFinite(*render);
    EXPECT_TRUE(render->GetCalls(QORRecordedCall::Lines).empty());
  }
  // Still within single precision, but its end and tag far beyond any pixel: drawn, finite.
  editor->SetValue(3.3e38);
  ExpectFinite(*Draw());
  editor->SetValue(30.0);
  EXPECT_FALSE(Draw()->GetCalls(QORRecordedCall::Lines).empty());
  editor->RequestDelayedDestruction();
}

// A matrix that turns the manipulator must not turn the ruler's offset into the line of sight: the offset is
// taken across the sight as the camera sees it, whatever the coordinates the data come in.
TEST_F(InteractionRulers, LengthRulerStaysBesideItsLineUnderATurningMatrix)
{
  // Model Y becomes the direction towards the default camera's eye.
  Session().GetEditor().SetModelMatrix(
    QORMathTransformation(QORPI / 2.0, QORMathLine(QORMathPoint(0, 0, 0), QORMathVector(1, 0, 0))));
  QORRulerDecoratedLengthEditor* editor = Make<QORRulerDecoratedLengthEditor>();
  editor->SetRulerOffset(10.f);
  editor->SetDecoratorData(QORMathPoint(0, 0, 0), QORMathDirection(1, 0, 0), 30.0);
  std::vector<const QORRecordedCall*> lines = Draw()->GetCalls(QORRecordedCall::Lines);
  ASSERT_FALSE(lines.empty());
  const std::vector<float>& ruler = lines[0]->Points;
  const QORMathPoint start = lines[0]->Matrix.Apply(QORMathPoint(ruler[0], ruler[1], ruler[2]));
  double sx, sy, ax, ay, depth;
  const QORSupport& s = Viewer()->GetSupport();
  ASSERT_EQ(S_OK, Viewpoint()->Project(start, s.GetWidth(), s.GetHeight(), sx, sy, depth));
  ASSERT_EQ(S_OK, Viewpoint()->Project(QORMathPoint(0, 0, 0), s.GetWidth(), s.GetHeight(), ax, ay, depth));
  // 10 mm at 96 dots per inch.
  EXPECT_NEAR(10.0 * 96.0 / 25.4, std::hypot(sx - ax, sy - ay), 1.0);
  editor->RequestDelayedDestruction();
}

// The ruler gets its data in its manipulator's coordinates, so it is drawn through the matrix the manipulator's
// handles are drawn through, whatever the editor's model matrix: a manipulator that kept its handles in world
// space (no matrix on its bag) gets a ruler in world space. A handle whose representation left the tree tells
// nothing, and the editor's matrix stands.
TEST_F(InteractionRulers, RulerIsDrawnThroughTheMatrixOfItsFathersHandles)
{
  Session().GetEditor().SetModelMatrix(QORMathTransformation(QORMathVector(10, 0, 0)));
  const struct
  {
    const char* Name;
    unsigned char BagMatrix, InTree;
    float TranslationX;
  } cases[] = {
    {"bag without a matrix", 0, 1, 0.f},
    {"bag with its own matrix", 1, 1, -5.f},
    {"representation out of the tree", 1, 0, 10.f},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.Name);
    QORModelForRep3D* model = new QORModelForRep3D();
    QOR3DBagRep* bag = QOR3DBagRep::CreateRep();
    if (c.BagMatrix)
      bag->SetMatrix(QOR4x4Matrix(QORMathVectorf(1, 0, 0), QORMathVectorf(0, 1, 0), QORMathVectorf(0, 0, 1),
                                  QORMathVectorf(-5, 0, 0)));
    QOR3DCustomRep* rep = QOR3DCustomRep::CreateRep();
    bag->AddChild(rep);
    model->SetRep(bag);
    ISO()->AddElement(model);
    if (!c.InTree) bag->RemoveChild(rep);
    QOR3DManipulator* handle =
      new QOR3DManipulator(Father(), "Handle", rep, QOR3DManipulator::TranslationAlongDirection, 0);

    QORRulerDecoratedLengthEditor* editor = Make<QORRulerDecoratedLengthEditor>();
    editor->SetDecoratorData(QORMathPoint(0, 0, 0), QORMathDirection(1, 0, 0), 3.0);
    std::vector<const QORRecordedCall*> lines = Draw()->GetCalls(QORRecordedCall::Lines);
    ASSERT_FALSE(lines.empty());
    EXPECT_FLOAT_EQ(c.TranslationX, lines[0]->Matrix.Get(0, 3));
    // A frame told to the ruler stands over whatever its father shows.
    editor->SetDrawFrame(
      QOR4x4Matrix(QORMathVectorf(1, 0, 0), QORMathVectorf(0, 1, 0), QORMathVectorf(0, 0, 1), QORMathVectorf(3, 0, 0)));
    lines = Draw()->GetCalls(QORRecordedCall::Lines);
    ASSERT_FALSE(lines.empty());
    EXPECT_FLOAT_EQ(3.f, lines[0]->Matrix.Get(0, 3));

    editor->RequestDelayedDestruction();
    Detach(handle);
    ISO()->RemoveElement(model);
    model->Release();
    if (!c.InTree) QORRep::Destroy(rep);
  }
}

// The value tag's rule: the box starts at the anchor, centred across the direction away from the manipulator, and
// moves along it past each avoided point it would cover, by the clearance.
TEST(RulerTagPlacement, BoxMovesPastTheAvoidedPointsItWouldCover)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct
  {
    const char* Name;
    double AwayX, AwayY;
    double Avoid[4];
    int Count;
    double Left, Top;
  } cases[] = {
    // Rightwards from the anchor (100, 100): the box starts at the anchor, centred on its row.
    {"right, nothing nearer", 1, 0, {0, 0, 0, 0}, 0, 100, 90},
    // A cursor beyond the anchor pushes the box past it by the clearance.
    {"right, cursor beyond", 1, 0, {130, 100, 0, 0}, 1, 135, 90},
    {"right, cursor far off", 1, 0, {300, 100, 0, 0}, 1, 100, 90},
    {"right, cursor just above the box", 1, 0, {120, 87, 0, 0}, 1, 125, 90},
    // The handle behind the anchor and a point out of the way leave the box; a point the first push brings the box
    // onto pushes it on.
    {"handle behind, a point out of the way", 1, 0, {80, 100, 160, 100}, 2, 100, 90},
    {"two points in a row", 1, 0, {170, 100, 130, 100}, 2, 175, 90},
    {"left, cursor beyond", -1, 0, {70, 100, 0, 0}, 1, 65 - 40, 90},
    // No direction on screen: straight up.
    {"no direction", 0, 0, {100, 95, 0, 0}, 1, 80, 90 - 20},
    {"non-finite direction", nan, 1, {0, 0, 0, 0}, 0, 80, 80},
    // A point that is not one is skipped.
    {"non-finite point", 0, 1, {nan, nan, 100, 115}, 2, 80, 120},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.Name);
    double left = 0, top = 0;
    QORRulerDecoratedEditor::PlaceTag(100, 100, c.AwayX, c.AwayY, 40, 20, c.Avoid, c.Count, 5, left, top);
    EXPECT_NEAR(c.Left, left, 1e-9);
    EXPECT_NEAR(c.Top, top, 1e-9);
  }
}
