#ifndef QORSurfacicManipAnimation_h
#define QORSurfacicManipAnimation_h

// The cursor highlight: a looping sequence of frames shown beside the cursor while it rests on a handle. The
// animation picks the frame that matches its progress; the tooltip view paints it.

#include "QORSurfacicManipulatorsExport.h"
#include "animation/QORAnimation.h"
#include "base/QORString.h"

class QORVizViewer;
class QORSurfacicManipToolTip;

class QORSurfacicManipAnimation : public QORVisuAnimation
{
public:
  // tipFather becomes the father of the tooltip view (the visualisation viewer that runs the animation).
  QORSurfacicManipAnimation(QORVizViewer* tipFather, int nbFrames);
  virtual ~QORSurfacicManipAnimation();

  // Shares nbFrames images, one reference taken on each (a null image gives a frame without image); the caller
  // keeps its own references. Null images drops every frame. Always 0.
  int SetFrames(QORPixelImage** images);

  void Start() override;
  // Ends the tooltip and lets the frames go at once.
  void End() override;
  void UpdateAnimation() override;

  QORSurfacicManipToolTip* GetToolTip() const { return _ToolTip; }
  int GetNbFrames() const { return _NbFrames; }
  QORPixelImage* GetFrame(int index) const;

  // Always null: the platform cannot create the library's objects by class name.
  static QORBaseUnknown* CreateItself();

private:
  void Clear();
  void ReleaseFrames();
  void EndToolTip();

  QORVizViewer* _TipFather;
  QORPixelImage** _Frames;
  int _NbFrames;
  QORSurfacicManipToolTip* _ToolTip;
};

// The small view beside the cursor that paints the current frame.
class QORSurfacicManipToolTip : public QORDrawView
{
  QOR_DECLARE_METACLASS(QORSurfacicManipToolTip)
public:
  QORSurfacicManipToolTip(QORCommand* father, const QORString& name);
  virtual ~QORSurfacicManipToolTip();

  // Holds one reference on image; null leaves the view without image and answers E_FAIL.
  long SetImage(QORPixelImage* image);
  QORPixelImage* GetImage() const { return _Image; }

  void Draw() override;
  void OnLeave() override;
  void RequestDelayedDestruction() override;

private:
  QORPixelImage* _Image;
};

#endif
