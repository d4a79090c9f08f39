// The module life cycle as a host lives it: load the example design-command module (which brings the plug-in
// in), use it through the host's mouse, end its command, unload it (the plug-in goes with it), load it again.
// This program links the host only, so that nothing but the loader keeps the plug-in in the process.

#include "QORExampleDesignModule.h"

#include "commands/QORCommand.h"
#include "interaction/QORMouseController.h"
#include "knowledge/QORKnowledge.h"
#include "modules/QORModuleLoader.h"
#include "session/QORSession.h"
#include "visu/QORViewer.h"
#include "visu/QORViewpoint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace
{
const char* const Module = "QORExampleDesignModule";
const char* const PlugIn = "libQORSurfacicManipulators.so.1";

// Whether a shared library is in the process, without loading it.
bool IsInProcess(const std::string& soname)
{
  void* handle = dlopen(soname.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!handle) return false;
  dlclose(handle);
  return true;
}

template <class F>
F Entry(const QORModuleLoader& loader, const char* symbol)
{
  return reinterpret_cast<F>(loader.GetSymbol(Module, symbol));
}

class QORModuleLifeCycle : public ::testing::Test
{
protected:
  static constexpr int Width = 800;
  static constexpr int Height = 600;

  void SetUp() override
  {
    _Session.reset(new QORHostSession(Width, Height));
    // Looking down model Z, X to the right and Y up.
    QOR3DViewpoint* viewpoint = _Session->GetViewer()->GetMain3DViewpoint();
    viewpoint->SetProjectionType(QOR3DViewpoint::Parallel);
    viewpoint->SetCamera(QORMathPoint(0, 0, 200), QORMathVector(0, 0, -1), QORMathVector(0, 1, 0));
    viewpoint->SetParallelHalfHeight(50.0);
    viewpoint->SetTarget(QORMathPoint(0, 0, 0));
    _Loader.SetModulePath(QORString(std::string("/nonexistent:") + QOR_MODULE_DIR));
  }

  void TearDown() override
  {
    QORHostIdle::ProcessDelayedDestructions();
    _Session.reset();
  }

  bool ScreenOf(const QORMathPoint& p, float& x, float& y) const
  {
    double sx = 0, sy = 0, depth = 0;
    if (_Session->GetViewer()->GetMain3DViewpoint()->Project(p, Width, Height, sx, sy, depth) != S_OK) return false;
    x = static_cast<float>(sx);
    y = static_cast<float>(sy);
    return true;
  }

  // The pixel nearest to where p is drawn at which the mouse picks manip.
  bool PixelOf(QORMouseController& mouse, QOR3DManipulator* manip, const QORMathPoint& p, float& x, float& y) const
  {
    float cx = 0, cy = 0;
    if (!manip || !ScreenOf(p, cx, cy)) return false;
    for (int r = 0; r <= 30; r++)
      for (int dy = -r; dy <= r; dy++)
        for (int dx = -r; dx <= r; dx++)
        {
          if (std::abs(dx) != r && std::abs(dy) != r) continue;
          if (mouse.PickManipulator(cx + static_cast<float>(dx), cy + static_cast<float>(dy)) == manip)
          {
            x = cx + static_cast<float>(dx);
            y = cy + static_cast<float>(dy);
            return true;
          }
        }
    return false;
  }

  QORVizViewer* Viz() const { return _Session->GetViewer()->GetVizViewer(); }

  // One use of the module: its command made on two parameters, the rotator's handle dragged a quarter turn
  // through the mouse, its context menu opened and closed, the command ended. With settle, the host then
  // reaches its idle point and ticks, as it would before unloading anyway; without, the unload that follows
  // meets the ended highlight animations still held by the viewer.
  void UseModule(bool settle)
  {
    auto prototypes = Entry<QORExampleDesignPrototypeCountFn>(_Loader, "QORExampleDesign_PrototypeCount");
    auto start = Entry<QORExampleDesignStartFn>(_Loader, "QORExampleDesign_Start");
    auto handle = Entry<QORExampleDesignHandleFn>(_Loader, "QORExampleDesign_Handle");
    auto received = Entry<QORExampleDesignReceivedFn>(_Loader, "QORExampleDesign_Received");
    auto end = Entry<QORExampleDesignEndFn>(_Loader, "QORExampleDesign_End");
    ASSERT_TRUE(prototypes && start && handle && received && end);

    // Made by the plug-in's static initialisation, before any manipulator exists.
    EXPECT_EQ(prototypes(), 7);

    QORKnowledgeParm* angle = new QORKnowledgeParm("Angle", QORKnowledgeParm::Angle, 0.0);
    QORKnowledgeParm* length = new QORKnowledgeParm("Length", QORKnowledgeParm::Length, 20.0);
    QORCommand* command = start(angle, length);
    ASSERT_NE(command, nullptr);
    {
      QORMouseController mouse(_Session->GetViewer());
      float x = 0, y = 0, cx = 0, cy = 0;
      ASSERT_TRUE(PixelOf(mouse, handle(command, 0), QORMathPoint(30, 0, 0), x, y));
      ASSERT_TRUE(ScreenOf(QORMathPoint(0, 0, 0), cx, cy));
      // A quarter turn of the grabbed point about the axis (seen end on: screen y grows downwards).
      const float dx = x - cx, dy = y - cy;
      mouse.MoveTo(x, y);
      mouse.Press(x, y);
      mouse.MoveTo(cx + (dx + dy) * 0.70710678f, cy + (dy - dx) * 0.70710678f);
      mouse.MoveTo(cx + dy, cy - dx);
      mouse.Release(cx + dy, cy - dx);
      EXPECT_GE(received(command), 3); // begin, at least one change, end
      EXPECT_NEAR(angle->ValueAsDouble(), 90.0, 1e-6);

      // The context menu is built in the plug-in's shared statics.
      ASSERT_TRUE(PixelOf(mouse, handle(command, 0), QORMathPoint(0, 30, 0), x, y));
      mouse.RightClick(x, y);
      EXPECT_NE(mouse.GetOpenMenu(), nullptr);
      mouse.CloseMenu();
    }
    end(command);
    if (settle)
    {
      QORHostIdle::ProcessDelayedDestructions();
      Viz()->AdvanceClock(0.0);
    }
    angle->Release();
    length->Release();
  }

  std::unique_ptr<QORHostSession> _Session;
  QORModuleLoader _Loader;
};

TEST_F(QORModuleLifeCycle, LoadUseUnloadAndLoadAgain)
{
  ASSERT_FALSE(IsInProcess(PlugIn));
  for (int round = 0; round < 2; round++)
  {
    SCOPED_TRACE("round " + std::to_string(round + 1));
    ASSERT_EQ(_Loader.Load(Module), S_OK) << _Loader.GetLastError().CastToCharPtr();
    EXPECT_TRUE(_Loader.IsLoaded(Module));
    EXPECT_TRUE(_Loader.GetLastError().IsNull());
    EXPECT_NE(_Loader.GetLoadedPath(Module).Std().find(QOR_MODULE_DIR), std::string::npos);
    EXPECT_EQ(_Loader.Load(Module), S_OK); // already loaded: the same module
    EXPECT_TRUE(IsInProcess(PlugIn));

    // The first round lets the host settle before unloading, the second unloads at once.
    UseModule(round == 0);
    if (round == 1)
    {
      EXPECT_GT(Viz()->GetAnimationCount(), 0);
    }

    ASSERT_EQ(_Loader.Unload(Module), S_OK) << _Loader.GetLastError().CastToCharPtr();
    EXPECT_FALSE(_Loader.IsLoaded(Module));
    // Gone from the process with its statics: nothing else held the plug-in.
    EXPECT_FALSE(IsInProcess(PlugIn));
  }
  EXPECT_EQ(_Loader.Unload(Module), E_FAIL);
  EXPECT_NE(_Loader.GetLastError().Std().find("is not loaded"), std::string::npos);
}

// A hover starts a highlight animation (the plug-in's) that the viewer holds. While its manipulator lives the
// module is refused; once the command ends it goes at once, with no idle point or tick in between, and the
// session torn down afterwards finds nothing of it.
TEST_F(QORModuleLifeCycle, UnloadsRightAfterAHoverAndRefusesWhileTheHoverIsHeld)
{
  ASSERT_EQ(_Loader.Load(Module), S_OK) << _Loader.GetLastError().CastToCharPtr();
  auto start = Entry<QORExampleDesignStartFn>(_Loader, "QORExampleDesign_Start");
  auto handle = Entry<QORExampleDesignHandleFn>(_Loader, "QORExampleDesign_Handle");
  auto end = Entry<QORExampleDesignEndFn>(_Loader, "QORExampleDesign_End");
  ASSERT_TRUE(start && handle && end);
  QORKnowledgeParm* angle = new QORKnowledgeParm("Angle", QORKnowledgeParm::Angle, 0.0);
  QORKnowledgeParm* length = new QORKnowledgeParm("Length", QORKnowledgeParm::Length, 20.0);
  QORCommand* command = start(angle, length);
  ASSERT_NE(command, nullptr);
  {
    QORMouseController mouse(_Session->GetViewer());
    float x = 0, y = 0;
    ASSERT_TRUE(PixelOf(mouse, handle(command, 0), QORMathPoint(30, 0, 0), x, y));
    mouse.MoveTo(x, y);
    ASSERT_EQ(mouse.GetHovered(), handle(command, 0));
    ASSERT_GT(Viz()->GetAnimationCount(), 0);

    EXPECT_EQ(_Loader.Unload(Module), E_FAIL);
    EXPECT_NE(_Loader.GetLastError().Std().find("is still in use"), std::string::npos)
      << _Loader.GetLastError().CastToCharPtr();
    EXPECT_TRUE(_Loader.IsLoaded(Module));
    EXPECT_TRUE(IsInProcess(PlugIn));
    // Still usable after the refusal.
    EXPECT_NE(handle(command, 1), nullptr);
    mouse.MoveTo(1.f, 1.f);
  }
  end(command);
  angle->Release();
  length->Release();
  EXPECT_GT(QORHostIdle::PendingDestructions() + Viz()->GetAnimationCount(), 0);

  ASSERT_EQ(_Loader.Unload(Module), S_OK) << _Loader.GetLastError().CastToCharPtr();
  EXPECT_EQ(QORHostIdle::PendingDestructions(), 0);
  EXPECT_EQ(Viz()->GetAnimationCount(), 0);
  EXPECT_FALSE(IsInProcess(PlugIn));
  // What is left of the session still ticks and goes without the module's code.
  Viz()->AdvanceClock(1.0);
  _Session.reset();
}

// The loader's own end unloads only what nothing holds: a module with a highlight still running stays in the
// process rather than being closed under the viewer.
TEST_F(QORModuleLifeCycle, LoaderEndLeavesAModuleInUseInTheProcess)
{
  std::unique_ptr<QORModuleLoader> loader(new QORModuleLoader);
  loader->SetModulePath(QORString(QOR_MODULE_DIR));
  ASSERT_EQ(loader->Load(Module), S_OK) << loader->GetLastError().CastToCharPtr();
  auto start = reinterpret_cast<QORExampleDesignStartFn>(loader->GetSymbol(Module, "QORExampleDesign_Start"));
  auto handle = reinterpret_cast<QORExampleDesignHandleFn>(loader->GetSymbol(Module, "QORExampleDesign_Handle"));
  auto end = reinterpret_cast<QORExampleDesignEndFn>(loader->GetSymbol(Module, "QORExampleDesign_End"));
  ASSERT_TRUE(start && handle && end);
  QORKnowledgeParm* angle = new QORKnowledgeParm("Angle", QORKnowledgeParm::Angle, 0.0);
  QORKnowledgeParm* length = new QORKnowledgeParm("Length", QORKnowledgeParm::Length, 20.0);
  QORCommand* command = start(angle, length);
  ASSERT_NE(command, nullptr);
  {
    QORMouseController mouse(_Session->GetViewer());
    float x = 0, y = 0;
    ASSERT_TRUE(PixelOf(mouse, handle(command, 0), QORMathPoint(30, 0, 0), x, y));
    mouse.MoveTo(x, y);
    ASSERT_GT(Viz()->GetAnimationCount(), 0);
    loader.reset();
    EXPECT_TRUE(IsInProcess(PlugIn));
    // The host ends the hover and the command afterwards, with the code still there.
    mouse.MoveTo(1.f, 1.f);
  }
  end(command);
  angle->Release();
  length->Release();
  _Session.reset();
  // The reference the loader left, closed by hand so that the tests after this one start without the plug-in.
  const std::string module = std::string(QOR_MODULE_DIR) + "/lib" + Module + ".so";
  void* left = dlopen(module.c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(left, nullptr);
  dlclose(left);
  dlclose(left);
  EXPECT_FALSE(IsInProcess(PlugIn));
}

// The plug-in carries the marker under its own name: a host can load it directly, as any module.
TEST(QORModuleLoader, LoadsThePlugInItselfByItsMarker)
{
  ASSERT_FALSE(IsInProcess(PlugIn));
  QORModuleLoader loader;
  loader.SetModulePath(QORString(QOR_LIBRARY_DIR));
  ASSERT_EQ(loader.Load("QORSurfacicManipulators"), S_OK) << loader.GetLastError().CastToCharPtr();
  EXPECT_TRUE(IsInProcess(PlugIn));
  EXPECT_NE(loader.GetSymbol("QORSurfacicManipulators", "FENWORTH_ZUB2_INTERNAL_QORSurfacicManipulators"), nullptr);
  EXPECT_EQ(loader.Unload("QORSurfacicManipulators"), S_OK);
  EXPECT_FALSE(IsInProcess(PlugIn));
}

TEST(QORModuleLoader, RefusesWhatIsNotAModuleWithAClearError)
{
  char folder[] = "/tmp/qor_modules_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string notLibrary = std::string(folder) + "/libNotALibrary.so";
  std::ofstream(notLibrary) << "this is text, not a shared library\n";

  struct Case
  {
    const char* Name;
    std::string Path;
    const char* Expected;
  };
  const Case cases[] = {
    {"NoSuchModule", QOR_MODULE_DIR, "not found: no libNoSuchModule.so in the module path"},
    {"QORExampleDesignModule", "", "not found"},
    {"../lib/QORPlatform", QOR_LIBRARY_DIR, "is not valid"},
    {"", QOR_MODULE_DIR, "is not valid"},
    {nullptr, QOR_MODULE_DIR, "is not valid"},
    {"NotALibrary", folder, "is not a loadable shared library"},
    // A real shared library, yet no module: it lacks the marker.
    {"QORPlatform", QOR_LIBRARY_DIR, "does not export the marker function FENWORTH_ZUB2_INTERNAL_QORPlatform"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.Name ? c.Name : "(null)");
    QORModuleLoader loader;
    loader.SetModulePath(QORString(c.Path));
    EXPECT_EQ(loader.Load(c.Name), E_FAIL);
    EXPECT_FALSE(loader.IsLoaded(c.Name));
    EXPECT_NE(loader.GetLastError().Std().find(c.Expected), std::string::npos) << loader.GetLastError().CastToCharPtr();
    EXPECT_EQ(loader.GetSymbol(c.Name, "QORExampleDesign_Start"), nullptr);
  }
  std::remove(notLibrary.c_str());
  rmdir(folder);
}
} // namespace
