#ifndef QORGraphics_h
#define QORGraphics_h

// Graphic attribute sets and graphic primitives. Static primitives copy the arrays they are built from; a
// dynamic primitive recomputes its geometry at every draw through DrawDynamic.
//
// Attribute flags word: bits 24-31 colour index (255: the RGBA word gives the colour), 18-23 line style,
// 12-17 thickness as (t - 9) mod 64, 8-11 selection priority (higher wins the pick), 7 translucent copy,
// 5 (0x20) draw faces filled / shaded, 4 (0x10) draw as wire. RGBA word: red in the top byte, alpha in the low.

#include "objectmodel/QORBaseUnknown.h"
#include "base/QORString.h"
#include "math/QORMath.h"
#include <vector>

class QORRender;
class QOR3DViewpoint;

class QOR_PLATFORM_EXPORT QORGraphicAttributeSet
{
public:
  QORGraphicAttributeSet(unsigned int flags = 0xFD040400u, unsigned int rgba = 0x000000FFu) : _Flags(flags), _RGBA(rgba)
  {
  }
  unsigned int GetFlags() const { return _Flags; }
  void SetFlags(unsigned int flags) { _Flags = flags; }
  unsigned int GetRGBA() const { return _RGBA; }
  void SetRGBA(unsigned int rgba) { _RGBA = rgba; }

  unsigned int GetColorIndex() const { return _Flags >> 24; }
  unsigned int GetLineStyle() const { return (_Flags >> 18) & 0x3Fu; }
  // The line thickness in pixels, decoded from the 6-bit field.
  int GetThickness() const { return static_cast<int>(((_Flags >> 12) & 0x3Fu) + 9u) % 64; }
  unsigned int GetSelectionPriority() const { return (_Flags >> 8) & 0xFu; }
  bool operator==(const QORGraphicAttributeSet& o) const { return _Flags == o._Flags && _RGBA == o._RGBA; }
  bool operator!=(const QORGraphicAttributeSet& o) const { return !(*this == o); }

private:
  unsigned int _Flags;
  unsigned int _RGBA;
};

class QOR_PLATFORM_EXPORT QORGraphicPrimitive
{
public:
  QORGraphicPrimitive() = default;
  QORGraphicPrimitive(const QORGraphicPrimitive&) = delete;
  QORGraphicPrimitive& operator=(const QORGraphicPrimitive&) = delete;
  virtual ~QORGraphicPrimitive();

  // Draws this primitive with the render; the render's current attribute set is already the primitive's.
  virtual void Draw(QORRender& render, QOR3DViewpoint* viewpoint) = 0;

  virtual const QORMetaClass* GetMetaObject() const;
  virtual const char* IsA() const;
  virtual unsigned char IsAKindOf(const char* className) const;
  static const QORMetaClass* MetaObject();
  static const char* ClassName();

  static void* operator new(size_t size);
  static void operator delete(void* p);
  // Deletes a primitive (null is fine).
  static void Destroy(QORGraphicPrimitive* primitive);

private:
  static const QORMetaClass* meta_object;
};

// A primitive whose geometry is recomputed at each draw.
class QOR_PLATFORM_EXPORT QORDynamicGP : public QORGraphicPrimitive
{
public:
  QORDynamicGP();
  virtual ~QORDynamicGP();
  // viewpoint may be null.
  virtual void DrawDynamic(QORRender* render, QOR3DViewpoint* viewpoint);
  void Draw(QORRender& render, QOR3DViewpoint* viewpoint) override { DrawDynamic(&render, viewpoint); }

  const QORMetaClass* GetMetaObject() const override;
  const char* IsA() const override;
  unsigned char IsAKindOf(const char* className) const override;
  static const QORMetaClass* MetaObject();
  static const char* ClassName();

private:
  static const QORMetaClass* meta_object;
};

// A shaded face. Index lists are offsets into the vertex float array (vertex number x 3). triangles holds
// 3 x nbTriangles offsets; strips and fans hold the sum of their sizes.
class QOR_PLATFORM_EXPORT QOR3DFaceGP : public QORGraphicPrimitive
{
public:
  QOR3DFaceGP(const float* vertices, int verticesSize, const float* normals, int normalsSize,
              const int* triangleIndices, int nbTriangles, const int* stripIndices, int nbStrips, const int* stripSizes,
              const int* fanIndices, int nbFans, const int* fanSizes, const float* textureCoords, int vertexFormat,
              int normalFormat, const void* reserved1 = nullptr, const void* reserved2 = nullptr);
  void Draw(QORRender& render, QOR3DViewpoint* viewpoint) override;

  const std::vector<float>& GetVertices() const { return _Vertices; }
  const std::vector<float>& GetNormals() const { return _Normals; }
  const std::vector<int>& GetTriangleIndices() const { return _Triangles; }
  const std::vector<int>& GetStripIndices() const { return _Strips; }
  const std::vector<int>& GetStripSizes() const { return _StripSizes; }
  const std::vector<int>& GetFanIndices() const { return _Fans; }
  const std::vector<int>& GetFanSizes() const { return _FanSizes; }
  int GetVertexFormat() const { return _VertexFormat; }
  int GetNormalFormat() const { return _NormalFormat; }
  // Every triangle of the face as three vertex numbers, from the triangles, strips and fans; indices out of the
  // vertex array are dropped.
  std::vector<int> Triangulate() const;
  // The same into out (emptied first), so that a render drawing every frame reuses one buffer.
  void Triangulate(std::vector<int>& out) const;

protected:
  std::vector<float> _Vertices, _Normals;
  std::vector<int> _Triangles, _Strips, _StripSizes, _Fans, _FanSizes;
  int _VertexFormat, _NormalFormat;
};

// A planar face: one normal for the whole face.
class QOR_PLATFORM_EXPORT QOR3DPlanarFaceGP : public QOR3DFaceGP
{
public:
  QOR3DPlanarFaceGP(const float* vertices, int verticesSize, const float normal[3], const int* triangleIndices,
                    int nbTriangles, const int* stripIndices, int nbStrips, const int* stripSizes,
                    const int* fanIndices, int nbFans, const int* fanSizes, const float* textureCoords,
                    int vertexFormat, int normalFormat);
  void Draw(QORRender& render, QOR3DViewpoint* viewpoint) override;
  QORMathVectorf GetNormal() const { return _Normal; }

private:
  QORMathVectorf _Normal;
};

// Independent segments: nbPoints points taken two by two.
class QOR_PLATFORM_EXPORT QOR3DLineGP : public QORGraphicPrimitive
{
public:
  QOR3DLineGP(const float* points, int nbPoints, int lineType = 1, int reserved = 0);
  void Draw(QORRender& render, QOR3DViewpoint* viewpoint) override;
  const std::vector<float>& GetPoints() const { return _Points; }
  // Changes the points in place, as the constructor takes them; the same count keeps the storage.
  void SetPoints(const float* points, int nbPoints);

private:
  std::vector<float> _Points;
};

class QOR_PLATFORM_EXPORT QOR3DPolylineGP : public QORGraphicPrimitive
{
public:
  QOR3DPolylineGP(const float* points, int nbPoints, int lineType = 1);
  void Draw(QORRender& render, QOR3DViewpoint* viewpoint) override;
  const std::vector<float>& GetPoints() const { return _Points; }
  // Changes the points in place, as the constructor takes them; the same count keeps the storage.
  void SetPoints(const float* points, int nbPoints);

private:
  std::vector<float> _Points;
};

class QOR_PLATFORM_EXPORT QOR3DAnnotationTextGP : public QORGraphicPrimitive
{
public:
  QOR3DAnnotationTextGP(const QORMathPointf& position, const QORUnicodeString& text, int anchor = 3, int height = 0,
                        int option = 0, int reserved = 0);
  void Draw(QORRender& render, QOR3DViewpoint* viewpoint) override;
  const QORMathPointf& GetPosition() const { return _Position; }
  const QORUnicodeString& GetText() const { return _Text; }
  int GetAnchor() const { return _Anchor; }
  // In place: a text no longer than the one held keeps its storage.
  void SetPosition(const QORMathPointf& position) { _Position = position; }
  void SetText(const QORUnicodeString& text);

private:
  QORMathPointf _Position;
  QORUnicodeString _Text;
  int _Anchor;
  int _Height;
  int _Option;
};

// Anchor codes of texts: which point of the text box sits on the text position (X right, Y up on screen).
struct QORAnchorPoint
{
  enum Code {
    BottomLeft = 0,
    BottomCenter = 1,
    BottomRight = 2,
    Left = 3,
    Center = 4,
    Right = 5,
    TopLeft = 6,
    TopCenter = 7,
    TopRight = 8
  };
};

// Marker symbols the renders draw.
struct QORMarkerSymbol
{
  enum Code { Cross = 1, Plus = 2, Star = 3, Dot = 4, Circle = 5, Square = 6, FullCircle = 12 };
};

#endif
