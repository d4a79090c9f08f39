/*
 * Keeps the current layout and editor of the process, the reference-counted set of interactive
 * objects, and a session that ties them to a viewer. The current pointers own nothing, so they
 * must be cleared before their target goes. QORHostSession does this for its own pieces: the
 * constructor links viewer, window, layout and editor, and the destructor undoes the links before
 * its members are destroyed.
 */
#include "session/QORSession.h"
#include "visu/QORViewer.h"

#include <algorithm>

namespace
{
QORFrmLayout* gCurrentLayout = nullptr;
QORFrmEditor* gCurrentEditor = nullptr;
} // namespace

QORFrmLayout* QORFrmLayout::GetCurrentLayout() { return gCurrentLayout; }
void QORFrmLayout::SetCurrentLayout(QORFrmLayout* layout) { gCurrentLayout = layout; }

QORViewer* QORFrmLayout::GetCurrentWindowViewer()
{
  QORFrmWindow* window = gCurrentLayout ? gCurrentLayout->GetCurrentWindow() : nullptr;
  return window ? window->GetViewer() : nullptr;
}

QORFrmEditor* QORFrmEditor::GetCurrentEditor() { return gCurrentEditor; }
void QORFrmEditor::SetCurrentEditor(QORFrmEditor* editor) { gCurrentEditor = editor; }

// --- QORISO ---

QORISO::~QORISO()
{
  // Taken out first: releasing an element may run code that looks at the set.
  std::vector<QORBaseUnknown*> elements;
  elements.swap(_Elements);
  for (QORBaseUnknown* e : elements) e->Release();
}

void QORISO::AddElement(QORBaseUnknown* object)
{
  // Refusing duplicates keeps one reference per element, which the single release in RemoveElement
  // balances.
  if (!object || Contains(object)) return;
  object->AddRef();
  _Elements.push_back(object);
  _Updates++;
}

// Changes neither the set nor the references; the raised count is what NeedsRedraw reports.
void QORISO::UpdateElement(QORBaseUnknown* object, int)
{
  if (!object || !Contains(object)) return;
  _Updates++;
}

void QORISO::RemoveElement(QORBaseUnknown* object, int)
{
  auto found = std::find(_Elements.begin(), _Elements.end(), object);
  if (!object || found == _Elements.end()) return;
  // The element leaves the set before its release, since that release may delete it and run code
  // that looks at the set.
  _Elements.erase(found);
  _Updates++;
  object->Release();
}

unsigned char QORISO::Contains(QORBaseUnknown* object) const
{
  return object && std::find(_Elements.begin(), _Elements.end(), object) != _Elements.end();
}

// The pointer is borrowed: the set keeps its reference and the caller gets none. With two
// elements, indexes 0 and 1 answer; -1 and 2 give null.
QORBaseUnknown* QORISO::GetElement(int index) const
{
  if (index < 0 || index >= GetElementCount()) return nullptr;
  return _Elements[static_cast<size_t>(index)];
}

// --- QORHostSession ---

QORHostSession::QORHostSession(int width, int height) : _Viewer(nullptr)
{
  _Viewer = new QORViewer(nullptr, "QORViewer", width, height);
  // Fills in a visualisation viewer when the new viewer has none yet.
  if (!_Viewer->GetVizViewer()) _Viewer->SetVizViewer(new QORVizViewer(_Viewer, "QORVizViewer"));
  _Viewer->SetISO(_Editor.GetISO());
  _Window.SetViewer(_Viewer);
  _Layout.SetCurrentWindow(&_Window);
  QORFrmLayout::SetCurrentLayout(&_Layout);
  QORFrmEditor::SetCurrentEditor(&_Editor);
  QORViewer::SetCurrentViewer(_Viewer);
}

QORHostSession::~QORHostSession()
{
  // Commands still queued may reach the session while they go, so they go while it is whole.
  QORHostIdle::ProcessDelayedDestructions();
  // Each current pointer is cleared if it still names this session's piece, so one set since by
  // another session stays.
  if (QORFrmLayout::GetCurrentLayout() == &_Layout) QORFrmLayout::SetCurrentLayout(nullptr);
  if (QORFrmEditor::GetCurrentEditor() == &_Editor) QORFrmEditor::SetCurrentEditor(nullptr);
  if (QORViewer::GetCurrentViewer() == _Viewer) QORViewer::SetCurrentViewer(nullptr);
  _Window.SetViewer(nullptr);
  _Layout.SetCurrentWindow(nullptr);
  // Someone else may still hold the viewer after the release below, while the set goes with
  // _Editor, so the viewer must let go of it first.
  _Viewer->SetISO(nullptr);
  _Viewer->Release();
  _Viewer = nullptr;
  QORHostIdle::ProcessDelayedDestructions();
}

void QORHostSession::RemoveCurrentLayout()
{
  if (QORFrmLayout::GetCurrentLayout() == &_Layout) QORFrmLayout::SetCurrentLayout(nullptr);
}
// The window keeps its viewer; just the layout's link to the window is cut, so
// GetCurrentWindowViewer answers null.
void QORHostSession::RemoveCurrentWindow() { _Layout.SetCurrentWindow(nullptr); }
void QORHostSession::RemoveWindowViewer() { _Window.SetViewer(nullptr); }
void QORHostSession::RemoveCurrentViewer()
{
  if (QORViewer::GetCurrentViewer() == _Viewer) QORViewer::SetCurrentViewer(nullptr);
}
void QORHostSession::RemoveCurrentEditor()
{
  if (QORFrmEditor::GetCurrentEditor() == &_Editor) QORFrmEditor::SetCurrentEditor(nullptr);
}
void QORHostSession::RemoveVizViewer()
{
  if (_Viewer) _Viewer->SetVizViewer(nullptr);
}
