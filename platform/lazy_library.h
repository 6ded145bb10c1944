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

}  // namespace qz
