// The colour table every drawing routine reads: 27 screen colour bytes and 10
// test colour bytes, by position as the configuration file stores them.
#pragma once
#include <cstdint>

namespace qz {

struct Colour {
  int fg, bg;
};

struct ColourScheme {
  std::uint8_t screen[27];  // positions 1-27 at [0]-[26]
  std::uint8_t test[10];    // positions 1-10 at [0]-[9]

  int s(int pos) const { return screen[pos - 1]; }
  int t(int pos) const { return test[pos - 1]; }

  Colour Prompt() const { return {s(1), s(2)}; }
  Colour PromptHighlight() const { return {s(3), s(4)}; }
  Colour MessageFrame() const { return {s(5), s(6)}; }
  Colour MessageTitle() const { return {s(7), s(8)}; }
  Colour MessageText() const { return {s(9), s(10)}; }
  Colour MessageKey() const { return {s(11), s(12)}; }
  Colour WindowFrame() const { return {s(13), s(14)}; }
  Colour WindowText() const { return {s(15), s(16)}; }
  Colour EditorFrame() const { return {s(17), s(18)}; }
  int EditorBackground() const { return s(19); }
  int EditorLabel() const { return s(20); }
  int EditorText() const { return s(21); }
  int EditorStatus() const { return s(22); }
  Colour Bar() const { return {s(23), s(24)}; }
  int BarKey() const { return s(25); }
  Colour MenuHighlight() const { return {s(26), s(27)}; }

  Colour TestBorder() const { return {t(1), t(2)}; }
  int TestBackground() const { return t(3); }
  int TestPrompts() const { return t(4); }
  int TestText() const { return t(5); }
  int TestStatus() const { return t(6); }
  Colour TestSelection() const { return {t(7), t(8)}; }
  Colour TestHints() const { return {t(9), t(10)}; }
};

// Fills all 37 bytes with the colour or the monochrome defaults.
void ApplyColourDefaults(ColourScheme& c, bool monochrome);

}  // namespace qz
