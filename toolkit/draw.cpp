/*
 * Draws into the machine's cell screen and keeps copies of the whole screen. Texts, areas and
 * frames all reach the cells through Put, which drops what lies outside, so callers may pass
 * coordinates that are partly off the screen. The slots copy the entire Screen object, cursor
 * included, and SavedScreen ties such a copy to a scope.
 */
#include "toolkit/draw.h"

#include <exception>

#include "platform/machine.h"
#include "toolkit/toolkit.h"

namespace qz {

namespace {

Screen& S() { return M().screen(); }

void Put(int col, int row, std::uint8_t ch, std::uint8_t attr) {
  if (Screen::Inside(col, row)) S().at(col, row) = Cell{ch, attr};
}

struct FrameChars {
  std::uint8_t tl, tr, bl, br, h, v;
};

FrameChars CharsOf(FrameStyle s) {
  switch (s) {
    case FrameStyle::Single: return {218, 191, 192, 217, 196, 179};
    case FrameStyle::Double: return {201, 187, 200, 188, 205, 186};
    case FrameStyle::DoubleVSingleH: return {214, 183, 211, 189, 196, 186};
    case FrameStyle::SingleVDoubleH: return {213, 184, 212, 190, 205, 179};
  }
  // Reached only by a value outside the enumeration, which gets the single frame.
  return {218, 191, 192, 217, 196, 179};
}

}  // namespace

void WriteAt(int col, int row, int fg, int bg, std::string_view text) {
  std::uint8_t a = Attr(fg, bg);
  for (std::size_t i = 0; i < text.size(); ++i)
    Put(col + static_cast<int>(i), row, static_cast<std::uint8_t>(text[i]), a);
}

void WriteCentred(int col1, int col2, int row, int fg, int bg, std::string_view text) {
  // In columns 1 to 80 a text of 39 leaves 41 spare, 20 of them on the left, so it starts at 21. A
  // text wider than the space starts at col1 and runs on past col2.
  int spare = col2 - col1 + 1 - static_cast<int>(text.size());
  WriteAt(col1 + (spare > 0 ? spare / 2 : 0), row, fg, bg, text);
}

void WriteDown(int col, int row, int fg, int bg, std::string_view text) {
  std::uint8_t a = Attr(fg, bg);
  for (std::size_t i = 0; i < text.size(); ++i)
    Put(col, row + static_cast<int>(i), static_cast<std::uint8_t>(text[i]), a);
}

void ClearRect(int col1, int row1, int col2, int row2, int fg, int bg) {
  std::uint8_t a = Attr(fg, bg);
  for (int r = row1; r <= row2; ++r)
    for (int c = col1; c <= col2; ++c) Put(c, r, ' ', a);
}

void ClearRow(int row, int fg, int bg) { ClearRect(1, row, kCols, row, fg, bg); }

void ClearScreen(int fg, int bg) { ClearRect(1, 1, kCols, kRows, fg, bg); }

void DrawFrame(int col1, int row1, int col2, int row2, FrameStyle style, int fg, int bg) {
  FrameChars f = CharsOf(style);
  std::uint8_t a = Attr(fg, bg);
  for (int c = col1 + 1; c < col2; ++c) {
    Put(c, row1, f.h, a);
    Put(c, row2, f.h, a);
  }
  for (int r = row1 + 1; r < row2; ++r) {
    Put(col1, r, f.v, a);
    Put(col2, r, f.v, a);
  }
  Put(col1, row1, f.tl, a);
  Put(col2, row1, f.tr, a);
  Put(col1, row2, f.bl, a);
  Put(col2, row2, f.br, a);
}

void DrawBox(int col1, int row1, int col2, int row2, FrameStyle style, int fg, int bg) {
  ClearRect(col1 + 1, row1 + 1, col2 - 1, row2 - 1, fg, bg);
  DrawFrame(col1, row1, col2, row2, style, fg, bg);
}

void SaveSlot(Toolkit& tk, int n) {
  if (n < 1 || n > 10) return;
  tk.slots[n - 1].copy = S();
  tk.slots[n - 1].used = true;
}

void RestoreSlot(Toolkit& tk, int n) {
  // Restoring leaves the slot marked as used, so the same screen can be brought back again until
  // it is released.
  if (n < 1 || n > 10 || !tk.slots[n - 1].used) return;
  S() = tk.slots[n - 1].copy;
}

void ReleaseSlot(Toolkit& tk, int n) {
  // Only the mark is cleared; the copy stays in memory until the next save overwrites it.
  if (n >= 1 && n <= 10) tk.slots[n - 1].used = false;
}

// Notes how many exceptions are in flight at the start. A guard made while another exception
// already unwinds sees 1 here and 1 at its end, and so still restores; only a rise means that its
// own scope is being left by an exception.
SavedScreen::SavedScreen(Toolkit& tk, int slot, SlotEnd end)
    : tk_(tk), slot_(slot), end_(end), unwinding_(std::uncaught_exceptions()) {
  SaveSlot(tk_, slot);
}

SavedScreen::~SavedScreen() {
  // This return skips the release as well, so the slot stays marked as used even with kReleased.
  if (std::uncaught_exceptions() > unwinding_) return;
  RestoreSlot(tk_, slot_);
  if (end_ == SlotEnd::kReleased) ReleaseSlot(tk_, slot_);
}

void CursorOn() { S().cursorVisible = true; }
void CursorOff() { S().cursorVisible = false; }
void GotoXY(int col, int row) {
  S().cursorCol = col;
  S().cursorRow = row;
}

void FocusAt(const Toolkit& tk, int col, int row) {
  if (!tk.screenReader) return;
  GotoXY(col, row);
  CursorOn();
}

}  // namespace qz
