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
#include "math/QORMath.h"

class QOR3DRep;
class QORDlgContextualMenu;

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

  // Host side: the drag. Begin freezes the constraint (the surface the drag works on) at the grabbed point;
  // Move projects the mouse ray onto it and moves the position's origin, then sends QORManipulate. A ray that
  // cannot be projected keeps the last position and still sends the event. End always sends QOREndManipulate.
  // A click-only manipulator (style 0) sends its begin and end but no moves. A begin while a drag is under way
  // ends that drag first; a manipulator whose destruction was requested starts nothing.
  void BeginDrag(const QORMathPoint& grabbed, const QORMathPoint& rayOrigin, const QORMathVector& rayDirection, QORMouseEvent* event);
  void MoveDrag(const QORMathPoint& rayOrigin, const QORMathVector& rayDirection, QORMouseEvent* event);
  void EndDrag(QORMouseEvent* event);
  unsigned char IsDragging() const { return _Dragging; }
  // The point of the constraint through the current position that lies under the ray: what a press grabs, so that
  // the handle stays under the cursor from the first move. The position's origin when the ray cannot be projected.
  QORMathPoint GrabPoint(const QORMathPoint& rayOrigin, const QORMathVector& rayDirection) const;
  // The constraint frozen at the press: its style and, for styles 1 and 4, its line (for 5 the line's origin is the
  // centre). Meaningful while dragging.
  int GetDragStyle() const { return _DragStyle; }
  const QORMathLine& GetDragLine() const { return _DragLine; }
  const QORMathPoint& GetGrabbedPoint() const { return _GrabbedPoint; }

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
  // The drag frozen at the press.
  int _DragStyle;
  QORMathLine _DragLine;
  unsigned char _FarSide;
  QORMathPoint _GrabbedPoint;
  QORMathPoint _LastPoint;
  // The mouse as last reported, for the ends sent on the host's own initiative.
  float _LastX, _LastY;
  int _LastModifiers;
};

#endif
