// The render's projection kept from point to point (the model matrix's kind and the camera composed with it), the
// text measures kept from label to label, and the pick that skips representations far from the cursor: each must
// answer what the plain computation answers.

#include "support/QORHostFixture.h"
#include "platform/test_visu_scene.h"
#include "visu/QORPickRender.h"
#include "visu/QORRecordingRender.h"

#include <gtest/gtest.h>
#include <vector>

#include <cmath>
#include <functional>
#include <string>

using namespace visutest;

namespace
{
QOR4x4Matrix Translation(float x, float y, float z)
{
  return QOR4x4Matrix(QORMathVectorf(1, 0, 0), QORMathVectorf(0, 1, 0), QORMathVectorf(0, 0, 1),
                      QORMathVectorf(x, y, z));
}

// A turn of 30 degrees about Z, scaled by 2, moved by (5, -3, 7).
QOR4x4Matrix Affine()
{
  const float c = std::cos(0.5235988f), s = std::sin(0.5235988f);
  return QOR4x4Matrix(QORMathVectorf(2 * c, 2 * s, 0), QORMathVectorf(-2 * s, 2 * c, 0), QORMathVectorf(0, 0, 2),
                      QORMathVectorf(5, -3, 7));
}

// Counts how often it is drawn, and draws nothing.
struct CountingGP : QORDynamicGP
{
  int* Count;
  explicit CountingGP(int* count) : Count(count) {}
  void DrawDynamic(QORRender*, QOR3DViewpoint*) override { ++*Count; }
};
} // namespace

class VisuProjection : public QORHostFixture
{
protected:
  // The render's answer against the viewpoint's own projection of the point as drawn.
  void ExpectProjectsAsDrawn(const QORRender& render, const QORMathPointf& p, const char* what)
  {
    double x = 0, y = 0, d = 0, ex = 0, ey = 0, ed = 0;
    const QORMathPoint world = render.GetModelMatrix().Apply(p.ToDouble());
    const long expected = Viewpoint()->Project(world, 800, 600, ex, ey, ed);
    ASSERT_EQ(expected, render.ToScreen(p, x, y, d)) << what;
    EXPECT_NEAR(ex, x, 1e-6) << what;
    EXPECT_NEAR(ey, y, 1e-6) << what;
    EXPECT_NEAR(ed, d, 1e-6) << what;
  }
};

TEST_F(VisuProjection, EveryMatrixKindProjectsThePointAsDrawn)
{
  QORRecordingRender render(Viewpoint(), 800, 600);
  const QORMathPointf points[] = {QORMathPointf(0, 0, 0), QORMathPointf(12.5f, -40, 3), QORMathPointf(-70, 20, -90)};
  QOR4x4Matrix projective;
  projective.Set(3, 2, 0.001f);
  struct Case
  {
    const char* name;
    QOR4x4Matrix matrix;
    QORRender::MatrixKind kind;
  } cases[] = {{"identity", QOR4x4Matrix(), QORRender::IdentityMatrix},
               {"translation", Translation(10, -20, 30), QORRender::AffineMatrix},
               {"turned and scaled", Affine(), QORRender::AffineMatrix},
               {"projective", projective, QORRender::ProjectiveMatrix}};
  for (const Case& c : cases)
  {
    render.PushMatrix(c.matrix);
    EXPECT_EQ(c.kind, render.GetModelMatrixKind()) << c.name;
    for (const QORMathPointf& p : points) ExpectProjectsAsDrawn(render, p, c.name);
    render.PopMatrix();
    EXPECT_EQ(QORRender::IdentityMatrix, render.GetModelMatrixKind()) << c.name;
  }
  // Nested matrices compose, and popping gives the outer one back.
  render.PushMatrix(Translation(10, 0, 0));
  render.PushMatrix(Affine());
  ExpectProjectsAsDrawn(render, points[1], "nested");
  render.PopMatrix();
  ExpectProjectsAsDrawn(render, points[1], "outer again");
  render.PopMatrix();
}

TEST_F(VisuProjection, ACameraMovedBetweenTwoDrawsIsFollowed)
{
  // The render keeps the camera it composed; a host that moves the camera and draws again with the same render
  // must see the new camera, under the identity and under a matrix.
  QORRecordingRender render(Viewpoint(), 800, 600);
  const QORMathPointf p(10, 20, 0);
  for (int matrix = 0; matrix < 2; ++matrix)
  {
    if (matrix) render.PushMatrix(Affine());
    ExpectProjectsAsDrawn(render, p, "before");
    ASSERT_EQ(S_OK,
              Viewpoint()->SetCamera(QORMathPoint(50, -80, 200), QORMathVector(-0.2, 0.3, -1), QORMathVector(0, 1, 0)));
    ExpectProjectsAsDrawn(render, p, "moved");
    ASSERT_EQ(S_OK, Viewpoint()->SetStretchRatio(2.f));
    ExpectProjectsAsDrawn(render, p, "stretched");
    Viewpoint()->SetProjectionType(QOR3DViewpoint::Parallel);
    ExpectProjectsAsDrawn(render, p, "parallel");
    ASSERT_EQ(S_OK, Viewpoint()->SetParallelHalfHeight(40.0));
    ExpectProjectsAsDrawn(render, p, "zoomed");
    Viewpoint()->SetProjectionType(QOR3DViewpoint::Perspective);
    ASSERT_EQ(S_OK, Viewpoint()->SetStretchRatio(1.f));
    ASSERT_EQ(S_OK, Viewpoint()->SetCamera(QORMathPoint(0, 0, 300), QORMathVector(0, 0, -1), QORMathVector(0, 1, 0)));
    if (matrix) render.PopMatrix();
  }
  // Every operation that moves, turns or zooms the camera, or changes how it projects, one after the other.
  QORMathPointf q(12, -7, 4);
  struct Change
  {
    const char* name;
    std::function<long(QOR3DViewpoint&)> change;
  } changes[] = {
    {"zoom", [](QOR3DViewpoint& v) { return v.Zoom(1.5); }},
    {"zoom at a pixel", [](QOR3DViewpoint& v) { return v.ZoomAt(1.3, 100, 80, 800, 600); }},
    {"pan", [](QOR3DViewpoint& v) { return v.Pan(25, -10, 800, 600); }},
    {"orbit", [](QOR3DViewpoint& v) { return v.Orbit(0.3, -0.2); }},
    {"turntable", [](QOR3DViewpoint& v) { return v.Turntable(0.4, 0.1); }},
    {"field of view", [](QOR3DViewpoint& v) { return v.SetFieldOfView(0.9); }},
    {"to parallel keeping the size",
     [](QOR3DViewpoint& v) { return v.SetProjectionKeepingSize(QOR3DViewpoint::Parallel); }},
    {"parallel zoom", [](QOR3DViewpoint& v) { return v.Zoom(2.0); }},
    {"matrix",
     [](QOR3DViewpoint& v) {
       v.SetMatrix(Translation(3, 0, 0));
       return S_OK;
     }},
    {"fit all", [](QOR3DViewpoint& v) { return v.FitAll(QORMathPoint(5, 5, 0), 30, 800, 600); }},
    {"standard view", [](QOR3DViewpoint& v) { return v.SetStandardView(QOR3DViewpoint::IsometricView); }},
    {"back to perspective", [](QOR3DViewpoint& v) { return v.SetProjectionKeepingSize(QOR3DViewpoint::Perspective); }},
  };
  for (const Change& c : changes)
  {
    ExpectProjectsAsDrawn(render, q, "before");
    ASSERT_EQ(S_OK, c.change(*Viewpoint())) << c.name;
    ExpectProjectsAsDrawn(render, q, c.name);
  }
  // A render aimed at another viewpoint projects with that one.
  QOR3DViewpoint other;
  ASSERT_EQ(S_OK, other.SetCamera(QORMathPoint(0, 0, 100), QORMathVector(0, 0, -1), QORMathVector(1, 0, 0)));
  QORPickRender pick(Viewpoint(), 800, 600, 0, 0);
  double x0, y0, d0;
  ASSERT_EQ(S_OK, pick.ToScreen(p, x0, y0, d0));
  pick.Aim(&other, 800, 600, 0, 0);
  double x, y, d, ex, ey, ed;
  ASSERT_EQ(S_OK, pick.ToScreen(p, x, y, d));
  ASSERT_EQ(S_OK, other.Project(p.ToDouble(), 800, 600, ex, ey, ed));
  EXPECT_DOUBLE_EQ(ex, x);
  EXPECT_DOUBLE_EQ(ey, y);
  EXPECT_NE(x0, x);
}

TEST_F(VisuProjection, TextMeasuresStayWhatTheFontMeasures)
{
  // Measured once, then after enough other texts to push the first out of what is kept, then at another size:
  // each time what a fresh measure gives.
  QORCharacterFont font(13.f), large(26.f);
  float w0, h0, t0;
  font.GetStringSize("Angle 30 deg", w0, h0, t0);
  ASSERT_GT(w0, 0.f);
  for (int i = 0; i < 200; ++i)
  {
    float w, h, t;
    font.GetStringSize("Offset " + std::to_string(i) + " mm", w, h, t);
    EXPECT_GT(w, 0.f);
  }
  float w1, h1, t1;
  font.GetStringSize("Angle 30 deg", w1, h1, t1);
  EXPECT_EQ(w0, w1);
  EXPECT_EQ(h0, h1);
  EXPECT_EQ(t0, t1);
  float w2, h2, t2;
  large.GetStringSize("Angle 30 deg", w2, h2, t2);
  EXPECT_GT(w2, 1.8f * w0) << "another size is measured at its own size";
  float we, he, te;
  font.GetStringSize("", we, he, te);
  EXPECT_EQ(0.f, we);
}

TEST_F(VisuProjection, PickSkipsOnlyWhatCannotComeNearTheCursor)
{
  Scene scene(ISO());
  int near = 0, far = 0, unbounded = 0, behind = 0;
  // A representation 20 model units across at the cursor, one 150 units away (about 200 px at this camera), one
  // as far with no bounding sphere, and one whose sphere lies behind the eye.
  QOR3DCustomRep* nearRep = scene.Add(new CountingGP(&near), Attributes(0xFF0000FFu));
  nearRep->SetBoundingSphere(QOR3DBoundingSphere(QORMathPointf(0, 0, 0), 20.f, 0.f));
  QOR3DCustomRep* farRep = scene.Add(new CountingGP(&far), Attributes(0xFF0000FFu));
  farRep->SetBoundingSphere(QOR3DBoundingSphere(QORMathPointf(150, 0, 0), 20.f, 0.f));
  scene.Add(new CountingGP(&unbounded), Attributes(0xFF0000FFu));
  QOR3DCustomRep* behindRep = scene.Add(new CountingGP(&behind), Attributes(0xFF0000FFu));
  behindRep->SetBoundingSphere(QOR3DBoundingSphere(QORMathPointf(150, 0, 400), 1.f, 0.f));

  Viewer()->Pick(400, 300);
  EXPECT_EQ(1, near);
  EXPECT_EQ(0, far);
  EXPECT_EQ(1, unbounded) << "an empty sphere is always drawn";
  EXPECT_EQ(1, behind) << "a sphere that does not project is always drawn";

  // A screen radius (millimetres) large enough to reach the cursor brings the far one in, as does a model radius.
  farRep->SetBoundingSphere(QOR3DBoundingSphere(QORMathPointf(150, 0, 0), 20.f, 100.f));
  Viewer()->Pick(400, 300);
  EXPECT_EQ(1, far);
  farRep->SetBoundingSphere(QOR3DBoundingSphere(QORMathPointf(150, 0, 0), 140.f, 0.f));
  Viewer()->Pick(400, 300);
  EXPECT_EQ(2, far);

  // Under a bag that scales by 4, a sphere of radius 40 at 150 units is one of 160 at 200: it reaches the cursor.
  QOR3DBagRep* scaled = QOR3DBagRep::CreateRep();
  scaled->SetMatrix(QOR4x4Matrix(QORMathVectorf(4, 0, 0), QORMathVectorf(0, 4, 0), QORMathVectorf(0, 0, 4),
                                 QORMathVectorf(-400, 0, 0)));
  scene.Bag()->AddChild(scaled);
  int inBag = 0;
  QOR3DCustomRep* bagged = scene.Add(new CountingGP(&inBag), Attributes(0xFF0000FFu), scaled);
  bagged->SetBoundingSphere(QOR3DBoundingSphere(QORMathPointf(150, 0, 0), 40.f, 0.f));
  Viewer()->Pick(400, 300);
  EXPECT_EQ(1, inBag);
  bagged->SetBoundingSphere(QOR3DBoundingSphere(QORMathPointf(150, 0, 0), 10.f, 0.f));
  Viewer()->Pick(400, 300);
  EXPECT_EQ(1, inBag) << "a sphere of 40 at 200 units from the cursor is skipped";

  // A normal draw skips nothing.
  QORRecordingRender render(Viewpoint(), 800, 600);
  const int before = far + near + inBag;
  Viewer()->Draw(render);
  EXPECT_EQ(before + 3, far + near + inBag);
}

TEST_F(VisuProjection, ABagFarFromTheCursorIsSkippedWhole)
{
  // Two bags of two pieces each, one 150 units from the cursor and one with a piece under it: the far bag's pieces
  // are not drawn at all; the near bag's far piece is still skipped on its own. A bag with a piece that has no
  // sphere is always gone through.
  Scene scene(ISO());
  int counts[6] = {};
  auto bagOf = [&](float x0, float x1, int* first, bool bounded) {
    QOR3DBagRep* bag = QOR3DBagRep::CreateRep();
    scene.Bag()->AddChild(bag);
    QOR3DCustomRep* a = scene.Add(new CountingGP(first), Attributes(0xFF0000FFu), bag);
    QOR3DCustomRep* b = scene.Add(new CountingGP(first + 1), Attributes(0xFF0000FFu), bag);
    a->SetBoundingSphere(QOR3DBoundingSphere(QORMathPointf(x0, 0, 0), 5.f, 0.f));
    if (bounded) b->SetBoundingSphere(QOR3DBoundingSphere(QORMathPointf(x1, 0, 0), 5.f, 8.f));
  };
  bagOf(150, 170, counts, true);
  bagOf(0, 170, counts + 2, true);
  bagOf(150, 170, counts + 4, false);
  Viewer()->Pick(400, 300);
  EXPECT_EQ(0, counts[0]);
  EXPECT_EQ(0, counts[1]);
  EXPECT_EQ(1, counts[2]);
  EXPECT_EQ(0, counts[3]);
  EXPECT_EQ(0, counts[4]) << "its bounded piece is still skipped on its own";
  EXPECT_EQ(1, counts[5]);
}

TEST_F(VisuProjection, ABagsSkipFollowsWhatItsChildrenBecome)
{
  // What a bag's children bound is kept from pick to pick: every change of a child's sphere, its show or pick state,
  // or the bag's children, is seen by the next pick.
  Scene scene(ISO());
  QOR3DBagRep* bag = QOR3DBagRep::CreateRep();
  scene.Bag()->AddChild(bag);
  int bounded = 0, unbounded = 0;
  QOR3DCustomRep* a = scene.Add(new CountingGP(&bounded), Attributes(0xFF0000FFu), bag);
  const QOR3DBoundingSphere far(QORMathPointf(150, 0, 0), 5.f, 0.f), under(QORMathPointf(0, 0, 0), 5.f, 0.f);
  a->SetBoundingSphere(far);
  Viewer()->Pick(400, 300);
  EXPECT_EQ(0, bounded);
  a->SetBoundingSphere(under);
  Viewer()->Pick(400, 300);
  EXPECT_EQ(1, bounded) << "moved under the cursor";
  a->SetBoundingSphere(far);
  Viewer()->Pick(400, 300);
  EXPECT_EQ(1, bounded) << "moved away again";

  QOR3DCustomRep* b = scene.Add(new CountingGP(&unbounded), Attributes(0xFF0000FFu), bag);
  Viewer()->Pick(400, 300);
  EXPECT_EQ(1, unbounded) << "a child without a sphere is always drawn";
  for (int step = 0; step < 3; ++step)
  {
    // Hidden, unpickable, or taken out, the child without a sphere no longer keeps the bag from being skipped.
    const int before = unbounded;
    if (step == 0) b->SetNoShowFlag(1);
    else if (step == 1) b->SetNoPickMode(1);
    else ASSERT_EQ(S_OK, bag->RemoveChild(b));
    Viewer()->Pick(400, 300);
    EXPECT_EQ(before, unbounded) << step;
    EXPECT_EQ(1, bounded) << step;
    b->SetNoShowFlag(0);
    b->SetNoPickMode(0);
    if (step < 2)
    {
      Viewer()->Pick(400, 300);
      EXPECT_EQ(before + 1, unbounded) << step;
    }
  }
  b->Release();
}

TEST_F(VisuProjection, ABagInReachOnlyThroughItsWidestChildrenDrawsThoseAlone)
{
  // A manipulator's label reaches 100 mm on screen, far beyond its handles: with the handles out of the cursor's
  // reach only the labels are drawn, in their order; with one handle in reach, every piece is.
  Scene scene(ISO());
  QOR3DBagRep* bag = QOR3DBagRep::CreateRep();
  scene.Bag()->AddChild(bag);
  std::vector<int> order;
  struct OrderGP : QORDynamicGP
  {
    std::vector<int>* Order;
    int Id;
    OrderGP(std::vector<int>* order, int id) : Order(order), Id(id) {}
    void DrawDynamic(QORRender*, QOR3DViewpoint*) override { Order->push_back(Id); }
  };
  const QOR3DBoundingSphere spheres[4] = {QOR3DBoundingSphere(QORMathPointf(150, 0, 0), 0.f, 8.f),
                                          QOR3DBoundingSphere(QORMathPointf(160, 0, 0), 0.f, 100.f),
                                          QOR3DBoundingSphere(QORMathPointf(170, 0, 0), 5.f, 0.f),
                                          QOR3DBoundingSphere(QORMathPointf(-160, 0, 0), 0.f, 100.f)};
  QOR3DCustomRep* reps[4] = {};
  for (int i = 0; i < 4; ++i)
  {
    reps[i] = scene.Add(new OrderGP(&order, i), Attributes(0xFF0000FFu), bag);
    reps[i]->SetBoundingSphere(spheres[i]);
  }
  Viewer()->Pick(400, 300);
  EXPECT_EQ(std::vector<int>({1, 3}), order);
  order.clear();
  reps[2]->SetBoundingSphere(QOR3DBoundingSphere(QORMathPointf(0, 0, 0), 5.f, 0.f));
  Viewer()->Pick(400, 300);
  EXPECT_EQ(std::vector<int>({1, 2, 3}), order) << "the first handle is still out of reach on its own";
  order.clear();
  // When every piece reaches as far, none stands apart and each is tested on its own.
  for (int i = 0; i < 4; ++i)
    reps[i]->SetBoundingSphere(QOR3DBoundingSphere(QORMathPointf(i == 1 ? 0.f : 300.f, 0, 0), 0.f, 8.f));
  Viewer()->Pick(400, 300);
  EXPECT_EQ(std::vector<int>({1}), order);
}

TEST_F(VisuProjection, SpheresKeptOnScreenFollowTheView)
{
  // Where a pick found a sphere on screen is kept for the next pick in the same view only: a camera move, a support of
  // another density or another viewer picking the same set each find it anew.
  Scene scene(ISO());
  int count = 0;
  QOR3DCustomRep* rep = scene.Add(new CountingGP(&count), Attributes(0xFF0000FFu));
  rep->SetBoundingSphere(QOR3DBoundingSphere(QORMathPointf(150, 0, 0), 5.f, 0.f));
  Viewer()->Pick(400, 300);
  EXPECT_EQ(0, count);
  ASSERT_EQ(S_OK, Viewpoint()->SetCamera(QORMathPoint(150, 0, 300), QORMathVector(0, 0, -1), QORMathVector(0, 1, 0)));
  Viewer()->Pick(400, 300);
  EXPECT_EQ(1, count) << "the camera moved over it";
  ASSERT_EQ(S_OK, Viewpoint()->SetCamera(QORMathPoint(0, 0, 300), QORMathVector(0, 0, -1), QORMathVector(0, 1, 0)));
  Viewer()->Pick(400, 300);
  EXPECT_EQ(1, count) << "and back";

  // A screen radius that falls short of the cursor at 96 dots per inch reaches it at twice as many.
  double x = 0, y = 0;
  ScreenOf(Viewer(), QORMathPoint(150, 0, 0), x, y);
  const double distance = std::hypot(x - 400.0, y - 300.0), mm = 25.4 / 96.0;
  rep->SetBoundingSphere(QOR3DBoundingSphere(QORMathPointf(150, 0, 0), 0.f,
                                             static_cast<float>(0.7 * distance * mm - QORPickRender::CullingMarginMM)));
  Viewer()->Pick(400, 300);
  EXPECT_EQ(1, count);
  Viewer()->GetSupport().SetDotsPerInch(192.f);
  Viewer()->Pick(400, 300);
  EXPECT_EQ(2, count) << "the denser support";
  Viewer()->GetSupport().SetDotsPerInch(96.f);
  Viewer()->Pick(400, 300);
  EXPECT_EQ(2, count);

  // A second viewer over the same set, its camera over the sphere, picking in turn with the first.
  QORViewer* second = new QORViewer(nullptr, "Second", 800, 600);
  second->SetISO(ISO());
  ASSERT_EQ(S_OK, second->GetMain3DViewpoint()->SetCamera(QORMathPoint(150, 0, 300), QORMathVector(0, 0, -1),
                                                          QORMathVector(0, 1, 0)));
  for (int turn = 0; turn < 2; ++turn)
  {
    second->Pick(400, 300);
    EXPECT_EQ(3 + turn, count) << turn;
    Viewer()->Pick(400, 300);
    EXPECT_EQ(3 + turn, count) << turn;
  }
  second->Release();
}

TEST_F(VisuProjection, CullingSpheresHoldWhatTheyBoundAtTheEdgeOfTheScreen)
{
  // Off the screen's centre, in a near perspective, a sphere's image is wider than its radius at its centre's
  // depth: a face on the sphere's near side, under the cursor, is still found.
  ASSERT_EQ(S_OK, Viewpoint()->SetCamera(QORMathPoint(0, 0, 60), QORMathVector(0, 0, -1), QORMathVector(0, 1, 0)));
  Scene scene(ISO());
  const float cx = 20.f, cz = 0.f, R = 30.f;
  QOR3DCustomRep* rep = scene.Add(Square(cx + 14.f, 0.f, cz + 26.f, 2.f), Attributes(0xFF0000FFu));
  rep->SetBoundingSphere(QOR3DBoundingSphere(QORMathPointf(cx, 0, cz), R, 0.f));
  double x = 0, y = 0;
  ScreenOf(Viewer(), QORMathPoint(cx + 14.0, 0, cz + 26.0), x, y);
  EXPECT_EQ(rep, Viewer()->Pick(static_cast<float>(x), static_cast<float>(y), 0.f));
}
