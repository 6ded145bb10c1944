/*
 * Drives a program in a pseudo-terminal by keys and screen text, samples its counters and cells,
 * and prints the results as table rows. Callers take a reading before and after an action and work
 * with the difference. LoadAndRun starts from the screen that ReachMainScreen leaves. Failed
 * figures add to one count for the whole process, which the mains turn into the exit code.
 */
#include "bench/harness.h"

#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/samples.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace qz::bench {

SchedCounters ReadSched(pid_t pid) {
  SchedCounters c;
  std::string base = "/proc/" + std::to_string(pid);
  std::ifstream sched(base + "/schedstat");
  long long onCpu = -1;
  // On a failed read cpuNs keeps its -1, which is what makes ok() false.
  if (sched >> onCpu) c.cpuNs = onCpu;
  std::ifstream status(base + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // The match must start at position 0, so the nonvoluntary line is not taken for this one; 24
    // is the length of the label.
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) c.voluntary = std::stoll(line.substr(24));
    if (line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) c.involuntary = std::stoll(line.substr(27));
  }
  return c;
}

SoundHome::SoundHome(const std::string& parent) : dir(parent + "/home"), wav(parent + "/home/out.wav") {
  mkdir(dir.c_str(), 0700);
  std::ofstream rc(dir + "/.asoundrc");
  rc << "pcm.!default { type file slave.pcm \"null\" file \"" << wav << "\" format \"wav\" }\n";
}

CellShot Snapshot(const test::PtySession& s) {
  CellShot shot;
  shot.cols = s.cols();
  shot.rows = s.rows();
  // Stored row by row: the cell at column c, row r, both from 1, lands at index (r - 1) * cols + c
  // - 1, as MinimalEncodingBytes expects.
  for (int r = 1; r <= shot.rows; ++r)
    for (int c = 1; c <= shot.cols; ++c) shot.cells.push_back({s.textAt(c, r, 1), s.fg(c, r), s.bg(c, r)});
  return shot;
}

namespace {
std::size_t Digits(int n) { return std::to_string(n).size(); }
}  // namespace

// Shots of different sizes give 0, the same as no change. One changed cell at row 2, column 10
// with a one-byte glyph costs 7 for the move, 8 for the colours and 1 for the glyph: 16.
std::size_t MinimalEncodingBytes(const CellShot& a, const CellShot& b) {
  if (a.cols != b.cols || a.rows != b.rows) return 0;
  std::size_t bytes = 0;
  // Matches no real colour, so the first changed cell pays for a colour change.
  int penFg = -100, penBg = -100;
  for (int r = 0; r < b.rows; ++r) {
    bool inRun = false;
    for (int c = 0; c < b.cols; ++c) {
      const auto& was = a.cells[static_cast<std::size_t>(r * b.cols + c)];
      const auto& now = b.cells[static_cast<std::size_t>(r * b.cols + c)];
      if (was == now) {
        inRun = false;
        continue;
      }
      if (!inRun) bytes += 4 + Digits(r + 1) + Digits(c + 1);  // ESC [ r ; c H
      inRun = true;
      if (now.fg != penFg || now.bg != penBg) {
        bytes += 4 + Digits(30 + (now.fg & 7)) + Digits(40 + (now.bg & 7));  // ESC [ f ; b m
        penFg = now.fg;
        penBg = now.bg;
      }
      bytes += now.glyph.empty() ? 1 : now.glyph.size();
    }
  }
  return bytes;
}

}  // namespace qz::bench

namespace qz::bench {

namespace {
int gFigureFailures = 0;
}  // namespace

void PrintFigureHeader() {
  std::printf("%-52s %12s %-6s %10s %-8s %16s   %s\n", "figure", "value", "", "baseline", "", "ratio", "goal");
}

void PrintFigure(const char* figure, double value, const char* unit, double baseline, const char* baseUnit,
                 double ratio, const char* goal) {
  std::printf("%-52s %12.3f %-6s %10.3f %-8s ratio %10.6f   goal %s\n", figure, value, unit, baseline, baseUnit,
              ratio, goal);
  std::fflush(stdout);
}

void FigureFailed(const char* figure, const test::PtySession* s) {
  std::printf("%-52s FAILED\n", figure);
  if (s) std::printf("%s\n", s->dump().c_str());
  ++gFigureFailures;
}

int FigureFailures() { return gFigureFailures; }

bool ReachMainScreen(test::PtySession& s) {
  if (!s.started() || !s.waitFor([&] { return s.contains("Config file not found") || s.contains("Press"); }, 10000))
    return false;
  // Lets the screen settle before deciding whether the notice is up, since Escape is sent only for
  // it.
  s.waitQuiet(200, 5000);
  if (s.contains("Config file not found")) {
    s.send("\x1b");
    s.waitQuiet(200);
  }
  s.send(" ");  // the about panel
  return s.waitForText("File:", 5000) && s.waitQuiet(100);
}

bool LoadAndRun(test::PtySession& s, const std::string& file) {
  s.send("\r");  // File
  s.waitQuiet(100);
  s.send("\r");  // Load
  s.waitQuiet(100);
  s.send("\r");  // the mask
  if (!s.waitForText(file)) return false;
  s.send("\r");  // the file (the first one listed)
  if (!s.waitForText("Loaded")) return false;
  s.send("\x1b[C");  // Run Test
  s.waitQuiet(100);
  s.send("\r");
  return s.waitForText("Question 1/");
}

std::string TimedFile(int count, int seconds) {
  std::string s = test::QuestionFileBytes(count);
  // The literal is split because "\00" would be read as one octal escape. Only the first such
  // field is replaced: with 600 its 3 bytes become 5.
  std::size_t at = s.find(std::string("\0" "0\0", 3));
  s.replace(at, 3, std::string(1, '\0') + std::to_string(seconds) + std::string(1, '\0'));
  return s;
}

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

std::string MemoryFolder() {
  // An array, since mkdtemp writes the final name into it. The caller removes the folder.
  char tmpl[] = "/dev/shm/qzbench-XXXXXX";
  if (::access("/dev/shm", W_OK) == 0 && ::mkdtemp(tmpl)) return tmpl;
  return {};
}

}  // namespace qz::bench
