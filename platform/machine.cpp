#include "platform/machine.h"

#include <cstdio>
#include <cstdlib>

namespace qz {

namespace {
// The one seam (see M()): the only pointer the platform keeps for the run.
Machine* gMachine = nullptr;
}

Machine& M() {
  if (!gMachine) {
    std::fputs("no machine set\n", stderr);
    std::abort();
  }
  return *gMachine;
}

void SetMachine(Machine* m) { gMachine = m; }

}  // namespace qz
