#include "QORSurfacicRotator.h"

#include "framework/QORSurfacicManipSupport.h"
#include "framework/QORSurfacicSlots.h"
#include "interaction/QOR3DManipulator.h"
#include "visu/QORViewer.h"

using namespace QORRotatorSlot;

int QORSurfacicRotator::CreateAngleContextMenu(QORCommand*, QORDialog* menu, int)
{
  return CreateCommonContextMenu(menu, GetManip(AngleHandle));
}

int QORSurfacicRotator::CreateInvertContextMenu(QORCommand*, QORDialog* menu, int)
{
  return CreateCommonContextMenu(menu, GetManip(InvertHandle));
}

int QORSurfacicRotator::CreateCommonContextMenu(QORDialog* menu, QOR3DManipulator*& manipulator)
{
  StopCurrentAnimation();
  if (!menu) return 0;

  int target = 0;
  if (manipulator && manipulator == GetManip(AngleHandle))
    target = AngleManip;
  else if (manipulator && manipulator == GetManip(InvertHandle))
    target = InvertManip;

  const QORSurfacicManipSupport::MenuItem item =
    QORSurfacicManipSupport::NewLockItem(menu, "LockAngle", LockOf(target));
  AddCtxMenuItem(item.Item, item.Text, this, item.Activation,
                 QOR_NOTIFICATION_METHOD(&QORSurfacicRotator::LockUnlockManipulatorCB),
                 QORSurfacicManipSupport::AsClientData(target ? target - 1 : 0));
  return 1;
}

int QORSurfacicRotator::CreateLabelContextMenu(QORCommand*, QORDialog* menu, int)
{
  if (!menu) return 0;
  const QORSurfacicManipSupport::MenuItem item = QORSurfacicManipSupport::NewEditItem(menu);
  AddCtxMenuItem(item.Item, item.Text, this, item.Activation, QOR_NOTIFICATION_METHOD(&QORSurfacicRotator::EditAngleCB),
                 QORSurfacicManipSupport::AsClientData(0));
  return 1;
}

void QORSurfacicRotator::EndContextMenuCBCore()
{
  _Highlighted = 0;
  UpdateDisplay();
}

void QORSurfacicRotator::CursorHighlightCB(QORCommand* sender, QORNotification*, void* data)
{
  QOR3DManipulator* manip = QORSurfacicManipSupport::AsManipulator(sender);
  if (!manip) return;
  const QORSurfacicManipulatorNotification::ManipulationMode mode = QORSurfacicManipSupport::ModeOf(data);

  // The handle turns, the invert handle flips; the label highlights without animation.
  if (manip == GetManip(AngleHandle))
    QORSurfacicManipSupport::FollowHover(GetCurrentViewer(), mode, _RotationAnimFrames, RotationFrameCount,
                                         _CurrentAnimation);
  else if (manip == GetManip(InvertHandle))
    QORSurfacicManipSupport::FollowHover(GetCurrentViewer(), mode, _InversionAnimFrames, InversionFrameCount,
                                         _CurrentAnimation);

  if (QORSurfacicManipSupport::FollowHighlight(_Highlighted, mode)) UpdateDisplay();
}
