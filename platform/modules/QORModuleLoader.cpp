#include "modules/QORModuleLoader.h"

#include <cstdlib>
#include <dlfcn.h>
#include <sys/stat.h>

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
}

QORModuleLoader::QORModuleLoader()
{
  if (const char* env = std::getenv("QOR_MODULE_PATH")) _ModulePath = QORString(env);
}

QORModuleLoader::~QORModuleLoader()
{
  while (!_Modules.empty())
  {
    dlclose(_Modules.back().Handle);
    _Modules.pop_back();
  }
}

void QORModuleLoader::SetModulePath(const QORString& path) { _ModulePath = path; }

QORString QORModuleLoader::MarkerName(const char* name) { return QORString(std::string(MarkerPrefix) + (name ? name : "")); }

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
    return Fail(std::string("module name \"") + (name ? name : "") + "\" is not valid: letters, digits and underscores only");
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

  dlerror();
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return Fail("module " + std::string(name) + ": " + path + " is not a loadable shared library (" + LastDlError() + ")");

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
    return Fail("module " + std::string(name) + ": the marker function " + marker + " answers " + std::to_string(answer) +
                ", not 1");
  }
  _Modules.push_back(Module{name, path, handle});
  return S_OK;
}

long QORModuleLoader::Unload(const char* name)
{
  _LastError = QORString();
  for (auto it = _Modules.begin(); it != _Modules.end(); ++it)
  {
    if (it->Name != name) continue;
    void* handle = it->Handle;
    const std::string path = it->Path;
    _Modules.erase(it);
    dlerror();
    if (dlclose(handle) != 0) return Fail("module " + std::string(name) + ": " + path + " could not be unloaded (" + LastDlError() + ")");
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
