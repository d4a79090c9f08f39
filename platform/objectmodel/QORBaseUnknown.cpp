/*
 * Gives the host's objects their run-time class identity and their reference counting. A class
 * asks for its metaclass through its static MetaObject, which registers it in a name-keyed
 * registry shared by the process and caches the pointer; kind tests then follow parent links from
 * there. Instance queries start at the virtual GetMetaObject, so a derived object answers with its
 * own class. Objects start with one reference and are deleted when Release brings the count to
 * zero.
 */
#include "objectmodel/QORBaseUnknown.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>

namespace
{
// Never destroyed: metaclasses must outlive every static object that asks for one during process teardown.
std::map<std::string, QORMetaClass*>& Registry()
{
  static std::map<std::string, QORMetaClass*>* registry = new std::map<std::string, QORMetaClass*>();
  return *registry;
}

// Gives a metaclass its own text, so its names stay readable even if the caller's string goes
// away, as a literal in an unloaded module does. Null is stored as an empty string.
char* CopyText(const char* text)
{
  if (!text) text = "";
  size_t n = std::strlen(text);
  char* copy = static_cast<char*>(std::malloc(n + 1));
  if (!copy) throw std::bad_alloc();
  std::memcpy(copy, text, n + 1);
  return copy;
}
} // namespace

unsigned char QORMetaClass::IsAKindOf(const char* className) const
{
  if (!className) return 0;
  // A name asked for through ClassName() is the class's own copy: found without reading it.
  for (const QORMetaClass* m = this; m; m = m->_Parent)
    if (m->_ClassName == className) return 1;
  // Equal text can sit at another address, such as a literal in the caller, so a second walk
  // compares characters.
  for (const QORMetaClass* m = this; m; m = m->_Parent)
    if (m->_ClassName && std::strcmp(m->_ClassName, className) == 0) return 1;
  return 0;
}

// Compares addresses, which is enough because the registry keeps one metaclass per name.
unsigned char QORMetaClass::IsAKindOf(const QORMetaClass* other) const
{
  if (!other) return 0;
  for (const QORMetaClass* m = this; m; m = m->_Parent)
    if (m == other) return 1;
  return 0;
}

QORMetaClass* fct_RetrieveMetaObject(const char* className, int typeOfClass, const QORMetaClass* parent,
                                     const char* nullName, const char* libraryName, size_t instanceSize)
{
  (void)nullName;
  // Answers null for a null or empty name, and registers nothing.
  if (!className || !*className) return nullptr;
  std::map<std::string, QORMetaClass*>& registry = Registry();
  auto found = registry.find(className);
  if (found != registry.end()) return found->second;

  static unsigned int nextId = 1;
  QORMetaClass* meta = new QORMetaClass();
  meta->_ClassName = CopyText(className);
  meta->_LibraryName = CopyText(libraryName);
  // A class naming itself as its parent would make every kind test loop forever.
  meta->_Parent = parent != meta ? parent : nullptr;
  // Ids start at 1, so 0 remains the value of a metaclass not yet filled in.
  meta->_ClassId = nextId++;
  meta->_InstanceSize = instanceSize;
  meta->_TypeOfClass = typeOfClass;
  registry.emplace(className, meta);
  return meta;
}

const QORMetaClass* QORFindMetaObject(const char* className)
{
  if (!className) return nullptr;
  std::map<std::string, QORMetaClass*>& registry = Registry();
  auto found = registry.find(className);
  return found == registry.end() ? nullptr : found->second;
}

const QORMetaClass* QORBaseUnknown::meta_object = nullptr;

QORBaseUnknown::QORBaseUnknown() : _RefCount(1) {}

// A copy is a new object: it starts with its own single reference.
QORBaseUnknown::QORBaseUnknown(const QORBaseUnknown&) : _RefCount(1) {}

// The count is left alone: it belongs to the holders of this object, not to its value.
QORBaseUnknown& QORBaseUnknown::operator=(const QORBaseUnknown&) { return *this; }

QORBaseUnknown::~QORBaseUnknown() = default;

unsigned long QORBaseUnknown::AddRef() { return ++_RefCount; }

unsigned long QORBaseUnknown::Release()
{
  // A release past zero is a caller's fault; ignoring it is safer than a second delete.
  if (_RefCount == 0) return 0;
  // The result is kept in a local because the count itself is gone after the delete.
  unsigned long count = --_RefCount;
  if (count == 0) delete this;
  return count;
}

const QORMetaClass* QORBaseUnknown::MetaObject()
{
  if (!meta_object)
    meta_object =
      fct_RetrieveMetaObject("QORBaseUnknown", 1, nullptr, "QORNull", QOR_HOST_LIBRARY, sizeof(QORBaseUnknown));
  return meta_object;
}

const char* QORBaseUnknown::ClassName() { return MetaObject()->GetClassName(); }
unsigned int QORBaseUnknown::ClassId() { return MetaObject()->GetClassId(); }
const QORMetaClass* QORBaseUnknown::GetMetaObject() const { return MetaObject(); }
// Goes through the virtual GetMetaObject, unlike ClassName, which names the class it is called on.
const char* QORBaseUnknown::IsA() const { return GetMetaObject()->GetClassName(); }
unsigned char QORBaseUnknown::IsAKindOf(const char* className) const { return GetMetaObject()->IsAKindOf(className); }
unsigned char QORBaseUnknown::IsAKindOf(const QORMetaClass* meta) const { return GetMetaObject()->IsAKindOf(meta); }

// Offers just the root view. The answer is an untyped pointer, so the caller must cast it back to
// exactly the type it named.
void* QORBaseUnknown::QueryView(const char* viewName)
{
  if (viewName && std::strcmp(viewName, "QORBaseUnknown") == 0) return this;
  return nullptr;
}

void* QORBaseUnknown::operator new(size_t size) { return ::operator new(size); }
void QORBaseUnknown::operator delete(void* p) { ::operator delete(p); }
