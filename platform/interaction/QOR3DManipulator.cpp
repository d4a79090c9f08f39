#include "interaction/QOR3DManipulator.h"
#include "dialogs/QORDialogs.h"
#include "visu/QORReps.h"
#include "visu/QORViewer.h"
#include "session/QORSession.h"
#include <algorithm>
#include <vector>

QOR_DEFINE_METACLASS(QOR3DManipulator, QORCommand, nullptr, QOR_HOST_LIBRARY)

namespace
{
// Live manipulators in creation order. A function-level static: manipulators may be built by static objects of
// other libraries.
std::vector<QOR3DManipulator*>& Registry()
{
  static std::vector<QOR3DManipulator*> registry;
  return registry;
}

void Unregister(QOR3DManipulator* manipulator)
{
  std::vector<QOR3DManipulator*>& registry = Registry();
  registry.erase(std::remove(registry.begin(), registry.end(), manipulator), registry.end());
}

// The event an interaction notification carries: the caller's, or, when it gave none, a new one at the last
// known mouse state, held for the scope (each notification takes its own reference).
class EventOrLast
{
public:
  EventOrLast(QORMouseEvent* given, float x, float y, int modifiers)
    : _Own(given ? nullptr : new QORMouseEvent(x, y, modifiers), QORScopedRef<QORMouseEvent>::Adopt),
      _Event(given ? given : _Own.Get())
  {
  }
  QORMouseEvent* Get() const { return _Event; }

private:
  QORScopedRef<QORMouseEvent> _Own;
  QORMouseEvent* _Event;
};

template <class Notification>
QORNotification* Make(QORMouseEvent* event, QORDlgContextualMenu*)
{
  return new Notification(event);
}

QORNotification* MakeContext(QORMouseEvent* event, QORDlgContextualMenu* menu) { return new QORContext(menu, event); }
} // namespace

QOR3DManipulator::QOR3DManipulator(QORCommand* father, const QORString& name, QOR3DRep* rep, int style, int secondStyle)
  : QORCommand(father, name),
    _Rep(rep),
    _Style(style),
    _SecondStyle(secondStyle),
    _Dragging(0),
    _Registered(1),
    _Preactivated(0),
    _ContextOpen(0),
    _LastX(0.f),
    _LastY(0.f),
    _LastModifiers(0),
    _Move(nullptr)
{
  Registry().push_back(this);
}

QOR3DManipulator::~QOR3DManipulator()
{
  // No event can be sent from here: a subscriber taking a reference on a dying object would delete it twice.
  // Ends are sent by RequestDelayedDestruction, the way every manipulator is meant to go.
  if (_Registered) Unregister(this);
  if (_Move) _Move->Release();
}

namespace
{
unsigned char IsUsableDirection(const QORMathVector& v) { return v.IsFinite() && v.SquareNorm() > 0.0; }
} // namespace

void QOR3DManipulator::SetPosition(const QORMathAxis& position)
{
  if (!position.GetOrigin().IsFinite() || !position.GetFirstDirection().IsFinite() ||
      !position.GetSecondDirection().IsFinite() || !position.GetThirdDirection().IsFinite())
    return;
  _Position = position;
}

void QOR3DManipulator::SetRotationLine(const QORMathLine& line)
{
  if (line.GetOrigin().IsFinite() && IsUsableDirection(line.GetDirection())) _RotationLine = line;
}

void QOR3DManipulator::SetRotationPoint(const QORMathPoint& point)
{
  if (point.IsFinite()) _RotationPoint = point;
}

void QOR3DManipulator::SetTranslationDirection(const QORMathDirection& direction)
{
  if (IsUsableDirection(direction)) _TranslationDirection = direction;
}

void QOR3DManipulator::RequestDelayedDestruction()
{
  if (IsDestructionRequested()) return;
  // Out of the pick list and marked as ending before the ends below are sent, so that nothing they trigger can
  // start on this manipulator again. Queueing first is safe: the queue is not processed during a dispatch.
  if (_Registered)
  {
    Unregister(this);
    _Registered = 0;
  }
  QORCommand::RequestDelayedDestruction();
  // Sent at the last known mouse state.
  if (_Dragging) EndDrag(nullptr);
  if (_ContextOpen) SendEndContext(nullptr);
  if (_Preactivated) SendEndPreactivate(nullptr);
}

void QOR3DManipulator::Remember(QORMouseEvent* event)
{
  if (!event) return;
  _LastX = event->GetX();
  _LastY = event->GetY();
  _LastModifiers = event->GetModifiers();
}

void QOR3DManipulator::BeginDrag(const QORDragView& view, double x, double y, QORMouseEvent* event)
{
  if (IsDestructionRequested()) return;
  if (_Dragging) EndDrag(event);
  if (IsDestructionRequested()) return;

  const QORDragConstraint constraint{_Style, _Position.GetOrigin(), _TranslationDirection, _RotationLine,
                                     _RotationPoint};
  _Projector = QORDragProjector::Create(constraint, view, x, y);
  if (_Projector) _Position.SetOrigin(_Projector->GetGrabbedPoint());
  _Dragging = 1;
  Emit(event, &Make<QORBeginManipulate>);
}

void QOR3DManipulator::MoveDrag(const QORDragView& view, double x, double y, QORMouseEvent* event)
{
  if (!_Dragging || IsDestructionRequested() || !_Projector) return;
  QORMathPoint point = _Projector->GetPoint();
  _Projector->Follow(view, x, y, point);
  // Subscribers may have placed the manipulator elsewhere in the last callback; the drag answers from its own
  // last point so that an unprojectable move reads as no movement.
  _Position.SetOrigin(point);
  EmitMove(event);
}

void QOR3DManipulator::EndDrag(QORMouseEvent* event)
{
  if (!_Dragging) return;
  _Dragging = 0;
  _Projector.reset();
  Emit(event, &Make<QOREndManipulate>);
}

void QOR3DManipulator::SendPreactivate(QORMouseEvent* event)
{
  if (IsDestructionRequested()) return;
  _Preactivated = 1;
  Emit(event, &Make<QORPreactivate>);
}

void QOR3DManipulator::SendEndPreactivate(QORMouseEvent* event)
{
  if (!_Preactivated) return;
  _Preactivated = 0;
  Emit(event, &Make<QOREndPreactivate>);
}

void QOR3DManipulator::SendEdit(QORMouseEvent* event)
{
  if (IsDestructionRequested()) return;
  Emit(event, &Make<QOREdit>);
}

void QOR3DManipulator::SendContext(QORDlgContextualMenu* menu, QORMouseEvent* event)
{
  if (IsDestructionRequested()) return;
  // One menu at a time per manipulator: the earlier one ends before the next begins.
  if (_ContextOpen) SendEndContext(event);
  if (IsDestructionRequested()) return;
  _ContextOpen = 1;
  Emit(event, &MakeContext, menu);
}

void QOR3DManipulator::SendEndContext(QORMouseEvent* event)
{
  if (!_ContextOpen) return;
  _ContextOpen = 0;
  Emit(event, &Make<QOREndContext>);
}

void QOR3DManipulator::SendInteraction(QORNotification* notification)
{
  if (notification) SendNotification(GetFather(), notification);
}

void QOR3DManipulator::Emit(QORMouseEvent* given, NotificationFactory make, QORDlgContextualMenu* menu)
{
  EventOrLast event(given, _LastX, _LastY, _LastModifiers);
  Remember(event.Get());
  SendInteraction(make(event.Get(), menu));
}

void QOR3DManipulator::EmitMove(QORMouseEvent* given)
{
  // Alive until the notification below is let go of, whatever its subscribers do.
  const QORScopedRef<QOR3DManipulator> self(this);
  EventOrLast event(given, _LastX, _LastY, _LastModifiers);
  Remember(event.Get());
  // A subscriber that kept the last move's notification keeps it as it was; an outer move still being dispatched
  // holds it too: either way this move gets a new one.
  if (!_Move || _Move->GetRefCount() != 1)
  {
    if (_Move) _Move->Release();
    _Move = new QORManipulate();
  }
  QORManipulate* move = _Move;
  move->SetMouseEvent(event.Get());
  move->AddRef(); // the dispatch's, released when it ends
  SendInteraction(move);
  // Idle, it holds no event, so that the mouse controller can reuse its own.
  if (_Move == move && move->GetRefCount() == 1) move->SetMouseEvent(nullptr);
}

QOR3DManipulator* QOR3DManipulator::FindByRep(const QOR3DRep* rep)
{
  // A pick answers the representation that drew; a manipulator may be bound to the bag above it.
  for (const QOR3DRep* r = rep; r; r = r->GetParentBag())
    for (QOR3DManipulator* m : Registry())
      if (m->_Rep == r) return m;
  return nullptr;
}

namespace
{
// Whether target lies in the tree under rep; matrix then holds the product of the bag matrices it is drawn
// through (a bag's own matrix included, since its children are drawn through it).
unsigned char FindDrawMatrix(const QOR3DRep* rep, const QOR3DRep* target, const QOR4x4Matrix& above,
                             QOR4x4Matrix& matrix)
{
  if (!rep) return 0;
  const QOR3DBagRep* bag = dynamic_cast<const QOR3DBagRep*>(rep);
  const QOR4x4Matrix here = (bag && bag->HasMatrix()) ? above * bag->GetMatrix() : above;
  if (rep == target)
  {
    matrix = here;
    return 1;
  }
  if (!bag) return 0;
  for (int i = 0; i < bag->GetChildCount(); i++)
    if (FindDrawMatrix(bag->GetChild(i), target, here, matrix)) return 1;
  return 0;
}
} // namespace

long QOR3DManipulator::GetDrawFrame(const QORViewer* viewer, QOR4x4Matrix& frame) const
{
  if (!_Rep || IsDestructionRequested()) return E_FAIL;
  QORISO* iso = viewer ? viewer->GetISO() : nullptr;
  if (!iso)
  {
    QORFrmEditor* editor = QORFrmEditor::GetCurrentEditor();
    iso = editor ? editor->GetISO() : nullptr;
  }
  if (!iso) return E_FAIL;
  for (int e = 0; e < iso->GetElementCount(); e++)
  {
    QORModelForRep3D* model = dynamic_cast<QORModelForRep3D*>(iso->GetElement(e));
    if (model && FindDrawMatrix(dynamic_cast<QOR3DRep*>(model->GiveRep()), _Rep, QOR4x4Matrix(), frame)) return S_OK;
  }
  return E_FAIL;
}
