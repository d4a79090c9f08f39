#ifndef QORRotatorScene_h
#define QORRotatorScene_h

// A rotator in a real host session, driven with the mouse as a user would: a test father command owns it, an
// angle parameter is bound to it, the viewer looks down the rotation axis, and the on-screen positions of the
// handle, the label and the invert handle come from projecting the positions the rotator recorded.

#include "QORSurfacicRotator.h"
#include "support/QORTestFather.h"

#include "commands/QORCommand.h"
#include "interaction/QOR3DManipulator.h"
#include "interaction/QORMouseController.h"
#include "interaction/QORRulerEditors.h"
#include "knowledge/QORKnowledge.h"
#include "session/QORSession.h"
#include "visu/QORReps.h"
#include "visu/QORViewer.h"
#include "visu/QORViewpoint.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

class QORVisuAnimationWeakRef;

// Reads the state the tests drive and check.
class QORSurfacicRotatorProbe
{
public:
  explicit QORSurfacicRotatorProbe(QORSurfacicRotator* rotator) : _R(rotator) {}
  QOR3DManipulator* Manip(int slot) const { return _R->GetManip(slot); }
  QOR3DRep* ManipRep(int slot) const { return _R->GetManipRep(slot); }
  QOR3DRep* Rep(int slot) const { return _R->GetRep(slot); }
  const QORMathLine& CurrentAxis() const { return _R->_CurrentAxis; }
  const QORMathPoint& HandlePosition() const { return _R->_AngleHandlePosition; }
  const QORMathPoint& LabelPosition() const { return _R->_LabelPosition; }
  double AngleValue() const { return _R->_AngleValue; }
  unsigned char Highlighted() const { return _R->_Highlighted; }
  unsigned char AngleLocked() const { return _R->_AngleLocked; }
  unsigned char InvertLocked() const { return _R->_InvertLocked; }
  unsigned char AngleUserLock() const { return _R->_AngleUserLock; }
  unsigned char InvertUserLock() const { return _R->_InvertUserLock; }
  unsigned char AngleProgramLock() const { return _R->_AngleProgramLock; }
  QORRulerDecoratedAngleEditor* Editor() const { return _R->_AngleEditor; }
  QORVisuAnimationWeakRef* Animation() const { return _R->_CurrentAnimation; }
  QORPixelImage** RotationFrames() const { return _R->_RotationAnimFrames; }
  QORPixelImage** InversionFrames() const { return _R->_InversionAnimFrames; }
  double GetAngleTo(const QORMathVector& from, const QORMathVector& to, const QORMathVector& axis) const
  {
    return _R->GetAngleTo(from, to, axis);
  }
  void SetUserLockMode(QORSurfacicRotator::QORSurfacicManipType type, unsigned char locked)
  {
    _R->SetUserLockMode(type, locked);
  }

private:
  QORSurfacicRotator* _R;
};

struct QORRotatorOptions
{
  unsigned char UseAngle = 1;
  unsigned char UseInvert = 1;
  bool WithParm = true;
  double Angle = 0.0;
  bool ParmLocked = false;
  double Step = 0.0;
  // The editor's model matrix at construction (identity by default).
  QORMathTransformation ModelMatrix;
};

class QORRotatorScene : public ::testing::Test
{
protected:
  static constexpr int Width = 800;
  static constexpr int Height = 600;

  void SetUp() override;
  void TearDown() override;

  // Builds the rotator: axis Z through the model origin, origin point (Radius, 0, 0).
  QORSurfacicRotator* Make(const QORRotatorOptions& options = QORRotatorOptions());
  // Ends the rotator as its father does, then lets the host reach its idle point.
  void Destroy();

  QORSurfacicRotatorProbe Probe() const { return QORSurfacicRotatorProbe(_Rotator); }
  QORViewer* Viewer() const { return _Session->GetViewer(); }

  // Screen pixel of a point given in the rotator's coordinates.
  bool ScreenOf(const QORMathPoint& local, float& x, float& y) const;
  // A pixel near the projection of local where the mouse picks manip (the recorded positions are the anchors
  // of what is drawn there); fails the test when there is none.
  bool FindPixelOf(QOR3DManipulator* manip, const QORMathPoint& local, float& x, float& y) const;
  bool HandlePixel(float& x, float& y) const;
  bool LabelPixel(float& x, float& y) const;
  bool InvertPixel(float& x, float& y) const;

  // The pixel (x, y) turned by degrees about the axis as seen on screen (the view looks down the axis).
  void TurnOnScreen(float x, float y, double degrees, float& tx, float& ty) const;
  // Presses at (x, y), moves in equal steps through a turn of degrees, releases at the last point.
  void DragBy(float x, float y, double degrees, int steps = 1, int modifiers = 0, bool release = true);

  // Every float drawn by the rotator's pieces in a recorded frame is finite; answers the number of calls.
  int RecordFrameAllFinite(bool& allFinite) const;

  std::unique_ptr<QORHostSession> _Session;
  QORTestFather* _Father = nullptr;
  QORKnowledgeParm* _Parm = nullptr;
  QORSurfacicRotator* _Rotator = nullptr;
  std::unique_ptr<QORMouseController> _Mouse;
  static constexpr double Radius = 20.0;
};

#endif
