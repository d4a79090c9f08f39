#include "visu/QORPartModel.h"
#include "visu/QORGraphics.h"
#include "visu/QORRender.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
double Coordinate(const QORMathPoint& p, int axis) { return axis == 0 ? p.GetX() : axis == 1 ? p.GetY() : p.GetZ(); }
double Coordinate(const QORMathVector& v, int axis) { return axis == 0 ? v.GetX() : axis == 1 ? v.GetY() : v.GetZ(); }
double Rounded(double v) { return static_cast<double>(static_cast<float>(v)); }

// Few pieces cut and halves of about the same size keep the tree small and shallow; a sample of the candidate
// planes is enough to find a good one without a cost that grows with the square of the pieces at every node.
const int Candidates = 16;
const int CutWeight = 8;
}

QORPartModel::QORPartModel() : _Built(1) {}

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
  Box b;
  int flat = 0;
  for (int k = 0; k < 3; ++k)
  {
    const double a = Rounded(Coordinate(corner1, k)), c = Rounded(Coordinate(corner2, k));
    b.Lo[k] = std::min(a, c);
    b.Hi[k] = std::max(a, c);
    if (!(b.Hi[k] > b.Lo[k])) ++flat;
  }
  // Beyond the float range the coordinates round to infinities, which no plane of the tree can hold.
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
  };
  std::vector<Task> tasks;
  _Nodes.push_back(Node{0, 0.0, {}, -1, -1});
  tasks.push_back(Task{std::move(sides), 0});
  while (!tasks.empty())
  {
    Task task = std::move(tasks.back());
    tasks.pop_back();
    const std::vector<Piece>& list = task.List;
    int axis = list[0].Axis;
    double level = list[0].Lo[axis];
    long best = -1;
    const size_t stride = std::max<size_t>(1, list.size() / Candidates);
    for (size_t c = 0; c < list.size(); c += stride)
    {
      const int a = list[c].Axis;
      const double l = list[c].Lo[a];
      long cuts = 0, below = 0, above = 0;
      for (const Piece& p : list)
      {
        if (p.Hi[a] <= l && !(p.Axis == a && p.Lo[a] == l)) ++below;
        else if (p.Lo[a] >= l && !(p.Axis == a && p.Lo[a] == l)) ++above;
        else if (!(p.Axis == a)) ++cuts;
      }
      const long score = CutWeight * cuts + std::labs(above - below);
      if (best < 0 || score < best)
      {
        best = score;
        axis = a;
        level = l;
      }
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
      }
    }
    for (int side = 0; side < 2; ++side)
    {
      std::vector<Piece>& half = side == 0 ? below : above;
      if (half.empty()) continue;
      const int child = static_cast<int>(_Nodes.size());
      _Nodes.push_back(Node{0, 0.0, {}, -1, -1});
      (side == 0 ? _Nodes[task.NodeIndex].Below : _Nodes[task.NodeIndex].Above) = child;
      tasks.push_back(Task{std::move(half), child});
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
    p.Face = new QOR3DPlanarFaceGP(quad, 12, normal, nullptr, 0, strip, 1, stripSize, nullptr, 0, nullptr, nullptr, 3, 21);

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
