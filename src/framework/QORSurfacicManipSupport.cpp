/*
 * Turns cursor, drag and lock events into changes of state that the caller passes by reference.
 * The tables of DragSubscriptions and HighlightSubscriptions pair each notification with a mode,
 * which travels as client data; ModeOf recovers it, and the mode then steers FollowHover,
 * FollowHighlight and IgnoreCutDrag. For a lock, the source flag has to be set before ApplyLock
 * combines the sources, and CutDragOnLock then ends a drag running on that target. What is
 * acquired here goes back through its counterpart: LoadFrames with ReleaseFrames, SubscribeViewer
 * with UnsubscribeViewer, StartAnimation with StopAnimation.
 */
#include "framework/QORSurfacicManipSupport.h"

#include "framework/QORSurfacicManipAnimation.h"
#include "animation/QORAnimation.h"
#include "commands/QORInteractionNotifications.h"
#include "dialogs/QORDialogs.h"
#include "interaction/QOR3DManipulator.h"
#include "interaction/QORRulerEditors.h"
#include "visu/QORViewer.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace QORSurfacicManipSupport
{
QORPixelImage** LoadFrames(const char* baseName, int count)
{
  if (!baseName || count <= 0) return nullptr;
  // The trailing parentheses set every entry to null, so a picture that is not found leaves a null
  // that ReleaseFrames can skip.
  QORPixelImage** frames = new QORPixelImage*[static_cast<size_t>(count)]();
  for (int i = 0; i < count; i++)
  {
    // File numbers start at 1 while the array starts at 0: frames[0] comes from the file numbered
    // 1.
    std::string name = std::string(baseName) + std::to_string(i + 1) + ".png";
    QORString path = QORGetImagePathName(QORString(name.c_str()));
    // A missing picture leaves its frame empty: the highlight then shows nothing during that frame.
    if (path != "") frames[i] = QORPixelImage::CreateFromFile(path, 1, 0);
  }
  return frames;
}

// The array does not carry its length, so count must be the one given to LoadFrames. A second call
// finds null and does nothing.
void ReleaseFrames(QORPixelImage**& frames, int count)
{
  if (!frames) return;
  for (int i = 0; i < count; i++)
    if (frames[i]) frames[i]->Release();
  delete[] frames;
  frames = nullptr;
}

void StopAnimation(QORVisuAnimationWeakRef*& animation)
{
  if (!animation) return;
  QORVisuAnimationWeakRef* ref = animation;
  // The caller's pointer is cleared before End runs, so a nested call made while the animation
  // ends finds nothing left to stop or release twice.
  animation = nullptr;
  if (QORVisuAnimation* running = ref->GetAnimation()) running->End();
  ref->Release();
}

void StartAnimation(QORVizViewer* viz, QORPixelImage** frames, int count, QORVisuAnimationWeakRef*& animation)
{
  // Stopping comes before the test of viz, so the previous animation ends even when no new one can
  // start, and animation is already null on every early return below.
  StopAnimation(animation);
  if (!viz) return;
  QORSurfacicManipAnimation* created = new QORSurfacicManipAnimation(viz, count);
  // The animation takes its own reference on each image, so the caller may release its frames
  // while it still runs. It reads count entries, so frames must hold at least that many.
  created->SetFrames(frames);
  QORVisuAnimationWeakRef* ref = created->GetWeakRef();
  if (!ref)
  {
    delete created;
    return;
  }
  if (viz->AddAnimation(ref) != S_OK)
  {
    // Nobody took the animation over.
    ref->Release();
    delete created;
    return;
  }
  // The weak reference is kept, not released: StopAnimation gives it back later.
  animation = ref;
}

void OpenParameterEdit(const QORIUbrParm_var& parm)
{
  if (!parm) return;
  QORIEdit_var edit(parm);
  if (!edit) return;
  QORPathElement* path = new QORPathElement(nullptr);
  path->AddFatherElement(parm.Get(), nullptr);
  edit->Activate(path);
  path->Release();
}

void FollowHover(QORViewer* viewer, QORSurfacicManipulatorNotification::ManipulationMode mode, QORPixelImage** frames,
                 int count, QORVisuAnimationWeakRef*& animation)
{
  QORVizViewer* viz = viewer ? viewer->GetVizViewer() : nullptr;
  // This test also precedes the stop: without a visualisation viewer or frames, an EndManipulate
  // leaves a running animation alone, and StopAnimation has to be called directly.
  if (!viz || !frames || count <= 0) return;
  if (mode == QORSurfacicManipulatorNotification::EndManipulate) StopAnimation(animation);
  else if (mode == QORSurfacicManipulatorNotification::BeginManipulate) StartAnimation(viz, frames, count, animation);
}

unsigned char FollowHighlight(unsigned char& highlighted, QORSurfacicManipulatorNotification::ManipulationMode mode)
{
  // Every mode other than BeginManipulate switches the highlight off, Manipulate included.
  const unsigned char wanted = (mode == QORSurfacicManipulatorNotification::BeginManipulate) ? 1 : 0;
  if (wanted == highlighted) return 0;
  highlighted = wanted;
  return 1;
}

double RoundToStep(double value, double step)
{
  if (step == 0.0 || !std::isfinite(step) || !std::isfinite(value)) return value;
  // Truncating the shifted quotient rounds halves away from zero. Within the range of a 32-bit count this is
  // exactly the integer rounding; beyond it the double goes on where an integer would overflow.
  const double count = std::trunc(value / step + (value > 0.0 ? 0.5 : -0.5));
  const double stepped = count * step;
  // A quotient or product that overflows to infinity ends here, and the unrounded value is
  // returned.
  return std::isfinite(stepped) ? stepped : value;
}

void ReadStep(const QORIUbrParm_var& parm, double& step)
{
  if (!parm) return;
  QORIParmManipulator* settings = parm->GetManipulator();
  if (!settings) return;
  const double read = settings->GetStep();
  step = std::isfinite(read) ? read : 0.0;
}

// Going through intptr_t widens the int to the pointer's size, so ClientDataAsInt gets the same
// number back, negative ones included.
void* AsClientData(int value) { return reinterpret_cast<void*>(static_cast<std::intptr_t>(value)); }

int ClientDataAsInt(void* data) { return static_cast<int>(reinterpret_cast<std::intptr_t>(data)); }

QORSurfacicManipulatorNotification::ManipulationMode ModeOf(void* data)
{
  return QORSurfacicManipulatorNotification::ConvertIntToManipulationMode(ClientDataAsInt(data));
}

Subscriptions DragSubscriptions()
{
  return {{{QORBeginManipulate::ClassName(), QORSurfacicManipulatorNotification::BeginManipulate},
           {QORManipulate::ClassName(), QORSurfacicManipulatorNotification::Manipulate},
           {QOREndManipulate::ClassName(), QORSurfacicManipulatorNotification::EndManipulate}}};
}

// Two notifications carry EndManipulate, so a handle may receive the end twice; the second changes
// nothing, since FollowHighlight answers 0 and StopAnimation finds null.
Subscriptions HighlightSubscriptions()
{
  return {{{QORPreactivate::ClassName(), QORSurfacicManipulatorNotification::BeginManipulate},
           {QOREndPreactivate::ClassName(), QORSurfacicManipulatorNotification::EndManipulate},
           {QOREndManipulate::ClassName(), QORSurfacicManipulatorNotification::EndManipulate}}};
}

QOR3DManipulator* AsManipulator(QORCommand* sender)
{
  // The type test is what makes the static_cast below valid for an arbitrary sender.
  if (!sender || !sender->IsAKindOf(QOR3DManipulator::MetaObject())) return nullptr;
  return static_cast<QOR3DManipulator*>(sender);
}

// manipulator must not be null, whereas AsManipulator may return null: test its result first.
// inverseModel is used only when modelIsIdentity is 0.
QORMathPoint GrabbedPoint(const QOR3DManipulator* manipulator, unsigned char modelIsIdentity,
                          const QORMathTransformation& inverseModel)
{
  const QORMathPoint world = manipulator->GetPosition().GetOrigin();
  return modelIsIdentity ? world : inverseModel * world;
}

unsigned char SubscribeParameter(QORCommand* subscriber, const QORIUbrParm_var& parm, QOREventMethod method,
                                 void* clientData)
{
  if (!subscriber) return 0;
  QORIParmEvents_var events(parm);
  if (!events) return 0;
  QORCallbackManager* publisher = events->GetPublisher();
  if (!publisher) return 0;
  // Both events reach the same method with the same client data, so the client data cannot tell a
  // change of value from a change of state.
  subscriber->AddCallback(publisher, events->GetChangeEventName(), method, clientData);
  subscriber->AddCallback(publisher, events->GetStateChangeEventName(), method, clientData);
  return 1;
}

void ReleaseParameter(QORCommand* subscriber, QORIUbrParm_var& parm)
{
  if (!parm) return;
  if (subscriber)
  {
    // The publisher and event names come from the parameter itself, so the subscriptions must end
    // before parm is released.
    QORIParmEvents_var events(parm);
    if (events)
    {
      QORCallbackManager* publisher = events->GetPublisher();
      subscriber->RemoveCallbacksOn(publisher, events->GetChangeEventName(), nullptr);
      subscriber->RemoveCallbacksOn(publisher, events->GetStateChangeEventName(), nullptr);
    }
  }
  parm.Release();
}

int SubscribeViewer(QORCommand* subscriber, QOREventMethod method, QORCallbackManager*& publisher)
{
  QORViewer* viewer = QORViewer::GetCurrentViewer();
  QORCallbackManager* manager = viewer ? viewer->GetCallbackManager() : nullptr;
  if (!subscriber || !manager) return 0;
  const int id = subscriber->AddCallback(manager, QORViewer::VIEWER_END_VIEWPOINT_MANIPULATION(), method, nullptr);
  // An identifier of 0 means that nothing was subscribed; publisher is then left as it was and no
  // reference is taken.
  if (!id) return 0;
  publisher = manager;
  publisher->AddRef();
  return id;
}

void UnsubscribeViewer(QORCommand* subscriber, QORCallbackManager*& publisher, int& callbackId)
{
  if (publisher)
  {
    // The callback is removed while the reference is still held; releasing first could destroy the
    // publisher it is removed from.
    if (subscriber) subscriber->RemoveCallback(publisher, callbackId);
    publisher->Release();
    publisher = nullptr;
  }
  callbackId = 0;
}

// The source flags must be up to date before the call. With User and Program both 1, clearing
// Program and passing 0 leaves the lock on and returns 0; once User is cleared too, the same call
// lifts it and returns 1.
unsigned char ApplyLock(const Lock& lock, unsigned char locked)
{
  if (!lock.Effective) return 0;
  const unsigned char wanted = locked ? 1 : 0;
  if (wanted == *lock.Effective) return 0;
  if (!wanted && ((lock.User && *lock.User) || (lock.Program && *lock.Program) || lock.Imposed)) return 0;
  *lock.Effective = wanted;
  return 1;
}

// With open and target both 2, a lock sets open to 0 and cut to 2 and returns 1. A repeated call
// finds open at 0 and returns 0, so the father is told once.
unsigned char CutDragOnLock(int& open, int& cut, int target, unsigned char locked)
{
  if (!locked || !target || open != target) return 0;
  open = 0;
  cut = target;
  return 1;
}

unsigned char IgnoreCutDrag(int& cut, int target, QORSurfacicManipulatorNotification::ManipulationMode mode)
{
  // A new press starts afresh, whatever the last drag's fate.
  if (mode == QORSurfacicManipulatorNotification::BeginManipulate)
  {
    // Only this target's mark is cleared; a cut recorded for another target stays until that one's
    // own end or next press.
    if (cut == target) cut = 0;
    return 0;
  }
  if (!target || cut != target) return 0;
  // The end clears the mark but is still swallowed, since 1 is returned below.
  if (mode == QORSurfacicManipulatorNotification::EndManipulate) cut = 0;
  return 1;
}

unsigned char SetLockSource(unsigned char* source, unsigned char locked)
{
  if (!source) return 0;
  const unsigned char wanted = locked ? 1 : 0;
  if (wanted == *source) return 0;
  *source = wanted;
  return 1;
}

unsigned char AssignLabel(QORUnicodeString& label, unsigned char& showValue, const QORUnicodeString& newLabel,
                          unsigned char newShowValue)
{
  unsigned char changed = 0;
  if (newLabel != label)
  {
    label = newLabel;
    changed = 1;
  }
  // Any nonzero argument becomes 1 first, so passing 2 where 1 is stored does not count as a
  // change.
  const unsigned char show = newShowValue ? 1 : 0;
  if (show != showValue)
  {
    showValue = show;
    changed = 1;
  }
  return changed;
}

unsigned char AssignOrigin(QORMathPoint& origin, const QORMathPoint& newOrigin)
{
  if (!newOrigin.IsFinite()) return 0;
  const QORTolerance& tolerance = QORGetDefaultTolerance();
  // A move within tolerance on all three coordinates is dropped and the old origin stays, so the
  // caller has nothing to redraw.
  if (tolerance.AreRelativelyEqual(origin.GetX(), newOrigin.GetX()) &&
      tolerance.AreRelativelyEqual(origin.GetY(), newOrigin.GetY()) &&
      tolerance.AreRelativelyEqual(origin.GetZ(), newOrigin.GetZ()))
    return 0;
  origin = newOrigin;
  return 1;
}

QORUnicodeString LabelText(const QORUnicodeString& label, const QORIUbrParm_var& parm, unsigned char showValue)
{
  QORUnicodeString text;
  LabelText(label, parm, showValue, text);
  return text;
}

void LabelText(const QORUnicodeString& label, const QORIUbrParm_var& parm, unsigned char showValue,
               QORUnicodeString& into)
{
  static const QORUnicodeString equals(" = ");
  into = label;
  if (parm && showValue)
  {
    // The separator needs a label before it: label "R" with value text "5" gives "R = 5", an empty
    // label gives just "5".
    if (label.GetLengthInChar() != 0) into.Append(equals);
    into.Append(parm->GetValueAsText());
  }
}

long ReadValue(const QORIParmAsStored_var& stored, double& value)
{
  if (!stored) return E_FAIL;
  value = stored->ValueAsDouble();
  return S_OK;
}

// The comparison is exact, without tolerance, so the slightest difference counts as a change.
unsigned char HasValueChanged(const QORIParmAsStored_var& stored, double held)
{
  double value = 0.0;
  return (ReadValue(stored, value) == S_OK && value != held) ? 1 : 0;
}

unsigned char IsLocked(const QORIUbrParm_var& parm) { return (parm && parm->IsLocked()) ? 1 : 0; }

void WriteValue(const QORIUbrParm_var& parm, const QORIParmAsStored_var& stored, double value, unsigned char valuate,
                double& held)
{
  if (valuate && stored) stored->Valuate(value);
  held = value;
  if (!parm) return;
  QORIParmManipulator* settings = parm->GetManipulator();
  // A nonzero check result makes held take the stored value again; without a stored view ReadValue
  // fails and held keeps value.
  if (settings && settings->CheckValue(value, QORIUbrMagnitude_var()) != 0) ReadValue(stored, held);
}

void PrepareRuler(QORRulerDecoratedEditor* editor)
{
  if (!editor) return;
  editor->SetGlobalVisibility(0);
  editor->_FollowManipulator = 1;
}

unsigned char TakeRulerSnapping(const QORRulerDecoratedEditor* editor, double unitRatio, double& value)
{
  // Written as a negated comparison so that a NaN snapping value also counts as no snapping.
  if (!editor || !(editor->_SnappingValue > 0.0)) return 0;
  double reading = 0.0;
  if (editor->GetValue(reading) == S_OK)
  {
    // A reading of 50 with a unitRatio of 10 gives 5. A zero ratio gives no finite number, so
    // value stays, yet 1 is still returned and the caller leaves the step aside.
    const double taken = reading / unitRatio;
    if (std::isfinite(taken)) value = taken;
  }
  return 1;
}

namespace
{
const char* const Catalog = "QORSurfacicManipulator";

MenuItem NewItem(QORDialog* menu, const char* itemName, const char* key)
{
  QORDlgPushItem* item = new QORDlgPushItem(menu, itemName, 0);
  MenuItem made{item, item->GetMenuIActivateNotification(), QORUnicodeString()};
  made.Text = QORMsgCatalog::BuildMessage(Catalog, key, nullptr, 0, QORString(""));
  return made;
}
} // namespace

MenuItem NewLockItem(QORDialog* menu, const char* itemName, const Lock& lock)
{
  // A target without an effective lock is treated as unlocked and gets the lock text.
  const unsigned char locked = lock.Effective ? *lock.Effective : 0;
  MenuItem made =
    NewItem(menu, itemName, locked ? "QORSurfacicManipulator.CtxUnlock" : "QORSurfacicManipulator.CtxLock");
  // With User and Program both set, the item reads unlock but is inactive; with User alone it
  // stays active. An unlocked target's item is not deactivated here.
  if (locked && (lock.Imposed || (lock.Program && *lock.Program))) made.Item->SetSensitivity(QORDialog::Inactive);
  return made;
}

MenuItem NewEditItem(QORDialog* menu) { return NewItem(menu, "EditButton", "QORSurfacicManipulator.EditLabel"); }
} // namespace QORSurfacicManipSupport
