#ifndef QORPrimitivesTestKit_h
#define QORPrimitivesTestKit_h

// A session whose main viewpoint looks down the model Z axis (X right, Y up on screen), a recording render on it,
// and the checks the primitive tests share.

#include "QORSurfacicColor.h"
#include "session/QORSession.h"
#include "visu/QORRecordingRender.h"
#include "visu/QORRender.h"
#include "visu/QORReps.h"
#include "visu/QORViewer.h"
#include "visu/QORViewpoint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

class QORPrimitivesTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    _Session.reset(new QORHostSession(800, 600));
    LookDownZ(100.0, QOR3DViewpoint::Perspective);
  }
  void TearDown() override
  {
    _Render.reset();
    _Session.reset();
  }

  QOR3DViewpoint* Viewpoint() const { return _Session->GetViewer()->GetMain3DViewpoint(); }
  QORHostSession& Session() { return *_Session; }

  // Eye on the Z axis at distance, looking at the origin.
  void LookDownZ(double distance, int projection)
  {
    QOR3DViewpoint* v = Viewpoint();
    v->SetProjectionType(projection);
    ASSERT_EQ(S_OK, v->SetCamera(QORMathPoint(0, 0, distance), QORMathVector(0, 0, -1), QORMathVector(0, 1, 0)));
    v->SetTarget(QORMathPoint(0, 0, 0));
  }

  // A fresh recording render on the main viewpoint.
  QORRecordingRender& Render(unsigned char picking = 0)
  {
    _Render.reset(new QORRecordingRender(Viewpoint(), 800, 600, picking));
    return *_Render;
  }

  // Screen pixels of a model point on the session's support.
  void ToPixels(const QORMathPoint& p, double& x, double& y) const
  {
    double depth = 0.0;
    ASSERT_EQ(S_OK, Viewpoint()->Project(p, 800, 600, x, y, depth));
  }
  double PixelDistance(const QORMathPoint& a, const QORMathPoint& b) const
  {
    double ax = 0, ay = 0, bx = 0, by = 0;
    ToPixels(a, ax, ay);
    ToPixels(b, bx, by);
    return std::hypot(ax - bx, ay - by);
  }

  static QORMathPoint PointOf(const std::vector<float>& v, int index)
  {
    return QORMathPoint(v[3 * index], v[3 * index + 1], v[3 * index + 2]);
  }

  // Nothing that reaches the render may be NaN or infinite.
  static void ExpectAllFinite(const QORRecordingRender& render)
  {
    for (const QORRecordedCall& call : render.GetCalls())
    {
      for (float f : call.Points) EXPECT_TRUE(std::isfinite(f));
      for (float f : call.Normals) EXPECT_TRUE(std::isfinite(f));
      EXPECT_TRUE(std::isfinite(call.Height));
    }
  }

  static constexpr double PixelsPerMM = 96.0 / 25.4;

private:
  std::unique_ptr<QORHostSession> _Session;
  std::unique_ptr<QORRecordingRender> _Render;
};

inline void ExpectNear(const QORMathPoint& expected, const QORMathPoint& actual, double tolerance)
{
  EXPECT_NEAR(expected.GetX(), actual.GetX(), tolerance);
  EXPECT_NEAR(expected.GetY(), actual.GetY(), tolerance);
  EXPECT_NEAR(expected.GetZ(), actual.GetZ(), tolerance);
}

#endif
