// Drawing side of the static primitives: each hands its stored geometry to the render. The render's current
// attribute set is already the primitive's, set by whoever traverses the representation.

#include "visu/QORGraphics.h"
#include "visu/QORRender.h"

void QOR3DFaceGP::Draw(QORRender& render, QOR3DViewpoint* viewpoint)
{
  (void)viewpoint;
  if (render.IsDrawingSuspended() || _Vertices.size() < 9) return;
  render.DrawFace(*this);
}

void QOR3DPlanarFaceGP::Draw(QORRender& render, QOR3DViewpoint* viewpoint)
{
  (void)viewpoint;
  if (render.IsDrawingSuspended() || _Vertices.size() < 9) return;
  render.DrawPlanarFace(*this);
}

void QOR3DLineGP::Draw(QORRender& render, QOR3DViewpoint* viewpoint)
{
  (void)viewpoint;
  int count = static_cast<int>(_Points.size() / 3);
  if (render.IsDrawingSuspended() || count < 2) return;
  render.DrawLines(_Points.data(), count - count % 2, 0, 0);
}

void QOR3DPolylineGP::Draw(QORRender& render, QOR3DViewpoint* viewpoint)
{
  (void)viewpoint;
  int count = static_cast<int>(_Points.size() / 3);
  if (render.IsDrawingSuspended() || count < 2) return;
  render.DrawPolyline(_Points.data(), count, 0);
}

void QOR3DAnnotationTextGP::Draw(QORRender& render, QOR3DViewpoint* viewpoint)
{
  (void)viewpoint;
  if (render.IsDrawingSuspended()) return;
  const float height = static_cast<float>(_Height);
  render.DrawAnnotationText(render.PlaceText(_Position, _Text, _Anchor, height), _Text, _Anchor, height, _Option);
}
