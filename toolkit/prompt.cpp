#include <algorithm>
#include <cstring>

#include "platform/machine.h"
#include "toolkit/draw.h"
#include "toolkit/editfield.h"
#include "toolkit/keyboard.h"
#include "toolkit/widgets.h"

namespace qz {

InputSettings gInput;

namespace {

KeyWord gLastKey = 0;

// Work copy of the text being edited; prompts do not nest.
char gWork[kEditMax];

bool IsExtraEndKey(KeyWord k) {
  for (KeyWord e : gInput.extraEndKeys)
    if (e != 0 && e == k) return true;
  return false;
}

// A key that types a character: not an extended key, not a control code.
bool TypedChar(KeyWord k, std::uint8_t& c) {
  c = CharOf(k);
  if (c < 32 || c == 127) return false;
  if (c == 0xE0 && ScanOf(k) != 0) return false;  // grey keys of enhanced keyboards
  return true;
}

// Places the caption and returns the column where the field goes.
int PlaceCaption(int col, int row, int width, std::string_view caption) {
  if (caption.empty()) return col;
  if (caption.front() == '^') {
    std::string_view c = caption.substr(1);
    int inner = std::max(static_cast<int>(c.size()), width);
    DrawBox(col, row - 1, col + inner + 1, row + 1, FrameStyle::Single, gInput.promptFg, gInput.promptBg);
    WriteAt(col + 1, row - 1, gInput.promptFg, gInput.promptBg, c);
    return col + 1;
  }
  WriteAt(col, row, gInput.promptFg, gInput.promptBg, caption);
  return col + static_cast<int>(caption.size());
}

// The caption placed and a field after it holding `offer` in the work copy,
// the cursor at its end.
EditField OpenField(int col, int row, int width, std::string_view caption, int cap,
                    std::string_view offer) {
  EditField f;
  f.buf = gWork;
  f.cap = std::min(cap, kEditMax);
  f.len = std::min(static_cast<int>(offer.size()), f.cap);
  offer.copy(gWork, static_cast<std::size_t>(f.len));
  f.pos = f.len;
  f.width = std::max(1, width);
  f.row = row;
  f.col = PlaceCaption(col, row, f.width, caption);
  return f;
}

}  // namespace

KeyWord LastKey() { return gLastKey; }
KeyWord SetLastKey(KeyWord k) { return gLastKey = k; }

void DrawField(const EditField& f) {
  for (int i = 0; i < f.width; ++i) {
    int at = f.offset + i;
    char c = at < f.len ? f.buf[at] : gInput.fillChar;
    WriteAt(f.col + i, f.row, gInput.fieldFg, gInput.fieldBg, std::string_view(&c, 1));
  }
  GotoXY(f.col + (f.pos - f.offset), f.row);
}

void KeepCursorInView(EditField& f) {
  if (f.offset > f.len + 1 - f.width) f.offset = std::max(0, f.len + 1 - f.width);
  if (f.pos < f.offset) f.offset = f.pos;
  if (f.pos >= f.offset + f.width) f.offset = f.pos - f.width + 1;
}

bool EditKey(EditField& f, KeyWord k) {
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

KeyWord RunEditField(EditField& f) {
  bool wasVisible = M().screen().cursorVisible;
  CursorOn();
  KeepCursorInView(f);
  KeyWord k = 0;
  for (;;) {
    DrawField(f);
    k = WaitKey();
    if (k == key::Enter || k == key::Esc || IsExtraEndKey(k)) break;
    EditKey(f, k);
  }
  if (!wasVisible) CursorOff();
  return k;
}

void ShowInputError(std::string_view message) {
  int r = gInput.errorRow;
  if (r < 1 || r > kRows) r = kRows;
  Screen& s = M().screen();
  Cell saved[kCols];
  for (int c = 1; c <= kCols; ++c) saved[c - 1] = s.at(c, r);
  ClearRow(r, gInput.errorFg, gInput.errorBg);
  WriteCentred(1, kCols, r, gInput.errorFg, gInput.errorBg, message);
  // The lock indicators share the row: they wait until the message is gone.
  struct IdleOff {
    IdleRoutine saved = CurrentIdleRoutine();
    IdleOff() { SetIdleRoutine(nullptr); }
    ~IdleOff() { SetIdleRoutine(saved); }
  } idleOff;
  WaitKey();
  for (int c = 1; c <= kCols; ++c) s.at(c, r) = saved[c - 1];
}

KeyWord PromptText(int col, int row, int width, std::string_view caption, TextRef value, bool upper) {
  EditField f = OpenField(col, row, width, caption, value.cap, value.view());
  f.upper = upper;
  KeyWord k = RunEditField(f);
  if (k != key::Esc) value.assign(std::string_view(gWork, static_cast<std::size_t>(f.len)));
  return SetLastKey(k);
}

KeyWord PromptNumber(int col, int row, int width, std::string_view caption, long& value, long min,
                     long max) {
  Text<24> offer;
  if (value != 0) offer = NumText(value);
  // Any long fits in 20; a field narrower than the number scrolls.
  EditField f = OpenField(col, row, width, caption, 20, offer);
  KeyWord k = 0;
  for (;;) {
    k = RunEditField(f);
    if (k == key::Esc) break;
    std::string_view entry(gWork, static_cast<std::size_t>(f.len));
    if (IsBlank(entry)) break;
    long v = 0;
    if (!ParseWholeNumber(entry, v)) {
      ShowInputError("Invalid number - press any key to resume");
    } else if (v < min || v > max) {
      Text<96> m("Error value must be in the range ");
      m.append(NumText(min)).append(" to ").append(NumText(max)).append(" - Press any key to resume");
      ShowInputError(m);
    } else {
      value = v;
      break;
    }
    f.fresh = true;  // a new number typed after the message replaces the wrong one
  }
  return SetLastKey(k);
}

}  // namespace qz
