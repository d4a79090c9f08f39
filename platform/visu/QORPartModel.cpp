#include "visu/QORPartModel.h"
#include "visu/QORGraphics.h"
#include "visu/QORRender.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

namespace
{
double Coordinate(const QORMathPoint& p, int axis) { return axis == 0 ? p.GetX() : axis == 1 ? p.GetY() : p.GetZ(); }
double Coordinate(const QORMathVector& v, int axis) { return axis == 0 ? v.GetX() : axis == 1 ? v.GetY() : v.GetZ(); }
double Rounded(double v) { return static_cast<double>(static_cast<float>(v)); }

// A cut adds a piece to both halves and every further node below: it weighs more than an uneven split.
const long CutWeight = 8;
} // namespace

QORPartModel::QORPartModel() : _Built(1) {}

bool QORPartModel::ChoosePlane(const std::vector<Piece>& list, int& axis, double& level)
{
  // For each axis the candidate levels are the planes the pieces on that axis lie on; sorted ends of all pieces
  // count, for every level at once, those below, above and crossed.
  const long n = static_cast<long>(list.size());
  long best = -1;
  std::vector<double> lo, hi, planes;
  lo.reserve(list.size());
  hi.reserve(list.size());
  for (int a = 0; a < 3; ++a)
  {
    lo.clear();
    hi.clear();
    planes.clear();
    for (const Piece& p : list)
    {
      lo.push_back(p.Lo[a]);
      hi.push_back(p.Hi[a]);
      if (p.Axis == a) planes.push_back(p.Lo[a]);
    }
    if (planes.empty()) continue;
    std::sort(lo.begin(), lo.end());
    std::sort(hi.begin(), hi.end());
    std::sort(planes.begin(), planes.end());
    for (size_t i = 0; i < planes.size();)
    {
      const double l = planes[i];
      size_t j = i;
      while (j < planes.size() && planes[j] == l) ++j;
      const long on = static_cast<long>(j - i);
      // The pieces on the plane end at l too: they are in both counts, and neither half.
      const long below = static_cast<long>(std::upper_bound(hi.begin(), hi.end(), l) - hi.begin()) - on;
      const long above = static_cast<long>(lo.end() - std::lower_bound(lo.begin(), lo.end(), l)) - on;
      const long cuts = n - on - below - above;
      const long score = CutWeight * cuts + std::labs(above - below);
      if (best < 0 || score < best)
      {
        best = score;
        axis = a;
        level = l;
      }
      i = j;
    }
  }
  return best >= 0;
}

QORPartModel::~QORPartModel() { Clear(); }

void QORPartModel::ReleaseTree()
{
  for (Piece& p : _Pieces)
  {
    QORGraphicPrimitive::Destroy(p.Face);
    QORGraphicPrimitive::Destroy(p.Edges);
  }
  _Pieces.clear();
  _Nodes.clear();
  _Built = 0;
}

void QORPartModel::Clear()
{
  ReleaseTree();
  _Boxes.clear();
  _Built = 1;
}

long QORPartModel::AddBox(const QORMathPoint& corner1, const QORMathPoint& corner2, unsigned int rgba)
{
  if (!corner1.IsFinite() || !corner2.IsFinite()) return E_FAIL;
  // Beyond the float range no plane of the tree can hold a coordinate (and narrowing it is not defined).
  for (int k = 0; k < 3; ++k)
    if (std::fabs(Coordinate(corner1, k)) > FLT_MAX || std::fabs(Coordinate(corner2, k)) > FLT_MAX) return E_FAIL;
  Box b;
  int flat = 0;
  for (int k = 0; k < 3; ++k)
  {
    const double a = Rounded(Coordinate(corner1, k)), c = Rounded(Coordinate(corner2, k));
    b.Lo[k] = std::min(a, c);
    b.Hi[k] = std::max(a, c);
    if (!(b.Hi[k] > b.Lo[k])) ++flat;
  }
  // Just below the limit a coordinate may still round up to an infinity.
  for (int k = 0; k < 3; ++k)
    if (!std::isfinite(b.Lo[k]) || !std::isfinite(b.Hi[k])) return E_FAIL;
  if (flat > 1) return E_FAIL;
  b.RGBA = rgba;
  _Boxes.push_back(b);
  _Built = 0;
  return S_OK;
}

void QORPartModel::Build()
{
  ReleaseTree();
  std::vector<Piece> sides;
  for (size_t i = 0; i < _Boxes.size(); ++i)
  {
    const Box& b = _Boxes[i];
    for (int a = 0; a < 3; ++a)
    {
      const int u = (a + 1) % 3, v = (a + 2) % 3;
      if (!(b.Hi[u] > b.Lo[u]) || !(b.Hi[v] > b.Lo[v])) continue; // a flat box's rim has no area
      for (int facing : {-1, 1})
      {
        Piece p;
        p.BoxIndex = static_cast<int>(i);
        p.Axis = a;
        p.Facing = facing;
        std::copy(b.Lo, b.Lo + 3, p.Lo);
        std::copy(b.Hi, b.Hi + 3, p.Hi);
        p.Lo[a] = p.Hi[a] = facing > 0 ? b.Hi[a] : b.Lo[a];
        p.Rim = (3u << (2 * u)) | (3u << (2 * v));
        p.Face = p.Edges = nullptr;
        sides.push_back(p);
      }
    }
  }
  _Built = 1;
  if (sides.empty()) return;

  // Built with a list of tasks rather than by recursion, so that a large part cannot exhaust the stack.
  struct Task
  {
    std::vector<Piece> List;
    int NodeIndex;
    int Depth;
  };
  std::vector<Task> tasks;
  const size_t budget = sides.size() * static_cast<size_t>(PieceBudgetPerSide);
  size_t pieces = sides.size();
  int maxDepth = 64;
  for (size_t n = sides.size(); n > 1; n /= 2) maxDepth += 4;
  _Nodes.push_back(Node{0, 0.0, {}, -1, -1, 0});
  tasks.push_back(Task{std::move(sides), 0, 0});
  while (!tasks.empty())
  {
    Task task = std::move(tasks.back());
    tasks.pop_back();
    const std::vector<Piece>& list = task.List;
    int axis = 0;
    double level = 0.0;
    if (pieces > budget || task.Depth > maxDepth || !ChoosePlane(list, axis, level))
    {
      // Past the budget or the depth the group is painted by distance.
      Node& group = _Nodes[task.NodeIndex];
      group.Group = 1;
      for (const Piece& p : list)
      {
        group.Pieces.push_back(static_cast<int>(_Pieces.size()));
        _Pieces.push_back(p);
      }
      continue;
    }
    std::vector<Piece> below, above;
    _Nodes[task.NodeIndex].Axis = axis;
    _Nodes[task.NodeIndex].Level = level;
    for (const Piece& p : list)
    {
      if (p.Axis == axis && p.Lo[axis] == level)
      {
        _Nodes[task.NodeIndex].Pieces.push_back(static_cast<int>(_Pieces.size()));
        _Pieces.push_back(p);
      }
      else if (p.Hi[axis] <= level) below.push_back(p);
      else if (p.Lo[axis] >= level) above.push_back(p);
      else
      {
        // The plane crosses the piece: the cut is no edge of the box.
        Piece low = p, high = p;
        low.Hi[axis] = level;
        low.Rim &= ~(1u << (2 * axis + 1));
        high.Lo[axis] = level;
        high.Rim &= ~(1u << (2 * axis));
        below.push_back(low);
        above.push_back(high);
        ++pieces;
      }
    }
    for (int side = 0; side < 2; ++side)
    {
      std::vector<Piece>& half = side == 0 ? below : above;
      if (half.empty()) continue;
      const int child = static_cast<int>(_Nodes.size());
      _Nodes.push_back(Node{0, 0.0, {}, -1, -1, 0});
      (side == 0 ? _Nodes[task.NodeIndex].Below : _Nodes[task.NodeIndex].Above) = child;
      tasks.push_back(Task{std::move(half), child, task.Depth + 1});
    }
  }

  for (Piece& p : _Pieces)
  {
    const int a = p.Axis, u = (a + 1) % 3, v = (a + 2) % 3;
    // Corner (i, j) of the piece: i picks the low or high end along u, j along v.
    auto corner = [&p, a, u, v](int i, int j, float* out) {
      out[a] = static_cast<float>(p.Lo[a]);
      out[u] = static_cast<float>(i ? p.Hi[u] : p.Lo[u]);
      out[v] = static_cast<float>(j ? p.Hi[v] : p.Lo[v]);
    };
    float quad[12];
    corner(0, 0, quad);
    corner(1, 0, quad + 3);
    corner(1, 1, quad + 6);
    corner(0, 1, quad + 9);
    float normal[3] = {0.f, 0.f, 0.f};
    normal[a] = static_cast<float>(p.Facing);
    const int strip[4] = {0, 3, 9, 6}, stripSize[1] = {4};
    p.Face =
      new QOR3DPlanarFaceGP(quad, 12, normal, nullptr, 0, strip, 1, stripSize, nullptr, 0, nullptr, nullptr, 3, 21);

    float lines[24];
    int points = 0;
    for (int k : {u, v})
    {
      const int other = k == u ? v : u;
      for (int high = 0; high < 2; ++high)
      {
        if (!(p.Rim & (1u << (2 * k + high)))) continue;
        for (int end = 0; end < 2; ++end)
        {
          float* out = lines + 3 * points++;
          out[a] = static_cast<float>(p.Lo[a]);
          out[k] = static_cast<float>(high ? p.Hi[k] : p.Lo[k]);
          out[other] = static_cast<float>(end ? p.Hi[other] : p.Lo[other]);
        }
      }
    }
    if (points > 0) p.Edges = new QOR3DLineGP(lines, points, 1, 0);
  }
}

void QORPartModel::Sort(const QORMathPoint& eye, const QORMathVector& sight, bool perspective)
{
  _Order.clear();
  _Walk.clear();
  if (_Nodes.empty()) return;
  // (node, 0): to be opened; (node, 1): its own pieces are next.
  _Walk.emplace_back(0, 0);
  while (!_Walk.empty())
  {
    const std::pair<int, int> step = _Walk.back();
    _Walk.pop_back();
    const Node& n = _Nodes[step.first];
    if (n.Group)
    {
      _GroupOrder.clear();
      for (int index : n.Pieces)
      {
        const Piece& p = _Pieces[index];
        const double level = p.Lo[p.Axis];
        const double facing = perspective ? Coordinate(eye, p.Axis) - level : -Coordinate(sight, p.Axis);
        if (p.Facing * facing <= 0.0) continue;
        // Far first: the distance of the piece's centre from the eye, or along the sight in a parallel view.
        double key = 0.0;
        for (int k = 0; k < 3; ++k)
        {
          const double c = 0.5 * (p.Lo[k] + p.Hi[k]);
          key += perspective ? (c - Coordinate(eye, k)) * (c - Coordinate(eye, k)) : c * Coordinate(sight, k);
        }
        _GroupOrder.emplace_back(-key, index);
      }
      std::sort(_GroupOrder.begin(), _GroupOrder.end());
      for (const std::pair<double, int>& e : _GroupOrder) _Order.push_back(e.second);
      continue;
    }
    // Positive when the eye is on the high side of the node's plane.
    const double side = perspective ? Coordinate(eye, n.Axis) - n.Level : -Coordinate(sight, n.Axis);
    if (step.second == 1)
    {
      for (int index : n.Pieces)
        if (_Pieces[index].Facing * side > 0.0) _Order.push_back(index);
      continue;
    }
    // The far half first, then the plane, then the near half: pushed in the reverse order.
    const int nearHalf = side > 0.0 ? n.Above : n.Below, farHalf = side > 0.0 ? n.Below : n.Above;
    if (nearHalf >= 0) _Walk.emplace_back(nearHalf, 0);
    _Walk.emplace_back(step.first, 1);
    if (farHalf >= 0) _Walk.emplace_back(farHalf, 0);
  }
}

void QORPartModel::GetPaintingOrder(const QORMathPoint& eye, const QORMathVector& sight, unsigned char perspective,
                                    std::vector<PaintedPiece>& order)
{
  order.clear();
  if (!_Built) Build();
  Sort(eye, sight, perspective != 0);
  for (int index : _Order)
  {
    const Piece& p = _Pieces[index];
    PaintedPiece out;
    out.BoxIndex = p.BoxIndex;
    out.Axis = p.Axis;
    std::copy(p.Lo, p.Lo + 3, out.Lo);
    std::copy(p.Hi, p.Hi + 3, out.Hi);
    order.push_back(out);
  }
}

int QORPartModel::GetPieceCount()
{
  if (!_Built) Build();
  return static_cast<int>(_Pieces.size());
}

void QORPartModel::DrawDecoration(QORRender& render)
{
  QOR3DViewpoint* vp = render.GetViewpoint();
  if (!vp) return;
  if (!_Built) Build();
  QORMathPoint eye = vp->GetEyePoint().ToDouble();
  QORMathVector sight = vp->GetSightDirection().ToDouble();
  const QOR4x4Matrix& m = render.GetModelMatrix();
  if (!m.IsIdentity())
  {
    // The tree is in the part's own coordinates: bring the eye there.
    unsigned char ok = 1;
    const QORMathTransformation back = m.ToTransformation().Inverse(&ok);
    if (!ok) return;
    eye = back * eye;
    sight = back * sight;
  }
  Sort(eye, sight, vp->GetProjectionType() == QOR3DViewpoint::Perspective);

  // Colour index 255 takes the RGBA word; faces filled (0x20), thickness field 56 (one pixel), solid lines.
  const unsigned int faceFlags = 0xFF000000u | (1u << 18) | (56u << 12) | 0x20u;
  const size_t count = _Order.size();
  for (size_t i = 0; i < count; ++i)
  {
    const Piece& p = _Pieces[_Order[i]];
    const unsigned int rgba = _Boxes[p.BoxIndex].RGBA;
    // The raster render would order the pieces by their own depths; the walk's order is the right one.
    render.SetPaintKey(static_cast<double>(count - i));
    render.SetCurrentAttribute(QORGraphicAttributeSet(faceFlags, rgba));
    p.Face->Draw(render, vp);
    if (!p.Edges) continue;
    const unsigned int edge = ((((rgba >> 24) & 0xFF) / 3) << 24) | ((((rgba >> 16) & 0xFF) / 3) << 16) |
                              ((((rgba >> 8) & 0xFF) / 3) << 8) | 0xFFu;
    render.SetCurrentAttribute(QORGraphicAttributeSet(faceFlags & ~0x20u, edge));
    p.Edges->Draw(render, vp);
  }
  render.ClearPaintKey();
}
