#include "modules/QORModuleLoader.h"

#include "animation/QORAnimation.h"
#include "commands/QORCommand.h"
#include "visu/QORViewer.h"

#include <algorithm>
#include <cstdlib>
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <typeinfo>

namespace
{
const char* const MarkerPrefix = "FENWORTH_ZUB2_INTERNAL_";

// Only a plain identifier: a name is never a path, so it cannot reach a file outside the module path.
bool IsValidName(const char* name)
{
  if (!name || !*name) return false;
  for (const char* c = name; *c; c++)
  {
    const bool ok = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') || *c == '_';
    if (!ok) return false;
  }
  return true;
}

bool IsRegularFile(const std::string& path)
{
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string LastDlError()
{
  const char* error = dlerror();
  return error ? error : "unknown error";
}

int AddObjectName(dl_phdr_info* info, size_t, void* names)
{
  if (info->dlpi_name && *info->dlpi_name) static_cast<std::vector<std::string>*>(names)->push_back(info->dlpi_name);
  return 0;
}

// The shared objects in the process, by the name the dynamic linker knows them under (the main program has none).
std::vector<std::string> ObjectsInProcess()
{
  std::vector<std::string> names;
  dl_iterate_phdr(AddObjectName, &names);
  return names;
}

// Whether the class of an object is defined in one of objects: its type information lives there, and so does its
// code (a class of the module's, or of a library that came in with it).
template <class T>
bool ClassIsIn(const T* object, const std::vector<std::string>& objects)
{
  Dl_info info;
  if (!object || dladdr(&typeid(*object), &info) == 0 || !info.dli_fname) return false;
  return std::find(objects.begin(), objects.end(), info.dli_fname) != objects.end();
}

// The commands of a tree whose class is defined in one of objects.
int CountCommandsIn(const QORCommand* command, const std::vector<std::string>& objects)
{
  if (!command) return 0;
  int count = ClassIsIn(command, objects) ? 1 : 0;
  for (int i = 0; i < command->GetChildrenCount(); i++) count += CountCommandsIn(command->GetChild(i), objects);
  return count;
}

bool IsLive(const QORVizViewer* viz)
{
  const std::vector<QORVizViewer*>& live = QORVizViewer::GetLiveViewers();
  return std::find(live.begin(), live.end(), viz) != live.end();
}
} // namespace

QORModuleLoader::QORModuleLoader()
{
  if (const char* env = std::getenv("QOR_MODULE_PATH")) _ModulePath = QORString(env);
}

QORModuleLoader::~QORModuleLoader()
{
  while (!_Modules.empty())
  {
    // A module still in use stays in the process until it ends: closing it would pull its code from under what
    // the host still holds.
    if (PrepareUnload(_Modules.back()).empty()) dlclose(_Modules.back().Handle);
    _Modules.pop_back();
  }
}

std::string QORModuleLoader::PrepareUnload(const Module& module) const
{
  if (QORHostIdle::IsDispatching())
    return "module " + module.Name + " cannot be unloaded while a notification is being dispatched";
  // Delayed destructions may end animations, dropping animations may queue destructions (their draw views).
  for (int round = 0; round < 16; round++)
  {
    int settled = QORHostIdle::ProcessDelayedDestructions();
    const std::vector<QORVizViewer*> viewers = QORVizViewer::GetLiveViewers();
    for (QORVizViewer* viz : viewers)
      if (IsLive(viz)) settled += viz->DropEndedAnimations();
    if (settled == 0) break;
  }
  int held = 0;
  for (const QORVizViewer* viz : QORVizViewer::GetLiveViewers())
  {
    for (const QORVisuAnimation* a : viz->GetAnimations())
      if (ClassIsIn(a, module.Brought)) held++;
    held += CountCommandsIn(viz, module.Brought);
  }
  if (held == 0) return std::string();
  return "module " + module.Name + " is still in use: the host holds " + std::to_string(held) +
         " of its animations or draw views (end what it made first)";
}

void QORModuleLoader::SetModulePath(const QORString& path) { _ModulePath = path; }

QORString QORModuleLoader::MarkerName(const char* name)
{
  return QORString(std::string(MarkerPrefix) + (name ? name : ""));
}

long QORModuleLoader::Fail(const std::string& message)
{
  _LastError = QORString(message);
  return E_FAIL;
}

const QORModuleLoader::Module* QORModuleLoader::Find(const char* name) const
{
  if (!name) return nullptr;
  for (const Module& m : _Modules)
    if (m.Name == name) return &m;
  return nullptr;
}

long QORModuleLoader::Load(const char* name)
{
  _LastError = QORString();
  if (!IsValidName(name))
    return Fail(std::string("module name \"") + (name ? name : "") +
                "\" is not valid: letters, digits and underscores only");
  if (Find(name)) return S_OK;

  // The first folder of the path that holds the file; an empty entry stands for no folder at all.
  const std::string file = std::string("lib") + name + ".so";
  std::string path;
  const std::string& folders = _ModulePath.Std();
  for (std::string::size_type start = 0; start <= folders.size();)
  {
    std::string::size_type end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    const std::string folder = folders.substr(start, end - start);
    start = end + 1;
    if (folder.empty()) continue;
    const std::string candidate = folder + (folder.back() == '/' ? "" : "/") + file;
    if (IsRegularFile(candidate))
    {
      path = candidate;
      break;
    }
  }
  if (path.empty())
    return Fail("module " + std::string(name) + " not found: no " + file + " in the module path \"" + folders + "\"");

  const std::vector<std::string> before = ObjectsInProcess();
  dlerror();
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle)
    return Fail("module " + std::string(name) + ": " + path + " is not a loadable shared library (" + LastDlError() +
                ")");

  const std::string marker = MarkerName(name).Std();
  dlerror();
  void* symbol = dlsym(handle, marker.c_str());
  if (!symbol)
  {
    dlclose(handle);
    return Fail("module " + std::string(name) + ": " + path + " does not export the marker function " + marker);
  }
  int (*markerFunction)() = reinterpret_cast<int (*)()>(symbol);
  const int answer = markerFunction();
  if (answer != 1)
  {
    dlclose(handle);
    return Fail("module " + std::string(name) + ": the marker function " + marker + " answers " +
                std::to_string(answer) + ", not 1");
  }
  std::vector<std::string> brought;
  for (const std::string& object : ObjectsInProcess())
    if (std::find(before.begin(), before.end(), object) == before.end()) brought.push_back(object);
  _Modules.push_back(Module{name, path, handle, brought});
  return S_OK;
}

long QORModuleLoader::Unload(const char* name)
{
  _LastError = QORString();
  if (!name) return Fail("module  is not loaded");
  for (auto it = _Modules.begin(); it != _Modules.end(); ++it)
  {
    if (it->Name != name) continue;
    const std::string busy = PrepareUnload(*it);
    if (!busy.empty()) return Fail(busy);
    void* handle = it->Handle;
    const std::string path = it->Path;
    const std::vector<std::string> brought = it->Brought;
    _Modules.erase(it);
    dlerror();
    if (dlclose(handle) != 0)
      return Fail("module " + std::string(name) + ": " + path + " could not be unloaded (" + LastDlError() + ")");
    // What it brought in and another module still keeps in the process now goes with that one (which, the loader
    // cannot tell: with each of them).
    const std::vector<std::string> left = ObjectsInProcess();
    for (const std::string& object : brought)
      if (std::find(left.begin(), left.end(), object) != left.end())
        for (Module& other : _Modules)
          if (std::find(other.Brought.begin(), other.Brought.end(), object) == other.Brought.end())
            other.Brought.push_back(object);
    return S_OK;
  }
  return Fail("module " + std::string(name ? name : "") + " is not loaded");
}

unsigned char QORModuleLoader::IsLoaded(const char* name) const { return Find(name) ? 1 : 0; }

QORString QORModuleLoader::GetLoadedPath(const char* name) const
{
  const Module* m = Find(name);
  return m ? QORString(m->Path) : QORString();
}

void* QORModuleLoader::GetSymbol(const char* name, const char* symbol) const
{
  const Module* m = Find(name);
  if (!m || !symbol) return nullptr;
  return dlsym(m->Handle, symbol);
}
