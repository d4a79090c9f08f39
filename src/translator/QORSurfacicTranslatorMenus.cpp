#include "QORSurfacicTranslator.h"
#include "framework/QORSurfacicManipSupport.h"
#include "interaction/QOR3DManipulator.h"
#include "dialogs/QORDialogs.h"
#include "visu/QORViewer.h"
#include <cstdint>

namespace
{
const char* const Catalog = "QORSurfacicManipulator";
}

int QORSurfacicTranslator::CreateLengthContextMenu(QORCommand*, QORDialog* menu, int)
{
  return CreateCommonContextMenu(menu, GetManip(0));
}

int QORSurfacicTranslator::CreateInvertContextMenu(QORCommand*, QORDialog* menu, int)
{
  return CreateCommonContextMenu(menu, GetManip(1));
}

int QORSurfacicTranslator::CreateAngle3DContextMenu(QORCommand*, QORDialog* menu, int)
{
  return CreateCommonContextMenu(menu, GetManip(3));
}

int QORSurfacicTranslator::CreateCommonContextMenu(QORDialog* menu, QOR3DManipulator*& manipulator)
{
  StopCurrentAnimation();
  // An item without its menu would belong to nobody.
  if (!menu) return 0;
  QORDlgPushItem* item = new QORDlgPushItem(menu, "LockUnlockButton", 0);
  QORNotification* activation = item->GetMenuIActivateNotification();

  unsigned char locked = 0;
  unsigned char imposed = 0;
  intptr_t data = 0;
  if (manipulator && manipulator == GetManip(0))
  {
    locked = _LengthLocked;
    imposed = IsLengthParmLocked() || _LengthProgramLock;
  }
  else if (manipulator && manipulator == GetManip(1))
  {
    locked = _InvertLocked;
    imposed = IsLengthParmLocked() || _InvertProgramLock;
    data = 1;
  }
  else if (manipulator && manipulator == GetManip(3))
  {
    locked = _Angle3DLocked;
    imposed = IsAnyCoordinateLocked() || _Angle3DProgramLock;
    data = 2;
  }
  // Only a lock the user set alone can be lifted from the menu.
  if (locked && imposed) item->SetSensitivity(QORDialog::Inactive);

  const QORUnicodeString text = QORMsgCatalog::BuildMessage(
    Catalog, locked ? "QORSurfacicManipulator.CtxUnlock" : "QORSurfacicManipulator.CtxLock", nullptr, 0, "", nullptr);
  AddCtxMenuItem(item, text, this, activation, QOR_NOTIFICATION_METHOD(&QORSurfacicTranslator::LockUnlockManipulatorCB),
                 reinterpret_cast<void*>(data));
  return 1;
}

int QORSurfacicTranslator::CreateLabelContextMenu(QORCommand*, QORDialog* menu, int)
{
  if (!menu) return 0;
  QORDlgPushItem* item = new QORDlgPushItem(menu, "EditButton", 0);
  QORNotification* activation = item->GetMenuIActivateNotification();
  const QORUnicodeString text =
    QORMsgCatalog::BuildMessage(Catalog, "QORSurfacicManipulator.EditLabel", nullptr, 0, "", nullptr);
  AddCtxMenuItem(item, text, this, activation, QOR_NOTIFICATION_METHOD(&QORSurfacicTranslator::EditLengthCB), nullptr);
  return 1;
}

void QORSurfacicTranslator::EndContextMenuCBCore()
{
  _Highlighted = 0;
  UpdateDisplay();
}

void QORSurfacicTranslator::CursorHighlightCB(QORCommand* sender, QORNotification*, void* data)
{
  QOR3DManipulator* manipulator = AsManipulator(sender);
  if (!manipulator) return;
  const QORSurfacicManipulatorNotification::ManipulationMode mode =
    QORSurfacicManipulatorNotification::ConvertIntToManipulationMode(static_cast<int>(reinterpret_cast<intptr_t>(data)));

  QORPixelImage** frames = nullptr;
  int count = 0;
  if (manipulator == GetManip(0))
  {
    frames = _TranslationAnimFrames;
    count = 4;
  }
  else if (manipulator == GetManip(1))
  {
    frames = _InversionAnimFrames;
    count = 2;
  }
  else if (manipulator == GetManip(3))
  {
    frames = _Rotation3DAnimFrames;
    count = 4;
  }
  if (count)
  {
    QORViewer* viewer = GetCurrentViewer();
    QORVizViewer* viz = viewer ? viewer->GetVizViewer() : nullptr;
    if (viz)
    {
      if (mode == QORSurfacicManipulatorNotification::EndManipulate)
        StopCurrentAnimation();
      else if (mode == QORSurfacicManipulatorNotification::BeginManipulate)
        QORSurfacicManipSupport::StartAnimation(viz, frames, count, _CurrentAnimation);
    }
  }

  const unsigned char highlighted = (mode == QORSurfacicManipulatorNotification::BeginManipulate) ? 1 : 0;
  if (highlighted != _Highlighted)
  {
    _Highlighted = highlighted;
    UpdateDisplay();
  }
}
