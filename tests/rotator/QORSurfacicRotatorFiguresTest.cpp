#include "rotator/QORRotatorScene.h"

#include "visu/QORRasterRender.h"

#include <cstdlib>
#include <string>

class QORRotatorFigures : public QORRotatorScene
{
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
  for (const Figure& f : figures)
  {
    SCOPED_TRACE(f.Name);
    QORRotatorOptions options;
    options.Angle = f.Angle;
    // Closer than the tests' view, centred on the arc.
    Viewer()->GetMain3DViewpoint()->SetCamera(QORMathPoint(10, f.Angle < 0 ? -8 : 8, 200), QORMathVector(0, 0, -1),
                                              QORMathVector(0, 1, 0));
    Viewer()->GetMain3DViewpoint()->SetParallelHalfHeight(20.0);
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
