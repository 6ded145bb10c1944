// The toolkit's interactive pieces: prompted text and number input, option
// choice, the file picker, the pull-down menu and the typing effect.
#pragma once
#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/file_error.h"
#include "platform/keys.h"
#include "platform/text.h"
#include "toolkit/editfield.h"

namespace qz {

struct Toolkit;

// Colours and settings of the prompted input, option choice and file picker,
// set by the program (HandColoursToToolkit) and by screens that need others.
struct InputSettings {
  int promptFg = 0, promptBg = 7;        // box frame, caption, field, options not chosen
  int highlightFg = 15, highlightBg = 0;  // chosen option
  int fieldFg = 0, fieldBg = 7;           // input field itself
  int errorFg = 4, errorBg = 7;           // range and "Invalid number" messages
  int errorRow = 25;
  char fillChar = ' ';                    // shown in empty positions of a field
  KeyList extraEndKeys;  // keys that end an input besides Enter and Esc
};

// The input settings as they stand, put back when the guard ends.
class KeptInputSettings {
 public:
  explicit KeptInputSettings(InputSettings& s) : settings_(s), saved_(s) {}
  ~KeptInputSettings() { settings_ = saved_; }
  KeptInputSettings(const KeptInputSettings&) = delete;
  KeptInputSettings& operator=(const KeptInputSettings&) = delete;

 private:
  InputSettings& settings_;
  InputSettings saved_;
};

struct PickerSettings {
  int col = 10, row = 11;  // top-left of the window
  int rows = 9, cols = 4, width = 14;
  int fg = 0, bg = 7;          // window and names
  int dirFg = 4, dirBg = 7;    // directory marks and the "no files" message
  int highlightFg = 15, highlightBg = 0;
  // Shows the file-error box for the pending error code (a folder that cannot
  // be entered or read); the program sets it.
  std::function<void(FileError)> reportFileError;
};

// Key that ended the last prompt, number input or option choice.
KeyWord LastKey(const Toolkit& tk);
inline bool LastKeyWasEsc(const Toolkit& tk) { return LastKey(tk) == key::Esc; }

// Prompted text input.  A caption beginning with "^" stands in the top line of
// a single-line box whose left side is at `col` and which spans rows row-1 to
// row+1; the field of `width` columns is on `row` one column right of the
// box's side.  An empty caption means a bare field at col, row.  The value is
// offered for editing (the first character typed replaces it, an editing key
// keeps it); Enter stores the entry, Esc leaves the value as it was.
// `upper` turns typed letters into capitals.  A value longer than the field
// scrolls.  Returns the key that ended the input.
KeyWord PromptText(Toolkit& tk, int col, int row, int width, std::string_view caption, TextRef value,
                   bool upper = false);

// Prompted number input, placed like PromptText.  The value is offered (an
// empty field when it is 0); Enter on a whole number within min..max stores
// it; a text that is not a number, or one out of range, shows the message on
// the error row and the input goes on.  Esc, or Enter on an empty field, leaves
// the value unchanged.  The extra end keys of the input settings also end it (storing a
// valid number, as Enter).
KeyWord PromptNumber(Toolkit& tk, int col, int row, int width, std::string_view caption, long& value,
                     long min, long max);

// Option choice: the caption at col, row and right after it the options, each
// written between underscores in `options` ("_Yes_ _No_").  `choice` is the
// 1-based option highlighted at the start and at the end.  Left, Right, Up,
// Down, Tab and Space move; Enter or Esc ends.
KeyWord ChooseOption(Toolkit& tk, int col, int row, std::string_view caption, std::string_view options,
                     int& choice);

// File picker: lists the names in the current directory matching `mask`
// (without regard to case; "*.*" matches every name) with directories marked
// "<DIR>", and lets the user choose one.  Enter on a directory moves into it.
// Returns true with the chosen file's path in `chosen` (full path when the
// picker moved into a directory, else the name), false when nothing was
// chosen (Esc, or no files: " No files found.... press any key").
// Directories come first (".." leading), then the files, each by name without
// regard to case.  Names beginning with "." are left out unless the mask
// begins with one.  A mask may name a folder ("sub/*.QZL").  The current
// directory and the screen are as before when it returns.
bool PickFile(Toolkit& tk, std::string_view mask, TextRef chosen);

// A file name as the screen shows it: UTF-8 turned into PC characters, '?'
// for a character that has none.
Text<255> ShownName(std::string_view name);

// DOS-style mask matching without regard to case: "*" and "?" within the name
// and the extension; "*.*" matches every name, also names without a dot.
bool MaskMatches(std::string_view mask, std::string_view name);

// Pull-down menu over a table of texts: "\Name" starts a main pick, the lines
// after it are its pull-down, "\\" ends the table.  The first capital letter of
// a text is its hot letter.
constexpr int MenuHotIndex(std::string_view t) {
  for (std::size_t i = 0; i < t.size(); ++i)
    if (t[i] >= 'A' && t[i] <= 'Z') return static_cast<int>(i);
  return -1;
}
// The menu bar's columns (1-based) of its main picks in order: the first at
// 2 + gap, each next one gap columns after the end of the one before.
class MenuBarColumns {
 public:
  constexpr explicit MenuBarColumns(int gap) : gap_(gap), next_(2 + gap) {}
  // The column of the next pick, named `name`.
  constexpr int place(std::string_view name) {
    int col = next_;
    next_ += static_cast<int>(name.size()) + gap_;
    return col;
  }

 private:
  int gap_, next_;
};
struct MenuSettings {
  int row = 1;
  int gap = 6;              // columns between main picks
  char markLeft = ' ', markRight = ' ';  // beside the highlighted pull-down line
  int barFg = 0, barBg = 7;
  int keyFg = 4;            // hot letters, on the bar background
  int highlightFg = 15, highlightBg = 0;
};
inline constexpr int kMenuEntries = 60;
using MenuTable = Text<30>[kMenuEntries];

// Runs the menu starting on mainPick / subPick (subPick 0: the main pick
// highlighted on the bar, otherwise its pull-down open on that line).  Returns
// when a pull-down line is chosen, or Enter is pressed on a pick without a
// pull-down (subPick 0).  Esc on the bar does nothing; Esc in a pull-down
// closes it.  The screen under the menu is restored on return.
void RunMenu(Toolkit& tk, const MenuTable& table, const MenuSettings& s, int& mainPick, int& subPick);

// Typing effect: the text written at col, row ever longer from its end, each
// step with a click (500 Hz, 20 ms) and a 30 ms pause.  A key ends it at
// once, the whole text shown, and stays to be read.
void TypeIn(int col, int row, int fg, int bg, std::string_view text);

}  // namespace qz
