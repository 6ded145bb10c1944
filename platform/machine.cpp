#include "platform/machine.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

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

namespace {
// std::set_terminate takes a plain function without parameters, so what it
// runs and for whom is kept here.
void* gTerminateOwner = nullptr;
void (*gTerminateRun)(void*) = nullptr;

void OnTerminate() {
  if (gTerminateOwner && gTerminateRun) gTerminateRun(gTerminateOwner);
  std::abort();
}
}  // namespace

void SetTerminate(void* owner, void (*run)(void* owner)) {
  gTerminateOwner = owner;
  gTerminateRun = run;
  std::set_terminate(OnTerminate);
}

void ClearTerminate(const void* owner) {
  if (gTerminateOwner != owner) return;
  gTerminateOwner = nullptr;
  gTerminateRun = nullptr;
}

}  // namespace qz
