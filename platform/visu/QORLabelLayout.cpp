#include "visu/QORLabelLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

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

// The doubles in their order, as unsigned integers: the next double up is the next integer.
uint64_t OrderOf(double v)
{
  uint64_t u;
  std::memcpy(&u, &v, sizeof u);
  return (u >> 63) ? ~u : (u | (uint64_t(1) << 63));
}

double DoubleOf(uint64_t order)
{
  const uint64_t u = (order >> 63) ? (order & ~(uint64_t(1) << 63)) : ~order;
  double v;
  std::memcpy(&v, &u, sizeof v);
  return v;
}

// The text on its way past the placed boxes. Its positions are shifts; every test is written as the move has always
// been computed, so that a text that is moved past a box lands to the bit where that move puts it.
class Mover
{
public:
  using Box = QORLabelLayout::Box;
  Mover(const Box& box, double gap, unsigned char upwards) : _Box(box), _Gap(gap), _Up(upwards ? 1 : 0) {}

  // The text only moves up or down: a box beside it is never in its way.
  bool Across(const Box& p) const { return _Box.Left < p.Right && p.Left < _Box.Right; }
  // Whether the text shifted by s overlaps p, the gap included (p across it).
  bool Meets(const Box& p, double s) const
  {
    const double top = _Box.Top + s, bottom = _Box.Bottom + s;
    return top < p.Bottom + _Gap && p.Top < bottom + _Gap;
  }
  // The line of p the text has to pass: down, p's bottom and the gap; up, p's top.
  double Reach(const Box& p) const { return _Up ? p.Top : p.Bottom + _Gap; }
  double Farther(double a, double b) const { return _Up ? std::min(a, b) : std::max(a, b); }
  bool Nearer(double a, double b) const { return _Up ? a > b : a < b; }
  // Whether the text shifted by s is past line: down, its top at or below it; up, its bottom and the gap at or above.
  bool Beyond(double s, double line) const { return _Up ? (_Box.Bottom + s) + _Gap <= line : _Box.Top + s >= line; }
  // The shift that moves the text past p: to p's edge and the gap. Where rounding leaves the text short of that
  // line, still overlapping p, it goes on to the nearest shift past the line, found among the doubles beyond.
  double Stop(const Box& p) const
  {
    const double line = Reach(p);
    const double first = _Up ? (p.Top - _Gap) - _Box.Bottom : line - _Box.Top;
    if (std::isnan(first) || Beyond(first, line)) return first;
    const uint64_t from = OrderOf(first), end = OrderOf(_Up ? -HUGE_VAL : HUGE_VAL);
    const uint64_t room = _Up ? from - end : end - from; // the infinite shift is past every line
    auto at = [&](uint64_t d) { return DoubleOf(_Up ? from - d : from + d); };
    uint64_t shortOf = 0, past = 1;
    while (past < room && !Beyond(at(past), line))
    {
      shortOf = past;
      past = past > room / 2 ? room : 2 * past;
    }
    if (past > room) past = room;
    while (past - shortOf > 1)
    {
      const uint64_t middle = shortOf + (past - shortOf) / 2;
      if (Beyond(at(middle), line)) past = middle;
      else shortOf = middle;
    }
    return at(past);
  }
  // More than the distance between a box's line and where its stop leaves the text: rounding, a few units.
  double Slack(double line) const
  {
    return 1.0e-12 * (1.0 + std::fabs(_Box.Top) + std::fabs(_Box.Bottom) + std::fabs(line) + _Gap);
  }

private:
  Box _Box;
  double _Gap;
  unsigned char _Up;
};

// The columns in which the runs of stacked boxes are kept: narrow, so that a text's box spans several whole.
const double ColumnWidth = 32.0, ColumnsLeft = -4096.0;
// Boxes in a column closer than this (pixels) make one run; a text taller than it and two gaps cannot fit between.
const double RunSpacing = 8.0;
// Runs are kept of the boxes within this of the origin (pixels), where rounding is below a nanopixel; a text uses one
// only where it overlaps it by the margin, a hundred times that.
const double RunLimit = 1.0e6, RunMargin = 1.0e-7;
// The ladder of spacings that join runs: RunSpacing times powers of 2^(1/4), so that the widest a text cannot fit in
// is at most a fifth short of its height and two gaps.
const int Rungs = 32;
double SpacingOf(int rung) { return RunSpacing * std::exp2(0.25 * rung); }
// The rung of the widest spacing that a text of height (its two gaps included) cannot fit in, far above rounding;
// -1 for none.
int RungOf(double height)
{
  if (!(height > RunSpacing + 20.0 * RunMargin)) return -1;
  int rung = std::min(Rungs - 1, static_cast<int>(std::floor(4.0 * std::log2(height / RunSpacing))));
  while (rung > 0 && !(SpacingOf(rung) + 20.0 * RunMargin < height)) rung--;
  while (rung + 1 < Rungs && SpacingOf(rung + 1) + 20.0 * RunMargin < height) rung++;
  return rung;
}
// Adds the box's run to runs, in order and more than the spacing apart: it joins every run it comes that close to.
template <class Run>
void Join(std::vector<Run>& runs, const Run& box, double spacing)
{
  // A box below every run, or joining the last only, needs no search.
  if (runs.empty() || runs.back().Bottom + spacing < box.Top)
  {
    runs.push_back(box);
    return;
  }
  if (runs.size() < 2 || runs[runs.size() - 2].Bottom + spacing < box.Top)
  {
    Run& last = runs.back();
    if (last.Top - spacing <= box.Bottom)
    {
      last.Top = std::min(last.Top, box.Top);
      last.Bottom = std::max(last.Bottom, box.Bottom);
      return;
    }
  }
  auto from = std::lower_bound(runs.begin(), runs.end(), box.Top,
                               [spacing](const Run& r, double top) { return r.Bottom + spacing < top; });
  auto to = from;
  Run joined = box;
  for (; to != runs.end() && to->Top - spacing <= box.Bottom; ++to)
  {
    joined.Top = std::min(joined.Top, to->Top);
    joined.Bottom = std::max(joined.Bottom, to->Bottom);
  }
  if (from == to) runs.insert(from, joined);
  else
  {
    *from = joined;
    runs.erase(from + 1, to);
  }
}

// The slot of the moves table where the search for a text of rep and rank ordinal begins.
size_t SlotOf(const QOR3DRep* rep, int ordinal, size_t mask)
{
  const uint64_t key = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(rep)) ^
                       (static_cast<uint64_t>(static_cast<unsigned>(ordinal)) << 40);
  return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}
} // namespace

double QORLabelLayout::ClearingShift(const Box& box, const Box* placed, int count, double gap, unsigned char upwards)
{
  if (!Finite(box) || !placed || count <= 0) return 0.0;
  if (!(gap >= 0.0) || !std::isfinite(gap)) gap = 0.0;
  const Mover m(box, gap, upwards);
  // From each position met in the way, on to the nearest stop past the box in the way that reaches farthest: every
  // stop short of that one is in its way too.
  double at = 0.0;
  for (int step = 0; step <= count; step++)
  {
    double farthest = 0.0;
    unsigned char blocked = 0;
    for (int i = 0; i < count; i++)
    {
      const Box& p = placed[i];
      if (!Finite(p) || !m.Across(p) || !m.Meets(p, at)) continue;
      farthest = blocked ? m.Farther(farthest, m.Reach(p)) : m.Reach(p);
      blocked = 1;
    }
    if (!blocked) return at;
    double next = at;
    unsigned char found = 0;
    for (int i = 0; i < count; i++)
    {
      const Box& p = placed[i];
      if (!Finite(p) || !m.Across(p)) continue;
      const double stop = m.Stop(p);
      if (m.Beyond(stop, farthest) && (!found || m.Nearer(stop, next))) next = stop, found = 1;
    }
    if (!found) return at; // the stop past the farthest box is always beyond it: not reached
    at = next;
  }
  return at;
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
  for (int i = 0; i < _StackCount; i++)
  {
    Stacks& stacks = _Stacks[static_cast<size_t>(i)];
    for (int c : stacks.Used) stacks.Runs[static_cast<size_t>(c)].clear();
    stacks.Used.clear();
  }
  _StackCount = 0;
}

void QORLabelLayout::AddPlaced(const Box& box)
{
  if (!Finite(box)) return;
  if (_Heads.size() != static_cast<size_t>(Buckets)) _Heads.assign(Buckets, -1);
  const int index = static_cast<int>(_Placed.size());
  _Placed.push_back(box);
  for (int i = 0; i < _StackCount; i++) AddToRuns(_Stacks[static_cast<size_t>(i)], box);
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
      _Nodes.push_back(Node{index, head, cx, cy, x0, y0});
      head = static_cast<int>(_Nodes.size()) - 1;
    }
}

// The columns that a box spans whole (whole 1) or overlaps, [first, last]; none when first > last. A box that
// overlaps a column the text spans whole is across the text.
static void ColumnsOf(double left, double right, unsigned char whole, int columns, int& first, int& last)
{
  const double limit = 1.0e6;
  left = std::max(-limit, std::min(limit, left));
  right = std::max(-limit, std::min(limit, right));
  first = std::max(0, static_cast<int>(std::floor((left - ColumnsLeft) / ColumnWidth)) - 1);
  last = std::min(columns - 1, static_cast<int>(std::ceil((right - ColumnsLeft) / ColumnWidth)) + 1);
  // The division rounds: the ends are settled by the exact tests.
  auto x = [](int c) { return ColumnsLeft + ColumnWidth * c; };
  if (whole)
  {
    while (first <= last && x(first) < left) first++;
    while (last >= first && x(last + 1) > right) last--;
  }
  else
  {
    while (first <= last && !(x(first + 1) > left)) first++;
    while (last >= first && !(x(last) < right)) last--;
  }
}

void QORLabelLayout::AddToRuns(Stacks& stacks, const Box& box)
{
  if (!(box.Top <= box.Bottom) || std::fabs(box.Top) > RunLimit || std::fabs(box.Bottom) > RunLimit) return;
  int first, last;
  ColumnsOf(box.Left, box.Right, 0, Columns, first, last);
  for (int c = first; c <= last; c++)
  {
    std::vector<Run>& runs = stacks.Runs[static_cast<size_t>(c)];
    if (runs.empty()) stacks.Used.push_back(c);
    Join(runs, Run{box.Top, box.Bottom}, stacks.Spacing);
  }
}

const QORLabelLayout::Stacks* QORLabelLayout::StacksFor(int rung) const
{
  // Past the spacings kept, a text uses the widest kept that it cannot fit in either.
  const Stacks* narrower = nullptr;
  for (int i = 0; i < _StackCount; i++)
  {
    const Stacks& stacks = _Stacks[static_cast<size_t>(i)];
    if (stacks.Rung == rung) return &stacks;
    if (stacks.Rung < rung && (!narrower || stacks.Rung > narrower->Rung)) narrower = &stacks;
  }
  if (_StackCount == KeptSpacings) return narrower;
  if (static_cast<size_t>(_StackCount) == _Stacks.size()) _Stacks.emplace_back();
  Stacks& stacks = _Stacks[static_cast<size_t>(_StackCount++)];
  stacks.Rung = rung;
  stacks.Spacing = SpacingOf(rung);
  if (stacks.Runs.size() != static_cast<size_t>(Columns)) stacks.Runs.resize(Columns);
  for (const Box& p : _Placed) AddToRuns(stacks, p);
  return &stacks;
}

double QORLabelLayout::IndexedShift(const Box& box, double gap, unsigned char upwards) const
{
  const int count = static_cast<int>(_Placed.size());
  if (!Finite(box) || count <= 0) return 0.0;
  if (!(gap >= 0.0) || !std::isfinite(gap)) gap = 0.0;
  if (_Heads.size() != static_cast<size_t>(Buckets)) return ClearingShift(box, _Placed.data(), count, gap, upwards);
  const Mover m(box, gap, upwards);
  // The walk of the plain search, the boxes found through the cells near where the text is. At each position where a
  // box is in the way, every stop short of the farthest line of those in the way (and of the run of stacked boxes
  // there, if any) is in the way too: it goes on to the nearest stop beyond that line, among the boxes whose line is
  // about that far. The cells looked in are widened by the gap and a margin for rounding.
  const double margin = 1.0e-9 * (1.0 + std::fabs(box.Left) + std::fabs(box.Right));
  const int x0 = CellOf(box.Left - margin, CellWidth), x1 = CellOf(box.Right + margin, CellWidth);
  const long long columns = static_cast<long long>(x1) - x0 + 1;
  auto tooMany = [&](int y0, int y1) { return columns * (static_cast<long long>(y1) - y0 + 1) > MostCellsLooked; };
  auto each = [&](int y0, int y1, auto&& look) {
    for (int i : _Wide) look(_Placed[static_cast<size_t>(i)]);
    for (int cy = y0; cy <= y1; cy++)
      for (int cx = x0; cx <= x1; cx++)
        for (int n = _Heads[Bucket(cx, cy, Buckets)]; n >= 0;)
        {
          // A box is looked at in the first of its cells that is looked in; a cell of another hashed to the same
          // list is passed over.
          const Node& node = _Nodes[static_cast<size_t>(n)];
          n = node.Next;
          if (node.X == cx && node.Y == cy && std::max(x0, node.X0) == cx && std::max(y0, node.Y0) == cy)
            look(_Placed[static_cast<size_t>(node.Box)]);
        }
  };
  // The columns the text spans whole: a box overlapping one of them is across the text.
  int runFirst = 0, runLast = -1;
  const int rung = gap <= RunLimit ? RungOf((box.Bottom - box.Top) + 2.0 * gap) : -1;
  const Stacks* stacks = rung >= 0 ? StacksFor(rung) : nullptr;
  if (stacks) ColumnsOf(box.Left, box.Right, 1, Columns, runFirst, runLast);
  // A run of boxes in a column the text spans whole, stacked so close that it fits nowhere between them, keeps it
  // from every position from where it overlaps the run's near end to where it leaves the far end, each by a margin
  // far above rounding. From farthest (positions by the text's top down, by its bottom and the gap up), the runs
  // that overlap the stretch kept so far lengthen it; known becomes the line of the box at the far end of the last.
  const double height = (box.Bottom - box.Top) - 0.1 * RunMargin;
  // Where each column's search stands: the text only ever goes one way, so the search goes on from there. Down, the
  // count of runs that begin above the text's bottom and the gap; up, the first run that ends below its top less the
  // gap. A text across more columns than are kept searches afresh in the others.
  enum { Kept = 16 };
  int cursors[Kept];
  for (int& k : cursors) k = -1;
  auto lengthen = [&](double& farthest, double& known) {
    unsigned char lengthened = 0;
    for (unsigned char longer = 1; longer && std::fabs(farthest) <= RunLimit;)
    {
      longer = 0;
      for (int c = runFirst; c <= runLast; c++)
      {
        const std::vector<Run>& runs = stacks->Runs[static_cast<size_t>(c)];
        if (runs.empty()) continue;
        const int n = static_cast<int>(runs.size());
        int* cursor = c - runFirst < Kept ? &cursors[c - runFirst] : nullptr;
        int i = cursor ? *cursor : -1;
        if (upwards)
        {
          const double y = farthest - 2.0 * gap - height + 2.0 * RunMargin;
          if (i < 0)
            i = static_cast<int>(
              std::upper_bound(runs.begin(), runs.end(), y, [](double v, const Run& run) { return v < run.Bottom; }) -
              runs.begin());
          else
            while (i > 0 && y < runs[static_cast<size_t>(i - 1)].Bottom) i--;
          const Run* r = i < n ? &runs[static_cast<size_t>(i)] : nullptr;
          if (r && r->Top + 2.0 * RunMargin < farthest) farthest = r->Top + 2.0 * RunMargin, known = r->Top, longer = 1;
        }
        else
        {
          const double y = farthest + height + gap - RunMargin;
          if (i < 0)
            i = static_cast<int>(
              std::lower_bound(runs.begin(), runs.end(), y, [](const Run& run, double v) { return run.Top < v; }) -
              runs.begin());
          else
            while (i < n && runs[static_cast<size_t>(i)].Top < y) i++;
          const Run* r = i > 0 ? &runs[static_cast<size_t>(i - 1)] : nullptr;
          if (r && (r->Bottom + gap) - RunMargin > farthest)
            farthest = (r->Bottom + gap) - RunMargin, known = r->Bottom + gap, longer = 1;
        }
        if (cursor) *cursor = i;
      }
      lengthened |= longer;
    }
    return lengthened;
  };
  double at = 0.0;
  for (int step = 0; step <= count; step++)
  {
    const double top = box.Top + at, bottom = box.Bottom + at;
    const unsigned char inRuns = runFirst <= runLast && std::fabs(top) <= RunLimit && std::fabs(bottom) <= RunLimit;
    // The farthest line short of which every position from here is in the way; known, the line of a box placed whose
    // stop is beyond it: the stops to look at lie between. Inside a run, the run says; else the boxes met here do.
    double farthest = upwards ? bottom + gap : top, known = farthest;
    unsigned char blocked = inRuns ? lengthen(farthest, known) : 0;
    if (!blocked)
    {
      const double ymargin = 1.0e-9 * (1.0 + std::fabs(top) + std::fabs(bottom) + gap);
      const int y0 = CellOf(top - gap - ymargin, CellHeight), y1 = CellOf(bottom + gap + ymargin, CellHeight);
      if (tooMany(y0, y1)) return ClearingShift(box, _Placed.data(), count, gap, upwards);
      each(y0, y1, [&](const Box& p) {
        if (!m.Across(p) || !m.Meets(p, at)) return;
        farthest = blocked ? m.Farther(farthest, m.Reach(p)) : m.Reach(p);
        blocked = 1;
      });
      if (!blocked) return at;
      known = farthest;
      if (inRuns) lengthen(farthest, known);
    }
    // The boxes whose line lies from a slack short of farthest to known.
    const double slack = m.Slack(farthest);
    double lo, hi; // the bottoms (down) or tops (up) looked for
    if (upwards) lo = known, hi = farthest + slack;
    else lo = farthest - slack - gap, hi = known - gap;
    const double wmargin = slack + 1.0e-9 * (1.0 + std::fabs(lo) + std::fabs(hi) + gap);
    const int w0 = CellOf(lo - wmargin, CellHeight), w1 = CellOf(hi + wmargin, CellHeight);
    if (tooMany(w0, w1)) return ClearingShift(box, _Placed.data(), count, gap, upwards);
    double next = at;
    unsigned char found = 0;
    each(w0, w1, [&](const Box& p) {
      if (!m.Across(p)) return;
      const double reach = m.Reach(p);
      if (upwards ? !(reach >= known && reach <= farthest + slack) : !(reach <= known && reach >= farthest - slack))
        return;
      const double stop = m.Stop(p);
      if (m.Beyond(stop, farthest) && (!found || m.Nearer(stop, next))) next = stop, found = 1;
    });
    // The box of line known is among those looked at and past farthest: a miss is a fault of this search.
    if (!found) return ClearingShift(box, _Placed.data(), count, gap, upwards);
    at = next;
  }
  return ClearingShift(box, _Placed.data(), count, gap, upwards);
}

void QORLabelLayout::BeginFrame(unsigned char picking)
{
  _InFrame = 1;
  _Picking = picking ? 1 : 0;
  _Frame.clear();
  _FrameMoved.clear();
  ClearIndex();
  _Deferred.clear();
  _LastRep = nullptr;
  _Ordinal = 0;
}

void QORLabelLayout::EndFrame()
{
  if (_InFrame && !_Picking)
  {
    static unsigned long long s_DrawnFrames = 0;
    _DrawnStamp = ++s_DrawnFrames;
    size_t size = 16;
    while (size < 2 * _Frame.size()) size *= 2;
    _Drawn.assign(size, Entry{nullptr, 0, 0.0, 0.0}); // as large as the last time in a steady frame: no allocation
    const size_t mask = size - 1;
    for (const Entry& e : _Frame)
    {
      if (!e.Rep) continue; // never looked up
      for (size_t i = SlotOf(e.Rep, e.Ordinal, mask);; i = (i + 1) & mask)
      {
        Entry& slot = _Drawn[i];
        if (!slot.Rep) slot = e;
        // Of two moves of one text (a representation drawn twice), the first.
        if (slot.Rep == e.Rep && slot.Ordinal == e.Ordinal) break;
      }
    }
    _DrawnMoved.swap(_FrameMoved);
    if (_FrameMoved.capacity() < _DrawnMoved.size()) _FrameMoved.reserve(_DrawnMoved.size());
  }
  _InFrame = 0;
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
  if (_Picking && rep && !_Drawn.empty())
  {
    const size_t mask = _Drawn.size() - 1; // the table is never full: the probes end at a free slot
    for (size_t i = SlotOf(rep, ordinal, mask); _Drawn[i].Rep; i = (i + 1) & mask)
      if (_Drawn[i].Rep == rep && _Drawn[i].Ordinal == ordinal)
      {
        dx = _Drawn[i].Dx;
        dy = _Drawn[i].Dy;
        known = 1;
        break;
      }
  }
  if (!known)
  {
    for (const Box& b : _Deferred) AddPlaced(b);
    _Deferred.clear();
    dy = IndexedShift(box, gap, upwards);
  }
  _Last.Rep = rep;
  _Last.Ordinal = ordinal;
  _Last.Drawn = 0;
  ++_Last.Serial;
  if (!Finite(box)) return;
  const Box moved{box.Left + dx, box.Top + dy, box.Right + dx, box.Bottom + dy};
  AddPlaced(moved);
  _Frame.push_back(Entry{rep, ordinal, dx, dy});
  if (!_Picking && (dx != 0.0 || dy != 0.0)) _FrameMoved.push_back(moved);
  _Last.Drawn = known;
  _Last.DrawnStamp = _DrawnStamp;
  _Last.Moved = moved;
}

unsigned char QORLabelLayout::PlaceAsBefore(const QOR3DRep* rep, const Placement& before)
{
  if (!_InFrame || !_Picking || !rep || !before.Drawn || rep != before.Rep || before.DrawnStamp != _DrawnStamp)
    return 0;
  if (rep != _LastRep)
  {
    if (before.Ordinal != 0) return 0;
    _LastRep = rep;
    _Ordinal = 0;
  }
  else if (before.Ordinal != _Ordinal) return 0;
  ++_Ordinal;
  // The box counts only for a text laid out afresh, whose shift does not depend on the order the boxes came in.
  _Deferred.push_back(before.Moved);
  const unsigned long long serial = _Last.Serial + 1;
  _Last = before;
  _Last.Serial = serial;
  return 1;
}

void QORLabelLayout::FindMovedNear(double x, double y, double reach, std::vector<int>& moved) const
{
  moved.clear();
  if (!std::isfinite(x) || !std::isfinite(y) || !(reach >= 0.0)) return;
  for (size_t i = 0; i < _DrawnMoved.size(); ++i)
  {
    const Box& b = _DrawnMoved[i];
    if (x >= b.Left - reach && x <= b.Right + reach && y >= b.Top - reach && y <= b.Bottom + reach)
      moved.push_back(static_cast<int>(i));
  }
}
