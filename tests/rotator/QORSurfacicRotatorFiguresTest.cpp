#include "rotator/QORRotatorScene.h"

#include "visu/QORPartModel.h"
#include "visu/QORRasterRender.h"

#include <cstdlib>
#include <string>

class QORRotatorFigures : public QORRotatorScene
{
protected:
  // A plate lying flat whose top edge along the world's Y is the rotation axis: the editor's model matrix turns
  // the rotator's Z onto that edge, so that the arc rises from the plate's top face as the plate would turn up
  // about its edge. A boss stands on the plate's far end. The viewer draws the part until the test ends.
  void ShowPart()
  {
    ASSERT_EQ(S_OK, _Part.AddBox(QORMathPoint(0, -16, -3), QORMathPoint(34, 16, 0)));
    ASSERT_EQ(S_OK, _Part.AddBox(QORMathPoint(24, -4, 0), QORMathPoint(30, 4, 5)));
    Viewer()->SetPartModel(&_Part);
  }
  static QORMathTransformation AxisOnTheEdge()
  {
    return QORMathTransformation(90.0 * QORDegreeToRadian, QORMathLine(QORMathPoint(0, 0, 0), QORMathVector(1, 0, 0)));
  }
  void TearDown() override
  {
    Viewer()->SetPartModel(nullptr);
    QORRotatorScene::TearDown();
  }

  QORPartModel _Part;
};

// Pictures of the rotator in its states for the documentation, written only when QOR_WRITE_FIGURES=1:
//   QOR_WRITE_FIGURES=1 ./test_rotator --gtest_filter='*Figures*'
TEST_F(QORRotatorFigures, FiguresOfTheRotatorStates)
{
  const char* write = std::getenv("QOR_WRITE_FIGURES");
  if (!write || std::string(write) != "1") GTEST_SKIP() << "set QOR_WRITE_FIGURES=1 to write docs/figures";

  struct Figure
  {
    const char* Name;
    double Angle;
    bool Highlight;
    bool Locked;
  } figures[] = {
    {"plain", 60.0, false, false},
    {"highlighted", 60.0, true, false},
    {"locked", 60.0, false, true},
    {"negative", -45.0, false, false},
  };
  ShowPart();
  for (const Figure& f : figures)
  {
    SCOPED_TRACE(f.Name);
    QORRotatorOptions options;
    options.Angle = f.Angle;
    options.ModelMatrix = AxisOnTheEdge();
    // From the front, above the plate and to the side of its edge, centred on the arc.
    QOR3DViewpoint* viewpoint = Viewer()->GetMain3DViewpoint();
    viewpoint->SetProjectionType(QOR3DViewpoint::Perspective);
    const QORMathPoint target(10, 0, f.Angle < 0 ? -4 : 7);
    const QORMathPoint eye = target + QORMathVector(14, -42, 24);
    viewpoint->SetCamera(eye, target - eye, QORMathVector(0, 0, 1));
    Make(options);
    _Rotator->SetLabel("Angle", 1, 1);
    if (f.Locked) _Rotator->SetLockMode(QORSurfacicRotator::AngleManip, 1);
    if (f.Highlight)
    {
      float x = 0, y = 0;
      ASSERT_TRUE(HandlePixel(x, y));
      _Mouse->MoveTo(x, y);
    }
    QORRasterRender render(Viewer()->GetMain3DViewpoint(), Width, Height);
    render.BeginFrame();
    Viewer()->Draw(render);
    const std::string path = std::string(QOR_SOURCE_DIR) + "/docs/figures/rotator-" + f.Name + ".png";
    EXPECT_EQ(render.WritePNG(path.c_str()), S_OK) << path;
    Destroy();
    _Mouse.reset();
    _Parm->Release();
    _Parm = nullptr;
  }
}

// The ruler during a stepped drag, seen down the axis: the tick the step holds the angle on is marked, and the
// value tag stands clear of the handle and the cursor.
TEST_F(QORRotatorFigures, FigureOfTheRulerDuringAStepDrag)
{
  const char* write = std::getenv("QOR_WRITE_FIGURES");
  if (!write || std::string(write) != "1") GTEST_SKIP() << "set QOR_WRITE_FIGURES=1 to write docs/figures";
  QORRotatorOptions options;
  options.Step = 15.0;
  Make(options);
  _Rotator->SetLabel("Angle", 1, 1);
  float x = 0, y = 0;
  ASSERT_TRUE(HandlePixel(x, y));
  DragBy(x, y, 137.0, 6, 0, false);
  QORRasterRender render(Viewer()->GetMain3DViewpoint(), Width, Height);
  render.BeginFrame();
  Viewer()->Draw(render);
  const std::string path = std::string(QOR_SOURCE_DIR) + "/docs/figures/rotator-ruler-step.png";
  EXPECT_EQ(render.WritePNG(path.c_str()), S_OK) << path;
  float tx = 0, ty = 0;
  TurnOnScreen(x, y, 137.0, tx, ty);
  _Mouse->Release(tx, ty);
}
