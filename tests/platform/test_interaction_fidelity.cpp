// What the user sees of a drag: the grabbed point, drawn where the 3D manipulator is placed, stays under the
// cursor as the cursor runs along the constraint's screen image in 2 px steps (to whole pixels, as a mouse does), from straight-on to edge-on, in
// both projections, and through a zoom, a pan or an orbit in the middle of the drag. After a view change the
// first move finds the point of the constraint as now drawn that is nearest the cursor.

#include "test_interaction_support.h"
#include "interaction/QORMouseController.h"
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{
const double Degree = QORDegreeToRadian;

struct Pixel
{
  double X, Y;
};

double Distance(const Pixel& a, const Pixel& b) { return std::hypot(a.X - b.X, a.Y - b.Y); }

enum ViewChange { NoChange, ZoomIn, ZoomOut, PanAside, OrbitAround };
const struct
{
  ViewChange Change;
  const char* Name;
} ViewChanges[] = {
  {NoChange, "no view change"},         {ZoomIn, "zoom by 1.5"}, {ZoomOut, "zoom by 0.7"}, {PanAside, "pan"},
  {OrbitAround, "orbit by 10 degrees"},
};

class InteractionFidelity : public QORInteractionFixture
{
public:
  // A camera 14 units from the origin, at elevation degrees above the XY plane, looking at the origin.
  void LookAt(int projection, double elevation, double azimuth = -60.0)
  {
    const double e = elevation * Degree, a = azimuth * Degree;
    const QORMathVector toEye(std::cos(e) * std::cos(a), std::cos(e) * std::sin(a), std::sin(e));
    const QORMathVector up = elevation >= 89.0 ? QORMathVector(-std::sin(a), std::cos(a), 0) : QORMathVector(0, 0, 1);
    Viewpoint()->SetProjectionType(projection);
    ASSERT_EQ(S_OK, Viewpoint()->SetCamera(QORMathPoint(0, 0, 0) + toEye * 14.0, toEye * -1.0, up));
    Viewpoint()->SetTarget(QORMathPoint(0, 0, 0));
    if (projection == QOR3DViewpoint::Parallel) Viewpoint()->SetParallelHalfHeight(4.0);
    else Viewpoint()->SetFieldOfView(40.0 * Degree);
  }

  // Through the viewer, as the apps do: the viewpoint's change is published.
  void Change(ViewChange change)
  {
    switch (change)
    {
    case ZoomIn:
      ASSERT_EQ(S_OK, Viewer()->Zoom(1.5));
      break;
    case ZoomOut:
      ASSERT_EQ(S_OK, Viewer()->Zoom(0.7));
      break;
    case PanAside:
      ASSERT_EQ(S_OK, Viewer()->Pan(-35.0, 25.0));
      break;
    case OrbitAround:
      ASSERT_EQ(S_OK, Viewer()->Orbit(10.0 * Degree, 0.0));
      break;
    default:
      break;
    }
  }

  Pixel Drawn(const QORMathPoint& p) const
  {
    Pixel q{1e9, 1e9};
    ToScreen(p, q.X, q.Y);
    return q;
  }

  // Cursor positions 2 px apart along the screen image of at(t) for t from t0 towards t1, at most count of them.
  std::vector<Pixel> PathAlong(const std::function<QORMathPoint(double)>& at, double t0, double t1, size_t count) const
  {
    std::vector<Pixel> path;
    const int samples = 20000;
    Pixel last = Drawn(at(t0));
    double run = 0.0;
    for (int i = 1; i <= samples && path.size() < count; i++)
    {
      const Pixel p = Drawn(at(t0 + (t1 - t0) * i / samples));
      if (p.X > 1e8) break; // behind the eye
      run += Distance(p, last);
      last = p;
      if (run >= 2.0)
      {
        path.push_back(p);
        run = 0.0;
      }
    }
    return path;
  }

  // As a mouse moves: to whole pixels.
  Pixel MoveTo(const Pixel& p)
  {
    const Pixel whole{std::round(p.X), std::round(p.Y)};
    Mouse().MoveTo(static_cast<float>(whole.X), static_cast<float>(whole.Y));
    return whole;
  }

  // A drag of count steps along the constraint's image with the view changed after half of them. value reads the
  // drag's value (the angle, the length) from a point; at(t) is the constraint's point of value t; nearest gives
  // the pixel distance from a cursor to the constraint's image as now drawn.
  void Drag(ViewChange change, size_t count, const std::function<double(const QORMathPoint&)>& value,
            const std::function<QORMathPoint(double)>& at, double towards,
            const std::function<double(const Pixel&)>& nearest)
  {
    PressOn(_M->GetPosition().GetOrigin());
    std::vector<Pixel> path = PathAlong(at, value(_M->GetPosition().GetOrigin()), towards, count);
    ASSERT_GE(path.size(), count / 2) << "the image is long enough for the drag";
    Pixel cursor = Drawn(_M->GetPosition().GetOrigin());
    Pixel drawn = cursor;
    double last = value(_M->GetPosition().GetOrigin());
    unsigned char changed = 0;
    for (size_t i = 0; i < path.size(); i++)
    {
      SCOPED_TRACE("step " + std::to_string(i));
      if (!changed && change != NoChange && i == path.size() / 2)
      {
        // The view change alone moves nothing and sends nothing.
        const int sent = _Recorder->Count("QORManipulate");
        const QORMathPoint before = _M->GetPosition().GetOrigin();
        Change(change);
        EXPECT_EQ(sent, _Recorder->Count("QORManipulate"));
        EXPECT_EQ(before, _M->GetPosition().GetOrigin());
        changed = 1;
        // The hand goes on as it went: the first move is off the ring as now drawn.
        const Pixel next{cursor.X + (path[i].X - path[i - 1].X), cursor.Y + (path[i].Y - path[i - 1].Y)};
        cursor = MoveTo(next);
        drawn = Drawn(_M->GetPosition().GetOrigin());
        EXPECT_LE(Distance(drawn, cursor), nearest(cursor) + 1.0) << "back at the nearest point as now drawn";
        last = value(_M->GetPosition().GetOrigin());
        // From there on along the constraint as now drawn.
        std::vector<Pixel> rest = PathAlong(at, last, towards, path.size() - i - 1);
        path.resize(i + 1);
        path.insert(path.end(), rest.begin(), rest.end());
        continue;
      }
      const Pixel previousCursor = cursor, previousDrawn = drawn;
      cursor = MoveTo(path[i]);
      drawn = Drawn(_M->GetPosition().GetOrigin());
      const double now = value(_M->GetPosition().GetOrigin());
      // The whole pixel is off the image by less than its distance to the image point it was rounded from.
      EXPECT_LE(Distance(drawn, cursor), Distance(cursor, path[i]) + 1.0) << "the grabbed point under the cursor";
      EXPECT_LE(Distance(drawn, previousDrawn), Distance(cursor, previousCursor) + 1.0) << "no jump";
      EXPECT_GT((now - last) * (towards - last), 0.0) << "the value goes the way the cursor goes";
      last = now;
    }
    Mouse().Release(static_cast<float>(cursor.X), static_cast<float>(cursor.Y));
  }
};

const int Projections[] = {QOR3DViewpoint::Perspective, QOR3DViewpoint::Parallel};
const char* ProjectionName(int p) { return p == QOR3DViewpoint::Perspective ? "perspective" : "parallel"; }
} // namespace

TEST_F(InteractionFidelity, RotationHandleStaysUnderTheCursorFromStraightOnToEdgeOn)
{
  const double radius = 2.0;
  auto at = [radius](double angle) { return QORMathPoint(radius * std::cos(angle), radius * std::sin(angle), 0.0); };
  auto angle = [](const QORMathPoint& p) { return std::atan2(p.GetY(), p.GetX()); };
  // The distance from a cursor to the ring's image, sampled finely enough for a tenth of a pixel.
  auto nearest = [this, &at](const Pixel& cursor) {
    double best = 1e9;
    for (int i = 0; i < 20000; i++) best = std::min(best, Distance(Drawn(at(2.0 * QORPI * i / 20000)), cursor));
    return best;
  };
  for (int projection : Projections)
    for (double elevation : {90.0, 45.0, 20.0, 10.0, 5.0, 3.0, 2.0, 1.0, 0.0})
      for (const auto& change : ViewChanges)
      {
        SCOPED_TRACE(std::string(ProjectionName(projection)) + ", elevation " + std::to_string(elevation) + ", " +
                     change.Name);
        LookAt(projection, elevation);
        // From a quarter turn before the nearest point of the ring (azimuth -60) towards one end of it, short of it.
        Make(QOR3DManipulator::RotationAboutLine, at(-90.0 * Degree))
          ->SetRotationLine(QORMathLine(QORMathPoint(0, 0, 0), QORMathVector(0, 0, 1)));
        Drag(change.Change, 60, angle, at, 15.0 * Degree, nearest);
        Reset();
      }
}

TEST_F(InteractionFidelity, LengthHandleStaysUnderTheCursorDownToAGrazingLine)
{
  for (int projection : Projections)
    for (double between : {90.0, 20.0, 5.0, 2.5})
      for (const auto& change : ViewChanges)
      {
        SCOPED_TRACE(std::string(ProjectionName(projection)) + ", " + std::to_string(between) +
                     " degrees from the sight, " + change.Name);
        LookAt(projection, 30.0);
        const QORMathVector sight = Viewpoint()->GetSightDirection().ToDouble();
        const QORMathVector right = Viewpoint()->GetRightDirection().ToDouble();
        const QORMathPoint origin(0.3, -0.2, 0.1);
        // Into the scene at that angle to the sight; the drag comes towards the eye.
        const QORMathVector along = sight * std::cos(between * Degree) + right * std::sin(between * Degree);
        auto at = [origin, along](double t) { return origin + along * t; };
        auto length = [origin, along](const QORMathPoint& p) { return (p - origin) * along; };
        auto nearest = [this, &at](const Pixel& cursor) {
          const Pixel a = Drawn(at(0.0)), b = Drawn(at(-1.0));
          const double dx = b.X - a.X, dy = b.Y - a.Y;
          return std::fabs((cursor.X - a.X) * dy - (cursor.Y - a.Y) * dx) / std::hypot(dx, dy);
        };
        Make(QOR3DManipulator::TranslationAlongDirection, origin)->SetTranslationDirection(QORMathDirection(along));
        Drag(change.Change, 30, length, at, -12.0, nearest);
        Reset();
      }
}

// A cursor that leaves the sphere's outline keeps moving the point along the outline, and brings it back under
// the cursor on the side it was on when it comes back in.
TEST_F(InteractionFidelity, PointRotationHandleSlidesAlongTheOutlineOffTheSphere)
{
  const QORMathPoint center(0, 0, 0);
  const double radius = 2.0;
  for (int projection : Projections)
  {
    SCOPED_TRACE(ProjectionName(projection));
    LookAt(projection, 30.0);
    const QORMathPoint eye = Viewpoint()->GetEyePoint().ToDouble();
    const QORMathVector toEye = QORMathDirection(eye - center);
    const QORMathVector right = Viewpoint()->GetRightDirection().ToDouble();
    const QORMathPoint handle = center + QORMathDirection(toEye + right * 0.2) * radius;
    Make(QOR3DManipulator::RotationAboutPoint, handle)->SetRotationPoint(center);
    PressOn(handle);
    const Pixel middle = Drawn(center);
    const double outline = Distance(Drawn(center + right * radius), middle);
    // Out to 1.4 times the outline, half a turn round it, back in to half of it.
    std::vector<Pixel> path;
    Pixel from = Drawn(_M->GetPosition().GetOrigin());
    double heading = std::atan2(from.Y - middle.Y, from.X - middle.X);
    for (double r = Distance(from, middle); r < 1.4 * outline; r += 2.0)
      path.push_back({middle.X + r * std::cos(heading), middle.Y + r * std::sin(heading)});
    for (double turned = 0.0; turned < QORPI; turned += 2.0 / (1.4 * outline))
      path.push_back(
        {middle.X + 1.4 * outline * std::cos(heading + turned), middle.Y + 1.4 * outline * std::sin(heading + turned)});
    heading += QORPI;
    for (double r = 1.4 * outline; r > 0.5 * outline; r -= 2.0)
      path.push_back({middle.X + r * std::cos(heading), middle.Y + r * std::sin(heading)});

    Pixel cursor = from, drawn = from;
    for (size_t i = 0; i < path.size(); i++)
    {
      SCOPED_TRACE("step " + std::to_string(i));
      const Pixel previousCursor = cursor, previousDrawn = drawn;
      cursor = MoveTo(path[i]);
      const QORMathPoint p = _M->GetPosition().GetOrigin();
      drawn = Drawn(p);
      EXPECT_NEAR(radius, p.DistanceTo(center), 1e-9);
      EXPECT_LE(Distance(drawn, previousDrawn), Distance(cursor, previousCursor) + 1.0) << "no jump";
      const QORMathVector front = projection == QOR3DViewpoint::Perspective
                                    ? QORMathVector(eye - p)
                                    : Viewpoint()->GetSightDirection().ToDouble() * -1.0;
      EXPECT_GT((p - center) * front, -1e-6) << "on the side it was grabbed, or on the outline";
      if (Distance(cursor, middle) < 0.9 * outline)
      {
        EXPECT_LE(Distance(drawn, cursor), 1.0);
      }
      if (Distance(cursor, middle) > 1.1 * outline)
      {
        // On the outline as seen from the eye (parallel: from the sight's direction).
        const QORMathVector sight = projection == QOR3DViewpoint::Perspective
                                      ? QORMathVector(p - eye)
                                      : Viewpoint()->GetSightDirection().ToDouble();
        EXPECT_NEAR(0.0, (p - center) * QORMathDirection(sight), 1e-6);
      }
    }
    Mouse().Release(static_cast<float>(cursor.X), static_cast<float>(cursor.Y));
    Reset();
  }
}
