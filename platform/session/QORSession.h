#ifndef QORSession_h
#define QORSession_h

// Session state: the current layout with its current window and that window's viewer, and the current editor
// with its interactive set and model matrix. Any of them can be absent; the library tests every absence.

#include "commands/QORCommand.h"
#include "math/QORMath.h"
#include <memory>
#include <vector>

class QORViewer;
class QORModelForRep3D;
class QORFrmWindow;

class QOR_PLATFORM_EXPORT QORFrmLayout
{
public:
  static QORFrmLayout* GetCurrentLayout();
  static void SetCurrentLayout(QORFrmLayout* layout);
  // The viewer of the current layout's current window; null as soon as a link of that chain is missing.
  static QORViewer* GetCurrentWindowViewer();
  QORFrmWindow* GetCurrentWindow() const { return _Window; }
  void SetCurrentWindow(QORFrmWindow* window) { _Window = window; }

private:
  QORFrmWindow* _Window = nullptr;
};

class QOR_PLATFORM_EXPORT QORFrmWindow
{
public:
  QORViewer* GetViewer() const { return _Viewer; }
  void SetViewer(QORViewer* viewer) { _Viewer = viewer; }

private:
  QORViewer* _Viewer = nullptr;
};

// The interactive set of objects of an editor: what its viewers draw on top of the model.
class QOR_PLATFORM_EXPORT QORISO
{
public:
  // Answers the set while it lives and null once it is gone, without keeping it: whoever may outlive the editor
  // (a manipulator its host ends after the session) keeps one of these beside the pointer.
  class WeakRef
  {
  public:
    WeakRef() = default;
    QORISO* Get() const
    {
      const std::shared_ptr<QORISO* const> alive = _Alive.lock();
      return alive ? *alive : nullptr;
    }

  private:
    friend class QORISO;
    std::weak_ptr<QORISO* const> _Alive;
  };

  QORISO() : _Self(std::make_shared<QORISO* const>(this)) {}
  // A copy would hold the same references and release them twice.
  QORISO(const QORISO&) = delete;
  QORISO& operator=(const QORISO&) = delete;
  ~QORISO();
  WeakRef GetWeakRef() const
  {
    WeakRef ref;
    ref._Alive = _Self;
    return ref;
  }
  // Holds one reference on each element; null or an element already held is ignored.
  void AddElement(QORBaseUnknown* object);
  // Marks the element to be redrawn at the next frame; an object not in the set is ignored.
  void UpdateElement(QORBaseUnknown* object, int reserved = 0);
  void RemoveElement(QORBaseUnknown* object, int reserved = 0);
  unsigned char Contains(QORBaseUnknown* object) const;
  int GetElementCount() const { return static_cast<int>(_Elements.size()); }
  QORBaseUnknown* GetElement(int index) const;
  // Changes of the set and update requests since the last TakeUpdateCount.
  int TakeUpdateCount()
  {
    int n = _Updates;
    _Updates = 0;
    return n;
  }
  unsigned char NeedsRedraw() const { return _Updates > 0; }

private:
  std::vector<QORBaseUnknown*> _Elements;
  int _Updates = 0;
  // Pointed at by the weak references handed out; goes with the set.
  std::shared_ptr<QORISO* const> _Self;
};

class QOR_PLATFORM_EXPORT QORFrmEditor
{
public:
  static QORFrmEditor* GetCurrentEditor();
  static void SetCurrentEditor(QORFrmEditor* editor);
  QORISO* GetISO() { return &_ISO; }
  QORMathTransformation GetModelMatrix() const { return _ModelMatrix; }
  void SetModelMatrix(const QORMathTransformation& m) { _ModelMatrix = m; }

private:
  QORISO _ISO;
  QORMathTransformation _ModelMatrix;
};

// A whole session for tests and the apps: layout, window, viewer with its visualisation viewer, editor, all
// made current. Destroying it clears what it made current.
class QOR_PLATFORM_EXPORT QORHostSession
{
public:
  explicit QORHostSession(int width = 800, int height = 600);
  ~QORHostSession();
  QORHostSession(const QORHostSession&) = delete;
  QORHostSession& operator=(const QORHostSession&) = delete;

  QORFrmLayout& GetLayout() { return _Layout; }
  QORFrmWindow& GetWindow() { return _Window; }
  QORViewer* GetViewer() const { return _Viewer; }
  QORFrmEditor& GetEditor() { return _Editor; }

  // Removing a piece of the session, as tests need.
  void RemoveCurrentLayout();
  void RemoveCurrentWindow();
  void RemoveWindowViewer();
  void RemoveCurrentViewer();
  void RemoveCurrentEditor();
  void RemoveVizViewer();

private:
  QORFrmLayout _Layout;
  QORFrmWindow _Window;
  QORViewer* _Viewer; // owned (released at destruction)
  QORFrmEditor _Editor;
};

#endif
