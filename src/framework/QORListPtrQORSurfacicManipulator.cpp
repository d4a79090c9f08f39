/*
 * Gives a void* collection a typed face for QORSurfacicManipulator pointers. The operations hand
 * over to QORRawCollPV, which holds the elements; the casts turn manipulator pointers into void*
 * on the way in and back on the way out. Positions, return values and failure cases are therefore
 * those of the base collection, and this layer adds no range or null checks.
 */
#include "QORListPtrQORSurfacicManipulator.h"

QORListPtrQORSurfacicManipulator::QORListPtrQORSurfacicManipulator(int initialSize) : QORRawCollPV(initialSize) {}

QORListPtrQORSurfacicManipulator::QORListPtrQORSurfacicManipulator(const QORListPtrQORSurfacicManipulator& other)
  : QORRawCollPV(other)
{
}

// The list holds bare pointers, and this body deletes none of the manipulators they point to.
QORListPtrQORSurfacicManipulator::~QORListPtrQORSurfacicManipulator() {}

QORBaseUnknown* QORListPtrQORSurfacicManipulator::CreateItself() { return nullptr; }

QORListPtrQORSurfacicManipulator& QORListPtrQORSurfacicManipulator::operator=(
  const QORListPtrQORSurfacicManipulator& other)
{
  // Assigning a list to itself skips the base copy and leaves the elements as they are.
  if (this != &other) QORRawCollPV::operator=(other);
  return *this;
}

int QORListPtrQORSurfacicManipulator::operator==(const QORListPtrQORSurfacicManipulator& other) const
{
  return QORRawCollPV::operator==(other);
}

int QORListPtrQORSurfacicManipulator::operator!=(const QORListPtrQORSurfacicManipulator& other) const
{
  return QORRawCollPV::operator!=(other);
}

QORSurfacicManipulator*& QORListPtrQORSurfacicManipulator::operator[](int position)
{
  // The collection stores void*; an element is read and written as the manipulator pointer it was given as.
  return reinterpret_cast<QORSurfacicManipulator*&>(QORRawCollPV::operator[](position));
}

QORSurfacicManipulator* QORListPtrQORSurfacicManipulator::operator[](int position) const
{
  // The pointer comes back by value, so a slot of a const list cannot be reassigned through it,
  // though the manipulator it points to stays modifiable.
  return static_cast<QORSurfacicManipulator*>(QORRawCollPV::operator[](position));
}

int QORListPtrQORSurfacicManipulator::Append(QORSurfacicManipulator* manipulator)
{
  return QORRawCollPV::Append(static_cast<void*>(manipulator));
}

int QORListPtrQORSurfacicManipulator::Append(const QORListPtrQORSurfacicManipulator& other)
{
  return QORRawCollPV::Append(static_cast<const QORRawCollPV&>(other));
}

int QORListPtrQORSurfacicManipulator::InsertAt(int position, QORSurfacicManipulator* manipulator)
{
  return QORRawCollPV::InsertAt(position, static_cast<void*>(manipulator));
}

int QORListPtrQORSurfacicManipulator::Locate(QORSurfacicManipulator* manipulator, int from) const
{
  return QORRawCollPV::Locate(static_cast<void*>(manipulator), from);
}

void QORListPtrQORSurfacicManipulator::RemoveAll(QORCollec::MemoryHandling handling)
{
  QORRawCollPV::RemoveAll(handling);
}

int QORListPtrQORSurfacicManipulator::RemovePosition(int position, unsigned int count)
{
  return QORRawCollPV::RemovePosition(position, count);
}

// Asks the base for a count of 1 and drops the result that the two-argument overload returns.
void QORListPtrQORSurfacicManipulator::RemovePosition(int position) { QORRawCollPV::RemovePosition(position, 1u); }

int QORListPtrQORSurfacicManipulator::RemoveValue(QORSurfacicManipulator* manipulator)
{
  return QORRawCollPV::RemoveValue(static_cast<void*>(manipulator));
}

int QORListPtrQORSurfacicManipulator::Size() const { return QORRawCollPV::Size(); }
