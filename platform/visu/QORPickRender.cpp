#include "visu/QORPickRender.h"
#include "visu/QORReps.h"

#include <algorithm>
#include <cmath>

namespace
{
using ScreenPoint = QORPickRender::ScreenPoint;

// Distance from (px, py) to the segment a-b, with the parameter of the closest point.
double SegmentDistance(double px, double py, const ScreenPoint& a, const ScreenPoint& b, double& t)
{
  double dx = b.X - a.X, dy = b.Y - a.Y;
  double len2 = dx * dx + dy * dy;
  t = len2 > 0.0 ? ((px - a.X) * dx + (py - a.Y) * dy) / len2 : 0.0;
  t = std::min(1.0, std::max(0.0, t));
  double cx = a.X + t * dx - px, cy = a.Y + t * dy - py;
  return std::sqrt(cx * cx + cy * cy);
}

// Marker radius in pixels as the raster render draws them.
const double MarkerRadius = 4.0;
} // namespace

QORPickRender::QORPickRender(QOR3DViewpoint* viewpoint, int width, int height, float x, float y, float aperture)
  : QORRender(viewpoint, width, height),
    _X(x),
    _Y(y),
    _Aperture((std::isfinite(aperture) && aperture >= 0.f) ? aperture : 4.f)
{
  _Hits.reserve(8);
}

void QORPickRender::Aim(QOR3DViewpoint* viewpoint, int width, int height, float x, float y, float aperture)
{
  _Viewpoint = viewpoint;
  _Width = width > 0 ? width : 1;
  _Height = height > 0 ? height : 1;
  _X = x;
  _Y = y;
  _Aperture = (std::isfinite(aperture) && aperture >= 0.f) ? aperture : 4.f;
  _Hits.clear();
  _Current = QORGraphicAttributeSet();
  ResetMatrices();
  _CurrentRep = nullptr;
  _RepPriority = -1;
}

QORPickRender::~QORPickRender() {}

unsigned long long QORPickRender::CurrentView() const
{
  static unsigned long long s_Views = 0;
  View& v = _View;
  if (v.Number == 0 || v.Viewpoint != _Viewpoint || v.Generation != _Viewpoint->GetGeneration() || v.Width != _Width ||
      v.Height != _Height || v.MMPerPixel != _MMPerPixel)
  {
    v.Viewpoint = _Viewpoint;
    v.Generation = _Viewpoint->GetGeneration();
    v.Width = _Width;
    v.Height = _Height;
    v.MMPerPixel = _MMPerPixel;
    v.Number = ++s_Views;
  }
  return v.Number;
}

void QORPickRender::FindImage(const QOR3DBoundingSphere& sphere, QOR3DSphereImage& image) const
{
  image.Projected = 0;
  double x, y, depth;
  if (ToScreen(sphere.GetCenter(), x, y, depth) != S_OK) return;
  // The model radius as drawn: the longest image of a unit vector under the model matrix bounds it.
  const QOR4x4Matrix& m = GetModelMatrix();
  const unsigned char identity = GetModelMatrixKind() == IdentityMatrix;
  double stretch = identity ? 1.0 : 0.0;
  for (int c = 0; !identity && c < 3; ++c)
  {
    const double n =
      std::sqrt(static_cast<double>(m.Get(0, c)) * m.Get(0, c) + static_cast<double>(m.Get(1, c)) * m.Get(1, c) +
                static_cast<double>(m.Get(2, c)) * m.Get(2, c));
    stretch = std::max(stretch, n);
  }
  const double R = static_cast<double>(sphere.GetModelRadius()) * stretch;
  if (!std::isfinite(R) || R < 0.0) return;
  const double k = std::max(1.0, static_cast<double>(_Viewpoint->StretchRatio()));
  double radius = 0.0;
  if (R > 0.0)
  {
    if (_Viewpoint->GetProjectionType() == QOR3DViewpoint::Perspective)
    {
      // Every point of the sphere is at least depth - R deep, where a model length looks largest; and a point off
      // the screen's centre moves outwards as it comes nearer, by its distance from the centre times R / (d - R).
      const double nearest = depth - R;
      const double ppm = _Viewpoint->PixelsPerModelUnit(nearest, _Height);
      if (!(ppm > 0.0)) return;
      const double cx = x - _Width / 2.0, cy = y - _Height / 2.0;
      const double fromCentre = std::sqrt(cx * cx + cy * cy);
      radius = k * R * ppm + fromCentre * R / nearest;
    }
    else
    {
      const double ppm = _Viewpoint->PixelsPerModelUnit(depth, _Height);
      if (!(ppm > 0.0)) return;
      radius = k * R * ppm;
    }
  }
  image.Projected = 1;
  image.X = x;
  image.Y = y;
  image.Reach = radius;
  image.Screen = (static_cast<double>(sphere.GetScreenRadius()) + CullingMarginMM) / _MMPerPixel;
}

unsigned char QORPickRender::MayHit(const QOR3DBoundingSphere& sphere, QOR3DSphereImage* kept) const
{
  // Under a projective matrix no radius bounds the sphere's image.
  if (sphere.IsEmpty() || !_Viewpoint || GetModelMatrixKind() == ProjectiveMatrix) return 1;
  QOR3DSphereImage found;
  QOR3DSphereImage* image = &found;
  // Under the identity the image follows the view alone; under another matrix it is found each time.
  if (kept && GetModelMatrixKind() == IdentityMatrix)
  {
    const unsigned long long view = CurrentView(), changes = QOR3DRep::GetChangeCount();
    if (kept->View != view || kept->Changes != changes)
    {
      FindImage(sphere, *kept);
      kept->View = view;
      kept->Changes = changes;
    }
    image = kept;
  }
  else FindImage(sphere, found);
  // A sphere that does not project, or whose radius is not a length, may always be hit.
  if (!image->Projected) return 1;
  const double radius = image->Reach + (image->Screen + _Aperture + MarkerRadius);
  if (!std::isfinite(radius)) return 1;
  const double dx = image->X - _X, dy = image->Y - _Y;
  return dx * dx + dy * dy <= radius * radius;
}

unsigned char QORPickRender::MayHitAround(const QORMathPointf& p, double left, double right, double up,
                                          double down) const
{
  AroundImage image;
  FindAround(p, left, right, up, down, image);
  return MayHitImage(image);
}

void QORPickRender::FindAround(const QORMathPointf& p, double left, double right, double up, double down,
                               AroundImage& image) const
{
  image = AroundImage();
  // Under another matrix the shape's right and up directions are not the screen's.
  if (!_Viewpoint || GetModelMatrixKind() != IdentityMatrix) return;
  const double reach[4] = {left, right, up, down};
  for (double r : reach)
    if (!(r >= 0.0) || !std::isfinite(r)) return;
  double x, y, depth;
  if (ToScreen(p, x, y, depth) != S_OK) return;
  const double ppm = _Viewpoint->PixelsPerModelUnit(depth, _Height);
  if (!(ppm > 0.0) || !std::isfinite(ppm)) return;
  // The screen's vertical is the up direction times the stretch ratio.
  const double k = std::fabs(static_cast<double>(_Viewpoint->StretchRatio()));
  const double across = std::max(left, right), along = std::max(up, down) * std::max(1.0, k);
  // A corner is rounded to single precision, each coordinate by a few units in the last place of the shape's size,
  // and the camera's directions are orthogonal and of unit length only to single precision. A corner off by e model
  // units moves on screen by e pixels' worth, and in perspective by its change of depth times its distance from
  // the screen's centre over the depth as well.
  const double size = std::fabs(p.x) + std::fabs(p.y) + std::fabs(p.z) + 2.0 * (across + along) / ppm;
  const double fromCentre = std::fabs(x - _Width / 2.0) + std::fabs(y - _Height / 2.0) + across + along;
  const double grow =
    _Viewpoint->GetProjectionType() == QOR3DViewpoint::Perspective ? 1.0 + fromCentre / (ppm * depth) : 1.0;
  image.Margin = 1.0 + (1.0e-6 * size * ppm + 1.0e-4 * (across + along)) * std::max(1.0, k) * grow;
  image.X = x;
  image.Y = y;
  image.Left = left;
  image.Right = right;
  image.Up = up * k;
  image.Down = down * k;
  image.Always = 0;
}

unsigned char QORPickRender::MayHitImage(const AroundImage& image) const
{
  if (image.Always) return 1;
  const double margin = image.Margin + _Aperture;
  if (!std::isfinite(margin)) return 1;
  return _X >= image.X - image.Left - margin && _X <= image.X + image.Right + margin &&
         _Y >= image.Y - image.Up - margin && _Y <= image.Y + image.Down + margin;
}

void QORPickRender::AddHit(double depth)
{
  if (!_CurrentRep) return;
  _Hits.push_back(Hit{_CurrentRep, GetEffectiveSelectionPriority(), depth});
}

const QORPickRender::Hit* QORPickRender::GetBest() const
{
  const Hit* best = nullptr;
  for (const Hit& h : _Hits)
  {
    if (!best || h.Priority > best->Priority || (h.Priority == best->Priority && h.Depth < best->Depth)) best = &h;
  }
  return best;
}

void QORPickRender::DrawFace(QOR3DFaceGP& face)
{
  const std::vector<float>& v = face.GetVertices();
  // Each vertex is projected once, however many triangles share it.
  const size_t nbVertices = v.size() / 3;
  _Projected.resize(nbVertices);
  // The screen box of the vertices that project: a cursor farther than the aperture from it hits no triangle
  // and no edge, so that a face far from the cursor costs its projection only.
  double left = 0.0, right = -1.0, top = 0.0, bottom = -1.0;
  for (size_t k = 0; k < nbVertices; ++k)
  {
    ScreenPoint& s = _Projected[k];
    s.Ok = ToScreen(QORMathPointf(v[3 * k], v[3 * k + 1], v[3 * k + 2]), s.X, s.Y, s.Depth) == S_OK;
    if (!s.Ok) continue;
    if (right < left)
    {
      left = right = s.X;
      top = bottom = s.Y;
    }
    left = std::min(left, s.X);
    right = std::max(right, s.X);
    top = std::min(top, s.Y);
    bottom = std::max(bottom, s.Y);
  }
  if (right < left || _X < left - _Aperture || _X > right + _Aperture || _Y < top - _Aperture ||
      _Y > bottom + _Aperture)
    return;
  const std::vector<int>& triangles = TriangulateFace(face);
  double bestDepth = 0.0;
  unsigned char hit = 0;
  for (size_t i = 0; i + 2 < triangles.size(); i += 3)
  {
    ScreenPoint p[3];
    unsigned char ok = 1;
    for (int k = 0; k < 3; ++k)
    {
      const size_t vertex = static_cast<size_t>(triangles[i + k]);
      if (vertex >= nbVertices || !_Projected[vertex].Ok)
      {
        ok = 0;
        break;
      }
      p[k] = _Projected[vertex];
    }
    if (!ok) continue;
    double depth = 0.0;
    unsigned char inside = 0;
    double area = (p[1].X - p[0].X) * (p[2].Y - p[0].Y) - (p[2].X - p[0].X) * (p[1].Y - p[0].Y);
    if (std::fabs(area) > 1.0e-12)
    {
      double w1 = ((p[2].X - p[1].X) * (_Y - p[1].Y) - (p[2].Y - p[1].Y) * (_X - p[1].X)) / area;
      double w2 = ((p[0].X - p[2].X) * (_Y - p[2].Y) - (p[0].Y - p[2].Y) * (_X - p[2].X)) / area;
      double w3 = 1.0 - w1 - w2;
      if (w1 >= 0.0 && w2 >= 0.0 && w3 >= 0.0)
      {
        inside = 1;
        depth = w1 * p[0].Depth + w2 * p[1].Depth + w3 * p[2].Depth;
      }
    }
    if (!inside)
    {
      // Within the aperture of an edge counts too, so thin faces seen edge-on stay pickable.
      for (int k = 0; k < 3; ++k)
      {
        double t;
        const ScreenPoint& a = p[k];
        const ScreenPoint& b = p[(k + 1) % 3];
        if (SegmentDistance(_X, _Y, a, b, t) <= _Aperture)
        {
          double d = a.Depth + t * (b.Depth - a.Depth);
          if (!inside || d < depth) depth = d;
          inside = 1;
        }
      }
    }
    if (inside && (!hit || depth < bestDepth))
    {
      bestDepth = depth;
      hit = 1;
    }
  }
  if (hit) AddHit(bestDepth);
}

void QORPickRender::DrawPlanarFace(QOR3DPlanarFaceGP& face) { DrawFace(face); }

void QORPickRender::DrawMarkers(const float* points, int count, int symbol)
{
  (void)symbol;
  if (!points || count <= 0) return;
  double bestDepth = 0.0;
  unsigned char hit = 0;
  for (int i = 0; i < count; ++i)
  {
    double x, y, d;
    if (ToScreen(QORMathPointf(points[3 * i], points[3 * i + 1], points[3 * i + 2]), x, y, d) != S_OK) continue;
    if (std::hypot(x - _X, y - _Y) <= MarkerRadius + _Aperture && (!hit || d < bestDepth))
    {
      bestDepth = d;
      hit = 1;
    }
  }
  if (hit) AddHit(bestDepth);
}

void QORPickRender::TestSegments(const float* points, int count, int step)
{
  if (!points || count < 2) return;
  double halfWidth = _Current.GetThickness() >= 1 && _Current.GetThickness() <= 8 ? _Current.GetThickness() / 2.0 : 0.5;
  double bestDepth = 0.0;
  unsigned char hit = 0;
  for (int i = 0; i + 1 < count; i += step)
  {
    ScreenPoint a, b;
    a.Ok = ToScreen(QORMathPointf(points[3 * i], points[3 * i + 1], points[3 * i + 2]), a.X, a.Y, a.Depth) == S_OK;
    b.Ok = ToScreen(QORMathPointf(points[3 * i + 3], points[3 * i + 4], points[3 * i + 5]), b.X, b.Y, b.Depth) == S_OK;
    if (!a.Ok || !b.Ok) continue;
    double t;
    if (SegmentDistance(_X, _Y, a, b, t) <= _Aperture + halfWidth)
    {
      double d = a.Depth + t * (b.Depth - a.Depth);
      if (!hit || d < bestDepth)
      {
        bestDepth = d;
        hit = 1;
      }
    }
  }
  if (hit) AddHit(bestDepth);
}

void QORPickRender::DrawPolyline(const float* points, int count, int option)
{
  (void)option;
  TestSegments(points, count, 1);
}

void QORPickRender::DrawLines(const float* points, int count, int option, int reserved)
{
  (void)option;
  (void)reserved;
  TestSegments(points, count, 2);
}

void QORPickRender::DrawAnnotationText(const QORMathPointf& position, const QORUnicodeString& text, int anchor,
                                       float height, int option)
{
  (void)option;
  double left, top, right, bottom, px, x, y, depth;
  if (GetTextBox(position, text, anchor, height, left, top, right, bottom, px) != S_OK) return;
  if (_X >= left - _Aperture && _X <= right + _Aperture && _Y >= top - _Aperture && _Y <= bottom + _Aperture &&
      ToScreen(position, x, y, depth) == S_OK)
    AddHit(depth);
}
