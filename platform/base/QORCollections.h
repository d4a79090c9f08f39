#ifndef QORCollections_h
#define QORCollections_h

// Raw collections of the host. Positions count from 1; an out-of-range position reads as the neutral value and
// writes nothing.

#include "objectmodel/QORBaseUnknown.h"
#include <vector>

class QORCommand;

struct QORCollec
{
  enum MemoryHandling { KeepAllocation = 0, ReleaseAllocation = 1 };
};

template <class T>
class QORRawColl
{
public:
  explicit QORRawColl(int initialSize = 0)
  {
    if (initialSize > 0) _Items.reserve(static_cast<size_t>(initialSize));
  }
  virtual ~QORRawColl() = default;
  QORRawColl(const QORRawColl&) = default;
  QORRawColl& operator=(const QORRawColl&) = default;

  int Size() const { return static_cast<int>(_Items.size()); }

  // Returns the new size.
  int Append(T value)
  {
    _Items.push_back(value);
    return Size();
  }
  int Append(const QORRawColl& other)
  {
    std::vector<T> copy(other._Items);
    _Items.insert(_Items.end(), copy.begin(), copy.end());
    return Size();
  }
  // Inserts before position (1 to Size()+1); 0 when the position is out of range, else the new size.
  int InsertAt(int position, T value)
  {
    if (position < 1 || position > Size() + 1) return 0;
    _Items.insert(_Items.begin() + (position - 1), value);
    return Size();
  }
  // Position of value searching from position from; 0 when absent.
  int Locate(T value, int from = 1) const
  {
    for (int i = (from < 1 ? 1 : from); i <= Size(); i++)
      if (_Items[static_cast<size_t>(i - 1)] == value) return i;
    return 0;
  }
  // Removes count elements from position; returns how many were removed.
  int RemovePosition(int position, unsigned int count)
  {
    if (position < 1 || position > Size() || count == 0) return 0;
    size_t first = static_cast<size_t>(position - 1);
    size_t n = count;
    if (n > _Items.size() - first) n = _Items.size() - first;
    _Items.erase(_Items.begin() + static_cast<long>(first), _Items.begin() + static_cast<long>(first + n));
    return static_cast<int>(n);
  }
  void RemovePosition(int position) { RemovePosition(position, 1u); }
  // Removes the first occurrence; returns its former position or 0.
  int RemoveValue(T value)
  {
    int p = Locate(value, 1);
    if (p) RemovePosition(p, 1u);
    return p;
  }
  void RemoveAll(QORCollec::MemoryHandling handling = QORCollec::ReleaseAllocation)
  {
    _Items.clear();
    if (handling == QORCollec::ReleaseAllocation) _Items.shrink_to_fit();
  }

  T& operator[](int position)
  {
    if (position < 1 || position > Size())
    {
      _Scratch = T();
      return _Scratch;
    }
    return _Items[static_cast<size_t>(position - 1)];
  }
  T operator[](int position) const
  {
    if (position < 1 || position > Size()) return T();
    return _Items[static_cast<size_t>(position - 1)];
  }
  int operator==(const QORRawColl& other) const { return _Items == other._Items; }
  int operator!=(const QORRawColl& other) const { return _Items != other._Items; }

private:
  std::vector<T> _Items;
  T _Scratch = T(); // what an out-of-range write lands in, so that it corrupts nothing
};

class QOR_PLATFORM_EXPORT QORRawCollint : public QORRawColl<int>
{
public:
  using QORRawColl<int>::QORRawColl;
};

class QOR_PLATFORM_EXPORT QORRawCollPV : public QORRawColl<void*>
{
public:
  using QORRawColl<void*>::QORRawColl;
};

class QOR_PLATFORM_EXPORT QORListPtrQORCommand
{
public:
  explicit QORListPtrQORCommand(int initialSize = 0) : _Coll(initialSize) {}
  int Size() const { return _Coll.Size(); }
  int Append(QORCommand* c) { return _Coll.Append(c); }
  int Locate(QORCommand* c, int from = 1) const { return _Coll.Locate(c, from); }
  int RemoveValue(QORCommand* c) { return _Coll.RemoveValue(c); }
  void RemovePosition(int position) { _Coll.RemovePosition(position); }
  void RemoveAll(QORCollec::MemoryHandling handling = QORCollec::ReleaseAllocation) { _Coll.RemoveAll(handling); }
  QORCommand* operator[](int position) const { return static_cast<QORCommand*>(_Coll[position]); }
  // Writes the element at a position; out of range writes nothing.
  void Set(int position, QORCommand* c)
  {
    if (position >= 1 && position <= Size()) _Coll[position] = c;
  }

private:
  QORRawCollPV _Coll;
};

#endif
