#ifndef QORSurfacicBoundValue_h
#define QORSurfacicBoundValue_h

// A manipulator's value bound to a knowledge parameter: the parameter and its stored view, the value the
// manipulator holds, the step its drags round to and the ruler they show, all members of the manipulator that the
// binding works on. It reads, writes and steps the value the same way for every manipulator, and it tells the
// manipulator's own writes from changes made outside: the parameter raises its change event while it is being
// written, and a manipulator that took its own write for an outside change would rebuild for it twice more.
//
// Lifetime: owned by its manipulator, which releases the parameter and the ruler through it (Release) and
// destroys it with itself; the members it refers to live as long as the manipulator.

#include "framework/QORSurfacicManipSupport.h"
#include "interaction/QORRulerEditors.h"
#include "knowledge/QORKnowledge.h"

#include <cmath>

template <class Editor>
class QORSurfacicBoundValue
{
public:
  QORSurfacicBoundValue(QORIUbrParm_var& parm, QORIParmAsStored_var& stored, double& held, double& step, Editor*& ruler)
    : _Parm(parm), _Stored(stored), _Held(held), _Step(step), _Ruler(ruler), _Writing(0)
  {
    _Stored = QORIParmAsStored_var(_Parm);
    double value = 0.0;
    // A parameter holding garbage must not put a NaN into the drawing: the held value then stays as it was.
    if (Read(value) == S_OK && std::isfinite(value)) _Held = value;
  }
  QORSurfacicBoundValue(const QORSurfacicBoundValue&) = delete;
  QORSurfacicBoundValue& operator=(const QORSurfacicBoundValue&) = delete;

  // The parameter's stored value; E_FAIL (value untouched) without a stored view.
  long Read(double& value) const { return QORSurfacicManipSupport::ReadValue(_Stored, value); }
  double Held() const { return _Held; }
  // The parameter's own lock; 0 without a parameter.
  unsigned char IsLocked() const { return QORSurfacicManipSupport::IsLocked(_Parm); }

  // The parameter changed behind the manipulator's back: its stored value is not the held one, and the change
  // does not come from the manipulator's own write under way.
  unsigned char ChangedFromOutside() const
  {
    return !_Writing && QORSurfacicManipSupport::HasValueChanged(_Stored, _Held);
  }

  // Writes value into the parameter when valuate and holds it, corrected by the parameter's settings. The change
  // events raised meanwhile are the manipulator's own.
  void Write(double value, unsigned char valuate)
  {
    const unsigned char outer = _Writing;
    _Writing = 1;
    QORSurfacicManipSupport::WriteValue(_Parm, _Stored, value, valuate, _Held);
    _Writing = outer;
  }

  // The parameter's step, read at the start of a drag.
  void ReadStep() { QORSurfacicManipSupport::ReadStep(_Parm, _Step); }

  // The drag's ruler, made at the first move: hidden until shown, following the manipulator, with setup's
  // settings made before it is built.
  template <class Setup>
  Editor& EnsureRuler(QORCommand* owner, Setup setup)
  {
    if (!_Ruler)
    {
      _Ruler = new Editor(owner, nullptr, nullptr);
      QORSurfacicManipSupport::PrepareRuler(_Ruler);
      setup(*_Ruler);
      _Ruler->Build();
    }
    return *_Ruler;
  }

  // The value a drag step writes for the dragged value: shown on the ruler (show(ruler, value) places it), then
  // the ruler's tick while the ruler snaps (its reading divided by unitRatio), else the nearest step, shown in
  // turn.
  template <class Show>
  double SnapOrStep(double value, double unitRatio, Show show)
  {
    if (_Ruler)
    {
      _Ruler->SetGlobalVisibility(1);
      // A step holds the value on its ticks as the ruler's snapping does: the ruler marks the one held.
      _Ruler->SetHeldByStep(_Step != 0.0);
      show(*_Ruler, value);
    }
    if (QORSurfacicManipSupport::TakeRulerSnapping(_Ruler, unitRatio, value)) return PositiveZero(value);
    if (_Step == 0.0) return value;
    value = PositiveZero(QORSurfacicManipSupport::RoundToStep(value, _Step));
    if (_Ruler) show(*_Ruler, value);
    return value;
  }

  // After a write of wanted: the parameter corrected the value (its range), so the ruler shows what it holds.
  template <class Show>
  void ShowCorrection(double wanted, Show show)
  {
    if (_Ruler && _Held != wanted) show(*_Ruler, _Held);
  }

  void HideRuler()
  {
    if (_Ruler) _Ruler->SetGlobalVisibility(0);
  }

  // Ends subscriber's subscriptions to the parameter, releases it and ends the ruler.
  void Release(QORCommand* subscriber)
  {
    QORSurfacicManipSupport::ReleaseParameter(subscriber, _Parm);
    QORSurfacicManipSupport::ReleaseRuler(_Ruler);
  }

private:
  // A value rounded to zero from below is -0, which the ruler and the label would show as "-0.00" and the
  // father would receive: a rounded zero is 0.
  static double PositiveZero(double value) { return value == 0.0 ? 0.0 : value; }

  QORIUbrParm_var& _Parm;
  QORIParmAsStored_var& _Stored;
  double& _Held;
  double& _Step;
  Editor*& _Ruler;
  // Set while Write runs, so that the change events it raises are known as the manipulator's own.
  unsigned char _Writing;
};

#endif
