/*
 * Gives the untyped pointer collection QORRawCollPV an interface in terms of
 * QORSurfacicManipulator pointers. Since the list owns none of them, whoever fills it must keep
 * the manipulators alive while the entries are in use.
 */
#ifndef QORListPtrQORSurfacicManipulator_h
#define QORListPtrQORSurfacicManipulator_h

#include "QORSurfacicManipulatorsExport.h"
#include "base/QORCollections.h"

class QORBaseUnknown;
class QORSurfacicManipulator;

// A list of manipulator pointers for the library's users; it never owns the manipulators.
class QOR_SURFACIC_EXPORT QORListPtrQORSurfacicManipulator : public QORRawCollPV
{
public:
  QORListPtrQORSurfacicManipulator(int initialSize = 0);
  QORListPtrQORSurfacicManipulator(const QORListPtrQORSurfacicManipulator& other);
  virtual ~QORListPtrQORSurfacicManipulator();
  QORListPtrQORSurfacicManipulator& operator=(const QORListPtrQORSurfacicManipulator& other);

  int operator==(const QORListPtrQORSurfacicManipulator& other) const;
  int operator!=(const QORListPtrQORSurfacicManipulator& other) const;
  // Returns the slot itself, so assigning through it replaces the stored pointer; the const form
  // below returns only the pointer's value.
  QORSurfacicManipulator*& operator[](int position);
  QORSurfacicManipulator* operator[](int position) const;

  int Append(QORSurfacicManipulator* manipulator);
  int Append(const QORListPtrQORSurfacicManipulator& other);
  int InsertAt(int position, QORSurfacicManipulator* manipulator);
  // The search starts at position 1 by default, as positions in the host's collections count from
  // 1, not 0.
  int Locate(QORSurfacicManipulator* manipulator, int from = 1) const;
  void RemoveAll(QORCollec::MemoryHandling handling = QORCollec::ReleaseAllocation);
  int RemovePosition(int position, unsigned int count);
  void RemovePosition(int position);
  int RemoveValue(QORSurfacicManipulator* manipulator);
  int Size() const;

  // Always null: the platform cannot create the library's objects by class name.
  static QORBaseUnknown* CreateItself();
};

#endif
