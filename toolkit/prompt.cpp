/*
 * Asks for one line of text or a number at a place on the screen. Both prompts edit a local copy
 * of the caller's value and store it only once it is accepted, so Esc leaves the value alone. The
 * key that ended the editing is returned and also kept for LastKey.
 */
#include <algorithm>
#include <cstring>

#include "platform/machine.h"
#include "toolkit/draw.h"
#include "toolkit/editfield.h"
#include "toolkit/keyboard.h"
#include "toolkit/toolkit.h"
#include "toolkit/widgets.h"

namespace qz {

namespace {

// Places the caption and returns the column where the field goes.
int PlaceCaption(const InputSettings& in, int col, int row, int width, std::string_view caption) {
  if (caption.empty()) return col;
  // A leading "^" puts the caption on the top line of a frame around the field. At column 10,
  // "^Name" with width 6 gives a frame from 10 to 17 and the field at 11.
  if (caption.front() == '^') {
    std::string_view c = caption.substr(1);
    int inner = std::max(static_cast<int>(c.size()), width);
    DrawBox(col, row - 1, col + inner + 1, row + 1, FrameStyle::Single, in.promptFg, in.promptBg);
    WriteAt(col + 1, row - 1, in.promptFg, in.promptBg, c);
    return col + 1;
  }
  WriteAt(col, row, in.promptFg, in.promptBg, caption);
  return col + static_cast<int>(caption.size());
}

// The caption placed and a field after it holding `offer` in `work`, the
// cursor at its end.
EditField OpenField(const InputSettings& in, int col, int row, int width, std::string_view caption, char* work,
                    int cap, std::string_view offer) {
  EditField f;
  f.buf = work;
  // The cap keeps typing within PromptText's buffer of kEditMax characters, even when the bound
  // text holds more; a longer offer is cut.
  f.cap = std::min(cap, kEditMax);
  f.len = std::min(static_cast<int>(offer.size()), f.cap);
  offer.copy(work, static_cast<std::size_t>(f.len));
  f.pos = f.len;
  f.width = std::max(1, width);
  f.row = row;
  f.col = PlaceCaption(in, col, row, f.width, caption);
  return f;
}

}  // namespace

KeyWord LastKey(const Toolkit& tk) { return tk.lastKey; }
KeyWord SetLastKey(Toolkit& tk, KeyWord k) { return tk.lastKey = k; }

KeyWord PromptText(Toolkit& tk, int col, int row, int width, std::string_view caption, TextRef value,
                   bool upper) {
  char work[kEditMax];
  EditField f = OpenField(tk.input, col, row, width, caption, work, value.cap, value.view());
  f.upper = upper;
  KeyWord k = RunEditField(tk, f);
  // The buffer has no terminating zero, so f.len alone says where the text ends.
  if (k != key::Esc) value.assign(std::string_view(work, static_cast<std::size_t>(f.len)));
  return SetLastKey(tk, k);
}

KeyWord PromptNumber(Toolkit& tk, int col, int row, int width, std::string_view caption, long& value,
                     long min, long max) {
  Text<24> offer;
  // Zero is offered as an empty field.
  if (value != 0) offer = NumText(value);
  // Any long fits in 20; a field narrower than the number scrolls.
  char work[24];
  EditField f = OpenField(tk.input, col, row, width, caption, work, 20, offer);
  KeyWord k = 0;
  for (;;) {
    k = RunEditField(tk, f);
    if (k == key::Esc) break;
    std::string_view entry(work, static_cast<std::size_t>(f.len));
    // A blank entry is accepted but keeps the old value, without a range check.
    if (IsBlank(entry)) break;
    long v = 0;
    if (!ParseWholeNumber(entry, v)) {
      ShowInputError(tk, "Invalid number - press any key to resume");
    } else if (v < min || v > max) {
      Text<96> m("Error value must be in the range ");
      m.append(NumText(min)).append(" to ").append(NumText(max)).append(" - Press any key to resume");
      ShowInputError(tk, m);
    } else {
      value = v;
      break;
    }
    f.fresh = true;  // a new number typed after the message replaces the wrong one
  }
  return SetLastKey(tk, k);
}

}  // namespace qz
