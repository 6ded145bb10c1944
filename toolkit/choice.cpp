/*
 * Shows a caption with a row of options and moves a highlight among them until Enter or Esc. The
 * option string is parsed once into texts with their columns, and the key loop then repaints just
 * those pieces. `choice` is one-based and follows the highlight directly, so after Esc it holds
 * the last option highlighted and the caller has to look at the returned key.
 */
#include "platform/machine.h"
#include "toolkit/draw.h"
#include "toolkit/editfield.h"
#include "toolkit/keyboard.h"
#include "toolkit/toolkit.h"
#include "toolkit/widgets.h"

namespace qz {

namespace {

constexpr int kMaxOptions = 10;

// The text is a view into the caller's option string, and `col` is where it was written.
struct Option {
  std::string_view text;
  int col;
};

}  // namespace

KeyWord ChooseOption(Toolkit& tk, int col, int row, std::string_view caption, std::string_view options,
                     int& choice) {
  const InputSettings& in = tk.input;
  Option opts[kMaxOptions];
  int n = 0;
  int x = col;
  WriteAt(x, row, in.promptFg, in.promptBg, caption);
  x += static_cast<int>(caption.size());
  // Text between underscores is an option; the rest is written as it stands.
  std::size_t i = 0;
  while (i < options.size()) {
    if (options[i] == '_') {
      // An option without its closing underscore runs to the end of the string. Underscores take
      // up no column: with x at 5, "_Yes_ _No_" puts Yes at 5 and No at 9.
      std::size_t end = options.find('_', i + 1);
      if (end == std::string_view::npos) end = options.size();
      std::string_view t = options.substr(i + 1, end - i - 1);
      if (n < kMaxOptions) opts[n++] = {t, x};
      WriteAt(x, row, in.promptFg, in.promptBg, t);
      x += static_cast<int>(t.size());
      i = end + 1;
    } else {
      WriteAt(x++, row, in.promptFg, in.promptBg, options.substr(i, 1));
      ++i;
    }
  }
  // Without options there is nothing to wait for, so the call returns at once as if Esc had been
  // pressed.
  if (n == 0) {
    choice = 0;
    return SetLastKey(tk, key::Esc);
  }
  if (choice < 1 || choice > n) choice = 1;

  Screen& screen = M().screen();
  bool wasVisible = screen.cursorVisible;
  int cursorCol = screen.cursorCol, cursorRow = screen.cursorRow;
  CursorOff();
  KeyWord k = 0;
  for (;;) {
    for (int j = 0; j < n; ++j) {
      bool on = j + 1 == choice;
      WriteAt(opts[j].col, row, on ? in.highlightFg : in.promptFg,
              on ? in.highlightBg : in.promptBg, opts[j].text);
    }
    FocusAt(tk, opts[choice - 1].col, row);
    k = WaitKey(tk);
    if (k == key::Enter || k == key::Esc) break;
    if (k == key::Left || k == key::Up || k == key::ShiftTab) {
      choice = choice == 1 ? n : choice - 1;
    } else if (k == key::Right || k == key::Down || k == key::Tab || k == key::Space) {
      choice = choice == n ? 1 : choice + 1;
    } else if (char c = static_cast<char>(CharOf(k)); static_cast<std::uint8_t>(c) > ' ') {
      // A letter moves to the first option that begins with it.
      for (int j = 0; j < n; ++j)
        if (!opts[j].text.empty() && FoldCase(opts[j].text.front()) == FoldCase(c)) {
          choice = j + 1;
          break;
        }
    }
  }
  // FocusAt moved the cursor and showed it during the loop. Its place is put back and it is hidden
  // again, so that CursorOn below alone decides whether it shows.
  if (tk.screenReader) {
    GotoXY(cursorCol, cursorRow);
    screen.cursorVisible = false;
  }
  if (wasVisible) CursorOn();
  return SetLastKey(tk, k);
}

}  // namespace qz
