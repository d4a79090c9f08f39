#ifndef QORSurfacicRotator_h
#define QORSurfacicRotator_h

#include "QORSurfacicManipulator.h"
#include "knowledge/QORKnowledge.h"
#include "math/QORMath.h"
#include "base/QORString.h"

#include <memory>

class QORPixelImage;
class QORRulerDecoratedAngleEditor;
class QORVisuAnimationWeakRef;
class QORCallbackManager;
namespace QORSurfacicManipSupport
{
struct Lock;
}
template <class Editor>
class QORSurfacicBoundValue;
class QORSurfacicHandleTable;

// The rotation manipulator: an arc about an axis whose opening is the absolute value of an angle, a handle at
// the end of the arc to drag the angle, a value label, and an optional invert handle that negates the angle or
// reverses the axis. The angle lives in a knowledge parameter (degrees); the rotator reads it, writes dragged
// values into it, follows its changes and obeys its lock.
//
// Slots: manipulator 0 angle handle, 1 invert handle, 2 value label; representation 0 the arc when it is not
// itself the invert button; notification 0 angle, 1 invert, 2 label.
//
// Lifetime: as for the base. RequestDelayedDestruction releases the frames, the ruler editor, the animation and
// the parameter and viewer subscriptions; a rotator deleted without it releases them in its destructor.
class QOR_SURFACIC_EXPORT QORSurfacicRotator : public QORSurfacicManipulator
{
  QOR_DECLARE_METACLASS(QORSurfacicRotator)
public:
  // Lock targets. The fixed underlying type lets a caller pass any other value, which the lock operations
  // ignore, without it being an invalid enumeration value.
  enum QORSurfacicManipType : int { AngleManip = 1, InvertManip = 2 };

  QORSurfacicRotator(const QORString& name, QORCommand* father, unsigned char useAngleManip,
                     unsigned char useInvertManip, const QORIUbrParm_var& angleParm);
  // A copy would share the frames, the editor and the animation with its source.
  QORSurfacicRotator(QORSurfacicRotator&) = delete;
  QORSurfacicRotator& operator=(const QORSurfacicRotator&) = delete;
  virtual ~QORSurfacicRotator();

  void RequestDelayedDestruction() override;

  virtual unsigned char SetOriginPosition(const QORMathPoint& origin, unsigned char update);
  virtual unsigned char SetReferenceAxis(const QORMathLine& axis, unsigned char update);
  virtual long GetReferenceAxis(QORMathLine& axis);
  virtual long SetInvertAxisMode(const unsigned char& mode);
  virtual unsigned char SetLabel(const QORUnicodeString& label, unsigned char showValue, unsigned char update);
  virtual long SetAngle(double angle, unsigned char valuate, unsigned char notify);
  // The parameter's stored value; E_FAIL without a parameter that offers it.
  virtual long GetAngle(double& angle) const;
  // New notifications of the angle and invert kinds, owned by the caller.
  virtual QORNotification* GetAngleModifyNotification() const;
  virtual QORNotification* GetInvertNotification() const;

  // Program lock of a target; any other value is ignored. Always S_OK.
  long SetLockMode(const QORSurfacicManipType& type, const unsigned char& locked);

private:
  friend class QORSurfacicRotatorProbe; // tests read the state they drive

  virtual void Update();

  void UpdateReps() override;
  void UpdateManipulators() override;
  void UpdateContextMenus() override;
  void CreateManipulators() override;
  void EndContextMenuCBCore() override;

  // Drags, edits and the parameter.
  void AngleManipulatorCB(QORCommand* sender, QORNotification* notification, void* data);
  void EditAngleCB(QORCommand* sender, QORNotification* notification, void* data);
  void ChangeAngleCB(const char* event, void* publisher, QORNotification* notification, void* clientData,
                     int callbackId);
  void ViewerUpdateCB(const char* event, void* publisher, QORNotification* notification, void* clientData,
                      int callbackId);
  double GetAngleTo(const QORMathVector& from, const QORMathVector& to, const QORMathVector& axis);

  // Locks and the invert handle.
  long SetUserLockMode(const QORSurfacicManipType& type, const unsigned char& locked);
  long SetInternalLockMode(const QORSurfacicManipType& type, const unsigned char& locked, const unsigned char& update);
  void LockUnlockManipulatorCB(QORCommand* sender, QORNotification* notification, void* data);
  // The lock in effect and the sources of target; no lock at all for a value outside the enumeration.
  QORSurfacicManipSupport::Lock LockOf(int target);
  void InvertManipulatorCB(QORCommand* sender, QORNotification* notification, void* data);
  void StopCurrentAnimation();
  unsigned char HasAngleValueChanged();

  // Context menus and the cursor highlight.
  int CreateAngleContextMenu(QORCommand* sender, QORDialog* menu, int arg);
  int CreateInvertContextMenu(QORCommand* sender, QORDialog* menu, int arg);
  int CreateLabelContextMenu(QORCommand* sender, QORDialog* menu, int arg);
  int CreateCommonContextMenu(QORDialog* menu, QOR3DManipulator*& manipulator);
  void CursorHighlightCB(QORCommand* sender, QORNotification* notification, void* data);

  // A lock that arrived mid-drag: the drag ends for the father at once, the rest of it is ignored.
  void CutDragForLock();

  // The rotator's own resources, released once, by RequestDelayedDestruction or else by the destructor.
  void ReleaseOwnResources();
  // The radius vector from the axis to the origin of manipulator's position, in the rotator's coordinates.
  QORMathVector GrabbedRadius(QOR3DManipulator* manipulator) const;

  static constexpr int RotationFrameCount = 4;
  static constexpr int InversionFrameCount = 2;

  QORPixelImage** _RotationAnimFrames;
  QORPixelImage** _InversionAnimFrames;
  unsigned char _UseAngleManip;
  unsigned char _UseInvertManip;
  QORMathPoint _Origin;
  QORMathLine _CurrentAxis;
  QORMathLine _ReferenceAxis;
  double _AngleValue;
  double _DragAngle;
  double _AngleStep;
  QORUnicodeString _Label;
  // The label as last shown, kept so that each rebuild writes into the same storage.
  QORUnicodeString _LabelText;
  unsigned char _ShowValueInLabel;
  unsigned char _InvertAxisMode;
  unsigned char _Highlighted;
  unsigned char _AngleLocked;
  unsigned char _InvertLocked;
  unsigned char _AngleProgramLock;
  unsigned char _InvertProgramLock;
  unsigned char _AngleUserLock;
  unsigned char _InvertUserLock;
  QORMathPoint _AngleHandlePosition;
  QORMathPoint _LabelPosition;
  QORMathVector _DragRadius;
  QORIUbrParm_var _AngleParm;
  QORIParmAsStored_var _AngleStored;
  QORRulerDecoratedAngleEditor* _AngleEditor;
  QORVisuAnimationWeakRef* _CurrentAnimation;
  int _ViewerCallbackId;
  // The publisher that carries _ViewerCallbackId (one reference held), so that the subscription is ended there
  // even when the current viewer changed or went away meanwhile.
  QORCallbackManager* _ViewerPublisher;
  // The angle parameter as the rotator reads, writes and steps it: works on _AngleParm, _AngleStored,
  // _AngleValue, _AngleStep and _AngleEditor.
  std::unique_ptr<QORSurfacicBoundValue<QORRulerDecoratedAngleEditor>> _AngleBinding;
  // The angle handle, the invert handle and the label: their 3D manipulators, menus, hover frames
  // (_RotationAnimFrames, _InversionAnimFrames, animated as _CurrentAnimation) and locks.
  std::unique_ptr<QORSurfacicHandleTable> _Handles;
  // The lock target of the angle drag under way (0 for none), and of one a lock cut short.
  int _OpenDrag;
  int _CutDrag;
};

#endif
