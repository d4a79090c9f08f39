/*
 * Drives an arrow in the viewer whose handles edit a length, its sign and a 3D direction, with the
 * length and the direction optionally held in parameters. The constructor describes the handles in
 * a table, binds the length, subscribes to the parameters and takes the starting direction from
 * the stored coordinates. Later events come back through callbacks that redraw by way of Update,
 * which rebuilds the representations before it moves the 3D manipulators onto them. Teardown is
 * shared by RequestDelayedDestruction and the destructor, and runs once whichever comes first.
 */
#include "QORSurfacicTranslator.h"
#include "framework/QORSurfacicBoundValue.h"
#include "framework/QORSurfacicHandleTable.h"
#include "framework/QORSurfacicManipSupport.h"
#include "framework/QORSurfacicSlots.h"
#include "commands/QORInteractionNotifications.h"
#include "interaction/QOR3DManipulator.h"
#include "interaction/QORRulerEditors.h"
#include "visu/QORViewer.h"
#include "visu/QORReps.h"
#include <cmath>

using namespace QORTranslatorSlot;

QOR_DEFINE_METACLASS(QORSurfacicTranslator, QORSurfacicManipulator, "QORNull", QOR_SURFACIC_LIBRARY)

using QORSurfacicManipSupport::AsClientData;

QORSurfacicTranslator::QORSurfacicTranslator(const QORString& name, QORCommand* father, unsigned char useLengthManip,
                                             unsigned char useInvertManip, unsigned char useAngle3DManip,
                                             const QORIUbrParm_var& lengthParm, const QORIUbrParm_var& xParm,
                                             const QORIUbrParm_var& yParm, const QORIUbrParm_var& zParm)
  : QORSurfacicManipulator(name, father, HandleCount, PieceCount, HandleCount),
    _TranslationAnimFrames(nullptr),
    _InversionAnimFrames(nullptr),
    _Rotation3DAnimFrames(nullptr),
    _UseLengthManip(useLengthManip),
    _UseInvertManip(useInvertManip),
    _UseAngle3DManip(useAngle3DManip),
    _Origin(0, 0, 0),
    _CurrentDirection(1, 0, 0),
    _ReferenceDirection(1, 0, 0),
    _LengthValue(0.0),
    _DragStartLength(0.0),
    _LengthStep(0.0),
    _Label(),
    _ShowValueInLabel(1),
    _InvertDirectionMode(0),
    _Highlighted(0),
    _ShowCoordinates(0),
    _WritingCoordinates(0),
    _LengthLocked(0),
    _InvertLocked(0),
    _Angle3DLocked(0),
    _LengthProgramLock(0),
    _InvertProgramLock(0),
    _Angle3DProgramLock(0),
    _LengthUserLock(0),
    _InvertUserLock(0),
    _Angle3DUserLock(0),
    _DragStartPoint(),
    _DragStartDirection(0, 0, 0),
    _LengthHandlePosition(),
    _LabelPosition(),
    _Angle3DHandlePosition(),
    _LengthParm(lengthParm),
    _XParm(xParm),
    _YParm(yParm),
    _ZParm(zParm),
    _LengthEditor(nullptr),
    _CurrentAnimation(nullptr),
    _ViewerCallbackId(0),
    _CoordinatesColor(DISTANCE_DEFAULT_COLOR),
    _CoordinateNames(),
    _CoordinateTexts(),
    _CoordinateNamesKnown(0),
    _CoordinateBits(),
    _CoordinateShown(),
    _CoordinateRounding(0),
    _CoordinateBoxCorners(),
    _CoordinateBoxColor(0),
    _CoordinateBoxBuilt(nullptr),
    _ViewerPublisher(nullptr),
    _TornDown(0),
    _OpenDrag(0),
    _CutDrag(0)
{
  // The slot given here is the one later passed to SendNotificationToFather. Drags and edits begun
  // on the label are still sent under LengthHandle, so the father hears them as the length's.
  SetNotification(LengthHandle, QORSurfacicNotificationPrototypes::TranslatorLength());
  SetNotification(InvertHandle, QORSurfacicNotificationPrototypes::TranslatorInvert());
  SetNotification(Label, QORSurfacicNotificationPrototypes::TranslatorLengthLabel());
  SetNotification(DirectionHandle, QORSurfacicNotificationPrototypes::TranslatorAngle3D());

  const NotificationMethod length = QOR_NOTIFICATION_METHOD(&QORSurfacicTranslator::LengthManipulatorCB);
  // Each handle has its own animation; the label drags the length as the length handle does (and obeys its
  // lock) and highlights without one.
  const QORSurfacicHandleTable::Handle handles[HandleCount] = {
    {QOR3DManipulator::TranslationAlongDirection, 1, length, nullptr, nullptr,
     QOR_MENU_BUILDER(&QORSurfacicTranslator::CreateLengthContextMenu), &_TranslationAnimFrames,
     "I_SurfacicTranslationAnim", TranslationFrameCount, LengthManip},
    {QOR3DManipulator::ClickOnly, 1, nullptr, QOR_NOTIFICATION_METHOD(&QORSurfacicTranslator::InvertManipulatorCB),
     nullptr, QOR_MENU_BUILDER(&QORSurfacicTranslator::CreateInvertContextMenu), &_InversionAnimFrames,
     "I_SurfacicInversionAnim", InversionFrameCount, InvertManip},
    {QOR3DManipulator::TranslationAlongDirection, _UseLengthManip, length, nullptr,
     QOR_NOTIFICATION_METHOD(&QORSurfacicTranslator::EditLengthCB),
     QOR_MENU_BUILDER(&QORSurfacicTranslator::CreateLabelContextMenu), nullptr, nullptr, 0, LengthManip},
    {QOR3DManipulator::RotationAboutPoint, _UseAngle3DManip,
     QOR_NOTIFICATION_METHOD(&QORSurfacicTranslator::Angle3DManipulatorCB), nullptr, nullptr,
     QOR_MENU_BUILDER(&QORSurfacicTranslator::CreateAngle3DContextMenu), &_Rotation3DAnimFrames,
     "I_Surfacic3DRotationAnim", Rotation3DFrameCount, Angle3DManip}};
  // Needed before any callback can arrive: StopCurrentAnimation, CursorHighlightCB and
  // CreateManipulators go through the table without a null check.
  _Handles.reset(new QORSurfacicHandleTable(
    *this, handles, HandleCount, _CurrentAnimation, QOR_NOTIFICATION_METHOD(&QORSurfacicTranslator::CursorHighlightCB),
    QOR_NOTIFICATION_METHOD(&QORSurfacicTranslator::LockUnlockManipulatorCB), "LockUnlockButton"));

  // Built even when there is no length parameter, because GetLength, SetLength and the teardown
  // call the binding unchecked.
  _LengthBinding.reset(new QORSurfacicBoundValue<QORRulerDecoratedLengthEditor>(
    _LengthParm, _LengthStored, _LengthValue, _LengthStep, _LengthEditor));
  if (_LengthParm)
  {
    // A length that is not of the dictionary's length type (a plain real, say) has no natural zero on screen:
    // the arrow keeps a minimum length so that its handles stay apart.
    QORIParmDictionary_var dictionary = QORUbrGlobalFunctions::GetParmDictionary();
    // With this offset a length of 0 still draws an arrow of 0 * _ScaleValue + 10 = 10. If no
    // dictionary can be had, the offset stays as the base class left it.
    if (dictionary && _LengthParm->GetType() != dictionary->GetLengthType()) _OffsetValue = 10.0;
    if (_LengthParm->IsLocked())
    {
      // The flags are set directly, not through SetInternalLockMode: nothing is drawn yet, so
      // there is no redraw to ask for and no drag to cut.
      _LengthLocked = 1;
      // In this mode an invert click writes the negated length, so a locked length has to lock the
      // invert handle as well.
      if (!_InvertDirectionMode) _InvertLocked = 1;
    }
    QORSurfacicManipSupport::SubscribeParameter(
      this, _LengthParm, QOR_EVENT_METHOD(&QORSurfacicTranslator::ChangeLengthCB), AsClientData(0));
  }

  QORIUbrParm_var* coordinates[3] = {&_XParm, &_YParm, &_ZParm};
  QORIParmAsStored_var* stored[3] = {&_XStored, &_YStored, &_ZStored};
  // GetReferenceDirection tests the three stored handles together: a single missing coordinate
  // makes it fall back on _ReferenceDirection, which is still (1, 0, 0) here.
  for (int i = 0; i < 3; i++)
  {
    *stored[i] = QORIParmAsStored_var(*coordinates[i]);
    if (!*coordinates[i]) continue;
    // One locked coordinate is enough to lock the direction handle, since a rotation may have to
    // write all three.
    if (!_Angle3DLocked && IsCoordinateLocked(*coordinates[i])) _Angle3DLocked = 1;
    QORSurfacicManipSupport::SubscribeParameter(this, *coordinates[i],
                                                QOR_EVENT_METHOD(&QORSurfacicTranslator::ChangeXYZCB), AsClientData(i));
  }

  QORMathVector reference;
  GetReferenceDirection(reference);
  // Three zero (or unusable) coordinates leave no direction at all: the arrow then draws nothing until a
  // direction is set, rather than inventing one the parameters do not hold.
  if (!reference.IsFinite()) reference.SetCoord(0, 0, 0);
  // Coordinates (3, 0, 4) become (0.6, 0, 0.8); with a length of -5 the current direction is then
  // (-0.6, 0, -0.8). SetLength and SetReferenceDirection keep this relation between the two
  // directions and the sign of the length.
  reference.Normalize();
  _ReferenceDirection = reference;
  _CurrentDirection = (_LengthValue < 0.0) ? -_ReferenceDirection : _ReferenceDirection;

  _Handles->RegisterMenus();

  InitCommand(1);

  // Comes last because a view event calls Update, which needs the direction, the locks and the
  // handle table in place. The id and the publisher are kept for the matching unsubscription.
  _ViewerCallbackId = QORSurfacicManipSupport::SubscribeViewer(
    this, QOR_EVENT_METHOD(&QORSurfacicTranslator::ViewerUpdateCB), _ViewerPublisher);
}

QORSurfacicTranslator::~QORSurfacicTranslator()
{
  // Normally done by RequestDelayedDestruction; a translator deleted without it must not leave a subscription
  // that calls into this object, nor leak its frames, editor or animation.
  ReleaseOwnResources();
  _LengthEditor = nullptr;
  _CurrentAnimation = nullptr;
}

void QORSurfacicTranslator::RequestDelayedDestruction()
{
  // A repeated request stops here, so the base class is asked for its delayed destruction only
  // once.
  if (_TornDown) return;
  ReleaseOwnResources();
  QORSurfacicManipulator::RequestDelayedDestruction();
}

void QORSurfacicTranslator::ReleaseOwnResources()
{
  if (_TornDown) return;
  // Raised before the releases, so that a call coming back here while they run returns at once
  // instead of releasing twice.
  _TornDown = 1;

  // The event sources go first and the handle table last: a view or parameter event arriving in
  // between would run callbacks that still use the table.
  QORSurfacicManipSupport::UnsubscribeViewer(this, _ViewerPublisher, _ViewerCallbackId);
  _LengthBinding->Release(this);
  QORSurfacicManipSupport::ReleaseParameter(this, _XParm);
  QORSurfacicManipSupport::ReleaseParameter(this, _YParm);
  QORSurfacicManipSupport::ReleaseParameter(this, _ZParm);
  _Handles->Release();
}

void QORSurfacicTranslator::CreateManipulators() { _Handles->CreateManipulators(); }

void QORSurfacicTranslator::UpdateManipulators()
{
  // Handle positions are held in model space, so the manipulators receive them through the model
  // matrix, and GrabbedPoint applies the inverse on the way back. An identity matrix skips the
  // products.
  const unsigned char identity = ModelMatrixIsIdentity();
  const QORMathTransformation& matrix = GetModelMatrix();
  // Normalised once for both handles that slide along it.
  const QORMathDirection direction(identity ? _CurrentDirection : matrix * _CurrentDirection);

  QOR3DManipulator* length = GetManip(LengthHandle);
  if (length)
  {
    length->SetPosition(QORMathAxis(identity ? _LengthHandlePosition : matrix * _LengthHandlePosition));
    length->SetTranslationDirection(direction);
  }
  QOR3DManipulator* label = GetManip(Label);
  if (label)
  {
    label->SetPosition(QORMathAxis(identity ? _LabelPosition : matrix * _LabelPosition));
    label->SetTranslationDirection(direction);
  }
  QOR3DManipulator* angle3D = GetManip(DirectionHandle);
  if (angle3D)
  {
    angle3D->SetPosition(QORMathAxis(identity ? _Angle3DHandlePosition : matrix * _Angle3DHandlePosition));
    // The pivot is the origin, the same point from which Angle3DManipulatorCB measures the new
    // direction.
    angle3D->SetRotationPoint(identity ? _Origin : matrix * _Origin);
  }
}

// Does nothing: the lock menu builders look up the lock state through LockOf when they run.
void QORSurfacicTranslator::UpdateContextMenus() {}

void QORSurfacicTranslator::Update()
{
  // The order matters: the rebuild stores the handle and label positions that UpdateManipulators
  // reads. Swapped, the manipulators would stay one step behind what is drawn.
  UpdateDisplay();
  UpdateManipulators();
}

void QORSurfacicTranslator::ViewerUpdateCB(const char*, void*, QORNotification*, void*, int)
{
  // The handles are screen-sized, so a new view moves them in model space: the 3D manipulators follow too, or
  // the next drag would start from where a handle used to be drawn.
  Update();
}

QORMathPoint QORSurfacicTranslator::GrabbedPoint(const QOR3DManipulator* manipulator) const
{
  // The result is in model space, so it can be compared with _Origin and with the point kept at
  // the start of a drag. It may not be finite, which the drag callbacks check before they use what
  // they derive from it.
  return QORSurfacicManipSupport::GrabbedPoint(manipulator, ModelMatrixIsIdentity(), GetInverseModelMatrix());
}
