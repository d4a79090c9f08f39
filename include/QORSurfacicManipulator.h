#ifndef QORSurfacicManipulator_h
#define QORSurfacicManipulator_h

#include "QORSurfacicManipulatorsExport.h"
#include "QORSurfacicColor.h"
#include "QORSurfacicManipulatorNotification.h"
#include "commands/QORCommand.h"
#include "base/QORCollections.h"
#include "math/QORMath.h"
#include "session/QORSession.h"

#include <vector>

class QOR3DManipulator;
class QOR3DRep;
class QORModelForRep3D;
class QORViewer;
class QORDialog;
class QORDlgSeparatorItem;

// Abstract base of the manipulators: a command under the interactive command that created it (its father),
// with numbered slots for its 3D manipulators, representations and notification prototypes, the model object
// that carries its representations into the editor's interactive set, and the subscriptions made through it.
//
// Lifetime: the father ends a manipulator with RequestDelayedDestruction, which detaches it from the scene and
// removes every subscription; the father then releases its reference (the manipulator is deleted when the last
// reference goes). Manipulators are not copyable: a copy would share the slot arrays and the model object with
// its source.
class QOR_SURFACIC_EXPORT QORSurfacicManipulator : public QORCommand
{
  QOR_DECLARE_METACLASS(QORSurfacicManipulator)
public:
  typedef int (QORBaseUnknown::*ContextMenuBuilder)(QORCommand* sender, QORDialog* menu, int arg);
  typedef void (QORBaseUnknown::*ContextMenuClientEnd)();
  typedef void (QORBaseUnknown::*NotificationMethod)(QORCommand*, QORNotification*, void*);

  struct ContextMenuData
  {
    unsigned char Enabled;
    ContextMenuBuilder Builder;
    int BuilderArg;
    QORBaseUnknown* Client;
    ContextMenuBuilder ClientBuilder;
    ContextMenuClientEnd ClientEnd;
    int ClientArg;
  };

  struct ContextItemData
  {
    NotificationMethod Method;
    void* Data;
  };

  struct RepDisplay
  {
    int Reserved;
  };

  QORSurfacicManipulator(QORSurfacicManipulator&) = delete;
  QORSurfacicManipulator& operator=(const QORSurfacicManipulator&) = delete;
  virtual ~QORSurfacicManipulator();

  void RequestDelayedDestruction() override;

  // Display state.
  long SetColor(QORSurfacicColor color);
  long GetColor(QORSurfacicColor& color);
  long SetShowMode(unsigned char mode);
  long SetPickMode(unsigned char mode);
  // Refreshes the whole picture, even for the current value; a NaN or infinite value is refused with E_FAIL.
  long SetScaleValue(double value);

  // Room for the items of the open context menu; an item past it stays in the menu, inactive, and is neither
  // listed nor subscribed.
  static constexpr int CtxItemDataCapacity = 32;

protected:
  QORSurfacicManipulator(const QORString& name, QORCommand* father, int nbManip, int nbRep, int nbNotification);

  // The defaults of the translator's distance line (its coordinate box).
  static const unsigned int DISTANCE_DEFAULT_COLOR;
  static const unsigned int DISTANCE_DEFAULT_THICKNESS;
  static const unsigned int DISTANCE_DEFAULT_LINESTYLE;

  void InitCommand(unsigned char useEditorMatrix);
  long CleanDependencies();

  // Slots. An invalid index reads as null and writes nothing; GetManip then hands out a reference to a shared
  // variable that is reset to null on every call, so a careless write through it reaches nobody.
  QOR3DManipulator*& GetManip(int index) const;
  QOR3DRep* GetManipRep(int index) const;
  void SetManipRep(int index, QOR3DRep* rep);
  QOR3DRep* GetRep(int index) const;
  void SetRep(int index, QOR3DRep* rep);
  void SetNotification(int index, QORSurfacicManipulatorNotification* prototype);
  QORSurfacicManipulatorNotification* GetNotification(int index, QORCommand* sender,
                                                      QORNotification* notification) const;
  void SendNotificationToFather(int index, QORSurfacicManipulatorNotification::ManipulationMode mode,
                                QORCommand* sender, QORNotification* notification);

  // Subscriptions removed together by RemoveAllCBs.
  void AddCB(QORCommand* from, QORNotification* notification, NotificationMethod method, void* clientData);
  void AddCB(QORCommand* from, const char* notificationClassName, NotificationMethod method, void* clientData);
  void RemoveAllCBs();

  // Display state used by the subclasses.
  long SetOffsetValue(double value);
  void UpdateDisplay();
  const QORMathTransformation& GetModelMatrix() const;
  const QORMathTransformation& GetInverseModelMatrix() const;
  unsigned char ModelMatrixIsIdentity() const;
  // The matrix the representations are drawn through, as the render gets it; null for the identity.
  const QOR4x4Matrix* GetDrawMatrix() const;
  QORViewer* GetCurrentViewer();
  unsigned char ZeroLength(const QORMathVector& vector);
  RepDisplay& GetRepDisplay();

  // Context menus.
  void SetContextMenu(int index, unsigned char enabled, ContextMenuBuilder builder, int builderArg,
                      QORBaseUnknown* client, ContextMenuBuilder clientBuilder, ContextMenuClientEnd clientEnd,
                      int clientArg);
  void AddCtxMenuItem(QORDialog* const item, const QORUnicodeString& title, QORCommand* const target,
                      QORNotification* const itemNotification, NotificationMethod const method, void* const data);
  void ContextMenuItemCB(QORCommand* sender, QORNotification* notification, void* clientData);
  void EndContextMenuCB(QORCommand* sender, QORNotification* notification, void* clientData);
  void RemoveCtxMenuItems();
  // Sending to the father: the slot's last notification when it can be sent again (taken out of the slot), the
  // Control state of the mouse event the sender carries, and the notification kept for the next send.
  QORSurfacicManipulatorNotification* ReusableNotification(int index);
  static void ReadCtrl(QORSurfacicManipulatorNotification* n, QORCommand* sender, QORNotification* notification);
  void KeepSent(int index, QORSurfacicManipulatorNotification* n);
  void ReleaseSentNotifications();

  // Subclass operations, called by InitCommand and the display updates in a fixed order.
  virtual void UpdateReps() = 0;
  virtual void UpdateManipulators() = 0;
  virtual void UpdateContextMenus() = 0;
  virtual void CreateManipulators() = 0;
  virtual void EndContextMenuCBCore();

  QORSurfacicColor _Color;
  double _ScaleValue;
  double _OffsetValue;
  QORISO* _ISO;
  QORModelForRep3D* _ModelForRep;
  int _NbManip;
  int _NbRep;
  int _NbNotification;
  QOR3DManipulator** _Manips;
  QOR3DRep** _ManipReps;
  ContextMenuData* _CtxMenuData;
  QORSurfacicManipulatorNotification** _Notifications;
  // Per slot, the last notification sent to the father, with one reference of this manipulator's: sent again
  // while nobody else holds it, so that a drag step allocates none.
  QORSurfacicManipulatorNotification** _SentNotifications;
  QOR3DRep** _Reps;
  QORRawCollint _CallbackIds;
  QORViewer* _WindowViewer;
  int _WindowViewerCBId;
  unsigned char _ShowMode;
  unsigned char _PickMode;
  RepDisplay _RepDisplay;
  QORMathTransformation _ModelMatrix;
  QORMathTransformation _InverseModelMatrix;
  unsigned char _ModelMatrixIsIdentity;
  // _ModelMatrix as the bag holds it and the render draws the representations through it.
  QOR4x4Matrix _DrawMatrix;

  // The open context menu, shared by every manipulator of the process.
  static ContextItemData _CtxItemData[CtxItemDataCapacity];
  static int _CtxItemDataCount;
  static QORListPtrQORCommand _CtxMenuItems;
  static QORRawCollint _CtxMenuItemCallbacks;
  static QORDlgSeparatorItem* _pCtxMenuItemSeparator;
  static QORSurfacicManipulator* _CtxMenuLastQORSurfacicManip;
  static int _CtxMenuLastManipID;

private:
  // _ISO while that set lives; null (and _ISO forgotten) once the host ended the session it belonged to.
  QORISO* LiveISO();
  void SetSelectionPriority(int count, QOR3DRep* const* const reps);
  void ContextMenuCB(QORCommand* sender, QORNotification* notification, void* clientData);
  void CleanCtxMenu(QORNotification* notification, QORDialog*& menu);
  void WindowCloseCB(QORCommand* sender, QORNotification* notification, void* clientData);
  // Ends the open menu built by this manipulator's slot: items, separator, client end, statics.
  void EndOwnedContextMenu(int slot, unsigned char callCore);

  // Manipulator representations replaced while their 3D manipulator still draws them; ended with the
  // manipulators.
  std::vector<QOR3DRep*> _RetiredReps;
  // InitCommand runs once in a manipulator's life.
  unsigned char _Initialised;
  // Tells whether _ISO still exists: a host may end its session (editor and interactive set) before its
  // manipulators.
  QORISO::WeakRef _ISOAlive;

  static QOR3DManipulator* _NullManip;

  // Creates and hooks the slots' 3D manipulators and builds their menus for the subclasses.
  friend class QORSurfacicHandleTable;
};

// Cast of a subclass method to the form the slots and subscriptions keep.
#define QOR_NOTIFICATION_METHOD(method) static_cast<QORSurfacicManipulator::NotificationMethod>(method)
#define QOR_MENU_BUILDER(method) static_cast<QORSurfacicManipulator::ContextMenuBuilder>(method)
#define QOR_EVENT_METHOD(method) static_cast<QOREventMethod>(method)

#endif
