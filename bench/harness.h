// Measuring a built program from outside: the scheduler's counters of a
// process, a private HOME whose ALSA default device plays into a file, and the
// least bytes that could show a change of the terminal's cells.  Any program
// started in a PtySession can be measured with these.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/pty.h"

namespace qz::bench {

// CPU time on the processor and sleeps of a process, from
// /proc/PID/schedstat and /proc/PID/status (exact, not in clock ticks).
struct SchedCounters {
  long long cpuNs = -1;
  long long voluntary = 0, involuntary = 0;
  bool ok() const { return cpuNs >= 0; }
};
SchedCounters ReadSched(pid_t pid);

// HOME for a child with an .asoundrc that sends ALSA's default device into a
// WAV file (through the null plugin, so tones do not take real time).
struct SoundHome {
  std::string dir;
  std::string wav;
  explicit SoundHome(const std::string& parent);
};

// The cells of a terminal screen as the harness read them back, and where
// the cursor stands.
struct CellShot {
  struct C {
    std::string glyph;
    int fg, bg;
    bool operator==(const C&) const = default;
  };
  int cols = 0, rows = 0;
  std::vector<C> cells;
  int cursorCol = 0, cursorRow = 0;  // 1-based
  bool cursorVisible = false;
};
CellShot Snapshot(const test::PtySession& s);
// A screen just cleared: blanks in the terminal's own colours.
CellShot ClearedShot(const CellShot& like);

// A lower bound of the bytes that change the terminal from `before` to
// `after`, the changed cells taken row by row: a cursor move only where the
// next changed cell is not where the cursor stands (the shortest move there
// is, or the glyphs between where fewer), a colour change only where the
// colours change from one written cell to the next (none for the first),
// the glyphs, and the move that puts a shown cursor in its place.
std::size_t MinimalEncodingBytes(const CellShot& before, const CellShot& after);
// The same for a full redraw: from a cleared screen, with the clearing.
std::size_t MinimalRedrawBytes(const CellShot& after);

}  // namespace qz::bench

namespace qz::bench {

// A figure printed as a row: its value, the baseline of the same run, their
// ratio and the goal; the header names the columns.
void PrintFigureHeader();
void PrintFigure(const char* figure, double value, const char* unit, double baseline, const char* baseUnit,
                 double ratio, const char* goal);
// A figure that could not be measured, with the screen when there is one;
// FigureFailures counts them for the exit code.
void FigureFailed(const char* figure, const test::PtySession* s);
int FigureFailures();

// quiztake from start to its main screen (the missing-configuration notice and
// the about panel passed); true when the menu bar is up.
bool ReachMainScreen(test::PtySession& s);
// From the main screen: File, Load, the mask, `file`, then Run Test; true when
// "Question 1/" shows.
bool LoadAndRun(test::PtySession& s, const std::string& file);

// A question file of `count` questions with `seconds` of time limit each.
std::string TimedFile(int count, int seconds);

// Seconds since `t0`.
inline double Seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// A file's bytes; empty when it cannot be read.
std::string ReadFile(const std::string& path);
// `bytes` written to a file as plainly as can be: open, one write, close; no
// flush, no rename.
bool WritePlainly(const std::string& path, std::string_view bytes);
// A new folder in memory, so that the file system's writing back to disk
// weighs on neither side of a comparison; empty when there is none.
std::string MemoryFolder();
// MemoryFolder, else a new /tmp/NAME-XXXXXX; empty when neither can be made.
std::string WorkFolder(const std::string& name);

// The middle of the values (the upper one of an even count).
double Median(std::vector<double> v);

}  // namespace qz::bench
