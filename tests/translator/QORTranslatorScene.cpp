/*
 * Gives translator tests a fixed view, a translator bound to fresh parameters, and two ways to
 * drive it. Tests call Make first, then either find a handle's pixel with FindPixelOf and move the
 * mouse, or skip picking and place the handle exactly with SendAt. Points are passed in model
 * coordinates and go through the editor's model matrix before they reach the view or a handle.
 * Drawing is checked by recording a frame and filtering its calls by representation.
 */
#include "translator/QORTranslatorScene.h"

#include "visu/QORViewer.h"
#include "visu/QORViewpoint.h"
#include <cmath>

void QORTranslatorScene::SetUp()
{
  QORHostFixture::SetUp();
  QOR3DViewpoint* viewpoint = Viewpoint();
  ASSERT_NE(viewpoint, nullptr);
  viewpoint->SetProjectionType(QOR3DViewpoint::Parallel);
  // Looking down -Z with +Y up puts model X along screen x, so a horizontal mouse move changes
  // only the X of the dragged point.
  viewpoint->SetCamera(QORMathPoint(0, 0, 100), QORMathVector(0, 0, -1), QORMathVector(0, 1, 0));
  viewpoint->SetParallelHalfHeight(HalfHeight);
  Viewer()->GetSupport().SetSize(Width, Height);
}

void QORTranslatorScene::TearDown()
{
  Destroy();
  QORKnowledgeParm** parms[4] = {&_Length, &_X, &_Y, &_Z};
  // Tests that build several translators release and null these themselves, hence the null check.
  for (QORKnowledgeParm** p : parms)
    if (*p)
    {
      (*p)->Release();
      *p = nullptr;
    }
  QORHostFixture::TearDown();
}

// The parameter pointers are overwritten, so before a second call a test must call Destroy and
// release the old parameters.
QORSurfacicTranslator* QORTranslatorScene::Make(const QORTranslatorOptions& o)
{
  Session().GetEditor().SetModelMatrix(o.ModelMatrix);
  if (o.WithLength)
  {
    _Length = new QORKnowledgeParm("Length", o.LengthKind, o.Length);
    if (o.Step != 0.0) _Length->SetStep(o.Step);
    // Locked before the translator exists, so its constructor meets a parameter that is already
    // locked.
    if (o.LengthLocked) _Length->SetLocked(1);
  }
  if (o.WithCoordinates)
  {
    _X = new QORKnowledgeParm("X", QORKnowledgeParm::Real, o.Direction.GetX());
    _Y = new QORKnowledgeParm("Y", QORKnowledgeParm::Real, o.Direction.GetY());
    _Z = new QORKnowledgeParm("Z", QORKnowledgeParm::Real, o.Direction.GetZ());
  }
  _Translator =
    new QORSurfacicTranslator("Translator", Father(), o.UseLength, o.UseInvert, o.UseAngle3D, QORIUbrParm_var(_Length),
                              QORIUbrParm_var(_X), QORIUbrParm_var(_Y), QORIUbrParm_var(_Z));
  return _Translator;
}

void QORTranslatorScene::Destroy() { Detach(_Translator); }

bool QORTranslatorScene::ScreenOf(const QORMathPoint& model, float& x, float& y) const
{
  const QORMathTransformation matrix = const_cast<QORTranslatorScene*>(this)->Session().GetEditor().GetModelMatrix();
  const QORMathPoint world = matrix.IsIdentity() ? model : matrix * model;
  double px = 0, py = 0, depth = 0;
  if (Viewpoint()->Project(world, Width, Height, px, py, depth) != S_OK) return false;
  x = static_cast<float>(px);
  y = static_cast<float>(py);
  return true;
}

bool QORTranslatorScene::FindPixelOf(QOR3DManipulator* manip, const QORMathPoint& model, float& x, float& y)
{
  float cx = 0, cy = 0;
  if (!manip || !ScreenOf(model, cx, cy))
  {
    ADD_FAILURE() << "no manipulator or no projection";
    return false;
  }
  // Tries square rings outward from the projected point, so the first hit is on the nearest ring.
  for (int radius = 0; radius <= 14; radius++)
    for (int dy = -radius; dy <= radius; dy++)
      for (int dx = -radius; dx <= radius; dx++)
      {
        // Skips pixels inside the ring, already tried at smaller radii: radius 2 picks 16 pixels,
        // not 25.
        if (std::abs(dx) != radius && std::abs(dy) != radius) continue;
        if (Mouse().PickManipulator(cx + dx, cy + dy) == manip)
        {
          x = cx + dx;
          y = cy + dy;
          return true;
        }
      }
  ADD_FAILURE() << "the manipulator is not picked near (" << cx << ", " << cy << ")";
  return false;
}

// 100 is the camera's distance from the plane z = 0.
double QORTranslatorScene::PixelsPerUnit() const { return Viewpoint()->PixelsPerModelUnit(100.0, Height); }

void QORTranslatorScene::SendAt(int slot, const QORMathPoint& model, int phase, int modifiers)
{
  QOR3DManipulator* manip = Probe().Manip(slot);
  ASSERT_NE(manip, nullptr);
  const QORMathTransformation matrix = Session().GetEditor().GetModelMatrix();
  // The position must be set before the notification goes out, as the drag is read from it.
  manip->SetPosition(QORMathAxis(matrix.IsIdentity() ? model : matrix * model));
  QORMouseEvent* event = new QORMouseEvent(0.f, 0.f, modifiers);
  QORNotification* n = nullptr;
  if (phase == 0) n = new QORBeginManipulate(event);
  else if (phase == 1) n = new QORManipulate(event);
  else n = new QOREndManipulate(event);
  event->Release();
  // Holds the manipulator through the call, even if a handler drops other references to it.
  manip->AddRef();
  manip->SendInteraction(n);
  manip->Release();
}

void QORTranslatorScene::Record(QORRecordingRender& render) const { Viewer()->Draw(render); }

bool QORTranslatorScene::AllFinite(const QORRecordingRender& render)
{
  for (const QORRecordedCall& call : render.GetCalls())
  {
    for (float v : call.Points)
      if (!std::isfinite(v)) return false;
    for (float v : call.Normals)
      if (!std::isfinite(v)) return false;
  }
  return true;
}

// The pointers refer into the render's own list, so use them while it lives and before it records
// again.
std::vector<const QORRecordedCall*> QORTranslatorScene::CallsOf(const QORRecordingRender& render, const QOR3DRep* rep)
{
  std::vector<const QORRecordedCall*> out;
  for (const QORRecordedCall& call : render.GetCalls())
    if (call.Rep == rep) out.push_back(&call);
  return out;
}
