/*
 * Runs the screen on which the user changes the colours of the test display, item by item, beside
 * a sample text. ColourSetup copies the scheme into a ColourWork; the drawing and editing routines
 * work on that copy alone, and StoreWork puts it back in the scheme on leaving. The copy must
 * therefore be loaded before anything is drawn. Esc in the item list is the one way out and keeps
 * the changes, so there is no cancel.
 */
#include "ui/colour_setup.h"

#include <cstdint>
#include <string_view>

#include "toolkit/draw.h"
#include "toolkit/editfield.h"
#include "toolkit/keyboard.h"
#include "toolkit/widgets.h"
#include "ui/colours.h"
#include "ui/ui.h"

namespace qz {

namespace {

// Items are numbered from 1: item n has its name at kItemNames[n - 1] and its line on row n + 8.
constexpr int kItems = 7;
constexpr std::string_view kItemNames[kItems] = {
    "Border", "Main background", "Prompts", "Text", "Status", "Selection box", "Hints",
};

// The values start right after their 12-character labels at column 40.
constexpr int kValueCol = 52, kForeRow = 8, kBackRow = 10;

// Items whose foreground or background is not their own: shown as "N/A".
bool HasFore(int n) { return n != 2; }
// Items 3 to 5 stand on the main background, which is edited as item 2.
bool HasBack(int n) { return n < 3 || n > 5; }

// fore and back are indexed by item number, slot 0 unused. The remaining colours are those of this
// screen itself, handed in by the caller and not edited.
struct ColourWork {
  std::int16_t fore[kItems + 1];
  std::int16_t back[kItems + 1];
  int barFg, barBg, hiFg, hiBg, keyFg;
};

void LoadWork(const ColourScheme& c, ColourWork& w) {
  int mainBg = c.TestBackground();
  auto set = [&](int n, int fg, int bg) {
    w.fore[n] = static_cast<std::int16_t>(fg);
    w.back[n] = static_cast<std::int16_t>(bg);
  };
  set(1, c.TestBorder().fg, c.TestBorder().bg);
  set(2, mainBg, mainBg);
  set(3, c.TestPrompts(), mainBg);
  set(4, c.TestText(), mainBg);
  set(5, c.TestStatus(), mainBg);
  set(6, c.TestSelection().fg, c.TestSelection().bg);
  set(7, c.TestHints().fg, c.TestHints().bg);
}

// fore[2] and back[3] to back[5] are not stored, being copies of the main background made by
// LoadWork. The casts lose nothing from edited values, which the prompts hold to 0..15 and 0..7.
void StoreWork(ColourScheme& c, const ColourWork& w) {
  auto byte = [](int v) { return static_cast<std::uint8_t>(v); };
  std::uint8_t* t = c.test;
  t[0] = byte(w.fore[1]);
  t[1] = byte(w.back[1]);
  t[2] = byte(w.back[2]);
  t[3] = byte(w.fore[3]);
  t[4] = byte(w.fore[4]);
  t[5] = byte(w.fore[5]);
  t[6] = byte(w.fore[6]);
  t[7] = byte(w.back[6]);
  t[8] = byte(w.fore[7]);
  t[9] = byte(w.back[7]);
}

void DrawKeyLine(const ColourWork& w) {
  Text<80> line(" ESC Exit  ");
  line.append('\x18').append('/').append('\x19').append(" Select item  ENTER Change values");
  line.append(Repeat(' ', kCols - static_cast<int>(line.size())));
  WriteAt(1, kRows, w.barFg, w.barBg, line);
  // The key names are written again over the line in their own colour. Their columns are counted
  // from the text above, so a change of wording there has to be followed here.
  WriteAt(2, kRows, w.keyFg, w.barBg, "ESC");
  WriteAt(12, kRows, w.keyFg, w.barBg, "\x18");
  WriteAt(14, kRows, w.keyFg, w.barBg, "\x19");
  WriteAt(29, kRows, w.keyFg, w.barBg, "ENTER");
}

void DrawPalette(const ColourWork& w) {
  for (int k = 0; k < 16; ++k) {
    int col = 15 + 3 * k;
    if (k < 8) {
      // Colours 0 to 7 are shown as blanks on that background; 8 to 15 are beyond the backgrounds
      // offered here, so they are drawn as solid blocks in the foreground colour.
      WriteAt(col, 18, k, k, "   ");
    } else {
      WriteAt(col, 18, k, 0, "\xDB\xDB\xDB");
    }
    // Puts the number's last digit under the swatch's last column: 9 goes at column 44 under 42 to
    // 44, and 10 at 46 and 47 under 45 to 47.
    WriteAt(k < 10 ? 17 + 3 * k : 16 + 3 * k, 19, w.barFg, w.barBg, NumText(k));
  }
}

void DrawScreen(const ColourWork& w) {
  DrawBox(11, 6, 67, 20, FrameStyle::Single, w.barFg, w.barBg);
  DrawBox(15, 8, 36, 16, FrameStyle::Single, w.barFg, w.barBg);
  WriteAt(33, 6, w.barFg, w.barBg, " Test Colours ");
  DrawKeyLine(w);
  WriteAt(40, kForeRow, w.barFg, w.barBg, "Foreground: ");
  WriteAt(40, kBackRow, w.barFg, w.barBg, "Background: ");
  WriteAt(40, 13, w.barFg, w.barBg, "Sample Text: ");
  DrawPalette(w);
  for (int n = 1; n <= kItems; ++n) WriteAt(18, n + 8, w.barFg, w.barBg, kItemNames[n - 1]);
}

void ShowValue(const ColourWork& w, int row, bool own, int value) {
  Text<8> t(own ? NumTextRight(value, 3).view() : std::string_view("N/A"));
  t.append("  ");
  WriteAt(kValueCol, row, w.barFg, w.barBg, t);
}

void ShowSampleAndValues(const ColourWork& w, int n) {
  int fg = w.fore[n], bg = w.back[n];
  // Editing item 2 changes back[2] alone, so fore[2] may be out of date and is not used.
  if (n == 2) fg = bg;                   // a block of the main background
  // Taken from item 2 and not from back[n], which still has the background as it was on loading.
  if (!HasBack(n)) bg = w.back[2];       // on the main background
  for (int r = 14; r <= 16; ++r) WriteAt(40, r, fg, bg, "Text Text Text Text Text");
  ShowValue(w, kForeRow, HasFore(n), w.fore[n]);
  ShowValue(w, kBackRow, HasBack(n), w.back[n]);
}

// The item's line: two blanks, its name, blanks to 20 columns.
void ItemLine(const ColourWork& w, int n, bool highlighted) {
  // The 20 columns from 16 to 35 fill the inside of the list's frame, so the highlight spans its
  // full width.
  Text<20> t("  ");
  t.append(kItemNames[n - 1]);
  t.append(Repeat(' ', 20 - static_cast<int>(t.size())));
  WriteAt(16, n + 8, highlighted ? w.hiFg : w.barFg, highlighted ? w.hiBg : w.barBg, t);
}

void Highlight(const ColourWork& w, int n) {
  ItemLine(w, n, true);
  ShowSampleAndValues(w, n);
}

// One number field; the value is blanked first and shown again after.
KeyWord InputValue(Toolkit& tk, ColourWork& w, int n, int row, std::int16_t& value, long max) {
  // The shown value takes three columns and the input field two, so without this its last digit
  // would stay beside the field.
  WriteAt(kValueCol, row, w.barBg, w.barBg, "   ");
  long v = value;
  // Esc, or Enter on an empty field, leaves v alone, and the old value is then stored again.
  KeyWord k = PromptNumber(tk, kValueCol, row, 2, "", v, 0, max);
  value = static_cast<std::int16_t>(v);
  ShowSampleAndValues(w, n);
  return k;
}

// Enter goes from the foreground to the background and then out; Up or Down in the last field
// starts again at the first. Esc leaves at once, but a foreground already entered stays changed.
// For an item with one field, Up and Down just offer that field again.
void EditItem(Toolkit& tk, ColourWork& w, int n) {
  ItemLine(w, n, false);
  WriteAt(16, n + 8, w.barFg, w.barBg, "\x10");
  for (;;) {
    KeyWord k = 0;
    if (HasFore(n)) {
      k = InputValue(tk, w, n, kForeRow, w.fore[n], 15);
      if (k == key::Esc) return;
    }
    if (HasBack(n)) k = InputValue(tk, w, n, kBackRow, w.back[n], 7);
    if (k != key::Up && k != key::Down) return;
  }
}

}  // namespace

void ColourSetup(Ui& ui, int barFg, int barBg, int highlightFg, int highlightBg, int keyFg) {
  ColourWork w{};
  w.barFg = barFg;
  w.barBg = barBg;
  w.hiFg = highlightFg;
  w.hiBg = highlightBg;
  w.keyFg = keyFg;
  LoadWork(ui.colours, w);

  DrawScreen(w);
  // The input settings of this screen only; the caller's come back on leaving.
  InputSettings& in = ui.toolkit.input;
  KeptInputSettings callers(in);
  in.fieldFg = highlightFg;
  in.fieldBg = highlightBg;
  in.fillChar = ' ';
  in.errorRow = kRows;
  // The caller's end keys are dropped first. Up and Down must end an input here, or EditItem could
  // not go round its fields.
  in.extraEndKeys = KeyList{};
  AddKey(in.extraEndKeys, key::Up);
  AddKey(in.extraEndKeys, key::Down);
  CursorOff();

  int current = 1;
  for (;;) {
    Highlight(w, current);
    KeyWord k = WaitKey(ui.toolkit);
    if (k == key::Esc) break;
    if (k == key::Down || k == key::Up) {
      ItemLine(w, current, false);
      // Wraps at both ends in 1..7: Down from 7 gives 7 % 7 + 1 = 1, and Up from 1 gives (1 + 5) %
      // 7 + 1 = 7.
      current = k == key::Down ? current % kItems + 1 : (current + kItems - 2) % kItems + 1;
    } else if (k == key::Enter || k == key::Right) {
      EditItem(ui.toolkit, w, current);
    }
  }

  CursorOn();
  StoreWork(ui.colours, w);
}

}  // namespace qz
