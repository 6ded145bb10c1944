/*
 * Reads text back from a row, leaving out positions off the screen, and blanks all cells without
 * moving the cursor.
 */
#include "platform/screen.h"

namespace qz {

Text<kCols> Screen::textAt(int col, int row, int len) const {
  Text<kCols> out;
  for (int c = col; c < col + len && c <= kCols; ++c)
    if (Inside(c, row)) out += static_cast<char>(at(c, row).ch);
  return out;
}

void Screen::clear(std::uint8_t attr) {
  dirty = true;
  for (auto& row : cells)
    for (auto& cell : row) cell = Cell{' ', attr};
}

}  // namespace qz
