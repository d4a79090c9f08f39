#include "visu/QORLabelLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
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
      else
        shortOf = middle;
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
  for (int c : _RunColumns) _Runs[static_cast<size_t>(c)].clear();
  _RunColumns.clear();
}

void QORLabelLayout::AddPlaced(const Box& box)
{
  if (!Finite(box)) return;
  if (_Heads.size() != static_cast<size_t>(Buckets)) _Heads.assign(Buckets, -1);
  const int index = static_cast<int>(_Placed.size());
  _Placed.push_back(box);
  AddToRuns(box);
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

void QORLabelLayout::AddToRuns(const Box& box)
{
  if (!(box.Top <= box.Bottom) || std::fabs(box.Top) > RunLimit || std::fabs(box.Bottom) > RunLimit) return;
  int first, last;
  ColumnsOf(box.Left, box.Right, 0, Columns, first, last);
  if (first > last) return;
  if (_Runs.size() != static_cast<size_t>(Columns)) _Runs.resize(Columns);
  for (int c = first; c <= last; c++)
  {
    std::vector<Run>& runs = _Runs[static_cast<size_t>(c)];
    if (runs.empty()) _RunColumns.push_back(c);
    // The runs are in order and more than the spacing apart: the box joins every run it comes that close to.
    auto from = std::lower_bound(runs.begin(), runs.end(), box.Top,
                                 [](const Run& r, double top) { return r.Bottom + RunSpacing < top; });
    auto to = from;
    Run joined{box.Top, box.Bottom};
    for (; to != runs.end() && to->Top - RunSpacing <= box.Bottom; ++to)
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
        for (int n = _Heads[Bucket(cx, cy, Buckets)]; n >= 0; n = _Nodes[static_cast<size_t>(n)].Next)
          look(_Placed[static_cast<size_t>(_Nodes[static_cast<size_t>(n)].Box)]);
  };
  // The columns the text spans whole: a box overlapping one of them is across the text.
  int runFirst = 0, runLast = -1;
  if (_Runs.size() == static_cast<size_t>(Columns) && gap <= RunLimit &&
      (box.Bottom - box.Top) + 2.0 * gap > RunSpacing + 20.0 * RunMargin)
    ColumnsOf(box.Left, box.Right, 1, Columns, runFirst, runLast);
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
        const std::vector<Run>& runs = _Runs[static_cast<size_t>(c)];
        if (runs.empty()) continue;
        const int n = static_cast<int>(runs.size());
        int* cursor = c - runFirst < Kept ? &cursors[c - runFirst] : nullptr;
        int i = cursor ? *cursor : -1;
        if (upwards)
        {
          const double y = farthest - 2.0 * gap - height + 2.0 * RunMargin;
          if (i < 0)
            i = static_cast<int>(std::upper_bound(runs.begin(), runs.end(), y,
                                                  [](double v, const Run& run) { return v < run.Bottom; }) -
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
            i = static_cast<int>(std::lower_bound(runs.begin(), runs.end(), y,
                                                  [](const Run& run, double v) { return run.Top < v; }) -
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
    else
      lo = farthest - slack - gap, hi = known - gap;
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
    _Drawn.swap(_Frame);
    // In the order a pick looks them up in; of two moves of one text (a representation drawn twice), the first.
    std::sort(_Drawn.begin(), _Drawn.end(), Before);
    // The list the next frame fills is the one swapped out: as large, so that a steady frame does not grow it.
    if (_Frame.capacity() < _Drawn.size()) _Frame.reserve(_Drawn.size());
    _DrawnMoved.swap(_FrameMoved);
    if (_FrameMoved.capacity() < _DrawnMoved.size()) _FrameMoved.reserve(_DrawnMoved.size());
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
  _Frame.push_back(Entry{rep, ordinal, static_cast<int>(_Frame.size()), dx, dy});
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
