/*
 * Draws the menu bar, bottom row, lock indicators and about panel on a scripted machine, then
 * reads characters, attributes, tones and the cursor back from it. The tests reach the program
 * state, colour scheme and toolkit settings through test::S(), test::U() and test::Tk(), so what a
 * test writes there steers the next draw call. Keys are queued with press() before the call that
 * reads them, and time comes from the machine's own clock, which lets the tests check exact
 * milliseconds.
 */
#include <gtest/gtest.h>

#include <string>

#include "apps/quizedit/shell.h"
#include "apps/quiztake/shell.h"
#include "platform/keys.h"
#include "tests/support/fixture.h"
#include "toolkit/draw.h"
#include "toolkit/keyboard.h"
#include "toolkit/widgets.h"
#include "ui/colours.h"
#include "ui/frame.h"
#include "ui/program.h"

namespace qz {
namespace {

using test::MachineTest;

class Frame : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    m.idleLimitMs = 200;
  }
  // Both halves must match, so a hot letter, which has the bar's background but another
  // foreground, does not count as a bar cell.
  bool barColours(int col, int row) const {
    return fg(col, row) == test::U().colours.Bar().fg && bg(col, row) == test::U().colours.Bar().bg;
  }
};

TEST_F(Frame, BarsOfEachProgram) {
  // Columns count from 1: seven blanks stand before File in quizedit's bar, so its F is in column
  // 8.
  struct Hot {
    int col;
    std::string text;
  };
  struct Case {
    const BarText* bar;
    int row;
    std::string text;
    std::vector<Hot> hot;
  } cases[] = {
      {EditProgram().menuBar, 1, "       File      Edit      Options      Run Test      Printing      Setup",
       {{8, "F"}, {18, "E"}, {28, "O"}, {41, "R"}, {55, "P"}, {69, "S"}}},
      {EditProgram().bottomRow, 25, " F1-Help  F2-Save  F3-Load  F9-Run Test  F10-Menu ",
       {{2, "F1"}, {11, "F2"}, {20, "F3"}, {29, "F9"}, {42, "F10"}}},
      {TakeProgram().menuBar, 1, "        File       Run Test       Printing       Setup",
       {{9, "F"}, {20, "R"}, {35, "P"}, {50, "S"}}},
      {TakeProgram().bottomRow, 25, " Status: No Questions Loaded ", {{2, "Status"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Both pointers take the bar under test; the row of the case alone decides which draw call
    // reads it.
    test::S().program.menuBar = test::S().program.bottomRow = c.bar;
    ClearScreen(14, 1);
    if (c.row == 1) DrawMenuBar(test::U().colours, test::S().program);
    else DrawBottomRow(test::U().colours, test::S().program);
    // The bar must fill the whole row, so the text is padded with blanks to 80 columns.
    std::string expect = c.text + std::string(80 - c.text.size(), ' ');
    EXPECT_EQ(row(c.row), expect);
    EXPECT_EQ(ch(1, 2), ' ');
    EXPECT_EQ(fg(1, 2), 14);  // nothing else drawn
    int hotCells = 0;
    for (const auto& h : c.hot)
      for (int i = 0; i < static_cast<int>(h.text.size()); ++i, ++hotCells) {
        EXPECT_EQ(textAt(h.col, c.row, static_cast<int>(h.text.size())), h.text);
        EXPECT_EQ(fg(h.col + i, c.row), test::U().colours.BarKey());
        EXPECT_EQ(bg(h.col + i, c.row), test::U().colours.Bar().bg);
      }
    // Counting the rest of the row catches a stray colour between the hot letters. On quizedit's
    // bottom row F1, F2, F3, F9 and F10 make 11 hot cells, so 69 must have the bar colours. This
    // works only while BarKey differs from the bar's foreground.
    int barCells = 0;
    for (int col = 1; col <= 80; ++col) barCells += barColours(col, c.row);
    EXPECT_EQ(barCells, 80 - hotCells);
  }
}

TEST_F(Frame, LockIndicators) {
  // The words share the blanks between them. The blank in column 69 is lit when CAPS or NUM is on,
  // and the one in column 73 when NUM or SCROLL is on, which is why CAPS alone lights 6 cells and
  // NUM alone 5.
  struct Case {
    bool caps, num, scroll;
    std::string shown;  // columns 64-80
    std::string lit;    // 'x' where the lock colours are used
  } cases[] = {
      {false, false, false, std::string(17, ' '), "................."},
      {true, false, true, " CAPS     SCROLL ", "xxxxxx...xxxxxxxx"},
      {true, false, false, " CAPS            ", "xxxxxx..........."},
      {false, true, false, "      NUM        ", ".....xxxxx......."},
      {false, false, true, "          SCROLL ", ".........xxxxxxxx"},
      {true, true, true, " CAPS NUM SCROLL ", "xxxxxxxxxxxxxxxxx"},
  };
  Colour bar = test::U().colours.Bar();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    ClearRow(25, bar.fg, bar.bg);
    // Text left of column 64 has to survive the refresh.
    WriteAt(1, 25, bar.fg, bar.bg, "kept");
    // Every call writes all five pieces, whatever was there.
    WriteAt(64, 25, 1, 2, std::string(17, 'z'));
    m.lockStates = {c.caps, c.num, c.scroll};
    RefreshLockIndicators(test::U().colours);
    EXPECT_EQ(textAt(64, 25, 17), c.shown);
    EXPECT_EQ(textAt(1, 25, 4), "kept");
    for (int i = 0; i < 17; ++i) {
      int col = 64 + i;
      if (c.lit[i] == 'x') {
        EXPECT_EQ(fg(col, 25), test::U().colours.EditorLabel()) << col;
        EXPECT_EQ(bg(col, 25), test::U().colours.EditorBackground()) << col;
      } else {
        EXPECT_TRUE(barColours(col, 25)) << col;
      }
    }
  }
}

// No key is queued, so RunScript gives false and the panel is still on the screen for the checks.
// The frame spans columns 20 to 60 and rows 8 to 16; the shadow is the same box moved one cell
// right and down.
TEST_F(Frame, AboutPanelWhileItWaits) {
  // Foreground 0 on background 7 is attribute 0x70, the value that later marks cells the panel and
  // its shadow did not touch.
  ClearScreen(0, 7);
  EXPECT_FALSE(test::RunScript([] { ShowAboutPanel(test::U()); })) << "returned without a key";
  Colour wf = test::U().colours.WindowFrame(), wt = test::U().colours.WindowText();
  EXPECT_EQ(ch(20, 8), 201);
  EXPECT_EQ(ch(60, 16), 188);
  EXPECT_EQ(fg(40, 8), wf.fg);
  EXPECT_EQ(bg(40, 8), wf.bg);
  // Shadow on the right and below.
  for (auto [c, r] : {std::pair{61, 9}, {61, 17}, {21, 17}, {50, 17}}) {
    EXPECT_EQ(ch(c, r), ' ');
    EXPECT_EQ(m.screen().attrAt(c, r), 0x00) << c << "," << r;
  }
  EXPECT_EQ(m.screen().attrAt(20, 17), 0x70);  // left of the shadow untouched
  EXPECT_EQ(m.screen().attrAt(61, 8), 0x70);
  EXPECT_EQ(fg(21, 9), wt.fg);
  EXPECT_EQ(bg(59, 15), wt.bg);

  const int rows[] = {10, 12, 13, 14};
  for (int n = 1; n <= 4; ++n) {
    std::string line(AboutLine(n).view());
    // Centred in the 39 columns inside the frame, 21 to 59, with an odd blank going to the right.
    // A line of 10 characters leaves 29 blanks, 14 of them on the left, and starts in column 35.
    int col = 21 + (39 - static_cast<int>(line.size())) / 2;
    EXPECT_EQ(textAt(col, rows[n - 1], static_cast<int>(line.size())), line) << n;
    EXPECT_EQ(fg(col, rows[n - 1]), wt.fg);
  }
  // The fifth line is the typed one: it starts at a fixed column instead of being centred, and its
  // length gives the number of clicks.
  std::string typed(AboutLine(5).view());
  EXPECT_EQ(textAt(30, 15, static_cast<int>(typed.size())), typed);

  // One click for each step of the typing, 500 Hz for 20 ms with 30 ms between.
  ASSERT_EQ(m.toneCount(), typed.size());
  for (std::size_t i = 0; i < m.toneCount(); ++i) {
    EXPECT_EQ(m.toneAt(i).hz, 500);
    EXPECT_EQ(m.toneAt(i).ms, 20);
    if (i > 0) {
      EXPECT_EQ(m.toneAt(i).atMs - m.toneAt(i - 1).atMs, 50);
    }
  }
  EXPECT_FALSE(m.screen().cursorVisible);
}

// A key during the typing ends it at once, the panel whole, and is the key
// that dismisses the panel.
TEST_F(Frame, AKeyDuringTheTypingEndsItAndDismissesThePanel) {
  ClearScreen(0, 7);
  long long t0 = m.nowMs();
  // With clicks starting 50 ms apart, at 0, 50 and 100 ms, a key due at 120 ms comes before a
  // fourth click, hence the three tones expected below.
  m.press(CharKey('q'), 120);  // during the third click
  ShowAboutPanel(test::U());
  EXPECT_EQ(m.keysLeft(), 0u);
  EXPECT_EQ(m.nowMs() - t0, 120);
  EXPECT_EQ(m.toneCount(), 3u);
  std::string typed(AboutLine(5).view());
  // The whole line is there after three clicks, so the rest was written without typing it out.
  EXPECT_EQ(textAt(30, 15, static_cast<int>(typed.size())), typed);
}

TEST_F(Frame, AboutPanelLeavesEachProgramsBackground) {
  for (KeyWord k : {key::Esc, key::Enter, CharKey('q')}) {
    for (bool take : {true, false}) {
      SCOPED_TRACE(KeyName(k).view());
      // The state has to be chosen before the colours are read and the panel is shown, since both
      // go through it.
      if (take) test::UseTakeState();
      else test::UseEditState();
      Colour bar = test::U().colours.Bar();
      ClearScreen(bar.fg, bar.bg);
      m.press(k);
      ShowAboutPanel(test::U());
      // Repainting the panel's place is a separate step after ShowAboutPanel, made through the
      // program state, so quiztake and quizedit each get their own background.
      test::S().fillUnderPanel();
      EXPECT_EQ(m.keysLeft(), 0u);
      EXPECT_TRUE(m.screen().cursorVisible);
      int back = test::U().colours.EditorBackground();
      if (take) {
        // The column step of 79 visits just columns 1 and 80, so this checks both edges of the
        // shaded area.
        for (int r = 2; r <= 24; ++r)
          for (int c = 1; c <= 80; c += 79) {
            EXPECT_EQ(ch(c, r), 176);
            EXPECT_EQ(fg(c, r), test::U().colours.EditorText());
            EXPECT_EQ(bg(c, r), back);
          }
        EXPECT_EQ(ch(40, 12), 176);
        EXPECT_TRUE(barColours(40, 1));
        EXPECT_TRUE(barColours(40, 25));
      } else {
        Colour ef = test::U().colours.EditorFrame();
        EXPECT_EQ(ch(1, 9), 195);
        EXPECT_EQ(textAt(2, 9, 78), std::string(78, '\xC4'));
        EXPECT_EQ(ch(80, 9), 180);
        EXPECT_EQ(fg(1, 9), ef.fg);
        EXPECT_EQ(bg(80, 9), ef.bg);
        // Corners and middle of the panel with its shadow, columns 20 to 61 and rows 8 to 17. They
        // are blanks whose foreground equals their background, while columns 19 and 62 keep the
        // bar colours of the ClearScreen above.
        for (auto [c, r] : {std::pair{20, 8}, {61, 17}, {40, 12}, {21, 17}}) {
          EXPECT_EQ(ch(c, r), ' ');
          EXPECT_EQ(bg(c, r), back);
          EXPECT_EQ(fg(c, r), back);
        }
        EXPECT_TRUE(barColours(19, 12));  // outside the panel's place
        EXPECT_TRUE(barColours(62, 12));
      }
    }
  }
}

TEST_F(Frame, KeyReadTonesAndBanner) {
  EXPECT_EQ(PollKey(), 0);
  m.press(key::Esc, 500);
  // The Esc is not due for 500 ms, and PollKey gives 0 instead of waiting for it.
  EXPECT_EQ(PollKey(), 0);
  long long before = m.nowMs();
  // A key word holds the scan code in the high byte and the character in the low one: Esc is 1 *
  // 256 + 27 = 283.
  EXPECT_EQ(WaitKey(test::Tk()), 283);
  EXPECT_GE(m.nowMs() - before, 490);
  m.press(CharKey('a'));
  EXPECT_EQ(PollKey(), CharKey('a'));

  m.clearTones();
  ShortTone();
  HighTone();
  LowTone();
  ASSERT_EQ(m.toneCount(), 3u);
  const int want[3][2] = {{500, 50}, {1500, 100}, {200, 250}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(m.toneAt(i).hz, want[i][0]);
    EXPECT_EQ(m.toneAt(i).ms, want[i][1]);
  }

  WriteBanner();
  ASSERT_EQ(m.lineCount(), 2u);
  // The banner is preceded by an empty line.
  EXPECT_EQ(m.lineAt(0), "");
  EXPECT_EQ(m.lineAt(1), BannerText().view());

}

TEST_F(Frame, ColoursHandedToTheToolkit) {
  // Every byte different, so a colour taken from the wrong name shows.
  for (int i = 0; i < 27; ++i) test::U().colours.screen[i] = static_cast<std::uint8_t>(100 + i);
  // Set to something other than a blank so that the reset to ' ' can be seen.
  test::Tk().input.fillChar = '_';
  HandColoursToToolkit(test::U());
  // An expected value of 100 + n stands for entry n of the scheme. Prompt and field both expect
  // 100 on 101, entries 0 and 1, and the error colours 124 on 123 are entries 24 and 23.
  EXPECT_EQ(test::Tk().input.promptFg, 100);
  EXPECT_EQ(test::Tk().input.promptBg, 101);
  EXPECT_EQ(test::Tk().input.fieldFg, 100);
  EXPECT_EQ(test::Tk().input.fieldBg, 101);
  EXPECT_EQ(test::Tk().input.highlightFg, 102);
  EXPECT_EQ(test::Tk().input.highlightBg, 103);
  EXPECT_EQ(test::Tk().input.errorFg, 124);  // BarKey on the Bar background
  EXPECT_EQ(test::Tk().input.errorBg, 123);
  EXPECT_EQ(test::Tk().input.errorRow, 25);
  EXPECT_EQ(test::Tk().input.fillChar, ' ');
  EXPECT_EQ(test::Tk().picker.fg, 100);
  EXPECT_EQ(test::Tk().picker.bg, 101);
  EXPECT_EQ(test::Tk().picker.dirFg, 124);  // BarKey on the Prompt background
  EXPECT_EQ(test::Tk().picker.dirBg, 101);
  EXPECT_EQ(test::Tk().picker.highlightFg, 102);
  EXPECT_EQ(test::Tk().picker.highlightBg, 103);

  MenuSettings s;
  // Visible marks first, because the call is expected to turn them back into blanks as well as set
  // the colours.
  s.markLeft = s.markRight = '>';
  MenuColoursFromScheme(test::U().colours, s);
  EXPECT_EQ(s.barFg, 122);
  EXPECT_EQ(s.barBg, 123);
  EXPECT_EQ(s.keyFg, 124);
  EXPECT_EQ(s.highlightFg, 125);
  EXPECT_EQ(s.highlightBg, 126);
  EXPECT_EQ(s.markLeft, ' ');
  EXPECT_EQ(s.markRight, ' ');

  // Puts real colours back in the scheme and hands them on, so the toolkit does not keep the
  // numbered test values.
  ApplyColourDefaults(test::U().colours, false);
  HandColoursToToolkit(test::U());
}

TEST_F(Frame, MonochromeMenuBar) {
  ApplyColourDefaults(test::U().colours, true);
  DrawMenuBar(test::U().colours, test::S().program);
  // The columns fit quiztake's bar, whose F is in column 9. In quizedit's bar column 9 is already
  // the second letter of File, so the check depends on which program's state is set.
  EXPECT_EQ(m.screen().attrAt(10, 1), 0x07);  // light grey on black
  EXPECT_EQ(m.screen().attrAt(9, 1), 0x0F);   // white hot letter
}

}  // namespace
}  // namespace qz
