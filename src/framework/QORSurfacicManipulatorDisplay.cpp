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

// Show and pick modes reach every representation of the manipulator, handles and drawings alike, and the editor
// then redraws its model object once. apply gets each representation and whether the mode turns it off.
template <class Apply>
long ChangeMode(unsigned char& current, unsigned char mode, int nbManip, QOR3DRep* const* manipReps, int nbRep,
                QOR3DRep* const* reps, QORISO* iso, QORModelForRep3D* model, Apply apply)
{
  if (mode == current) return S_OK;
  current = mode;
  const unsigned char off = mode == 0 ? 1 : 0;
  for (int i = 0; i < nbManip; i++)
    if (manipReps[i]) apply(manipReps[i], off);
  for (int i = 0; i < nbRep; i++)
    if (reps[i]) apply(reps[i], off);
  if (iso) iso->UpdateElement(model, 0);
  return S_OK;
}

// Every length of the picture is multiplied by the scale or moved by the offset: a NaN or an infinity would be
// drawn as such. A detached manipulator only keeps the value for its next display.
template <class Redraw>
long SetLengthFactor(double& field, double value, const QORModelForRep3D* model, Redraw redraw)
{
  if (!std::isfinite(value)) return E_FAIL;
  field = value;
  if (model) redraw();
  return S_OK;
}
} // namespace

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
  return ChangeMode(_ShowMode, mode, _NbManip, _ManipReps, _NbRep, _Reps, LiveISO(), _ModelForRep,
                    [](QOR3DRep* rep, unsigned char hide) {
                      rep->SetNoShowMode(hide, 0);
                      rep->SetNoShowFlag(hide);
                    });
}

long QORSurfacicManipulator::SetPickMode(unsigned char mode)
{
  return ChangeMode(_PickMode, mode, _NbManip, _ManipReps, _NbRep, _Reps, LiveISO(), _ModelForRep,
                    [](QOR3DRep* rep, unsigned char noPick) { rep->SetNoPickMode(noPick); });
}

long QORSurfacicManipulator::SetScaleValue(double value)
{
  return SetLengthFactor(_ScaleValue, value, _ModelForRep, [this] {
    UpdateDisplay();
    UpdateManipulators();
  });
}

long QORSurfacicManipulator::SetOffsetValue(double value)
{
  return SetLengthFactor(_OffsetValue, value, _ModelForRep, [this] {
    UpdateDisplay();
    UpdateManipulators();
  });
}

void QORSurfacicManipulator::UpdateDisplay()
{
  // Without its model object (detached) a manipulator has nowhere to put representations: a rebuild would only
  // make ones that nobody owns.
  if (!_ModelForRep) return;
  UpdateReps();
  SetSelectionPriority(_NbManip, _ManipReps);
  if (QORISO* iso = LiveISO()) iso->UpdateElement(_ModelForRep, 0);
  UpdateContextMenus();
}

const QORMathTransformation& QORSurfacicManipulator::GetModelMatrix() const { return _ModelMatrix; }

const QORMathTransformation& QORSurfacicManipulator::GetInverseModelMatrix() const { return _InverseModelMatrix; }

unsigned char QORSurfacicManipulator::ModelMatrixIsIdentity() const { return _ModelMatrixIsIdentity; }

const QOR4x4Matrix* QORSurfacicManipulator::GetDrawMatrix() const
{
  return _ModelMatrixIsIdentity ? nullptr : &_DrawMatrix;
}

QORViewer* QORSurfacicManipulator::GetCurrentViewer() { return QORFrmLayout::GetCurrentWindowViewer(); }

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
    if (!rep || !rep->IsAKindOf(QOR3DCustomRep::MetaObject())) continue;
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
