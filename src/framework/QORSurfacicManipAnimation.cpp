#include "QORSurfacicManipAnimation.h"

#include "QORSurfacicManipulatorsExport.h"
#include "visu/QORViewer.h"

#include <algorithm>
#include <cmath>

namespace
{
const double CycleSeconds = 2.0;
// The first cycle waits before it shows anything, so that a cursor merely passing over a handle shows nothing;
// a cursor that stops on a handle sees its frames promptly.
const double FirstCycleDelay = 0.3;
// Beside the cursor, in pixels at a display scale factor of 1.
const float ToolTipOffsetX = 15.f;
// The frames' larger side as drawn, in pixels at a display scale factor of 1: readable beside the cursor, whatever
// the size of the pictures.
const float ToolTipSide = 32.f;

// The display scale factor of the viewer the tooltip joined (its father's father); 1 when there is none.
float DisplayScaleOf(const QORCommand* tip)
{
  const QORCommand* viz = tip ? tip->GetFather() : nullptr;
  const QORCommand* viewer = viz ? viz->GetFather() : nullptr;
  if (!viewer || !viewer->IsAKindOf(QORViewer::MetaObject())) return 1.f;
  const float factor = static_cast<const QORViewer*>(viewer)->GetSupport().GetDisplayScaleFactor();
  return (std::isfinite(factor) && factor > 0.f) ? factor : 1.f;
}
} // namespace

QORSurfacicManipAnimation::QORSurfacicManipAnimation(QORVizViewer* tipFather, int nbFrames)
  : QORVisuAnimation(CycleSeconds, 1, 1, 0.0, 1),
    _TipFather(tipFather),
    _Frames(nullptr),
    _NbFrames(nbFrames > 0 ? nbFrames : 0),
    _ToolTip(nullptr)
{
  InitAnimation(CycleSeconds, 1, 1, FirstCycleDelay);
}

QORSurfacicManipAnimation::~QORSurfacicManipAnimation()
{
  _TipFather = nullptr;
  Clear();
}

QORBaseUnknown* QORSurfacicManipAnimation::CreateItself() { return nullptr; }

void QORSurfacicManipAnimation::ReleaseFrames()
{
  if (!_Frames) return;
  for (int i = 0; i < _NbFrames; i++)
    if (_Frames[i]) _Frames[i]->Release();
  delete[] _Frames;
  _Frames = nullptr;
}

void QORSurfacicManipAnimation::EndToolTip()
{
  if (!_ToolTip) return;
  QORSurfacicManipToolTip* tip = _ToolTip;
  _ToolTip = nullptr;
  tip->RequestDelayedDestruction();
}

void QORSurfacicManipAnimation::Clear()
{
  ReleaseFrames();
  EndToolTip();
}

int QORSurfacicManipAnimation::SetFrames(QORPixelImage** images)
{
  Clear();
  if (!images) return 0;
  // The frames are shared, not copied: a hover costs a reference per frame whatever the pictures' size, and
  // the images, which nobody changes, stay alive for as long as the animation shows them.
  _Frames = new QORPixelImage*[static_cast<size_t>(_NbFrames)]();
  for (int i = 0; i < _NbFrames; i++)
  {
    _Frames[i] = images[i];
    if (_Frames[i]) _Frames[i]->AddRef();
  }
  return 0;
}

QORPixelImage* QORSurfacicManipAnimation::GetFrame(int index) const
{
  if (!_Frames || index < 0 || index >= _NbFrames) return nullptr;
  return _Frames[index];
}

void QORSurfacicManipAnimation::Start()
{
  if (!_ToolTip) _ToolTip = new QORSurfacicManipToolTip(_TipFather, "ManiToolTip");
  QORVisuAnimation::Start();
}

void QORSurfacicManipAnimation::End()
{
  EndToolTip();
  // An ended animation shows nothing again, but the viewer drops it only at its next tick: a host whose clock
  // stands still would otherwise keep every ended hover's frames.
  ReleaseFrames();
  QORVisuAnimation::End();
}

void QORSurfacicManipAnimation::UpdateAnimation()
{
  if (!_ToolTip || !_Frames) return;
  float progress = GetProgressPrevision();
  if (progress == 0.f)
  {
    // The cycle ran out: loop, without the first cycle's delay.
    InitAnimation(CycleSeconds, 1, 1, 0.0);
    Start();
    return;
  }
  if (_NbFrames == 0) return;
  // Integer division on purpose: with three frames the bands end at 99 and the last percent shows nothing.
  float step = static_cast<float>(100 / _NbFrames);
  QORPixelImage* shown = nullptr;
  for (int k = 0; k < _NbFrames; k++)
  {
    if (progress > static_cast<float>(k) * step && progress < static_cast<float>(k + 1) * step) shown = _Frames[k];
    _ToolTip->SetImage(shown);
  }
}

QOR_DEFINE_METACLASS(QORSurfacicManipToolTip, QORDrawView, "QORNull", QOR_SURFACIC_LIBRARY)

QORSurfacicManipToolTip::QORSurfacicManipToolTip(QORCommand* father, const QORString& name)
  : QORDrawView(father, name, 0), _Image(nullptr)
{
}

QORSurfacicManipToolTip::~QORSurfacicManipToolTip()
{
  if (_Image)
  {
    _Image->Release();
    _Image = nullptr;
  }
}

long QORSurfacicManipToolTip::SetImage(QORPixelImage* image)
{
  // Taken first: the new image may be the one already shown.
  if (image) image->AddRef();
  if (_Image)
  {
    _Image->Release();
    _Image = nullptr;
  }
  if (!image) return E_FAIL;
  _Image = image;
  return S_OK;
}

void QORSurfacicManipToolTip::Draw()
{
  if (!_Image) return;
  float x = 0.f, y = 0.f;
  if (!GetMousePosition(x, y))
  {
    x = 0.f;
    y = 0.f;
  }
  const int side = std::max(_Image->GetWidth(), _Image->GetHeight());
  if (side <= 0) return;
  const float factor = DisplayScaleOf(this);
  DrawImage(static_cast<float>(static_cast<double>(x) + ToolTipOffsetX * factor), y, _Image,
            ToolTipSide * factor / static_cast<float>(side));
}

void QORSurfacicManipToolTip::OnLeave()
{
  SetVisibility(0);
  QORDrawView::OnLeave();
}

void QORSurfacicManipToolTip::RequestDelayedDestruction()
{
  if (_Image)
  {
    _Image->Release();
    _Image = nullptr;
  }
  QORDrawView::RequestDelayedDestruction();
}
