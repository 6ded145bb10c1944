#include "platform/machine.h"

#include <cstdio>
#include <cstdlib>

namespace qz {

namespace {
Machine* gMachine = nullptr;
EndingHook* gEndingHook = nullptr;
}

Machine& M() {
  if (!gMachine) {
    std::fputs("no machine set\n", stderr);
    std::abort();
  }
  return *gMachine;
}

void SetMachine(Machine* m) { gMachine = m; }

void SetEndingHook(EndingHook* hook) { gEndingHook = hook; }
bool HasEndingHook() { return gEndingHook != nullptr; }

void RunEndingHook() {
  EndingHook* h = gEndingHook;
  gEndingHook = nullptr;
  if (h) h->programEnds();
}

}  // namespace qz
