#include "visu/QORLabelLayout.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace
{
bool Finite(const QORLabelLayout::Box& b)
{
  return std::isfinite(b.Left) && std::isfinite(b.Top) && std::isfinite(b.Right) && std::isfinite(b.Bottom);
}

// The index's cells, pixels: about a short label's width and a line's height.
const double CellWidth = 64.0, CellHeight = 16.0;
// A box across more cells than this is looked at always rather than listed in each; a moving box across more is
// cleared by the plain search.
const long long MostCellsListed = 32, MostCellsLooked = 256;

// The cell of a coordinate. Coordinates far off the screen share the last cells: the cells of a range stay in order,
// so two ranges that overlap still share a cell.
int CellOf(double v, double size)
{
  const double limit = 1.0e6;
  v = v < -limit ? -limit : (v > limit ? limit : v);
  return static_cast<int>(std::floor(v / size));
}

unsigned Bucket(int cx, int cy, unsigned buckets)
{
  return ((static_cast<unsigned>(cx) * 73856093u) ^ (static_cast<unsigned>(cy) * 19349663u)) & (buckets - 1u);
}
} // namespace

double QORLabelLayout::ClearingShift(const Box& box, const Box* placed, int count, double gap, unsigned char upwards)
{
  if (!Finite(box) || !placed || count <= 0) return 0.0;
  if (!(gap >= 0.0) || !std::isfinite(gap)) gap = 0.0;
  double shift = 0.0;
  // Only the boxes across the box's columns can ever be in the way (it moves up or down only), and one the box has
  // moved past can never be again: the same passes over those alone, dropping the passed ones, give the same
  // answer in a time that follows the boxes in the way, not all the boxes placed. Where more are across than the
  // list holds, every box is looked at in each pass.
  const int Across = 512;
  int across[Across], n = 0;
  for (int i = 0; i < count && n <= Across; i++)
  {
    const Box& p = placed[i];
    if (!Finite(p) || !(box.Left < p.Right && p.Left < box.Right)) continue;
    if (n < Across) across[n] = i;
    n++;
  }
  if (n <= Across)
  {
    // As many passes as boxes across, counted before any is dropped: the box may have to pass each of them.
    const int passes = n;
    for (int pass = 0; pass <= passes; pass++)
    {
      const double top = box.Top + shift, bottom = box.Bottom + shift;
      const Box* hit = nullptr;
      int kept = 0, i = 0;
      for (; i < n && !hit; i++)
      {
        const Box& p = placed[across[i]];
        // Moving up the bottom only falls, moving down the top only rises: a box clear that way stays clear.
        if (upwards ? !(p.Top < bottom + gap) : !(top < p.Bottom + gap)) continue;
        across[kept++] = across[i];
        if (top < p.Bottom + gap && p.Top < bottom + gap) hit = &p;
      }
      for (; i < n; i++) across[kept++] = across[i];
      n = kept;
      if (!hit) break;
      shift = upwards ? hit->Top - gap - box.Bottom : hit->Bottom + gap - box.Top;
    }
    return shift;
  }
  // Each pass moves the box past one box it overlaps; it only ever moves one way, so it never meets that box again
  // and count passes are enough.
  for (int pass = 0; pass <= count; pass++)
  {
    const double top = box.Top + shift, bottom = box.Bottom + shift;
    const Box* hit = nullptr;
    for (int i = 0; i < count && !hit; i++)
    {
      const Box& p = placed[i];
      if (!Finite(p)) continue;
      if (box.Left < p.Right && p.Left < box.Right && top < p.Bottom + gap && p.Top < bottom + gap) hit = &p;
    }
    if (!hit) break;
    shift = upwards ? hit->Top - gap - box.Bottom : hit->Bottom + gap - box.Top;
  }
  return shift;
}

void QORLabelLayout::ClearIndex()
{
  _Placed.clear();
  _Nodes.clear();
  _Wide.clear();
  // Only the lists begun in the frame are emptied: a frame of few texts does not pay for the whole table.
  if (_Heads.size() != static_cast<size_t>(Buckets)) _Heads.assign(Buckets, -1);
  else
    for (int b : _Touched) _Heads[static_cast<size_t>(b)] = -1;
  _Touched.clear();
}

void QORLabelLayout::AddPlaced(const Box& box)
{
  if (!Finite(box)) return;
  if (_Heads.size() != static_cast<size_t>(Buckets)) _Heads.assign(Buckets, -1);
  const int index = static_cast<int>(_Placed.size());
  _Placed.push_back(box);
  const int x0 = CellOf(box.Left, CellWidth), x1 = CellOf(box.Right, CellWidth);
  const int y0 = CellOf(box.Top, CellHeight), y1 = CellOf(box.Bottom, CellHeight);
  if (x1 < x0 || y1 < y0 ||
      (static_cast<long long>(x1) - x0 + 1) * (static_cast<long long>(y1) - y0 + 1) > MostCellsListed)
  {
    _Wide.push_back(index);
    return;
  }
  for (int cy = y0; cy <= y1; cy++)
    for (int cx = x0; cx <= x1; cx++)
    {
      const unsigned b = Bucket(cx, cy, Buckets);
      int& head = _Heads[b];
      if (head < 0) _Touched.push_back(static_cast<int>(b));
      _Nodes.push_back(Node{index, head});
      head = static_cast<int>(_Nodes.size()) - 1;
    }
}

double QORLabelLayout::IndexedShift(const Box& box, double gap, unsigned char upwards) const
{
  const int count = static_cast<int>(_Placed.size());
  if (!Finite(box) || count <= 0) return 0.0;
  if (!(gap >= 0.0) || !std::isfinite(gap)) gap = 0.0;
  if (_Heads.size() != static_cast<size_t>(Buckets)) return ClearingShift(box, _Placed.data(), count, gap, upwards);
  // Each pass moves the box past the first box placed that it overlaps, as the plain search does, so the answers
  // are the same to the bit; only the cells the box covers, widened by the gap and a margin for rounding, are
  // looked in.
  const double margin = 1.0e-9 * (1.0 + std::fabs(box.Left) + std::fabs(box.Right));
  const int x0 = CellOf(box.Left - margin, CellWidth), x1 = CellOf(box.Right + margin, CellWidth);
  double shift = 0.0;
  for (int pass = 0; pass <= count; pass++)
  {
    const double top = box.Top + shift, bottom = box.Bottom + shift;
    const double ymargin = 1.0e-9 * (1.0 + std::fabs(top) + std::fabs(bottom) + gap);
    const int y0 = CellOf(top - gap - ymargin, CellHeight), y1 = CellOf(bottom + gap + ymargin, CellHeight);
    if ((static_cast<long long>(x1) - x0 + 1) * (static_cast<long long>(y1) - y0 + 1) > MostCellsLooked)
      return ClearingShift(box, _Placed.data(), count, gap, upwards);
    int hit = count;
    auto look = [&](int i) {
      if (i >= hit) return;
      const Box& p = _Placed[static_cast<size_t>(i)];
      if (box.Left < p.Right && p.Left < box.Right && top < p.Bottom + gap && p.Top < bottom + gap) hit = i;
    };
    for (int i : _Wide) look(i);
    for (int cy = y0; cy <= y1; cy++)
      for (int cx = x0; cx <= x1; cx++)
        for (int n = _Heads[Bucket(cx, cy, Buckets)]; n >= 0; n = _Nodes[static_cast<size_t>(n)].Next)
          look(_Nodes[static_cast<size_t>(n)].Box);
    if (hit == count) break;
    const Box& p = _Placed[static_cast<size_t>(hit)];
    const double next = upwards ? p.Top - gap - box.Bottom : p.Bottom + gap - box.Top;
    // Met again where rounding left the box: the plain search would meet it at every pass left, to the same end.
    if (next == shift) break;
    shift = next;
  }
  return shift;
}

void QORLabelLayout::BeginFrame(unsigned char picking)
{
  _InFrame = 1;
  _Picking = picking ? 1 : 0;
  _Frame.clear();
  ClearIndex();
  _LastRep = nullptr;
  _Ordinal = 0;
}

void QORLabelLayout::EndFrame()
{
  if (_InFrame && !_Picking)
  {
    _Drawn.swap(_Frame);
    // In the order a pick looks them up in; of two moves of one text (a representation drawn twice), the first.
    std::sort(_Drawn.begin(), _Drawn.end(), Before);
  }
  _InFrame = 0;
}

bool QORLabelLayout::Before(const Entry& a, const Entry& b)
{
  if (a.Rep != b.Rep) return std::less<>()(a.Rep, b.Rep);
  if (a.Ordinal != b.Ordinal) return a.Ordinal < b.Ordinal;
  return a.Sequence < b.Sequence;
}

void QORLabelLayout::Place(const QOR3DRep* rep, const Box& box, double gap, unsigned char upwards, double& dx,
                           double& dy)
{
  dx = dy = 0.0;
  if (rep != _LastRep)
  {
    _LastRep = rep;
    _Ordinal = 0;
  }
  const int ordinal = _Ordinal++;
  unsigned char known = 0;
  if (_Picking && rep)
  {
    const Entry key{rep, ordinal, 0, 0.0, 0.0};
    const auto e = std::lower_bound(_Drawn.begin(), _Drawn.end(), key, Before);
    if (e != _Drawn.end() && e->Rep == rep && e->Ordinal == ordinal)
    {
      dx = e->Dx;
      dy = e->Dy;
      known = 1;
    }
  }
  if (!known) dy = IndexedShift(box, gap, upwards);
  if (!Finite(box)) return;
  AddPlaced(Box{box.Left + dx, box.Top + dy, box.Right + dx, box.Bottom + dy});
  _Frame.push_back(Entry{rep, ordinal, static_cast<int>(_Frame.size()), dx, dy});
}
