// The interactive viewer: a window on the reference host in which a person hovers, drags, double-clicks,
// right-clicks and types values, and which can record the session as a scenario the player replays.
//
//   qor_viewer [scenario.json] [--record out.json] [--out DIR] [--print-handles] [--timeout SECONDS]
//
// Every input is handed to the session driver the player's steps also end in, and recorded as the scenario step
// that makes the same calls, so a replay goes down exactly the same road.
//
// Mouse: left drags a handle, double-click edits a value, right-click opens the context menu (a click chooses an
// item, a click elsewhere closes it), middle drags pan, the wheel zooms. Keys: arrows orbit, + and - zoom,
// p switches perspective and parallel, s writes a snapshot (with --out), h prints where the handles are,
// Escape closes a menu or ends a drag, q quits.

#include "QORScenarioFile.h"
#include "QORScenarioFormat.h"
#include "QORScenarioRecorder.h"
#include "QORScenarioScript.h"
#include "QORSessionDriver.h"
#include "dialogs/QORDialogs.h"
#include "interaction/QORContextMenuPresenter.h"
#include "interaction/QORMouseController.h"
#include "knowledge/QORKnowledge.h"
#include "session/QORSession.h"
#include "visu/QORRasterRender.h"
#include "visu/QORViewer.h"

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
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
  std::cerr << "usage: qor_viewer [scenario.json] [--record out.json] [--out DIR] [--print-handles] [--timeout SECONDS]\n";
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

// The window, the picture it shows and the session behind it.
class QORViewerApp
{
public:
  // The scenario is taken by the recorder, which keeps its steps as the start of the recording.
  QORViewerApp(const ViewerOptions& options, json scenario, const std::string& name, int width, int height)
    : _Options(options), _Recorder(std::move(scenario)), _Name(name), _Width(width), _Height(height),
      _Window(nullptr), _Picture(nullptr), _Quit(false), _Dirty(true), _Panning(false), _LastPanX(0), _LastPanY(0)
  {
  }

  ~QORViewerApp()
  {
    _Render.reset();
    _Driver.reset();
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
    _Driver->SetReceivedListener([this](const QORScenarioReceived& r) {
      _Status = r.Manipulator + ": " + r.Kind.substr(r.Kind.rfind('_') + 1) + " " + std::to_string(r.Mode);
      for (auto it = r.Values.begin(); it != r.Values.end(); ++it)
        if (it.value().is_number()) _Status += "  " + it.key() + " " + std::to_string(it.value().get<double>());
    });

    std::string error;
    {
      QORScenarioScript script(*_Driver);
      if (script.Run(_Recorder.GetScenario(), error) != S_OK)
      {
        std::cerr << "qor_viewer: " << error << "\n";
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
        Input([&](std::string&) { _Driver->AdvanceClock(seconds); return S_OK; }, Steps::Clock(seconds));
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
  // One live input: a step of the session (numbered, followed by the host's idle point), recorded once it has
  // run, so that a value typed during it is recorded before it.
  template <class Action> void Input(Action action, const json& recorded)
  {
    std::string error;
    _Driver->BeginStep();
    if (action(error) != S_OK) std::cerr << "qor_viewer: " << recorded.dump() << ": " << error << "\n";
    _Driver->EndStep();
    _Recorder.Add(recorded);
    _Dirty = true;
  }

  void MouseInput(QORMouseAction action, int x, int y)
  {
    const int mods = Modifiers();
    Input([&](std::string&) { _Driver->Mouse(action, static_cast<float>(x), static_cast<float>(y), mods); return S_OK; },
          Steps::Mouse(action, x, y, mods));
  }

  void CameraInput(const QORCameraChange& change, const json& recorded)
  {
    Input([&](std::string& error) { return _Driver->ChangeCamera(change, error); }, recorded);
  }

  void Zoom(double factor)
  {
    QORCameraChange c;
    c.Zoom = factor;
    CameraInput(c, Steps::Zoom(factor));
  }

  void Orbit(int yaw, int pitch)
  {
    QORCameraChange c;
    c.Orbit = std::make_pair(static_cast<double>(yaw), static_cast<double>(pitch));
    CameraInput(c, Steps::Orbit(yaw, pitch));
  }

  void CloseMenu()
  {
    Input([&](std::string&) { _Driver->CloseMenu(); return S_OK; }, Steps::MenuClose());
  }

  void CancelDrag()
  {
    Input([&](std::string&) { _Driver->Mouse(QORMouseAction::Cancel, 0, 0); return S_OK; },
          Steps::Mouse(QORMouseAction::Cancel, 0, 0, 0));
  }

  void HandleEvent(const SDL_Event& e)
  {
    switch (e.type)
    {
    case SDL_QUIT: _Quit = true; break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
      {
        QORCameraChange c;
        c.Width = e.window.data1;
        c.Height = e.window.data2;
        CameraInput(c, Steps::WindowSize(e.window.data1, e.window.data2));
      }
      else if (e.window.event == SDL_WINDOWEVENT_LEAVE && _Driver->IsDragging()) CancelDrag();
      _Dirty = true;
      break;
    case SDL_MOUSEMOTION:
      if (_Panning)
      {
        const int dx = e.motion.x - _LastPanX, dy = e.motion.y - _LastPanY;
        QORCameraChange c;
        c.Pan = std::make_pair(static_cast<double>(dx), static_cast<double>(dy));
        CameraInput(c, Steps::Pan(dx, dy));
        _LastPanX = e.motion.x;
        _LastPanY = e.motion.y;
      }
      else MouseInput(QORMouseAction::Move, e.motion.x, e.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button == SDL_BUTTON_LEFT)
      {
        if (_Driver->GetOpenMenu())
        {
          // Recorded by the item's name, which is what a scenario writer reads and what survives a change of
          // the menu's layout; a click beside the items closes the menu.
          QORDialog* item = _Driver->GetMouse().GetMenuPresenter().ItemAt(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
          if (item && item->IsAKindOf("QORDlgPushItem") && item->GetSensitivity() != QORDialog::Inactive)
          {
            const std::string name = item->GetName().Std();
            Input([&](std::string&) { _Driver->ChooseMenuItem(name); return S_OK; }, Steps::MenuChoose(name));
          }
          else CloseMenu();
          _SwallowRelease = true;
        }
        else if (e.button.clicks >= 2)
        {
          MouseInput(QORMouseAction::DoubleClick, e.button.x, e.button.y);
          _SwallowRelease = true;
        }
        else MouseInput(QORMouseAction::Press, e.button.x, e.button.y);
      }
      else if (e.button.button == SDL_BUTTON_RIGHT)
      {
        if (_Driver->GetOpenMenu()) CloseMenu();
        MouseInput(QORMouseAction::RightClick, e.button.x, e.button.y);
      }
      else if (e.button.button == SDL_BUTTON_MIDDLE)
      {
        _Panning = true;
        _LastPanX = e.button.x;
        _LastPanY = e.button.y;
      }
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.button == SDL_BUTTON_LEFT)
      {
        if (_SwallowRelease) _SwallowRelease = false;
        else MouseInput(QORMouseAction::Release, e.button.x, e.button.y);
      }
      else if (e.button.button == SDL_BUTTON_MIDDLE) _Panning = false;
      break;
    case SDL_MOUSEWHEEL:
      if (e.wheel.y != 0) Zoom(e.wheel.y > 0 ? 1.1 : 1.0 / 1.1);
      break;
    case SDL_KEYDOWN: HandleKey(e.key.keysym.sym); break;
    default: break;
    }
  }

  void HandleKey(SDL_Keycode key)
  {
    switch (key)
    {
    case SDLK_q: _Quit = true; break;
    case SDLK_ESCAPE:
      if (_Driver->GetOpenMenu()) CloseMenu();
      else if (_Driver->IsDragging()) CancelDrag();
      break;
    case SDLK_LEFT: Orbit(-5, 0); break;
    case SDLK_RIGHT: Orbit(5, 0); break;
    case SDLK_UP: Orbit(0, 5); break;
    case SDLK_DOWN: Orbit(0, -5); break;
    case SDLK_PLUS:
    case SDLK_EQUALS:
    case SDLK_KP_PLUS: Zoom(1.1); break;
    case SDLK_MINUS:
    case SDLK_KP_MINUS: Zoom(1.0 / 1.1); break;
    case SDLK_p:
    {
      QORViewer* viewer = _Driver->GetViewer();
      const unsigned char perspective =
        viewer && viewer->GetMain3DViewpoint()->GetProjectionType() == QOR3DViewpoint::Perspective ? 0 : 1;
      QORCameraChange c;
      c.Perspective = perspective;
      CameraInput(c, Steps::Projection(perspective));
      break;
    }
    case SDLK_s:
      Input([&](std::string& error) { return _Driver->Snapshot("", error); }, Steps::Snapshot());
      break;
    case SDLK_h: PrintHandles(); break;
    default: break;
    }
  }

  // The value entry: a small prompt over the view, read from the keyboard until Enter (accept) or Escape.
  bool AskValue(QORKnowledgeParm& parm, double& value)
  {
    std::string typed;
    std::string error;
    bool done = false, ok = false;
    SDL_StartTextInput();
    while (!done && !_Quit)
    {
      _Prompt = parm.GetParmName().Std() + " = " + typed + "_   (Enter to accept, Escape to cancel)";
      if (!error.empty()) _Prompt += "   " + error;
      Paint();
      SDL_Event e;
      if (!SDL_WaitEventTimeout(&e, 50)) continue;
      if (e.type == SDL_QUIT) _Quit = true;
      else if (e.type == SDL_TEXTINPUT) typed += e.text.text;
      else if (e.type == SDL_KEYDOWN)
      {
        if (e.key.keysym.sym == SDLK_ESCAPE) done = true;
        else if (e.key.keysym.sym == SDLK_BACKSPACE && !typed.empty()) typed.pop_back();
        else if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER)
        {
          char* end = nullptr;
          double v = std::strtod(typed.c_str(), &end);
          if (!typed.empty() && end && *end == '\0' && std::isfinite(v))
          {
            value = v;
            ok = done = true;
          }
          else error = "not a number";
        }
      }
    }
    SDL_StopTextInput();
    _Prompt.clear();
    // Recorded ahead of the step that opened the entry (that step is recorded when it has run).
    _Recorder.Add(ok ? Steps::Entry(value) : Steps::EntryCancel());
    return ok;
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
    if (!_Status.empty()) _Render->DrawScreenText(8.f, static_cast<float>(h - 10), _Status.c_str(), 0x303030ff);
    if (!_Prompt.empty())
    {
      _Render->DrawScreenRectangle(8.f, 8.f, static_cast<float>(w - 16), 28.f, 0xfffff0e8, 1);
      _Render->DrawScreenRectangle(8.f, 8.f, static_cast<float>(w - 16), 28.f, 0x404040ff, 0);
      _Render->DrawScreenText(16.f, 27.f, _Prompt.c_str(), 0x000000ff);
    }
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
    // The rows of an open context menu, at their centres.
    if (_Driver->GetOpenMenu())
    {
      for (const QORContextMenuPresenter::Row& row : _Driver->GetMouse().GetMenuPresenter().GetRows())
      {
        if (!row.Item || row.Separator) continue;
        std::cout << "menuitem " << row.Item->GetName().Std() << " " << static_cast<int>(std::lround(row.X + row.Width / 2))
                  << " " << static_cast<int>(std::lround(row.Y + row.Height / 2)) << "\n";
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
  SDL_Window* _Window;
  SDL_Surface* _Picture;
  std::string _Status, _Prompt;
  bool _Quit, _Dirty, _Panning;
  bool _SwallowRelease = false;
  int _LastPanX, _LastPanY;
};
} // namespace

int main(int argc, char** argv)
{
  ViewerOptions options;
  for (int i = 1; i < argc; ++i)
  {
    if (!std::strcmp(argv[i], "--record") && i + 1 < argc) options.Record = argv[++i];
    else if (!std::strcmp(argv[i], "--out") && i + 1 < argc) options.Out = argv[++i];
    else if (!std::strcmp(argv[i], "--timeout") && i + 1 < argc) options.Timeout = std::atof(argv[++i]);
    else if (!std::strcmp(argv[i], "--print-handles")) options.PrintHandles = true;
    else if (argv[i][0] == '-') return Usage();
    else if (options.Scenario.empty()) options.Scenario = argv[i];
    else return Usage();
  }
  if (!std::getenv("QOR_RESOURCES")) QORResources::SetFolder(QOR_RESOURCE_DIR);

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
  if (SDL_Init(SDL_INIT_VIDEO) != 0)
  {
    std::cerr << "qor_viewer: cannot start the video system: " << SDL_GetError() << "\n";
    return 2;
  }
  int status;
  {
    int width = 800, height = 600;
    QORScenarioFile::GetWindowSize(scenario, width, height);
    auto name = scenario.find("name");
    const std::string title = name != scenario.end() && name->is_string() ? name->get<std::string>() : "session";
    QORViewerApp app(options, std::move(scenario), title, width, height);
    status = app.Run();
  }
  SDL_Quit();
  return status;
}
