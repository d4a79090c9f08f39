#ifndef QORKnowledge_h
#define QORKnowledge_h

// Knowledge parameters: named values of kind angle (degrees), length (model units) or real, with a display text,
// locks, manipulation settings (step and a range check), change events, and the host's value entry for editing.
// A parameter offers several views; the _var handles cast between them and answer null for a view not offered.

#include "objectmodel/QORBaseUnknown.h"
#include "base/QORString.h"
#include "commands/QORCommand.h"
#include <functional>
#include <set>
#include <string>

namespace QORUbr
{
typedef unsigned char Boolean;
}

class QORPathElement;
class QORIParmManipulator;
class QORIUbrValue;
class QORIUbrType;

#define QOR_DECLARE_VIEW(Name)                                                                                         \
public:                                                                                                                \
  static const char* ViewName() { return #Name; }

class QORIUbrMagnitude : public QORInterface
{
  QOR_DECLARE_VIEW(QORIUbrMagnitude)
public:
  virtual const char* GetMagnitudeName() const = 0;
};

// The parameter itself.
class QORIUbrParm : public QORInterface
{
  QOR_DECLARE_VIEW(QORIUbrParm)
public:
  virtual QORString GetParmName() const = 0;
  // True when the parameter refuses changes.
  virtual QORUbr::Boolean IsLocked() const = 0;
  // Whether the lock also holds in the parameter's context; a coordinate counts as locked only when both this
  // and IsLocked answer true. The host answers the lock itself unless a context lock was set apart.
  virtual QORUbr::Boolean IsContextLocked() const = 0;
  // The value as display text with its unit ("30deg", "12.5mm").
  virtual QORUnicodeString GetValueAsText() const = 0;
  // Step and range check, or null when the parameter has no manipulation settings. Not AddRef'ed.
  virtual QORIParmManipulator* GetManipulator() const = 0;
  // The current value object, or null. Not AddRef'ed.
  virtual QORIUbrValue* GetCurrentValue() const = 0;
  // The parameter's type; types are unique objects compared by identity. Not AddRef'ed.
  virtual QORIUbrType* GetType() const = 0;
};

class QORIUbrType
{
public:
  virtual const char* GetTypeName() const = 0;

protected:
  ~QORIUbrType() = default;
};

class QORIUbrValue
{
public:
  virtual double AsReal() const = 0;

protected:
  ~QORIUbrValue() = default;
};

class QORIParmManipulator
{
public:
  // 0 means no stepping.
  virtual double GetStep() const = 0;
  // Proposes value: the parameter takes it, clamped into its range, and answers nonzero when it now holds another
  // value than the one proposed (clamped, locked, or not finite).
  virtual int CheckValue(double value, const QORVar<QORIUbrMagnitude>& magnitude) = 0;

protected:
  ~QORIParmManipulator() = default;
};

// Stored value in the parameter's own unit: degrees for an angle, model units for a length.
class QORIParmAsStored : public QORInterface
{
  QOR_DECLARE_VIEW(QORIParmAsStored)
public:
  virtual double ValueAsDouble() const = 0;
  // Writes a value; a locked parameter or a non-finite value refuses it and answers E_FAIL. Writing the value
  // already held succeeds without publishing a change.
  virtual long Valuate(double value) = 0;
};

// Both events are published after any change of value or lock.
class QORIParmEvents : public QORInterface
{
  QOR_DECLARE_VIEW(QORIParmEvents)
public:
  virtual QORCallbackManager* GetPublisher() = 0;
  virtual const char* GetChangeEventName() const = 0;
  virtual const char* GetStateChangeEventName() const = 0;
};

class QORIEdit : public QORInterface
{
  QOR_DECLARE_VIEW(QORIEdit)
public:
  // Opens the host's value entry on the last father element of path.
  virtual long Activate(QORPathElement* path) = 0;
};

class QORIParmDictionary : public QORInterface
{
  QOR_DECLARE_VIEW(QORIParmDictionary)
public:
  virtual QORIUbrType* GetLengthType() const = 0;
  virtual QORIUbrType* GetAngleType() const = 0;
  virtual QORIUbrType* GetRealType() const = 0;
};

typedef QORVar<QORIUbrParm> QORIUbrParm_var;
typedef QORVar<QORIParmAsStored> QORIParmAsStored_var;
typedef QORVar<QORIParmEvents> QORIParmEvents_var;
typedef QORVar<QORIEdit> QORIEdit_var;
typedef QORVar<QORIParmDictionary> QORIParmDictionary_var;
typedef QORVar<QORIUbrMagnitude> QORIUbrMagnitude_var;

class QOR_PLATFORM_EXPORT QORUbrGlobalFunctions
{
public:
  static QORIParmDictionary_var GetParmDictionary();
};

// A path of objects, leaf last. Positions count from 1.
class QOR_PLATFORM_EXPORT QORPathElement : public QORBaseUnknown
{
  QOR_DECLARE_METACLASS(QORPathElement)
public:
  explicit QORPathElement(QORBaseUnknown* root = nullptr);
  virtual ~QORPathElement();
  void AddFatherElement(QORBaseUnknown* element, void* reserved = nullptr);
  void AddFatherElement(QORInterface* element, void* reserved = nullptr);
  int GetSize() const;
  QORBaseUnknown* GetElement(int position) const;
  QORInterface* GetInterface(int position) const;

private:
  struct Element
  {
    QORBaseUnknown* Object;
    QORInterface* View;
  };
  std::vector<Element> _Elements; // one reference held on each
};

// The host's concrete parameter. Tests and the apps create it; the library sees only the views.
class QOR_PLATFORM_EXPORT QORKnowledgeParm : public QORBaseUnknown,
                                             public QORIUbrParm,
                                             public QORIParmAsStored,
                                             public QORIParmEvents,
                                             public QORIEdit,
                                             public QORIParmManipulator,
                                             public QORIUbrValue
{
  QOR_DECLARE_METACLASS(QORKnowledgeParm)
public:
  enum Kind { Angle, Length, Real };

  QORKnowledgeParm(const QORString& name, Kind kind, double value);
  QORKnowledgeParm(const QORKnowledgeParm&) = delete;
  QORKnowledgeParm& operator=(const QORKnowledgeParm&) = delete;
  virtual ~QORKnowledgeParm();

  unsigned long AddRef() override { return QORBaseUnknown::AddRef(); }
  unsigned long Release() override { return QORBaseUnknown::Release(); }
  void* QueryView(const char* viewName) override;

  // Host-side set-up.
  Kind GetKind() const { return _Kind; }
  void SetLocked(unsigned char locked);          // publishes the change events
  void SetContextLock(int contextLock);          // -1 follows IsLocked, 0 or 1 answers that value
  void SetStep(double step);                     // 0: no stepping
  void SetRange(double minimum, double maximum); // clamps on CheckValue; min > max clears the range
  // False (and both left as they were) when the parameter has no range.
  unsigned char GetRange(double& minimum, double& maximum) const
  {
    if (_HasRange)
    {
      minimum = _Minimum;
      maximum = _Maximum;
    }
    return _HasRange;
  }
  void SetManipulable(unsigned char hasSettings); // whether GetManipulator answers anything
  void SetHasCurrentValue(unsigned char has);
  // Withholds a view (by its ViewName) so that casts to it answer null, as some parameters do.
  void WithholdView(const char* viewName);
  int GetValuateCount() const { return _ValuateCount; }

  // QORIUbrParm
  QORString GetParmName() const override { return _Name; }
  QORUbr::Boolean IsLocked() const override { return _Locked; }
  QORUbr::Boolean IsContextLocked() const override;
  QORUnicodeString GetValueAsText() const override;
  QORIParmManipulator* GetManipulator() const override;
  QORIUbrValue* GetCurrentValue() const override;
  QORIUbrType* GetType() const override;
  void SetType(QORIUbrType* type) { _Type = type; }

  // QORIParmAsStored
  double ValueAsDouble() const override { return _Value; }
  long Valuate(double value) override;

  // QORIParmEvents
  QORCallbackManager* GetPublisher() override { return _Publisher; }
  const char* GetChangeEventName() const override { return "QORParmValueChanged"; }
  const char* GetStateChangeEventName() const override { return "QORParmStateChanged"; }

  // QORIEdit
  long Activate(QORPathElement* path) override;

  // QORIParmManipulator
  double GetStep() const override { return _Step; }
  int CheckValue(double value, const QORVar<QORIUbrMagnitude>& magnitude) override;

  // QORIUbrValue
  double AsReal() const override { return _Value; }

private:
  void PublishChange();
  QORString _Name;
  Kind _Kind;
  double _Value;
  unsigned char _Locked;
  int _ContextLock;
  double _Step;
  double _Minimum, _Maximum;
  unsigned char _HasRange, _Manipulable, _HasCurrentValue;
  QORIUbrType* _Type;
  QORCallbackManager* _Publisher; // owned
  // The change events' notification, one reference held; reused while that is its only one.
  QORNotification* _Change;
  std::set<std::string> _Withheld;
  int _ValuateCount;
  // The text last shown and what it was formatted from: a rebuild that shows an unchanged value (a label
  // redrawn while another value is dragged) takes it again instead of formatting it anew.
  mutable QORUnicodeString _Shown;
  mutable double _ShownValue = 0.0;
  mutable Kind _ShownKind = Kind();
  mutable unsigned char _HasShown = 0;
};

// The host's value entry, opened by QORIEdit::Activate: a typed value in the viewer, a scripted one in the
// player, a hook in tests. The provider answers false when the user cancels.
class QOR_PLATFORM_EXPORT QORValueEntry
{
public:
  typedef std::function<bool(QORKnowledgeParm& parm, double& value)> Provider;
  static void SetProvider(Provider provider);
  static void ClearProvider();
  // Opens the entry on parm; answers S_OK when a value was entered and written.
  static long Open(QORKnowledgeParm& parm);
  static int GetOpenCount();
};

#endif
