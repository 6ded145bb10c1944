// The 80 x 25 cell screen: a CP437 byte and a PC text attribute per cell, the
// cursor, and ten whole-screen slots.  This is the truth of what is shown; the
// terminal only mirrors it.
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/text.h"

namespace qz {

inline constexpr int kCols = 80;
inline constexpr int kRows = 25;

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;  // background * 16 + foreground
  bool operator==(const Cell&) const = default;
};

struct Screen {
  Cell cells[kRows][kCols];
  int cursorCol = 1;  // 1-based
  int cursorRow = 1;
  bool cursorVisible = true;
  // Set by every write to the cells (at(), clear(), a whole copy put in
  // place); the terminal clears it once it shows the cells.
  bool dirty = true;

  Screen() = default;
  Screen(const Screen&) = default;
  Screen& operator=(const Screen& o) {
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kCols; ++c) cells[r][c] = o.cells[r][c];
    cursorCol = o.cursorCol;
    cursorRow = o.cursorRow;
    cursorVisible = o.cursorVisible;
    dirty = true;
    return *this;
  }

  static bool Inside(int col, int row) { return col >= 1 && col <= kCols && row >= 1 && row <= kRows; }
  Cell& at(int col, int row) {
    dirty = true;
    return cells[row - 1][col - 1];
  }
  const Cell& at(int col, int row) const { return cells[row - 1][col - 1]; }

  // Reading back, for tests and the console device.
  Text<kCols> textAt(int col, int row, int len) const;
  std::uint8_t attrAt(int col, int row) const { return at(col, row).attr; }
  int fgAt(int col, int row) const { return at(col, row).attr & 0x0F; }
  int bgAt(int col, int row) const { return (at(col, row).attr >> 4) & 0x07; }
  void clear(std::uint8_t attr = 0x07);
};

// Whole-screen copies numbered 1 to 10, cursor included.
struct ScreenSlot {
  Screen copy;
  bool used = false;
};

}  // namespace qz
