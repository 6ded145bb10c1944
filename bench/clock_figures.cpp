// The time left of a timed question, measured from outside in a pty: the
// program's wakes against one for each change of the time shown, and the
// bytes it writes for the time left against the least that could show the
// changed digits.  QZ_IDLE_SECONDS sets the measuring time (20 s by default).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/harness.h"
#include "tests/support/fixture.h"
#include "tests/support/pty.h"

namespace qz {
namespace {

int MeasureSeconds() {
  const char* e = std::getenv("QZ_IDLE_SECONDS");
  int n = e ? std::atoi(e) : 0;
  return n > 0 ? n : 20;
}

void TimeLeftFigures() {
  test::TempDir dir;
  dir.write("TIMED.QZL", bench::TimedFile(1, 600));
  test::PtyOptions o;
  o.dir = dir.path();
  test::PtySession s(o);
  if (!bench::ReachMainScreen(s) || !bench::LoadAndRun(s, "TIMED.QZL")) return bench::FigureFailed("time left: test start", &s);
  if (!s.waitFor([&] { return s.textAt(70, 3, 5) == "Time "; }, 5000)) return bench::FigureFailed("time left: not shown", &s);
  // From just after a change, so the window holds whole seconds.
  std::string shown = s.textAt(70, 3, 10);
  if (!s.waitFor([&] { return s.textAt(70, 3, 10) != shown; }, 3000)) return bench::FigureFailed("time left: not falling", &s);
  s.waitQuiet(50, 2000);
  shown = s.textAt(70, 3, 10);
  bench::CellShot before = bench::Snapshot(s);
  bench::SchedCounters a = bench::ReadSched(s.pid());
  std::size_t b0 = s.bytesReceived();
  std::size_t changes = 0, least = 0;
  int seconds = MeasureSeconds();
  auto t0 = std::chrono::steady_clock::now();
  s.waitFor(
      [&] {
        std::string now = s.textAt(70, 3, 10);
        if (now != shown) {
          bench::CellShot after = bench::Snapshot(s);
          least += bench::MinimalEncodingBytes(before, after);
          before = after;
          shown = now;
          ++changes;
        }
        return false;
      },
      seconds * 1000);
  double took = bench::Seconds(t0);
  bench::SchedCounters b = bench::ReadSched(s.pid());
  std::size_t bytes = s.bytesReceived() - b0;
  if (!a.ok() || !b.ok() || s.exited() || changes == 0) return bench::FigureFailed("time left: measuring", &s);
  double wakes = static_cast<double>(b.voluntary - a.voluntary);
  bench::PrintFigure("wakes per second, timed question, time left shown", wakes / took, "/s",
                     static_cast<double>(changes) / took, "changes", wakes / static_cast<double>(changes), "<= 1.05");
  bench::PrintFigure("bytes per second of the time left", static_cast<double>(bytes) / took, "B/s",
                     static_cast<double>(least) / took, "least", static_cast<double>(bytes) / static_cast<double>(least),
                     "<= 1.25");
}

}  // namespace
}  // namespace qz

int main() {
  qz::bench::PrintFigureHeader();
  qz::TimeLeftFigures();
  return qz::bench::FigureFailures() == 0 ? 0 : 1;
}
