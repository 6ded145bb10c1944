// The program's figures measured from outside, each printed as a ratio against
// a baseline taken in the same run: CPU and wakes while idle in a pty, heap
// allocations of the real program through a whole test with a sound device,
// the load of a full question file against reading its bytes (alone and with
// the bytes quizedit keeps of it) and quizedit's load command against
// quiztake's, the bytes written for a menu move and a full redraw against the
// least that could show the change, and the reply to a key pressed while the
// about panel types its last line against the same key at the menu.
// QZ_IDLE_SECONDS shortens the idle waits (30 s by default).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "bank/bank.h"
#include "bank/qfile.h"
#include "bench/alloc_counter.h"
#include "bench/harness.h"
#include "platform/scripted.h"
#include "shell/filecmds.h"
#include "tests/support/fixture.h"
#include "tests/support/pty.h"
#include "tests/support/samples.h"
#include "ui/program.h"

namespace qz {
namespace {

using bench::FigureFailed;
using bench::PrintFigure;
using bench::Seconds;

test::PtyOptions In(const std::string& dir) {
  test::PtyOptions o;
  o.dir = dir;
  return o;
}

int IdleSeconds() {
  const char* e = std::getenv("QZ_IDLE_SECONDS");
  int n = e ? std::atoi(e) : 0;
  return n > 0 ? n : 30;
}

struct IdleResult {
  bool ok = false;
  double seconds = 0, cpuNs = 0, wakes = 0;
};

IdleResult MeasureIdle(test::PtySession& s, int seconds) {
  IdleResult r;
  s.waitQuiet(300);
  bench::SchedCounters a = bench::ReadSched(s.pid());
  auto t0 = std::chrono::steady_clock::now();
  // Pumps the pty all the while, so the program never blocks on output.
  s.waitFor([] { return false; }, seconds * 1000);
  bench::SchedCounters b = bench::ReadSched(s.pid());
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  r.ok = a.ok() && b.ok() && !s.exited();
  r.cpuNs = static_cast<double>(b.cpuNs - a.cpuNs);
  r.wakes = static_cast<double>(b.voluntary - a.voluntary);
  return r;
}

void IdleFigures() {
  test::TempDir dir;
  dir.write("TIMED.QZL", bench::TimedFile(3, 600));
  int seconds = IdleSeconds();
  test::PtySession menu(In(dir.path())), timed(In(dir.path()));
  bool menuUp = bench::ReachMainScreen(menu);
  bool timedUp = bench::ReachMainScreen(timed) && bench::LoadAndRun(timed, "TIMED.QZL");
  IdleResult rm, rt;
  std::thread other([&] {
    if (timedUp) rt = MeasureIdle(timed, seconds);
  });
  if (menuUp) rm = MeasureIdle(menu, seconds);
  other.join();
  if (rt.ok) {
    PrintFigure("CPU while a timed question waits", rt.cpuNs / 1e6, "ms", rt.seconds, "s", rt.cpuNs / 1e9 / rt.seconds,
        "< 0.0005");
    PrintFigure("wakes while a timed question waits", rt.wakes, "wakes", rt.seconds, "s", rt.wakes / rt.seconds, "<= 1 /s");
  } else {
    FigureFailed("idle timed question", &timed);
  }
  if (rm.ok) {
    PrintFigure("CPU while the menu waits", rm.cpuNs / 1e6, "ms", rm.seconds, "s", rm.cpuNs / 1e9 / rm.seconds, "< 0.0001");
    PrintFigure("wakes while the menu waits", rm.wakes, "wakes", rm.seconds, "s", rm.wakes / rm.seconds, "0 /s");
  } else {
    FigureFailed("idle menu", &menu);
  }
}

// The real program, preloaded with the counter, through a 100-question test
// with sound on (each pass sounds a tone), counted from the main screen on.
void AllocationFigure() {
  test::TempDir dir;
  dir.write("HUNDRED.QZL", test::QuestionFileBytes(100));
  bench::SoundHome home(dir.path());
  bench::SharedAllocCounter counter(dir.path() + "/allocs");
  if (!counter.words) return FigureFailed("allocation counter file", nullptr);
  test::PtyOptions o = In(dir.path());
  o.env = {{"LD_PRELOAD", counter.preloadEnv()}, {bench::SharedAllocCounter::kFileEnv, counter.path}, {"HOME", home.dir}};
  test::PtySession s(o);
  if (!bench::ReachMainScreen(s)) return FigureFailed("allocations: main screen", &s);
  counter.arm();
  if (!bench::LoadAndRun(s, "HUNDRED.QZL")) return FigureFailed("allocations: test start", &s);
  int passed = 0;
  for (int q = 1; q <= 100; ++q) {
    std::string shown = "Question " + std::to_string(q) + "/100";
    if (!s.waitForText(shown, 10000)) break;
    s.send("\x1b[19~");  // F8: pass, with its tone
    if (!s.waitForText("Pass", 10000)) break;
    s.send("\r");
    ++passed;
  }
  if (passed != 100 || !s.waitForText("Passed", 10000)) return FigureFailed("allocations: the run", &s);
  s.waitQuiet(200);
  double n = static_cast<double>(counter.count());
  struct stat st {};
  bool sounded = ::stat(home.wav.c_str(), &st) == 0 && st.st_size > 44;
  PrintFigure(sounded ? "heap allocations, 100-question test, sound device" : "heap allocations, 100 questions, NO SOUND", n,
      "allocs", 100, "questions", n / 100, "0");
}

// Load of a full file against open, read and close of its bytes; and the
// load command of each program (quizedit's keeping the file's bytes to tell
// unsaved work, quiztake's without) against the other, and the question
// whether there is unsaved work after it.
void LoadFigure() {
  test::TempDir dir;
  ScriptedMachine m;
  SetMachine(&m);
  test::ResetBankAndSetup();
  test::FillFullBank();
  std::string path = dir.file("FULL.QZL");
  SaveQuestions(test::S(), path);
  std::size_t size = dir.read("FULL.QZL").size();
  static std::uint8_t buf[1 << 16];
  auto timeOnce = [](auto&& work) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i) work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / 10;
  };
  bool ok = true;
  auto loadOnce = [&] { ok = ReadQuestionFile(test::S().bank, path).ok() && ok; };
  auto readOnce = [&] {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    long got = 0, n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) got += n;
    ::close(fd);
    ok = got == static_cast<long>(size) && ok;
  };
  // The load with the bytes quizedit keeps of it, to know of unsaved work.
  auto watchedOnce = [&] {
    QuestionFileReader qr;
    qr.keep = true;
    QuestionFileResult r = OpenQuestionFile(qr, test::S().bank, path);
    if (r.ok()) r = ReadQuestions(qr, test::S().bank);
    ok = r.ok() && r.kept && ok;
    NoteBankFiled(test::S().bank, &r);
  };
  // The reader of processors without the wider compares.
  auto narrowOnce = [&] {
    QuestionFileReader qr;
    qr.wideScan = false;
    ok = OpenQuestionFile(qr, test::S().bank, path).ok() && ReadQuestions(qr, test::S().bank).ok() && ok;
  };
  // Each program's load command, as File, Load runs it once the file is picked.
  auto commandOnce = [&](bool quizedit) {
    test::S().program.watchesUnsavedWork = quizedit;
    ok = LoadQuestions(test::S(), path, false) && ok;
    test::S().program.watchesUnsavedWork = false;
  };
  auto editOnce = [&] { commandOnce(true); };
  auto takeOnce = [&] { commandOnce(false); };
  auto askOnce = [&] { ok = !BankDiffersFromFile(test::S().bank) && ok; };
  // Taken in turns, the best of each, so that a busy machine affects all alike.
  double load = 1e30, read = 1e30, watched = 1e30, narrow = 1e30, edit = 1e30, take = 1e30, ask = 1e30;
  // Short batches, many of them: the best is one the machine left alone.
  for (int rep = 0; rep < 400; ++rep) {
    load = std::min(load, timeOnce(loadOnce));
    read = std::min(read, timeOnce(readOnce));
    watched = std::min(watched, timeOnce(watchedOnce));
    narrow = std::min(narrow, timeOnce(narrowOnce));
    edit = std::min(edit, timeOnce(editOnce));
    ask = std::min(ask, timeOnce(askOnce));
    take = std::min(take, timeOnce(takeOnce));
  }
  SetMachine(nullptr);
  if (!ok || test::S().bank.questionCount != kMaxQuestions) return FigureFailed("load of a full file", nullptr);
  PrintFigure("load of a 100-question file of full lines", load * 1e6, "us", read * 1e6, "us read", load / read, "<= 3");
  if (WideScanAvailable())
    PrintFigure("the same load, field ends looked for 16 bytes at a time", narrow * 1e6, "us", read * 1e6,
        "us read", narrow / read, "-");
  PrintFigure("the same load keeping the bytes for unsaved work", watched * 1e6, "us", read * 1e6, "us read",
      watched / read, "-");
  PrintFigure("quizedit's load command (keeping its bytes)", edit * 1e6, "us", take * 1e6, "us take", edit / take,
      "<= 1.2");
  PrintFigure("  then asking whether there is unsaved work", ask * 1e6, "us", take * 1e6, "us take", ask / take, "-");
}

void MenuMoveFigure() {
  test::TempDir dir;
  test::PtySession s(In(dir.path()));
  if (!bench::ReachMainScreen(s)) return FigureFailed("menu move: main screen", &s);
  // A full redraw of the main screen, as after a resize.
  s.waitQuiet(100);
  std::size_t r0 = s.bytesReceived();
  s.resize(80, 25);
  s.waitQuiet(200);
  std::size_t redraw = s.bytesReceived() - r0, redrawLeast = bench::MinimalRedrawBytes(bench::Snapshot(s));
  std::size_t written = 0, minimal = 0;
  bool right = true;
  for (int i = 0; i < 20; ++i) {
    bench::CellShot before = bench::Snapshot(s);
    std::size_t b0 = s.bytesReceived();
    int pick = s.bg(21, 1);
    s.send(right ? "\x1b[C" : "\x1b[D");
    s.waitFor([&] { return s.bg(21, 1) != pick; }, 5000);
    s.waitQuiet(50);
    written += s.bytesReceived() - b0;
    minimal += bench::MinimalEncodingBytes(before, bench::Snapshot(s));
    right = !right;
  }
  if (minimal == 0 || redraw == 0) return FigureFailed("menu move: nothing changed", &s);
  PrintFigure("bytes written for one move on the menu bar", written / 20.0, "bytes", minimal / 20.0, "least",
      static_cast<double>(written) / static_cast<double>(minimal), "<= 1.25");
  PrintFigure("bytes written for a full redraw of the main screen", static_cast<double>(redraw), "bytes",
      static_cast<double>(redrawLeast), "least", static_cast<double>(redraw) / static_cast<double>(redrawLeast),
      "<= 1.25");
}

// Ms from `t0` until `done` holds, pumping `s` (-1 after 5 s).
double MsUntil(test::PtySession& s, std::chrono::steady_clock::time_point t0, const std::function<bool()>& done) {
  if (!s.waitFor(done, 5000)) return -1;
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// A key pressed 100 ms after the start, while the about panel types its
// last line, until the main screen is up; against the same key at the menu,
// until the menu shows its move.
void EarlyKeyFigure() {
  test::TempDir dir;
  test::WriteDefaultConfig(dir.file("QUIZLANT.CFG"));
  // The panel's middle back to the background and the file name on the
  // status row: a look at a few cells, as cheap as the menu's.
  auto mainScreen = [](test::PtySession& s) { return s.charAt(40, 12) == U'\u2591' && s.textAt(35, 25, 5) == "File:"; };
  double early = 1e30, menu = 1e30;
  std::size_t replyBytes = 0, replyLeast = 0;
  for (int rep = 0; rep < 20; ++rep) {
    auto start = std::chrono::steady_clock::now();
    test::PtySession s(In(dir.path()));
    s.waitFor([&] { return Seconds(start) >= 0.1; }, 1000);
    bench::CellShot before = bench::Snapshot(s);
    std::size_t b0 = s.bytesReceived();
    auto t0 = std::chrono::steady_clock::now();
    bool typing = s.contains("Q U I Z") && !s.contains("Press a key");
    s.send("\x1b[C");
    double ms = MsUntil(s, t0, [&] { return mainScreen(s); });
    if (ms < 0 || !typing) return FigureFailed(typing ? "early key: main screen" : "early key: not while typing", &s);
    early = std::min(early, ms);
    s.waitQuiet(100);
    // The reply's bytes against the least that shows the same change.
    std::size_t bytes = s.bytesReceived() - b0, least = bench::MinimalEncodingBytes(before, bench::Snapshot(s));
    if (replyBytes == 0 || bytes * replyLeast < replyBytes * least) {
      replyBytes = bytes;
      replyLeast = least;
    }
    int pick = s.bg(21, 1);
    t0 = std::chrono::steady_clock::now();
    s.send("\x1b[C");
    ms = MsUntil(s, t0, [&] { return s.bg(21, 1) != pick; });
    if (ms < 0) return FigureFailed("early key: the menu", &s);
    menu = std::min(menu, ms);
  }
  PrintFigure("reply to a key 100 ms after the start", early, "ms", menu, "ms menu", early / menu, "<= 1.5");
  if (replyLeast > 0)
    PrintFigure("  bytes of that reply", static_cast<double>(replyBytes), "bytes", static_cast<double>(replyLeast),
        "least", static_cast<double>(replyBytes) / static_cast<double>(replyLeast), "<= 1.25");
}

}  // namespace
}  // namespace qz

int main() {
  qz::bench::PrintFigureHeader();
  qz::LoadFigure();
  std::thread idle(qz::IdleFigures);  // waits in real time; the others run meanwhile
  qz::MenuMoveFigure();
  qz::EarlyKeyFigure();
  qz::AllocationFigure();
  idle.join();
  return qz::bench::FigureFailures() == 0 ? 0 : 1;
}
