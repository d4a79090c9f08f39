#ifndef QORBaseUnknown_h
#define QORBaseUnknown_h

// Root of the host's object model: intrusive reference counting, metaclasses registered once per class name,
// and views (interfaces) obtained by name so that a handle cast answers null when a view is not offered.

#include <cstddef>

#define S_OK 0L
#define E_FAIL 0x80004005L

#if defined(_MSC_VER)
#define QOR_PLATFORM_EXPORT __declspec(dllexport)
#else
#define QOR_PLATFORM_EXPORT __attribute__((visibility("default")))
#endif

class QORBaseUnknown;

class QOR_PLATFORM_EXPORT QORMetaClass
{
public:
  const char* GetClassName() const { return _ClassName; }
  const char* GetLibraryName() const { return _LibraryName; }
  const QORMetaClass* GetParent() const { return _Parent; }
  unsigned int GetClassId() const { return _ClassId; }
  size_t GetInstanceSize() const { return _InstanceSize; }
  int GetTypeOfClass() const { return _TypeOfClass; }

  // Walks the parent chain, this class included.
  unsigned char IsAKindOf(const char* className) const;
  unsigned char IsAKindOf(const QORMetaClass* other) const;

private:
  friend QORMetaClass* fct_RetrieveMetaObject(const char*, int, const QORMetaClass*, const char*, const char*, size_t);
  QORMetaClass() = default;
  char* _ClassName = nullptr;
  char* _LibraryName = nullptr;
  const QORMetaClass* _Parent = nullptr;
  unsigned int _ClassId = 0;
  size_t _InstanceSize = 0;
  int _TypeOfClass = 0;
};

// Returns the one metaclass of className, creating it on the first call; later calls give the same object
// whatever they pass. Metaclasses live for the process.
QOR_PLATFORM_EXPORT QORMetaClass* fct_RetrieveMetaObject(const char* className, int typeOfClass,
                                                         const QORMetaClass* parent, const char* nullName,
                                                         const char* libraryName, size_t instanceSize);

// Looks a registered metaclass up by name; null when no class of that name registered yet.
QOR_PLATFORM_EXPORT const QORMetaClass* QORFindMetaObject(const char* className);

// Declares the metaclass plumbing of a class; QOR_DEFINE_METACLASS in one source file defines it.
#define QOR_DECLARE_METACLASS(Class)                                                                                   \
public:                                                                                                                \
  static const QORMetaClass* MetaObject();                                                                             \
  static const char* ClassName();                                                                                      \
  static unsigned int ClassId();                                                                                       \
  static QORBaseUnknown* CreateItself();                                                                               \
  virtual const QORMetaClass* GetMetaObject() const override;                                                          \
  virtual const char* IsA() const override;                                                                            \
  virtual unsigned char IsAKindOf(const char* className) const override;                                               \
  unsigned char IsAKindOf(const QORMetaClass* meta) const { return GetMetaObject()->IsAKindOf(meta); }                 \
                                                                                                                       \
private:                                                                                                               \
  static const QORMetaClass* meta_object;                                                                              \
                                                                                                                       \
public:

#define QOR_DEFINE_METACLASS(Class, Parent, NullName, LibraryName)                                                     \
  const QORMetaClass* Class::meta_object = nullptr;                                                                    \
  const QORMetaClass* Class::MetaObject()                                                                              \
  {                                                                                                                    \
    if (!meta_object)                                                                                                  \
      meta_object = fct_RetrieveMetaObject(#Class, 1, Parent::MetaObject(), NullName, LibraryName, sizeof(Class));     \
    return meta_object;                                                                                                \
  }                                                                                                                    \
  const char* Class::ClassName() { return MetaObject()->GetClassName(); }                                              \
  unsigned int Class::ClassId() { return MetaObject()->GetClassId(); }                                                 \
  QORBaseUnknown* Class::CreateItself() { return nullptr; }                                                            \
  const QORMetaClass* Class::GetMetaObject() const { return MetaObject(); }                                            \
  const char* Class::IsA() const { return MetaObject()->GetClassName(); }                                              \
  unsigned char Class::IsAKindOf(const char* className) const { return MetaObject()->IsAKindOf(className); }

#define QOR_HOST_LIBRARY "QORHost"

class QOR_PLATFORM_EXPORT QORBaseUnknown
{
public:
  QORBaseUnknown();
  QORBaseUnknown(const QORBaseUnknown&);
  QORBaseUnknown& operator=(const QORBaseUnknown&);
  virtual ~QORBaseUnknown();

  // A new object holds one reference, its creator's. Release deletes the object when the count reaches 0.
  unsigned long AddRef();
  unsigned long Release();
  unsigned long GetRefCount() const { return _RefCount; }

  static const QORMetaClass* MetaObject();
  static const char* ClassName();
  static unsigned int ClassId();
  static QORBaseUnknown* CreateItself() { return nullptr; }
  virtual const QORMetaClass* GetMetaObject() const;
  virtual const char* IsA() const;
  virtual unsigned char IsAKindOf(const char* className) const;
  unsigned char IsAKindOf(const QORMetaClass* meta) const;

  // The view of this object called viewName (an interface's ViewName()), as a pointer to that interface, or null
  // when the object does not offer it. The answer is not AddRef'ed; handles take their own reference.
  virtual void* QueryView(const char* viewName);

  static void* operator new(size_t size);
  static void operator delete(void* p);

private:
  unsigned long _RefCount;
  static const QORMetaClass* meta_object;
};

// Smart handle that holds one reference. Built from a handle of another view, it asks the object for its own
// view and is null when the object does not offer it.
template <class T>
class QORVar
{
public:
  QORVar() : _Ptr(nullptr) {}
  QORVar(T* p) : _Ptr(p)
  {
    if (_Ptr) _Ptr->AddRef();
  }
  QORVar(const QORVar& other) : _Ptr(other._Ptr)
  {
    if (_Ptr) _Ptr->AddRef();
  }
  template <class U>
  explicit QORVar(const QORVar<U>& other) : _Ptr(Cast(other.Get()))
  {
    if (_Ptr) _Ptr->AddRef();
  }
  ~QORVar()
  {
    if (_Ptr) _Ptr->Release();
  }

  QORVar& operator=(const QORVar& other)
  {
    if (other._Ptr) other._Ptr->AddRef();
    if (_Ptr) _Ptr->Release();
    _Ptr = other._Ptr;
    return *this;
  }
  QORVar& operator=(T* p)
  {
    if (p) p->AddRef();
    if (_Ptr) _Ptr->Release();
    _Ptr = p;
    return *this;
  }
  template <class U>
  QORVar& operator=(const QORVar<U>& other)
  {
    return *this = Cast(other.Get());
  }

  T* operator->() const { return _Ptr; }
  T* Get() const { return _Ptr; }
  bool operator!() const { return _Ptr == nullptr; }
  explicit operator bool() const { return _Ptr != nullptr; }
  bool operator==(const QORVar& other) const { return _Ptr == other._Ptr; }
  bool operator!=(const QORVar& other) const { return _Ptr != other._Ptr; }

  // Drops the reference now, leaving the handle null.
  void Release()
  {
    if (_Ptr)
    {
      T* p = _Ptr;
      _Ptr = nullptr;
      p->Release();
    }
  }

private:
  template <class U>
  static T* Cast(U* p)
  {
    return p ? static_cast<T*>(p->QueryView(T::ViewName())) : nullptr;
  }
  T* _Ptr;
};

// One reference held for a scope, on an object that must outlive a call into foreign code (a callback may drop
// every other reference), or, adopted, on an object made for the scope alone. An object already in its destructor
// (count 0) is not counted again: its release would delete it a second time.
template <class T>
class QORScopedRef
{
public:
  enum AdoptTag { Adopt };
  explicit QORScopedRef(T* object) : _Object(object && object->GetRefCount() > 0 ? object : nullptr)
  {
    if (_Object) _Object->AddRef();
  }
  // Takes the creation reference of object over.
  QORScopedRef(T* object, AdoptTag) : _Object(object) {}
  ~QORScopedRef()
  {
    if (_Object) _Object->Release();
  }
  QORScopedRef(const QORScopedRef&) = delete;
  QORScopedRef& operator=(const QORScopedRef&) = delete;
  T* Get() const { return _Object; }

private:
  T* _Object;
};

// Root of the views that an object may offer besides its class (knowledge parameters offer several). A view
// forwards counting and view queries to the object that offers it.
class QORInterface
{
public:
  virtual unsigned long AddRef() = 0;
  virtual unsigned long Release() = 0;
  virtual void* QueryView(const char* viewName) = 0;

protected:
  ~QORInterface() = default;
};

#endif
