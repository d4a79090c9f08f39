#include "QORSurfacicTranslator.h"
#include "framework/QORSurfacicManipSupport.h"
#include "framework/QORSurfacicSlots.h"
#include "interaction/QOR3DManipulator.h"
#include "visu/QORViewer.h"

using namespace QORTranslatorSlot;

int QORSurfacicTranslator::CreateLengthContextMenu(QORCommand*, QORDialog* menu, int)
{
  return CreateCommonContextMenu(menu, GetManip(LengthHandle));
}

int QORSurfacicTranslator::CreateInvertContextMenu(QORCommand*, QORDialog* menu, int)
{
  return CreateCommonContextMenu(menu, GetManip(InvertHandle));
}

int QORSurfacicTranslator::CreateAngle3DContextMenu(QORCommand*, QORDialog* menu, int)
{
  return CreateCommonContextMenu(menu, GetManip(DirectionHandle));
}

int QORSurfacicTranslator::CreateCommonContextMenu(QORDialog* menu, QOR3DManipulator*& manipulator)
{
  StopCurrentAnimation();
  // An item without its menu would belong to nobody.
  if (!menu) return 0;

  int target = 0;
  if (manipulator && manipulator == GetManip(LengthHandle))
    target = LengthManip;
  else if (manipulator && manipulator == GetManip(InvertHandle))
    target = InvertManip;
  else if (manipulator && manipulator == GetManip(DirectionHandle))
    target = Angle3DManip;

  const QORSurfacicManipSupport::MenuItem item =
    QORSurfacicManipSupport::NewLockItem(menu, "LockUnlockButton", LockOf(target));
  AddCtxMenuItem(item.Item, item.Text, this, item.Activation,
                 QOR_NOTIFICATION_METHOD(&QORSurfacicTranslator::LockUnlockManipulatorCB),
                 QORSurfacicManipSupport::AsClientData(target ? target - 1 : 0));
  return 1;
}

int QORSurfacicTranslator::CreateLabelContextMenu(QORCommand*, QORDialog* menu, int)
{
  if (!menu) return 0;
  const QORSurfacicManipSupport::MenuItem item = QORSurfacicManipSupport::NewEditItem(menu);
  AddCtxMenuItem(item.Item, item.Text, this, item.Activation,
                 QOR_NOTIFICATION_METHOD(&QORSurfacicTranslator::EditLengthCB),
                 QORSurfacicManipSupport::AsClientData(0));
  return 1;
}

void QORSurfacicTranslator::EndContextMenuCBCore()
{
  _Highlighted = 0;
  UpdateDisplay();
}

void QORSurfacicTranslator::CursorHighlightCB(QORCommand* sender, QORNotification*, void* data)
{
  QOR3DManipulator* manipulator = QORSurfacicManipSupport::AsManipulator(sender);
  if (!manipulator) return;
  const QORSurfacicManipulatorNotification::ManipulationMode mode = QORSurfacicManipSupport::ModeOf(data);

  // Each handle has its own animation; the label highlights without one.
  if (manipulator == GetManip(LengthHandle))
    QORSurfacicManipSupport::FollowHover(GetCurrentViewer(), mode, _TranslationAnimFrames, TranslationFrameCount,
                                         _CurrentAnimation);
  else if (manipulator == GetManip(InvertHandle))
    QORSurfacicManipSupport::FollowHover(GetCurrentViewer(), mode, _InversionAnimFrames, InversionFrameCount,
                                         _CurrentAnimation);
  else if (manipulator == GetManip(DirectionHandle))
    QORSurfacicManipSupport::FollowHover(GetCurrentViewer(), mode, _Rotation3DAnimFrames, Rotation3DFrameCount,
                                         _CurrentAnimation);

  if (QORSurfacicManipSupport::FollowHighlight(_Highlighted, mode)) UpdateDisplay();
}
