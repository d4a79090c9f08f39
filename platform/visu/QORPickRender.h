#ifndef QORPickRender_h
#define QORPickRender_h

// A render that hit-tests one cursor position against what the primitives draw in picking mode: faces by
// point-in-triangle, lines by distance, markers and texts by their extent, each within an aperture of a few
// pixels. Each candidate is tested once, as it is drawn.

#include "visu/QORRender.h"
#include <vector>

class QOR3DRep;
class QOR3DBoundingSphere;
struct QOR3DSphereImage;

class QOR_PLATFORM_EXPORT QORPickRender : public QORRender
{
public:
  struct Hit
  {
    QOR3DRep* Rep;
    unsigned int Priority; // selection priority of the attribute set (bits 8 to 11)
    double Depth;          // along the sight, smaller is nearer
  };

  QORPickRender(QOR3DViewpoint* viewpoint, int width, int height, float x, float y, float aperture = 4.f);
  virtual ~QORPickRender();
  unsigned char IsPicking() const override { return 1; }

  void DrawFace(QOR3DFaceGP& face) override;
  void DrawPlanarFace(QOR3DPlanarFaceGP& face) override;
  void DrawMarkers(const float* points, int count, int symbol) override;
  void DrawPolyline(const float* points, int count, int option) override;
  void DrawLines(const float* points, int count, int option, int reserved) override;
  void DrawAnnotationText(const QORMathPointf& position, const QORUnicodeString& text, int anchor, float height,
                          int option) override;

  // Aims the render at another cursor position for a new pick, forgetting the last one's hits and state, so that
  // a viewer can keep one pick render for every mouse move.
  void Aim(QOR3DViewpoint* viewpoint, int width, int height, float x, float y, float aperture = 4.f);

  // Whether what a representation with this bounding sphere draws (in the coordinates being drawn) may come within
  // the aperture of the cursor: false only when the sphere, projected, lies farther from the cursor than its
  // radius on screen, its screen radius (screen millimetres) and a margin of CullingMarginMM. An empty sphere, or
  // one that does not project (behind the eye, not finite), may always be hit.
  unsigned char MayHit(const QOR3DBoundingSphere& sphere) const { return MayHit(sphere, nullptr); }
  // The same, keeping where the sphere lies on screen in kept (the image of this sphere, of this representation)
  // for the next pick in the same view: the same camera, support, millimetres per pixel, identity model matrix, and
  // no representation changed since.
  unsigned char MayHit(const QOR3DBoundingSphere& sphere, QOR3DSphereImage* kept) const;
  // See QORRender: answered for the identity model matrix only, with a margin for the rounding of the shape's corners
  // to single precision and of the camera's directions.
  unsigned char MayHitAround(const QORMathPointf& p, double left, double right, double up, double down) const override;
  unsigned long long GetViewNumber() const override { return CurrentView(); }
  void FindAround(const QORMathPointf& p, double left, double right, double up, double down,
                  AroundImage& image) const override;
  unsigned char MayHitImage(const AroundImage& image) const override;
  // What the primitives of a representation may draw beyond its bounding sphere at a constant size on screen (arrow
  // heads and their bars, handles, the text of labels), in screen millimetres.
  static constexpr double CullingMarginMM = 12.0;

  const std::vector<Hit>& GetHits() const { return _Hits; }
  struct ScreenPoint
  {
    double X, Y, Depth;
    unsigned char Ok;
  };
  // Highest priority first, then nearest; null when nothing was hit.
  const Hit* GetBest() const;

private:
  // The sphere's image on screen, without the cursor: what MayHit keeps.
  void FindImage(const QOR3DBoundingSphere& sphere, QOR3DSphereImage& image) const;
  // Numbers the view a pick projects in (viewpoint and its generation, support size, millimetres per pixel): a new
  // number, never given before, whenever one of them changed, so that an image found in another view or by another
  // render is never taken for one of this view.
  unsigned long long CurrentView() const;
  struct View
  {
    const QOR3DViewpoint* Viewpoint = nullptr;
    unsigned long long Generation = 0;
    int Width = 0, Height = 0;
    double MMPerPixel = 0.0;
    unsigned long long Number = 0;
  };
  mutable View _View;
  void AddHit(double depth);
  // Segments of points taken with step (1: a polyline, 2: independent segments).
  void TestSegments(const float* points, int count, int step);
  float _X, _Y, _Aperture;
  std::vector<Hit> _Hits;
  std::vector<ScreenPoint> _Projected; // a face's vertices on screen, kept from face to face
};

#endif
