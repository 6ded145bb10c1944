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

// A terminal of 24 rows shows the screen folded: rows 1 to 23 as they are,
// row 25 (key bar, status line, messages, the report pause) on row 24, and
// row 24 itself, which holds only the bottom edges of frames and windows and
// the background fill, not at all.  Larger terminals show all 25 rows.
inline constexpr int kFoldedRows = 24;
inline constexpr int kFoldedRow = 24;
// Rows of the screen a terminal of `termRows` rows shows: 25 or 24.
constexpr int ShownRows(int termRows) { return termRows >= kRows ? kRows : kFoldedRows; }
// The screen row that terminal row `termRow` shows.
constexpr int ScreenRowOn(int termRow, int shownRows) {
  return shownRows < kRows && termRow >= kFoldedRow ? kRows : termRow;
}
// The terminal row that shows screen row `row`; 0 when it is folded away.
constexpr int TerminalRowOf(int row, int shownRows) {
  if (shownRows >= kRows) return row;
  return row == kFoldedRow ? 0 : row == kRows ? kFoldedRow : row;
}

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
