#include "visu/QORPartModel.h"
#include "visu/QORGraphics.h"
#include "visu/QORRender.h"

#include <algorithm>

namespace
{
// Corners are numbered by bits: 1 high x, 2 high y, 4 high z.
const int Quads[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
const float Normals[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
const int Edges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3}, {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

bool SideHasEdge(int side, int edge)
{
  int hits = 0;
  for (int k = 0; k < 4; ++k) hits += (Quads[side][k] == Edges[edge][0]) + (Quads[side][k] == Edges[edge][1]);
  return hits == 2;
}
}

QORPartModel::QORPartModel() {}

QORPartModel::~QORPartModel() { Clear(); }

void QORPartModel::Clear()
{
  for (Box& b : _Boxes)
  {
    for (QORGraphicPrimitive* p : b.Sides) QORGraphicPrimitive::Destroy(p);
    for (QORGraphicPrimitive* p : b.Edges) QORGraphicPrimitive::Destroy(p);
  }
  _Boxes.clear();
}

long QORPartModel::AddBox(const QORMathPoint& corner1, const QORMathPoint& corner2, unsigned int rgba)
{
  if (!corner1.IsFinite() || !corner2.IsFinite()) return E_FAIL;
  const float lo[3] = {static_cast<float>(std::min(corner1.GetX(), corner2.GetX())),
                       static_cast<float>(std::min(corner1.GetY(), corner2.GetY())),
                       static_cast<float>(std::min(corner1.GetZ(), corner2.GetZ()))};
  const float hi[3] = {static_cast<float>(std::max(corner1.GetX(), corner2.GetX())),
                       static_cast<float>(std::max(corner1.GetY(), corner2.GetY())),
                       static_cast<float>(std::max(corner1.GetZ(), corner2.GetZ()))};
  int flat = 0;
  for (int k = 0; k < 3; ++k)
    if (!(hi[k] > lo[k])) ++flat;
  if (flat > 1) return E_FAIL;

  auto corner = [&](int i, float* out) {
    out[0] = (i & 1) ? hi[0] : lo[0];
    out[1] = (i & 2) ? hi[1] : lo[1];
    out[2] = (i & 4) ? hi[2] : lo[2];
  };
  Box b;
  const int strip[4] = {0, 3, 9, 6}, stripSize[1] = {4};
  for (int f = 0; f < 6; ++f)
  {
    float v[12];
    for (int k = 0; k < 4; ++k) corner(Quads[f][k], v + 3 * k);
    b.Sides[f] = new QOR3DPlanarFaceGP(v, 12, Normals[f], nullptr, 0, strip, 1, stripSize, nullptr, 0, nullptr, nullptr, 3, 21);
    b.Centres[f] = QORMathPoint((v[0] + v[6]) / 2.0, (v[1] + v[7]) / 2.0, (v[2] + v[8]) / 2.0);
    b.Normals[f] = QORMathVector(Normals[f][0], Normals[f][1], Normals[f][2]);
  }
  for (int e = 0; e < 12; ++e)
  {
    float p[6];
    corner(Edges[e][0], p);
    corner(Edges[e][1], p + 3);
    b.Edges[e] = new QOR3DLineGP(p, 2, 1, 0);
  }
  b.RGBA = rgba;
  _Boxes.push_back(b);
  return S_OK;
}

void QORPartModel::DrawDecoration(QORRender& render)
{
  QOR3DViewpoint* vp = render.GetViewpoint();
  if (!vp) return;
  const QORMathPoint eye = vp->GetEyePoint().ToDouble();
  const QORMathVector sight = vp->GetSightDirection().ToDouble();
  const bool perspective = vp->GetProjectionType() == QOR3DViewpoint::Perspective;
  // Colour index 255 takes the RGBA word; faces filled (0x20), thickness field 56 (one pixel), solid lines.
  const unsigned int faceFlags = 0xFF000000u | (1u << 18) | (56u << 12) | 0x20u;
  for (const Box& b : _Boxes)
  {
    bool front[6];
    render.SetCurrentAttribute(QORGraphicAttributeSet(faceFlags, b.RGBA));
    for (int f = 0; f < 6; ++f)
    {
      const QORMathVector view = perspective ? (b.Centres[f] - eye) : sight;
      front[f] = (b.Normals[f] * view) < 0.0;
      if (front[f]) b.Sides[f]->Draw(render, vp);
    }
    const unsigned int edge = ((((b.RGBA >> 24) & 0xFF) / 3) << 24) | ((((b.RGBA >> 16) & 0xFF) / 3) << 16) |
                              ((((b.RGBA >> 8) & 0xFF) / 3) << 8) | 0xFFu;
    render.SetCurrentAttribute(QORGraphicAttributeSet(faceFlags & ~0x20u, edge));
    for (int e = 0; e < 12; ++e)
    {
      bool seen = false;
      for (int f = 0; f < 6 && !seen; ++f) seen = front[f] && SideHasEdge(f, e);
      if (seen) b.Edges[e]->Draw(render, vp);
    }
  }
}
