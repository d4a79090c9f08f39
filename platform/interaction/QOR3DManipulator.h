#ifndef QOR3DManipulator_h
#define QOR3DManipulator_h

// A 3D manipulator turns the mouse on its representation into interaction events sent to its father's
// subscriptions (QORBeginManipulate ... QOREndContext, each carrying the mouse event). During a drag its position
// follows the constraint of its first style from the grabbed point:
//   0 click only, 1 translation along the translation direction, 4 rotation about the rotation line,
//   5 rotation about the rotation point.
// Positions, lines and points are in world space (the viewer's), as the manipulator is placed.

#include "commands/QORCommand.h"
#include "commands/QORInteractionNotifications.h"
#include "interaction/QORDragProjectors.h"
#include "math/QORMath.h"
#include <memory>

class QOR3DRep;
class QORDlgContextualMenu;
class QORViewer;

class QOR_PLATFORM_EXPORT QOR3DManipulator : public QORCommand
{
  QOR_DECLARE_METACLASS(QOR3DManipulator)
public:
  enum Style { ClickOnly = 0, TranslationAlongDirection = 1, RotationAboutLine = 4, RotationAboutPoint = 5 };

  // rep is not owned: it belongs to the father's representation tree.
  QOR3DManipulator(QORCommand* father, const QORString& name, QOR3DRep* rep, int style, int secondStyle);
  virtual ~QOR3DManipulator();

  QOR3DRep* GetRep() const { return _Rep; }
  int GetStyle() const { return _Style; }
  int GetSecondStyle() const { return _SecondStyle; }

  // The setters ignore a non-finite point or direction and a zero direction: the manipulator keeps the
  // constraint it had rather than handing a NaN to the next drag.
  QORMathAxis GetPosition() const { return _Position; }
  void SetPosition(const QORMathAxis& position);
  void SetRotationLine(const QORMathLine& line);
  void SetRotationPoint(const QORMathPoint& point);
  void SetTranslationDirection(const QORMathDirection& direction);
  const QORMathLine& GetRotationLine() const { return _RotationLine; }
  const QORMathPoint& GetRotationPoint() const { return _RotationPoint; }
  const QORMathDirection& GetTranslationDirection() const { return _TranslationDirection; }

  // Stops the manipulator from receiving the mouse at once (a drag under way ends), then queues it.
  void RequestDelayedDestruction() override;

  // Host side: the drag. Begin makes the drag's projector from the constraint and the cursor's pixel (x, y) in
  // view: it holds what the drag works on, frozen at the grabbed point, and the position's origin becomes that
  // point. Move asks the projector where the cursor now is, in the view as drawn at that move, and moves the
  // origin there, then sends QORManipulate; a move that cannot be projected keeps the last position and still
  // sends the event. End always sends QOREndManipulate. A click-only manipulator (style 0) sends its begin and end
  // but no moves. A begin while a drag is under way ends that drag first; a manipulator whose destruction was
  // requested starts nothing.
  void BeginDrag(const QORDragView& view, double x, double y, QORMouseEvent* event);
  void MoveDrag(const QORDragView& view, double x, double y, QORMouseEvent* event);
  void EndDrag(QORMouseEvent* event);
  unsigned char IsDragging() const { return _Dragging; }
  // The drag's projector (its style, frozen line and grabbed point): null when not dragging or for a click-only
  // drag. Setting a new line or direction during a drag changes the next drag, not this one.
  const QORDragProjector* GetProjector() const { return _Projector.get(); }

  // The matrix this manipulator's representation is drawn through in viewer's interactive set (the bag matrices
  // above it, a bag bound to the manipulator counting its own): E_FAIL when the representation is not in the set.
  // The representation is looked up, never followed: one replaced by the library may have left the tree.
  long GetDrawFrame(const QORViewer* viewer, QOR4x4Matrix& frame) const;

  // Host side: the other events, sent as they are. Preactivation and context are remembered so that a
  // manipulator that goes away ends what it began.
  void SendPreactivate(QORMouseEvent* event);
  void SendEndPreactivate(QORMouseEvent* event);
  void SendEdit(QORMouseEvent* event);
  void SendContext(QORDlgContextualMenu* menu, QORMouseEvent* event);
  void SendEndContext(QORMouseEvent* event);
  unsigned char IsPreactivated() const { return _Preactivated; }
  unsigned char IsContextOpen() const { return _ContextOpen; }
  // Sends any notification (taken over) to the father's subscriptions on this manipulator.
  void SendInteraction(QORNotification* notification);

  // All live manipulators, for picking: the one drawn by rep, or null. A manipulator leaves the list when its
  // destruction is requested.
  static QOR3DManipulator* FindByRep(const QOR3DRep* rep);

private:
  void Remember(QORMouseEvent* event);
  // Sends the notification make builds to the father's subscriptions. Every interaction event carries a mouse
  // event: given, or a new one at the last known mouse state.
  typedef QORNotification* (*NotificationFactory)(QORMouseEvent* event, QORDlgContextualMenu* menu);
  void Emit(QORMouseEvent* given, NotificationFactory make, QORDlgContextualMenu* menu = nullptr);
  // Emit for a drag's move, with the last move's notification again when nobody else holds it.
  void EmitMove(QORMouseEvent* given);

  QOR3DRep* _Rep;
  int _Style, _SecondStyle;
  QORMathAxis _Position;
  QORMathLine _RotationLine;
  QORMathPoint _RotationPoint;
  QORMathDirection _TranslationDirection;
  unsigned char _Dragging;
  unsigned char _Registered;
  unsigned char _Preactivated;
  unsigned char _ContextOpen;
  // Made at the press, dropped at the end: the drag's frozen constraint.
  std::unique_ptr<QORDragProjector> _Projector;
  // The mouse as last reported, for the ends sent on the host's own initiative.
  float _LastX, _LastY;
  int _LastModifiers;
  // The QORManipulate of the last move, one reference held; reused while that is its only one.
  QORManipulate* _Move;
};

#endif
