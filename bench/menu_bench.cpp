// Heap allocations and time of a scripted menu session after start-up.
#include <benchmark/benchmark.h>

#include "apps/quiztake/shell.h"
#include "bank/config.h"
#include "bench/alloc_counter.h"
#include "platform/scripted.h"
#include "tests/support/fixture.h"
#include "tests/support/samples.h"

namespace qz {
namespace {

void BM_MenuSession(benchmark::State& state) {
  test::TempDir dir;
  ScriptedMachine m;
  SetMachine(&m);
  test::ResetBankAndSetup();
  WriteConfig(dir.file("QUIZLANT.CFG"));
  m.press(key::Space);
  TakeStartUp();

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
    allocations += bench::AllocationCount() - before;
  }
  state.counters["allocations"] = static_cast<double>(allocations);
  state.counters["keys"] = static_cast<double>(moves);
  SetMachine(nullptr);
}
BENCHMARK(BM_MenuSession)->Iterations(200);

}  // namespace
}  // namespace qz
