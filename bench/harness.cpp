/*
 * Gives the benches what they need to start quiztake, watch it and report on it. ReachMainScreen
 * has to succeed before LoadAndRun, whose first key counts on the menu standing at File. Two
 * snapshots go to MinimalEncodingBytes, which walks the changed cells while tracking the cursor
 * and the last colours written, and sums the byte counts of the small helpers above it. Failed
 * measurements share one counter, which a bench's main can turn into its exit code.
 */
#include "bench/harness.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/samples.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace qz::bench {

// The two files are read separately, so either can fail alone: cpuNs keeps -1 without a number in
// schedstat, and the switch counts keep 0 without their lines in status.
SchedCounters ReadSched(pid_t pid) {
  SchedCounters c;
  std::string base = "/proc/" + std::to_string(pid);
  std::ifstream sched(base + "/schedstat");
  long long onCpu = -1;
  if (sched >> onCpu) c.cpuNs = onCpu;
  std::ifstream status(base + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // Matching at position 0 keeps this test from also taking the nonvoluntary line; 24 and 27 are
    // the lengths of the two labels with their colons.
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) c.voluntary = std::stoll(line.substr(24));
    if (line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) c.involuntary = std::stoll(line.substr(27));
  }
  return c;
}

// The parent must exist already, as mkdir makes only the last folder of the path.
SoundHome::SoundHome(const std::string& parent) : dir(parent + "/home"), wav(parent + "/home/out.wav") {
  mkdir(dir.c_str(), 0700);
  std::ofstream rc(dir + "/.asoundrc");
  rc << "pcm.!default { type file slave.pcm \"null\" file \"" << wav << "\" format \"wav\" }\n";
}

CellShot Snapshot(const test::PtySession& s) {
  CellShot shot;
  shot.cols = s.cols();
  shot.rows = s.rows();
  // Row by row from the top left, the order MinimalEncodingBytes relies on: cell (c, r) lies at (r
  // - 1) * cols + (c - 1).
  for (int r = 1; r <= shot.rows; ++r)
    for (int c = 1; c <= shot.cols; ++c) shot.cells.push_back({s.textAt(c, r, 1), s.fg(c, r), s.bg(c, r)});
  shot.cursorCol = s.cursorCol();
  shot.cursorRow = s.cursorRow();
  shot.cursorVisible = s.cursorVisible();
  return shot;
}

// Size and cursor stay as in `like`, since ESC [ 2 J blanks the cells without moving the cursor.
CellShot ClearedShot(const CellShot& like) {
  CellShot shot = like;
  for (auto& c : shot.cells) c = {" ", -1, -1};
  return shot;
}

namespace {

std::size_t Digits(int n) { return std::to_string(n).size(); }

// CSI, the count (left out when 1), the final byte.
std::size_t StepBytes(int n) { return 3 + (n == 1 ? 0 : Digits(n)); }

// The least bytes of any cursor move from (fc, fr) to (c, r).
std::size_t MoveBytes(int fc, int fr, int c, int r) {
  if (fc == c && fr == r) return 0;
  std::size_t best = c == 1 ? (r == 1 ? 3 : 3 + Digits(r)) : 4 + Digits(r) + Digits(c);  // CSI r ; c H
  auto consider = [&](std::size_t n) { best = std::min(best, n); };
  if (r == fr) {
    consider(3 + Digits(c));  // CSI c G
    consider(StepBytes(c > fc ? c - fc : fc - c));  // CSI n C, CSI n D
    if (c == 1) consider(1);  // CR
    if (c == fc - 1) consider(1);  // BS
  }
  if (c == fc) {
    consider(StepBytes(r > fr ? r - fr : fr - r));  // CSI n B, CSI n A
    if (r == fr + 1) consider(1);  // LF, the output untranslated
  }
  if (c == 1 && r == fr + 1) consider(2);  // CR LF
  return best;
}

std::size_t GlyphBytes(const CellShot::C& c) { return c.glyph.empty() ? 1 : c.glyph.size(); }

// An SGR with the parts that change: ESC [ n m, or ESC [ n ; n m.
std::size_t PenBytes(const CellShot::C& from, const CellShot::C& to) {
  // Colours 0 to 7 give codes from 30 or 40, and 8 to 15 give codes from 90 or 100; only their
  // length counts. So -1, which masks to 7, costs two digits, just as the default codes 39 and 49
  // do. A change of both colours to 12 is ESC [ 94 ; 104 m, 9 bytes.
  auto part = [](int pc, int base) { return Digits(pc >= 8 ? base + 60 + (pc & 7) : base + (pc & 7)); };
  bool fg = from.fg != to.fg, bg = from.bg != to.bg;
  if (!fg && !bg) return 0;
  if (fg && bg) return 4 + part(to.fg, 30) + part(to.bg, 40);
  return 3 + (fg ? part(to.fg, 30) : part(to.bg, 40));
}

}  // namespace

std::size_t MinimalEncodingBytes(const CellShot& a, const CellShot& b) {
  // Screens of different sizes cannot be compared cell by cell; 0 then means no answer, not that
  // nothing changed.
  if (a.cols != b.cols || a.rows != b.rows) return 0;
  std::size_t bytes = 0;
  int col = a.cursorCol, row = a.cursorRow;
  const CellShot::C* pen = nullptr;
  for (int r = 1; r <= b.rows; ++r) {
    for (int c = 1; c <= b.cols; ++c) {
      std::size_t at = static_cast<std::size_t>((r - 1) * b.cols + (c - 1));
      const auto& now = b.cells[at];
      if (a.cells[at] == now) continue;
      if (col != c || row != r) {
        std::size_t move = MoveBytes(col, row, c, r);
        // Or the glyphs between written again, on the same row.
        if (row == r && col < c) {
          // From column 1 to column 4, CSI 4 G takes 4 bytes but three one-byte glyphs take 3, so
          // writing them again wins; to column 6 the sequence wins, 4 against 5.
          std::size_t between = 0;
          for (int k = col; k < c; ++k) between += GlyphBytes(b.cells[static_cast<std::size_t>((r - 1) * b.cols + (k - 1))]);
          move = std::min(move, between);
        }
        bytes += move;
      }
      if (pen) bytes += PenBytes(*pen, now);
      pen = &now;
      bytes += GlyphBytes(now);
      row = r;
      col = c < b.cols ? c + 1 : c;  // no wrap at the last column
    }
  }
  if (b.cursorVisible) bytes += MoveBytes(col, row, b.cursorCol, b.cursorRow);
  return bytes;
}

std::size_t MinimalRedrawBytes(const CellShot& after) {
  constexpr std::size_t kClear = 4;  // ESC [ 2 J
  return kClear + MinimalEncodingBytes(ClearedShot(after), after);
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
  // The word "ratio", a space and ten places fill the 16 places the header gives that column.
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
  // The wait above ends at the first of the two texts, so the screen is left to settle before the
  // code decides whether Esc is needed.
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
  // The literal is split so that the zero byte and the digit are not read as one octal escape, and
  // the length 3 keeps both zero bytes. Only the first match is replaced: with 60 seconds, three
  // bytes become four.
  std::size_t at = s.find(std::string("\0" "0\0", 3));
  std::string field(1, '\0');
  field.append(std::to_string(seconds)).push_back('\0');
  s.replace(at, 3, field);
  return s;
}

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

bool WritePlainly(const std::string& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  // A short write counts as a failure and is not continued; what was written stays in the file.
  bool ok = fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  if (fd >= 0) ::close(fd);
  return ok;
}

std::string MemoryFolder() {
  // mkdtemp writes the name it chose over the X's, so this has to be a writable array.
  char tmpl[] = "/dev/shm/qzbench-XXXXXX";
  if (::access("/dev/shm", W_OK) == 0 && ::mkdtemp(tmpl)) return tmpl;
  return {};
}

std::string WorkFolder(const std::string& name) {
  if (std::string memory = MemoryFolder(); !memory.empty()) return memory;
  std::string tmpl = "/tmp/" + name + "-XXXXXX";
  return ::mkdtemp(tmpl.data()) ? tmpl : "";
}

// Sorts its own copy, so the caller's values keep their order. The vector must not be empty, as an
// element is read in any case.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace qz::bench
