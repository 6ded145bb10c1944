// quizedit's figures measured from outside, each a ratio against a baseline of
// the same run: the bytes written for a typed character and for Ctrl-Right
// against the least that could show the change, heap allocations while a
// teacher edits, CPU while the editor waits for a key, and the time from the
// start to the first full frame against a program that only writes that frame,
// and a 10 KB paste into the question fields: the bytes written against the
// least that shows the net change, the CPU per key against nano given the
// same paste; the time from a hang-up to the copy of unsaved work in place
// against an F2 save, and how many closed windows kept it; an F2 beside
// 20,000 other files against the same save in a folder of its own, with the
// file system's own steps in the same two folders beside it.
// QZ_IDLE_SECONDS shortens the idle wait (30 s by default).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/alloc_counter.h"
#include "bench/harness.h"
#include "tests/support/fixture.h"
#include "tests/support/pty.h"
#include "tests/support/samples.h"
#include "ui/frame.h"

namespace qz {
namespace {

using bench::FigureFailed;
using bench::PrintFigure;

constexpr char kEdit[] = QZ_BUILD_DIR "/quizedit";
constexpr char kCtrlRight[] = "\x1b[1;5C", kCtrlLeft[] = "\x1b[1;5D";

// A folder with the default configuration and a question file of `count`
// questions.
struct Folder {
  test::TempDir dir;
  explicit Folder(int count) {
    // The writer runs on a scripted machine of the process: one at a time.
    static std::mutex m;
    std::lock_guard<std::mutex> hold(m);
    test::WriteDefaultConfig(dir.file("QUIZLANT.CFG"));
    dir.write("BANK.QZL", test::QuestionFileBytes(count));
  }
  test::PtyOptions options() const {
    test::PtyOptions o;
    o.program = kEdit;
    o.dir = dir.path();
    return o;
  }
};

std::string About(int n) { return std::string(AboutLine(n).view()); }

// Past the about panel to the menu bar.
bool ReachMenu(test::PtySession& s) {
  if (!s.started() || !s.waitForText(About(5), 10000)) return false;
  s.send(" ");
  return s.waitForText("NONAME.QZL") && s.waitQuiet(100);
}

// File, Load, the mask, the file, Yes; then Edit: the cursor in question line 1.
bool LoadAndEdit(test::PtySession& s) {
  s.send("fl\r");
  if (!s.waitForText("BANK.QZL")) return false;
  s.send("\r");
  if (!s.waitForText("Are you sure")) return false;
  s.send("y");
  if (!s.waitForText("BANK.QZL") || !s.waitQuiet(100)) return false;
  s.send("\x1b");  // the File menu closed (alone: Esc and a letter is Alt)
  s.waitQuiet(100);
  s.send("e\r");
  return s.waitFor([&] { return s.cursorRow() == 4; }) && s.waitQuiet(100);
}

struct Bytes {
  std::size_t written = 0, minimal = 0;
};

// One key: what the program wrote against the least that shows the change.
void Measure(test::PtySession& s, const std::string& key, const std::function<bool()>& done, Bytes& b) {
  s.waitQuiet(50);
  bench::CellShot before = bench::Snapshot(s);
  std::size_t b0 = s.bytesReceived();
  s.send(key);
  s.waitFor(done, 5000);
  s.waitQuiet(50);
  b.written += s.bytesReceived() - b0;
  b.minimal += bench::MinimalEncodingBytes(before, bench::Snapshot(s));
}

void BytesFigures() {
  Folder f(21);
  test::PtySession s(f.options());
  if (!ReachMenu(s) || !LoadAndEdit(s)) return FigureFailed("editor bytes: the editor", &s);
  Bytes typed, moved;
  for (int i = 0; i < 20; ++i) {
    int col = s.cursorCol();
    Measure(s, "x", [&] { return s.cursorCol() == col + 1; }, typed);
  }
  for (int q = 2; q <= 21; ++q) {
    std::string counter = "Question " + std::to_string(q) + "/21";
    Measure(s, kCtrlRight, [&] { return s.contains(counter); }, moved);
  }
  if (typed.minimal == 0 || moved.minimal == 0) return FigureFailed("editor bytes: nothing changed", &s);
  PrintFigure("bytes written for a character typed in a question", typed.written / 20.0, "bytes", typed.minimal / 20.0,
      "least", static_cast<double>(typed.written) / static_cast<double>(typed.minimal), "<= 1.25");
  PrintFigure("bytes written for Ctrl-Right to the next question", moved.written / 20.0, "bytes", moved.minimal / 20.0,
      "least", static_cast<double>(moved.written) / static_cast<double>(moved.minimal), "<= 1.25");
}

// Lines of words ended by Enter, about `size` bytes: Enter moves the editor on
// to the next field, round all of them again and again.
std::string PasteText(std::size_t size) {
  static const char* kWords[] = {"which", "of", "these", "answers", "is", "the", "right", "one", "for", "question"};
  std::string s, line;
  for (int n = 0; s.size() < size; ++n) {
    const char* w = kWords[(n * 7 + n / 10) % 10];
    if (line.size() + 1 + std::strlen(w) > 64) {
      s += line + "\r";
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += w;
  }
  return s;
}

struct PasteRun {
  bool ok = false;
  double cpuNs = 0;
  std::size_t written = 0, minimal = 0;
};

// The paste into a session at rest; measured once the output has settled.
PasteRun Paste(test::PtySession& s, const std::string& text) {
  PasteRun r;
  s.waitQuiet(300);
  bench::CellShot before = bench::Snapshot(s);
  std::size_t b0 = s.bytesReceived();
  bench::SchedCounters a = bench::ReadSched(s.pid());
  s.paste(text);
  s.waitQuiet(300, 30000);
  bench::SchedCounters b = bench::ReadSched(s.pid());
  r.ok = a.ok() && b.ok() && !s.exited();
  r.cpuNs = static_cast<double>(b.cpuNs - a.cpuNs);
  r.written = s.bytesReceived() - b0;
  r.minimal = bench::MinimalEncodingBytes(before, bench::Snapshot(s));
  return r;
}

void PasteFigures() {
  const std::string text = PasteText(10 * 1024);
  double editCpu = 1e30, nanoCpu = 1e30;
  std::size_t written = 0, minimal = 0;
  for (int rep = 0; rep < 3; ++rep) {
    Folder f(1);
    test::PtySession s(f.options());
    if (!ReachMenu(s)) return FigureFailed("paste: the menu", &s);
    s.send("e\r");  // the new bank's one question
    if (!s.waitFor([&] { return s.cursorRow() == 4; })) return FigureFailed("paste: the editor", &s);
    PasteRun e = Paste(s, text);
    if (!e.ok || e.minimal == 0) return FigureFailed("paste: quizedit", &s);
    editCpu = std::min(editCpu, e.cpuNs);
    written = e.written;
    minimal = e.minimal;

    test::PtyOptions o;
    o.program = "/usr/bin/nano";
    o.args = {"-I", f.dir.file("pasted.txt")};
    o.dir = f.dir.path();
    o.env = {{"HOME", f.dir.path()}};
    test::PtySession n(o);
    if (!n.started() || !n.waitQuiet(300)) return FigureFailed("paste: nano", &n);
    PasteRun r = Paste(n, text);
    if (!r.ok) return FigureFailed("paste: nano", &n);
    nanoCpu = std::min(nanoCpu, r.cpuNs);
  }
  double keys = static_cast<double>(text.size());
  PrintFigure("bytes written for a 10 KB paste into a question", static_cast<double>(written), "bytes",
      static_cast<double>(minimal), "least", static_cast<double>(written) / static_cast<double>(minimal), "<= 1.25");
  PrintFigure("CPU per pasted key", editCpu / keys / 1e3, "us", nanoCpu / keys / 1e3, "us nano", editCpu / nanoCpu,
      "<= 1");
}

// The real program, preloaded with the counter, counted from the menu bar on
// through a session of editing: typing, moves, insertions, deletions, the help
// pages, a hint, Save and Write to, the menus and the options.
void AllocationFigure() {
  Folder f(5);
  bench::SoundHome home(f.dir.path());
  bench::SharedAllocCounter counter(f.dir.path() + "/allocs");
  if (!counter.words) return FigureFailed("allocation counter file", nullptr);
  test::PtyOptions o = f.options();
  o.env = {{"LD_PRELOAD", counter.preloadEnv()}, {bench::SharedAllocCounter::kFileEnv, counter.path}, {"HOME", home.dir}};
  test::PtySession s(o);
  if (!ReachMenu(s)) return FigureFailed("allocations: menu", &s);
  counter.arm();
  if (!LoadAndEdit(s)) return FigureFailed("allocations: the editor", &s);
  int keys = 0;
  auto key = [&](const std::string& k) {
    s.send(k);
    s.waitQuiet(30);
    ++keys;
  };
  for (int round = 0; round < 5; ++round) {
    for (char c : std::string("A question typed by a teacher")) key(std::string(1, c));
    key("\r");
    key("\x7f");
    key("\x1b[D");
    key("\x1b[3~");
    key("\x1b[2~");
    key("z");
    key(kCtrlRight);
    key(kCtrlLeft);
    key("\x1bi");  // Alt-I
    key("\x1b" "d");  // Alt-D
    key("\x1bOP");  // F1, both pages
    key("\x1b[6~");
    key("\x1b");
  }
  key("\x1bOQ");  // F2 saves the loaded file
  key("\x1b[21~");  // F10
  key("ot");  // Options, Time limit
  key("30\r");
  key("\x1b");  // the pull-down closed
  key("fw");  // File, Write to
  key("COPY\r");
  s.waitQuiet(200);
  if (!s.contains("COPY.QZL")) return FigureFailed("allocations: the session", &s);
  double n = static_cast<double>(counter.count());
  PrintFigure("heap allocations while editing", n, "allocs", keys, "keys", n / keys, "0");
}

void IdleFigure() {
  Folder f(3);
  test::PtySession s(f.options());
  if (!ReachMenu(s) || !LoadAndEdit(s)) return FigureFailed("idle: the editor", &s);
  const char* e = std::getenv("QZ_IDLE_SECONDS");
  int seconds = e && std::atoi(e) > 0 ? std::atoi(e) : 30;
  s.waitQuiet(300);
  bench::SchedCounters a = bench::ReadSched(s.pid());
  auto t0 = std::chrono::steady_clock::now();
  s.waitFor([] { return false; }, seconds * 1000);
  bench::SchedCounters b = bench::ReadSched(s.pid());
  double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (!a.ok() || !b.ok() || s.exited()) return FigureFailed("idle: counters", &s);
  double cpu = static_cast<double>(b.cpuNs - a.cpuNs);
  PrintFigure("CPU while the editor waits for a key", cpu / 1e6, "ms", elapsed, "s", cpu / 1e9 / elapsed, "< 0.0001");
}

// From the start until the terminal shows the editor screen with the about
// panel; the baseline writes the same bytes with cat.
void StartUpFigure() {
  Folder f(1);
  auto full = [](const test::PtySession& s) { return s.contains(About(1)) && s.contains("Question 1/1"); };
  auto time = [&](const test::PtyOptions& o, std::string* bytes) {
    auto t0 = std::chrono::steady_clock::now();
    test::PtySession s(o);
    bool ok = s.waitFor([&] { return full(s); }, 10000);
    double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (bytes) *bytes = std::string(s.output());
    return ok ? t : -1.0;
  };
  std::string frame;
  if (time(f.options(), &frame) < 0) return FigureFailed("start-up: first frame", nullptr);
  f.dir.write("frame.bin", frame);
  test::PtyOptions cat;
  cat.program = "/bin/cat";
  cat.args = {f.dir.file("frame.bin")};
  cat.dir = f.dir.path();
  double program = 1e30, baseline = 1e30;
  // Taken in turns, the best of each, so that a busy machine affects both alike.
  for (int i = 0; i < 40; ++i) {
    double p = time(f.options(), nullptr), c = time(cat, nullptr);
    if (p < 0 || c < 0) return FigureFailed("start-up: a run", nullptr);
    program = std::min(program, p);
    baseline = std::min(baseline, c);
  }
  PrintFigure("start-up to the first full frame", program * 1e3, "ms", baseline * 1e3, "ms cat", program / baseline, "<= 1.5");
}

// Ms from `t0` until `done` holds (spinning, for the finest reading); -1
// after 5 s.
double MsUntil(std::chrono::steady_clock::time_point t0, const std::function<bool()>& done) {
  for (;;) {
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (done()) return ms;
    if (ms > 5000) return -1;
  }
}

// The terminal window closed over unsaved work in a full bank: the time from
// the hang-up to the copy in place, against an F2 save of the same bank in
// the same program; and over the trials, those that kept a complete copy and
// the temporary files left.
void HangUpFigures() {
  constexpr int kTrials = 10;
  int kept = 0, appeared = 0, temps = 0;
  double hangUp = 0, save = 0;
  for (int t = 0; t < kTrials; ++t) {
    Folder f(100);
    test::PtySession s(f.options());
    if (!ReachMenu(s) || !LoadAndEdit(s)) return FigureFailed("hang-up: the editor", &s);
    std::string file = f.dir.file("BANK.QZL"), copy = f.dir.file("BANK.QZL.save");
    struct stat before {};
    stat(file.c_str(), &before);
    s.send("x");
    s.waitQuiet(50);
    auto t0 = std::chrono::steady_clock::now();
    s.send("\x1bOQ");  // F2
    double ms = MsUntil(t0, [&] {
      struct stat now {};
      return stat(file.c_str(), &now) == 0 && now.st_ino != before.st_ino;
    });
    if (ms < 0) return FigureFailed("hang-up: the F2 save", &s);
    save += ms;
    s.waitQuiet(50);
    s.send("y");
    s.waitQuiet(50);
    t0 = std::chrono::steady_clock::now();
    s.closeTerminal();
    s.signalGroup(SIGHUP);
    s.signalGroup(SIGHUP);
    ms = MsUntil(t0, [&] { return access(copy.c_str(), F_OK) == 0; });
    s.waitExit();
    if (ms < 0) continue;
    hangUp += ms;
    ++appeared;
    std::string bytes = f.dir.read("BANK.QZL.save");
    if (bytes.size() > 1000 && bytes.back() == '\x1a') ++kept;
    for (const auto& e : std::filesystem::directory_iterator(f.dir.path()))
      if (e.path().filename().string()[0] == '.') ++temps;
  }
  if (appeared > 0)
    PrintFigure("hang-up to the copy in place, 100 questions", hangUp / appeared, "ms", save / kTrials, "ms F2 save",
                hangUp / appeared / (save / kTrials), "value <= 100 ms");
  PrintFigure("window closed over unsaved work: copy kept", kept, "trials", kTrials, "trials",
              static_cast<double>(kept) / kTrials, "1");
  PrintFigure("window closed over unsaved work: temporary files", temps, "files", kTrials, "trials",
              static_cast<double>(temps) / kTrials, "0");
}

// Seconds for the plain steps of a save of `bytes` over `name` in `dir`: a
// new file made beside it, written, flushed, put in place by rename and the
// folder flushed; -1 when a step failed.
double PlainSave(const std::string& dir, const std::string& name, const std::string& bytes, int n) {
  std::string temp = dir + "/." + name + ".plain" + std::to_string(n), to = dir + "/" + name;
  auto t0 = std::chrono::steady_clock::now();
  int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temp.c_str(), to.c_str()) == 0;
  int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ok = ok && d >= 0 && ::fsync(d) == 0;
  if (d >= 0) ::close(d);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return ok ? seconds : -1;
}

// F2 of a 100-question bank in a folder beside 20,000 other files, against
// the same save in a folder of its own, both in memory so that the disk's
// flush weighs on neither.  The two programs run side by side and save in
// turns (each round in the other order), so that a busy machine weighs on
// both alike: the best of the saves after the first, each after a typed key
// (the best is one the machine left alone), and the first (which looks for
// leftovers of saves cut off).  Beside them the same steps without the
// program (a new file written, flushed and renamed), in the same two
// folders: what the file system itself takes longer in the crowded one.
void CrowdedSaveFigures() {
  constexpr int kSaves = 60, kPlain = 400;
  struct Place {
    Folder f{100};
    std::string dir;
    std::unique_ptr<test::PtySession> s;
    std::vector<double> ms;
    ~Place() {
      s.reset();
      std::error_code ec;
      if (!dir.empty() && dir != f.dir.path()) std::filesystem::remove_all(dir, ec);
    }
  } places[2];
  for (int crowded = 0; crowded < 2; ++crowded) {
    Place& p = places[crowded];
    p.dir = bench::MemoryFolder();
    if (p.dir.empty()) p.dir = p.f.dir.path();
    std::filesystem::copy_file(p.f.dir.file("QUIZLANT.CFG"), p.dir + "/QUIZLANT.CFG",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(p.f.dir.file("BANK.QZL"), p.dir + "/BANK.QZL",
                               std::filesystem::copy_options::overwrite_existing);
    if (crowded)
      for (int i = 0; i < 20000; ++i) {
        int fd = ::open((p.dir + "/OTHER" + std::to_string(i) + ".TXT").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) ::close(fd);
      }
    test::PtyOptions o = p.f.options();
    o.dir = p.dir;
    p.s = std::make_unique<test::PtySession>(o);
    if (!ReachMenu(*p.s) || !LoadAndEdit(*p.s)) return FigureFailed("crowded save: the editor", p.s.get());
  }
  auto save = [](Place& p) {
    test::PtySession& s = *p.s;
    std::string file = p.dir + "/BANK.QZL";
    s.send("x");
    s.waitQuiet(50);
    struct stat before {};
    stat(file.c_str(), &before);
    auto t0 = std::chrono::steady_clock::now();
    s.send("\x1bOQ");  // F2
    double took = MsUntil(t0, [&] {
      struct stat now {};
      return stat(file.c_str(), &now) == 0 && now.st_ino != before.st_ino;
    });
    s.waitQuiet(50);
    p.ms.push_back(took);
    return took >= 0;
  };
  for (int t = 0; t < kSaves; ++t)
    for (int k = 0; k < 2; ++k)
      if (Place& p = places[(t + k) % 2]; !save(p)) return FigureFailed("crowded save: F2", p.s.get());
  double best[2], first[2], median[2];
  for (int c = 0; c < 2; ++c) {
    std::vector<double>& ms = places[c].ms;
    first[c] = ms[0];
    ms.erase(ms.begin());
    best[c] = *std::min_element(ms.begin(), ms.end());
    median[c] = bench::Median(ms);
  }
  // The plain steps, in turns too, with the bytes the program saved.
  std::string bytes;
  if (int fd = ::open((places[0].dir + "/BANK.QZL").c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
    char buf[1 << 16];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) bytes.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
  }
  if (bytes.size() < 1000) return FigureFailed("crowded save: the saved file", nullptr);
  places[0].s.reset();
  places[1].s.reset();
  double plain[2] = {1e30, 1e30};
  for (int t = 0; t < kPlain; ++t)
    for (int k = 0; k < 2; ++k) {
      int c = (t + k) % 2;
      double took = PlainSave(places[c].dir, "PLAIN.QZL", bytes, t);
      if (took < 0) return FigureFailed("crowded save: the plain steps", nullptr);
      plain[c] = std::min(plain[c], took * 1e3);
    }
  std::string label = "F2 beside 20,000 other files (best of " + std::to_string(kSaves - 1) + " after the first)";
  PrintFigure(label.c_str(), best[1], "ms", best[0], "ms alone", best[1] / best[0], "<= 1.2");
  PrintFigure("  the median of those saves", median[1], "ms", median[0], "ms alone", median[1] / median[0], "-");
  PrintFigure("  the first F2 there, which lists the folder", first[1], "ms", first[0], "ms alone", first[1] / first[0],
      "-");
  std::string plainLabel = "  plain create, write, fsync, rename there (best of " + std::to_string(kPlain) + ")";
  PrintFigure(plainLabel.c_str(), plain[1], "ms", plain[0], "ms alone", plain[1] / plain[0], "-");
}

}  // namespace
}  // namespace qz

int main() {
  qz::bench::PrintFigureHeader();
  std::thread idle(qz::IdleFigure);  // waits in real time; the others run meanwhile
  qz::BytesFigures();
  qz::PasteFigures();
  qz::StartUpFigure();
  qz::AllocationFigure();
  qz::HangUpFigures();
  qz::CrowdedSaveFigures();
  idle.join();
  return qz::bench::FigureFailures() == 0 ? 0 : 1;
}
