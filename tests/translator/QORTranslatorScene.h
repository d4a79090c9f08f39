#ifndef QORTranslatorScene_h
#define QORTranslatorScene_h

// A translator in a real host session, driven as a user drives it: a test father command owns it, a length
// parameter and X, Y, Z parameters are bound to it, the viewer looks down -Z in a parallel projection (so that
// screen moves map linearly onto model moves), and the pixels of the handles come from projecting the positions
// the translator recorded, checked by picking.

#include "QORSurfacicTranslator.h"
#include "support/QORHostFixture.h"

#include "commands/QORInteractionNotifications.h"
#include "interaction/QOR3DManipulator.h"
#include "interaction/QORRulerEditors.h"
#include "knowledge/QORKnowledge.h"
#include "visu/QORRecordingRender.h"
#include "visu/QORReps.h"

#include <string>
#include <vector>

class QORVisuAnimationWeakRef;

// Reads the state the tests drive and check, and reaches the private operations a test needs to call.
struct QORSurfacicTranslatorProbe
{
  explicit QORSurfacicTranslatorProbe(QORSurfacicTranslator* t) : T(t) {}
  QOR3DManipulator* Manip(int slot) const { return T->GetManip(slot); }
  QOR3DRep* ManipRep(int slot) const { return T->GetManipRep(slot); }
  QOR3DRep* Rep(int slot) const { return T->GetRep(slot); }
  const QORMathVector& CurrentDirection() const { return T->_CurrentDirection; }
  const QORMathVector& ReferenceDirection() const { return T->_ReferenceDirection; }
  const QORMathPoint& LengthHandle() const { return T->_LengthHandlePosition; }
  const QORMathPoint& LabelPosition() const { return T->_LabelPosition; }
  const QORMathPoint& Angle3DHandle() const { return T->_Angle3DHandlePosition; }
  double LengthValue() const { return T->_LengthValue; }
  double Offset() const { return T->_OffsetValue; }
  unsigned char Highlighted() const { return T->_Highlighted; }
  unsigned char ShowCoordinates() const { return T->_ShowCoordinates; }
  unsigned int CoordinatesColor() const { return T->_CoordinatesColor; }
  unsigned char& WritingCoordinates() { return T->_WritingCoordinates; }
  unsigned char Locked(int target) const
  {
    return target == 1 ? T->_LengthLocked : target == 2 ? T->_InvertLocked : T->_Angle3DLocked;
  }
  unsigned char UserLock(int target) const
  {
    return target == 1 ? T->_LengthUserLock : target == 2 ? T->_InvertUserLock : T->_Angle3DUserLock;
  }
  unsigned char ProgramLock(int target) const
  {
    return target == 1 ? T->_LengthProgramLock : target == 2 ? T->_InvertProgramLock : T->_Angle3DProgramLock;
  }
  QORRulerDecoratedLengthEditor* Editor() const { return T->_LengthEditor; }
  QORVisuAnimationWeakRef* Animation() const { return T->_CurrentAnimation; }
  QORPixelImage** TranslationFrames() const { return T->_TranslationAnimFrames; }
  QORPixelImage** InversionFrames() const { return T->_InversionAnimFrames; }
  QORPixelImage** Rotation3DFrames() const { return T->_Rotation3DAnimFrames; }
  int ViewerCallbackId() const { return T->_ViewerCallbackId; }
  QORMathPoint ArrowHead() const { return T->CalcArrowHeadPosition(); }
  void SetUserLockMode(QORSurfacicTranslator::QORSurfacicManipType type, unsigned char locked)
  {
    T->SetUserLockMode(type, locked);
  }
  QORSurfacicTranslator* T;
};

struct QORTranslatorOptions
{
  unsigned char UseLength = 1;
  unsigned char UseInvert = 1;
  unsigned char UseAngle3D = 1;
  bool WithLength = true;
  bool WithCoordinates = true;
  double Length = 10.0;
  double Step = 0.0;
  bool LengthLocked = false;
  QORKnowledgeParm::Kind LengthKind = QORKnowledgeParm::Length;
  QORMathVector Direction = QORMathVector(1, 0, 0);
  QORMathTransformation ModelMatrix;
};

class QORTranslatorScene : public QORHostFixture
{
protected:
  static constexpr int Width = 800;
  static constexpr int Height = 600;
  // Half the visible height in model units: 15 pixels per model unit.
  static constexpr double HalfHeight = 20.0;

  void SetUp() override;
  void TearDown() override;

  QORSurfacicTranslator* Make(const QORTranslatorOptions& options = QORTranslatorOptions());
  // Ends the translator as its father does, then lets the host reach its idle point.
  void Destroy();

  QORSurfacicTranslatorProbe Probe() const { return QORSurfacicTranslatorProbe(_Translator); }

  // Pixel of a point given in the translator's (model) coordinates.
  bool ScreenOf(const QORMathPoint& model, float& x, float& y) const;
  // A pixel near the projection of model where the mouse picks manip; fails the test when there is none.
  bool FindPixelOf(QOR3DManipulator* manip, const QORMathPoint& model, float& x, float& y);
  // Pixels per model unit of the view.
  double PixelsPerUnit() const;

  // The drag events a 3D manipulator sends, with its position put exactly on a model point (through the model
  // matrix), through the host's dispatch as the mouse would send them.
  void SendAt(int slot, const QORMathPoint& model, int phase, int modifiers = 0);

  // Records one frame of the viewer.
  void Record(QORRecordingRender& render) const;
  // Every float the recorded frame holds is finite.
  static bool AllFinite(const QORRecordingRender& render);
  // Recorded calls that drew representation rep.
  static std::vector<const QORRecordedCall*> CallsOf(const QORRecordingRender& render, const QOR3DRep* rep);

  std::vector<std::string> Received() const { return Father()->Summary(); }

  QORKnowledgeParm* _Length = nullptr;
  QORKnowledgeParm* _X = nullptr;
  QORKnowledgeParm* _Y = nullptr;
  QORKnowledgeParm* _Z = nullptr;
  QORSurfacicTranslator* _Translator = nullptr;
};

// Notification kinds as the father records them.
#define QOR_LENGTH_KIND "QORSurfacicManipulatorNotification_Translator_LengthManipID"
#define QOR_INVERT_KIND "QORSurfacicManipulatorNotification_Translator_InvertManipID"
#define QOR_ANGLE3D_KIND "QORSurfacicManipulatorNotification_Translator_Angle3DManipID"

#endif
