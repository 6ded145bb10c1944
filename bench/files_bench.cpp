// Load and save of a full question file (100 questions, every line at its
// full width), with the heap allocations each makes.
#include <benchmark/benchmark.h>

#include "bank/bank.h"
#include "bank/qfile.h"
#include "bench/alloc_counter.h"
#include "platform/scripted.h"
#include "shell/filecmds.h"
#include "tests/support/fixture.h"
#include "tests/support/samples.h"

namespace qz {
namespace {

// A scripted machine and the full bank, named FULL.QZL in a fresh directory.
struct FullBank {
  test::TempDir dir;
  ScriptedMachine m;
  std::string path = dir.file("FULL.QZL");
  FullBank() {
    SetMachine(&m);
    test::ResetBankAndSetup();
    test::FillFullBank();
    test::S().bank.fileName = path;
  }
  ~FullBank() { SetMachine(nullptr); }
};

void BM_SaveFullFile(benchmark::State& state) {
  FullBank full;
  std::size_t allocations = 0;
  for (auto _ : state) {
    std::size_t before = bench::AllocationCount();
    SaveQuestions(test::S(), full.path);
    allocations += bench::AllocationCount() - before;
  }
  state.counters["allocations"] = benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
  state.counters["bytes"] = static_cast<double>(full.dir.read("FULL.QZL").size());
}
BENCHMARK(BM_SaveFullFile)->Unit(benchmark::kMicrosecond);

void BM_LoadFullFile(benchmark::State& state) {
  FullBank full;
  SaveQuestions(test::S(), full.path);
  std::size_t allocations = 0;
  bool ok = true;
  for (auto _ : state) {
    std::size_t before = bench::AllocationCount();
    ok = LoadQuestions(test::S(), full.path) && ok;
    allocations += bench::AllocationCount() - before;
  }
  if (!ok || test::S().bank.questionCount != kMaxQuestions) state.SkipWithError("load failed");
  state.counters["allocations"] = benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LoadFullFile)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qz
