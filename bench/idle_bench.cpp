// quiztake in a pseudo-terminal waiting on a timed question: the CPU time it
// uses while idle, and the bytes it writes for one move of the highlight box.
// Also the heap allocations of a whole test run on the scripted machine.
#include <benchmark/benchmark.h>
#include <string>

#include "bank/qfile.h"
#include "bench/alloc_counter.h"
#include "bench/harness.h"
#include "platform/scripted.h"
#include "shell/filecmds.h"
#include "testrun/testrun.h"
#include "tests/support/fixture.h"
#include "tests/support/pty.h"
#include "tests/support/samples.h"

namespace qz {
namespace {

void BM_IdleTimedQuestion(benchmark::State& state) {
  test::TempDir dir;
  dir.write("TIMED.QZL", bench::TimedFile(3, 60));
  for (auto _ : state) {
    test::PtyOptions o;
    o.dir = dir.path();
    test::PtySession s(o);
    if (!bench::ReachMainScreen(s) || !bench::LoadAndRun(s, "TIMED.QZL")) {
      state.SkipWithError(("the test did not start:\n" + s.dump()).c_str());
      return;
    }
    s.waitQuiet(200);
    bench::SchedCounters before = bench::ReadSched(s.pid());
    // Ten seconds with no key; pump() alone would stop at the first output.
    s.waitFor([] { return false; }, 10000);
    double used = static_cast<double>(bench::ReadSched(s.pid()).cpuNs - before.cpuNs) / 1e6;
    state.counters["cpu_ms_in_10s"] = used;
    state.counters["cpu_percent"] = used / 10000.0 * 100;

    // One move of the highlight box: bytes until the screen is quiet again.
    std::size_t b0 = s.bytesReceived();
    s.send("\x1b[B");
    s.waitQuiet(100);
    state.counters["bytes_one_move"] = static_cast<double>(s.bytesReceived() - b0);
  }
}
BENCHMARK(BM_IdleTimedQuestion)->Iterations(1)->Unit(benchmark::kSecond);

// Ten questions in random order with shuffled choices, a time limit and
// hints; on each one help, a hint, moves of the box and an answer.
void BM_ScriptedTestRunAllocations(benchmark::State& state) {
  test::TempDir dir;
  dir.write("TEN.QZL", test::QuestionFileBytes(10));
  ScriptedMachine m;
  SetMachine(&m);
  test::ResetBankAndSetup();
  if (!LoadQuestions(test::S(), dir.file("TEN.QZL"))) {
    state.SkipWithError("the file did not load");
    SetMachine(nullptr);
    return;
  }
  TestOptions& o = test::S().bank.options;
  o.randomizeQuestions = o.randomizeChoices = true;
  o.timeLimit = 60;
  o.hintsAllowed = 100;
  std::size_t allocations = 0;
  for (auto _ : state) {
    m.clearKeys();
    for (int q = 0; q < 10; ++q)
      for (KeyWord k : {key::F1, key::Esc, key::F5, key::Esc, key::Down, key::Up, key::Enter, key::Enter})
        m.press(k);
    m.press(key::Space);  // the results window
    std::size_t before = bench::AllocationCount();
    RunTestCommand(test::S().testContext());
    allocations += bench::AllocationCount() - before;
    if (test::S().test.tally.answered != 10 || test::S().test.tally.hintsUsed != 10) {
      state.SkipWithError("the run did not go through every question");
      break;
    }
  }
  state.counters["allocations"] = static_cast<double>(allocations);
  SetMachine(nullptr);
}
BENCHMARK(BM_ScriptedTestRunAllocations)->Iterations(20);

}  // namespace
}  // namespace qz
