#include "QORSurfacicManipulator.h"

#include "session/QORSession.h"
#include "visu/QORGraphics.h"
#include "visu/QORReps.h"
#include "visu/QORViewer.h"

#include <cmath>

const unsigned int QORSurfacicManipulator::DISTANCE_DEFAULT_COLOR = 248;
const unsigned int QORSurfacicManipulator::DISTANCE_DEFAULT_THICKNESS = 1;
const unsigned int QORSurfacicManipulator::DISTANCE_DEFAULT_LINESTYLE = 6;

namespace
{
const unsigned int SelectionPriorityMask = 0xF00u;
const unsigned int BaseSelectionPriority = 4u;

void ShowReps(int count, QOR3DRep* const* reps, unsigned char hide)
{
  for (int i = 0; i < count; i++)
  {
    if (!reps[i]) continue;
    reps[i]->SetNoShowMode(hide, 0);
    reps[i]->SetNoShowFlag(hide);
  }
}

void PickReps(int count, QOR3DRep* const* reps, unsigned char noPick)
{
  for (int i = 0; i < count; i++)
    if (reps[i]) reps[i]->SetNoPickMode(noPick);
}
}

long QORSurfacicManipulator::SetColor(QORSurfacicColor color)
{
  // Shown at the next update of the manipulator, so that a colour and other changes redraw once.
  _Color = color;
  return S_OK;
}

long QORSurfacicManipulator::GetColor(QORSurfacicColor& color)
{
  color = _Color;
  return S_OK;
}

long QORSurfacicManipulator::SetShowMode(unsigned char mode)
{
  if (mode == _ShowMode) return S_OK;
  _ShowMode = mode;
  unsigned char hide = mode == 0 ? 1 : 0;
  ShowReps(_NbManip, _ManipReps, hide);
  ShowReps(_NbRep, _Reps, hide);
  if (_ISO) _ISO->UpdateElement(_ModelForRep, 0);
  return S_OK;
}

long QORSurfacicManipulator::SetPickMode(unsigned char mode)
{
  if (mode == _PickMode) return S_OK;
  _PickMode = mode;
  unsigned char noPick = mode == 0 ? 1 : 0;
  PickReps(_NbManip, _ManipReps, noPick);
  PickReps(_NbRep, _Reps, noPick);
  if (_ISO) _ISO->UpdateElement(_ModelForRep, 0);
  return S_OK;
}

long QORSurfacicManipulator::SetScaleValue(double value)
{
  // Every length of the picture is multiplied by the scale: a NaN or an infinity would be drawn as such.
  if (!std::isfinite(value)) return E_FAIL;
  _ScaleValue = value;
  if (!_ModelForRep) return S_OK;
  UpdateDisplay();
  UpdateManipulators();
  return S_OK;
}

long QORSurfacicManipulator::SetOffsetValue(double value)
{
  if (!std::isfinite(value)) return E_FAIL;
  _OffsetValue = value;
  if (!_ModelForRep) return S_OK;
  UpdateDisplay();
  UpdateManipulators();
  return S_OK;
}

void QORSurfacicManipulator::UpdateDisplay()
{
  // Without its model object (detached) a manipulator has nowhere to put representations: a rebuild would only
  // make ones that nobody owns.
  if (!_ModelForRep) return;
  UpdateReps();
  SetSelectionPriority(_NbManip, _ManipReps);
  if (_ISO) _ISO->UpdateElement(_ModelForRep, 0);
  UpdateContextMenus();
}

const QORMathTransformation& QORSurfacicManipulator::GetModelMatrix() const { return _ModelMatrix; }

const QORMathTransformation& QORSurfacicManipulator::GetInverseModelMatrix() const { return _InverseModelMatrix; }

unsigned char QORSurfacicManipulator::ModelMatrixIsIdentity() const { return _ModelMatrixIsIdentity; }

QORViewer* QORSurfacicManipulator::GetCurrentViewer()
{
  QORFrmLayout* layout = QORFrmLayout::GetCurrentLayout();
  if (!layout) return nullptr;
  QORFrmWindow* window = layout->GetCurrentWindow();
  if (!window) return nullptr;
  return window->GetViewer();
}

unsigned char QORSurfacicManipulator::ZeroLength(const QORMathVector& vector)
{
  double x = vector.GetX(), y = vector.GetY(), z = vector.GetZ();
  // A vector with a NaN or infinite component has no usable direction either; callers that refuse a null
  // vector thereby refuse it too instead of carrying it into the drawing. The components are tested, not the
  // squared length: a long but finite vector whose square overflows is a perfectly good direction.
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return 1;
  double squared = x * x + y * y + z * z;
  return squared <= QORGetDefaultTolerance().GetEpsgForLengthTest() ? 1 : 0;
}

QORSurfacicManipulator::RepDisplay& QORSurfacicManipulator::GetRepDisplay() { return _RepDisplay; }

// Handles drawn at the platform's ordinary priority are raised so that they win the pick over the geometry
// behind them; a representation that chose its own priority keeps it.
void QORSurfacicManipulator::SetSelectionPriority(int count, QOR3DRep* const* const reps)
{
  if (!reps) return;
  for (int i = 0; i < count; i++)
  {
    QOR3DRep* rep = reps[i];
    if (!rep || !rep->IsAKindOf(QOR3DCustomRep::ClassName())) continue;
    QOR3DCustomRep* custom = static_cast<QOR3DCustomRep*>(rep);
    custom->SetInheritanceMode((custom->GetInheritanceMode() & 0x7EFFFFu) | 0x10000u);

    QORGraphicAttributeSet set(0xFD040400u, 0x000000FFu);
    custom->GetGraphicAttributeSet(0, set);
    unsigned int flags = set.GetFlags();
    if (((flags & SelectionPriorityMask) >> 8) != BaseSelectionPriority) continue;
    set.SetFlags((flags & ~0x600u) | 0x900u);
    custom->SetGraphicAttributeSet(0, set);
  }
}
