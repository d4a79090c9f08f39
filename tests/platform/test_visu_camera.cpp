// The interactive camera: zoom about the cursor, turntable orbit, projection switch, fit-all, standard views and
// the zoom limits.

#include "support/QORHostFixture.h"
#include "visu/QORViewer.h"
#include "visu/QORViewpoint.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace
{
const int W = 800, H = 600;

QORMathVector Sight(const QOR3DViewpoint& vp) { return vp.GetSightDirection().ToDouble(); }
QORMathVector Up(const QOR3DViewpoint& vp) { return vp.GetUpDirection().ToDouble(); }
QORMathVector Right(const QOR3DViewpoint& vp) { return vp.GetRightDirection().ToDouble(); }

// The model point under a pixel on the plane through the target facing the viewer.
QORMathPoint UnderPixel(const QOR3DViewpoint& vp, double x, double y)
{
  QORMathPoint o;
  QORMathVector d;
  EXPECT_EQ(S_OK, vp.GetRay(x, y, W, H, o, d));
  QORMathVector s = Sight(vp);
  return o + d * (((vp.GetTarget() - o) * s) / (d * s));
}

void ExpectPixel(const QOR3DViewpoint& vp, const QORMathPoint& p, double x, double y, double tolerance)
{
  double px, py, depth;
  ASSERT_EQ(S_OK, vp.Project(p, W, H, px, py, depth));
  EXPECT_NEAR(x, px, tolerance);
  EXPECT_NEAR(y, py, tolerance);
}

// An oblique camera looking at a target off the origin.
void Oblique(QOR3DViewpoint& vp, int projection)
{
  vp.SetTarget(QORMathPoint(20, -10, 5));
  ASSERT_EQ(S_OK, vp.SetCamera(QORMathPoint(20, -10, 5) + QORMathVector(-150, -200, 180), QORMathVector(150, 200, -180),
                               QORMathVector(0, 0, 1)));
  vp.SetProjectionType(projection);
}
} // namespace

TEST(VisuCamera, ZoomAtKeepsThePointUnderTheCursor)
{
  struct Case
  {
    const char* name;
    int projection;
    float stretch;
    double factor, x, y;
  } cases[] = {
    {"perspective in at a corner", QOR3DViewpoint::Perspective, 1.f, 1.1, 30, 570},
    {"perspective out off centre", QOR3DViewpoint::Perspective, 1.f, 1.0 / 1.1, 650, 120},
    {"perspective strong in, stretched", QOR3DViewpoint::Perspective, 1.5f, 2.0, 700, 50},
    {"parallel in at a corner", QOR3DViewpoint::Parallel, 1.f, 1.1, 30, 570},
    {"parallel out off centre", QOR3DViewpoint::Parallel, 1.f, 1.0 / 1.1, 650, 120},
    {"parallel strong in, stretched", QOR3DViewpoint::Parallel, 0.5f, 2.0, 700, 50},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    QOR3DViewpoint vp;
    Oblique(vp, c.projection);
    ASSERT_EQ(S_OK, vp.SetStretchRatio(c.stretch));
    const QORMathPoint fixedPoint = UnderPixel(vp, c.x, c.y);
    const QORMathPoint elsewhere = UnderPixel(vp, 400, 300);
    const double before = vp.GetTargetHalfHeight();
    unsigned char clamped = 1;
    // Ten wheel steps, as a user rolls it: the error must not build up.
    for (int i = 0; i < 10; i++) ASSERT_EQ(S_OK, vp.ZoomAt(c.factor, c.x, c.y, W, H, &clamped));
    EXPECT_EQ(0, clamped);
    ExpectPixel(vp, fixedPoint, c.x, c.y, 1.0);
    EXPECT_NEAR(before / std::pow(c.factor, 10), vp.GetTargetHalfHeight(), 1e-3 * before);
    // It is a zoom, not a pan: the rest of the scene moves.
    double x, y, depth;
    ASSERT_EQ(S_OK, vp.Project(elsewhere, W, H, x, y, depth));
    EXPECT_GT(std::hypot(x - 400, y - 300), 10.0);
    // The view direction stays.
    EXPECT_NEAR(1.0, Sight(vp) * QORMathVector(150, 200, -180) / QORMathVector(150, 200, -180).Norm(), 1e-6);
  }
}

TEST(VisuCamera, ZoomStepsPastTheLimitsStopThereAndSaySo)
{
  for (int projection : {QOR3DViewpoint::Perspective, QOR3DViewpoint::Parallel})
  {
    SCOPED_TRACE(projection);
    QOR3DViewpoint vp;
    vp.SetProjectionType(projection);
    ASSERT_EQ(S_OK, vp.SetZoomLimits(10.0, 1000.0));
    unsigned char clamped = 0;
    // Far in: Zoom, then ZoomAt, stop at the minimum and answer S_OK with the flag set.
    ASSERT_EQ(S_OK, vp.Zoom(1.0e6, &clamped));
    EXPECT_EQ(1, clamped);
    EXPECT_NEAR(10.0, vp.GetTargetHalfHeight(), 1e-3);
    clamped = 0;
    ASSERT_EQ(S_OK, vp.ZoomAt(1.1, 100, 100, W, H, &clamped));
    EXPECT_EQ(1, clamped);
    EXPECT_NEAR(10.0, vp.GetTargetHalfHeight(), 1e-3);
    // Back out within the limits: no flag.
    ASSERT_EQ(S_OK, vp.Zoom(0.5, &clamped));
    EXPECT_EQ(0, clamped);
    EXPECT_NEAR(20.0, vp.GetTargetHalfHeight(), 1e-3);
    // Far out, stepwise as the wheel does: every step answers S_OK and the last ones are held.
    for (int i = 0; i < 100; i++) ASSERT_EQ(S_OK, vp.Zoom(1.0 / 1.1, &clamped));
    EXPECT_EQ(1, clamped);
    EXPECT_NEAR(1000.0, vp.GetTargetHalfHeight(), 1e-2);
    // Bad factors are still refused, and the limits must make sense.
    EXPECT_EQ(E_FAIL, vp.Zoom(0.0, &clamped));
    EXPECT_EQ(E_FAIL, vp.ZoomAt(-1.0, 0, 0, W, H));
    EXPECT_EQ(E_FAIL, vp.SetZoomLimits(0.0, 1.0));
    EXPECT_EQ(E_FAIL, vp.SetZoomLimits(5.0, 1.0));
  }
}

TEST(VisuCamera, ZoomWithinTheLimitsIsTheScenariosZoom)
{
  // The default limits leave ordinary zoom steps exactly as they were: the eye moves to target + toEye / f.
  QOR3DViewpoint vp;
  unsigned char clamped = 1;
  ASSERT_EQ(S_OK, vp.Zoom(1.2, &clamped));
  EXPECT_EQ(0, clamped);
  EXPECT_FLOAT_EQ(static_cast<float>(300.0 / 1.2), vp.GetEyePoint().z);
}

TEST(VisuCamera, TurntableTurnsAboutTheVerticalAndKeepsTheHorizonLevel)
{
  QOR3DViewpoint vp;
  vp.SetTarget(QORMathPoint(5, 5, 0));
  // Start from a rolled camera: the turntable levels it.
  ASSERT_EQ(S_OK, vp.SetCamera(QORMathPoint(5, -195, 0), QORMathVector(0, 1, 0), QORMathVector(0.3, 0, 1)));
  const double distance = (vp.GetTarget() - vp.GetEyePoint().ToDouble()).Norm();
  ASSERT_EQ(S_OK, vp.Turntable(QORPI / 2, 0));
  // A quarter turn counter-clockwise seen from above: looking along +Y becomes looking along -X.
  EXPECT_NEAR(-1.0, Sight(vp).GetX(), 1e-6);
  EXPECT_NEAR(1.0, Up(vp).GetZ(), 1e-6);
  EXPECT_NEAR(0.0, Right(vp).GetZ(), 1e-6);
  EXPECT_NEAR(distance, (vp.GetTarget() - vp.GetEyePoint().ToDouble()).Norm(), 1e-3);

  // Pitch down and yaw in any order: the right stays horizontal, up keeps to the upper half.
  for (int i = 0; i < 12; i++)
  {
    ASSERT_EQ(S_OK, vp.Turntable(0.3, -0.07));
    EXPECT_NEAR(0.0, Right(vp).GetZ(), 1e-6);
    EXPECT_GT(Up(vp).GetZ(), 0.0);
    // Still looking at the target.
    QORMathVector toTarget = vp.GetTarget() - vp.GetEyePoint().ToDouble();
    EXPECT_NEAR(1.0, (toTarget / toTarget.Norm()) * Sight(vp), 1e-6);
  }
  EXPECT_NEAR(std::sin(-0.84), Sight(vp).GetZ(), 1e-5);
}

TEST(VisuCamera, TurntablePitchStopsShortOfThePoles)
{
  for (double pitch : {2.0, -2.0})
  {
    SCOPED_TRACE(pitch);
    QOR3DViewpoint vp;
    ASSERT_EQ(S_OK, vp.SetStandardView(QOR3DViewpoint::FrontView));
    unsigned char clamped = 0;
    ASSERT_EQ(S_OK, vp.Turntable(0, pitch, &clamped));
    EXPECT_EQ(1, clamped);
    EXPECT_NEAR(std::sin(QOR3DViewpoint::MaxTurntableElevation()) * (pitch > 0 ? 1 : -1), Sight(vp).GetZ(), 1e-6);
    // Held at the pole, yaw still turns the view about the vertical, with the heading kept.
    const QORMathVector headingBefore = Sight(vp);
    ASSERT_EQ(S_OK, vp.Turntable(QORPI, 0, &clamped));
    EXPECT_EQ(0, clamped);
    EXPECT_NEAR(-headingBefore.GetX(), Sight(vp).GetX(), 1e-6);
    EXPECT_NEAR(-headingBefore.GetY(), Sight(vp).GetY(), 1e-6);
  }
  // The default camera looks straight down, Y up on screen: the turntable reads its heading from the up.
  QOR3DViewpoint top;
  ASSERT_EQ(S_OK, top.Turntable(0, 0));
  EXPECT_GT(Sight(top).GetY(), 0.0);
  EXPECT_NEAR(0.0, Sight(top).GetX(), 1e-6);
  EXPECT_NEAR(1.0, Up(top).GetY(), 1e-3);
  EXPECT_EQ(E_FAIL, top.Turntable(std::numeric_limits<double>::quiet_NaN(), 0));
}

TEST(VisuCamera, ProjectionSwitchKeepsTheSizeAtTheTarget)
{
  QOR3DViewpoint vp;
  Oblique(vp, QOR3DViewpoint::Perspective);
  const QORMathPoint target = vp.GetTarget();
  const QORMathPoint beside = target + Right(vp) * 30.0 + Up(vp) * 12.0;
  double x0, y0, d;
  ASSERT_EQ(S_OK, vp.Project(beside, W, H, x0, y0, d));
  const double depth = (target - vp.GetEyePoint().ToDouble()) * Sight(vp);

  ASSERT_EQ(S_OK, vp.SetProjectionKeepingSize(QOR3DViewpoint::Parallel));
  EXPECT_EQ(QOR3DViewpoint::Parallel, vp.GetProjectionType());
  EXPECT_NEAR(depth * std::tan(22.5 * QORDegreeToRadian), vp.GetProjectionFactor(), 1e-3);
  ExpectPixel(vp, beside, x0, y0, 0.01);

  // Back to perspective after a parallel zoom: the eye moves to the depth that shows that zoom.
  ASSERT_EQ(S_OK, vp.Zoom(2.0));
  ASSERT_EQ(S_OK, vp.Project(beside, W, H, x0, y0, d));
  ASSERT_EQ(S_OK, vp.SetProjectionKeepingSize(QOR3DViewpoint::Perspective));
  EXPECT_EQ(QOR3DViewpoint::Perspective, vp.GetProjectionType());
  EXPECT_NEAR(depth / 2.0, (target - vp.GetEyePoint().ToDouble()) * Sight(vp), 1e-3);
  ExpectPixel(vp, beside, x0, y0, 0.05);
  ExpectPixel(vp, target, W / 2.0, H / 2.0, 0.05);
}

TEST(VisuCamera, FitAllFramesTheSphereKeepingTheViewDirection)
{
  struct Case
  {
    const char* name;
    int projection;
    int w, h;
    float stretch;
  } cases[] = {
    {"perspective landscape", QOR3DViewpoint::Perspective, 800, 600, 1.f},
    {"perspective portrait", QOR3DViewpoint::Perspective, 300, 600, 1.f},
    {"perspective stretched", QOR3DViewpoint::Perspective, 800, 600, 2.f},
    {"parallel landscape", QOR3DViewpoint::Parallel, 800, 600, 1.f},
    {"parallel portrait", QOR3DViewpoint::Parallel, 300, 600, 1.f},
  };
  const QORMathPoint center(100, 40, -30);
  const double radius = 25.0;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    QOR3DViewpoint vp;
    Oblique(vp, c.projection);
    ASSERT_EQ(S_OK, vp.SetStretchRatio(c.stretch));
    const QORMathVector sight = Sight(vp);
    ASSERT_EQ(S_OK, vp.FitAll(center, radius, c.w, c.h));
    EXPECT_NEAR(1.0, Sight(vp) * sight, 1e-6);
    EXPECT_NEAR(0.0, vp.GetTarget().DistanceTo(center), 1e-9);
    double x, y, depth;
    ASSERT_EQ(S_OK, vp.Project(center, c.w, c.h, x, y, depth));
    EXPECT_NEAR(c.w / 2.0, x, 0.01);
    EXPECT_NEAR(c.h / 2.0, y, 0.01);
    // Around the sphere's silhouette every point lies on screen, and the nearer edges are touched.
    double minMargin = 1e9;
    for (int i = 0; i < 360; i++)
    {
      double a = i * QORDegreeToRadian;
      for (const QORMathVector& dir :
           {Right(vp) * std::cos(a) + Up(vp) * std::sin(a), Right(vp) * std::cos(a) + Sight(vp) * std::sin(a),
            Up(vp) * std::cos(a) + Sight(vp) * std::sin(a)})
      {
        ASSERT_EQ(S_OK, vp.Project(center + dir * radius, c.w, c.h, x, y, depth));
        double margin = std::fmin(std::fmin(x, c.w - x), std::fmin(y, c.h - y));
        minMargin = std::fmin(minMargin, margin);
      }
    }
    EXPECT_GE(minMargin, -0.5);
    EXPECT_LE(minMargin, 3.0);
  }
  QOR3DViewpoint vp;
  EXPECT_EQ(E_FAIL, vp.FitAll(center, -1.0, W, H));
  EXPECT_EQ(E_FAIL, vp.FitAll(center, std::numeric_limits<double>::infinity(), W, H));
  EXPECT_EQ(E_FAIL, vp.FitAll(center, 1.0, 0, H));
  // A point only recentres, keeping the size.
  const double half = vp.GetTargetHalfHeight();
  ASSERT_EQ(S_OK, vp.FitAll(center, 0.0, W, H));
  EXPECT_NEAR(half, vp.GetTargetHalfHeight(), 1e-3);
  EXPECT_NEAR(0.0, vp.GetTarget().DistanceTo(center), 1e-9);
  // A huge box holds to the far limit.
  unsigned char clamped = 0;
  ASSERT_EQ(S_OK, vp.FitAll(center, 1.0e12, W, H, &clamped));
  EXPECT_EQ(1, clamped);
}

TEST(VisuCamera, StandardViewsLookAtTheTargetWithZUp)
{
  const double r3 = 1.0 / std::sqrt(3.0);
  struct Case
  {
    const char* name;
    int view;
    QORMathVector sight, screenRight;
  } cases[] = {
    {"front", QOR3DViewpoint::FrontView, QORMathVector(0, 1, 0), QORMathVector(1, 0, 0)},
    {"back", QOR3DViewpoint::BackView, QORMathVector(0, -1, 0), QORMathVector(-1, 0, 0)},
    {"left", QOR3DViewpoint::LeftView, QORMathVector(1, 0, 0), QORMathVector(0, -1, 0)},
    {"right", QOR3DViewpoint::RightView, QORMathVector(-1, 0, 0), QORMathVector(0, 1, 0)},
    {"top", QOR3DViewpoint::TopView, QORMathVector(0, 0, -1), QORMathVector(1, 0, 0)},
    {"bottom", QOR3DViewpoint::BottomView, QORMathVector(0, 0, 1), QORMathVector(1, 0, 0)},
    {"isometric", QOR3DViewpoint::IsometricView, QORMathVector(-r3, r3, -r3),
     QORMathVector(1 / std::sqrt(2.0), 1 / std::sqrt(2.0), 0)},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    QOR3DViewpoint vp;
    Oblique(vp, QOR3DViewpoint::Perspective);
    const double half = vp.GetTargetHalfHeight();
    ASSERT_EQ(S_OK, vp.SetStandardView(c.view));
    EXPECT_NEAR(1.0, Sight(vp) * c.sight, 1e-6);
    EXPECT_NEAR(1.0, Right(vp) * c.screenRight, 1e-6);
    EXPECT_NEAR(half, vp.GetTargetHalfHeight(), 1e-3);
    ExpectPixel(vp, vp.GetTarget(), W / 2.0, H / 2.0, 0.01);
  }
  QOR3DViewpoint vp;
  EXPECT_EQ(E_FAIL, vp.SetStandardView(7));
}

namespace
{
class CameraListener : public QORCommand
{
public:
  CameraListener() : QORCommand(nullptr, "CameraListener") {}
  void EndCB(const char*, void*, QORNotification*, void*, int) { ++Calls; }
  int Calls = 0;
};
} // namespace

typedef QORHostFixture VisuCameraViewer;

TEST_F(VisuCameraViewer, ForwardsOnItsSupportAndPublishesTheEndOfEachOperation)
{
  QORViewer* viewer = Viewer();
  viewer->GetSupport().SetSize(W, H);
  CameraListener* listener = new CameraListener;
  listener->AddCallback(viewer->GetCallbackManager(), QORViewer::VIEWER_END_VIEWPOINT_MANIPULATION(),
                        static_cast<QOREventMethod>(&CameraListener::EndCB), nullptr);
  const QORMathPoint fixedPoint = UnderPixel(*Viewpoint(), 600, 450);
  EXPECT_EQ(S_OK, viewer->ZoomAt(1.5, 600, 450));
  ExpectPixel(*Viewpoint(), fixedPoint, 600, 450, 1.0);
  EXPECT_EQ(S_OK, viewer->Turntable(0.1, 0.2));
  EXPECT_EQ(S_OK, viewer->SetProjectionKeepingSize(QOR3DViewpoint::Parallel));
  EXPECT_EQ(S_OK, viewer->FitAll(QORMathPoint(0, 0, 0), 50.0));
  EXPECT_EQ(S_OK, viewer->SetStandardView(QOR3DViewpoint::IsometricView));
  EXPECT_EQ(5, listener->Calls);
  EXPECT_EQ(E_FAIL, viewer->SetStandardView(-1));
  EXPECT_EQ(E_FAIL, viewer->FitAll(QORMathPoint(0, 0, 0), -1.0));
  EXPECT_EQ(5, listener->Calls);
  listener->Release();
}
