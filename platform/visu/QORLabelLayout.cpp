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
    for (int pass = 0; pass <= n; pass++)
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

void QORLabelLayout::BeginFrame(unsigned char picking)
{
  _InFrame = 1;
  _Picking = picking ? 1 : 0;
  _Frame.clear();
  _Placed.clear();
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
  if (a.Rep != b.Rep) return std::less<const QOR3DRep*>()(a.Rep, b.Rep);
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
  if (!known) dy = ClearingShift(box, _Placed.data(), static_cast<int>(_Placed.size()), gap, upwards);
  if (!Finite(box)) return;
  _Placed.push_back(Box{box.Left + dx, box.Top + dy, box.Right + dx, box.Bottom + dy});
  _Frame.push_back(Entry{rep, ordinal, static_cast<int>(_Frame.size()), dx, dy});
}
