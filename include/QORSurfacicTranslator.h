#ifndef QORSurfacicTranslator_h
#define QORSurfacicTranslator_h

#include "QORSurfacicManipulatorsExport.h"
#include "QORSurfacicManipulator.h"
#include "knowledge/QORKnowledge.h"
#include "math/QORMath.h"
#include "base/QORString.h"

#include <memory>

class QORPixelImage;
class QORRulerDecoratedLengthEditor;
class QORVisuAnimationWeakRef;
class QORCallbackManager;
class QORDialog;
namespace QORSurfacicManipSupport
{
struct Lock;
}
template <class Editor>
class QORSurfacicBoundValue;
class QORSurfacicHandleTable;

// The translation manipulator: an arrow from an origin along a direction, whose length the user drags (at the
// head handle or the value label), inverts or types, and whose direction can be tilted freely in 3D with
// snapping to the axes. The length and the X, Y, Z components of the direction may each be bound to a knowledge
// parameter; the translator keeps the parameters and its display consistent both ways.
//
// Slots: 0 length handle, 1 invert handle (or the whole arrow when it is the only handle), 2 value label,
// 3 direction handle; representation 0 holds the arrow, representation 1 the coordinate box of a direction drag.
//
// Lifetime: the father ends a translator with RequestDelayedDestruction (a second call does nothing), then
// releases its reference. A translator deleted without that call still drops its frames, editor, animation and
// every subscription, so no parameter or viewer event reaches freed memory. Translators are not copyable.
class QOR_SURFACIC_EXPORT QORSurfacicTranslator : public QORSurfacicManipulator
{
  QOR_DECLARE_METACLASS(QORSurfacicTranslator)
public:
  // Lock targets. The fixed underlying type lets a caller pass any other value, which the lock operations
  // ignore, without it being an invalid enumeration value.
  enum QORSurfacicManipType : int { LengthManip = 1, InvertManip = 2, Angle3DManip = 3 };

  QORSurfacicTranslator(const QORString& name, QORCommand* father, unsigned char useLengthManip,
                        unsigned char useInvertManip, unsigned char useAngle3DManip, const QORIUbrParm_var& lengthParm,
                        const QORIUbrParm_var& xParm, const QORIUbrParm_var& yParm, const QORIUbrParm_var& zParm);
  QORSurfacicTranslator(QORSurfacicTranslator&) = delete;
  QORSurfacicTranslator& operator=(const QORSurfacicTranslator&) = delete;
  virtual ~QORSurfacicTranslator();

  void RequestDelayedDestruction() override;

  // A non-finite origin is refused (false).
  virtual unsigned char SetOriginPosition(const QORMathPoint& origin, unsigned char update);
  // Returns 1 when the direction changed. A zero or non-finite vector, or the direction already held, is refused.
  virtual unsigned char SetReferenceDirection(const QORMathVector& direction, unsigned char valuate,
                                              unsigned char update);
  // The three coordinate parameters' values when all three are bound, else the held direction; always S_OK.
  virtual long GetReferenceDirection(QORMathVector& direction);
  virtual long SetInvertDirectionMode(const unsigned char& mode);
  virtual unsigned char SetLabel(const QORUnicodeString& label, unsigned char showValue, unsigned char update);
  // A non-finite length is refused with E_FAIL and changes nothing.
  virtual long SetLength(double length, unsigned char valuate, unsigned char notify);
  // E_FAIL (length untouched) without a length parameter.
  virtual long GetLength(double& length) const;
  // New notifications of the slot's kind, owned by the caller.
  virtual QORNotification* GetLengthModifyNotification() const;
  virtual QORNotification* GetInvertNotification() const;
  virtual QORNotification* GetAngle3DModifyNotification() const;

  // Program lock of a target; any other value is ignored. Always S_OK.
  long SetLockMode(const QORSurfacicManipType& type, const unsigned char& locked);

private:
  // Called by the base only.
  void UpdateReps() override;
  void UpdateManipulators() override;
  void UpdateContextMenus() override;
  void CreateManipulators() override;
  void EndContextMenuCBCore() override;

  // Rebuilds the display, then places the 3D manipulators on the new handle positions.
  virtual void Update();

  void ViewerUpdateCB(const char* eventName, void* publisher, QORNotification* notification, void* clientData,
                      int callbackId);

  // Length.
  void LengthManipulatorCB(QORCommand* sender, QORNotification* notification, void* data);
  QORMathPoint CalcArrowHeadPosition();
  unsigned char HasLengthValueChanged();
  void ChangeLengthCB(const char* eventName, void* publisher, QORNotification* notification, void* clientData,
                      int callbackId);
  void EditLengthCB(QORCommand* sender, QORNotification* notification, void* data);
  void ShowLengthRuler(double length);

  // Direction.
  void Angle3DManipulatorCB(QORCommand* sender, QORNotification* notification, void* data);
  unsigned char HasDirectionChanged();
  void ChangeXYZCB(const char* eventName, void* publisher, QORNotification* notification, void* clientData,
                   int callbackId);
  static unsigned char SnapDirection(QORMathVector& direction);

  // Locks, invert.
  long SetUserLockMode(const QORSurfacicManipType& type, const unsigned char& locked);
  long SetInternalLockMode(const QORSurfacicManipType& type, const unsigned char& locked, const unsigned char& update);
  void LockUnlockManipulatorCB(QORCommand* sender, QORNotification* notification, void* data);
  // The lock in effect and the sources of target; no lock at all for a value outside the enumeration.
  QORSurfacicManipSupport::Lock LockOf(int target);
  void InvertManipulatorCB(QORCommand* sender, QORNotification* notification, void* data);
  void StopCurrentAnimation();
  unsigned char IsAnyCoordinateLocked() const;
  static unsigned char IsCoordinateLocked(const QORIUbrParm_var& parm);

  // Context menus and highlight.
  int CreateLengthContextMenu(QORCommand* sender, QORDialog* menu, int arg);
  int CreateInvertContextMenu(QORCommand* sender, QORDialog* menu, int arg);
  int CreateAngle3DContextMenu(QORCommand* sender, QORDialog* menu, int arg);
  int CreateLabelContextMenu(QORCommand* sender, QORDialog* menu, int arg);
  int CreateCommonContextMenu(QORDialog* menu, QOR3DManipulator*& manipulator);
  void CursorHighlightCB(QORCommand* sender, QORNotification* notification, void* data);

  // A lock that arrived mid-drag: the drag ends for the father at once, the rest of it is ignored.
  void CutDragForLock(int target);

  // The translator's own subscriptions and resources, released once.
  void ReleaseOwnResources();
  // Where manipulator was moved to, in the translator's coordinates.
  QORMathPoint GrabbedPoint(const QOR3DManipulator* manipulator) const;

  static constexpr int TranslationFrameCount = 4;
  static constexpr int InversionFrameCount = 2;
  static constexpr int Rotation3DFrameCount = 4;

  QORPixelImage** _TranslationAnimFrames;
  QORPixelImage** _InversionAnimFrames;
  QORPixelImage** _Rotation3DAnimFrames;
  unsigned char _UseLengthManip;
  unsigned char _UseInvertManip;
  unsigned char _UseAngle3DManip;
  QORMathPoint _Origin;
  QORMathVector _CurrentDirection;
  QORMathVector _ReferenceDirection;
  double _LengthValue;
  double _DragStartLength;
  double _LengthStep;
  QORUnicodeString _Label;
  // The label as last shown, kept so that each rebuild writes into the same storage.
  QORUnicodeString _LabelText;
  unsigned char _ShowValueInLabel;
  unsigned char _InvertDirectionMode;
  unsigned char _Highlighted;
  unsigned char _ShowCoordinates;
  unsigned char _WritingCoordinates;
  unsigned char _LengthLocked, _InvertLocked, _Angle3DLocked;
  unsigned char _LengthProgramLock, _InvertProgramLock, _Angle3DProgramLock;
  unsigned char _LengthUserLock, _InvertUserLock, _Angle3DUserLock;
  QORMathPoint _DragStartPoint;
  QORMathVector _DragStartDirection;
  QORMathPoint _LengthHandlePosition;
  QORMathPoint _LabelPosition;
  QORMathPoint _Angle3DHandlePosition;
  QORIUbrParm_var _LengthParm, _XParm, _YParm, _ZParm;
  QORIParmAsStored_var _LengthStored, _XStored, _YStored, _ZStored;
  QORRulerDecoratedLengthEditor* _LengthEditor;
  QORVisuAnimationWeakRef* _CurrentAnimation;
  int _ViewerCallbackId;
  unsigned int _CoordinatesColor;
  // The coordinate box's texts: the catalog's names, looked up when the box appears and kept while it shows,
  // and each text as last shown, rewritten in place at every rebuild of a drag.
  QORUnicodeString _CoordinateNames[3];
  QORUnicodeString _CoordinateTexts[3];
  unsigned char _CoordinateNamesKnown;
  // What each text shows (nothing, a value, not known) with the bits of the value, so that a text is written only
  // when its value changed, and the rounding mode they were written in; then what the box was last built from
  // (its two corners, its colour, the representation built): a rebuild from the same leaves the box as it stands.
  unsigned long long _CoordinateBits[3];
  unsigned char _CoordinateShown[3];
  int _CoordinateRounding;
  QORMathPoint _CoordinateBoxCorners[2];
  unsigned int _CoordinateBoxColor;
  const QOR3DRep* _CoordinateBoxBuilt;

  // The publisher that carries the viewer subscription, with one reference held so that the subscription can
  // be removed even when the viewer went away first.
  QORCallbackManager* _ViewerPublisher;
  // Set once the translator's own resources are released, so that a second teardown does nothing.
  unsigned char _TornDown;
  // The length parameter as the translator reads, writes and steps it: works on _LengthParm, _LengthStored,
  // _LengthValue, _LengthStep and _LengthEditor.
  std::unique_ptr<QORSurfacicBoundValue<QORRulerDecoratedLengthEditor>> _LengthBinding;
  // The length, invert and direction handles and the label: their 3D manipulators, menus, hover frames
  // (_TranslationAnimFrames, _InversionAnimFrames, _Rotation3DAnimFrames, animated as _CurrentAnimation) and
  // locks.
  std::unique_ptr<QORSurfacicHandleTable> _Handles;
  // The lock target of the drag under way (LengthManip or Angle3DManip, 0 for none), and of one a lock cut short.
  int _OpenDrag;
  int _CutDrag;

  friend struct QORSurfacicTranslatorProbe;
};

#endif
