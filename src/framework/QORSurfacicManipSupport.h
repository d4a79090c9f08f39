#ifndef QORSurfacicManipSupport_h
#define QORSurfacicManipSupport_h

// What the rotator and the translator do alike, written once: the highlight-animation frames they load and
// release, the highlight animation they start and stop, the opening of a parameter's own editing, the rounding of
// a dragged value to the parameter's step, the subscriptions to a parameter's events and to the viewer, the
// combination of the lock sources, the value label and origin setters, and the pieces of their context menus.
// Everything here works on what the caller hands in: the manipulators keep their own members and operations.

#include "QORSurfacicManipulatorNotification.h"
#include "commands/QORCommand.h"
#include "knowledge/QORKnowledge.h"
#include "math/QORMath.h"
#include "base/QORString.h"

#include <array>

class QORDialog;
class QORPixelImage;
class QORRulerDecoratedEditor;
class QORViewer;
class QORVizViewer;
class QORVisuAnimationWeakRef;
class QOR3DManipulator;

namespace QORSurfacicManipSupport
{
// Loads baseName1.png .. baseName<count>.png into a new array of count entries (null where an image is not
// found). The caller owns the array and its images and frees them with ReleaseFrames.
QORPixelImage** LoadFrames(const char* baseName, int count);
// Releases every image of frames, frees the array and sets it to null.
void ReleaseFrames(QORPixelImage**& frames, int count);

// Ends the animation behind animation if it still lives, releases the weak reference and sets it to null.
void StopAnimation(QORVisuAnimationWeakRef*& animation);
// Stops the current animation, then starts a new highlight animation of frames on viz; animation receives its
// weak reference (null when viz is null).
void StartAnimation(QORVizViewer* viz, QORPixelImage** frames, int count, QORVisuAnimationWeakRef*& animation);
// The hover animation of a handle: the cursor arriving on it (BeginManipulate) starts its frames on the
// viewer's visualisation viewer, the cursor leaving it or a drag ending on it (EndManipulate) stops the
// animation. Nothing moves without a visualisation viewer or frames.
void FollowHover(QORViewer* viewer, QORSurfacicManipulatorNotification::ManipulationMode mode, QORPixelImage** frames,
                 int count, QORVisuAnimationWeakRef*& animation);
// The highlight follows the cursor: on while it is over a handle or the label. Returns 1 when it changed.
unsigned char FollowHighlight(unsigned char& highlighted, QORSurfacicManipulatorNotification::ManipulationMode mode);

// Opens the parameter's own editing through its edit view, if it offers one; the result is ignored.
void OpenParameterEdit(const QORIUbrParm_var& parm);

// The nearest multiple of step, a half going away from zero. A step of 0 or a non-finite step or value leaves
// the value as it is. The count of steps is kept in a double, so a step too fine for any integer count still
// gives the nearest multiple, and a count beyond even a double leaves the value as it is.
double RoundToStep(double value, double step);
// The parameter's step, read at the start of a drag; step keeps its value when the parameter has no
// manipulation settings, and becomes 0 (no stepping) when the settings' step is not finite.
void ReadStep(const QORIUbrParm_var& parm, double& step);

// Client data of the 3D manipulators' and menu items' subscriptions: a small number carried as the pointer.
void* AsClientData(int value);
int ClientDataAsInt(void* data);
QORSurfacicManipulatorNotification::ManipulationMode ModeOf(void* data);
// What a 3D manipulator's subscriptions listen to, in the order they are made: the notification class and the
// ManipulationMode it carries as client data.
struct Subscription
{
  const char* NotificationClassName;
  int Mode;
};
typedef std::array<Subscription, 3> Subscriptions;
// A drag: its begin, each move and its end.
Subscriptions DragSubscriptions();
// The cursor highlight: the cursor arriving on the handle, leaving it, and a drag ending on it.
Subscriptions HighlightSubscriptions();
// The sender of a 3D manipulator's notification as that manipulator; null for anything else.
QOR3DManipulator* AsManipulator(QORCommand* sender);
// Where manipulator was moved to, in the manipulator's model coordinates (the 3D manipulators work in world
// coordinates).
QORMathPoint GrabbedPoint(const QOR3DManipulator* manipulator, unsigned char modelIsIdentity,
                          const QORMathTransformation& inverseModel);

// Subscribes subscriber's method to the parameter's change and state-change events; 1 when subscribed (the
// parameter offers events and a publisher).
unsigned char SubscribeParameter(QORCommand* subscriber, const QORIUbrParm_var& parm, QOREventMethod method,
                                 void* clientData);
// Ends the subscriber's subscriptions to both events of parm (whatever their client data), then releases parm.
void ReleaseParameter(QORCommand* subscriber, QORIUbrParm_var& parm);

// Subscribes subscriber's method to the end of the current viewer's viewpoint manipulations. Returns the
// subscription's identifier (0 without a current viewer); publisher receives the viewer's publisher with one
// reference held, so that the subscription can be ended even once the viewer went away or another became current.
int SubscribeViewer(QORCommand* subscriber, QOREventMethod method, QORCallbackManager*& publisher);
// Ends that subscription, releases the publisher and resets both.
void UnsubscribeViewer(QORCommand* subscriber, QORCallbackManager*& publisher, int& callbackId);

// One lock target of a manipulator: the lock in effect and the flags of the sources that set it. Imposed is the
// parameter's own lock as it stands; Effective is null for a target the manipulator does not have.
struct Lock
{
  unsigned char* Effective;
  unsigned char* User;
  unsigned char* Program;
  unsigned char Imposed;
};
// The lock in effect follows locked: any source may set it, it lifts only once no source holds it any more.
// Returns 1 when it changed.
unsigned char ApplyLock(const Lock& lock, unsigned char locked);
// Sets one source's flag; returns 1 when it changed.
unsigned char SetLockSource(unsigned char* source, unsigned char locked);

// Label and origin: 1 when something changed (the caller then redraws when asked). A non-finite origin is refused.
unsigned char AssignLabel(QORUnicodeString& label, unsigned char& showValue, const QORUnicodeString& newLabel,
                          unsigned char newShowValue);
unsigned char AssignOrigin(QORMathPoint& origin, const QORMathPoint& newOrigin);
// The text the value label shows: the label, then the parameter's value when asked for.
QORUnicodeString LabelText(const QORUnicodeString& label, const QORIUbrParm_var& parm, unsigned char showValue);
// The same text, written into a buffer kept by the caller: a rebuild at every drag step then reuses its storage.
void LabelText(const QORUnicodeString& label, const QORIUbrParm_var& parm, unsigned char showValue,
               QORUnicodeString& into);

// A drag against the locks. open is the lock target of the drag under way (0 for none; the manipulator sets it
// when a drag really begins and clears it at its end), cut the target of a drag that a lock cut short. A lock
// that arrives mid-drag ends the drag for the father: CutDragOnLock answers 1 once for it (the caller then hides
// what the drag showed and sends the father its one EndManipulate), and IgnoreCutDrag answers 1 for every later
// event of that drag, its end included, so that the father hears no second end and nothing moves any more.
unsigned char CutDragOnLock(int& open, int& cut, int target, unsigned char locked);
unsigned char IgnoreCutDrag(int& cut, int target, QORSurfacicManipulatorNotification::ManipulationMode mode);

// The parameter's stored value; E_FAIL (value untouched) without a stored view.
long ReadValue(const QORIParmAsStored_var& stored, double& value);
// The stored value differs from the one the manipulator holds; 0 without a stored view.
unsigned char HasValueChanged(const QORIParmAsStored_var& stored, double held);
// The parameter's own lock; 0 without a parameter.
unsigned char IsLocked(const QORIUbrParm_var& parm);

// Writes value into the parameter when valuate, records it in held and lets the parameter's settings check it:
// held then receives the value the parameter really holds. The parameter's change events run during the write,
// while held is still the old value: QORSurfacicBoundValue::Write tells them apart from changes made outside.
void WriteValue(const QORIUbrParm_var& parm, const QORIParmAsStored_var& stored, double value, unsigned char valuate,
                double& held);

// A ruler editor as the drags use it: hidden until the first move, following the manipulator it decorates.
// The caller builds it once its own settings are made.
void PrepareRuler(QORRulerDecoratedEditor* editor);
// While the ruler snaps to its ticks it has the last word over the step: returns 1 then, and value receives the
// ruler's reading divided by unitRatio when that gives a finite number (else value stays).
unsigned char TakeRulerSnapping(const QORRulerDecoratedEditor* editor, double unitRatio, double& value);
// Ends a ruler editor the manipulator owns and forgets it.
template <class Editor>
void ReleaseRuler(Editor*& editor)
{
  if (!editor) return;
  editor->RequestDelayedDestruction();
  editor = nullptr;
}

// A context-menu item ready to be added by its manipulator: the item, its activation and its text.
struct MenuItem
{
  QORDialog* Item;
  QORNotification* Activation;
  QORUnicodeString Text;
};
// The lock item of a handle's menu, named itemName: the unlock text while the lock holds, the lock text
// otherwise; only a lock the user set alone can be lifted from the menu, so the item is inactive while the
// program or the parameter holds it. menu must not be null.
MenuItem NewLockItem(QORDialog* menu, const char* itemName, const Lock& lock);
// The edit item of the value label's menu. menu must not be null.
MenuItem NewEditItem(QORDialog* menu);
} // namespace QORSurfacicManipSupport

#endif
