// The interactive viewer: a window on the reference host in which a person hovers, drags, double-clicks,
// right-clicks and types values, and which can record the session as a scenario the player replays.
//
//   qor_viewer [scenario.json] [--record out.json] [--out DIR] [--print-handles] [--timeout SECONDS]
//
// Every input is handed to the session driver the player's steps also end in, and recorded as the scenario step
// that makes the same calls, so a replay goes down exactly the same road.
//
// Mouse: left drags a handle, double-click edits a value, right-click opens the context menu (a click chooses an
// item, a click elsewhere closes it), middle drags pan, Shift + middle drag orbits (turntable), the wheel zooms
// about the cursor. Keys: arrows orbit, + and - zoom, p switches perspective and parallel keeping the size, Home
// or f fits all, 1 to 7 the front, back, left, right, top, bottom and isometric views, Ctrl+Z undoes, Ctrl+Shift+Z
// and Ctrl+Y redo, s writes a snapshot (with --out), h prints where the handles are, Escape closes a menu or
// cancels a drag, q quits. The README lists them for the user.

#include "QORScenarioFile.h"
#include "QORScenarioFormat.h"
#include "QORScenarioRecorder.h"
#include "QORScenarioScript.h"
#include "QORSessionDriver.h"
#include "dialogs/QORDialogs.h"
#include "interaction/QORContextMenuPresenter.h"
#include "interaction/QORMouseController.h"
#include "QORScenarioReading.h"
#include "interaction/QOR3DManipulator.h"
#include "knowledge/QORKnowledge.h"
#include "knowledge/QORTypedValue.h"
#include "session/QORSession.h"
#include "visu/QORRasterRender.h"
#include "visu/QORViewer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

using nlohmann::json;
namespace Steps = QORScenarioSteps;

namespace
{
struct ViewerOptions
{
  std::string Scenario, Record, Out;
  bool PrintHandles = false;
  double Timeout = 0.0;
};

int Usage()
{
  std::cerr
    << "usage: qor_viewer [scenario.json] [--record out.json] [--out DIR] [--print-handles] [--timeout SECONDS]\n";
  return 2;
}

int Modifiers()
{
  SDL_Keymod m = SDL_GetModState();
  int mask = 0;
  if (m & KMOD_SHIFT) mask |= QORMouseEvent::Shift;
  if (m & KMOD_ALT) mask |= QORMouseEvent::Alt;
  if (m & KMOD_CTRL) mask |= QORMouseEvent::Control;
  return mask;
}

// What the status line says of a notification: the manipulator, the value it concerns and what happened, as a
// person reads it ("Turn: angle 90 deg, dragging").
std::string DescribeNotification(const QORScenarioReceived& r)
{
  static const char* const modes[] = {"drag starts",   "dragging", "drag ended", "value typed", "", "",
                                      "value changed", ""};
  const std::string kind = r.Kind.substr(r.Kind.rfind('_') + 1);
  std::string what = kind.find("Invert") != std::string::npos    ? "inverted"
                     : kind.find("Angle3D") != std::string::npos ? "direction"
                                                                 : "";
  std::string text = r.Manipulator + ":";
  auto number = [](const nlohmann::json& v) { return QORScenarioReading::FormatNumber(v.get<double>()); };
  if (r.Values.contains("angle") && r.Values["angle"].is_number())
    text += " angle " + number(r.Values["angle"]) + " deg";
  if (what == "direction" && r.Values.contains("direction") && r.Values["direction"].is_array() &&
      r.Values["direction"].size() == 3)
    text += " direction (" + number(r.Values["direction"][0]) + ", " + number(r.Values["direction"][1]) + ", " +
            number(r.Values["direction"][2]) + ")";
  else if (r.Values.contains("length") && r.Values["length"].is_number())
    text += " length " + number(r.Values["length"]) + " mm";
  const char* mode = r.Mode >= 0 && r.Mode < 8 ? modes[r.Mode] : "";
  if (what == "inverted") text += ", inverted";
  else if (*mode) text += std::string(", ") + mode;
  return text;
}

// The window, the picture it shows and the session behind it.
class QORViewerApp
{
public:
  // The scenario is taken by the recorder, which keeps its steps as the start of the recording.
  QORViewerApp(const ViewerOptions& options, json scenario, const std::string& name, int width, int height)
    : _Options(options), _Recorder(std::move(scenario)), _Name(name), _Width(width), _Height(height)
  {
  }

  ~QORViewerApp()
  {
    _Render.reset();
    _Driver.reset();
    SDL_SetCursor(SDL_GetDefaultCursor());
    for (SDL_Cursor*& c : _Cursors)
      if (c) SDL_FreeCursor(c);
    if (_Picture) SDL_FreeSurface(_Picture);
    if (_Window) SDL_DestroyWindow(_Window);
  }

  int Run()
  {
    const int width = _Width, height = _Height;
    QORSessionOptions sessionOptions;
    sessionOptions.OutDir = _Options.Out;
    sessionOptions.Echo = &std::cout;
    sessionOptions.WriteFrames = _Options.Out.empty() ? 0 : 1;
    _Driver.reset(new QORSessionDriver(sessionOptions, width, height));
    _Driver->SetReceivedListener([this](const QORScenarioReceived& r) { SetStatus(DescribeNotification(r)); });

    std::string error;
    {
      QORScenarioScript script(*_Driver);
      if (script.Run(_Recorder.GetScenario(), error) != S_OK)
      {
        std::cerr << "qor_viewer: " << (_Options.Scenario.empty() ? std::string() : _Options.Scenario + ": ") << error
                  << "\n";
        return 2;
      }
    }
    // The person types the values now; what they type is recorded as the scripted entry a replay needs.
    _Driver->SetEntryProvider([this](QORKnowledgeParm& parm, double& value) { return AskValue(parm, value); });

    std::string title = "QOR Surfacic Manipulators viewer - " + _Name;
    _Window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                               SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
    if (!_Window)
    {
      std::cerr << "qor_viewer: cannot open a window: " << SDL_GetError() << "\n";
      return 2;
    }
    const SDL_SystemCursor shapes[CursorCount] = {SDL_SYSTEM_CURSOR_ARROW, SDL_SYSTEM_CURSOR_HAND,
                                                  SDL_SYSTEM_CURSOR_SIZEALL, SDL_SYSTEM_CURSOR_NO};
    for (int i = 0; i < CursorCount; ++i) _Cursors[i] = SDL_CreateSystemCursor(shapes[i]);
    // A scenario that ended in the middle of a drag (a recording cut short) leaves nothing open: the drag ends
    // where it is, as a release would, before the person's first move could drive it.
    if (_Driver->IsDragging()) MouseInput(QORMouseAction::Cancel, 0, 0);
    if (_Options.PrintHandles) PrintHandles();
    // Where the window's pixels start on the screen, for tools that drive the window from outside.
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(_Window, &wx, &wy);
    std::cout << "window " << wx << " " << wy << "\nready" << std::endl;

    Uint32 last = SDL_GetTicks();
    const Uint32 start = last;
    while (!_Quit)
    {
      SDL_Event e;
      if (SDL_WaitEventTimeout(&e, 16))
      {
        HandleEvent(e);
        while (!_Quit && SDL_PollEvent(&e)) HandleEvent(e);
      }
      Uint32 now = SDL_GetTicks();
      if (_Options.Timeout > 0 && now - start > static_cast<Uint32>(_Options.Timeout * 1000)) _Quit = true;
      QORViewer* viewer = _Driver->GetViewer();
      QORVizViewer* viz = viewer ? viewer->GetVizViewer() : nullptr;
      if (viz && viz->GetAnimationCount() > 0 && now > last)
      {
        const double seconds = (now - last) / 1000.0;
        Input(
          [&](std::string&) {
            _Driver->AdvanceClock(seconds);
            return S_OK;
          },
          Steps::Clock(seconds));
        _Dirty = true;
      }
      last = now;
      if (viewer && viewer->GetISO() && viewer->GetISO()->TakeUpdateCount() > 0) _Dirty = true;
      if (_Dirty && !_Quit) Paint();
    }

    if (!_Options.Record.empty())
    {
      if (_Recorder.Save(_Options.Record, error) != S_OK)
      {
        std::cerr << "qor_viewer: " << error << "\n";
        return 2;
      }
      std::cout << "recorded " << _Recorder.GetRecordedCount() << " steps into " << _Options.Record << std::endl;
    }
    return 0;
  }

private:
  enum Cursor { Arrow, Hand, Move, NotAllowed, CursorCount };

  // The status line, also printed, so that a program driving the window reads what a person reads.
  void SetStatus(const std::string& text)
  {
    if (text == _Status) return;
    _Status = text;
    _Dirty = true;
    std::cout << "status " << text << std::endl;
  }

  // One live input: a step of the session (numbered, followed by the host's idle point), recorded once it has
  // run, so that a value typed during it is recorded before it. Only what was done is recorded: a refused step
  // would stop the replay.
  template <class Action>
  long Input(Action action, const json& recorded)
  {
    std::string error;
    _Driver->BeginStep();
    const long rc = action(error);
    if (rc != S_OK)
    {
      std::cerr << "qor_viewer: " << recorded.dump() << ": " << error << "\n";
      SetStatus(error);
    }
    _Driver->EndStep();
    if (rc == S_OK) _Recorder.Add(recorded);
    _Dirty = true;
    UpdateCursor();
    return rc;
  }

  void MouseInput(QORMouseAction action, int x, int y)
  {
    const int mods = Modifiers();
    Input(
      [&](std::string&) {
        _Driver->Mouse(action, static_cast<float>(x), static_cast<float>(y), mods);
        return S_OK;
      },
      Steps::Mouse(action, x, y, mods));
  }

  void CameraInput(const QORCameraChange& change, const json& recorded)
  {
    unsigned char clamped = 0;
    if (Input([&](std::string& error) { return _Driver->ChangeCamera(change, error, &clamped); }, recorded) == S_OK &&
        clamped)
      SetStatus(change.Turntable ? "View: the orbit stops short of looking straight down or up"
                                 : "View: zoom limit reached");
  }

  void ZoomAt(double factor, int x, int y)
  {
    QORCameraChange c;
    c.ZoomAt = QORCameraChange::ZoomAbout{factor, static_cast<double>(x), static_cast<double>(y)};
    CameraInput(c, Steps::ZoomAt(factor, x, y));
  }

  void Zoom(double factor)
  {
    QORCameraChange c;
    c.Zoom = factor;
    CameraInput(c, Steps::Zoom(factor));
  }

  void Turntable(double yaw, double pitch)
  {
    QORCameraChange c;
    c.Turntable = std::make_pair(yaw, pitch);
    CameraInput(c, Steps::Turntable(yaw, pitch));
  }

  void StandardView(int view)
  {
    static const char* const names[] = {"front", "back", "left", "right", "top", "bottom", "isometric"};
    QORCameraChange c;
    c.StandardView = view;
    CameraInput(c, Steps::StandardView(names[view]));
    SetStatus(std::string("View: ") + names[view]);
  }

  void CloseMenu()
  {
    Input(
      [&](std::string&) {
        _Driver->CloseMenu();
        return S_OK;
      },
      Steps::MenuClose());
  }

  void CancelDrag()
  {
    std::string what;
    long done = E_FAIL;
    Input(
      [&](std::string&) {
        done = _Driver->CancelDrag(what);
        return S_OK;
      },
      Steps::CancelDrag());
    if (done == S_OK) SetStatus("Cancelled: " + what);
  }

  void UndoRedo(bool undo)
  {
    std::string what;
    long done = E_FAIL;
    Input(
      [&](std::string&) {
        done = undo ? _Driver->Undo(what) : _Driver->Redo(what);
        return S_OK;
      },
      undo ? Steps::Undo() : Steps::Redo());
    SetStatus(done == S_OK ? std::string(undo ? "Undone: " : "Redone: ") + what : what);
  }

  // The pointer over the window after its size changed: what is under it is picked again (a shrunken window
  // may have left it outside, where nothing is hovered).
  void RepickAfterResize()
  {
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    int w = 0, h = 0;
    SDL_GetWindowSize(_Window, &w, &h);
    if (SDL_GetMouseFocus() == _Window && x >= 0 && y >= 0 && x < w && y < h) MouseInput(QORMouseAction::Move, x, y);
    else if (!_Driver->IsDragging()) MouseInput(QORMouseAction::Cancel, 0, 0);
  }

  void HandleEvent(const SDL_Event& e)
  {
    switch (e.type)
    {
    case SDL_QUIT:
      _Quit = true;
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
      {
        QORCameraChange c;
        c.Width = e.window.data1;
        c.Height = e.window.data2;
        CameraInput(c, Steps::WindowSize(e.window.data1, e.window.data2));
        RepickAfterResize();
      }
      // A drag goes on when the cursor leaves the window (the button holds the pointer); without one, the hover
      // ends.
      else if (e.window.event == SDL_WINDOWEVENT_LEAVE && !_Driver->IsDragging() && !_Driver->GetOpenMenu())
        MouseInput(QORMouseAction::Cancel, 0, 0);
      _Dirty = true;
      break;
    case SDL_MOUSEMOTION:
      if (_Orbiting)
      {
        // A quarter of a degree per pixel: a drag across the window turns the view about half way round.
        const double yaw = -0.25 * (e.motion.x - _LastX), pitch = 0.25 * (e.motion.y - _LastY);
        Turntable(yaw, pitch);
        _LastX = e.motion.x;
        _LastY = e.motion.y;
      }
      else if (_Panning)
      {
        const int dx = e.motion.x - _LastX, dy = e.motion.y - _LastY;
        QORCameraChange c;
        c.Pan = std::make_pair(static_cast<double>(dx), static_cast<double>(dy));
        CameraInput(c, Steps::Pan(dx, dy));
        _LastX = e.motion.x;
        _LastY = e.motion.y;
      }
      else
      {
        MouseInput(QORMouseAction::Move, e.motion.x, e.motion.y);
        // The menu's row under the cursor lights up.
        if (_Driver->GetOpenMenu()) _Dirty = true;
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button == SDL_BUTTON_LEFT)
      {
        _PressDelivered = false;
        if (_Driver->GetOpenMenu())
        {
          // Recorded by the item's name, which is what a scenario writer reads and what survives a change of
          // the menu's layout; a click beside the items closes the menu.
          QORDialog* item = _Driver->GetMouse().GetMenuPresenter().ItemAt(static_cast<float>(e.button.x),
                                                                          static_cast<float>(e.button.y));
          if (item && item->IsAKindOf("QORDlgPushItem") && item->GetSensitivity() != QORDialog::Inactive)
          {
            const std::string name = item->GetName().Std();
            Input(
              [&](std::string&) {
                _Driver->ChooseMenuItem(name);
                return S_OK;
              },
              Steps::MenuChoose(name));
          }
          else CloseMenu();
        }
        else if (e.button.clicks >= 2) MouseInput(QORMouseAction::DoubleClick, e.button.x, e.button.y);
        else
        {
          MouseInput(QORMouseAction::Press, e.button.x, e.button.y);
          _PressDelivered = true;
        }
      }
      else if (e.button.button == SDL_BUTTON_RIGHT)
      {
        if (_Driver->GetOpenMenu()) CloseMenu();
        MouseInput(QORMouseAction::RightClick, e.button.x, e.button.y);
      }
      else if (e.button.button == SDL_BUTTON_MIDDLE)
      {
        (SDL_GetModState() & KMOD_SHIFT ? _Orbiting : _Panning) = true;
        _LastX = e.button.x;
        _LastY = e.button.y;
      }
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.button == SDL_BUTTON_LEFT)
      {
        // Only the release of a press that was delivered: the second click of a double-click, a menu choice and
        // a press eaten by the value entry have none, wherever their button-up went.
        if (_PressDelivered) MouseInput(QORMouseAction::Release, e.button.x, e.button.y);
        _PressDelivered = false;
      }
      else if (e.button.button == SDL_BUTTON_MIDDLE) _Panning = _Orbiting = false;
      break;
    case SDL_MOUSEWHEEL:
      if (e.wheel.y != 0)
      {
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        ZoomAt(e.wheel.y > 0 ? 1.1 : 1.0 / 1.1, x, y);
      }
      break;
    case SDL_KEYDOWN:
      HandleKey(e.key.keysym.sym, e.key.keysym.mod);
      break;
    default:
      break;
    }
    if (!_TabTo.empty())
    {
      const std::string next = _TabTo;
      _TabTo.clear();
      Input([&](std::string& error) { return _Driver->EditParameter(next, error); }, Steps::EditParameter(next));
    }
  }

  void HandleKey(SDL_Keycode key, Uint16 mod)
  {
    const bool ctrl = (mod & KMOD_CTRL) != 0, shift = (mod & KMOD_SHIFT) != 0;
    if (ctrl && (key == SDLK_z || key == SDLK_y))
    {
      UndoRedo(key == SDLK_z && !shift);
      return;
    }
    switch (key)
    {
    case SDLK_q:
      _Quit = true;
      break;
    case SDLK_ESCAPE:
      if (_Driver->GetOpenMenu()) CloseMenu();
      else if (_Driver->IsDragging())
      {
        CancelDrag();
        // The button is still down; its release ends nothing now.
        _PressDelivered = false;
      }
      break;
    case SDLK_LEFT:
      Turntable(-5, 0);
      break;
    case SDLK_RIGHT:
      Turntable(5, 0);
      break;
    case SDLK_UP:
      Turntable(0, 5);
      break;
    case SDLK_DOWN:
      Turntable(0, -5);
      break;
    case SDLK_PLUS:
    case SDLK_EQUALS:
    case SDLK_KP_PLUS:
      Zoom(1.1);
      break;
    case SDLK_MINUS:
    case SDLK_KP_MINUS:
      Zoom(1.0 / 1.1);
      break;
    case SDLK_p:
    {
      QORViewer* viewer = _Driver->GetViewer();
      const unsigned char perspective =
        viewer && viewer->GetMain3DViewpoint()->GetProjectionType() == QOR3DViewpoint::Perspective ? 0 : 1;
      QORCameraChange c;
      c.ProjectionKeepingSize = perspective;
      CameraInput(c, Steps::ProjectionKeepingSize(perspective));
      SetStatus(perspective ? "View: perspective" : "View: parallel");
      break;
    }
    case SDLK_HOME:
    case SDLK_f:
    {
      QORCameraChange c;
      c.FitAll = 1;
      CameraInput(c, Steps::FitAll());
      break;
    }
    case SDLK_1:
    case SDLK_2:
    case SDLK_3:
    case SDLK_4:
    case SDLK_5:
    case SDLK_6:
    case SDLK_7:
      StandardView(static_cast<int>(key - SDLK_1));
      break;
    case SDLK_s:
      Input([&](std::string& error) { return _Driver->Snapshot("", error); }, Steps::Snapshot());
      break;
    case SDLK_h:
      PrintHandles();
      break;
    case SDLK_F12:
      WindowPicture();
      break;
    default:
      break;
    }
  }

  // F12: the window as it shows now, overlays (status line, value entry) included, into the output folder. Not a
  // step of the session: a replay draws its own frames.
  void WindowPicture()
  {
    if (_Options.Out.empty() || !_Render)
    {
      SetStatus("window pictures go into the --out folder");
      return;
    }
    Paint();
    char name[32];
    std::snprintf(name, sizeof(name), "window_%03d.png", ++_WindowPictures);
    const std::string path = _Options.Out + "/" + name;
    if (_Render->WritePNG(path.c_str()) == S_OK) std::cout << "window picture " << path << std::endl;
    else std::cerr << "qor_viewer: cannot write " << path << "\n";
  }

  // The shape of the pointer tells what a press would do: a hand over a handle, the move cross while dragging,
  // not-allowed over (or dragging) a locked handle. Each change is printed, for the tests that drive the window.
  void UpdateCursor()
  {
    QORMouseController& mouse = _Driver->GetMouse();
    Cursor shape = Arrow;
    if (!_Driver->GetOpenMenu())
    {
      if (const QOR3DManipulator* d = mouse.GetDragged()) shape = _Driver->IsHandleLocked(d) ? NotAllowed : Move;
      else if (const QOR3DManipulator* h = mouse.GetHovered()) shape = _Driver->IsHandleLocked(h) ? NotAllowed : Hand;
    }
    if (shape == _Cursor) return;
    _Cursor = shape;
    static const char* const names[CursorCount] = {"arrow", "hand", "move", "not-allowed"};
    if (_Cursors[shape]) SDL_SetCursor(_Cursors[shape]);
    std::cout << "cursor " << names[shape] << std::endl;
  }

  // Where the entry of a parameter opens: just under the label of the manipulator that edits it (over it when
  // there is no room below), else under the cursor. Left and Top are the box of what it sits beside.
  void EntryPlace(const QORKnowledgeParm& parm, std::string& manipulator)
  {
    _Entry.X = _Driver->GetMouse().GetMouseX();
    _Entry.Y = _Driver->GetMouse().GetMouseY();
    _Entry.Below = _Entry.Y + 10.f;
    _Entry.Above = _Entry.Y - 10.f;
    for (const std::string& m : _Driver->GetManipulatorNames())
    {
      const QORManipulatorAdapter* a = _Driver->FindManipulator(m);
      const std::vector<QORKnowledgeParm*>& parms = a->GetParameters();
      if (std::find(parms.begin(), parms.end(), &parm) == parms.end()) continue;
      manipulator = m;
      std::string error;
      double l = 0, t = 0, r = 0, b = 0;
      if (_Driver->GetHandleBox(m, "label", l, t, r, b, error) == S_OK)
      {
        _Entry.X = static_cast<float>(l);
        _Entry.Y = static_cast<float>((t + b) / 2);
        _Entry.Below = static_cast<float>(b) + 3.f;
        _Entry.Above = static_cast<float>(t) - 3.f;
      }
      return;
    }
  }

  // The next value of the same manipulator after parm, for Tab; empty when it has no other.
  std::string NextValue(const std::string& manipulator, const QORKnowledgeParm& parm) const
  {
    const QORManipulatorAdapter* a = _Driver->FindManipulator(manipulator);
    if (!a) return std::string();
    std::vector<QORKnowledgeParm*> parms;
    for (QORKnowledgeParm* p : a->GetParameters())
      if (p) parms.push_back(p);
    auto it = std::find(parms.begin(), parms.end(), &parm);
    if (parms.size() < 2 || it == parms.end()) return std::string();
    ++it;
    return (it == parms.end() ? parms.front() : *it)->GetParmName().Std();
  }

  // The value entry at the handle: it opens beside the label with the current value selected (typing replaces
  // it), its unit and range shown. A number with or without a unit is read in the parameter's unit; a value out
  // of range is held at the range's end and the box says so (Enter again applies it); Enter applies, Escape
  // cancels, Tab applies and moves to the next value of the same manipulator.
  bool AskValue(QORKnowledgeParm& parm, double& value)
  {
    const QORKnowledgeParm::Kind kind = parm.GetKind();
    const std::string unit = QORTypedValue::UnitOf(kind);
    std::string manipulator;
    EntryPlace(parm, manipulator);
    _Entry.Name = parm.GetParmName().Std();
    _Entry.Text = QORScenarioReading::FormatNumber(parm.ValueAsDouble());
    _Entry.Selected = true;
    _Entry.Message.clear();
    _Entry.Hint = unit;
    double lo = 0, hi = 0;
    if (parm.GetRange(lo, hi))
      _Entry.Hint += std::string(unit.empty() ? "" : ", ") + QORScenarioReading::FormatNumber(lo) + " to " +
                     QORScenarioReading::FormatNumber(hi);
    _Entry.Open = true;
    std::cout << "entry " << _Entry.Name << " " << static_cast<int>(std::lround(_Entry.X)) << " "
              << static_cast<int>(std::lround(_Entry.Y)) << std::endl;
    bool done = false, ok = false, tab = false;
    std::string held; // the text last held at the range's end
    SDL_StartTextInput();
    while (!done && !_Quit)
    {
      Paint();
      SDL_Event e;
      if (!SDL_WaitEventTimeout(&e, 50)) continue;
      if (e.type == SDL_QUIT) _Quit = true;
      else if (e.type == SDL_TEXTINPUT)
      {
        if (_Entry.Selected) _Entry.Text.clear();
        _Entry.Selected = false;
        _Entry.Text += e.text.text;
        _Entry.Message.clear();
      }
      else if (e.type == SDL_KEYDOWN)
      {
        const SDL_Keycode k = e.key.keysym.sym;
        if (k == SDLK_ESCAPE) done = true;
        else if (k == SDLK_F12) WindowPicture();
        else if (k == SDLK_BACKSPACE)
        {
          if (_Entry.Selected) _Entry.Text.clear();
          // One character, not one byte of the degree sign.
          while (!_Entry.Text.empty() && (static_cast<unsigned char>(_Entry.Text.back()) & 0xC0) == 0x80)
            _Entry.Text.pop_back();
          if (!_Entry.Text.empty()) _Entry.Text.pop_back();
          _Entry.Selected = false;
          _Entry.Message.clear();
        }
        else if (k == SDLK_RETURN || k == SDLK_KP_ENTER || k == SDLK_TAB)
        {
          double typed = 0;
          std::string error;
          if (QORTypedValue::Parse(_Entry.Text, kind, typed, error) != S_OK)
          {
            _Entry.Message = error;
            std::cout << "entry says " << error << std::endl;
            continue;
          }
          unsigned char clamped = 0;
          const double within = QORTypedValue::ClampToRange(parm, typed, clamped);
          if (clamped && held != _Entry.Text)
          {
            _Entry.Text = held = QORScenarioReading::FormatNumber(within);
            _Entry.Selected = false;
            _Entry.Message = "held at " + held + (unit.empty() ? "" : " " + unit) + ", the range's end: Enter applies";
            std::cout << "entry says " << _Entry.Message << std::endl;
            continue;
          }
          value = within;
          ok = done = true;
          tab = k == SDLK_TAB;
        }
      }
    }
    SDL_StopTextInput();
    _Entry.Open = false;
    std::cout << "entry " << (ok ? "applied " + QORScenarioReading::FormatNumber(value) : std::string("cancelled"))
              << std::endl;
    if (tab) _TabTo = NextValue(manipulator, parm);
    // Recorded ahead of the step that opened the entry (that step is recorded when it has run).
    _Recorder.Add(ok ? Steps::Entry(value) : Steps::EntryCancel());
    return ok;
  }

  void PaintEntry(int w, int h)
  {
    QORCharacterFont* font = _Render->GetFont();
    auto width = [font](const std::string& t) {
      float tw = 0, th = 0, third = 0;
      if (font) font->GetStringSize(t.c_str(), tw, th, third);
      return font ? tw : 7.f * static_cast<float>(t.size());
    };
    const float line = font ? font->GetPixelHeight() + 4.f : 17.f, pad = 6.f;
    const std::string label = _Entry.Name + " =";
    const std::string hint = _Entry.Hint.empty() ? std::string() : "  " + _Entry.Hint;
    const float fieldW = std::max(60.f, width(_Entry.Text) + 12.f);
    float boxW = pad + width(label) + 6.f + fieldW + width(hint) + pad;
    if (!_Entry.Message.empty()) boxW = std::max(boxW, width(_Entry.Message) + 2 * pad);
    const float boxH = line + 2 * pad + (_Entry.Message.empty() ? 0.f : line);
    // Under the label, starting where it starts, clear of it; over it when the window has no room below.
    float x = _Entry.X, y = _Entry.Below;
    if (y + boxH > h - 2) y = _Entry.Above - boxH;
    x = std::max(2.f, std::min(x, static_cast<float>(w) - boxW - 2.f));
    y = std::max(2.f, std::min(y, static_cast<float>(h) - boxH - 2.f));
    _Render->DrawScreenRectangle(x, y, boxW, boxH, 0xfffff8f0, 1);
    _Render->DrawScreenRectangle(x, y, boxW, boxH, 0x404040ff, 0);
    float cx = x + pad;
    _Render->DrawScreenText(cx, y + pad, label.c_str(), 0x000000ff);
    cx += width(label) + 6.f;
    // The field: the value selected as it opens, then what is typed and a caret.
    _Render->DrawScreenRectangle(cx, y + pad - 2.f, fieldW, line, _Entry.Selected ? 0x3d7be0ff : 0xffffffff, 1);
    _Render->DrawScreenRectangle(cx, y + pad - 2.f, fieldW, line, 0x808080ff, 0);
    const std::string shown = _Entry.Selected ? _Entry.Text : _Entry.Text + "|";
    _Render->DrawScreenText(cx + 4.f, y + pad, shown.c_str(), _Entry.Selected ? 0xffffffff : 0x000000ff);
    cx += fieldW;
    if (!hint.empty()) _Render->DrawScreenText(cx, y + pad, hint.c_str(), 0x505050ff);
    if (!_Entry.Message.empty()) _Render->DrawScreenText(x + pad, y + pad + line, _Entry.Message.c_str(), 0xa02020ff);
  }

  void Paint()
  {
    QORViewer* viewer = _Driver->GetViewer();
    if (!viewer || !viewer->GetMain3DViewpoint()) return;
    const int w = viewer->GetSupport().GetWidth(), h = viewer->GetSupport().GetHeight();
    if (!_Render || _Render->GetWidth() != w || _Render->GetHeight() != h)
    {
      _Render.reset(new QORRasterRender(viewer->GetMain3DViewpoint(), w, h));
      if (_Picture) SDL_FreeSurface(_Picture);
      _Picture = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    }
    if (!_Picture) return;
    _Render->SetMillimetresPerPixel(viewer->GetMMInSupportUnit());
    _Render->BeginFrame();
    viewer->Draw(*_Render);
    // Screen texts are placed by their top-left corner: the status line sits a line's height above the bottom.
    QORCharacterFont* font = _Render->GetFont();
    const float line = font ? font->GetPixelHeight() : 13.f;
    if (!_Status.empty()) _Render->DrawScreenText(8.f, static_cast<float>(h) - line - 6.f, _Status.c_str(), 0x303030ff);
    if (_Entry.Open) PaintEntry(w, h);
    _Render->Flush();

    SDL_LockSurface(_Picture);
    for (int y = 0; y < h; ++y)
    {
      Uint32* row = reinterpret_cast<Uint32*>(static_cast<unsigned char*>(_Picture->pixels) + y * _Picture->pitch);
      for (int x = 0; x < w; ++x)
      {
        unsigned int rgba = _Render->GetPixel(x, y);
        row[x] = 0xff000000u | (rgba >> 8);
      }
    }
    SDL_UnlockSurface(_Picture);
    SDL_Surface* screen = SDL_GetWindowSurface(_Window);
    if (screen)
    {
      SDL_BlitSurface(_Picture, nullptr, screen, nullptr);
      SDL_UpdateWindowSurface(_Window);
    }
    _Dirty = false;
  }

  // Where each handle is on screen now, for a person writing a scenario and for the tests that drive the window.
  void PrintHandles()
  {
    std::cout << "handles\n";
    for (const std::string& m : _Driver->GetManipulatorNames())
    {
      for (const std::string& h : _Driver->GetHandleNames(m))
      {
        float x = 0, y = 0;
        std::string error;
        if (_Driver->GetHandlePosition(m, h, x, y, error) == S_OK)
          std::cout << "handle " << m << "." << h << " " << static_cast<int>(std::lround(x)) << " "
                    << static_cast<int>(std::lround(y)) << "\n";
      }
    }
    // Where the world's origin is on screen, to the hundredth of a pixel: a fixed point of the model for the tests
    // that check how the view moves.
    QORViewer* viewer = _Driver->GetViewer();
    double px = 0, py = 0, depth = 0;
    if (viewer && viewer->GetMain3DViewpoint() &&
        viewer->GetMain3DViewpoint()->Project(QORMathPoint(0, 0, 0), viewer->GetSupport().GetWidth(),
                                              viewer->GetSupport().GetHeight(), px, py, depth) == S_OK)
    {
      char buf[64];
      std::snprintf(buf, sizeof(buf), "origin %.2f %.2f\n", px, py);
      std::cout << buf;
    }
    // The rows of an open context menu, at their centres.
    if (_Driver->GetOpenMenu())
    {
      for (const QORContextMenuPresenter::Row& row : _Driver->GetMouse().GetMenuPresenter().GetRows())
      {
        if (!row.Item || row.Separator) continue;
        std::cout << "menuitem " << row.Item->GetName().Std() << " "
                  << static_cast<int>(std::lround(row.X + row.Width / 2)) << " "
                  << static_cast<int>(std::lround(row.Y + row.Height / 2)) << "\n";
      }
    }
    std::cout.flush();
  }

  ViewerOptions _Options;
  QORScenarioRecorder _Recorder;
  std::string _Name;
  int _Width, _Height;
  std::unique_ptr<QORSessionDriver> _Driver;
  std::unique_ptr<QORRasterRender> _Render; // kept from frame to frame
  SDL_Window* _Window = nullptr;
  SDL_Surface* _Picture = nullptr;
  SDL_Cursor* _Cursors[CursorCount] = {nullptr, nullptr, nullptr, nullptr};
  Cursor _Cursor = Arrow;
  std::string _Status;
  // The value entry while it is open.
  struct EntryBox
  {
    bool Open = false, Selected = false;
    float X = 0, Y = 0;         // the left and middle of the label it edits, in pixels
    float Below = 0, Above = 0; // the label's bottom and top
    std::string Name, Text, Hint, Message;
  } _Entry;
  std::string _TabTo; // the parameter a Tab in the entry moves to, opened after the step
  bool _Quit = false, _Dirty = true, _Panning = false, _Orbiting = false;
  bool _PressDelivered = false; // the left button's press went to the session, so its release goes too
  int _LastX = 0, _LastY = 0;
  int _WindowPictures = 0;
};
} // namespace

int main(int argc, char** argv)
{
  ViewerOptions options;
  for (int i = 1; i < argc; ++i)
  {
    if (!std::strcmp(argv[i], "--record") && i + 1 < argc) options.Record = argv[++i];
    else if (!std::strcmp(argv[i], "--out") && i + 1 < argc) options.Out = argv[++i];
    else if (!std::strcmp(argv[i], "--timeout") && i + 1 < argc)
    {
      // Up to a day: the loop counts milliseconds in 32 bits.
      char* end = nullptr;
      options.Timeout = std::strtod(argv[++i], &end);
      if (!end || *end != '\0' || !(options.Timeout >= 0 && options.Timeout <= 86400)) return Usage();
    }
    else if (!std::strcmp(argv[i], "--print-handles")) options.PrintHandles = true;
    else if (argv[i][0] == '-') return Usage();
    else if (options.Scenario.empty()) options.Scenario = argv[i];
    else return Usage();
  }
  // Each line as it is written, so that a program reading the viewer through a pipe sees it at once.
  std::cout << std::unitbuf;

  // A recording that cannot be written is said at once, before the session it would lose.
  if (!options.Record.empty())
  {
    const bool existed = std::filesystem::exists(options.Record);
    std::ofstream probe(options.Record.c_str(), std::ios::out | std::ios::app);
    const bool writable = probe.is_open() && !std::filesystem::is_directory(options.Record);
    probe.close();
    if (!existed && writable) std::filesystem::remove(options.Record);
    if (!writable)
    {
      std::cerr << "qor_viewer: cannot write the recording " << options.Record << "\n";
      return 2;
    }
  }

  json scenario = {{"name", "empty session"}, {"steps", json::array()}};
  if (!options.Scenario.empty())
  {
    std::string error;
    if (QORScenarioFile::Load(options.Scenario, scenario, error) != S_OK)
    {
      std::cerr << "qor_viewer: " << error << "\n";
      return 2;
    }
  }
  // Without a display the windowing library would fall back to an offscreen driver and run a window nobody can
  // see until it is killed; an offscreen or dummy driver asked for by name is the caller's choice.
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  const bool chosen = asked && *asked;
  const char* noDisplay =
    "qor_viewer: no display to open a window on (set DISPLAY, or play the scenario with qor_player)\n";
  auto named = [](const char* variable) {
    const char* v = std::getenv(variable);
    return v && *v;
  };
  if (!chosen && !named("DISPLAY") && !named("WAYLAND_DISPLAY"))
  {
    std::cerr << noDisplay;
    return 2;
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0)
  {
    std::cerr << "qor_viewer: cannot start the video system: " << SDL_GetError() << "\n";
    return 2;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!chosen && (!driver || !std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy")))
  {
    std::cerr << noDisplay;
    SDL_Quit();
    return 2;
  }
  int status;
  {
    int width = 800, height = 600;
    QORScenarioFile::GetWindowSize(scenario, width, height);
    const std::string title = QORScenarioFile::GetName(scenario, "session");
    QORViewerApp app(options, std::move(scenario), title, width, height);
    status = app.Run();
  }
  SDL_Quit();
  return status;
}
