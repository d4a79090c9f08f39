#ifndef QORAnimation_h
#define QORAnimation_h

// Animations woken by the visualisation viewer's clock, draw views painted over the viewer near the cursor, and
// pixel images loaded from PNG resources.
//
// An animation's cycle lasts duration seconds and starts after a delay of start seconds; GetProgressPrevision
// is the progress of the current cycle in percent, exactly 0 once the cycle has run out (the animation then
// decides whether to start another). The viewer wakes an animation only after its delay.

#include "commands/QORCommand.h"
#include "base/QORString.h"

class QORVisuAnimation;
class QORPixelImage;

class QOR_PLATFORM_EXPORT QORVisuAnimationWeakRef : public QORBaseUnknown
{
  QOR_DECLARE_METACLASS(QORVisuAnimationWeakRef)
public:
  // The animation while it lives, else null.
  QORVisuAnimation* GetAnimation() const { return _Animation; }

private:
  friend class QORVisuAnimation;
  QORVisuAnimationWeakRef() : _Animation(nullptr) {}
  QORVisuAnimation* _Animation;
};

class QOR_PLATFORM_EXPORT QORVisuAnimation
{
public:
  QORVisuAnimation(double duration, int repeat, int mode, double start, int autoDelete);
  QORVisuAnimation(const QORVisuAnimation&) = delete;
  QORVisuAnimation& operator=(const QORVisuAnimation&) = delete;
  virtual ~QORVisuAnimation();

  void InitAnimation(double duration, int repeat, int mode, double start);
  float GetProgressPrevision() const;
  // A new reference for the caller, who releases it.
  QORVisuAnimationWeakRef* GetWeakRef();

  virtual void Start();
  virtual void End();
  // Called by the visualisation viewer at each clock tick; calls UpdateAnimation once the delay has passed.
  virtual void WakeUp(double timeSeconds);
  virtual unsigned char IsRemoveNeeded() const { return _Ended; }
  virtual void UpdateAnimation() {}

  unsigned char IsStarted() const { return _Started; }
  double GetDuration() const { return _Duration; }
  double GetStartDelay() const { return _StartDelay; }

private:
  double _Duration;
  double _StartDelay;
  double _CycleOrigin; // clock time at which the current cycle was initialised; < 0 until the first tick
  double _Now;
  unsigned char _Started, _Ended;
  QORVisuAnimationWeakRef* _WeakRef; // one reference held
};

class QOR_PLATFORM_EXPORT QORPixelImage : public QORBaseUnknown
{
  QOR_DECLARE_METACLASS(QORPixelImage)
public:
  // Loads a PNG; a missing, unreadable or corrupt file, or one that is not a regular file, gives null. A read-only
  // image (readOnly != 0) is decoded once per process and shared: every caller gets a reference to the same image
  // and must not write its pixels; it is at most MaxSharedSide pixels a side (a larger one is refused with a
  // message on the standard error). readOnly = 0 decodes a private image the caller may write, up to 8192 pixels
  // a side. The shared images are kept by path until the process ends (a file written anew at that path is read
  // again); call from the interactive thread only.
  static QORPixelImage* CreateFromFile(const QORString& path, int readOnly = 1, int reserved = 0);
  static constexpr int MaxSharedSide = 512;
  QORPixelImage(int width, int height); // transparent black
  QORPixelImage(const QORPixelImage& other);
  virtual ~QORPixelImage();
  int GetWidth() const { return _Width; }
  int GetHeight() const { return _Height; }
  // Premultiplied-free RGBA, 4 bytes per pixel, rows top to bottom.
  const unsigned char* GetPixels() const { return _Pixels; }
  unsigned char* GetPixels() { return _Pixels; }

private:
  int _Width, _Height;
  unsigned char* _Pixels;
};

// Path of an image resource (resources/icons/<name>), empty when the file does not exist.
QOR_PLATFORM_EXPORT QORString QORGetImagePathName(const QORString& name);

class QORRender;

// A view painted over the viewer near the cursor; it joins the visualisation viewer that is its father.
class QOR_PLATFORM_EXPORT QORDrawView : public QORCommand
{
  QOR_DECLARE_METACLASS(QORDrawView)
public:
  QORDrawView(QORCommand* father, const QORString& name, int style = 0);
  virtual ~QORDrawView();

  // The cursor over the viewer, in support pixels; false when unknown (both 0 then).
  unsigned char GetMousePosition(float& x, float& y) const;
  // Called from Draw: paints image with its top-left corner at (x, y), scaled.
  void DrawImage(float x, float y, QORPixelImage* image, float scale);
  void SetVisibility(int visibility) { _Visibility = visibility; }
  int GetVisibility() const { return _Visibility; }

  virtual void Draw() {}
  virtual void OnLeave() {}
  // Leaves the visualisation viewer at once, then queues the destruction.
  void RequestDelayedDestruction() override;

  // Host side: paints the view with render (calls Draw, DrawImage then draws with render).
  void Paint(QORRender& render);

private:
  friend class QORVizViewer;
  QORCommand* _Viz; // the visualisation viewer it joined, or null
  int _Visibility;
  QORRender* _PaintRender; // set during Paint
};

#endif
