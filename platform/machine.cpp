#include "platform/machine.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace qz {

namespace {
Machine* gMachine = nullptr;
EndingHook gEndingHook;
}

Machine& M() {
  if (!gMachine) {
    std::fputs("no machine set\n", stderr);
    std::abort();
  }
  return *gMachine;
}

void SetMachine(Machine* m) { gMachine = m; }

void SetEndingHook(EndingHook hook) { gEndingHook = std::move(hook); }
bool HasEndingHook() { return gEndingHook != nullptr; }

void RunEndingHook() {
  EndingHook h = gEndingHook;
  gEndingHook = nullptr;
  if (h) h();
}

}  // namespace qz
