// The part model's painting order, checked against rays: along any ray from the eye, of the pieces it crosses the
// nearer is painted later. Random parts of separate, stacked and crossing boxes, seen in perspective and parallel.

#include "visu/QORPartModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace
{
struct Lcg
{
  std::uint64_t State;
  double Next()
  {
    State = State * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(State >> 11) / 9007199254740992.0;
  }
};

double At(const QORMathPoint& p, int k) { return k == 0 ? p.GetX() : k == 1 ? p.GetY() : p.GetZ(); }
double At(const QORMathVector& v, int k) { return k == 0 ? v.GetX() : k == 1 ? v.GetY() : v.GetZ(); }

// Counts the rays along which a farther piece is painted over a nearer one.
int MisorderedRays(QORPartModel& part, const QORMathPoint& eye, const QORMathPoint& target, bool perspective,
                   Lcg& random)
{
  const QORMathVector sight = target - eye;
  std::vector<QORPartModel::PaintedPiece> order;
  part.GetPaintingOrder(eye, sight, perspective ? 1 : 0, order);
  EXPECT_FALSE(order.empty());
  int wrong = 0;
  for (int ray = 0; ray < 400; ++ray)
  {
    // Through a random point of the scene's box [-60, 60]^2 x [-10, 40]: from the eye, or along the sight.
    const QORMathPoint through(-60 + 120 * random.Next(), -60 + 120 * random.Next(), -10 + 50 * random.Next());
    const QORMathPoint origin = perspective ? eye : through - sight;
    const QORMathVector d = perspective ? through - eye : sight;
    std::vector<std::pair<double, int>> hits; // (distance along the ray, painting rank)
    for (size_t i = 0; i < order.size(); ++i)
    {
      const QORPartModel::PaintedPiece& p = order[i];
      const int a = p.Axis;
      if (At(d, a) == 0.0) continue;
      const double t = (p.Lo[a] - At(origin, a)) / At(d, a);
      if (t <= 0.0) continue;
      bool inside = true;
      for (int k = 0; k < 3 && inside; ++k)
      {
        if (k == a) continue;
        const double c = At(origin, k) + t * At(d, k);
        // Away from the borders, where two pieces meet and either may show.
        inside = c > p.Lo[k] + 1e-6 && c < p.Hi[k] - 1e-6;
      }
      if (inside) hits.emplace_back(t, static_cast<int>(i));
    }
    std::sort(hits.begin(), hits.end());
    for (size_t i = 1; i < hits.size(); ++i)
      if (hits[i].first > hits[0].first + 1e-9 && hits[i].second > hits[0].second)
      {
        ++wrong;
        break;
      }
  }
  return wrong;
}

void Check(QORPartModel& part, Lcg& random)
{
  for (int view = 0; view < 6; ++view)
  {
    const double turn = 2.0 * 3.14159265358979 * random.Next(), rise = -0.6 + 1.8 * random.Next();
    const QORMathPoint eye(300 * std::cos(turn), 300 * std::sin(turn), 300 * rise);
    for (bool perspective : {true, false})
    {
      SCOPED_TRACE(testing::Message() << "eye " << eye.GetX() << " " << eye.GetY() << " " << eye.GetZ()
                                      << (perspective ? " perspective" : " parallel"));
      EXPECT_EQ(0, MisorderedRays(part, eye, QORMathPoint(0, 0, 10), perspective, random));
    }
  }
}
} // namespace

TEST(PartModel, PaintingOrderMatchesRaysForSeparateAndStackedBoxes)
{
  Lcg random{3};
  for (int scene = 0; scene < 4; ++scene)
  {
    SCOPED_TRACE(scene);
    // A plate, bosses standing on it in cells of a grid (touching the plate, never each other), some with a
    // smaller boss on top, and boxes floating above.
    QORPartModel part;
    ASSERT_EQ(S_OK, part.AddBox(QORMathPoint(-60, -60, -8), QORMathPoint(60, 60, 0)));
    for (int i = 0; i < 36; ++i)
    {
      const double x = -60 + 20 * (i % 6) + 2 + 6 * random.Next(), y = -60 + 20 * (i / 6) + 2 + 6 * random.Next();
      const double w = 4 + 8 * random.Next(), h = 2 + 20 * random.Next();
      ASSERT_EQ(S_OK, part.AddBox(QORMathPoint(x, y, 0), QORMathPoint(x + w, y + w, h)));
      if (random.Next() < 0.3)
      {
        ASSERT_EQ(S_OK, part.AddBox(QORMathPoint(x + 1, y + 1, h), QORMathPoint(x + w - 1, y + w - 1, h + 5)));
      }
      if (random.Next() < 0.3)
      {
        ASSERT_EQ(S_OK, part.AddBox(QORMathPoint(x, y, 30), QORMathPoint(x + w, y + 3, 34)));
      }
    }
    Check(part, random);
  }
}

TEST(PartModel, PaintingOrderMatchesRaysForCrossingBoxes)
{
  Lcg random{5};
  for (int scene = 0; scene < 4; ++scene)
  {
    SCOPED_TRACE(scene);
    // Boxes through one another, and flat ones (a single rectangle) among them.
    QORPartModel part;
    for (int i = 0; i < 40; ++i)
    {
      const double x = -60 + 100 * random.Next(), y = -60 + 100 * random.Next(), z = -10 + 40 * random.Next();
      const double dz = i % 8 == 0 ? 0.0 : 3 + 15 * random.Next();
      ASSERT_EQ(S_OK, part.AddBox(QORMathPoint(x, y, z),
                                  QORMathPoint(x + 5 + 30 * random.Next(), y + 5 + 30 * random.Next(), z + dz)));
    }
    ASSERT_LT(part.GetPieceCount(), 40 * 6 * QORPartModel::PieceBudgetPerSide)
      << "within the budget, so the order is exact";
    Check(part, random);
  }
}

// Boxes apart from one another are separated without cutting them; a crate of crossing walls, which no order can
// paint without cutting each wall by all the others, stops at the budget and still paints every side.
TEST(PartModel, TreeGrowsAsTheBoxesDo)
{
  QORPartModel grid;
  ASSERT_EQ(S_OK, grid.AddBox(QORMathPoint(-400, -400, -10), QORMathPoint(400, 400, 0)));
  for (int i = 0; i < 1600; ++i)
    ASSERT_EQ(S_OK, grid.AddBox(QORMathPoint(-400 + 20 * (i % 40) + 4, -400 + 20 * (i / 40) + 4, 0),
                                QORMathPoint(-400 + 20 * (i % 40) + 12, -400 + 20 * (i / 40) + 12, 5 + i % 7)));
  EXPECT_LT(grid.GetPieceCount(), 8 * grid.GetBoxCount());

  QORPartModel crate;
  for (int i = 0; i < 600; ++i)
  {
    const double at = 10.0 * (i % 300) + 5.0;
    const long added = i < 300 ? crate.AddBox(QORMathPoint(at, 0, 0), QORMathPoint(at + 1, 3000, 40))
                               : crate.AddBox(QORMathPoint(0, at, 0), QORMathPoint(3000, at + 1, 40));
    ASSERT_EQ(S_OK, added);
  }
  const int sides = 6 * crate.GetBoxCount();
  EXPECT_LE(crate.GetPieceCount(), sides * QORPartModel::PieceBudgetPerSide + 4 * sides);
  std::vector<QORPartModel::PaintedPiece> order;
  crate.GetPaintingOrder(QORMathPoint(-500, -700, 900), QORMathVector(1, 1, -1), 1, order);
  std::vector<int> seen(static_cast<size_t>(crate.GetBoxCount()), 0);
  for (const QORPartModel::PaintedPiece& p : order) seen[static_cast<size_t>(p.BoxIndex)] = 1;
  EXPECT_EQ(crate.GetBoxCount(), std::count(seen.begin(), seen.end(), 1)) << "every wall painted";
}

TEST(PartModel, BoxesNoPlaneCanHoldAreRefused)
{
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  struct Case
  {
    QORMathPoint A, B;
    long Expected;
  } cases[] = {
    {QORMathPoint(0, 0, 0), QORMathPoint(1, 1, 1), S_OK},
    {QORMathPoint(0, 0, 0), QORMathPoint(1, 1, 0), S_OK},   // flat in one direction: a rectangle
    {QORMathPoint(0, 0, 0), QORMathPoint(1, 0, 0), E_FAIL}, // flat in two
    {QORMathPoint(0, 0, nan), QORMathPoint(1, 1, 1), E_FAIL},
    {QORMathPoint(0, 0, 0), QORMathPoint(inf, 1, 1), E_FAIL},
    {QORMathPoint(0, 0, 0), QORMathPoint(1e39, 1, 1), E_FAIL}, // beyond the float range
    {QORMathPoint(-1e300, 0, 0), QORMathPoint(1, 1, 1), E_FAIL},
    {QORMathPoint(-3e38, 0, 0), QORMathPoint(1, 1, 1), S_OK}, // within it
  };
  QORPartModel part;
  int accepted = 0;
  for (const Case& c : cases)
  {
    EXPECT_EQ(c.Expected, part.AddBox(c.A, c.B)) << c.A.GetX() << " " << c.B.GetX() << " " << c.A.GetZ();
    accepted += c.Expected == S_OK;
  }
  EXPECT_EQ(accepted, part.GetBoxCount());
  std::vector<QORPartModel::PaintedPiece> order;
  part.GetPaintingOrder(QORMathPoint(5, -7, 9), QORMathVector(-5, 7, -9), 1, order);
  for (const QORPartModel::PaintedPiece& p : order)
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(std::isfinite(p.Lo[k]) && std::isfinite(p.Hi[k]));
}
