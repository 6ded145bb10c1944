// quiztake in a pseudo-terminal: bytes written for the first frame and for one
// menu move, a full redraw, and the time from start to the first full frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "tests/support/fixture.h"
#include "tests/support/pty.h"

namespace qz {
namespace {

constexpr char kEnterScreen[] = "\x1b[?1049h";

// Bytes from taking up the program's screen to the end of the first frame.
std::size_t FrameBytes(const test::PtySession& s) {
  std::string_view out = s.output();
  std::size_t at = out.find(kEnterScreen);
  return at == std::string_view::npos ? 0 : out.size() - at;
}

void BM_FirstFrame(benchmark::State& state) {
  test::TempDir dir;
  std::size_t bytes = 0, bannerBytes = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    test::PtyOptions o;
    o.dir = dir.path();
    test::PtySession s(o);
    if (!s.waitForText("Config file not found", 10000)) {
      state.SkipWithError("no first frame");
      return;
    }
    auto seen = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(seen - start).count());
    s.waitQuiet(100);
    bytes = FrameBytes(s);
    bannerBytes = s.output().find(kEnterScreen);
  }
  state.counters["frame_bytes"] = static_cast<double>(bytes);
  state.counters["bytes_before_screen"] = static_cast<double>(bannerBytes);
}
BENCHMARK(BM_FirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_MenuMoveBytes(benchmark::State& state) {
  test::TempDir dir;
  test::PtyOptions o;
  o.dir = dir.path();
  test::PtySession s(o);
  if (!s.waitForText("Config file not found", 10000)) {
    state.SkipWithError("no first frame");
    return;
  }
  s.send("\x1b");
  s.waitQuiet(300, 10000);
  s.send(" ");
  if (!s.waitForText("File: NONAME.QZL", 10000)) {
    state.SkipWithError("no main screen");
    return;
  }
  s.waitQuiet(100);
  // A full redraw of the main screen, as after a resize.
  std::size_t beforeRedraw = s.bytesReceived();
  s.resize(80, 25);
  s.waitQuiet(100);
  state.counters["full_redraw_bytes"] = static_cast<double>(s.bytesReceived() - beforeRedraw);
  std::size_t total = 0;
  long moves = 0;
  bool right = true;
  for (auto _ : state) {
    std::size_t before = s.bytesReceived();
    int pick = s.bg(21, 1);
    s.send(right ? "\x1b[C" : "\x1b[D");
    s.waitFor([&] { return s.bg(21, 1) != pick; }, 5000);
    s.waitQuiet(20);
    total += s.bytesReceived() - before;
    ++moves;
    right = !right;
  }
  state.counters["bytes_per_move"] = moves ? static_cast<double>(total) / moves : 0;
}
BENCHMARK(BM_MenuMoveBytes)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
}  // namespace qz
