/*
 * Turns model positions into pixels and feeds them to a mouse controller, so that a rotator is
 * exercised through real picking and dragging. SetUp provides the session, the camera and the
 * father; Make must follow before any picking or dragging, because it creates both the rotator and
 * the mouse. The pixel finders project a position through the editor's model matrix, then search
 * around it until the mouse picks the wanted manipulator. Drags turn such a pixel about the
 * projected model origin.
 */
#include "rotator/QORRotatorScene.h"

#include "visu/QORRecordingRender.h"

#include <cmath>

void QORRotatorScene::SetUp()
{
  _Session.reset(new QORHostSession(Width, Height));
  // Looking down the rotation axis (model Z), X to the right and Y up: a turn on screen is the same turn in 3D.
  QOR3DViewpoint* viewpoint = Viewer()->GetMain3DViewpoint();
  viewpoint->SetProjectionType(QOR3DViewpoint::Parallel);
  viewpoint->SetCamera(QORMathPoint(0, 0, 200), QORMathVector(0, 0, -1), QORMathVector(0, 1, 0));
  viewpoint->SetParallelHalfHeight(50.0);
  viewpoint->SetTarget(QORMathPoint(0, 0, 0));
  _Father = new QORTestFather();
}

void QORRotatorScene::TearDown()
{
  // The mouse was built on the session's viewer and the rotator on the father, so both go before
  // what they were given; the session goes last.
  _Mouse.reset();
  Destroy();
  if (_Parm)
  {
    _Parm->Release();
    _Parm = nullptr;
  }
  QORValueEntry::ClearProvider();
  QORRulerSettings::SetSnapToTicks(0);
  if (_Father)
  {
    _Father->Release();
    _Father = nullptr;
  }
  QORHostIdle::ProcessDelayedDestructions();
  _Session.reset();
}

QORSurfacicRotator* QORRotatorScene::Make(const QORRotatorOptions& options)
{
  _Session->GetEditor().SetModelMatrix(options.ModelMatrix);
  QORIUbrParm_var parm;
  if (options.WithParm)
  {
    // The old pointer is overwritten without a release: a test that calls Make again must first
    // call Destroy and release _Parm.
    _Parm = new QORKnowledgeParm("Angle", QORKnowledgeParm::Angle, options.Angle);
    if (options.Step != 0.0) _Parm->SetStep(options.Step);
    if (options.ParmLocked) _Parm->SetLocked(1);
    parm = static_cast<QORIUbrParm*>(_Parm);
  }
  _Rotator = new QORSurfacicRotator("Rotator", _Father, options.UseAngle, options.UseInvert, parm);
  _Rotator->SetReferenceAxis(QORMathLine(QORMathPoint(0, 0, 0), QORMathVector(0, 0, 1)), 0);
  _Rotator->SetOriginPosition(QORMathPoint(Radius, 0, 0), 1);
  _Mouse.reset(new QORMouseController(Viewer()));
  return _Rotator;
}

void QORRotatorScene::Destroy()
{
  if (!_Rotator) return;
  _Rotator->RequestDelayedDestruction();
  _Rotator->Release();
  // Cleared so that TearDown can call Destroy again after a test has already done so.
  _Rotator = nullptr;
  QORHostIdle::ProcessDelayedDestructions();
}

bool QORRotatorScene::ScreenOf(const QORMathPoint& local, float& x, float& y) const
{
  const QORMathPoint world = _Session->GetEditor().GetModelMatrix() * local;
  double sx = 0, sy = 0, depth = 0;
  // A failed projection leaves x and y untouched.
  if (Viewer()->GetMain3DViewpoint()->Project(world, Width, Height, sx, sy, depth) != S_OK) return false;
  x = static_cast<float>(sx);
  y = static_cast<float>(sy);
  return std::isfinite(x) && std::isfinite(y);
}

bool QORRotatorScene::FindPixelOf(QOR3DManipulator* manip, const QORMathPoint& local, float& x, float& y) const
{
  if (!manip || !_Mouse) return false;
  float cx = 0, cy = 0;
  if (!ScreenOf(local, cx, cy)) return false;
  // Outwards ring by ring, so that the pixel found is the nearest one to the recorded position.
  for (int r = 0; r <= 30; r++)
    for (int dy = -r; dy <= r; dy++)
      for (int dx = -r; dx <= r; dx++)
      {
        // Tests just the border of the square, as smaller r covered the inside: for r = 2, 16 of
        // the 25 offsets. Distance is the larger of |dx| and |dy|, so (3, 3) comes before (4, 0).
        if (std::abs(dx) != r && std::abs(dy) != r) continue;
        float px = cx + static_cast<float>(dx), py = cy + static_cast<float>(dy);
        if (_Mouse->PickManipulator(px, py) == manip)
        {
          x = px;
          y = py;
          return true;
        }
      }
  return false;
}

bool QORRotatorScene::HandlePixel(float& x, float& y) const
{
  return FindPixelOf(Probe().Manip(0), Probe().HandlePosition(), x, y);
}

bool QORRotatorScene::LabelPixel(float& x, float& y) const
{
  return FindPixelOf(Probe().Manip(2), Probe().LabelPosition(), x, y);
}

bool QORRotatorScene::InvertPixel(float& x, float& y) const
{
  // The invert handle's place is not kept by the rotator; its representation is centred on it.
  QOR3DRep* rep = Probe().ManipRep(1);
  if (!rep) return false;
  return FindPixelOf(Probe().Manip(1), rep->GetBoundingSphere().GetCenter().ToDouble(), x, y);
}

void QORRotatorScene::TurnOnScreen(float x, float y, double degrees, float& tx, float& ty) const
{
  float cx = 0, cy = 0;
  ScreenOf(QORMathPoint(0, 0, 0), cx, cy);
  // Screen y grows downwards: a counterclockwise turn about +Z is clockwise in pixel coordinates.
  const double a = degrees * QORDegreeToRadian;
  // dy is flipped to point up for the rotation and flipped back in ty. With the centre at (400,
  // 300), turning (520, 300) by 90 degrees gives (400, 180), straight above it.
  const double dx = x - cx, dy = -(y - cy);
  tx = static_cast<float>(cx + dx * std::cos(a) - dy * std::sin(a));
  ty = static_cast<float>(cy - (dx * std::sin(a) + dy * std::cos(a)));
}

void QORRotatorScene::DragBy(float x, float y, double degrees, int steps, int modifiers, bool release)
{
  _Mouse->MoveTo(x, y, modifiers);
  _Mouse->Press(x, y, modifiers);
  float tx = x, ty = y;
  for (int i = 1; i <= steps; i++)
  {
    // Computed from the starting pixel, not the previous one, so float rounding does not build up:
    // 30 degrees in 3 steps visits 10, 20 and 30.
    TurnOnScreen(x, y, degrees * i / steps, tx, ty);
    _Mouse->MoveTo(tx, ty, modifiers);
  }
  if (release) _Mouse->Release(tx, ty, modifiers);
}

int QORRotatorScene::RecordFrameAllFinite(bool& allFinite) const
{
  QORRecordingRender render(Viewer()->GetMain3DViewpoint(), Width, Height);
  Viewer()->Draw(render);
  // Stays true for a frame without calls; the returned count tells that case apart.
  allFinite = true;
  for (const QORRecordedCall& call : render.GetCalls())
    for (float v : call.Points)
      if (!std::isfinite(v)) allFinite = false;
  return static_cast<int>(render.GetCalls().size());
}
