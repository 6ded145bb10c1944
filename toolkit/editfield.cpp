/*
 * Edits one line of text in place in the caller's buffer. RunEditField is the whole loop of
 * drawing, waiting and applying a key, while DrawField and EditKey can also be driven singly by a
 * loop such as the form's. EditKey finishes an accepted key with KeepCursorInView, so the offset
 * is right before the next drawing. The text has no terminator: `len` alone says where it ends.
 */
#include "toolkit/editfield.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>

#include "platform/machine.h"
#include "toolkit/draw.h"
#include "toolkit/keyboard.h"
#include "toolkit/toolkit.h"
#include "toolkit/widgets.h"

namespace qz {

bool HasKey(const KeyList& l, KeyWord k) {
  // Zero marks an unused entry, so without this test key 0 would be found in any list that is not
  // full.
  if (k == 0) return false;
  for (KeyWord e : l.keys)
    if (e == k) return true;
  return false;
}

bool AddKey(KeyList& l, KeyWord k) {
  if (k == 0 || HasKey(l, k)) return true;
  for (KeyWord& e : l.keys)
    if (e == 0) {
      e = k;
      return true;
    }
  return false;
}

bool TypedChar(KeyWord k, std::uint8_t& c) {
  c = CharOf(k);
  if (c < 32 || c == 127) return false;
  if (c == 0xE0 && ScanOf(k) != 0) return false;  // grey keys of enhanced keyboards
  return true;
}

void DrawField(const EditField& f, int fg, int bg, char fill) {
  for (int i = 0; i < f.width; ++i) {
    int at = f.offset + i;
    char c = at < f.len ? f.buf[at] : fill;
    WriteAt(f.col + i, f.row, fg, bg, std::string_view(&c, 1));
  }
  // In a fixed field of width 10 holding 10 characters, the cursor after the end would stand at
  // place 10, one past the field; it is drawn on place 9.
  int at = f.pos - f.offset;
  // The cursor never leaves a fixed field, nor one that its text just fills.
  if (!f.scrolls || f.len <= f.width) at = std::min(at, f.width - 1);
  GotoXY(f.col + at, f.row);
}

void KeepCursorInView(EditField& f) {
  if (!f.scrolls) return;
  if (f.len <= f.width) {  // a text that fits is shown whole
    f.offset = 0;
    return;
  }
  // Leaves just one empty place after the text for the cursor. With 12 characters in a width of 10
  // the offset is at most 3, so deleting at the end pulls the text back into view.
  if (f.offset > f.len + 1 - f.width) f.offset = std::max(0, f.len + 1 - f.width);
  if (f.pos < f.offset) f.offset = f.pos;
  if (f.pos >= f.offset + f.width) f.offset = f.pos - f.width + 1;
}

bool EditKey(EditField& f, KeyWord k) {
  // Cleared before the key is looked at, so a moving or deleting key accepts the offered text and
  // later typing adds to it.
  bool fresh = f.fresh;
  f.fresh = false;
  std::uint8_t c = 0;
  switch (k) {
    case key::Left:
      if (f.pos > 0) --f.pos;
      break;
    case key::Right:
      if (f.pos < f.len) ++f.pos;
      break;
    case key::Home: f.pos = 0; break;
    case key::End: f.pos = f.len; break;
    case key::Backspace:
      if (f.pos > 0) {
        // The ranges overlap, hence memmove. In "abcd" with the cursor at 2, the two bytes "cd"
        // move down to 1 and leave "acd".
        std::memmove(f.buf + f.pos - 1, f.buf + f.pos, static_cast<std::size_t>(f.len - f.pos));
        --f.pos;
        --f.len;
      }
      break;
    case key::Delete:
      if (f.pos < f.len) {
        std::memmove(f.buf + f.pos, f.buf + f.pos + 1, static_cast<std::size_t>(f.len - f.pos - 1));
        --f.len;
      }
      break;
    case key::Insert: f.insert = !f.insert; break;
    default:
      if (!TypedChar(k, c)) {
        f.fresh = fresh;  // a key that does nothing keeps the offer whole
        return false;
      }
      if (f.upper) c = static_cast<std::uint8_t>(FoldCase(static_cast<char>(c)));
      // The first character typed replaces the value offered.
      if (fresh) f.len = f.pos = 0;
      if (f.cap == 1) {  // a one-character field: the character is replaced
        f.buf[0] = static_cast<char>(c);
        f.len = f.pos = 1;
        break;
      }
      // Inserting, or typing at the end, needs room; overwriting inside the text does not. A full
      // field drops the character but the key still counts as used, so a caller that wants to
      // signal it must test for room first, as the form does.
      if (f.insert || f.pos == f.len) {
        if (f.len >= f.cap) break;
        std::memmove(f.buf + f.pos + 1, f.buf + f.pos, static_cast<std::size_t>(f.len - f.pos));
        ++f.len;
      }
      f.buf[f.pos++] = static_cast<char>(c);
      break;
  }
  KeepCursorInView(f);
  return true;
}

bool FieldWaitingText(const Toolkit& tk, std::string_view& text) {
  if (!tk.waitingField) return false;
  text = std::string_view(tk.waitingField->buf, static_cast<std::size_t>(tk.waitingField->len));
  return true;
}

KeyWord RunEditField(Toolkit& tk, EditField& f) {
  bool wasVisible = M().screen().cursorVisible;
  CursorOn();
  KeepCursorInView(f);
  KeyWord k = 0;
  for (;;) {
    DrawField(f, tk.input.fieldFg, tk.input.fieldBg, tk.input.fillChar);
    {
      // Undone on every way out of the wait.
      struct Waiting {
        Toolkit& tk;
        const EditField* outer;
        // Keeps the field that was waiting before, so an input run inside another's wait hands the
        // outer one back when it is done.
        Waiting(Toolkit& t, const EditField* f) : tk(t), outer(t.waitingField) { tk.waitingField = f; }
        ~Waiting() { tk.waitingField = outer; }
      } waiting(tk, &f);
      k = WaitKey(tk);
    }
    // Tested before EditKey, so a listed end key never changes the text, even one that would
    // otherwise edit.
    if (k == key::Enter || k == key::Esc || HasKey(tk.input.extraEndKeys, k)) break;
    if (k == key::Unplaced && tk.unplacedTone) tk.unplacedTone();
    EditKey(f, k);
  }
  if (!wasVisible) CursorOff();
  return k;
}

KeyWord ShowRowMessage(Toolkit& tk, int row, int fg, int bg, std::string_view message) {
  // A row outside the screen stands for the last row.
  int r = row < 1 || row > kRows ? kRows : row;
  Screen& s = M().screen();
  Cell saved[kCols];
  for (int c = 1; c <= kCols; ++c) saved[c - 1] = s.at(c, r);
  ClearRow(r, fg, bg);
  WriteCentred(1, kCols, r, fg, bg, message);
  // The lock indicators share the row: they wait until the message is gone.
  struct IdleOff {
    Toolkit& tk;
    std::function<void()> saved;
    explicit IdleOff(Toolkit& t) : tk(t), saved(std::move(t.idle)) { tk.idle = nullptr; }
    ~IdleOff() { tk.idle = std::move(saved); }
  } idleOff(tk);
  KeyWord k = WaitKey(tk);
  // The row is put back while the idle routine is still off. It returns only when `idleOff` ends,
  // after this, so nothing it writes is overwritten by the old cells.
  for (int c = 1; c <= kCols; ++c) s.at(c, r) = saved[c - 1];
  return k;
}

void ShowInputError(Toolkit& tk, std::string_view message) {
  ShowRowMessage(tk, tk.input.errorRow, tk.input.errorFg, tk.input.errorBg, message);
}

}  // namespace qz
