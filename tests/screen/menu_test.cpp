/*
 * Runs RunMenu on scripted keys and checks the bar, the pull-down boxes and the pick that comes
 * back. The main and sub numbers go in as the starting place and come out as the choice, with sub
 * 0 for a bar pick without a pull-down line. Tests of the drawing queue no key that chooses, so
 * RunScript gives false and the menu is still on the screen to be read.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/fixture.h"
#include "toolkit/draw.h"
#include "toolkit/widgets.h"

namespace qz {
namespace {

using test::MachineTest;

// A leading backslash makes a bar pick, the strings after it are its pull-down lines, and two
// backslashes end the table. Edit and Run Test have no lines of their own. Lines under one pick
// are padded to the same width, and the first letter is the hot one.
const char* const kEditMenu[] = {
    "\\File",     "Load      F3", "New         ", "Save      F2", "Write to    ", "Directory   ",
    "Change dir  ", "Quit   Alt-X", "\\Edit", "\\Options", "Time limit          ",
    "Questions Randomized", "Choices Randomized  ", "Number of Hints     ", "Inform Right/Wrong  ",
    "Display Correct     ", "Verify Test         ", "\\Run Test", "\\Printing", "Current Question   ",
    "Test               ", "Questions & Answers", "Answers            ", "Hints              ",
    "Answer Sheet       ", "Report Header      ", "\\Setup", "Test Colours     ", "Data directory   ",
    "Sound            ", "Form length      ", "Form Feed        ", "Printer Output   ",
    "Update Config    ", "\\\\",
};

class Menu : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    // Entries beyond the end of kEditMenu stay empty.
    for (auto& t : table) t.clear();
    int i = 0;
    for (const char* text : kEditMenu) table[i++] = text;
    s.row = 1;
    s.gap = 6;
    s.barFg = 0;
    s.barBg = 7;
    s.keyFg = 4;
    s.highlightFg = 15;
    s.highlightBg = 0;
  }
  // Runs the menu from main / sub; returns false when it still waits for a key.
  bool run(int& main, int& sub) {
    return test::RunScript([&] { RunMenu(test::Tk(), table, s, main, sub); });
  }
  MenuTable table;
  MenuSettings s;
};

TEST_F(Menu, PicksStandAGapApart) {
  const char* t[] = {"\\File", "Load        ", "\\Run Test", "\\Printing", "Test    ", "\\Setup", "Sound  ", "\\\\"};
  // SetUp has already loaded the longer quizedit menu, so its entries must go before the short one
  // is copied in.
  for (auto& e : table) e.clear();
  for (int i = 0; i < 8; ++i) table[i] = t[i];
  // The first pick starts at column gap + 2 and the next one gap blanks after its end: File takes
  // columns 9 to 12, and seven blanks later Run Test starts at 20.
  s.gap = 7;
  int main = 1, sub = 0;
  EXPECT_FALSE(run(main, sub));
  EXPECT_EQ(row(1).substr(0, 54), "        File       Run Test       Printing       Setup");
  EXPECT_EQ(bg(9, 1), 0);  // File highlighted
  for (int c : {20, 35, 50}) EXPECT_EQ(fg(c, 1), 4) << c;
}

TEST_F(Menu, BarWithHotLettersAndTheHighlightedPick) {
  int main = 1, sub = 0;
  EXPECT_FALSE(run(main, sub));
  std::string bar = "       File      Edit      Options      Run Test      Printing      Setup";
  bar.resize(80, ' ');
  EXPECT_EQ(row(1), bar);
  // File highlighted with a blank on each side.
  for (int c = 7; c <= 12; ++c) EXPECT_EQ(bg(c, 1), 0) << c;
  EXPECT_EQ(fg(8, 1), 15);
  EXPECT_EQ(bg(13, 1), 7);
  // Hot letters of the other picks.
  for (int c : {18, 28, 41, 55, 69}) {
    EXPECT_EQ(fg(c, 1), 4) << c;
    EXPECT_EQ(bg(c, 1), 7) << c;
    EXPECT_EQ(fg(c + 1, 1), 0) << c;
  }
  EXPECT_FALSE(m.screen().cursorVisible);
  EXPECT_EQ(ch(8, 3), ' ');  // no pull-down
}

TEST_F(Menu, PullDownBoxUnderItsPick) {
  // A sub of 2 opens File's pull-down at once with its second line highlighted.
  int main = 1, sub = 2;
  EXPECT_FALSE(run(main, sub));
  // Box from the column left of the pick, as wide as the lines plus two marks.
  EXPECT_EQ(ch(7, 2), 218);
  // Twelve characters of text, two marks and two borders make 16 columns, 7 to 22. The seven lines
  // fill rows 3 to 9, which puts the bottom border in row 10.
  EXPECT_EQ(ch(22, 2), 191);
  EXPECT_EQ(ch(7, 10), 192);
  EXPECT_EQ(ch(22, 10), 217);
  EXPECT_EQ(textAt(9, 3, 12), "Load      F3");
  EXPECT_EQ(textAt(9, 9, 12), "Quit   Alt-X");
  // Line 2 highlighted from mark to mark.
  EXPECT_EQ(textAt(8, 4, 14), " New          ");
  EXPECT_EQ(bg(8, 4), 0);
  EXPECT_EQ(bg(21, 4), 0);
  EXPECT_EQ(fg(9, 4), 15);
  EXPECT_EQ(bg(22, 4), 7);
  // Hot letters of the others.
  EXPECT_EQ(fg(9, 3), 4);
  EXPECT_EQ(fg(10, 3), 0);
  EXPECT_EQ(fg(9, 7), 4);
}

TEST_F(Menu, PullDownAtTheRightEdgeStaysOnScreen) {
  // Setup starts in column 69, so a box of 17 + 4 = 21 columns from column 68 would run to 88. It
  // is moved left to end in column 80 and therefore starts in column 60.
  int main = 6, sub = 1;
  EXPECT_FALSE(run(main, sub));
  EXPECT_EQ(ch(80, 2), 191);
  EXPECT_EQ(ch(60, 2), 218);
  EXPECT_EQ(textAt(62, 3, 17), "Test Colours     ");
}

TEST_F(Menu, MarksBesideTheHighlightedLine) {
  s.markLeft = 16;
  s.markRight = 17;
  int main = 3, sub = 1;
  EXPECT_FALSE(run(main, sub));
  // Options starts in column 28, right where the left mark goes; the 20 characters of the line
  // follow in 29 to 48 and the right mark in 49.
  EXPECT_EQ(ch(28, 3), 16);
  EXPECT_EQ(ch(49, 3), 17);
  EXPECT_EQ(ch(28, 4), ' ');
}

TEST_F(Menu, KeysChooseAPick) {
  auto ch_ = [](char c) { return CharKey(static_cast<std::uint8_t>(c)); };
  struct Case {
    int main, sub;
    std::vector<KeyWord> keys;
    int rMain, rSub;
  } cases[] = {
      {1, 0, {key::Enter, key::Down, key::Enter}, 1, 2},
      {1, 0, {key::Down, key::Enter}, 1, 1},
      {1, 0, {key::Esc, key::Esc, key::Right, key::Enter}, 2, 0},  // Esc on the bar does nothing
      {1, 0, {ch_('e'), key::Enter}, 2, 0},
      {1, 0, {ch_('R'), key::Enter}, 4, 0},
      {1, 0, {ch_('p'), ch_('a')}, 5, 4},  // the first line whose hot letter is A
      {5, 1, {key::Up, key::Up, key::Enter}, 5, 6},
      {6, 0, {key::Enter, ch_('f')}, 6, 4},
      {1, 0, {key::Enter, key::Up, key::Enter}, 1, 7},  // wraps
      {1, 7, {key::Down, key::Enter}, 1, 1},
      {1, 3, {key::Enter}, 1, 3},                       // starts on the sub pick
      {1, 9, {key::Enter}, 1, 7},                       // sub pick beyond the lines
      {1, 2, {key::End, key::Enter}, 1, 7},
      {1, 5, {key::Home, key::Enter}, 1, 1},
      {1, 1, {key::Right, key::Enter}, 2, 0},           // to a pick without a pull-down
      {1, 4, {key::Right, key::Right, key::Enter}, 3, 1},  // neighbour's pull-down opens
      {3, 2, {key::Left, key::Left, key::Enter}, 1, 1},
      {1, 3, {key::Esc, key::Left, key::Enter, key::Enter}, 6, 1},  // Esc closes, bar wraps
      {1, 0, {key::Left, key::Left, key::Enter, key::Enter}, 5, 1},
      {1, 0, {key::F2, AltKey('X'), key::F9, key::Enter, key::Enter}, 1, 1},
      {1, 0, {key::Up, ch_('z'), key::Enter, ch_('z'), key::Esc, key::Right, key::Enter}, 2, 0},
      {4, 0, {key::Enter}, 4, 0},
      {9, 0, {key::Enter, key::Enter}, 1, 1},
  };
  for (const auto& c : cases) {
    // A case that returned too early may have left keys behind, since the check of keysLeft does
    // not stop the test.
    m.clearKeys();
    for (KeyWord k : c.keys) m.press(k);
    int main = c.main, sub = c.sub;
    ASSERT_TRUE(run(main, sub)) << "from " << c.main << "," << c.sub;
    EXPECT_EQ(main, c.rMain) << "from " << c.main << "," << c.sub;
    EXPECT_EQ(sub, c.rSub) << "from " << c.main << "," << c.sub;
    // Nothing left over means the choice was made by the last key and not by an earlier one.
    EXPECT_EQ(m.keysLeft(), 0u) << "from " << c.main << "," << c.sub;
  }
}

TEST_F(Menu, ScreenUnderTheMenuComesBack) {
  // Neighbouring cells get different letters and colours, so a restore that is off by a row or
  // column would show.
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) WriteAt(c, r, r % 16, c % 8, std::string(1, static_cast<char>('a' + (r + c) % 26)));
  GotoXY(5, 7);
  Screen before = m.screen();
  // Opens File, passes Edit to the Options pull-down, closes that, and goes back to choose Edit.
  // Two boxes of different size and place are thus drawn and removed before the screen is
  // compared.
  m.press(key::Enter);
  m.press(key::Right);
  m.press(key::Right);
  m.press(key::Esc);
  m.press(key::Left);
  m.press(key::Enter);
  int main = 1, sub = 0;
  ASSERT_TRUE(run(main, sub));
  EXPECT_EQ(main, 2);
  // Compares the cells of the whole screen, so the bar in row 1 has to be gone as well as the
  // boxes.
  EXPECT_EQ(std::memcmp(before.cells, m.screen().cells, sizeof before.cells), 0) << dump();
  EXPECT_EQ(m.screen().cursorCol, 5);
  EXPECT_EQ(m.screen().cursorRow, 7);
  EXPECT_TRUE(m.screen().cursorVisible);
}

TEST_F(Menu, EscInAPullDownClosesIt) {
  m.press(key::Enter);
  m.press(key::Esc);
  int main = 3, sub = 0;
  EXPECT_FALSE(run(main, sub));
  // The top left corner of the Options box would be here, one column left of the pick.
  EXPECT_EQ(ch(27, 2), ' ');
  EXPECT_EQ(bg(28, 1), 0);  // Options still highlighted on the bar
}

}  // namespace
}  // namespace qz
