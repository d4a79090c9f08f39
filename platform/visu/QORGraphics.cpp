/*
 * Implements the drawable primitives: their class identity, their copies of the geometry passed
 * in, and the conversion of face data into plain triangles. Constructors and SetPoints copy the
 * caller's arrays into vectors, so a primitive does not depend on them afterwards. Faces keep
 * triangles, strips and fans as given, and Triangulate later merges the three into one list of
 * vertex numbers. Strips and fans are stored as a flat index list plus a size per group, and the
 * two must agree for that walk to stay in bounds.
 */
#include "visu/QORGraphics.h"

#include <new>

// Primitives are not reference counted, so their metaclasses hang off no object-model parent.
const QORMetaClass* QORGraphicPrimitive::meta_object = nullptr;
const QORMetaClass* QORDynamicGP::meta_object = nullptr;

const QORMetaClass* QORGraphicPrimitive::MetaObject()
{
  if (!meta_object)
    meta_object = fct_RetrieveMetaObject("QORGraphicPrimitive", 1, nullptr, "QORNull", QOR_HOST_LIBRARY,
                                         sizeof(QORGraphicPrimitive));
  return meta_object;
}
const char* QORGraphicPrimitive::ClassName() { return MetaObject()->GetClassName(); }
const QORMetaClass* QORGraphicPrimitive::GetMetaObject() const { return MetaObject(); }
const char* QORGraphicPrimitive::IsA() const { return GetMetaObject()->GetClassName(); }
unsigned char QORGraphicPrimitive::IsAKindOf(const char* className) const
{
  return GetMetaObject()->IsAKindOf(className);
}

QORGraphicPrimitive::~QORGraphicPrimitive() = default;

void* QORGraphicPrimitive::operator new(size_t size) { return ::operator new(size); }
void QORGraphicPrimitive::operator delete(void* p) { ::operator delete(p); }
// Null is accepted, since delete ignores it. The primitive must have come from new and have no
// other user, as no count protects it.
void QORGraphicPrimitive::Destroy(QORGraphicPrimitive* primitive) { delete primitive; }

const QORMetaClass* QORDynamicGP::MetaObject()
{
  if (!meta_object)
    meta_object = fct_RetrieveMetaObject("QORDynamicGP", 1, QORGraphicPrimitive::MetaObject(), "QORNull",
                                         QOR_HOST_LIBRARY, sizeof(QORDynamicGP));
  return meta_object;
}
const char* QORDynamicGP::ClassName() { return MetaObject()->GetClassName(); }
const QORMetaClass* QORDynamicGP::GetMetaObject() const { return MetaObject(); }
const char* QORDynamicGP::IsA() const { return GetMetaObject()->GetClassName(); }
unsigned char QORDynamicGP::IsAKindOf(const char* className) const { return GetMetaObject()->IsAKindOf(className); }

QORDynamicGP::QORDynamicGP() = default;
QORDynamicGP::~QORDynamicGP() = default;
void QORDynamicGP::DrawDynamic(QORRender*, QOR3DViewpoint*) {}

namespace
{
// A null array or a count of zero or less gives an empty vector, so callers need no test of their
// own.
template <class T>
std::vector<T> CopyArray(const T* data, int count)
{
  if (!data || count <= 0) return std::vector<T>();
  return std::vector<T>(data, data + count);
}

// Sizes that are negative count as empty; the index list keeps only as many entries as the sizes cover.
void CopyGroups(const int* indices, int nbGroups, const int* sizes, std::vector<int>& outIndices,
                std::vector<int>& outSizes)
{
  outSizes = CopyArray(sizes, nbGroups);
  int total = 0;
  for (int& s : outSizes)
  {
    // A negative size would pull the total down and move the start of later groups back. Sizes 4,
    // -2, 3 become 4, 0, 3, for a total of 7 indices.
    if (s < 0) s = 0;
    total += s;
  }
  outIndices = CopyArray(indices, total);
  // Happens when sizes come without indices: a total of 7 against an empty list. Both lists are
  // emptied, because Triangulate trusts the sizes when it steps through the indices.
  if (static_cast<int>(outIndices.size()) < total) outSizes.clear(), outIndices.clear();
}
} // namespace

// verticesSize and normalsSize count floats, while nbTriangles counts triangles of three indices
// each. The unnamed parameters are accepted but not kept.
QOR3DFaceGP::QOR3DFaceGP(const float* vertices, int verticesSize, const float* normals, int normalsSize,
                         const int* triangleIndices, int nbTriangles, const int* stripIndices, int nbStrips,
                         const int* stripSizes, const int* fanIndices, int nbFans, const int* fanSizes, const float*,
                         int vertexFormat, int normalFormat, const void*, const void*)
  : _Vertices(CopyArray(vertices, verticesSize)),
    _Normals(CopyArray(normals, normalsSize)),
    _Triangles(CopyArray(triangleIndices, nbTriangles > 0 ? nbTriangles * 3 : 0)),
    _VertexFormat(vertexFormat),
    _NormalFormat(normalFormat)
{
  CopyGroups(stripIndices, nbStrips, stripSizes, _Strips, _StripSizes);
  CopyGroups(fanIndices, nbFans, fanSizes, _Fans, _FanSizes);
}

std::vector<int> QOR3DFaceGP::Triangulate() const
{
  std::vector<int> out;
  Triangulate(out);
  return out;
}

// Turns the stored float offsets into vertex numbers, three per triangle: first the separate
// triangles, then strips, then fans. The content of out is replaced, and its capacity can be
// reused from call to call.
void QOR3DFaceGP::Triangulate(std::vector<int>& out) const
{
  const int nbVertices = static_cast<int>(_Vertices.size() / 3);
  out.clear();
  // One bad offset drops its whole triangle, so out keeps a multiple of three entries. With 12
  // floats there are 4 vertices, and the accepted offsets are 0, 3, 6 and 9, which become 0 to 3.
  auto add = [&](int a, int b, int c) {
    // Offsets must name the first float of a vertex inside the array.
    for (int o : {a, b, c})
      if (o < 0 || o % 3 != 0 || o / 3 >= nbVertices) return;
    out.push_back(a / 3);
    out.push_back(b / 3);
    out.push_back(c / 3);
  };
  // Written as i + 2 < size because size - 2 would wrap around on an empty list.
  for (size_t i = 0; i + 2 < _Triangles.size(); i += 3) add(_Triangles[i], _Triangles[i + 1], _Triangles[i + 2]);
  // Start of the current group in the flat list; it moves on by the full group size, even when the
  // group is too short to give a triangle.
  size_t first = 0;
  for (int size : _StripSizes)
  {
    // Every other triangle of a strip is turned so that all keep the strip's orientation.
    for (int k = 0; k + 2 < size; k++)
    {
      // A strip of n indices gives n - 2 triangles. Offsets 0, 3, 6, 9 give vertices 0, 1, 2 and
      // then 2, 1, 3, the second with its first two swapped.
      const int* v = &_Strips[first + static_cast<size_t>(k)];
      if (k % 2 == 0) add(v[0], v[1], v[2]);
      else add(v[1], v[0], v[2]);
    }
    first += static_cast<size_t>(size);
  }
  // Fans have their own index list, so the position starts again at zero.
  first = 0;
  for (int size : _FanSizes)
  {
    const int* v = &_Fans[first];
    // Each triangle joins the fan's first index to two neighbours: a fan of 5 gives (0, 1, 2), (0,
    // 2, 3) and (0, 3, 4) by position.
    for (int k = 1; k + 1 < size; k++) add(v[0], v[k], v[k + 1]);
    first += static_cast<size_t>(size);
  }
}

// One normal serves the whole face and is also handed to the base as its three-float normal array.
// Without it the base gets no normals, and _Normal falls back to +Z.
QOR3DPlanarFaceGP::QOR3DPlanarFaceGP(const float* vertices, int verticesSize, const float normal[3],
                                     const int* triangleIndices, int nbTriangles, const int* stripIndices, int nbStrips,
                                     const int* stripSizes, const int* fanIndices, int nbFans, const int* fanSizes,
                                     const float* textureCoords, int vertexFormat, int normalFormat)
  : QOR3DFaceGP(vertices, verticesSize, normal, normal ? 3 : 0, triangleIndices, nbTriangles, stripIndices, nbStrips,
                stripSizes, fanIndices, nbFans, fanSizes, textureCoords, vertexFormat, normalFormat),
    _Normal(normal ? QORMathVectorf(normal[0], normal[1], normal[2]) : QORMathVectorf(0.f, 0.f, 1.f))
{
}

// nbPoints counts points, so three floats are read for each one.
QOR3DLineGP::QOR3DLineGP(const float* points, int nbPoints, int, int)
  : _Points(CopyArray(points, nbPoints > 0 ? nbPoints * 3 : 0))
{
}

QOR3DPolylineGP::QOR3DPolylineGP(const float* points, int nbPoints, int)
  : _Points(CopyArray(points, nbPoints > 0 ? nbPoints * 3 : 0))
{
}

namespace
{
// Replaces the points, reusing the vector's storage where it is large enough. A null array or no
// points empties it. The source must not lie inside the vector being assigned.
void AssignPoints(std::vector<float>& into, const float* points, int nbPoints)
{
  if (!points || nbPoints <= 0) into.clear();
  else into.assign(points, points + nbPoints * 3);
}
} // namespace

void QOR3DLineGP::SetPoints(const float* points, int nbPoints) { AssignPoints(_Points, points, nbPoints); }

void QOR3DPolylineGP::SetPoints(const float* points, int nbPoints) { AssignPoints(_Points, points, nbPoints); }

// An anchor outside the range BottomLeft to TopRight is replaced by Left; height and option are
// stored as given.
QOR3DAnnotationTextGP::QOR3DAnnotationTextGP(const QORMathPointf& position, const QORUnicodeString& text, int anchor,
                                             int height, int option, int)
  : _Position(position),
    _Text(text),
    _Anchor(anchor >= QORAnchorPoint::BottomLeft && anchor <= QORAnchorPoint::TopRight ? anchor : QORAnchorPoint::Left),
    _Height(height),
    _Option(option)
{
}

void QOR3DAnnotationTextGP::SetText(const QORUnicodeString& text)
{
  if (_Text != text) _Text = text;
}
