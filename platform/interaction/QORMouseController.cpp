#include "interaction/QORMouseController.h"
#include "interaction/QOR3DManipulator.h"
#include "interaction/QORContextMenuPresenter.h"
#include "interaction/QORDragProjectors.h"
#include "dialogs/QORDialogs.h"
#include "visu/QORViewer.h"
#include "visu/QORReps.h"
#include <cmath>

namespace
{
unsigned char Live(const QOR3DManipulator* m) { return m && !m->IsDestructionRequested(); }

unsigned char Finite(float x, float y) { return std::isfinite(x) && std::isfinite(y); }

// A mouse event for one notification round: the notifications take their own references.
class NewEvent : public QORScopedRef<QORMouseEvent>
{
public:
  NewEvent(float x, float y, int modifiers, int button = 1)
    : QORScopedRef<QORMouseEvent>(new QORMouseEvent(x, y, modifiers, button), Adopt)
  {
  }
};

// Keeps a manipulator alive across a call that may run arbitrary callbacks.
typedef QORScopedRef<QOR3DManipulator> Hold;

// Lets go of a tracked manipulator: the slot is cleared before the reference goes, so that a re-entrant call
// never sees a pointer being released.
void Drop(QOR3DManipulator*& slot)
{
  QOR3DManipulator* m = slot;
  slot = nullptr;
  if (m) m->Release();
}
} // namespace

QORMouseController::QORMouseController(QORViewer* viewer)
  : _Viewer(viewer),
    _Hovered(nullptr),
    _Dragged(nullptr),
    _MenuOwner(nullptr),
    _Menu(nullptr),
    _Presenter(new QORContextMenuPresenter),
    _MoveEvent(nullptr),
    _X(0.f),
    _Y(0.f)
{
  if (_Viewer) _Viewer->AddRef();
}

QORMouseController::~QORMouseController()
{
  Cancel();
  CloseMenu();
  delete _Presenter;
  if (_MoveEvent) _MoveEvent->Release();
  if (_Viewer) _Viewer->Release();
}

void QORMouseController::Track(float x, float y)
{
  _X = x;
  _Y = y;
  // Draw views shown near the cursor (the highlight's tooltip) read the mouse from the visualisation viewer.
  if (_Viewer && _Viewer->GetVizViewer()) _Viewer->GetVizViewer()->SetMousePosition(x, y);
  _Presenter->SetPointer(x, y);
}

QORDragView QORMouseController::View() const
{
  if (!_Viewer) return QORDragView{nullptr, 0, 0};
  const QORSupport& support = _Viewer->GetSupport();
  return QORDragView{_Viewer->GetMain3DViewpoint(), support.GetWidth(), support.GetHeight()};
}

QOR3DManipulator* QORMouseController::PickManipulator(float x, float y, QOR3DRep** rep) const
{
  if (rep) *rep = nullptr;
  if (!_Viewer || !Finite(x, y)) return nullptr;
  QOR3DRep* picked = _Viewer->Pick(x, y);
  if (rep) *rep = picked;
  return picked ? QOR3DManipulator::FindByRep(picked) : nullptr;
}

void QORMouseController::SetHovered(QOR3DManipulator* m, float x, float y, int modifiers)
{
  if (_Hovered && !Live(_Hovered)) Drop(_Hovered); // it ended its preactivation as it went
  if (m == _Hovered) return;
  NewEvent event(x, y, modifiers, 0);
  if (_Hovered)
  {
    QOR3DManipulator* old = _Hovered;
    _Hovered = nullptr;
    old->SendEndPreactivate(event.Get());
    old->Release();
  }
  // The leave callback may have ended the new one, or moved the mouse on.
  if (Live(m) && !_Hovered)
  {
    m->AddRef();
    _Hovered = m;
    m->SendPreactivate(event.Get());
  }
}

void QORMouseController::UpdateHover(float x, float y, int modifiers)
{
  SetHovered(PickManipulator(x, y), x, y, modifiers);
}

void QORMouseController::DragTo(float x, float y, int modifiers)
{
  QOR3DManipulator* m = _Dragged;
  Hold hold(m);
  // The last move's event again, unless a subscriber kept it (it keeps it as it was) or an outer move is still
  // being dispatched with it.
  if (_MoveEvent && _MoveEvent->GetRefCount() == 1) _MoveEvent->Set(x, y, modifiers, 1);
  else
  {
    if (_MoveEvent) _MoveEvent->Release();
    _MoveEvent = new QORMouseEvent(x, y, modifiers);
  }
  const QORScopedRef<QORMouseEvent> event(_MoveEvent);
  // Without a ray under the cursor (a broken camera) the move still happens, from the last position.
  m->MoveDrag(View(), x, y, event.Get());
}

void QORMouseController::EndDragNow(float x, float y, int modifiers)
{
  if (!_Dragged) return;
  QOR3DManipulator* m = _Dragged;
  _Dragged = nullptr;
  if (Live(m) && m->IsDragging())
  {
    NewEvent event(x, y, modifiers);
    m->EndDrag(event.Get());
  }
  m->Release();
}

void QORMouseController::MoveTo(float x, float y, int modifiers)
{
  if (!Finite(x, y)) return;
  Track(x, y);
  if (_Menu) return;
  if (_Dragged)
  {
    if (Live(_Dragged) && _Dragged->IsDragging())
    {
      DragTo(x, y, modifiers);
      return;
    }
    // The drag ended on the manipulator's side (it went away or another host call ended it).
    Drop(_Dragged);
  }
  UpdateHover(x, y, modifiers);
}

void QORMouseController::Press(float x, float y, int modifiers)
{
  if (!Finite(x, y)) return;
  Track(x, y);
  if (_Menu)
  {
    // A click outside the menu, or on what cannot be chosen, closes it; the click goes no further.
    if (ChooseMenuItemAt(x, y) != S_OK) CloseMenu();
    return;
  }
  EndDragNow(x, y, modifiers); // a release that never came
  QOR3DManipulator* m = PickManipulator(x, y);
  QORRay ray;
  if (!Live(m) || !View().RayAt(x, y, ray)) return;
  m->AddRef();
  _Dragged = m;
  NewEvent event(x, y, modifiers);
  m->BeginDrag(View(), x, y, event.Get());
  if (_Dragged == m && !(Live(m) && m->IsDragging())) Drop(_Dragged);
}

void QORMouseController::Release(float x, float y, int modifiers)
{
  if (!Finite(x, y)) return;
  const unsigned char moved = x != _X || y != _Y;
  Track(x, y);
  if (_Menu) return;
  if (_Dragged)
  {
    // The release point is the drag's last position.
    if (moved && Live(_Dragged) && _Dragged->IsDragging()) DragTo(x, y, modifiers);
    EndDragNow(x, y, modifiers);
  }
  UpdateHover(x, y, modifiers);
}

void QORMouseController::DoubleClick(float x, float y, int modifiers)
{
  if (!Finite(x, y)) return;
  Track(x, y);
  if (_Menu) return;
  EndDragNow(x, y, modifiers);
  QOR3DManipulator* m = PickManipulator(x, y);
  if (!Live(m)) return;
  Hold hold(m);
  NewEvent event(x, y, modifiers);
  m->SendEdit(event.Get());
}

void QORMouseController::RightClick(float x, float y, int modifiers)
{
  if (!Finite(x, y)) return;
  Track(x, y);
  EndDragNow(x, y, modifiers);
  // One menu at a time: the earlier one ends before the next is asked for.
  CloseMenu();
  QOR3DManipulator* m = PickManipulator(x, y);
  if (!Live(m)) return;

  QORDlgContextualMenu* menu = new QORDlgContextualMenu(nullptr, "QORContextualMenu");
  menu->SetScreenPosition(x, y);
  m->AddRef();
  _MenuOwner = m;
  _Menu = menu;
  NewEvent event(x, y, modifiers, 3);
  m->SendContext(menu, event.Get());
  if (_Menu != menu) return; // closed from inside its own request

  if (!Live(m) || !m->IsContextOpen())
  {
    // The owner went away and ended the context itself: nothing is left to show.
    _Menu = nullptr;
    Drop(_MenuOwner);
    menu->RequestDelayedDestruction();
    return;
  }
  const QORSupport& support = _Viewer->GetSupport();
  _Presenter->Show(menu, support.GetWidth(), support.GetHeight(), support.GetDisplayScaleFactor());
  _Presenter->SetPointer(x, y);
  // Nobody added an item: an empty menu is not shown, and its context ends at once.
  if (_Presenter->GetRows().empty())
  {
    CloseMenu();
    return;
  }
  _Viewer->AddDecoration(_Presenter);
}

void QORMouseController::CloseMenu()
{
  if (!_Menu) return;
  QORDlgContextualMenu* menu = _Menu;
  QOR3DManipulator* owner = _MenuOwner;
  _Menu = nullptr;
  _MenuOwner = nullptr;
  if (_Viewer) _Viewer->RemoveDecoration(_Presenter);
  _Presenter->Hide();
  if (owner)
  {
    if (Live(owner) && owner->IsContextOpen())
    {
      NewEvent event(_X, _Y, 0, 3);
      owner->SendEndContext(event.Get());
    }
    owner->Release();
  }
  menu->RequestDelayedDestruction();
}

long QORMouseController::ChooseItem(QORDialog* item)
{
  if (!item || !item->IsAKindOf(QORDlgPushItem::MetaObject())) return E_FAIL;
  QORDlgPushItem* push = static_cast<QORDlgPushItem*>(item);
  push->AddRef();
  // The activation first: the end of the menu removes the subscriptions that route it.
  long rc = push->Activate();
  push->Release();
  if (rc != S_OK) return E_FAIL;
  CloseMenu();
  return S_OK;
}

long QORMouseController::ChooseMenuItem(const char* itemName)
{
  if (!_Menu || !itemName) return E_FAIL;
  return ChooseItem(_Menu->FindItem(itemName));
}

long QORMouseController::ChooseMenuItemAt(float x, float y)
{
  if (!_Menu || !Finite(x, y)) return E_FAIL;
  return ChooseItem(_Presenter->ItemAt(x, y));
}

void QORMouseController::Cancel()
{
  EndDragNow(_X, _Y, 0);
  if (_Hovered)
  {
    QOR3DManipulator* old = _Hovered;
    _Hovered = nullptr;
    if (Live(old))
    {
      NewEvent event(_X, _Y, 0, 0);
      old->SendEndPreactivate(event.Get());
    }
    old->Release();
  }
}
