#ifndef QORViewer_h
#define QORViewer_h

// The 3D viewer: a support (pixels, dots per inch, display scale), a main viewpoint, the interactive set it
// shows, the host decorations drawn over it (rulers, draw views, the open context menu), and a callback manager
// that publishes VIEWER_END_VIEWPOINT_MANIPULATION when a pan, zoom or orbit ends. Its visualisation viewer
// runs the animations and holds the draw views.

#include "commands/QORCommand.h"
#include "visu/QORViewpoint.h"
#include "visu/QORLabelLayout.h"
#include <vector>

class QORISO;
class QORRender;
class QORPickRender;
class QORVizViewer;
class QORVisuAnimation;
class QORVisuAnimationWeakRef;
class QORDrawView;
class QOR3DRep;
class QOR3DBagRep;

// Something the host draws in the viewer besides the interactive set (a ruler editor, a part of the model).
class QOR_PLATFORM_EXPORT QORViewerDecoration
{
public:
  virtual ~QORViewerDecoration() = default;
  virtual void DrawDecoration(QORRender& render) = 0;
};

class QOR_PLATFORM_EXPORT QORViewer : public QORCommand
{
  QOR_DECLARE_METACLASS(QORViewer)
public:
  QORViewer(QORCommand* father, const QORString& name, int width = 800, int height = 600);
  virtual ~QORViewer();

  // The current viewer of the session, or null; independent of the current window so that tests can separate
  // the two.
  static QORViewer* GetCurrentViewer();
  static void SetCurrentViewer(QORViewer* viewer);
  static const char* VIEWER_END_VIEWPOINT_MANIPULATION();

  QOR3DViewpoint* GetMain3DViewpoint() const { return _Viewpoint; }
  QORSupport& GetSupport() { return _Support; }
  const QORSupport& GetSupport() const { return _Support; }
  // Millimetres per support unit (pixel), from the support's dots per inch.
  float GetMMInSupportUnit() const;
  QORCallbackManager* GetCallbackManager() const { return _CallbackManager; }
  QORCallbackManager* GetEventPublisher() const override { return _CallbackManager; }
  // May be null (a test can remove it).
  QORVizViewer* GetVizViewer() const { return _VizViewer; }
  void SetVizViewer(QORVizViewer* viz);

  void SetISO(QORISO* iso) { _ISO = iso; }
  QORISO* GetISO() const { return _ISO; }

  // A part of the editor's model drawn behind the interactive set (not owned; null for none).
  void SetPartModel(QORViewerDecoration* part) { _PartModel = part; }
  QORViewerDecoration* GetPartModel() const { return _PartModel; }

  void AddDecoration(QORViewerDecoration* d);
  void RemoveDecoration(QORViewerDecoration* d);
  const std::vector<QORViewerDecoration*>& GetDecorations() const { return _Decorations; }

  // Draws the interactive set, then the host decorations, then the visualisation viewer's draw views, with
  // render (a raster, recording or pick render).
  void Draw(QORRender& render);

  // The pickable representation under a support pixel: among the hits within the aperture (pixels), the highest
  // selection priority wins, then the nearest. Hidden and unpickable representations are skipped; null when
  // nothing is hit. depth, when given, receives the hit's depth.
  QOR3DRep* Pick(float x, float y, float aperture = 4.f, double* depth = nullptr);

  // Viewpoint operations of the apps; each publishes the end-of-manipulation event once done.
  long Zoom(double factor, unsigned char* clamped = nullptr);
  long Pan(double dxPixels, double dyPixels);
  long Orbit(double yawRadians, double pitchRadians);
  // The interactive camera on the viewer's support (see QOR3DViewpoint for each rule).
  long ZoomAt(double factor, double x, double y, unsigned char* clamped = nullptr);
  long Turntable(double yawRadians, double pitchRadians, unsigned char* clamped = nullptr);
  long SetProjectionKeepingSize(int type);
  long FitAll(const QORMathPoint& center, double radius, unsigned char* clamped = nullptr);
  long SetStandardView(int view);
  void EndViewpointManipulation();

private:
  QOR3DViewpoint* _Viewpoint; // owned
  QORSupport _Support;
  QORCallbackManager* _CallbackManager;           // owned
  QORVizViewer* _VizViewer;                       // owned while set
  QORISO* _ISO;                                   // not owned
  std::vector<QORViewerDecoration*> _Decorations; // not owned
  QORViewerDecoration* _PartModel;                // not owned
  QORPickRender* _PickRender;                     // owned: kept from one pick to the next, lent out while picking
  QORLabelLayout _Labels;                         // the interactive set's texts kept apart; the last frame's moves
  QORPickRender* _Culling;                        // the pick under way, whose cursor culls representations
  std::vector<const QOR3DRep*> _Spared;           // in that pick, never culled: their texts were moved near the cursor
  // Each representation whose text the layout moved, and the bags that held it as drawn, in a list; for each text
  // moved (by its rank), where its holders lie in that list: in the frame under way and in the last frame drawn
  // through _Labels. Only compared, never followed: any of them may be gone since.
  struct Holders
  {
    int Start, Count;
  };
  std::vector<const QOR3DRep*> _FrameHolders, _DrawnHolders;
  std::vector<Holders> _FrameMovedHolders, _DrawnMovedHolders;
  std::vector<const QOR3DBagRep*> _Path; // the bags being drawn, outermost first
  std::vector<int> _MovedNear;           // the texts moved near the pick's cursor
  unsigned char _Recording = 0;          // the frame under way is drawn through _Labels

  void PrepareRender(QORRender& render) const;
  void DrawISO(QORRender& render);
  void DrawRep(QORRender& render, QOR3DRep* rep);
  // During a pick: which of the bag's children can come near the cursor.
  enum ChildrenInReach { AllChildren, NoChild, WidestChildren };
  ChildrenInReach ChildrenNearCursor(QOR3DBagRep& bag) const;
  // Whether rep is one of the representations, or bags, the pick under way spares.
  unsigned char IsSpared(const QOR3DRep* rep) const
  {
    for (const QOR3DRep* spared : _Spared)
      if (spared == rep) return 1;
    return 0;
  }
};

// Runs animations on a clock and holds the draw views shown over the viewer.
class QOR_PLATFORM_EXPORT QORVizViewer : public QORCommand
{
  QOR_DECLARE_METACLASS(QORVizViewer)
public:
  QORVizViewer(QORCommand* father, const QORString& name);
  // Deletes the animations it still holds.
  virtual ~QORVizViewer();

  // Takes the animation behind the weak reference over (the caller keeps its reference); it runs until it ends.
  long AddAnimation(QORVisuAnimationWeakRef* animation);
  int GetAnimationCount() const { return static_cast<int>(_Animations.size()); }

  // One clock tick at time seconds: wakes each running animation, then deletes those that ended.
  void WakeAnimations(double timeSeconds);
  // Deletes the animations that ended, as a tick does, without waking the others; returns how many. A module
  // loader calls it before it unloads a module, whose code those animations may run when they are deleted.
  int DropEndedAnimations();
  const std::vector<QORVisuAnimation*>& GetAnimations() const { return _Animations; }
  // Every visualisation viewer alive in the process, oldest first.
  static const std::vector<QORVizViewer*>& GetLiveViewers();
  // The hand-driven clock: moves it on by seconds (>= 0) and wakes the animations at the new time.
  void AdvanceClock(double seconds);
  double GetClock() const { return _Clock; }

  // Draw views register themselves here while they live.
  void AddDrawView(QORDrawView* view);
  void RemoveDrawView(QORDrawView* view);
  const std::vector<QORDrawView*>& GetDrawViews() const { return _DrawViews; }
  // Paints the visible draw views with render, over the scene.
  void DrawViews(QORRender& render);

  void SetMousePosition(float x, float y)
  {
    _MouseX = x;
    _MouseY = y;
    _MouseKnown = 1;
  }
  // False (and both 0) while the cursor is not over the viewer.
  unsigned char GetMousePosition(float& x, float& y) const
  {
    x = _MouseKnown ? _MouseX : 0.f;
    y = _MouseKnown ? _MouseY : 0.f;
    return _MouseKnown;
  }
  // The cursor left the viewer: the draw views are told (OnLeave).
  void MouseLeft();

private:
  std::vector<QORVisuAnimation*> _Animations; // owned
  std::vector<QORDrawView*> _DrawViews;       // not owned
  std::vector<QORDrawView*> _PaintList;       // kept from frame to frame
  float _MouseX, _MouseY;
  unsigned char _MouseKnown;
  double _Clock;
};

#endif
