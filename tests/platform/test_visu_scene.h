#ifndef test_visu_scene_h
#define test_visu_scene_h

// Small scenes for the viewer and render tests: a model object in the session's interactive set holding a bag,
// and helpers that build flat squares, segments and attribute sets. The default camera looks down -Z from
// z = 300 at the origin, so x and y of a point at z = 0 map to the middle of an 800 x 600 support.

#include "session/QORSession.h"
#include "visu/QORGraphics.h"
#include "visu/QORReps.h"
#include "visu/QORViewer.h"

#include <gtest/gtest.h>

namespace visutest
{
// Colour index 255 (RGBA word), selection priority p, faces filled, thickness field 56 (1 px), solid line.
inline QORGraphicAttributeSet Attributes(unsigned int rgba, unsigned int priority = 4, unsigned int thickness = 1)
{
  unsigned int flags =
    0xFF000000u | (1u << 18) | ((((thickness + 64u) - 9u) % 64u) << 12) | ((priority & 0xFu) << 8) | 0x20u;
  return QORGraphicAttributeSet(flags, rgba);
}

// A square in the plane z, centre (cx, cy), half side a, as two triangles given by float offsets.
inline QOR3DFaceGP* Square(float cx, float cy, float z, float a)
{
  const float v[12] = {cx - a, cy - a, z, cx + a, cy - a, z, cx + a, cy + a, z, cx - a, cy + a, z};
  const float n[12] = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
  const int tri[6] = {0, 3, 6, 0, 6, 9};
  return new QOR3DFaceGP(v, 12, n, 12, tri, 2, nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr, 3, 21);
}

inline QOR3DLineGP* Segment(float x0, float y0, float z0, float x1, float y1, float z1)
{
  const float p[6] = {x0, y0, z0, x1, y1, z1};
  return new QOR3DLineGP(p, 2, 1, 0);
}

// One model object in the interactive set, with a root bag; custom representations are added under it.
class Scene
{
public:
  explicit Scene(QORISO* iso) : _ISO(iso), _Model(new QORModelForRep3D), _Bag(QOR3DBagRep::CreateRep())
  {
    _Model->SetRep(_Bag);
    _ISO->AddElement(_Model);
  }
  ~Scene()
  {
    _ISO->RemoveElement(_Model);
    _Model->Release();
  }
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  QOR3DBagRep* Bag() const { return _Bag; }
  QOR3DCustomRep* Add(QORGraphicPrimitive* gp, const QORGraphicAttributeSet& set, QOR3DBagRep* under = nullptr)
  {
    QOR3DCustomRep* rep = QOR3DCustomRep::CreateRep();
    rep->AddGP(gp, set);
    (under ? under : _Bag)->AddChild(rep);
    return rep;
  }

private:
  QORISO* _ISO;
  QORModelForRep3D* _Model;
  QOR3DBagRep* _Bag; // owned by the model
};

// Where a model point lands on the session's support.
inline void ScreenOf(QORViewer* viewer, const QORMathPoint& p, double& x, double& y)
{
  double d;
  ASSERT_EQ(S_OK, viewer->GetMain3DViewpoint()->Project(p, viewer->GetSupport().GetWidth(),
                                                        viewer->GetSupport().GetHeight(), x, y, d));
}
} // namespace visutest

#endif
