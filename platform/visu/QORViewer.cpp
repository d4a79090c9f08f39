#include "visu/QORViewer.h"
#include "visu/QORRender.h"
#include "visu/QORPickRender.h"
#include "visu/QORLabelLayout.h"
#include "visu/QORReps.h"
#include "session/QORSession.h"
#include "animation/QORAnimation.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

QOR_DEFINE_METACLASS(QORViewer, QORCommand, "QORNull", QOR_HOST_LIBRARY)
QOR_DEFINE_METACLASS(QORVizViewer, QORCommand, "QORNull", QOR_HOST_LIBRARY)

namespace
{
QORViewer* s_CurrentViewer = nullptr;
}

QORViewer::QORViewer(QORCommand* father, const QORString& name, int width, int height)
  : QORCommand(father, name),
    _Viewpoint(new QOR3DViewpoint),
    _Support(width, height),
    _CallbackManager(new QORCallbackManager),
    _VizViewer(nullptr),
    _ISO(nullptr),
    _PartModel(nullptr),
    _PickRender(nullptr),
    _Culling(nullptr)
{
  _VizViewer = new QORVizViewer(this, "VizViewer");
}

QORViewer::~QORViewer()
{
  if (s_CurrentViewer == this) s_CurrentViewer = nullptr;
  SetVizViewer(nullptr);
  delete _PickRender;
  _CallbackManager->Release();
  _Viewpoint->Release();
}

QORViewer* QORViewer::GetCurrentViewer() { return s_CurrentViewer; }
void QORViewer::SetCurrentViewer(QORViewer* viewer) { s_CurrentViewer = viewer; }

const char* QORViewer::VIEWER_END_VIEWPOINT_MANIPULATION() { return "QORViewer_EndViewpointManipulation"; }

float QORViewer::GetMMInSupportUnit() const { return 25.4f / _Support.GetDotsPerInch(); }

void QORViewer::SetVizViewer(QORVizViewer* viz)
{
  if (viz == _VizViewer) return;
  QORVizViewer* old = _VizViewer;
  _VizViewer = viz;
  if (old) old->Release();
}

void QORViewer::AddDecoration(QORViewerDecoration* d)
{
  if (d && std::find(_Decorations.begin(), _Decorations.end(), d) == _Decorations.end()) _Decorations.push_back(d);
}

void QORViewer::RemoveDecoration(QORViewerDecoration* d)
{
  auto it = std::find(_Decorations.begin(), _Decorations.end(), d);
  if (it != _Decorations.end()) _Decorations.erase(it);
}

void QORViewer::PrepareRender(QORRender& render) const
{
  // One screen unit is one millimetre at the support's dots per inch times its display scale.
  render.SetMillimetresPerPixel(25.4 /
                                (static_cast<double>(_Support.GetDotsPerInch()) * _Support.GetDisplayScaleFactor()));
  // Text follows the same factor, or labels would shrink beside the arrows on a dense display.
  render.SetDisplayScaleFactor(_Support.GetDisplayScaleFactor());
}

namespace
{
// The representation's class tells bags and custom representations apart: the exact classes are told by their
// type alone, so that a traversal of thousands of representations pays one comparison each; subclasses (if a host
// makes any) still go through the cast.
template <class Rep>
Rep* RepAs(QOR3DRep* rep)
{
  if (typeid(*rep) == typeid(Rep)) return static_cast<Rep*>(rep);
  return dynamic_cast<Rep*>(rep);
}
} // namespace

QORViewer::ChildrenInReach QORViewer::ChildrenNearCursor(QOR3DBagRep& bag) const
{
  // Only custom representations are known by their sphere; a sphere that is empty or not finite bounds nothing.
  const QOR3DBoundingSphere* all = bag.GetPickableChildrenSphere();
  if (!all || all->IsEmpty()) return AllChildren;
  if (!_Culling->MayHit(*all, &bag.GetChildrenSphereImage())) return NoChild;
  // A label's sphere reaches much farther than its arrow's and handles': when the rest cannot reach the cursor, only
  // the label is looked at.
  if (bag.GetWidestChildCount() == 0) return AllChildren;
  const QOR3DBoundingSphere& besides = bag.GetSphereBesidesWidest();
  return besides.IsEmpty() || !_Culling->MayHit(besides, &bag.GetBesidesWidestImage()) ? WidestChildren : AllChildren;
}

void QORViewer::DrawRep(QORRender& render, QOR3DRep* rep)
{
  if (!rep || rep->IsHidden()) return;
  if (render.IsPicking() && !rep->IsPickable()) return;
  QOR3DCustomRep* custom = typeid(*rep) == typeid(QOR3DCustomRep) ? static_cast<QOR3DCustomRep*>(rep) : nullptr;
  if (!custom)
  {
    if (QOR3DBagRep* bag = RepAs<QOR3DBagRep>(rep))
    {
      const unsigned char hasMatrix = bag->HasMatrix();
      if (hasMatrix) render.PushMatrix(bag->GetMatrix());
      // A bag whose children all have a bounding sphere is skipped at once when the spheres together cannot reach
      // the cursor: a manipulator far from it costs one test, not one per piece.
      const ChildrenInReach reach =
        _Culling == &render && (_Spared.empty() || !IsSpared(bag)) ? ChildrenNearCursor(*bag) : AllChildren;
      if (_Recording) _Path.push_back(bag);
      if (reach == WidestChildren)
        for (int i = 0, n = bag->GetWidestChildCount(); i < n; ++i) DrawRep(render, bag->GetWidestChild(i));
      else if (reach == AllChildren)
        for (int i = 0; i < bag->GetChildCount(); ++i) DrawRep(render, bag->GetChild(i));
      if (_Recording) _Path.pop_back();
      if (hasMatrix) render.PopMatrix();
      return;
    }
    custom = dynamic_cast<QOR3DCustomRep*>(rep);
  }
  if (!custom) return;
  // A pick skips what cannot come near the cursor, so that its cost follows what is under it, not the scene.
  if (_Culling == &render && (_Spared.empty() || !IsSpared(custom)) &&
      !_Culling->MayHit(custom->GetBoundingSphere(), &custom->GetSphereImage()))
    return;
  render.SetCurrentRep(custom);
  // A representation whose inheritance mode carries bit 16 gives its first primitive's selection priority to all
  // of its primitives, so that every part of a handle wins the pick alike.
  int repPriority = -1;
  QORGraphicAttributeSet set;
  if ((custom->GetInheritanceMode() & 0x10000u) && custom->GetGraphicAttributeSet(0, set) == S_OK)
    repPriority = static_cast<int>(set.GetSelectionPriority());
  render.SetRepSelectionPriority(repPriority);
  const size_t moved = _Recording ? _Labels.GetMovedCount() : 0;
  for (int i = 0; i < custom->GetGPCount(); ++i)
  {
    QORGraphicPrimitive* gp = custom->GetGP(i);
    if (!gp || custom->GetGraphicAttributeSet(i, set) != S_OK) continue;
    render.SetCurrentAttribute(set);
    gp->Draw(render, _Viewpoint);
  }
  // A pick under a text moved far from this representation's sphere must reach it through every bag on the way.
  if (_Recording && _Labels.GetMovedCount() != moved)
  {
    const Holders h{static_cast<int>(_FrameHolders.size()), static_cast<int>(_Path.size()) + 1};
    _FrameHolders.push_back(custom);
    _FrameHolders.insert(_FrameHolders.end(), _Path.begin(), _Path.end());
    _FrameMovedHolders.resize(_Labels.GetMovedCount(), h);
  }
  render.SetRepSelectionPriority(-1);
  render.SetCurrentRep(nullptr);
}

void QORViewer::DrawISO(QORRender& render)
{
  QORISO* iso = _ISO;
  if (!iso)
  {
    QORFrmEditor* editor = QORFrmEditor::GetCurrentEditor();
    iso = editor ? editor->GetISO() : nullptr;
  }
  if (!iso) return;
  // A pick run from inside a frame (a primitive's draw calling back) lays its texts out on its own, from the moves
  // last drawn.
  QORLabelLayout nested;
  QORLabelLayout* labels = &_Labels;
  if (_Labels.IsInFrame())
  {
    nested.CopyDrawnFrom(_Labels);
    labels = &nested;
  }
  QORLabelLayout* lent = render.GetLabelLayout();
  const unsigned char outerRecording = _Recording;
  _Recording = labels == &_Labels && !render.IsPicking();
  if (_Recording)
  {
    _FrameHolders.clear();
    _FrameMovedHolders.clear();
    _Path.clear();
  }
  labels->BeginFrame(render.IsPicking());
  render.SetLabelLayout(labels);
  for (int i = 0; i < iso->GetElementCount(); ++i)
  {
    QORBaseUnknown* element = iso->GetElement(i);
    QORModelForRep3D* model = !element                                       ? nullptr
                              : typeid(*element) == typeid(QORModelForRep3D) ? static_cast<QORModelForRep3D*>(element)
                                                                             : dynamic_cast<QORModelForRep3D*>(element);
    QORRep* rep = model ? model->GiveRep() : nullptr;
    if (!rep) continue;
    const std::type_info& type = typeid(*rep);
    DrawRep(render, (type == typeid(QOR3DBagRep) || type == typeid(QOR3DCustomRep)) ? static_cast<QOR3DRep*>(rep)
                                                                                    : dynamic_cast<QOR3DRep*>(rep));
  }
  render.SetLabelLayout(lent);
  labels->EndFrame();
  if (_Recording)
  {
    _DrawnHolders.swap(_FrameHolders);
    _DrawnMovedHolders.swap(_FrameMovedHolders);
    // As large as the lists just made, so that a steady frame does not grow them.
    if (_FrameHolders.capacity() < _DrawnHolders.size()) _FrameHolders.reserve(_DrawnHolders.size());
    if (_FrameMovedHolders.capacity() < _DrawnMovedHolders.size())
      _FrameMovedHolders.reserve(_DrawnMovedHolders.size());
  }
  _Recording = outerRecording;
  if (!render.IsPicking()) iso->TakeUpdateCount();
}

void QORViewer::Draw(QORRender& render)
{
  PrepareRender(render);
  render.BeginFrame();
  render.SetLayer(QORRender::ModelLayer);
  if (_PartModel && !render.IsPicking()) _PartModel->DrawDecoration(render);
  render.SetLayer(QORRender::InteractiveLayer);
  DrawISO(render);
  render.SetLayer(QORRender::DecorationLayer);
  if (!render.IsPicking())
  {
    // A decoration may remove itself while drawing (a ruler ending): walk by index.
    for (size_t i = 0; i < _Decorations.size(); ++i)
    {
      QORViewerDecoration* d = _Decorations[i];
      d->DrawDecoration(render);
      if (i < _Decorations.size() && _Decorations[i] != d) --i;
    }
    if (_VizViewer) _VizViewer->DrawViews(render);
  }
  render.Flush();
}

QOR3DRep* QORViewer::Pick(float x, float y, float aperture, double* depth)
{
  if (depth) *depth = 0.0;
  if (!std::isfinite(x) || !std::isfinite(y)) return nullptr;
  // Every hover picks: the render is kept from one pick to the next. A pick started from inside this one (a
  // primitive's draw calling back) finds it lent out and makes its own.
  QORPickRender* pick = _PickRender;
  _PickRender = nullptr;
  if (pick) pick->Aim(_Viewpoint, _Support.GetWidth(), _Support.GetHeight(), x, y, aperture);
  else pick = new QORPickRender(_Viewpoint, _Support.GetWidth(), _Support.GetHeight(), x, y, aperture);
  PrepareRender(*pick);
  QORPickRender* outerCulling = _Culling;
  _Culling = pick;
  // The layout may have moved a text farther from its anchor than its representation's sphere reaches: the texts
  // drawn moved near the cursor keep their representations (and the bags that held them) from being culled, so
  // that each label is found where the last frame showed it. A pick inside a pick keeps the outer one's list.
  std::vector<const QOR3DRep*> outerSpared;
  if (outerCulling) outerSpared.swap(_Spared);
  const double within = std::isfinite(aperture) && aperture >= 0.f ? aperture : 4.0;
  _Labels.FindMovedNear(x, y, within + QORPickRender::CullingMarginMM / pick->GetMillimetresPerPixel(), _MovedNear);
  for (int moved : _MovedNear)
  {
    if (moved >= static_cast<int>(_DrawnMovedHolders.size())) continue;
    const Holders& h = _DrawnMovedHolders[static_cast<size_t>(moved)];
    for (int i = h.Start; i < h.Start + h.Count; ++i)
      if (!IsSpared(_DrawnHolders[static_cast<size_t>(i)])) _Spared.push_back(_DrawnHolders[static_cast<size_t>(i)]);
  }
  DrawISO(*pick);
  _Spared.clear();
  if (outerCulling) outerSpared.swap(_Spared);
  _Culling = outerCulling;
  QOR3DRep* picked = nullptr;
  if (const QORPickRender::Hit* best = pick->GetBest())
  {
    picked = best->Rep;
    if (depth) *depth = best->Depth;
  }
  if (_PickRender) delete pick;
  else _PickRender = pick;
  return picked;
}

long QORViewer::Zoom(double factor, unsigned char* clamped)
{
  long rc = _Viewpoint->Zoom(factor, clamped);
  if (rc == S_OK) EndViewpointManipulation();
  return rc;
}

long QORViewer::ZoomAt(double factor, double x, double y, unsigned char* clamped)
{
  long rc = _Viewpoint->ZoomAt(factor, x, y, _Support.GetWidth(), _Support.GetHeight(), clamped);
  if (rc == S_OK) EndViewpointManipulation();
  return rc;
}

long QORViewer::Turntable(double yawRadians, double pitchRadians, unsigned char* clamped)
{
  long rc = _Viewpoint->Turntable(yawRadians, pitchRadians, clamped);
  if (rc == S_OK) EndViewpointManipulation();
  return rc;
}

long QORViewer::SetProjectionKeepingSize(int type)
{
  long rc = _Viewpoint->SetProjectionKeepingSize(type);
  if (rc == S_OK) EndViewpointManipulation();
  return rc;
}

long QORViewer::FitAll(const QORMathPoint& center, double radius, unsigned char* clamped)
{
  long rc = _Viewpoint->FitAll(center, radius, _Support.GetWidth(), _Support.GetHeight(), clamped);
  if (rc == S_OK) EndViewpointManipulation();
  return rc;
}

long QORViewer::SetStandardView(int view)
{
  long rc = _Viewpoint->SetStandardView(view);
  if (rc == S_OK) EndViewpointManipulation();
  return rc;
}

long QORViewer::Pan(double dxPixels, double dyPixels)
{
  long rc = _Viewpoint->Pan(dxPixels, dyPixels, _Support.GetWidth(), _Support.GetHeight());
  if (rc == S_OK) EndViewpointManipulation();
  return rc;
}

long QORViewer::Orbit(double yawRadians, double pitchRadians)
{
  long rc = _Viewpoint->Orbit(yawRadians, pitchRadians);
  if (rc == S_OK) EndViewpointManipulation();
  return rc;
}

void QORViewer::EndViewpointManipulation()
{
  // The viewer stays alive while its subscribers run, even if one of them drops the last other reference.
  AddRef();
  _CallbackManager->DispatchCallbacks(VIEWER_END_VIEWPOINT_MANIPULATION(), nullptr);
  Release();
}

// ---------------------------------------------------------------------------------------------------------------

namespace
{
// Never destroyed: a module loader that outlives the other statics still asks it at the end of the process.
std::vector<QORVizViewer*>& LiveVizViewers()
{
  static std::vector<QORVizViewer*>* viewers = new std::vector<QORVizViewer*>;
  return *viewers;
}
} // namespace

QORVizViewer::QORVizViewer(QORCommand* father, const QORString& name)
  : QORCommand(father, name), _MouseX(0.f), _MouseY(0.f), _MouseKnown(0), _Clock(0.0)
{
  LiveVizViewers().push_back(this);
}

const std::vector<QORVizViewer*>& QORVizViewer::GetLiveViewers() { return LiveVizViewers(); }

QORVizViewer::~QORVizViewer()
{
  std::vector<QORVizViewer*>& live = LiveVizViewers();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
  for (QORDrawView* v : _DrawViews) v->_Viz = nullptr;
  _DrawViews.clear();
  // An animation that is dropped is ended first, so that what it started goes away with it.
  std::vector<QORVisuAnimation*> animations;
  animations.swap(_Animations);
  for (QORVisuAnimation* a : animations)
    if (!a->IsRemoveNeeded()) a->End();
  for (QORVisuAnimation* a : animations) delete a;
  for (QORDrawView* v : _DrawViews) v->_Viz = nullptr;
}

long QORVizViewer::AddAnimation(QORVisuAnimationWeakRef* animation)
{
  QORVisuAnimation* a = animation ? animation->GetAnimation() : nullptr;
  if (!a) return E_FAIL;
  if (std::find(_Animations.begin(), _Animations.end(), a) != _Animations.end()) return S_OK;
  _Animations.push_back(a);
  a->Start();
  return S_OK;
}

void QORVizViewer::WakeAnimations(double timeSeconds)
{
  if (!std::isfinite(timeSeconds)) return;
  // A wake-up may end what owns this viewer (a manipulator going away drops the session's last reference): the
  // tick finishes first.
  QORScopedRef<QORVizViewer> keep(this);
  _Clock = timeSeconds;
  // Animations added by a wake-up are woken from the next tick on.
  const size_t count = _Animations.size();
  for (size_t i = 0; i < count && i < _Animations.size(); ++i)
  {
    QORVisuAnimation* a = _Animations[i];
    if (!a->IsRemoveNeeded()) a->WakeUp(timeSeconds);
  }
  DropEndedAnimations();
}

int QORVizViewer::DropEndedAnimations()
{
  // Deleting an animation may drop the last reference to this viewer: the sweep finishes first.
  QORScopedRef<QORVizViewer> keep(this);
  int dropped = 0;
  for (size_t i = 0; i < _Animations.size();)
  {
    QORVisuAnimation* a = _Animations[i];
    if (a->IsRemoveNeeded())
    {
      _Animations.erase(_Animations.begin() + static_cast<long>(i));
      delete a;
      dropped++;
    }
    else ++i;
  }
  return dropped;
}

void QORVizViewer::AdvanceClock(double seconds)
{
  if (!std::isfinite(seconds) || seconds < 0.0) return;
  WakeAnimations(_Clock + seconds);
}

void QORVizViewer::AddDrawView(QORDrawView* view)
{
  if (view && std::find(_DrawViews.begin(), _DrawViews.end(), view) == _DrawViews.end()) _DrawViews.push_back(view);
}

void QORVizViewer::RemoveDrawView(QORDrawView* view)
{
  auto it = std::find(_DrawViews.begin(), _DrawViews.end(), view);
  if (it != _DrawViews.end()) _DrawViews.erase(it);
}

void QORVizViewer::DrawViews(QORRender& render)
{
  _PaintList.assign(_DrawViews.begin(), _DrawViews.end());
  for (QORDrawView* v : _PaintList)
  {
    // A view that left during this paint (its destruction was requested) is not painted any more.
    if (std::find(_DrawViews.begin(), _DrawViews.end(), v) != _DrawViews.end()) v->Paint(render);
  }
  _PaintList.clear();
}

void QORVizViewer::MouseLeft()
{
  _MouseKnown = 0;
  _PaintList.assign(_DrawViews.begin(), _DrawViews.end());
  for (QORDrawView* v : _PaintList)
    if (std::find(_DrawViews.begin(), _DrawViews.end(), v) != _DrawViews.end()) v->OnLeave();
  _PaintList.clear();
}
