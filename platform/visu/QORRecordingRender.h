#ifndef QORRecordingRender_h
#define QORRecordingRender_h

// A render that keeps every call with its float geometry (as passed, in drawn coordinates, with the model matrix
// current at the call) and the attribute set current at the call. Tests, the scenario host and the benchmarks
// read the calls back. The raster and pick renders share only the QORRender base with it and keep no calls: the
// raster render collects what it paints until the frame's flush, the pick render tests each call as it comes.

#include "visu/QORRender.h"
#include <string>
#include <vector>

struct QORRecordedCall
{
  enum Kind { Face, PlanarFace, Markers, Polyline, Lines, AnnotationText, ScreenImage, ScreenRectangle, ScreenText };
  Kind CallKind;
  QORGraphicAttributeSet Attributes;
  std::vector<float> Points;  // x, y, z triples (faces: the vertex array; screen calls: x, y, 0)
  std::vector<float> Normals; // faces
  std::vector<int> Triangles; // faces: vertex numbers three by three, after triangulation
  std::vector<int> FanSizes, StripSizes, FanIndices, StripIndices, TriangleIndices; // faces: as given
  int Count = 0;             // markers, polyline, lines: the count argument
  int Symbol = 0;            // markers
  int Option = 0;            // polyline, lines, text
  int Anchor = 0;            // text
  float Height = 0.f;        // text
  std::string Text;          // text
  unsigned char Picking = 0; // the render was picking
  QOR3DRep* Rep = nullptr;   // representation being drawn
  QOR4x4Matrix Matrix;       // model matrix at the call
  float ImageScale = 0.f;    // screen image
  int ImageWidth = 0, ImageHeight = 0;
  unsigned int RGBA = 0;    // screen rectangle and text
  unsigned char Filled = 0; // screen rectangle
};

class QOR_PLATFORM_EXPORT QORRecordingRender : public QORRender
{
public:
  QORRecordingRender(QOR3DViewpoint* viewpoint, int width, int height, unsigned char picking = 0);
  virtual ~QORRecordingRender();

  unsigned char IsPicking() const override { return _Picking; }
  void SetPicking(unsigned char picking) { _Picking = picking; }

  void DrawFace(QOR3DFaceGP& face) override;
  void DrawPlanarFace(QOR3DPlanarFaceGP& face) override;
  void DrawMarkers(const float* points, int count, int symbol) override;
  void DrawPolyline(const float* points, int count, int option) override;
  void DrawLines(const float* points, int count, int option, int reserved) override;
  void DrawAnnotationText(const QORMathPointf& position, const QORUnicodeString& text, int anchor, float height,
                          int option) override;
  void DrawScreenImage(float x, float y, const QORPixelImage& image, float scale) override;
  void DrawScreenRectangle(float x, float y, float width, float height, unsigned int rgba,
                           unsigned char filled) override;
  void DrawScreenText(float x, float y, const QORUnicodeString& text, unsigned int rgba) override;

  const std::vector<QORRecordedCall>& GetCalls() const { return _Calls; }
  // Calls of one kind, in order.
  std::vector<const QORRecordedCall*> GetCalls(QORRecordedCall::Kind kind) const;
  void Clear() { _Calls.clear(); }

protected:
  QORRecordedCall& NewCall(QORRecordedCall::Kind kind);
  std::vector<QORRecordedCall> _Calls;
  unsigned char _Picking;
};

#endif
