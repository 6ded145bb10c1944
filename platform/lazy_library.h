// Libraries the programs need only now and then (sound, printing), loaded at
// their first use instead of at every start.
#pragma once
#include <dlfcn.h>

namespace qz {

// The symbol `name` of `lib` as `f`; false when it is missing.
template <typename F>
bool FindSymbol(void* lib, const char* name, F& f) {
  f = reinterpret_cast<F>(dlsym(lib, name));
  return f != nullptr;
}

// Whether a library was looked for and found: it is looked for once.
struct LazyLibrary {
  bool tried = false, loaded = false;
};

// Opens `name` at the first call and gives it to `find`, which takes the
// symbols; false, then and later, when the library or a symbol is missing.
template <typename Find>
bool LoadOnce(LazyLibrary& l, const char* name, Find find) {
  if (l.tried) return l.loaded;
  l.tried = true;
  void* lib = dlopen(name, RTLD_NOW | RTLD_LOCAL);
  l.loaded = lib && find(lib);
  return l.loaded;
}

}  // namespace qz
