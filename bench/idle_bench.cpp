// quiztake in a pseudo-terminal waiting on a timed question: the CPU time it
// uses while idle, and the bytes it writes for one move of the highlight box.
// Also the heap allocations of a whole test run on the scripted machine.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "bank/qfile.h"
#include "bench/alloc_counter.h"
#include "platform/scripted.h"
#include "testrun/testrun.h"
#include "tests/support/fixture.h"
#include "tests/support/pty.h"
#include "tests/support/samples.h"

namespace qz {
namespace {

// User plus system CPU time of a process, in milliseconds.
double CpuMs(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  // Fields after the command name: state is field 3; utime and stime are 14 and 15.
  const char* p = stat.c_str() + close + 2;
  unsigned long utime = 0, stime = 0;
  int field = 3;
  while (*p && field < 14) {
    if (*p == ' ') ++field;
    ++p;
  }
  std::sscanf(p, "%lu %lu", &utime, &stime);
  return (utime + stime) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A file of three questions with a time limit of 60 s per question.
std::string TimedFile() {
  std::string s = test::QuestionFileBytes(3);
  std::size_t at = s.find(std::string("\0" "0\0", 3));
  s.replace(at, 3, std::string("\0" "60\0", 4));
  return s;
}

// Starts quiztake in `dir`, loads the file and starts the test; true when the
// first question is on screen.
bool StartTest(test::PtySession& s) {
  if (!s.started() || !s.waitQuiet(300, 5000)) return false;
  if (s.contains("Config file not found")) {
    s.send("\x1b");
    s.waitQuiet(200);
  }
  s.send(" ");  // the about panel
  if (!s.waitForText("File")) return false;
  s.send("\r");  // File
  s.waitQuiet(100);
  s.send("\r");  // Load
  s.waitQuiet(100);
  s.send("\r");  // the mask
  if (!s.waitForText("TIMED.QZL")) return false;
  s.send("\r");  // the file
  if (!s.waitForText("Loaded")) return false;
  s.send("\x1b[C");  // Run Test
  s.waitQuiet(100);
  s.send("\r");
  return s.waitForText("Question 1/3");
}

void BM_IdleTimedQuestion(benchmark::State& state) {
  test::TempDir dir;
  dir.write("TIMED.QZL", TimedFile());
  for (auto _ : state) {
    test::PtyOptions o;
    o.dir = dir.path();
    test::PtySession s(o);
    if (!StartTest(s)) {
      state.SkipWithError(("the test did not start:\n" + s.dump()).c_str());
      return;
    }
    s.waitQuiet(200);
    double before = CpuMs(s.pid());
    // Ten seconds with no key; pump() alone would stop at the first output.
    s.waitFor([] { return false; }, 10000);
    double used = CpuMs(s.pid()) - before;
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
  if (!LoadQuestions(dir.file("TEN.QZL"))) {
    state.SkipWithError("the file did not load");
    SetMachine(nullptr);
    return;
  }
  TestOptions& o = gBank.options;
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
    RunTestCommand();
    allocations += bench::AllocationCount() - before;
    if (gTally.answered != 10 || gTally.hintsUsed != 10) {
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
