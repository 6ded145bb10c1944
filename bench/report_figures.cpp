// Figures of the reports, each printed as a ratio against a baseline taken in
// the same run: the Questions & Answers report of a full bank to a file
// against one write() of its bytes; heap allocations while a report is
// written to the screen or a file; the same report to a printer through a
// private scheduler, with the allocations made outside the printing library.
#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "bank/qfile.h"
#include "bench/alloc_counter.h"
#include "bench/harness.h"
#include "platform/pollpace.h"
#include "platform/real_printer.h"
#include "platform/scripted.h"
#include "report/reports.h"
#include "shell/filecmds.h"
#include "tests/support/cups.h"
#include "tests/support/fixture.h"
#include "tests/support/pty.h"
#include "tests/support/samples.h"

namespace qz {
namespace {

using bench::FigureFailed;
using bench::PrintFigure;
using bench::Seconds;

template <typename F>
double Best(int reps, F&& work) {
  double best = 1e30;
  for (int r = 0; r < reps; ++r) {
    auto t0 = std::chrono::steady_clock::now();
    work();
    best = std::min(best, Seconds(t0));
  }
  return best;
}

// The scripted machine, but the key poll asks the system as the terminal's
// does (poll() on a descriptor with nothing to read, at the same pace), so a
// report pays the same per line; the printer may be the real printing system.
class BenchMachine : public ScriptedMachine {
 public:
  BenchMachine() {
    if (pipe2(idle_, O_CLOEXEC) != 0) idle_[0] = idle_[1] = -1;
  }
  ~BenchMachine() override {
    close(idle_[0]);
    close(idle_[1]);
  }
  bool keyWaiting() override {
    if (ScriptedMachine::keyWaiting()) return true;
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
    pollfd p{idle_[0], POLLIN, 0};
    return pace_.due(t.tv_sec * 1000000LL + t.tv_nsec / 1000) && ::poll(&p, 1, 0) > 0;
  }
  bool realPrinter = false;
  std::size_t printerAllocs = 0;  // made inside the printing library's calls
  template <typename F>
  auto Counted(F&& f) {
    std::size_t before = bench::AllocationCount();
    auto r = f();
    printerAllocs += bench::AllocationCount() - before;
    return r;
  }
  PrinterFacts printerFacts() override {
    return realPrinter ? Counted([] { return CupsPrinterFacts(); }) : ScriptedMachine::printerFacts();
  }
  JobStart printerStart() override {
    return realPrinter ? Counted([this] { return job_.start(); }) : ScriptedMachine::printerStart();
  }
  bool printerWrite(const char* b, std::size_t n) override {
    return realPrinter ? Counted([&] { return job_.write(b, n); }) : ScriptedMachine::printerWrite(b, n);
  }
  bool printerEnd() override {
    return realPrinter ? Counted([this] { return job_.end(); }) : ScriptedMachine::printerEnd();
  }
  void printerAbandon() override {
    if (realPrinter) Counted([this] { job_.abandon(); return 0; });
    else ScriptedMachine::printerAbandon();
  }

 private:
  int idle_[2];
  PollPace pace_;
  CupsJob job_;
};

struct FullBank {
  test::TempDir dir;
  BenchMachine m;
  FullBank() {
    SetMachine(&m);
    test::ResetBankAndSetup();
    test::FillFullBank();
  }
  ~FullBank() { SetMachine(nullptr); }
};

void QuestionsAndAnswers() { PrintTest(test::S().bank, test::S().print, true); }

// The report and one write() of its bytes into `folder`, taken in turns so
// that whatever the system does in the background weighs on both alike; the
// best time of each, or false.
bool CompareInFolder(const std::string& folder, std::string& bytes, double& toFile, double& one) {
  std::string report = folder + "/REPORT.TXT", path = folder + "/ONE.TXT";
  test::S().print.reportFile = report;
  SetDestination(test::S().print, Destination::File);
  QuestionsAndAnswers();
  bytes = bench::ReadFile(report);
  bool ok = bytes.size() > 100000;
  toFile = one = 1e30;
  for (int r = 0; ok && r < 30; ++r) {
    toFile = std::min(toFile, Best(1, QuestionsAndAnswers));
    one = std::min(one, Best(1, [&] {
      ok = bench::WritePlainly(path, bytes) && ok;
    }));
  }
  ok = ok && bench::ReadFile(report) == bytes;
  ::unlink(report.c_str());
  ::unlink(path.c_str());
  return ok;
}

void FileFigures() {
  FullBank full;
  std::string bytes;
  double toFile, one;
  // In memory, so the disk's writing back weighs on neither side; then on disk.
  if (std::string memory = bench::MemoryFolder(); !memory.empty()) {
    bool ok = CompareInFolder(memory, bytes, toFile, one);
    ::rmdir(memory.c_str());
    if (!ok) return FigureFailed("Q&A report to a file in memory", nullptr);
    PrintFigure("Q&A report, 100 full questions, to a file (tmpfs)", toFile * 1e6, "us", one * 1e6, "us write",
        toFile / one, "<= 3");
  }
  if (!CompareInFolder(full.dir.path(), bytes, toFile, one))
    return FigureFailed("Q&A report to a file on disk", nullptr);
  PrintFigure("Q&A report, 100 full questions, to a file (disk)", toFile * 1e6, "us", one * 1e6, "us write", toFile / one,
      "<= 3");

  test::S().print.reportFile = full.dir.file("REPORT.TXT");
  std::size_t before = bench::AllocationCount();
  QuestionsAndAnswers();
  double allocs = static_cast<double>(bench::AllocationCount() - before);
  double lines = static_cast<double>(std::count(bytes.begin(), bytes.end(), '\n'));
  PrintFigure("heap allocations, Q&A report to a file", allocs, "allocs", lines, "lines", allocs / lines, "0");
}

void ScreenFigure() {
  FullBank full;
  SetDestination(test::S().print, Destination::Screen);
  // A key for every pause, late enough that the polls between lines leave it.
  for (int i = 0; i < 1000; ++i) full.m.press(key::Space, 100000);
  std::size_t before = bench::AllocationCount();
  bool ended = test::RunScript(QuestionsAndAnswers);
  double allocs = static_cast<double>(bench::AllocationCount() - before);
  double pauses = 1000.0 - static_cast<double>(full.m.keysLeft());
  if (!ended || pauses < 100) return FigureFailed("Q&A report to the screen", nullptr);
  PrintFigure("heap allocations, Q&A report to the screen", allocs, "allocs", pauses, "screens", allocs / pauses, "0");
}

// The real program, preloaded with the counter: a full bank's Test report to
// a file and to the screen, counted from the pick that starts it.
void ProgramFigures() {
  test::TempDir dir;
  {
    ScriptedMachine m;
    SetMachine(&m);
    test::ResetBankAndSetup();
    test::FillFullBank();
    SaveQuestions(test::S(), dir.file("FULL.QZL"));
    SetMachine(nullptr);
  }
  bench::SharedAllocCounter counter(dir.path() + "/allocs");
  if (!counter.words) return FigureFailed("allocation counter file", nullptr);
  test::PtyOptions o;
  o.dir = dir.path();
  o.env = {{"LD_PRELOAD", counter.preloadEnv()}, {bench::SharedAllocCounter::kFileEnv, counter.path}};
  test::PtySession s(o);
  if (!bench::ReachMainScreen(s)) return FigureFailed("program figures: main screen", nullptr);
  auto keys = [&](std::string_view k) {
    s.send(k);
    s.waitQuiet(50);
  };
  keys("\r");
  keys("\r");  // File, Load
  keys("\r");  // the mask
  keys("\r");  // the file
  if (!s.waitForText("100 Question(s) Loaded")) return FigureFailed("program figures: load", nullptr);
  // Setup, Printer Output, File, the offered name.
  for (std::string_view k : {"\x1b", "\x1b[C", "\x1b[C", "\x1b[C", "\r", "\x1b[B", "\x1b[B", "\x1b[B", "\x1b[B", "\r",
                             "\x1b[C", "\x1b[C", "\r", "\r", "\x1b", "\x1b[D", "\r"})
    keys(k);
  std::uint64_t before = counter.count();
  counter.arm();
  keys("\r");  // Printing, Test
  s.waitFor([&] { return !s.contains("Printing...."); });
  s.waitQuiet(100);
  double toFile = static_cast<double>(counter.count() - before);
  std::string bytes = dir.read("REPORT.TXT");
  if (bytes.size() < 100000) return FigureFailed("program figures: report file", nullptr);
  double lines = static_cast<double>(std::count(bytes.begin(), bytes.end(), '\n'));
  PrintFigure("heap allocations, quiztake, Test report to a file", toFile, "allocs", lines, "lines", toFile / lines, "0");

  // Printer Output, Screen; then the Test report with a key at every pause.
  for (std::string_view k : {"\x1b", "\x1b[C", "\r", "\x1b[B", "\x1b[B", "\x1b[B", "\x1b[B", "\r", "\x1b[D", "\r",
                             "\x1b", "\x1b[D", "\r"})
    keys(k);
  before = counter.count();
  keys("\r");
  int screens = 0;
  while (s.contains("Press any key to continue, ESC to Abort") && screens < 1000) {
    ++screens;
    keys(" ");
  }
  double toScreen = static_cast<double>(counter.count() - before);
  if (screens < 100) return FigureFailed("program figures: screen report", nullptr);
  PrintFigure("heap allocations, quiztake, Test report to the screen", toScreen, "allocs", screens, "screens",
      toScreen / screens, "0");
}

void PrinterFigure() {
  test::JobListener listener;
  test::PrivateCups cups;
  if (!cups.running() || !cups.addQueue("bench", listener.port())) {
    std::printf("%-52s SKIPPED (%s)\n", "Q&A report to a printer", cups.reason().c_str());
    return;
  }
  FullBank full;
  test::S().print.reportFile = full.dir.file("REPORT.TXT");
  SetDestination(test::S().print, Destination::File);
  double toFile = Best(5, QuestionsAndAnswers);
  std::string bytes = full.dir.read("REPORT.TXT");

  full.m.realPrinter = true;
  SetDestination(test::S().print, Destination::Printer);
  constexpr int kJobs = 5;
  std::atomic<int> arrived{0};
  std::thread drain([&] {
    std::string job;
    for (int i = 0; i < kJobs; ++i)
      if (listener.next(job, 20000) && job == bytes) ++arrived;
  });
  double worst = 0, best = 1e30;
  std::size_t allocs = 0;
  full.m.printerAllocs = 0;
  for (int i = 0; i < kJobs; ++i) {
    std::size_t before = bench::AllocationCount();
    auto t0 = std::chrono::steady_clock::now();
    QuestionsAndAnswers();
    double s = Seconds(t0);
    allocs += bench::AllocationCount() - before;
    worst = std::max(worst, s);
    best = std::min(best, s);
  }
  drain.join();
  if (arrived != kJobs) return FigureFailed("Q&A report to a printer: jobs arrived", nullptr);
  PrintFigure("Q&A report to a printer, job submitted (slowest)", worst * 1e3, "ms", 1000, "ms", worst, "< 1");
  PrintFigure("Q&A report to a printer against a file (fastest)", best * 1e3, "ms", toFile * 1e3, "ms file", best / toFile,
      "-");
  double outside = static_cast<double>(allocs - full.m.printerAllocs) / kJobs;
  PrintFigure("heap allocations outside the printing library", outside, "allocs",
      static_cast<double>(full.m.printerAllocs) / kJobs, "inside", outside, "0");
}

}  // namespace
}  // namespace qz

int main() {
  qz::bench::PrintFigureHeader();
  qz::FileFigures();
  qz::ScreenFigure();
  qz::ProgramFigures();
  qz::PrinterFigure();
  return qz::bench::FigureFailures() ? 1 : 0;
}
