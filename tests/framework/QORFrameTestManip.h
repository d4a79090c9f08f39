/*
 * Stands in for a real surfacic manipulator in the framework tests: a Config fixes slot counts,
 * selection priority and menu wiring, and the overrides record what the base asks of them.
 * UpdateReps fills the empty representation slots, and CreateManipulators puts a 3D manipulator on
 * the slots that have one. A menu request leads to BuildMenu, which registers its items through
 * AddCtxMenuItem so that activating one arrives in ItemCB. Entries go to a vector the caller owns,
 * so several objects can share one ordered trace.
 */
#ifndef QORFrameTestManip_h
#define QORFrameTestManip_h

// A small concrete manipulator over the base, with the rotator's slot counts (3, 1, 3) unless told otherwise.
// It logs the virtual calls the base makes, builds one custom representation per slot whose primitive 0 starts
// at a chosen selection priority, makes click-only 3D manipulators, and offers menu builders that add a chosen
// number of push items.

#include "QORSurfacicManipulator.h"
#include "QORSurfacicManipulatorNotification.h"
#include "dialogs/QORDialogs.h"
#include "interaction/QOR3DManipulator.h"
#include "visu/QORGraphics.h"
#include "visu/QORReps.h"

#include <cstdint>
#include <string>
#include <vector>

class QORFrameTestManip : public QORSurfacicManipulator
{
public:
  struct Config
  {
    int NbManip = 3;
    int NbRep = 1;
    int NbNotification = 3;
    unsigned char UseEditorMatrix = 1;
    unsigned int Priority = 4; // selection priority of primitive 0 of each representation
    int ItemsPerMenu = 1;      // push items the slot builders add
    // With 0 the slots get a null builder, so no own item appears even when ItemsPerMenu is 3.
    unsigned char WithBuilder = 1;
    // Handed to SetContextMenu for every slot along with the two callbacks below; left null, the
    // menu holds own items only and no separator.
    QORBaseUnknown* Client = nullptr;
    ContextMenuBuilder ClientBuilder = nullptr;
    ContextMenuClientEnd ClientEnd = nullptr;
    int PickableSlot = -1; // this manipulator slot's representation also draws a pickable line
  };

  // The base is built from the config parameter because _Config does not exist yet at that point.
  // InitCommand is called from this body, where virtual calls already reach this class's overrides
  // and _Config and _Log are ready for them.
  QORFrameTestManip(QORCommand* father, const Config& config, std::vector<std::string>* log)
    : QORSurfacicManipulator("FrameTestManip", father, config.NbManip, config.NbRep, config.NbNotification),
      _Config(config),
      _Log(log)
  {
    QORSurfacicManipulatorNotification* prototypes[3] = {QORSurfacicNotificationPrototypes::RotatorAngle(),
                                                         QORSurfacicNotificationPrototypes::RotatorInvert(),
                                                         QORSurfacicNotificationPrototypes::RotatorAngleLabel()};
    for (int i = 0; i < 3; i++) SetNotification(i, prototypes[i]);
    for (int i = 0; i < config.NbManip; i++)
      SetContextMenu(i, 1, config.WithBuilder ? QOR_MENU_BUILDER(&QORFrameTestManip::BuildMenu) : nullptr,
                     config.ItemsPerMenu, config.Client, config.ClientBuilder, config.ClientEnd, 0);
    InitCommand(config.UseEditorMatrix);
  }

  void Log(const std::string& entry)
  {
    if (_Log) _Log->push_back(entry);
  }

  // The base's protected surface, opened for the tests.
  using QORSurfacicManipulator::_CallbackIds;
  using QORSurfacicManipulator::_CtxItemDataCount;
  using QORSurfacicManipulator::_CtxMenuItemCallbacks;
  using QORSurfacicManipulator::_CtxMenuItems;
  using QORSurfacicManipulator::_CtxMenuLastManipID;
  using QORSurfacicManipulator::_CtxMenuLastQORSurfacicManip;
  using QORSurfacicManipulator::_ISO;
  using QORSurfacicManipulator::_Manips;
  using QORSurfacicManipulator::_ModelForRep;
  using QORSurfacicManipulator::_OffsetValue;
  using QORSurfacicManipulator::_pCtxMenuItemSeparator;
  using QORSurfacicManipulator::_Reps;
  using QORSurfacicManipulator::_ScaleValue;
  using QORSurfacicManipulator::_ShowMode;
  using QORSurfacicManipulator::AddCB;
  using QORSurfacicManipulator::AddCtxMenuItem;
  using QORSurfacicManipulator::CleanDependencies;
  using QORSurfacicManipulator::DISTANCE_DEFAULT_COLOR;
  using QORSurfacicManipulator::DISTANCE_DEFAULT_LINESTYLE;
  using QORSurfacicManipulator::DISTANCE_DEFAULT_THICKNESS;
  using QORSurfacicManipulator::EndContextMenuCB;
  using QORSurfacicManipulator::GetCurrentViewer;
  using QORSurfacicManipulator::GetInverseModelMatrix;
  using QORSurfacicManipulator::GetManip;
  using QORSurfacicManipulator::GetManipRep;
  using QORSurfacicManipulator::GetModelMatrix;
  using QORSurfacicManipulator::GetNotification;
  using QORSurfacicManipulator::GetRep;
  using QORSurfacicManipulator::InitCommand;
  using QORSurfacicManipulator::ModelMatrixIsIdentity;
  using QORSurfacicManipulator::RemoveAllCBs;
  using QORSurfacicManipulator::RemoveCtxMenuItems;
  using QORSurfacicManipulator::SendNotificationToFather;
  using QORSurfacicManipulator::SetContextMenu;
  using QORSurfacicManipulator::SetManipRep;
  using QORSurfacicManipulator::SetNotification;
  using QORSurfacicManipulator::SetOffsetValue;
  using QORSurfacicManipulator::SetRep;
  using QORSurfacicManipulator::UpdateDisplay;
  using QORSurfacicManipulator::ZeroLength;

  static QOR3DCustomRep* MakeRep(unsigned int priority)
  {
    QOR3DCustomRep* rep = QOR3DCustomRep::CreateRep();
    // Only the low four bits of priority survive, shifted to bits 8 to 11: 4 gives 0xFD040400,
    // while 16 would wrap to 0. Keep test priorities within 0 to 15.
    QORGraphicAttributeSet set(0xFD040000u | ((priority & 0xFu) << 8), 0x000000FFu);
    rep->AddGP(new QORDynamicGP(), set);
    return rep;
  }

  // Reads the attributes of primitive 0, the one MakeRep adds first. The cast is unchecked, so rep
  // must be a QOR3DCustomRep.
  static unsigned int PriorityOf(QOR3DRep* rep)
  {
    QORGraphicAttributeSet set(0, 0);
    static_cast<QOR3DCustomRep*>(rep)->GetGraphicAttributeSet(0, set);
    return set.GetSelectionPriority();
  }

  // What the menu items call.
  void ItemCB(QORCommand*, QORNotification*, void* data)
  {
    // The pointer carries the item's index itself, packed by BuildMenu, and is not dereferenced:
    // Item1 logs item:1.
    Log("item:" + std::to_string(static_cast<int>(reinterpret_cast<intptr_t>(data))));
  }

  // Logs build:3d when the command passed in is a 3D manipulator, which shows that the slot's
  // handle reaches the builder. Returns the number of items created, even if the base refused some
  // of them.
  int BuildMenu(QORCommand* manipulator, QORDialog* menu, int count)
  {
    Log(std::string("build:") + (manipulator && manipulator->IsAKindOf(QOR3DManipulator::ClassName()) ? "3d" : "?"));
    for (int k = 0; k < count; k++)
    {
      QORDlgPushItem* item = new QORDlgPushItem(menu, ("Item" + std::to_string(k)).c_str(), 0);
      AddCtxMenuItem(item, QORUnicodeString(("Title" + std::to_string(k)).c_str()), this,
                     item->GetMenuIActivateNotification(), QOR_NOTIFICATION_METHOD(&QORFrameTestManip::ItemCB),
                     reinterpret_cast<void*>(static_cast<intptr_t>(k)));
    }
    return count;
  }

protected:
  void UpdateReps() override
  {
    Log("UpdateReps");
    for (int i = 0; i < _Config.NbManip; i++)
    {
      // An occupied slot keeps its representation, so calling this again adds nothing.
      if (GetManipRep(i)) continue;
      QOR3DCustomRep* rep = MakeRep(_Config.Priority);
      if (i == _Config.PickableSlot)
      {
        // Two points, from x = -1 to x = 1 through the origin, to put something under a click at
        // the centre of the view.
        const float line[6] = {-1.f, 0.f, 0.f, 1.f, 0.f, 0.f};
        rep->AddGP(new QOR3DLineGP(line, 2, 1, 0), QORGraphicAttributeSet());
      }
      SetManipRep(i, rep);
    }
    for (int i = 0; i < _Config.NbRep; i++)
      if (!GetRep(i)) SetRep(i, MakeRep(_Config.Priority));
  }
  void UpdateManipulators() override { Log("UpdateManipulators"); }
  void UpdateContextMenus() override { Log("UpdateContextMenus"); }
  void CreateManipulators() override
  {
    Log("CreateManipulators");
    // A slot still without a representation gets no 3D manipulator, so UpdateReps has to come
    // first.
    for (int i = 0; i < _Config.NbManip; i++)
      if (GetManipRep(i)) GetManip(i) = new QOR3DManipulator(this, GetName(), GetManipRep(i), 0, 0);
  }
  void EndContextMenuCBCore() override { Log("core"); }

private:
  Config _Config;
  // Not owned: it must outlive this object.
  std::vector<std::string>* _Log;
};

#endif
