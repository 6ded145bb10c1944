// The mouse, measured from outside in a pty: the bytes quiztake writes for a
// click that moves the test run's highlight to the next choice, against the
// same move by the arrow key in the same run.
#include <string>

#include "bench/harness.h"
#include "tests/support/fixture.h"
#include "tests/support/pty.h"
#include "tests/support/samples.h"

namespace qz {
namespace {

constexpr int kMoves = 20;

// The bytes written after `input` until the terminal is quiet.
std::size_t BytesFor(test::PtySession& s, const std::string& input) {
  std::size_t before = s.bytesReceived();
  s.send(input);
  s.waitQuiet(50, 2000);
  return s.bytesReceived() - before;
}

void ClickFigure() {
  test::TempDir dir;
  dir.write("TEST.QZL", test::QuestionFileBytes(1));
  test::PtyOptions o;
  o.dir = dir.path();
  test::PtySession s(o);
  if (!bench::ReachMainScreen(s) || !bench::LoadAndRun(s, "TEST.QZL")) return bench::FigureFailed("click: test start", &s);
  s.waitQuiet(50, 2000);
  const std::string down = "\x1b[B", up = "\x1b[A";
  const std::string clickB = "\x1b[<0;40;13M\x1b[<0;40;13m";  // choice B, its first row
  std::size_t byKey = 0, byClick = 0;
  for (int i = 0; i < kMoves; ++i) {
    byKey += BytesFor(s, down);
    BytesFor(s, up);
    if (s.textAt(65, 3, 1) != "A") return bench::FigureFailed("click: the highlight did not go back", &s);
    byClick += BytesFor(s, clickB);
    if (s.textAt(65, 3, 1) != "B") return bench::FigureFailed("click: the highlight did not move", &s);
    BytesFor(s, up);
  }
  if (byKey == 0) return bench::FigureFailed("click: the arrow key wrote nothing", &s);
  bench::PrintFigure("bytes for a click that moves the highlight", static_cast<double>(byClick) / kMoves, "bytes",
                     static_cast<double>(byKey) / kMoves, "arrow key", static_cast<double>(byClick) / byKey, "<= 1");
}

}  // namespace
}  // namespace qz

int main() {
  qz::bench::PrintFigureHeader();
  qz::ClickFigure();
  return qz::bench::FigureFailures() == 0 ? 0 : 1;
}
