// Camera mapping, the screen unit as the manipulators measure it, and the viewer's view operations.

#include "support/QORHostFixture.h"
#include "primitives/QORSurfacicScreenScale.h"
#include "visu/QORViewer.h"
#include "visu/QORViewpoint.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace
{
// NaN makes every ordered comparison false, so a guard written as "factor <= 0" would let it
// through. The tests pass it in to check that it is refused as well.
const double NaN = std::numeric_limits<double>::quiet_NaN();

double PixelDistance(const QOR3DViewpoint& vp, const QORMathPoint& a, const QORMathPoint& b, int w, int h)
{
  // EXPECT is used because ASSERT needs a function returning void. A failed projection still marks
  // the test as failed, but the distance is computed all the same.
  double xa, ya, da, xb, yb, db;
  EXPECT_EQ(S_OK, vp.Project(a, w, h, xa, ya, da));
  EXPECT_EQ(S_OK, vp.Project(b, w, h, xb, yb, db));
  return std::hypot(xb - xa, yb - ya);
}
} // namespace

TEST(VisuViewpoint, RayUnderPixelProjectsBackOntoThatPixel)
{
  struct Case
  {
    int projection;
    float stretch;
    double x, y;
  } cases[] = {
    {QOR3DViewpoint::Perspective, 1.f, 400, 300}, {QOR3DViewpoint::Perspective, 1.f, 17, 580},
    {QOR3DViewpoint::Perspective, 1.5f, 700, 40}, {QOR3DViewpoint::Parallel, 1.f, 123, 456},
    {QOR3DViewpoint::Parallel, 0.5f, 790, 10},
  };
  for (const Case& c : cases)
  {
    QOR3DViewpoint vp;
    // The up vector given is not perpendicular to the sight, their dot product being 0.3, and the
    // camera must accept it nevertheless.
    ASSERT_EQ(S_OK, vp.SetCamera(QORMathPoint(50, -80, 200), QORMathVector(-0.2, 0.3, -1), QORMathVector(0, 1, 0)));
    vp.SetProjectionType(c.projection);
    ASSERT_EQ(S_OK, vp.SetStretchRatio(c.stretch));
    QORMathPoint o;
    QORMathVector d;
    ASSERT_EQ(S_OK, vp.GetRay(c.x, c.y, 800, 600, o, d));
    EXPECT_NEAR(1.0, d.Norm(), 1e-9);
    double x, y, depth;
    // The direction has unit length, so this point lies 150 model units along the ray. Every point
    // ahead on the ray shares the pixel, in perspective and in parallel projection alike, so the
    // distance itself is arbitrary.
    ASSERT_EQ(S_OK, vp.Project(o + d * 150.0, 800, 600, x, y, depth));
    EXPECT_NEAR(c.x, x, 1e-3) << c.projection << " " << c.stretch;
    EXPECT_NEAR(c.y, y, 1e-3) << c.projection << " " << c.stretch;
  }
}

TEST(VisuViewpoint, DegenerateInputIsRefusedAndChangesNothing)
{
  QOR3DViewpoint vp;
  const QORMathPointf eye = vp.GetEyePoint();
  EXPECT_EQ(E_FAIL, vp.SetCamera(QORMathPoint(0, 0, 0), QORMathVector(0, 0, 0), QORMathVector(0, 1, 0)));
  // Up is parallel to the sight here. Their cross product is zero, which leaves no right direction
  // to build the camera frame from.
  EXPECT_EQ(E_FAIL, vp.SetCamera(QORMathPoint(0, 0, 0), QORMathVector(0, 1, 0), QORMathVector(0, 2, 0)));
  EXPECT_EQ(E_FAIL, vp.SetCamera(QORMathPoint(NaN, 0, 0), QORMathVector(0, 0, -1), QORMathVector(0, 1, 0)));
  EXPECT_EQ(E_FAIL, vp.Zoom(0.0));
  EXPECT_EQ(E_FAIL, vp.Zoom(NaN));
  EXPECT_EQ(E_FAIL, vp.Pan(NaN, 0, 800, 600));
  EXPECT_EQ(E_FAIL, vp.Orbit(NaN, 0));
  EXPECT_EQ(E_FAIL, vp.SetStretchRatio(0.f));
  EXPECT_EQ(E_FAIL, vp.SetFieldOfView(0.0));
  EXPECT_EQ(E_FAIL, vp.SetParallelHalfHeight(-1.0));
  // The refused cameras all put the eye at z = 0, so an unchanged z shows that none of them was
  // partly applied.
  EXPECT_EQ(eye.z, vp.GetEyePoint().z);
  EXPECT_EQ(1.f, vp.StretchRatio());
  // The setters without a status keep what they had.
  vp.SetTarget(QORMathPoint(NaN, 0, 0));
  EXPECT_TRUE(vp.GetTarget().IsFinite());
  QOR4x4Matrix broken;
  broken.Set(0, 0, static_cast<float>(NaN));
  vp.SetMatrix(broken);
  EXPECT_TRUE(vp.GetMatrix().IsIdentity());
  QORSupport support(800, 600);
  support.SetDotsPerInch(static_cast<float>(INFINITY));
  support.SetDisplayScaleFactor(static_cast<float>(NaN));
  support.SetDotsPerInch(0.f);
  EXPECT_EQ(96.f, support.GetDotsPerInch());
  EXPECT_EQ(1.f, support.GetDisplayScaleFactor());

  // The default eye is at z = 300 looking down -Z, so z = 400 lies behind it and has no place on
  // the screen.
  double x, y, d;
  EXPECT_EQ(E_FAIL, vp.Project(QORMathPoint(0, 0, 400), 800, 600, x, y, d)) << "behind the eye";
  EXPECT_EQ(E_FAIL, vp.Project(QORMathPoint(NaN, 0, 0), 800, 600, x, y, d));
  EXPECT_EQ(0.f, vp.ComputeScreenRatio(800, 0, 0.26f, 1.f));
  EXPECT_EQ(0.f, vp.ComputeScreenRatio(800, 600, 0.f, 1.f));
}

TEST(VisuViewpoint, OrbitKeepsTheTargetInTheMiddleAndItsDistance)
{
  QOR3DViewpoint vp;
  // The target lies straight ahead of the camera set next, 300 away, which is why the middle of
  // the screen and depth 300 are expected after the orbit.
  vp.SetTarget(QORMathPoint(10, 20, 0));
  ASSERT_EQ(S_OK, vp.SetCamera(QORMathPoint(10, 20, 300), QORMathVector(0, 0, -1), QORMathVector(0, 1, 0)));
  ASSERT_EQ(S_OK, vp.Orbit(0.7, -0.4));
  double x, y, depth;
  ASSERT_EQ(S_OK, vp.Project(vp.GetTarget(), 800, 600, x, y, depth));
  EXPECT_NEAR(400.0, x, 1e-3);
  EXPECT_NEAR(300.0, y, 1e-3);
  EXPECT_NEAR(300.0, depth, 1e-3);
  // The camera frame stays orthonormal and right-handed (right = sight x up).
  QORMathVector s = vp.GetSightDirection().ToDouble(), u = vp.GetUpDirection().ToDouble(),
                r = vp.GetRightDirection().ToDouble();
  EXPECT_NEAR(0.0, s * u, 1e-6);
  // The operator ^ is the cross product here and * the dot product. In C++ ^ binds more loosely
  // than -, so the inner parentheses are needed.
  EXPECT_NEAR(0.0, ((s ^ u) - r).Norm(), 1e-6);
}

// One screen unit is one millimetre: an arrow head of 6 units measures 6 mm on screen whatever the zoom, in both
// projections, on a stretched support and with a display scale.
class VisuScreenUnit : public QORHostFixture
{
};

TEST_F(VisuScreenUnit, SixUnitsMeasureSixMillimetresOnScreen)
{
  struct Case
  {
    int projection;
    double zoom;
    float stretch;
    float displayScale;
  } cases[] = {
    {QOR3DViewpoint::Perspective, 1.0, 1.f, 1.f},  {QOR3DViewpoint::Perspective, 3.0, 1.f, 1.f},
    {QOR3DViewpoint::Perspective, 0.25, 1.f, 1.f}, {QOR3DViewpoint::Parallel, 1.0, 1.f, 1.f},
    {QOR3DViewpoint::Parallel, 3.0, 1.f, 1.f},     {QOR3DViewpoint::Parallel, 0.25, 1.f, 1.f},
    {QOR3DViewpoint::Perspective, 2.0, 1.6f, 1.f}, {QOR3DViewpoint::Parallel, 0.5, 0.7f, 1.f},
    {QOR3DViewpoint::Perspective, 1.0, 1.f, 2.f},
  };
  for (const Case& c : cases)
  {
    QORViewer* viewer = Viewer();
    QOR3DViewpoint* vp = Viewpoint();
    // The viewer and viewpoint are shared by all cases, so projection, stretch and display scale
    // are set afresh every time round, while the zoom is relative and has to be undone at the end.
    vp->SetProjectionType(c.projection);
    ASSERT_EQ(S_OK, vp->SetStretchRatio(c.stretch));
    viewer->GetSupport().SetDisplayScaleFactor(c.displayScale);
    ASSERT_EQ(S_OK, viewer->Zoom(c.zoom));
    const int w = viewer->GetSupport().GetWidth(), h = viewer->GetSupport().GetHeight();
    const double pixelsPerMM = viewer->GetSupport().GetDotsPerInch() * c.displayScale / 25.4;

    const QORMathPoint p(30, -20, 15);
    // GetScreenScale gives the model length of one screen unit at p, so six of them make the head.
    // At 96 dots per inch and display scale 1 that should cover about 22.7 pixels.
    const double head = 6.0 * GetScreenScale(vp, p);
    const QORMathVector right = vp->GetRightDirection().ToDouble(), up = vp->GetUpDirection().ToDouble();
    EXPECT_NEAR(6.0 * pixelsPerMM, PixelDistance(*vp, p, p + right * head, w, h), 0.06 * pixelsPerMM)
      << c.projection << " zoom " << c.zoom << " stretch " << c.stretch;
    // Across the screen the stretch factor gives the same length back.
    const double across = head * GetStretchFactor(vp, up);
    EXPECT_NEAR(6.0 * pixelsPerMM, PixelDistance(*vp, p, p + up * across, w, h), 0.06 * pixelsPerMM)
      << c.projection << " zoom " << c.zoom << " stretch " << c.stretch;
    // Zooming by the inverse brings back the starting size; otherwise the factors would multiply
    // up from case to case.
    ASSERT_EQ(S_OK, viewer->Zoom(1.0 / c.zoom));
  }
}

namespace
{
// Counts the end notifications. It is a command because the callback is registered through the
// command's own AddCallback, with a pointer to one of its methods.
class ViewListener : public QORCommand
{
public:
  ViewListener() : QORCommand(nullptr, "ViewListener") {}
  void EndCB(const char*, void*, QORNotification*, void*, int) { ++Calls; }
  int Calls = 0;
};
} // namespace

TEST_F(VisuScreenUnit, EachViewOperationPublishesItsEndOnceAndFailuresNothing)
{
  ViewListener* listener = new ViewListener;
  listener->AddCallback(Viewer()->GetCallbackManager(), QORViewer::VIEWER_END_VIEWPOINT_MANIPULATION(),
                        static_cast<QOREventMethod>(&ViewListener::EndCB), nullptr);
  EXPECT_EQ(S_OK, Viewer()->Zoom(1.5));
  EXPECT_EQ(S_OK, Viewer()->Pan(20, -10));
  EXPECT_EQ(S_OK, Viewer()->Orbit(0.2, 0.1));
  EXPECT_EQ(3, listener->Calls);
  EXPECT_EQ(E_FAIL, Viewer()->Zoom(-2.0));
  EXPECT_EQ(E_FAIL, Viewer()->Pan(NaN, 0));
  // Still 3: the refused zoom and pan must stay silent, or listeners would react to a view that
  // has not changed.
  EXPECT_EQ(3, listener->Calls);
  listener->Release();
}

TEST_F(VisuScreenUnit, PanMovesTheSceneWithTheCursor)
{
  QOR3DViewpoint* vp = Viewpoint();
  // In perspective a sideways camera shift moves near points further than distant ones, so an
  // exact match in pixels holds for one depth. The point is therefore taken at z = 0, level with
  // the origin.
  const QORMathPoint p(10, 10, 0);
  double x0, y0, x1, y1, d;
  ASSERT_EQ(S_OK, vp->Project(p, 800, 600, x0, y0, d));
  ASSERT_EQ(S_OK, Viewer()->Pan(25, 40));
  ASSERT_EQ(S_OK, vp->Project(p, 800, 600, x1, y1, d));
  EXPECT_NEAR(x0 + 25, x1, 1e-3);
  EXPECT_NEAR(y0 + 40, y1, 1e-3);
}
