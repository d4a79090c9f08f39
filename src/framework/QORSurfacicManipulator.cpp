#include "QORSurfacicManipulator.h"

#include "commands/QORInteractionNotifications.h"
#include "interaction/QOR3DManipulator.h"
#include "session/QORSession.h"
#include "visu/QORReps.h"
#include "visu/QORViewer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

QOR_DEFINE_METACLASS(QORSurfacicManipulator, QORCommand, "QORNULL", QOR_SURFACIC_LIBRARY)

QOR3DManipulator* QORSurfacicManipulator::_NullManip = nullptr;

namespace
{
template <class T>
T* AllocateCleared(int count)
{
  if (count <= 0) return nullptr;
  return new T[static_cast<size_t>(count)]();
}

// Every coefficient finite, and within single precision, in which the bag holds its matrix.
unsigned char IsDrawable(const QORMathTransformation& matrix)
{
  double coef[12];
  matrix.GetCoef(coef, 12);
  for (double c : coef)
    if (!std::isfinite(c) || std::fabs(c) > static_cast<double>(std::numeric_limits<float>::max())) return 0;
  return 1;
}

QOR3DBagRep* BagOf(QORModelForRep3D* model)
{
  if (!model) return nullptr;
  QORRep* rep = model->GiveRep();
  if (!rep || !rep->IsAKindOf(QOR3DBagRep::MetaObject())) return nullptr;
  return static_cast<QOR3DBagRep*>(rep);
}

// Puts rep in the slot and in the bag in place of the slot's representation; dispose decides the fate of the
// one taken out, which the bag no longer owns.
template <class Dispose>
void ReplaceInBag(QOR3DBagRep* bag, QOR3DRep*& slot, QOR3DRep* rep, Dispose dispose)
{
  QOR3DRep* old = slot;
  if (rep == old) return;
  if (old)
  {
    bag->RemoveChild(old);
    dispose(old);
  }
  if (rep) bag->AddChild(rep);
  slot = rep;
}
} // namespace

QORSurfacicManipulator::QORSurfacicManipulator(const QORString& name, QORCommand* father, int nbManip, int nbRep,
                                               int nbNotification)
  : QORCommand(father, name),
    _Color(241u),
    _ScaleValue(1.0),
    _OffsetValue(0.0),
    _ISO(nullptr),
    _ModelForRep(nullptr),
    _NbManip(nbManip > 0 ? nbManip : 0),
    _NbRep(nbRep > 0 ? nbRep : 0),
    _NbNotification(nbNotification > 0 ? nbNotification : 0),
    _Manips(nullptr),
    _ManipReps(nullptr),
    _CtxMenuData(nullptr),
    _Notifications(nullptr),
    _SentNotifications(nullptr),
    _Reps(nullptr),
    _CallbackIds(),
    _WindowViewer(QORFrmLayout::GetCurrentWindowViewer()),
    _WindowViewerCBId(0),
    _ShowMode(1),
    _PickMode(1),
    _RepDisplay(),
    _ModelMatrix(),
    _InverseModelMatrix(),
    _ModelMatrixIsIdentity(1),
    _DrawMatrix(),
    _Initialised(0)
{
  // Held in owners until every array exists, so that an allocation failure midway frees what was made.
  std::unique_ptr<QOR3DManipulator*[]> manips(AllocateCleared<QOR3DManipulator*>(_NbManip));
  std::unique_ptr<QOR3DRep*[]> manipReps(AllocateCleared<QOR3DRep*>(_NbManip));
  std::unique_ptr<ContextMenuData[]> ctxMenuData(AllocateCleared<ContextMenuData>(_NbManip));
  std::unique_ptr<QORSurfacicManipulatorNotification*[]> notifications(
    AllocateCleared<QORSurfacicManipulatorNotification*>(_NbNotification));
  std::unique_ptr<QORSurfacicManipulatorNotification*[]> sent(
    AllocateCleared<QORSurfacicManipulatorNotification*>(_NbNotification));
  std::unique_ptr<QOR3DRep*[]> reps(AllocateCleared<QOR3DRep*>(_NbRep));
  _Manips = manips.release();
  _ManipReps = manipReps.release();
  _CtxMenuData = ctxMenuData.release();
  _Notifications = notifications.release();
  _SentNotifications = sent.release();
  _Reps = reps.release();
}

QORSurfacicManipulator::~QORSurfacicManipulator()
{
  // A manipulator released without RequestDelayedDestruction would leave subscriptions that call into freed
  // memory, its 3D manipulators alive and its model object in the interactive set: finish the detachment here.
  // After a RequestDelayedDestruction each step finds nothing left to do.
  RemoveAllCBs();
  CleanDependencies();
  if (_CtxMenuLastQORSurfacicManip == this)
  {
    _CtxMenuLastQORSurfacicManip = nullptr;
    _CtxMenuLastManipID = -1;
  }

  delete[] _Manips;
  delete[] _ManipReps;
  delete[] _CtxMenuData;
  delete[] _Notifications;
  ReleaseSentNotifications();
  delete[] _SentNotifications;
  delete[] _Reps;
  _Manips = nullptr;
  _ManipReps = nullptr;
  _CtxMenuData = nullptr;
  _Notifications = nullptr;
  _SentNotifications = nullptr;
  _Reps = nullptr;
  if (_ModelForRep)
  {
    _ModelForRep->Release();
    _ModelForRep = nullptr;
  }
  _ISO = nullptr;
  _WindowViewer = nullptr;
}

void QORSurfacicManipulator::InitCommand(unsigned char useEditorMatrix)
{
  // A second initialisation would orphan the first model object and double every subscription; after a
  // detachment it would bring back to the scene a manipulator that its father has finished with.
  if (_Initialised) return;
  _Initialised = 1;

  _ISO = nullptr;
  QORFrmEditor* editor = QORFrmEditor::GetCurrentEditor();
  if (editor)
  {
    _ISO = editor->GetISO();
    if (_ISO) _ISOAlive = _ISO->GetWeakRef();
    if (useEditorMatrix)
    {
      QORMathTransformation matrix = editor->GetModelMatrix();
      unsigned char invertible = 0;
      QORMathTransformation inverse = matrix.Inverse(&invertible);
      // A matrix without an inverse (or with coefficients the bag cannot hold) would draw the handles
      // somewhere the mouse can never bring back to model space: the manipulator then works in world space.
      if (!matrix.IsIdentity() && invertible && IsDrawable(matrix) && IsDrawable(inverse))
      {
        _ModelMatrixIsIdentity = 0;
        _ModelMatrix = matrix;
        _InverseModelMatrix = inverse;
      }
    }
  }

  _ModelForRep = new QORModelForRep3D();
  QOR3DBagRep* bag = QOR3DBagRep::CreateRep();
  if (!_ModelMatrixIsIdentity)
  {
    double coef[12];
    _ModelMatrix.GetCoef(coef, 12);
    QORMathVectorf columns[4];
    for (int i = 0; i < 4; i++)
      columns[i] = QORMathVectorf(static_cast<float>(coef[3 * i]), static_cast<float>(coef[3 * i + 1]),
                                  static_cast<float>(coef[3 * i + 2]));
    _DrawMatrix = QOR4x4Matrix(columns[0], columns[1], columns[2], columns[3]);
    bag->SetMatrix(_DrawMatrix);
  }
  _ModelForRep->SetRep(bag);

  UpdateReps();
  SetSelectionPriority(_NbManip, _ManipReps);
  if (_ISO) _ISO->UpdateElement(_ModelForRep, 0);

  UpdateContextMenus();
  CreateManipulators();
  UpdateManipulators();

  for (int i = 0; i < _NbManip; i++)
  {
    if (!_Manips[i]) continue;
    void* slot = reinterpret_cast<void*>(static_cast<intptr_t>(i));
    AddCB(_Manips[i], QORContext::ClassName(), QOR_NOTIFICATION_METHOD(&QORSurfacicManipulator::ContextMenuCB), slot);
    AddCB(_Manips[i], QOREndContext::ClassName(), QOR_NOTIFICATION_METHOD(&QORSurfacicManipulator::EndContextMenuCB),
          slot);
  }

  if (_ISO) _ISO->AddElement(_ModelForRep);
}

void QORSurfacicManipulator::RequestDelayedDestruction()
{
  RemoveAllCBs();
  // No operation records a viewer subscription; an identifier of 0 has nothing to remove, and the viewer of the
  // construction may have gone since, so it is only reached when there is something to end.
  if (_WindowViewer && _WindowViewerCBId)
  {
    RemoveCallback(_WindowViewer, _WindowViewerCBId);
  }
  _WindowViewerCBId = 0;
  CleanDependencies();
  // The command itself is not queued: the father holds the creation reference and releases it.
}

long QORSurfacicManipulator::CleanDependencies()
{
  if (_CtxMenuLastQORSurfacicManip == this) EndOwnedContextMenu(_CtxMenuLastManipID, 0);

  for (int i = 0; i < _NbManip; i++)
  {
    if (_Manips[i])
    {
      QOR3DManipulator* manip = _Manips[i];
      _Manips[i] = nullptr;
      manip->RequestDelayedDestruction();
    }
  }
  for (int i = 0; i < _NbNotification; i++) _Notifications[i] = nullptr;
  ReleaseSentNotifications();

  if (_ModelForRep)
  {
    // The host may have ended its session first: a set that is gone holds nothing to remove.
    if (QORISO* iso = LiveISO()) iso->RemoveElement(_ModelForRep, 0);
    QORModelForRep3D* model = _ModelForRep;
    _ModelForRep = nullptr;
    model->Release();
  }
  _ISO = nullptr;
  _ISOAlive = QORISO::WeakRef();

  for (int i = 0; i < _NbManip; i++) _ManipReps[i] = nullptr;
  for (int i = 0; i < _NbRep; i++) _Reps[i] = nullptr;
  // The 3D manipulators that drew the retired representations are out of the mouse's reach now.
  for (QOR3DRep* rep : _RetiredReps) QORRep::Destroy(rep);
  _RetiredReps.clear();
  return S_OK;
}

QORISO* QORSurfacicManipulator::LiveISO()
{
  if (_ISO && _ISOAlive.Get() != _ISO) _ISO = nullptr;
  return _ISO;
}

QOR3DManipulator*& QORSurfacicManipulator::GetManip(int index) const
{
  if (index >= 0 && index < _NbManip) return _Manips[index];
  _NullManip = nullptr;
  return _NullManip;
}

QOR3DRep* QORSurfacicManipulator::GetManipRep(int index) const
{
  if (index < 0 || index >= _NbManip) return nullptr;
  return _ManipReps[index];
}

void QORSurfacicManipulator::SetManipRep(int index, QOR3DRep* rep)
{
  QOR3DBagRep* bag = BagOf(_ModelForRep);
  if (!bag || index < 0 || index >= _NbManip) return;
  // A representation put back while it waited for teardown is the bag's again: teardown must not end it twice.
  // The one in the slot never waits, so the lookup cannot undo the retirement below.
  if (rep && rep != _ManipReps[index])
  {
    auto retired = std::find(_RetiredReps.begin(), _RetiredReps.end(), rep);
    if (retired != _RetiredReps.end()) _RetiredReps.erase(retired);
  }
  QOR3DManipulator* manip = _Manips[index];
  ReplaceInBag(bag, _ManipReps[index], rep, [this, manip](QOR3DRep* old) {
    // Out of the bag nobody owns it: end it now unless the slot's 3D manipulator still draws it, in which case
    // it waits until the manipulators are gone.
    if (manip && manip->GetRep() == old) _RetiredReps.push_back(old);
    else QORRep::Destroy(old);
  });
}

QOR3DRep* QORSurfacicManipulator::GetRep(int index) const
{
  if (index < 0 || index >= _NbRep) return nullptr;
  return _Reps[index];
}

void QORSurfacicManipulator::SetRep(int index, QOR3DRep* rep)
{
  QOR3DBagRep* bag = BagOf(_ModelForRep);
  if (!bag || index < 0 || index >= _NbRep) return;
  ReplaceInBag(bag, _Reps[index], rep, [](QOR3DRep* old) { QORRep::Destroy(old); });
}

void QORSurfacicManipulator::SetNotification(int index, QORSurfacicManipulatorNotification* prototype)
{
  if (index < 0 || index >= _NbNotification) return;
  _Notifications[index] = prototype;
}

QORSurfacicManipulatorNotification* QORSurfacicManipulator::GetNotification(int index, QORCommand* sender,
                                                                            QORNotification* notification) const
{
  if (index < 0 || index >= _NbNotification || !_Notifications[index]) return nullptr;
  QORSurfacicManipulatorNotification* n = _Notifications[index]->CreateSameKind();
  if (!n) return nullptr;
  ReadCtrl(n, sender, notification);
  return n;
}

void QORSurfacicManipulator::ReadCtrl(QORSurfacicManipulatorNotification* n, QORCommand* sender,
                                      QORNotification* notification)
{
  if (sender)
  {
    QORBaseUnknown* object = sender->SendCommandSpecificObject(QORMouseEvent::ClassName(), notification);
    if (object)
    {
      if (object->IsAKindOf(QORMouseEvent::ClassName()))
      {
        int modifiers = static_cast<QORMouseEvent*>(object)->GetModifiers();
        n->SetCtrlIsPressed(static_cast<unsigned char>(modifiers & QORMouseEvent::Control));
      }
      object->Release();
    }
  }
}

QORSurfacicManipulatorNotification* QORSurfacicManipulator::ReusableNotification(int index)
{
  if (index < 0 || index >= _NbNotification || !_Notifications[index]) return nullptr;
  QORSurfacicManipulatorNotification* held = _SentNotifications[index];
  if (!held) return nullptr;
  // Only this manipulator's reference left: the father, a subscriber or a dispatch still under way (a
  // notification sent from within the father's answer to the last one) did not keep it. A prototype set
  // since then asks for its own class.
  if (held->GetRefCount() != 1 || held->GetMetaObject() != _Notifications[index]->GetMetaObject())
  {
    _SentNotifications[index] = nullptr;
    held->Release();
    return nullptr;
  }
  // As CreateSameKind makes it: mode unknown, Control not held.
  held->SetMode(QORSurfacicManipulatorNotification::UnknownMode);
  held->SetCtrlIsPressed(0);
  _SentNotifications[index] = nullptr;
  return held;
}

void QORSurfacicManipulator::ReleaseSentNotifications()
{
  if (!_SentNotifications) return;
  for (int i = 0; i < _NbNotification; i++)
  {
    QORSurfacicManipulatorNotification* held = _SentNotifications[i];
    _SentNotifications[i] = nullptr;
    if (held) held->Release();
  }
}

void QORSurfacicManipulator::KeepSent(int index, QORSurfacicManipulatorNotification* n)
{
  // The dispatch releases the reference the notification was made with; this one keeps it for the next send.
  if (n->GetLifetime() != -1) return;
  n->AddRef();
  if (_SentNotifications[index]) _SentNotifications[index]->Release();
  _SentNotifications[index] = n;
}

void QORSurfacicManipulator::SendNotificationToFather(int index,
                                                      QORSurfacicManipulatorNotification::ManipulationMode mode,
                                                      QORCommand* sender, QORNotification* notification)
{
  QORSurfacicManipulatorNotification* n = ReusableNotification(index);
  if (!n) n = GetNotification(index, sender, notification);
  else ReadCtrl(n, sender, notification);
  if (!n) return;
  n->SetMode(mode);
  KeepSent(index, n);
  SendNotification(GetFather(), n);
}

void QORSurfacicManipulator::AddCB(QORCommand* from, QORNotification* notification, NotificationMethod method,
                                   void* clientData)
{
  int id = AddAnalyseNotificationCB(from, notification, method, clientData);
  // The platform answers 0 when it refused the subscription; there is then nothing to remove later.
  if (id) _CallbackIds.Append(id);
}

void QORSurfacicManipulator::AddCB(QORCommand* from, const char* notificationClassName, NotificationMethod method,
                                   void* clientData)
{
  int id = AddAnalyseNotificationCB(from, notificationClassName, method, clientData);
  if (id) _CallbackIds.Append(id);
}

void QORSurfacicManipulator::RemoveAllCBs()
{
  if (_CallbackIds.Size() == 0) return;
  // Taken out of the member first: a removal may re-enter (a dispatch under way), and must find an empty list.
  QORRawCollint ids(_CallbackIds);
  _CallbackIds.RemoveAll(QORCollec::ReleaseAllocation);
  for (int position = 1; position <= ids.Size(); position++) RemoveAnalyseNotificationCB(ids[position]);
}

void QORSurfacicManipulator::WindowCloseCB(QORCommand*, QORNotification*, void*) { RemoveCtxMenuItems(); }
