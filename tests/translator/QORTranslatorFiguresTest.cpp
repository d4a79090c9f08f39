#include "translator/QORTranslatorScene.h"

#include "visu/QORPartModel.h"
#include "visu/QORRasterRender.h"
#include "visu/QORViewer.h"
#include "visu/QORViewpoint.h"

#include <cstdlib>
#include <string>

class QORTranslatorFigures : public QORTranslatorScene
{
protected:
  // A plate whose top face holds the translator's origin, with a boss standing behind it. The viewer draws the
  // part until the test ends.
  void ShowPart()
  {
    ASSERT_EQ(S_OK, _Part.AddBox(QORMathPoint(-10, -4, -1.5), QORMathPoint(16, 8, 0)));
    ASSERT_EQ(S_OK, _Part.AddBox(QORMathPoint(-8, 4, 0), QORMathPoint(-4, 7, 3)));
    Viewer()->SetPartModel(&_Part);
  }
  void TearDown() override
  {
    Viewer()->SetPartModel(nullptr);
    QORTranslatorScene::TearDown();
  }

  QORPartModel _Part;
};

// Pictures of the translator in its states for the documentation, written only when QOR_WRITE_FIGURES=1:
//   QOR_WRITE_FIGURES=1 ./test_translator --gtest_filter='*Figures*'
TEST_F(QORTranslatorFigures, FiguresOfTheTranslatorStates)
{
  const char* write = std::getenv("QOR_WRITE_FIGURES");
  if (!write || std::string(write) != "1") GTEST_SKIP() << "set QOR_WRITE_FIGURES=1 to write docs/figures";

  enum State { Plain, DirectionDrag, Locked, Negative };
  struct Figure
  {
    const char* Name;
    State Is;
  } figures[] = {{"plain", Plain}, {"direction-drag", DirectionDrag}, {"locked", Locked}, {"negative", Negative}};
  ShowPart();
  for (const Figure& f : figures)
  {
    SCOPED_TRACE(f.Name);
    // A three-quarter view, so that the coordinate box reads as a box.
    QOR3DViewpoint* viewpoint = Viewpoint();
    viewpoint->SetProjectionType(QOR3DViewpoint::Perspective);
    const QORMathPoint target = f.Is == DirectionDrag ? QORMathPoint(4, 2, 2)
                                : QORMathPoint(f.Is == Negative ? -4.0 : 5.0, 0.0, 0.0);
    const QORMathPoint eye = target + QORMathVector(3.0, -16.0, 8.0);
    viewpoint->SetCamera(eye, target - eye, QORMathVector(0, 0, 1));

    QORTranslatorOptions options;
    options.Length = f.Is == Negative ? -8.0 : 10.0;
    Make(options);
    _Translator->SetLabel("Length", 1, 1);
    if (f.Is == Locked)
    {
      _Translator->SetLockMode(QORSurfacicTranslator::LengthManip, 1);
      _Translator->SetLockMode(QORSurfacicTranslator::InvertManip, 1);
      _Translator->SetLockMode(QORSurfacicTranslator::Angle3DManip, 1);
    }
    if (f.Is == DirectionDrag)
    {
      SendAt(3, Probe().Angle3DHandle(), 0);
      SendAt(3, QORMathPoint(6.0, 4.0, 5.0), 1);
    }
    QORRasterRender render(viewpoint, Width, Height);
    render.BeginFrame();
    Viewer()->Draw(render);
    const std::string path = std::string(QOR_SOURCE_DIR) + "/docs/figures/translator-" + f.Name + ".png";
    EXPECT_EQ(render.WritePNG(path.c_str()), S_OK) << path;
    if (f.Is == DirectionDrag) SendAt(3, QORMathPoint(6.0, 4.0, 5.0), 2);
    Destroy();
    for (QORKnowledgeParm** p : {&_Length, &_X, &_Y, &_Z})
    {
      (*p)->Release();
      *p = nullptr;
    }
  }
}
