// Heap allocations and time of a scripted menu session after start-up.
#include <benchmark/benchmark.h>

#include "apps/quiztake/shell.h"
#include "bank/config.h"
#include "bench/alloc_counter.h"
#include "platform/scripted.h"
#include "shell/configcmds.h"
#include "tests/support/fixture.h"
#include "tests/support/samples.h"
#include "toolkit/keyboard.h"
#include "ui/frame.h"

namespace qz {
namespace {

void BM_MenuSession(benchmark::State& state) {
  test::TempDir dir;
  ScriptedMachine m;
  SetMachine(&m);
  test::ResetBankAndSetup();
  WriteConfig(test::S(), dir.file("QUIZLANT.CFG"));
  m.press(key::Space);
  TakeStartUp(test::S());

  // Counted up to the wait that finds the script empty, so the exception that
  // then ends the session is not counted with the program's own allocations.
  static ScriptedMachine* machine;
  static std::size_t atEnd;
  machine = &m;
  test::Tk().idle = [] {
    RefreshLockIndicators(test::U().colours);
    if (machine->keysLeft() == 0) atEnd = bench::AllocationCount();
  };
  std::size_t allocations = 0;
  long moves = 0;
  for (auto _ : state) {
    // Through every main pick and its pull-down, then back to File.
    for (KeyWord k : {key::Enter, key::Down, key::Down, key::Right, key::Right, key::Down, key::Right,
                      key::Down, key::Down, key::Down, key::Right, key::Esc})
      m.press(k);
    moves += 12;
    std::size_t before = bench::AllocationCount();
    test::RunScript(TakeMainLoop);
    allocations += atEnd - before;
  }
  state.counters["allocations"] = static_cast<double>(allocations);
  state.counters["keys"] = static_cast<double>(moves);
  SetMachine(nullptr);
}
BENCHMARK(BM_MenuSession)->Iterations(200);

}  // namespace
}  // namespace qz
