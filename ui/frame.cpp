#include "ui/frame.h"

#include <array>
#include <cstdint>

#include "platform/machine.h"
#include "toolkit/draw.h"
#include "toolkit/keyboard.h"
#include "toolkit/widgets.h"
#include "ui/colours.h"
#include "ui/ui.h"
#include "ui/program.h"

namespace qz {

namespace {

// One step of the rotation over codes 32-125: down (with 32 wrapping to 125)
// and up (with 125 wrapping to 32).  Bytes outside that range just move.
constexpr std::uint8_t StepDown(std::uint8_t c) {
  // 126 is only a stepping stone: less one it gives 125, the top of the range.
  if (c == 32) c = 126;
  return static_cast<std::uint8_t>(c - 1);
}
constexpr std::uint8_t StepUp(std::uint8_t c) {
  c = static_cast<std::uint8_t>(c + 1);
  return c == 126 ? 32 : c;
}

// Position i (from 1) is stepped i times: odd positions one way, even the other.
constexpr std::uint8_t Rotate(std::uint8_t c, std::size_t i, bool oddDown) {
  // Scrambling passes false and unscrambling true, which flips the direction at every position.
  // Scrambled, the "Qu" of the banner becomes "Rs": Q goes up one, u goes down two.
  bool down = (i % 2 == 1) == oddDown;
  for (std::size_t n = 0; n < i; ++n) c = down ? StepDown(c) : StepUp(c);
  return c;
}

template <std::size_t N>
struct Stored {
  std::array<char, N> bytes{};
  std::string_view view() const { return {bytes.data(), N}; }
};

// The display texts are kept in the program only in their scrambled form.
template <std::size_t N>
consteval Stored<N - 1> Hide(const char (&plain)[N]) {
  Stored<N - 1> s;
  // Stops before the literal's terminating zero, which is why Stored holds N - 1 characters.
  for (std::size_t i = 0; i + 1 < N; ++i)
    s.bytes[i] = static_cast<char>(Rotate(static_cast<std::uint8_t>(plain[i]), i + 1, false));
  return s;
}

constexpr auto kBanner = Hide("Quizlantern Multiple-Choice Test System, Version 1.0 (c)93");
constexpr auto kAbout1 = Hide("Q U I Z L A N T E R N");
constexpr auto kAbout2 = Hide("Version 1.0");
constexpr auto kAbout3 = Hide("Multiple-Choice Tests");
constexpr auto kAbout4 = Hide("Free to use");
constexpr auto kAbout5 = Hide("Press a key to begin.");
static_assert(kBanner.bytes.size() == 58);
static_assert(kAbout1.bytes.size() <= 21 && kAbout2.bytes.size() <= 11 && kAbout3.bytes.size() <= 21 &&
              kAbout4.bytes.size() <= 11 && kAbout5.bytes.size() <= 21);

}  // namespace

void DrawBar(const ColourScheme& c, int row, const BarText& b) {
  Colour bar = c.Bar();
  ClearRow(row, bar.fg, bar.bg);
  WriteAt(1, row, bar.fg, bar.bg, b.text);
  for (const auto& h : b.hot)
    if (!h.key.empty()) WriteAt(h.col, row, c.BarKey(), bar.bg, h.key);
}

// The shift depends on the position, so the text must be passed from its first character; a piece
// cut from the middle comes out wrong. Anything past the capacity of 255 is dropped.
Text<255> Unscramble(std::string_view text) {
  Text<255> out;
  for (std::size_t i = 0; i < text.size() && i < out.capacity(); ++i)
    out.append(static_cast<char>(Rotate(static_cast<std::uint8_t>(text[i]), i + 1, true)));
  return out;
}

Text<255> BannerText() { return Unscramble(kBanner.view()); }

Text<255> AboutLine(int n) {
  switch (n) {
    case 1: return Unscramble(kAbout1.view());
    case 2: return Unscramble(kAbout2.view());
    case 3: return Unscramble(kAbout3.view());
    case 4: return Unscramble(kAbout4.view());
    case 5: return Unscramble(kAbout5.view());
    default: return {};
  }
}

void WriteBanner() {
  M().consoleLine("");
  M().consoleLine(BannerText());
}

void DrawMenuBar(const ColourScheme& c, const ProgramDescription& program) {
  if (program.menuBar) DrawBar(c, 1, *program.menuBar);
}

void DrawBottomRow(const ColourScheme& c, const ProgramDescription& program) {
  if (program.bottomRow) DrawBar(c, kRows, *program.bottomRow);
  RefreshLockIndicators(c);
}

void RefreshLockIndicators(const ColourScheme& c) {
  LockStates l = M().locks();
  Colour idle = c.Bar();
  int lockFg = c.EditorLabel(), lockBg = c.EditorBackground();
  auto piece = [&](int col, bool on, std::string_view shown) {
    if (on) {
      WriteAt(col, kRows, lockFg, lockBg, shown);
    } else {
      ClearRect(col, kRows, col + static_cast<int>(shown.size()) - 1, kRows, idle.fg, idle.bg);
    }
  };
  piece(64, l.caps, " CAPS");
  piece(69, l.caps || l.num, " ");
  piece(70, l.num, "NUM");
  piece(73, l.num || l.scroll, " ");
  piece(74, l.scroll, "SCROLL ");
}

void ShowAboutPanel(Ui& ui) {
  Colour frame = ui.colours.WindowFrame();
  Colour text = ui.colours.WindowText();
  ClearRect(21, 9, 61, 17, 0, 0);
  DrawBox(20, 8, 60, 16, FrameStyle::Double, frame.fg, frame.bg);
  ClearRect(21, 9, 59, 15, text.fg, text.bg);
  constexpr int kRowsOf[] = {10, 12, 13, 14};
  for (int n = 1; n <= 4; ++n) WriteCentred(21, 59, kRowsOf[n - 1], text.fg, text.bg, AboutLine(n));
  TypeIn(30, 15, text.fg, text.bg, AboutLine(5));

  CursorOff();
  WaitKey(ui.toolkit);
  CursorOn();
}

void ShortTone() {
  M().tone(500, 50);
  M().silence();
}
void HighTone() {
  M().tone(1500, 100);
  M().silence();
}
void LowTone() {
  M().tone(200, 250);
  M().silence();
}

}  // namespace qz
