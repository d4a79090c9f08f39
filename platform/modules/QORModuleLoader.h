#ifndef QORModuleLoader_h
#define QORModuleLoader_h

// Loads the host's modules when it needs them and unloads them. A module named N is the shared library libN.so
// in one of the folders of the module path, first folder first; the loader takes it only when it exports the
// marker function FENWORTH_ZUB2_INTERNAL_N and that answers 1. Every failure leaves nothing loaded and says why
// in GetLastError: a name that is not a plain identifier, no such file in the path, a file that is not a
// loadable shared library, no marker.
//
// Loading runs the module's static initialisation (and that of the libraries it brings in); unloading the last
// reference runs its static destruction, and the code of the module and of those libraries leaves the process.
// The host ends what the module made (its commands, notifications, subscriptions) before it unloads it. What the
// host then still holds of it until later is settled by Unload itself, before dlclose: it reaches the host's
// idle point (delayed destructions) and has every visualisation viewer drop its ended animations, which would
// otherwise be deleted at the next tick, with their code gone. It refuses (E_FAIL, the module stays loaded and
// usable) while an animation or a draw view whose class the module brought into the process is still held by a
// visualisation viewer, for example a highlight whose manipulator was not ended, and while a notification is
// being dispatched (the module's code may be on the stack).

#include "base/QORString.h"

#include <string>
#include <vector>

class QOR_PLATFORM_EXPORT QORModuleLoader
{
public:
  // The module path starts as the QOR_MODULE_PATH environment setting (folders separated by ':'), else empty.
  QORModuleLoader();
  // Unloads what is still loaded, the last loaded first, as Unload does; a module Unload would refuse is left in
  // the process (never closed) rather than taken from under what still uses it.
  ~QORModuleLoader();
  QORModuleLoader(const QORModuleLoader&) = delete;
  QORModuleLoader& operator=(const QORModuleLoader&) = delete;

  void SetModulePath(const QORString& path);
  const QORString& GetModulePath() const { return _ModulePath; }

  // S_OK once loaded (at once when it already is: one load per name), else E_FAIL.
  long Load(const char* name);
  // S_OK once unloaded; E_FAIL when the module is not loaded, or is still in use (see above: it stays loaded).
  long Unload(const char* name);
  unsigned char IsLoaded(const char* name) const;
  // The file a loaded module came from; empty when not loaded.
  QORString GetLoadedPath(const char* name) const;
  // An exported symbol of a loaded module; null when the module is not loaded or has no such symbol.
  void* GetSymbol(const char* name, const char* symbol) const;

  // Why the last Load or Unload failed; empty after one that succeeded.
  const QORString& GetLastError() const { return _LastError; }

  static QORString MarkerName(const char* name);

private:
  struct Module
  {
    std::string Name;
    std::string Path;
    void* Handle;
    std::vector<std::string> Brought; // the shared objects that loading it brought into the process
  };

  long Fail(const std::string& message);
  // Why module cannot go now; empty when it can, the host brought to its idle point and its ended animations gone.
  std::string PrepareUnload(const Module& module) const;
  const Module* Find(const char* name) const;

  QORString _ModulePath;
  QORString _LastError;
  std::vector<Module> _Modules;
};

#endif
