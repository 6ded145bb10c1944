// Drawing into the cell screen: texts, frames, cleared areas, whole-screen
// slots and the cursor.  Columns 1-80 and rows 1-25; whatever falls outside the
// screen is dropped.  Colours are a foreground 0-15 and a background 0-7; out of
// range values are masked to those ranges.
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/screen.h"

namespace qz {

struct Toolkit;

enum class FrameStyle {
  Single,          // ┌┐└┘ ─ │
  Double,          // ╔╗╚╝ ═ ║
  DoubleVSingleH,  // ╓╖╙╜ ─ ║
  SingleVDoubleH,  // ╒╕╘╛ ═ │
};

constexpr std::uint8_t Attr(int fg, int bg) {
  return static_cast<std::uint8_t>((bg & 0x07) << 4 | (fg & 0x0F));
}

void WriteAt(int col, int row, int fg, int bg, std::string_view text);
// Centred between columns col1 and col2 (inclusive): half the spare width,
// rounded down, on the left.
void WriteCentred(int col1, int col2, int row, int fg, int bg, std::string_view text);
// Downwards, one character a row.
void WriteDown(int col, int row, int fg, int bg, std::string_view text);
void ClearRect(int col1, int row1, int col2, int row2, int fg, int bg);
void ClearRow(int row, int fg, int bg);
void ClearScreen(int fg, int bg);
void DrawFrame(int col1, int row1, int col2, int row2, FrameStyle style, int fg, int bg);
// Frame with its inside cleared in the same colours.
void DrawBox(int col1, int row1, int col2, int row2, FrameStyle style, int fg, int bg);

// Whole-screen slots 1 to 10 (cursor included), held by the toolkit.
void SaveSlot(Toolkit& tk, int n);
void RestoreSlot(Toolkit& tk, int n);  // no effect on a slot that was never saved
void ReleaseSlot(Toolkit& tk, int n);

// What becomes of a slot once its screen is back.
enum class SlotEnd : std::uint8_t { kKept, kReleased };

// The whole screen saved in slot n while the guard lives, restored when it
// ends (and the slot then released, or kept).  While an exception unwinds
// the screen is left as it stands.
class SavedScreen {
 public:
  SavedScreen(Toolkit& tk, int slot, SlotEnd end);
  ~SavedScreen();
  SavedScreen(const SavedScreen&) = delete;
  SavedScreen& operator=(const SavedScreen&) = delete;

 private:
  Toolkit& tk_;
  int slot_;
  SlotEnd end_;
  int unwinding_;
};

void CursorOn();
void CursorOff();
void GotoXY(int col, int row);
// With the screen-reader setting, the cursor shown at (col, row), where the
// focus is; nothing otherwise.
void FocusAt(const Toolkit& tk, int col, int row);

}  // namespace qz
