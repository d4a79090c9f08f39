#include "QORSurfacicRotator.h"

#include "framework/QORSurfacicBoundValue.h"
#include "framework/QORSurfacicManipSupport.h"
#include "framework/QORSurfacicSlots.h"
#include "interaction/QOR3DManipulator.h"
#include "interaction/QORRulerEditors.h"
#include "commands/QORInteractionNotifications.h"
#include "visu/QORViewer.h"

using namespace QORRotatorSlot;

QOR_DEFINE_METACLASS(QORSurfacicRotator, QORSurfacicManipulator, "QORNull", QOR_SURFACIC_LIBRARY)

using QORSurfacicManipSupport::AsClientData;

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
    _ViewerPublisher(nullptr)
{
  _CurrentAxis = _ReferenceAxis;

  SetNotification(AngleHandle, QORSurfacicNotificationPrototypes::RotatorAngle());
  SetNotification(InvertHandle, QORSurfacicNotificationPrototypes::RotatorInvert());
  SetNotification(Label, QORSurfacicNotificationPrototypes::RotatorAngleLabel());

  _RotationAnimFrames = QORSurfacicManipSupport::LoadFrames("I_SurfacicRotationAnim", RotationFrameCount);
  _InversionAnimFrames = QORSurfacicManipSupport::LoadFrames("I_SurfacicInversionAnim", InversionFrameCount);

  _AngleBinding.reset(new QORSurfacicBoundValue<QORRulerDecoratedAngleEditor>(_AngleParm, _AngleStored, _AngleValue,
                                                                             _AngleStep, _AngleEditor));

  if (_AngleParm)
  {
    if (_AngleParm->IsLocked())
    {
      _AngleLocked = 1;
      if (!_InvertAxisMode) _InvertLocked = 1;
    }
    QORSurfacicManipSupport::SubscribeParameter(this, _AngleParm, QOR_EVENT_METHOD(&QORSurfacicRotator::ChangeAngleCB),
                                                nullptr);
  }

  _CurrentAxis = _ReferenceAxis;
  if (_AngleValue < 0.0) _CurrentAxis.SetLineDirection(-_ReferenceAxis.GetDirection());

  SetContextMenu(AngleHandle, 1, QOR_MENU_BUILDER(&QORSurfacicRotator::CreateAngleContextMenu), 0, nullptr, nullptr, nullptr, 0);
  SetContextMenu(InvertHandle, 1, QOR_MENU_BUILDER(&QORSurfacicRotator::CreateInvertContextMenu), 0, nullptr, nullptr, nullptr,
                 0);
  SetContextMenu(Label, 1, QOR_MENU_BUILDER(&QORSurfacicRotator::CreateLabelContextMenu), 0, nullptr, nullptr, nullptr, 0);

  InitCommand(1);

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

void QORSurfacicRotator::ReleaseOwnResources()
{
  QORSurfacicManipSupport::UnsubscribeViewer(this, _ViewerPublisher, _ViewerCallbackId);
  _AngleBinding->Release(this);
  StopCurrentAnimation();
  QORSurfacicManipSupport::ReleaseFrames(_RotationAnimFrames, RotationFrameCount);
  QORSurfacicManipSupport::ReleaseFrames(_InversionAnimFrames, InversionFrameCount);
}

void QORSurfacicRotator::RequestDelayedDestruction()
{
  ReleaseOwnResources();
  QORSurfacicManipulator::RequestDelayedDestruction();
}

void QORSurfacicRotator::Update()
{
  UpdateDisplay();
  UpdateManipulators();
}

void QORSurfacicRotator::ViewerUpdateCB(const char*, void*, QORNotification*, void*, int)
{
  // The handle and the label keep their screen size, so a new viewpoint moves them: the 3D manipulators follow.
  UpdateDisplay();
  UpdateManipulators();
}

void QORSurfacicRotator::UpdateContextMenus()
{
}

void QORSurfacicRotator::CreateManipulators()
{
  for (int slot = 0; slot < HandleCount; slot++)
  {
    QOR3DRep* rep = GetManipRep(slot);
    if (!rep) continue;
    int style = (slot == InvertHandle) ? QOR3DManipulator::ClickOnly : QOR3DManipulator::RotationAboutLine;
    GetManip(slot) = new QOR3DManipulator(this, GetName(), rep, style, QOR3DManipulator::ClickOnly);
  }

  const NotificationMethod angle = QOR_NOTIFICATION_METHOD(&QORSurfacicRotator::AngleManipulatorCB);
  const NotificationMethod highlight = QOR_NOTIFICATION_METHOD(&QORSurfacicRotator::CursorHighlightCB);
  const NotificationMethod invert = QOR_NOTIFICATION_METHOD(&QORSurfacicRotator::InvertManipulatorCB);
  const NotificationMethod edit = QOR_NOTIFICATION_METHOD(&QORSurfacicRotator::EditAngleCB);
  auto hook = [&](QOR3DManipulator* manip, const QORSurfacicManipSupport::Subscriptions& subscriptions,
                  NotificationMethod method) {
    for (const QORSurfacicManipSupport::Subscription& s : subscriptions)
      AddCB(manip, s.NotificationClassName, method, AsClientData(s.Mode));
  };

  // The handle and the label turn the angle alike.
  if (QOR3DManipulator* handle = GetManip(AngleHandle))
  {
    hook(handle, QORSurfacicManipSupport::DragSubscriptions(), angle);
    hook(handle, QORSurfacicManipSupport::HighlightSubscriptions(), highlight);
  }

  if (QOR3DManipulator* inverter = GetManip(InvertHandle))
  {
    AddCB(inverter, QOREndManipulate::ClassName(), invert, AsClientData(0));
    hook(inverter, QORSurfacicManipSupport::HighlightSubscriptions(), highlight);
  }

  QOR3DManipulator* label = GetManip(Label);
  if (label && _UseAngleManip)
  {
    hook(label, QORSurfacicManipSupport::DragSubscriptions(), angle);
    hook(label, QORSurfacicManipSupport::HighlightSubscriptions(), highlight);
    AddCB(label, QOREdit::ClassName(), edit, AsClientData(0));
  }
}

void QORSurfacicRotator::UpdateManipulators()
{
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
  place(GetManip(AngleHandle), _AngleHandlePosition);
  place(GetManip(Label), _LabelPosition);
}
