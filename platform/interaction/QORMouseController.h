#ifndef QORMouseController_h
#define QORMouseController_h

// Turns mouse input on a viewer into picks and 3D manipulator events: hover enter and leave, press, moves and
// release (a drag of the manipulator under the cursor), double-click (edit), right-click (a context menu that
// stays open until an item is chosen or it is closed). Coordinates are support pixels, y downwards.
// Every drag that begins ends: a press while a drag is under way, a manipulator that goes away, Cancel and
// the controller's destruction all end it. While a menu is open the mouse belongs to it: a press chooses the
// item under it or closes the menu, and nothing under the menu is hovered.
// Commands whose destruction was requested during an event are deleted at the host's idle point
// (QORHostIdle::ProcessDelayedDestructions), which the caller runs between events; the controller keeps a
// reference on what it tracks, so that it never touches freed memory, and lets go at the next event.

#include "commands/QORCommand.h"
#include "math/QORMath.h"

class QORViewer;
class QOR3DManipulator;
class QORDlgContextualMenu;
class QOR3DRep;
class QORDialog;
class QORContextMenuPresenter;
struct QORDragView;

class QOR_PLATFORM_EXPORT QORMouseController
{
public:
  explicit QORMouseController(QORViewer* viewer);
  ~QORMouseController();
  QORMouseController(const QORMouseController&) = delete;
  QORMouseController& operator=(const QORMouseController&) = delete;

  void MoveTo(float x, float y, int modifiers = 0); // hover or drag
  void Press(float x, float y, int modifiers = 0);  // left button
  void Release(float x, float y, int modifiers = 0);
  void DoubleClick(float x, float y, int modifiers = 0);
  void RightClick(float x, float y, int modifiers = 0);
  // Ends a drag under way (the window lost the mouse).
  void Cancel();

  // The open context menu, or null; choosing delivers the item's activation, then ends the menu.
  QORDlgContextualMenu* GetOpenMenu() const { return _Menu; }
  // Chooses the visible, sensitive item of that name; E_FAIL when there is none (the menu stays open).
  long ChooseMenuItem(const char* itemName);
  long ChooseMenuItemAt(float x, float y);
  void CloseMenu();

  // The manipulator picked under a pixel (highest selection priority, then nearest), or null.
  QOR3DManipulator* PickManipulator(float x, float y, QOR3DRep** rep = nullptr) const;
  QOR3DManipulator* GetHovered() const { return _Hovered; }
  QOR3DManipulator* GetDragged() const { return _Dragged; }
  float GetMouseX() const { return _X; }
  float GetMouseY() const { return _Y; }

  // How the open menu is laid out and drawn (a viewer decoration while the menu is open).
  const QORContextMenuPresenter& GetMenuPresenter() const { return *_Presenter; }

private:
  // The viewer's main viewpoint and support as they are now (the viewer is there).
  QORDragView View() const;
  void DragTo(float x, float y, int modifiers);
  void EndDragNow(float x, float y, int modifiers);
  void UpdateHover(float x, float y, int modifiers);
  void SetHovered(QOR3DManipulator* m, float x, float y, int modifiers);
  long ChooseItem(QORDialog* item);
  void Track(float x, float y);
  QORViewer* _Viewer;                  // one reference held
  QOR3DManipulator* _Hovered;          // one reference held
  QOR3DManipulator* _Dragged;          // one reference held
  QOR3DManipulator* _MenuOwner;        // one reference held while the menu is open
  QORDlgContextualMenu* _Menu;         // the creation reference, handed to the delayed destruction when the menu ends
  QORContextMenuPresenter* _Presenter; // owned
  // The mouse event of the drag's moves, reused while nobody but this controller holds it (one reference held).
  QORMouseEvent* _MoveEvent;
  float _X, _Y;
};

#endif
