/*
 * Turns each draw call into a record appended to one list, painting and projecting nothing. The
 * Draw methods share one path: NewCall appends a record stamped with the render's current state,
 * then the method fills in what its kind of call carries. Records pile up across frames in call
 * order until Clear, since BeginFrame is not overridden here.
 */
#include "visu/QORRecordingRender.h"
#include "animation/QORAnimation.h"

QORRecordingRender::QORRecordingRender(QOR3DViewpoint* viewpoint, int width, int height, unsigned char picking)
  : QORRender(viewpoint, width, height), _Picking(picking ? 1 : 0)
{
}

QORRecordingRender::~QORRecordingRender() {}

// The reference points into _Calls, so it holds only until the next record is appended; callers
// finish filling it first.
QORRecordedCall& QORRecordingRender::NewCall(QORRecordedCall::Kind kind)
{
  _Calls.emplace_back();
  QORRecordedCall& c = _Calls.back();
  c.CallKind = kind;
  c.Attributes = _Current;
  c.Picking = IsPicking();
  c.Rep = _CurrentRep;
  c.Matrix = GetModelMatrix();
  return c;
}

namespace
{
void RecordFace(QORRecordedCall& c, const QOR3DFaceGP& face)
{
  c.Points = face.GetVertices();
  c.Normals = face.GetNormals();
  // The triangulated result is kept beside the index lists as given, so a reader can compare the
  // two.
  c.Triangles = face.Triangulate();
  c.TriangleIndices = face.GetTriangleIndices();
  c.StripIndices = face.GetStripIndices();
  c.StripSizes = face.GetStripSizes();
  c.FanIndices = face.GetFanIndices();
  c.FanSizes = face.GetFanSizes();
  // Vertices are flat x, y, z floats: 12 floats count as 4 vertices.
  c.Count = static_cast<int>(face.GetVertices().size() / 3);
}

void CopyPoints(std::vector<float>& to, const float* points, int count)
{
  // A null array or a count of zero or less leaves Points empty, though callers still record the
  // count as passed.
  if (points && count > 0) to.assign(points, points + 3 * static_cast<size_t>(count));
}
} // namespace

void QORRecordingRender::DrawFace(QOR3DFaceGP& face) { RecordFace(NewCall(QORRecordedCall::Face), face); }

void QORRecordingRender::DrawPlanarFace(QOR3DPlanarFaceGP& face)
{
  QORRecordedCall& c = NewCall(QORRecordedCall::PlanarFace);
  RecordFace(c, face);
  QORMathVectorf n = face.GetNormal();
  // Replaces what RecordFace copied: a planar face keeps one normal, three floats, whatever its
  // vertex count.
  c.Normals = {n.x, n.y, n.z};
}

void QORRecordingRender::DrawMarkers(const float* points, int count, int symbol)
{
  QORRecordedCall& c = NewCall(QORRecordedCall::Markers);
  CopyPoints(c.Points, points, count);
  c.Count = count;
  c.Symbol = symbol;
}

void QORRecordingRender::DrawPolyline(const float* points, int count, int option)
{
  QORRecordedCall& c = NewCall(QORRecordedCall::Polyline);
  CopyPoints(c.Points, points, count);
  c.Count = count;
  c.Option = option;
}

void QORRecordingRender::DrawLines(const float* points, int count, int option, int reserved)
{
  (void)reserved;
  QORRecordedCall& c = NewCall(QORRecordedCall::Lines);
  CopyPoints(c.Points, points, count);
  c.Count = count;
  c.Option = option;
}

void QORRecordingRender::DrawAnnotationText(const QORMathPointf& position, const QORUnicodeString& text, int anchor,
                                            float height, int option)
{
  QORRecordedCall& c = NewCall(QORRecordedCall::AnnotationText);
  c.Points = {position.x, position.y, position.z};
  c.Count = 1;
  c.Text = text.Std();
  c.Anchor = anchor;
  c.Height = height;
  c.Option = option;
}

void QORRecordingRender::DrawScreenImage(float x, float y, const QORPixelImage& image, float scale)
{
  QORRecordedCall& c = NewCall(QORRecordedCall::ScreenImage);
  c.Points = {x, y, 0.f};
  c.ImageScale = scale;
  // Only the image's size is kept, not its pixels.
  c.ImageWidth = image.GetWidth();
  c.ImageHeight = image.GetHeight();
}

void QORRecordingRender::DrawScreenRectangle(float x, float y, float width, float height, unsigned int rgba,
                                             unsigned char filled)
{
  QORRecordedCall& c = NewCall(QORRecordedCall::ScreenRectangle);
  // Stored as two opposite corners: x 10, y 20, width 30, height 5 gives (10, 20, 0) and (40, 25,
  // 0).
  c.Points = {x, y, 0.f, x + width, y + height, 0.f};
  c.RGBA = rgba;
  c.Filled = filled;
}

void QORRecordingRender::DrawScreenText(float x, float y, const QORUnicodeString& text, unsigned int rgba)
{
  QORRecordedCall& c = NewCall(QORRecordedCall::ScreenText);
  c.Points = {x, y, 0.f};
  c.Text = text.Std();
  c.RGBA = rgba;
}

// The pointers lead into _Calls, so a later draw or Clear may leave them dangling.
std::vector<const QORRecordedCall*> QORRecordingRender::GetCalls(QORRecordedCall::Kind kind) const
{
  std::vector<const QORRecordedCall*> out;
  for (const QORRecordedCall& c : _Calls)
    if (c.CallKind == kind) out.push_back(&c);
  return out;
}
