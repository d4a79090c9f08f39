#include "visu/QORLabelLayout.h"

#include <cmath>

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
  if (_InFrame && !_Picking) _Drawn.swap(_Frame);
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
  if (_Picking && rep)
    for (const Entry& e : _Drawn)
      if (e.Rep == rep && e.Ordinal == ordinal)
      {
        dx = e.Dx;
        dy = e.Dy;
        known = 1;
        break;
      }
  if (!known) dy = ClearingShift(box, _Placed.data(), static_cast<int>(_Placed.size()), gap, upwards);
  if (!Finite(box)) return;
  _Placed.push_back(Box{box.Left + dx, box.Top + dy, box.Right + dx, box.Bottom + dy});
  _Frame.push_back(Entry{rep, ordinal, dx, dy});
}
