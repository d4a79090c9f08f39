#include "animation/QORAnimation.h"
#include "visu/QORViewer.h"
#include "visu/QORRender.h"
#include "dialogs/QORDialogs.h"
#include "base/QORRegularFile.h"

#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <new>

QOR_DEFINE_METACLASS(QORVisuAnimationWeakRef, QORBaseUnknown, "QORNull", QOR_HOST_LIBRARY)
QOR_DEFINE_METACLASS(QORPixelImage, QORBaseUnknown, "QORNull", QOR_HOST_LIBRARY)
QOR_DEFINE_METACLASS(QORDrawView, QORCommand, "QORNull", QOR_HOST_LIBRARY)

// ---------------------------------------------------------------------------------------------------------------
// Animation

namespace
{
// The clock has not ticked since the animation was made.
const double NoTime = -1.0;

inline double Sane(double v, double fallback) { return (std::isfinite(v) && v >= 0.0) ? v : fallback; }
} // namespace

QORVisuAnimation::QORVisuAnimation(double duration, int repeat, int mode, double start, int autoDelete)
  : _Duration(1.0), _StartDelay(0.0), _CycleOrigin(NoTime), _Now(NoTime), _Started(0), _Ended(0), _WeakRef(nullptr)
{
  (void)autoDelete; // the visualisation viewer always deletes the animations it drops
  _WeakRef = new QORVisuAnimationWeakRef;
  _WeakRef->_Animation = this;
  InitAnimation(duration, repeat, mode, start);
}

QORVisuAnimation::~QORVisuAnimation()
{
  _WeakRef->_Animation = nullptr;
  _WeakRef->Release();
}

void QORVisuAnimation::InitAnimation(double duration, int repeat, int mode, double start)
{
  (void)repeat;
  (void)mode;
  double d = Sane(duration, 1.0);
  _Duration = d > 0.0 ? d : 1.0;
  _StartDelay = Sane(start, 0.0);
  // The new cycle counts from now when the clock runs already, else from its first tick; a cycle restarted from
  // inside a wake-up thus makes progress at the next tick instead of restarting for ever.
  _CycleOrigin = _Now;
}

float QORVisuAnimation::GetProgressPrevision() const
{
  if (_CycleOrigin == NoTime || _Now == NoTime) return 0.f;
  double elapsed = _Now - _CycleOrigin - _StartDelay;
  if (elapsed <= 0.0 || elapsed >= _Duration) return 0.f;
  return static_cast<float>(100.0 * elapsed / _Duration);
}

QORVisuAnimationWeakRef* QORVisuAnimation::GetWeakRef()
{
  _WeakRef->AddRef();
  return _WeakRef;
}

void QORVisuAnimation::Start()
{
  _Started = 1;
  _Ended = 0;
}

void QORVisuAnimation::End()
{
  _Started = 0;
  _Ended = 1;
}

void QORVisuAnimation::WakeUp(double timeSeconds)
{
  if (!std::isfinite(timeSeconds) || _Ended) return;
  _Now = timeSeconds;
  if (_CycleOrigin == NoTime || _CycleOrigin > _Now) _CycleOrigin = _Now;
  if (_Now - _CycleOrigin < _StartDelay) return;
  UpdateAnimation();
}

// ---------------------------------------------------------------------------------------------------------------
// Images

namespace
{
// Larger pictures are refused: an icon resource never comes near, and a forged header must not make us allocate
// gigabytes.
const unsigned int MaxImageSide = 8192;
const unsigned int MaxSharedImageSide = QORPixelImage::MaxSharedSide;
} // namespace

QORPixelImage::QORPixelImage(int width, int height) : _Width(0), _Height(0), _Pixels(nullptr)
{
  if (width > 0 && height > 0 && static_cast<unsigned>(width) <= MaxImageSide &&
      static_cast<unsigned>(height) <= MaxImageSide)
  {
    _Width = width;
    _Height = height;
    _Pixels = new unsigned char[static_cast<size_t>(width) * height * 4]();
  }
}

QORPixelImage::QORPixelImage(const QORPixelImage& other)
  : QORBaseUnknown(), _Width(other._Width), _Height(other._Height), _Pixels(nullptr)
{
  if (other._Pixels)
  {
    size_t n = static_cast<size_t>(_Width) * _Height * 4;
    _Pixels = new unsigned char[n];
    std::memcpy(_Pixels, other._Pixels, n);
  }
}

QORPixelImage::~QORPixelImage() { delete[] _Pixels; }

namespace
{
// The read-only images, by path: decoded once and shared by every caller, which holds a reference of its own. The
// cache's reference is dropped at the end of the process. The cache, like the images' reference counts, is used
// from the interactive thread only.
struct SharedImage
{
  QORRegularFileIdentity Identity;
  QORPixelImage* Image;
};
struct SharedImageCache
{
  std::map<std::string, SharedImage> Entries;
  ~SharedImageCache()
  {
    for (auto& e : Entries) e.second.Image->Release();
  }
};
SharedImageCache& SharedImages()
{
  static SharedImageCache cache;
  return cache;
}
} // namespace

QORPixelImage* QORPixelImage::CreateFromFile(const QORString& path, int readOnly, int reserved)
{
  (void)reserved;
  if (path.IsNull()) return nullptr;
  QORRegularFileIdentity identity;
  std::FILE* file = QOROpenRegularFile(path.Std(), &identity);
  if (!file) return nullptr;
  std::map<std::string, SharedImage>& shared = SharedImages().Entries;
  if (readOnly)
  {
    auto found = shared.find(path.Std());
    if (found != shared.end() && found->second.Identity == identity)
    {
      std::fclose(file);
      found->second.Image->AddRef();
      return found->second.Image;
    }
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_stdio(&image, file))
  {
    std::fclose(file);
    return nullptr;
  }
  // A shared image lives as long as the process: only images of a size drawn beside the cursor are kept so.
  const unsigned int limit = readOnly ? MaxSharedImageSide : MaxImageSide;
  if (image.width == 0 || image.height == 0 || image.width > limit || image.height > limit)
  {
    if (image.width > 0 && image.height > 0)
      std::fprintf(stderr, "image %s refused: %u x %u pixels, %s image is at most %u pixels a side\n",
                   path.CastToCharPtr(), image.width, image.height, readOnly ? "a read-only" : "an", limit);
    png_image_free(&image);
    std::fclose(file);
    return nullptr;
  }
  image.format = PNG_FORMAT_RGBA;
  QORPixelImage* result = new QORPixelImage(static_cast<int>(image.width), static_cast<int>(image.height));
  if (!result->_Pixels ||
      !png_image_finish_read(&image, nullptr, result->_Pixels, static_cast<png_int_32>(image.width * 4), nullptr))
  {
    png_image_free(&image);
    std::fclose(file);
    result->Release();
    return nullptr;
  }
  png_image_free(&image);
  std::fclose(file);
  if (readOnly)
  {
    // A file written anew at the same path replaces the version kept; who holds the old one keeps it.
    SharedImage& entry = shared[path.Std()];
    if (entry.Image) entry.Image->Release();
    entry.Identity = identity;
    entry.Image = result;
    result->AddRef();
  }
  return result;
}

QORString QORGetImagePathName(const QORString& name)
{
  if (name.IsNull() || name.Std().find("..") != std::string::npos || name.Std().find('/') == 0) return QORString();
  // The same root as the message catalogs, so that one setting moves every resource.
  const std::string root = QORResources::GetFolder().Std();
  const std::string candidates[2] = {root + "/icons/" + name.Std(), root + "/" + name.Std()};
  for (const std::string& c : candidates)
    if (QORIsRegularFile(c)) return QORString(c);
  return QORString();
}

// ---------------------------------------------------------------------------------------------------------------
// Draw views

QORDrawView::QORDrawView(QORCommand* father, const QORString& name, int style)
  : QORCommand(father, name), _Viz(nullptr), _Visibility(1), _PaintRender(nullptr)
{
  (void)style;
  if (QORVizViewer* viz = dynamic_cast<QORVizViewer*>(father))
  {
    _Viz = viz;
    viz->AddDrawView(this);
  }
}

QORDrawView::~QORDrawView()
{
  if (QORVizViewer* viz = static_cast<QORVizViewer*>(_Viz)) viz->RemoveDrawView(this);
  _Viz = nullptr;
}

unsigned char QORDrawView::GetMousePosition(float& x, float& y) const
{
  x = y = 0.f;
  QORVizViewer* viz = static_cast<QORVizViewer*>(_Viz);
  return viz ? viz->GetMousePosition(x, y) : 0;
}

void QORDrawView::DrawImage(float x, float y, QORPixelImage* image, float scale)
{
  // Outside Paint there is nowhere to draw.
  if (_PaintRender && image) _PaintRender->DrawScreenImage(x, y, *image, scale);
}

void QORDrawView::RequestDelayedDestruction()
{
  if (QORVizViewer* viz = static_cast<QORVizViewer*>(_Viz)) viz->RemoveDrawView(this);
  _Viz = nullptr;
  QORCommand::RequestDelayedDestruction();
}

void QORDrawView::Paint(QORRender& render)
{
  if (_Visibility == 0 || _PaintRender) return;
  _PaintRender = &render;
  Draw();
  _PaintRender = nullptr;
}
