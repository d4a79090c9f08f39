#include "QORSurfacicRotator.h"

#include "framework/QORSurfacicManipSupport.h"
#include "interaction/QOR3DManipulator.h"
#include "dialogs/QORDialogs.h"
#include "visu/QORViewer.h"

#include <cstdint>

namespace
{
const char* const Catalog = "QORSurfacicManipulator";

void* TargetData(int target)
{
  return reinterpret_cast<void*>(static_cast<std::intptr_t>(target));
}
}

int QORSurfacicRotator::CreateAngleContextMenu(QORCommand*, QORDialog* menu, int)
{
  return CreateCommonContextMenu(menu, GetManip(0));
}

int QORSurfacicRotator::CreateInvertContextMenu(QORCommand*, QORDialog* menu, int)
{
  return CreateCommonContextMenu(menu, GetManip(1));
}

int QORSurfacicRotator::CreateCommonContextMenu(QORDialog* menu, QOR3DManipulator*& manipulator)
{
  StopCurrentAnimation();
  if (!menu) return 0;

  QORDlgPushItem* item = new QORDlgPushItem(menu, "LockAngle", 0);
  QORNotification* activation = item->GetMenuIActivateNotification();

  unsigned char showsLock = 0;
  int target = 0;
  if (manipulator && manipulator == GetManip(0))
  {
    showsLock = _AngleLocked;
    // Only a lock the user set alone can be lifted from here.
    if (_AngleLocked && (ParmIsLocked() || _AngleProgramLock)) item->SetSensitivity(QORDialog::Inactive);
    target = 0;
  }
  else if (manipulator && manipulator == GetManip(1))
  {
    showsLock = _InvertLocked;
    if (_InvertLocked && (ParmIsLocked() || _InvertProgramLock)) item->SetSensitivity(QORDialog::Inactive);
    target = 1;
  }

  const char* key = showsLock ? "QORSurfacicManipulator.CtxUnlock" : "QORSurfacicManipulator.CtxLock";
  QORUnicodeString text = QORMsgCatalog::BuildMessage(Catalog, key, nullptr, 0, QORString(""));
  AddCtxMenuItem(item, text, this, activation, QOR_NOTIFICATION_METHOD(&QORSurfacicRotator::LockUnlockManipulatorCB),
                 TargetData(target));
  return 1;
}

int QORSurfacicRotator::CreateLabelContextMenu(QORCommand*, QORDialog* menu, int)
{
  if (!menu) return 0;
  QORDlgPushItem* item = new QORDlgPushItem(menu, "EditButton", 0);
  QORNotification* activation = item->GetMenuIActivateNotification();
  QORUnicodeString text =
    QORMsgCatalog::BuildMessage(Catalog, "QORSurfacicManipulator.EditLabel", nullptr, 0, QORString(""));
  AddCtxMenuItem(item, text, this, activation, QOR_NOTIFICATION_METHOD(&QORSurfacicRotator::EditAngleCB),
                 TargetData(0));
  return 1;
}

void QORSurfacicRotator::EndContextMenuCBCore()
{
  _Highlighted = 0;
  UpdateDisplay();
}

void QORSurfacicRotator::CursorHighlightCB(QORCommand* sender, QORNotification*, void* data)
{
  if (!sender || !sender->IsAKindOf(QOR3DManipulator::ClassName())) return;
  QOR3DManipulator* manip = static_cast<QOR3DManipulator*>(sender);
  const QORSurfacicManipulatorNotification::ManipulationMode mode =
    QORSurfacicManipulatorNotification::ConvertIntToManipulationMode(
      static_cast<int>(reinterpret_cast<std::intptr_t>(data)));

  const unsigned char isHandle = manip == GetManip(0);
  const unsigned char isInverter = manip == GetManip(1);
  if (isHandle || isInverter)
  {
    QORViewer* viewer = GetCurrentViewer();
    QORVizViewer* viz = viewer ? viewer->GetVizViewer() : nullptr;
    if (viz)
    {
      if (mode == QORSurfacicManipulatorNotification::EndManipulate)
      {
        StopCurrentAnimation();
      }
      else if (mode == QORSurfacicManipulatorNotification::BeginManipulate)
      {
        if (isHandle)
          QORSurfacicManipSupport::StartAnimation(viz, _RotationAnimFrames, 4, _CurrentAnimation);
        else
          QORSurfacicManipSupport::StartAnimation(viz, _InversionAnimFrames, 2, _CurrentAnimation);
      }
    }
  }

  const unsigned char highlighted = (mode == QORSurfacicManipulatorNotification::BeginManipulate) ? 1 : 0;
  if (highlighted != _Highlighted)
  {
    _Highlighted = highlighted;
    UpdateDisplay();
  }
}
