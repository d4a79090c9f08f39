/*
 * Holds the host's parameters: a finite value with its lock, step and range, reached through views
 * that one object implements. Valuate stores a value as given or refuses it, while CheckValue
 * first clamps it into the range; both go through PublishChange when the stored value changes, and
 * so do lock changes. Subscribers run inside that call and may release the parameter or write to
 * it again, so methods that read members afterwards hold a guard. The value entry gets its number
 * from a replaceable provider, then uses both ways of writing. The type objects, the dictionary
 * and the provider are shared by the whole process.
 */
#include "knowledge/QORKnowledge.h"

#include <cmath>
#include <cstdio>
#include <cstring>

QOR_DEFINE_METACLASS(QORPathElement, QORBaseUnknown, "QORNull", QOR_HOST_LIBRARY)
QOR_DEFINE_METACLASS(QORKnowledgeParm, QORBaseUnknown, "QORNull", QOR_HOST_LIBRARY)

namespace
{
// Keeps the name's pointer and not a copy, so the text must outlive the object; the three types
// below pass literals.
class QORHostType : public QORIUbrType
{
public:
  explicit QORHostType(const char* name) : _Name(name) {}
  const char* GetTypeName() const override { return _Name; }

private:
  const char* _Name;
};

// Types are compared by identity, so there is exactly one object per type for the whole process.
QORHostType* LengthType()
{
  static QORHostType type("Length");
  return &type;
}
QORHostType* AngleType()
{
  static QORHostType type("Angle");
  return &type;
}
QORHostType* RealType()
{
  static QORHostType type("Real");
  return &type;
}

class QORHostDictionary : public QORBaseUnknown, public QORIParmDictionary
{
public:
  // Both bases declare the counting methods; forwarding them here keeps a single count, whichever
  // base the caller holds.
  unsigned long AddRef() override { return QORBaseUnknown::AddRef(); }
  unsigned long Release() override { return QORBaseUnknown::Release(); }
  void* QueryView(const char* viewName) override
  {
    if (viewName && std::strcmp(viewName, QORIParmDictionary::ViewName()) == 0)
      return static_cast<QORIParmDictionary*>(this);
    return QORBaseUnknown::QueryView(viewName);
  }
  QORIUbrType* GetLengthType() const override { return LengthType(); }
  QORIUbrType* GetAngleType() const override { return AngleType(); }
  QORIUbrType* GetRealType() const override { return RealType(); }
};

// Allocated once and not deleted, so the provider stays usable while other static objects are
// destroyed at exit.
QORValueEntry::Provider& EntryProvider()
{
  static QORValueEntry::Provider* provider = new QORValueEntry::Provider();
  return *provider;
}
int gEntryOpenCount = 0;

// Keeps a parameter alive while its own code runs after a publication whose subscribers may release it.
class QORParmGuard
{
public:
  // A parameter whose count is zero is left alone: taking and dropping a reference would bring the
  // count back to zero and could end an object that nobody had counted yet.
  explicit QORParmGuard(QORKnowledgeParm* parm) : _Parm(parm->GetRefCount() > 0 ? parm : nullptr)
  {
    if (_Parm) _Parm->QORBaseUnknown::AddRef();
  }
  ~QORParmGuard()
  {
    if (_Parm) _Parm->QORBaseUnknown::Release();
  }
  QORParmGuard(const QORParmGuard&) = delete;
  QORParmGuard& operator=(const QORParmGuard&) = delete;

private:
  QORKnowledgeParm* _Parm;
};
} // namespace

QORIParmDictionary_var QORUbrGlobalFunctions::GetParmDictionary()
{
  // Lives for the process: the dictionary keeps its creator's reference.
  static QORHostDictionary* dictionary = new QORHostDictionary();
  return QORIParmDictionary_var(static_cast<QORIParmDictionary*>(dictionary));
}

// --- QORPathElement ---

QORPathElement::QORPathElement(QORBaseUnknown* root)
{
  if (root) AddFatherElement(root);
}

QORPathElement::~QORPathElement()
{
  // An element has either Object or View set, the other being null, and the path gives back the
  // reference it took when the element was added.
  for (Element& e : _Elements)
  {
    if (e.Object) e.Object->Release();
    if (e.View) e.View->Release();
  }
}

void QORPathElement::AddFatherElement(QORBaseUnknown* element, void*)
{
  if (!element) return;
  element->AddRef();
  _Elements.push_back({element, nullptr});
}

void QORPathElement::AddFatherElement(QORInterface* element, void*)
{
  if (!element) return;
  element->AddRef();
  _Elements.push_back({nullptr, element});
}

int QORPathElement::GetSize() const { return static_cast<int>(_Elements.size()); }

QORBaseUnknown* QORPathElement::GetElement(int position) const
{
  // Positions run from 1 to GetSize(); anything outside answers null, as does a position whose
  // element was added as a view.
  if (position < 1 || position > GetSize()) return nullptr;
  return _Elements[static_cast<size_t>(position - 1)].Object;
}

QORInterface* QORPathElement::GetInterface(int position) const
{
  if (position < 1 || position > GetSize()) return nullptr;
  return _Elements[static_cast<size_t>(position - 1)].View;
}

// --- QORKnowledgeParm ---

QORKnowledgeParm::QORKnowledgeParm(const QORString& name, Kind kind, double value)
  : _Name(name),
    _Kind(kind),
    _Value(std::isfinite(value) ? value : 0.0),
    _Locked(0),
    _ContextLock(-1),
    _Step(0.0),
    _Minimum(0.0),
    _Maximum(0.0),
    _HasRange(0),
    _Manipulable(1),
    _HasCurrentValue(1),
    _Type(nullptr),
    _Publisher(new QORCallbackManager()),
    _Change(nullptr),
    _ValuateCount(0)
{
  switch (kind)
  {
  case Angle:
    _Type = AngleType();
    break;
  case Length:
    _Type = LengthType();
    break;
  default:
    _Type = RealType();
    break;
  }
}

QORKnowledgeParm::~QORKnowledgeParm()
{
  if (_Change) _Change->Release();
  _Publisher->Release();
}

void* QORKnowledgeParm::QueryView(const char* viewName)
{
  // Null is turned away before the lookup, which builds a std::string from the name. A withheld
  // name answers null even if the base class could have answered it.
  if (!viewName || _Withheld.count(viewName)) return nullptr;
  // Each view is a different base at its own address inside the object, so the cast to that base
  // has to come before the conversion to void*.
  if (std::strcmp(viewName, QORIUbrParm::ViewName()) == 0) return static_cast<QORIUbrParm*>(this);
  if (std::strcmp(viewName, QORIParmAsStored::ViewName()) == 0) return static_cast<QORIParmAsStored*>(this);
  if (std::strcmp(viewName, QORIParmEvents::ViewName()) == 0) return static_cast<QORIParmEvents*>(this);
  if (std::strcmp(viewName, QORIEdit::ViewName()) == 0) return static_cast<QORIEdit*>(this);
  return QORBaseUnknown::QueryView(viewName);
}

void QORKnowledgeParm::SetLocked(unsigned char locked)
{
  // Brought to 0 or 1 first, so that another nonzero value on a locked parameter counts as no
  // change and publishes nothing.
  locked = locked ? 1 : 0;
  if (locked == _Locked) return;
  _Locked = locked;
  PublishChange();
}

void QORKnowledgeParm::SetContextLock(int contextLock)
{
  int value = contextLock < 0 ? -1 : (contextLock ? 1 : 0);
  if (value == _ContextLock) return;
  // Only a change in the answer is published: on an unlocked parameter, going from -1 to 0 still
  // answers 0 and stays silent, while going from -1 to 1 publishes.
  unsigned char before = IsContextLocked();
  _ContextLock = value;
  if (IsContextLocked() != before) PublishChange();
}

void QORKnowledgeParm::SetStep(double step) { _Step = std::isfinite(step) && step > 0.0 ? step : 0.0; }

// Leaves the held value alone, even when it is outside the new range; clamping waits for the next
// CheckValue. Equal bounds are a valid range that admits one value.
void QORKnowledgeParm::SetRange(double minimum, double maximum)
{
  if (!std::isfinite(minimum) || !std::isfinite(maximum) || minimum > maximum)
  {
    _HasRange = 0;
    return;
  }
  _Minimum = minimum;
  _Maximum = maximum;
  _HasRange = 1;
}

void QORKnowledgeParm::SetManipulable(unsigned char hasSettings) { _Manipulable = hasSettings ? 1 : 0; }
void QORKnowledgeParm::SetHasCurrentValue(unsigned char has) { _HasCurrentValue = has ? 1 : 0; }
void QORKnowledgeParm::WithholdView(const char* viewName)
{
  if (viewName) _Withheld.insert(viewName);
}

QORUbr::Boolean QORKnowledgeParm::IsContextLocked() const
{
  return _ContextLock < 0 ? _Locked : static_cast<QORUbr::Boolean>(_ContextLock);
}

QORUnicodeString QORKnowledgeParm::GetValueAsText() const
{
  // The stored value is finite, so equality is a sound test here; 0 and -0 compare equal and share
  // the same text.
  if (_HasShown && _ShownValue == _Value && _ShownKind == _Kind) return _Shown;
  // Six significant digits, and no "-0" for a value that rounds to zero (only -0 itself reads so: a number is
  // shown by its significant digits). Written into the kept text's own storage.
  static const QORUnicodeString degrees("deg"), millimetres("mm");
  _Shown = QORUnicodeString();
  _Shown.AppendGeneral(_Value == 0.0 ? 0.0 : _Value, 6);
  switch (_Kind)
  {
  case Angle:
    _Shown.Append(degrees);
    break;
  case Length:
    _Shown.Append(millimetres);
    break;
  default:
    break;
  }
  _ShownValue = _Value;
  _ShownKind = _Kind;
  _HasShown = 1;
  return _Shown;
}

QORIParmManipulator* QORKnowledgeParm::GetManipulator() const
{
  return _Manipulable ? const_cast<QORIParmManipulator*>(static_cast<const QORIParmManipulator*>(this)) : nullptr;
}

QORIUbrValue* QORKnowledgeParm::GetCurrentValue() const
{
  return _HasCurrentValue ? const_cast<QORIUbrValue*>(static_cast<const QORIUbrValue*>(this)) : nullptr;
}

QORIUbrType* QORKnowledgeParm::GetType() const { return _Type; }

// Does not look at the range. The count goes up for every accepted call, including one that
// rewrites the held value, but not for a refused one. Nothing is read from the object after the
// publication, so no guard is needed here.
long QORKnowledgeParm::Valuate(double value)
{
  if (_Locked || !std::isfinite(value)) return E_FAIL;
  _ValuateCount++;
  if (value == _Value) return S_OK;
  _Value = value;
  PublishChange();
  return S_OK;
}

long QORKnowledgeParm::Activate(QORPathElement* path)
{
  (void)path;
  QORParmGuard guard(this);
  return QORValueEntry::Open(*this);
}

// With a range of 0 to 90 and 30 held, proposing 120 stores 90, publishes and answers 1; proposing
// 45 stores 45 and answers 0. Locked at 30, it answers 1 for either and stores nothing.
int QORKnowledgeParm::CheckValue(double value, const QORVar<QORIUbrMagnitude>&)
{
  // A value that cannot be held is answered as "the parameter holds another value": the caller reads it back.
  if (!std::isfinite(value)) return 1;
  QORParmGuard guard(this);
  double held = value;
  if (_HasRange)
  {
    if (held < _Minimum) held = _Minimum;
    if (held > _Maximum) held = _Maximum;
  }
  if (held != _Value && !_Locked)
  {
    _Value = held;
    PublishChange();
  }
  // Reads the member again instead of using held, so a refusal by the lock or a write made by a
  // subscriber during the publication is reported too.
  return _Value != value ? 1 : 0;
}

void QORKnowledgeParm::PublishChange()
{
  QORParmGuard guard(this);
  QORCallbackManager* publisher = _Publisher;
  publisher->AddRef();
  // The last change's notification again, unless a subscriber kept it (it keeps it as it was) or an outer change
  // is still being dispatched with it.
  if (!_Change || _Change->GetRefCount() != 1)
  {
    if (_Change) _Change->Release();
    _Change = new QORNotification(-1);
  }
  QORNotification* change = _Change;
  // This second reference keeps the notification alive through both dispatches. It also raises the
  // count to 2, so a nested change sees it in use and makes its own.
  change->AddRef();
  publisher->DispatchCallbacks(GetChangeEventName(), change);
  publisher->DispatchCallbacks(GetStateChangeEventName(), change);
  change->Release();
  publisher->Release();
}

// --- QORValueEntry ---

void QORValueEntry::SetProvider(Provider provider) { EntryProvider() = std::move(provider); }
void QORValueEntry::ClearProvider() { EntryProvider() = Provider(); }
int QORValueEntry::GetOpenCount() { return gEntryOpenCount; }

long QORValueEntry::Open(QORKnowledgeParm& parm)
{
  // Counts attempts, including those that find no provider or are cancelled.
  gEntryOpenCount++;
  // A copy: the provider may replace itself while it runs.
  Provider provider = EntryProvider();
  if (!provider) return E_FAIL;
  QORParmGuard guard(&parm);
  double value = parm.ValueAsDouble();
  if (!provider(parm, value) || !std::isfinite(value)) return E_FAIL;
  // Valuate refuses a locked parameter but ignores the range, so CheckValue follows to clamp. With
  // a range of 0 to 90, a typed 120 is stored and published, then becomes 90 and is published
  // again; the answer is still S_OK.
  if (parm.Valuate(value) != S_OK) return E_FAIL;
  if (parm.GetManipulator()) parm.CheckValue(value, QORIUbrMagnitude_var());
  return S_OK;
}
