// The interactive viewer: a window on the reference host in which a person hovers, drags, double-clicks,
// right-clicks and types values, and which can record the session as a scenario the player replays.
//
//   qor_viewer [scenario.json] [--record out.json] [--out DIR] [--print-handles] [--timeout SECONDS]
//
// Every input becomes a scenario step that is executed through the same engine the player uses and recorded
// as it was executed, so a replay goes down exactly the same road.
//
// Mouse: left drags a handle, double-click edits a value, right-click opens the context menu (a click chooses an
// item, a click elsewhere closes it), middle drags pan, the wheel zooms. Keys: arrows orbit, + and - zoom,
// p switches perspective and parallel, s writes a snapshot (with --out), h prints where the handles are,
// Escape closes a menu or ends a drag, q quits.

#include "QORScenarioHost.h"
#include "QORScenarioRecorder.h"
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

json MouseStep(const char* action, int x, int y, int mods)
{
  json s = {{"do", "mouse"}, {"action", action}, {"x", x}, {"y", y}};
  if (mods) s["modifiers"] = mods;
  return s;
}

// The window, the picture it shows and the session behind it.
class QORViewerApp
{
public:
  QORViewerApp(const ViewerOptions& options, const json& scenario)
    : _Options(options), _Scenario(scenario), _Recorder(scenario), _Window(nullptr), _Picture(nullptr),
      _Quit(false), _Dirty(true), _Panning(false), _LastPanX(0), _LastPanY(0)
  {
  }

  ~QORViewerApp()
  {
    _Render.reset();
    _Host.reset();
    if (_Picture) SDL_FreeSurface(_Picture);
    if (_Window) SDL_DestroyWindow(_Window);
  }

  int Run()
  {
    int width = 800, height = 600;
    QORScenarioHost::GetWindowSize(_Scenario, width, height);
    QORScenarioOptions hostOptions;
    hostOptions.OutDir = _Options.Out;
    hostOptions.Echo = &std::cout;
    hostOptions.WriteFrames = _Options.Out.empty() ? 0 : 1;
    _Host.reset(new QORScenarioHost(hostOptions, width, height));
    _Host->SetReceivedListener([this](const QORScenarioReceived& r) {
      _Status = r.Manipulator + ": " + r.Kind.substr(r.Kind.rfind('_') + 1) + " " + std::to_string(r.Mode);
      for (auto it = r.Values.begin(); it != r.Values.end(); ++it)
        if (it.value().is_number()) _Status += "  " + it.key() + " " + std::to_string(it.value().get<double>());
    });

    std::string error;
    if (_Host->Run(_Scenario, error) != S_OK)
    {
      std::cerr << "qor_viewer: " << error << "\n";
      return 2;
    }
    // The person types the values now; what they type is recorded as the scripted entry a replay needs.
    _Host->SetEntryProvider([this](QORKnowledgeParm& parm, double& value) { return AskValue(parm, value); });

    std::string title = "QOR Surfacic Manipulators viewer - " + _Scenario.value("name", std::string("session"));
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
      QORViewer* viewer = _Host->GetViewer();
      QORVizViewer* viz = viewer ? viewer->GetVizViewer() : nullptr;
      if (viz && viz->GetAnimationCount() > 0 && now > last)
      {
        Execute({{"do", "clock"}, {"advance", (now - last) / 1000.0}});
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
  // Runs a step through the engine and records it once it has run, so that a value typed during the step is
  // recorded before it.
  void Execute(const json& step)
  {
    std::string error;
    if (_Host->Execute(step, error) != S_OK) std::cerr << "qor_viewer: " << step.dump() << ": " << error << "\n";
    _Recorder.Add(step);
    _Dirty = true;
  }

  void HandleEvent(const SDL_Event& e)
  {
    QORMouseController& mouse = _Host->GetMouse();
    switch (e.type)
    {
    case SDL_QUIT: _Quit = true; break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        Execute({{"do", "camera"}, {"width", e.window.data1}, {"height", e.window.data2}});
      else if (e.window.event == SDL_WINDOWEVENT_LEAVE && mouse.GetDragged())
        Execute({{"do", "mouse"}, {"action", "cancel"}});
      _Dirty = true;
      break;
    case SDL_MOUSEMOTION:
      if (_Panning)
      {
        Execute({{"do", "camera"}, {"pan", {e.motion.x - _LastPanX, e.motion.y - _LastPanY}}});
        _LastPanX = e.motion.x;
        _LastPanY = e.motion.y;
      }
      else Execute(MouseStep("move", e.motion.x, e.motion.y, Modifiers()));
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button == SDL_BUTTON_LEFT)
      {
        if (mouse.GetOpenMenu())
        {
          // Recorded by the item's name, which is what a scenario writer reads and what survives a change of
          // the menu's layout; a click beside the items closes the menu.
          QORDialog* item = mouse.GetMenuPresenter().ItemAt(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
          if (item && item->IsAKindOf("QORDlgPushItem") && item->GetSensitivity() != QORDialog::Inactive)
            Execute({{"do", "menu"}, {"choose", item->GetName().Std()}});
          else Execute({{"do", "menu"}, {"close", true}});
          _SwallowRelease = true;
        }
        else if (e.button.clicks >= 2)
        {
          Execute(MouseStep("double-click", e.button.x, e.button.y, Modifiers()));
          _SwallowRelease = true;
        }
        else Execute(MouseStep("press", e.button.x, e.button.y, Modifiers()));
      }
      else if (e.button.button == SDL_BUTTON_RIGHT)
      {
        if (mouse.GetOpenMenu()) Execute({{"do", "menu"}, {"close", true}});
        Execute(MouseStep("right-click", e.button.x, e.button.y, Modifiers()));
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
        else Execute(MouseStep("release", e.button.x, e.button.y, Modifiers()));
      }
      else if (e.button.button == SDL_BUTTON_MIDDLE) _Panning = false;
      break;
    case SDL_MOUSEWHEEL:
      if (e.wheel.y != 0) Execute({{"do", "camera"}, {"zoom", e.wheel.y > 0 ? 1.1 : 1.0 / 1.1}});
      break;
    case SDL_KEYDOWN: HandleKey(e.key.keysym.sym); break;
    default: break;
    }
  }

  void HandleKey(SDL_Keycode key)
  {
    QORMouseController& mouse = _Host->GetMouse();
    switch (key)
    {
    case SDLK_q: _Quit = true; break;
    case SDLK_ESCAPE:
      if (mouse.GetOpenMenu()) Execute({{"do", "menu"}, {"close", true}});
      else if (mouse.GetDragged()) Execute({{"do", "mouse"}, {"action", "cancel"}});
      break;
    case SDLK_LEFT: Execute({{"do", "camera"}, {"orbit", {-5, 0}}}); break;
    case SDLK_RIGHT: Execute({{"do", "camera"}, {"orbit", {5, 0}}}); break;
    case SDLK_UP: Execute({{"do", "camera"}, {"orbit", {0, 5}}}); break;
    case SDLK_DOWN: Execute({{"do", "camera"}, {"orbit", {0, -5}}}); break;
    case SDLK_PLUS:
    case SDLK_EQUALS:
    case SDLK_KP_PLUS: Execute({{"do", "camera"}, {"zoom", 1.1}}); break;
    case SDLK_MINUS:
    case SDLK_KP_MINUS: Execute({{"do", "camera"}, {"zoom", 1.0 / 1.1}}); break;
    case SDLK_p:
    {
      QORViewer* viewer = _Host->GetViewer();
      bool persp = viewer && viewer->GetMain3DViewpoint()->GetProjectionType() == QOR3DViewpoint::Perspective;
      Execute({{"do", "camera"}, {"projection", persp ? "parallel" : "perspective"}});
      break;
    }
    case SDLK_s: Execute({{"do", "snapshot"}}); break;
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
    if (ok) _Recorder.Add({{"do", "entry"}, {"value", value}});
    else _Recorder.Add({{"do", "entry"}, {"cancel", true}});
    return ok;
  }

  void Paint()
  {
    QORViewer* viewer = _Host->GetViewer();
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
    for (const std::string& m : _Host->GetManipulatorNames())
    {
      for (const std::string& h : _Host->GetHandleNames(m))
      {
        float x = 0, y = 0;
        std::string error;
        if (_Host->GetHandlePosition(m, h, x, y, error) == S_OK)
          std::cout << "handle " << m << "." << h << " " << static_cast<int>(std::lround(x)) << " "
                    << static_cast<int>(std::lround(y)) << "\n";
      }
    }
    // The rows of an open context menu, at their centres.
    if (_Host->GetMouse().GetOpenMenu())
    {
      for (const QORContextMenuPresenter::Row& row : _Host->GetMouse().GetMenuPresenter().GetRows())
      {
        if (!row.Item || row.Separator) continue;
        std::cout << "menuitem " << row.Item->GetName().Std() << " " << static_cast<int>(std::lround(row.X + row.Width / 2))
                  << " " << static_cast<int>(std::lround(row.Y + row.Height / 2)) << "\n";
      }
    }
    std::cout.flush();
  }

  ViewerOptions _Options;
  json _Scenario;
  QORScenarioRecorder _Recorder;
  std::unique_ptr<QORScenarioHost> _Host;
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

  json scenario = {{"name", "empty session"}, {"steps", json::array()}};
  if (!options.Scenario.empty())
  {
    std::string error;
    if (QORScenarioHost::LoadFile(options.Scenario, scenario, error) != S_OK)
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
    QORViewerApp app(options, scenario);
    status = app.Run();
  }
  SDL_Quit();
  return status;
}
