#ifndef QORManipulatorContract_h
#define QORManipulatorContract_h

// What the rotator and the translator both promise, tested once over both: a typed fixture builds one of them in
// a real host session (a father that records what it hears, the value's parameter, a parallel view down -Z), and
// a traits struct per manipulator says how to build it, which lock targets it has and how a drag moves its value.
// The tests observe through the host: the father's notifications, the 3D manipulators the manipulator made (its
// children), the ruler it shows, the viewer's animations and recorded draw calls.

#include "QORSurfacicRotator.h"
#include "QORSurfacicTranslator.h"
#include "support/QORTestFather.h"

#include "animation/QORAnimation.h"
#include "commands/QORCommand.h"
#include "dialogs/QORDialogs.h"
#include "framework/QORSurfacicManipAnimation.h"
#include "interaction/QOR3DManipulator.h"
#include "interaction/QORMouseController.h"
#include "interaction/QORRulerEditors.h"
#include "knowledge/QORKnowledge.h"
#include "session/QORSession.h"
#include "visu/QORRecordingRender.h"
#include "visu/QORReps.h"
#include "visu/QORViewer.h"
#include "visu/QORViewpoint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

// The view: 800 x 600 pixels, parallel, looking down -Z with X to the right, 7.5 pixels per model unit.
constexpr int QORContractWidth = 800;
constexpr int QORContractHeight = 600;
constexpr double QORContractHalfHeight = 40.0;

// The little the contracts read that the host does not show: the lock flags and the user's lock (which only the
// menu sets), the highlight flag, the hover frames and the fixed piece drawn in the highlight colour.
class QORSurfacicRotatorProbe
{
public:
  typedef QORSurfacicRotator::QORSurfacicManipType Type;
  static unsigned char Locked(QORSurfacicRotator* r, int target)
  {
    return target == QORSurfacicRotator::AngleManip ? r->_AngleLocked : r->_InvertLocked;
  }
  static unsigned char UserLock(QORSurfacicRotator* r, int target)
  {
    return target == QORSurfacicRotator::AngleManip ? r->_AngleUserLock : r->_InvertUserLock;
  }
  static void SetUserLockMode(QORSurfacicRotator* r, int target, unsigned char locked)
  {
    r->SetUserLockMode(static_cast<Type>(target), locked);
  }
  static unsigned char Highlighted(QORSurfacicRotator* r) { return r->_Highlighted; }
  static QORPixelImage** Frames(QORSurfacicRotator* r, int slot)
  {
    return slot == 0 ? r->_RotationAnimFrames : slot == 1 ? r->_InversionAnimFrames : nullptr;
  }
  static QOR3DRep* Piece(QORSurfacicRotator* r) { return r->GetRep(0); }
  static QORVisuAnimationWeakRef* Animation(QORSurfacicRotator* r) { return r->_CurrentAnimation; }
  static QOR3DRep* ManipRep(QORSurfacicRotator* r, int slot) { return r->GetManipRep(slot); }
};

struct QORSurfacicTranslatorProbe
{
  typedef QORSurfacicTranslator::QORSurfacicManipType Type;
  static unsigned char Locked(QORSurfacicTranslator* t, int target)
  {
    return target == 1 ? t->_LengthLocked : target == 2 ? t->_InvertLocked : t->_Angle3DLocked;
  }
  static unsigned char UserLock(QORSurfacicTranslator* t, int target)
  {
    return target == 1 ? t->_LengthUserLock : target == 2 ? t->_InvertUserLock : t->_Angle3DUserLock;
  }
  static void SetUserLockMode(QORSurfacicTranslator* t, int target, unsigned char locked)
  {
    t->SetUserLockMode(static_cast<Type>(target), locked);
  }
  static unsigned char Highlighted(QORSurfacicTranslator* t) { return t->_Highlighted; }
  static QORPixelImage** Frames(QORSurfacicTranslator* t, int slot)
  {
    return slot == 0   ? t->_TranslationAnimFrames
           : slot == 1 ? t->_InversionAnimFrames
           : slot == 3 ? t->_Rotation3DAnimFrames
                       : nullptr;
  }
  static QOR3DRep* Piece(QORSurfacicTranslator* t) { return t->GetRep(0); }
  static QORVisuAnimationWeakRef* Animation(QORSurfacicTranslator* t) { return t->_CurrentAnimation; }
  static QOR3DRep* ManipRep(QORSurfacicTranslator* t, int slot) { return t->GetManipRep(slot); }
};

// A handle of a manipulator as the contracts use it: its slot, the lock target it obeys (0 for none), the
// parameter whose lock locks it (an index into the manipulator's parameters), whether a press and move drags it
// (else a click acts on it), the number of its hover frames and the item of its context menu.
struct QORContractHandle
{
  const char* Name;
  int Slot;
  int Target;
  int LockingParm;
  bool Drags;
  int Frames;
  const char* MenuItem;
};

struct QORRotatorTraits
{
  typedef QORSurfacicRotator Manip;
  static constexpr const char* Name = "Rotator";
  static constexpr const char* ValueKind = "QORSurfacicManipulatorNotification_Rotator_AngleManipID";
  static constexpr const char* InvertKind = "QORSurfacicManipulatorNotification_Rotator_InvertManipID";
  static constexpr int ValueTarget = QORSurfacicRotator::AngleManip;
  static constexpr int InvertTarget = QORSurfacicRotator::InvertManip;
  // The slots of the value's handle, the invert handle and the label, which are also the order in which the
  // manipulator makes their 3D manipulators.
  static constexpr int ValueSlot = 0;
  static constexpr int InvertSlot = 1;
  static constexpr int LabelSlot = 2;
  static constexpr int SlotCount = 3;
  static constexpr const char* LockItem = "LockAngle";
  // A step of the parameter for the stepped drags.
  static constexpr double Step = 5.0;
  typedef QORSurfacicRotatorProbe Probe;
  static std::vector<QORContractHandle> Handles()
  {
    return {{"angle handle", 0, QORSurfacicRotator::AngleManip, 0, true, 4, "LockAngle"},
            {"invert handle", 1, QORSurfacicRotator::InvertManip, 0, false, 2, "LockAngle"},
            {"label", 2, 0, 0, true, 0, "EditButton"}};
  }

  // An angle of value degrees; the axis is Z through the origin and the arc starts at (20, 0, 0).
  static Manip* Make(QORCommand* father, double value, double step, std::vector<QORKnowledgeParm*>& parms)
  {
    QORKnowledgeParm* angle = new QORKnowledgeParm("Angle", QORKnowledgeParm::Angle, value);
    if (step != 0.0) angle->SetStep(step);
    parms.push_back(angle);
    Manip* m = new QORSurfacicRotator("Rotator", father, 1, 1, QORIUbrParm_var(angle));
    m->SetReferenceAxis(QORMathLine(QORMathPoint(0, 0, 0), QORMathVector(0, 0, 1)), 0);
    m->SetOriginPosition(QORMathPoint(20, 0, 0), 1);
    return m;
  }
  static void SetLockMode(Manip* m, int target, unsigned char locked)
  {
    m->SetLockMode(static_cast<Manip::QORSurfacicManipType>(target), locked);
  }
  // A father's calls that change the value, the geometry and the label, each asking to notify and redraw.
  static void LateCalls(Manip* m)
  {
    m->SetAngle(-50.0, 1, 1);
    m->SetReferenceAxis(QORMathLine(QORMathPoint(0, 0, 0), QORMathVector(0, 1, 0)), 1);
    m->SetLabel("late", 1, 1);
  }
  // The pixel a drag reaches from (x, y) for a change of amount (degrees): a turn about the origin on screen.
  static void Along(float cx, float cy, double, float x, float y, double amount, float& tx, float& ty)
  {
    const double a = amount * QORDegreeToRadian;
    const double dx = x - cx, dy = -(y - cy);
    tx = static_cast<float>(cx + dx * std::cos(a) - dy * std::sin(a));
    ty = static_cast<float>(cy - (dx * std::sin(a) + dy * std::cos(a)));
  }
};

struct QORTranslatorTraits
{
  typedef QORSurfacicTranslator Manip;
  static constexpr const char* Name = "Translator";
  static constexpr const char* ValueKind = "QORSurfacicManipulatorNotification_Translator_LengthManipID";
  static constexpr const char* InvertKind = "QORSurfacicManipulatorNotification_Translator_InvertManipID";
  static constexpr int ValueTarget = QORSurfacicTranslator::LengthManip;
  static constexpr int InvertTarget = QORSurfacicTranslator::InvertManip;
  static constexpr int ValueSlot = 0;
  static constexpr int InvertSlot = 1;
  static constexpr int LabelSlot = 2;
  static constexpr int SlotCount = 4;
  static constexpr const char* LockItem = "LockUnlockButton";
  static constexpr double Step = 2.0;
  typedef QORSurfacicTranslatorProbe Probe;
  static std::vector<QORContractHandle> Handles()
  {
    return {{"length handle", 0, QORSurfacicTranslator::LengthManip, 0, true, 4, "LockUnlockButton"},
            {"direction handle", 3, QORSurfacicTranslator::Angle3DManip, 2, true, 4, "LockUnlockButton"},
            {"invert handle", 1, QORSurfacicTranslator::InvertManip, 0, false, 2, "LockUnlockButton"},
            {"label", 2, 0, 0, true, 0, "EditButton"}};
  }

  // A length of value along X from the origin, its direction bound to X, Y and Z parameters.
  static Manip* Make(QORCommand* father, double value, double step, std::vector<QORKnowledgeParm*>& parms)
  {
    QORKnowledgeParm* length = new QORKnowledgeParm("Length", QORKnowledgeParm::Length, value);
    if (step != 0.0) length->SetStep(step);
    parms.push_back(length);
    parms.push_back(new QORKnowledgeParm("X", QORKnowledgeParm::Real, 1.0));
    parms.push_back(new QORKnowledgeParm("Y", QORKnowledgeParm::Real, 0.0));
    parms.push_back(new QORKnowledgeParm("Z", QORKnowledgeParm::Real, 0.0));
    return new QORSurfacicTranslator("Translator", father, 1, 1, 1, QORIUbrParm_var(parms[0]),
                                     QORIUbrParm_var(parms[1]), QORIUbrParm_var(parms[2]), QORIUbrParm_var(parms[3]));
  }
  static void SetLockMode(Manip* m, int target, unsigned char locked)
  {
    m->SetLockMode(static_cast<Manip::QORSurfacicManipType>(target), locked);
  }
  static void LateCalls(Manip* m)
  {
    m->SetLength(8.0, 1, 1);
    m->SetReferenceDirection(QORMathVector(0, 1, 0), 1, 1);
    m->SetLabel("late", 1, 1);
  }
  // Along X: amount model units to the right.
  static void Along(float, float, double pixelsPerUnit, float x, float y, double amount, float& tx, float& ty)
  {
    tx = static_cast<float>(x + amount * pixelsPerUnit);
    ty = y;
  }
};

template <class Traits>
class QORManipulatorContract : public ::testing::Test
{
protected:
  typedef typename Traits::Manip Manip;

  void TearDown() override { EndScene(); }

  // A new session with the manipulator in it; value and step are the parameter's.
  void Build(double value = 30.0, double step = 0.0)
  {
    EndScene();
    _Session.reset(new QORHostSession(QORContractWidth, QORContractHeight));
    QOR3DViewpoint* viewpoint = Viewer()->GetMain3DViewpoint();
    viewpoint->SetProjectionType(QOR3DViewpoint::Parallel);
    viewpoint->SetCamera(QORMathPoint(0, 0, 200), QORMathVector(0, 0, -1), QORMathVector(0, 1, 0));
    viewpoint->SetParallelHalfHeight(QORContractHalfHeight);
    viewpoint->SetTarget(QORMathPoint(0, 0, 0));
    _Father = new QORTestFather();
    _M = Traits::Make(_Father, value, step, _Parms);
    _Mouse.reset(new QORMouseController(Viewer()));
    _Clock = 0.0;
  }

  // Ends the manipulator as its father does, then the session; safe to repeat.
  void EndScene()
  {
    _Mouse.reset();
    Detach();
    for (QORKnowledgeParm* p : _Parms) p->Release();
    _Parms.clear();
    if (_Father) _Father->Release();
    _Father = nullptr;
    QORHostIdle::ProcessDelayedDestructions();
    _Session.reset();
    QORHostIdle::ProcessDelayedDestructions();
    QORRulerSettings::SetSnapToTicks(0);
  }

  void Detach()
  {
    if (!_M) return;
    _M->RequestDelayedDestruction();
    _M->Release();
    _M = nullptr;
    QORHostIdle::ProcessDelayedDestructions();
  }

  QORViewer* Viewer() const { return _Session ? _Session->GetViewer() : nullptr; }
  QORVizViewer* Viz() const { return Viewer() ? Viewer()->GetVizViewer() : nullptr; }
  QORKnowledgeParm* ValueParm() const { return _Parms.empty() ? nullptr : _Parms[0]; }
  std::vector<std::string> Received() const { return _Father->Summary(); }
  static std::string Kind(const char* kind, int mode) { return std::string(kind) + ":" + std::to_string(mode); }

  // The 3D manipulator of slot: the manipulator's children of that kind, in the order of their slots.
  QOR3DManipulator* Handle(int slot) const
  {
    int seen = 0;
    for (int c = 1; _M && c <= _M->GetChildrenCount(); c++)
    {
      QORCommand* child = _M->GetChild(c);
      if (!child || child->IsDestructionRequested() || !child->IsAKindOf(QOR3DManipulator::MetaObject())) continue;
      if (seen++ == slot) return static_cast<QOR3DManipulator*>(child);
    }
    return nullptr;
  }

  // The ruler the manipulator shows during its drags, or null.
  QORRulerDecoratedEditor* Ruler() const
  {
    for (int c = 1; _M && c <= _M->GetChildrenCount(); c++)
    {
      QORCommand* child = _M->GetChild(c);
      if (child && !child->IsDestructionRequested() && child->IsAKindOf(QORRulerDecoratedEditor::MetaObject()))
        return static_cast<QORRulerDecoratedEditor*>(child);
    }
    return nullptr;
  }

  bool ScreenOf(const QORMathPoint& world, float& x, float& y) const
  {
    double sx = 0, sy = 0, depth = 0;
    if (Viewer()->GetMain3DViewpoint()->Project(world, QORContractWidth, QORContractHeight, sx, sy, depth) != S_OK)
      return false;
    x = static_cast<float>(sx);
    y = static_cast<float>(sy);
    return std::isfinite(x) && std::isfinite(y);
  }

  // A pixel where the mouse picks slot's 3D manipulator, searched outwards from where it is placed (or, for a
  // handle the manipulator does not place, from the middle of what it draws).
  bool PixelOf(int slot, float& x, float& y) const
  {
    QOR3DManipulator* handle = Handle(slot);
    if (!handle) return false;
    std::vector<QORMathPoint> starts = {handle->GetPosition().GetOrigin()};
    if (handle->GetRep()) starts.push_back(handle->GetRep()->GetBoundingSphere().GetCenter().ToDouble());
    for (const QORMathPoint& start : starts)
    {
      float cx = 0, cy = 0;
      if (!ScreenOf(start, cx, cy)) continue;
      for (int r = 0; r <= 30; r++)
        for (int dy = -r; dy <= r; dy++)
          for (int dx = -r; dx <= r; dx++)
          {
            if (std::abs(dx) != r && std::abs(dy) != r) continue;
            const float px = cx + static_cast<float>(dx), py = cy + static_cast<float>(dy);
            if (_Mouse->PickManipulator(px, py) == handle)
            {
              x = px;
              y = py;
              return true;
            }
          }
    }
    return false;
  }

  // Where a drag from (x, y) gets to for a change of amount in the value.
  void Along(float x, float y, double amount, float& tx, float& ty) const
  {
    float cx = 0, cy = 0;
    ScreenOf(QORMathPoint(0, 0, 0), cx, cy);
    Traits::Along(cx, cy, QORContractHeight / (2.0 * QORContractHalfHeight), x, y, amount, tx, ty);
  }

  // Presses slot's handle and moves it in steps through a change of amount; (x, y) ends where the mouse is.
  bool Press(int slot, float& x, float& y)
  {
    if (!PixelOf(slot, x, y)) return false;
    _Mouse->MoveTo(x, y);
    _Mouse->Press(x, y);
    _PressX = x;
    _PressY = y;
    return true;
  }
  void MoveBy(double amount, int steps, float& x, float& y)
  {
    for (int i = 1; i <= steps; i++)
    {
      Along(_PressX, _PressY, _Moved + amount * i / steps, x, y);
      _Mouse->MoveTo(x, y);
    }
    _Moved += amount;
  }
  bool DragBy(int slot, double amount, int steps = 2)
  {
    float x = 0, y = 0;
    _Moved = 0.0;
    if (!Press(slot, x, y)) return false;
    MoveBy(amount, steps, x, y);
    _Mouse->Release(x, y);
    return true;
  }

  // Acts on a handle as the user would: a press, a move of 40 pixels and a release for one that drags, a click
  // for one that does not.
  bool Use(const QORContractHandle& handle)
  {
    float x = 0, y = 0;
    if (!PixelOf(handle.Slot, x, y)) return false;
    _Mouse->MoveTo(x, y);
    _Mouse->Press(x, y);
    if (handle.Drags)
    {
      _Mouse->MoveTo(x + 20.f, y - 20.f);
      _Mouse->MoveTo(x + 40.f, y - 30.f);
      _Mouse->Release(x + 40.f, y - 30.f);
    }
    else _Mouse->Release(x, y);
    return true;
  }

  // Every parameter's value, in order.
  std::vector<double> ParmValues() const
  {
    std::vector<double> values;
    for (QORKnowledgeParm* p : _Parms) values.push_back(p->ValueAsDouble());
    return values;
  }

  // Right-clicks slot's handle; the item of the open menu named item, or null.
  QORDialog* OpenMenu(int slot, const char* item)
  {
    float x = 0, y = 0;
    if (!PixelOf(slot, x, y)) return nullptr;
    _Mouse->RightClick(x, y);
    QORDlgContextualMenu* menu = _Mouse->GetOpenMenu();
    for (int i = 0; menu && i < menu->GetChildCount(); i++)
    {
      QORDialog* child = menu->GetChildFromChildNumber(i);
      if (child && child->GetName() == item) return child;
    }
    return nullptr;
  }

  static std::string Text(const char* key)
  {
    return QORMsgCatalog::BuildMessage("QORSurfacicManipulator", key, nullptr, 0, QORString("")).Std();
  }

  // The subscriptions made to a parameter's events, and to the viewer's end of viewpoint manipulations.
  static int Subscriptions(QORKnowledgeParm* parm)
  {
    return parm->GetPublisher()->GetSubscriptionCount(parm->GetChangeEventName()) +
           parm->GetPublisher()->GetSubscriptionCount(parm->GetStateChangeEventName());
  }
  static int ViewerSubscriptions(QORViewer* viewer)
  {
    return viewer->GetCallbackManager()->GetSubscriptionCount(QORViewer::VIEWER_END_VIEWPOINT_MANIPULATION());
  }

  // The hand clock of the animations.
  void Tick(double seconds)
  {
    _Clock += seconds;
    if (Viz()) Viz()->WakeAnimations(_Clock);
  }

  // The colour rep is drawn in, in one recorded frame of the viewer; 0 when it is not drawn.
  unsigned int ColourOf(const QOR3DRep* rep) const
  {
    QORRecordingRender render(Viewer()->GetMain3DViewpoint(), QORContractWidth, QORContractHeight);
    Viewer()->Draw(render);
    for (const QORRecordedCall& call : render.GetCalls())
      if (rep && call.Rep == rep) return call.Attributes.GetColorIndex();
    return 0u;
  }

  // Colour indices of one recorded frame of the viewer.
  std::vector<unsigned int> DrawnColours() const
  {
    QORRecordingRender render(Viewer()->GetMain3DViewpoint(), QORContractWidth, QORContractHeight);
    Viewer()->Draw(render);
    std::vector<unsigned int> colours;
    for (const QORRecordedCall& call : render.GetCalls()) colours.push_back(call.Attributes.GetColorIndex());
    return colours;
  }

  std::unique_ptr<QORHostSession> _Session;
  QORTestFather* _Father = nullptr;
  std::vector<QORKnowledgeParm*> _Parms;
  Manip* _M = nullptr;
  std::unique_ptr<QORMouseController> _Mouse;
  double _Clock = 0.0;
  float _PressX = 0.f, _PressY = 0.f;
  double _Moved = 0.0;
};

struct QORManipulatorNames
{
  template <class T>
  static std::string GetName(int)
  {
    return T::Name;
  }
};

typedef ::testing::Types<QORRotatorTraits, QORTranslatorTraits> QORBothManipulators;

#endif
