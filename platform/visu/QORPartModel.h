#ifndef QORPartModel_h
#define QORPartModel_h

// A simple part of the editor's model that the viewer draws behind the interactive set, so that manipulators
// are seen over something solid as in a design session: shaded boxes (a plate is a flat box) with dark edges.
// It is drawn, never picked. Only the sides that face the camera are drawn, with their edges: a box is convex,
// so what is drawn never overlaps itself and needs no depth order.

#include "visu/QORViewer.h"
#include "math/QORMath.h"
#include <vector>

class QORGraphicPrimitive;

class QOR_PLATFORM_EXPORT QORPartModel : public QORViewerDecoration
{
public:
  QORPartModel();
  ~QORPartModel() override;
  QORPartModel(const QORPartModel&) = delete;
  QORPartModel& operator=(const QORPartModel&) = delete;

  // An axis-aligned box between two opposite corners, in colour rgba (0xRRGGBBAA). A box with a non-finite corner
  // or no volume in two directions is refused with E_FAIL.
  long AddBox(const QORMathPoint& corner1, const QORMathPoint& corner2, unsigned int rgba = 0xB4BCC8FFu);
  void Clear();
  int GetBoxCount() const { return static_cast<int>(_Boxes.size()); }

  void DrawDecoration(QORRender& render) override;

private:
  struct Box
  {
    QORGraphicPrimitive* Sides[6];  // owned
    QORGraphicPrimitive* Edges[12]; // owned
    QORMathPoint Centres[6];
    QORMathVector Normals[6];
    unsigned int RGBA;
  };
  std::vector<Box> _Boxes;
};

#endif
