/*
 * Sets up, refreshes and releases a manipulator that turns an angle about an axis. The constructor
 * describes the turning handle, the flip handle and the label in one table, ties each to its
 * callbacks, binds the angle to an optional parameter and subscribes to the viewer. A refresh then
 * rebuilds the drawn pieces and moves the 3D manipulators onto them. Release is shared by the
 * delayed destruction and the destructor.
 */
#include "QORSurfacicRotator.h"

#include "framework/QORSurfacicBoundValue.h"
#include "framework/QORSurfacicHandleTable.h"
#include "framework/QORSurfacicManipSupport.h"
#include "framework/QORSurfacicSlots.h"
#include "interaction/QOR3DManipulator.h"
#include "interaction/QORRulerEditors.h"
#include "commands/QORInteractionNotifications.h"
#include "visu/QORViewer.h"

using namespace QORRotatorSlot;

QOR_DEFINE_METACLASS(QORSurfacicRotator, QORSurfacicManipulator, "QORNull", QOR_SURFACIC_LIBRARY)

QORSurfacicRotator::QORSurfacicRotator(const QORString& name, QORCommand* father, unsigned char useAngleManip,
                                       unsigned char useInvertManip, const QORIUbrParm_var& angleParm)
  : QORSurfacicManipulator(name, father, HandleCount, PieceCount, HandleCount),
    _RotationAnimFrames(nullptr),
    _InversionAnimFrames(nullptr),
    _UseAngleManip(useAngleManip ? 1 : 0),
    _UseInvertManip(useInvertManip ? 1 : 0),
    _Origin(0, 0, 0),
    _CurrentAxis(),
    _ReferenceAxis(),
    _AngleValue(0.0),
    _DragAngle(0.0),
    _AngleStep(0.0),
    _Label(),
    _ShowValueInLabel(1),
    _InvertAxisMode(0),
    _Highlighted(0),
    _AngleLocked(0),
    _InvertLocked(0),
    _AngleProgramLock(0),
    _InvertProgramLock(0),
    _AngleUserLock(0),
    _InvertUserLock(0),
    _AngleHandlePosition(0, 0, 0),
    _LabelPosition(0, 0, 0),
    _DragRadius(0, 0, 0),
    _AngleParm(angleParm),
    _AngleStored(),
    _AngleEditor(nullptr),
    _CurrentAnimation(nullptr),
    _ViewerCallbackId(0),
    _ViewerPublisher(nullptr),
    _OpenDrag(0),
    _CutDrag(0)
{
  _CurrentAxis = _ReferenceAxis;

  SetNotification(AngleHandle, QORSurfacicNotificationPrototypes::RotatorAngle());
  SetNotification(InvertHandle, QORSurfacicNotificationPrototypes::RotatorInvert());
  // Drags and edits on the label are still sent under AngleHandle, so the father hears of the
  // angle through one notification whichever piece was used.
  SetNotification(Label, QORSurfacicNotificationPrototypes::RotatorAngleLabel());

  const NotificationMethod angle = QOR_NOTIFICATION_METHOD(&QORSurfacicRotator::AngleManipulatorCB);
  // The handle turns, the invert handle flips; the label turns the angle as the handle does (and obeys its
  // lock) and highlights without animation.
  const QORSurfacicHandleTable::Handle handles[HandleCount] = {
    {QOR3DManipulator::RotationAboutLine, 1, angle, nullptr, nullptr,
     QOR_MENU_BUILDER(&QORSurfacicRotator::CreateAngleContextMenu), &_RotationAnimFrames, "I_SurfacicRotationAnim",
     RotationFrameCount, AngleManip},
    {QOR3DManipulator::ClickOnly, 1, nullptr, QOR_NOTIFICATION_METHOD(&QORSurfacicRotator::InvertManipulatorCB),
     nullptr, QOR_MENU_BUILDER(&QORSurfacicRotator::CreateInvertContextMenu), &_InversionAnimFrames,
     "I_SurfacicInversionAnim", InversionFrameCount, InvertManip},
    {QOR3DManipulator::RotationAboutLine, _UseAngleManip, angle, nullptr,
     QOR_NOTIFICATION_METHOD(&QORSurfacicRotator::EditAngleCB),
     QOR_MENU_BUILDER(&QORSurfacicRotator::CreateLabelContextMenu), nullptr, nullptr, 0, AngleManip}};
  _Handles.reset(new QORSurfacicHandleTable(
    *this, handles, HandleCount, _CurrentAnimation, QOR_NOTIFICATION_METHOD(&QORSurfacicRotator::CursorHighlightCB),
    QOR_NOTIFICATION_METHOD(&QORSurfacicRotator::LockUnlockManipulatorCB), "LockAngle"));

  // The binding works on the rotator's own members: SetAngle reads _AngleValue right after Write
  // and expects the new angle there. It must exist before the first GetAngle.
  _AngleBinding.reset(new QORSurfacicBoundValue<QORRulerDecoratedAngleEditor>(_AngleParm, _AngleStored, _AngleValue,
                                                                              _AngleStep, _AngleEditor));

  if (_AngleParm)
  {
    if (_AngleParm->IsLocked())
    {
      _AngleLocked = 1;
      // The flip negates the parameter's value while _InvertAxisMode is 0, so a locked parameter
      // locks it too. Reversing the reference axis leaves the value alone and needs no such lock.
      if (!_InvertAxisMode) _InvertLocked = 1;
    }
    QORSurfacicManipSupport::SubscribeParameter(this, _AngleParm, QOR_EVENT_METHOD(&QORSurfacicRotator::ChangeAngleCB),
                                                nullptr);
  }

  // The pieces are drawn with the absolute angle, so the sign lives in the direction of
  // _CurrentAxis: -30 about +Z is drawn as 30 about -Z.
  _CurrentAxis = _ReferenceAxis;
  if (_AngleValue < 0.0) _CurrentAxis.SetLineDirection(-_ReferenceAxis.GetDirection());

  _Handles->RegisterMenus();

  InitCommand(1);

  // A viewer change redraws, and UpdateReps reads the angle through the binding, so this
  // subscription must come after the binding is made.
  _ViewerCallbackId = QORSurfacicManipSupport::SubscribeViewer(
    this, QOR_EVENT_METHOD(&QORSurfacicRotator::ViewerUpdateCB), _ViewerPublisher);
}

QORSurfacicRotator::~QORSurfacicRotator()
{
  // Normally RequestDelayedDestruction has released all this already; a rotator deleted without it must still
  // leave no subscription that would call into freed memory and leak none of its resources.
  ReleaseOwnResources();
  _AngleStored.Release();
}

// In the normal course this runs twice, from RequestDelayedDestruction and again from the
// destructor, so each step in it must bear being repeated.
void QORSurfacicRotator::ReleaseOwnResources()
{
  // The viewer goes first because its callback redraws through the binding released next.
  QORSurfacicManipSupport::UnsubscribeViewer(this, _ViewerPublisher, _ViewerCallbackId);
  _AngleBinding->Release(this);
  _Handles->Release();
}

void QORSurfacicRotator::RequestDelayedDestruction()
{
  ReleaseOwnResources();
  QORSurfacicManipulator::RequestDelayedDestruction();
}

void QORSurfacicRotator::Update()
{
  // This order matters: UpdateManipulators reads _AngleHandlePosition and _LabelPosition, which
  // UpdateReps writes as it builds the pieces. Swapped, the 3D manipulators would stay one change
  // behind.
  UpdateDisplay();
  UpdateManipulators();
}

void QORSurfacicRotator::ViewerUpdateCB(const char*, void*, QORNotification*, void*, int)
{
  // The handle and the label keep their screen size, so a new viewpoint moves them: the 3D manipulators follow.
  UpdateDisplay();
  UpdateManipulators();
}

void QORSurfacicRotator::UpdateContextMenus() {}

void QORSurfacicRotator::CreateManipulators() { _Handles->CreateManipulators(); }

void QORSurfacicRotator::UpdateManipulators()
{
  // Positions and axis are kept in the rotator's own coordinates, and only the copies given to the
  // 3D manipulators go through the model matrix. GrabbedRadius makes the way back with the inverse
  // matrix.
  const unsigned char transform = !ModelMatrixIsIdentity();
  auto place = [&](QOR3DManipulator* manip, const QORMathPoint& position) {
    if (!manip) return;
    QORMathPoint p = position;
    QORMathLine line = _CurrentAxis;
    if (transform)
    {
      p = GetModelMatrix() * p;
      line = GetModelMatrix() * line;
    }
    manip->SetPosition(QORMathAxis(p));
    manip->SetRotationLine(line);
  };
  // The flip handle is not placed here: it is ClickOnly and has no rotation line to follow.
  place(GetManip(AngleHandle), _AngleHandlePosition);
  place(GetManip(Label), _LabelPosition);
}
