// The colour setup screen: drawing, items, the number fields and the colours
// written back for the next test run.
#include <array>
#include <string>
#include <vector>

#include "bank/bank.h"
#include "bank/qfile.h"
#include "shell/filecmds.h"
#include "testrun/testrun.h"
#include "tests/support/fixture.h"
#include "tests/support/samples.h"
#include "toolkit/editfield.h"
#include "toolkit/widgets.h"
#include "ui/colour_setup.h"
#include "ui/colours.h"

namespace qz {
namespace {

// Bar 0 on 7, highlight 15 on 0, keys 4: the colour defaults' Bar, MenuHighlight, BarKey.
constexpr int kBarFg = 0, kBarBg = 7, kHiFg = 15, kHiBg = 0, kKeyFg = 4;

using test::K;

class ColourSetupTest : public test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    test::Tk().input = InputSettings{};
    HandColoursToToolkit(test::U());
  }
  // Runs the screen over the keys; true when it was left with Esc.
  bool run(const std::vector<KeyWord>& keys) {
    ApplyColourDefaults(test::U().colours, false);
    m.clearKeys();
    for (KeyWord k : keys) m.press(k);
    return test::RunScript([] { ColourSetup(test::U(), kBarFg, kBarBg, kHiFg, kHiBg, kKeyFg); });
  }
  // Row of the highlighted item (9 to 15), 0 when none is.
  int highlightedRow() const {
    int found = 0;
    for (int r = 9; r <= 15; ++r)
      if (bg(16, r) == kHiBg && bg(35, r) == kHiBg) found = found ? -1 : r;
    return found;
  }
  std::array<int, 10> testColours() const {
    std::array<int, 10> t;
    for (int i = 0; i < 10; ++i) t[i] = test::U().colours.test[i];
    return t;
  }
};

TEST_F(ColourSetupTest, ScreenWithItemsValuesPaletteAndKeyLine) {
  EXPECT_FALSE(run({}));
  EXPECT_EQ(textAt(33, 6, 14), " Test Colours ");
  EXPECT_EQ(ch(11, 6), 0xDA);
  EXPECT_EQ(ch(67, 20), 0xD9);
  EXPECT_EQ(ch(15, 8), 0xDA);
  EXPECT_EQ(ch(36, 16), 0xD9);
  std::string keyLine = std::string(" ESC Exit  \x18/\x19 Select item  ENTER Change values");
  EXPECT_EQ(row(25), keyLine + std::string(80 - keyLine.size(), ' '));
  for (int col : {2, 3, 4, 12, 14, 29, 33}) EXPECT_EQ(fg(col, 25), kKeyFg) << col;
  EXPECT_EQ(fg(13, 25), kBarFg);
  EXPECT_EQ(textAt(40, 8, 17), "Foreground:   7  ");
  EXPECT_EQ(textAt(40, 10, 17), "Background:   1  ");
  EXPECT_EQ(textAt(40, 13, 13), "Sample Text: ");
  EXPECT_EQ(textAt(16, 9, 20), "  Border            ");
  EXPECT_EQ(highlightedRow(), 9);
  EXPECT_EQ(textAt(18, 15, 5), "Hints");
  for (int r = 14; r <= 16; ++r) {
    EXPECT_EQ(textAt(40, r, 24), "Text Text Text Text Text");
    EXPECT_EQ(fg(40, r), 7);
    EXPECT_EQ(bg(63, r), 1);
  }
  // Palette: blanks on their colour for 0-7, blocks on black for 8-15; each
  // number ends under the last column of its block.
  EXPECT_EQ(bg(15, 18), 0);
  EXPECT_EQ(bg(38, 18), 7);
  EXPECT_EQ(ch(39, 18), 0xDB);
  EXPECT_EQ(fg(39, 18), 8);
  EXPECT_EQ(bg(62, 18), 0);
  EXPECT_EQ(fg(62, 18), 15);
  EXPECT_EQ(textAt(15, 19, 48), "  0  1  2  3  4  5  6  7  8  9 10 11 12 13 14 15");
  EXPECT_FALSE(m.screen().cursorVisible);
}

TEST_F(ColourSetupTest, ItemsWrapAndShowTheirValuesAndSample) {
  struct Case {
    std::vector<KeyWord> keys;
    int row;
    std::string fore, back;
    int sampleFg, sampleBg;
  } cases[] = {
      {{}, 9, "  7  ", "  1  ", 7, 1},
      {{key::Up}, 15, "  0  ", "  7  ", 0, 7},                 // Border up to Hints
      {{key::Up, key::Down}, 9, "  7  ", "  1  ", 7, 1},       // Hints down to Border
      {{key::Down}, 10, "N/A  ", "  1  ", 1, 1},               // a block of the main background
      {{key::Down, key::Down}, 11, " 15  ", "N/A  ", 15, 1},   // on the main background
      {{key::Down, key::Down, key::Down, key::Down}, 13, "  7  ", "N/A  ", 7, 1},
      {{key::Down, key::Down, key::Down, key::Down, key::Down}, 14, " 14  ", "  4  ", 14, 4},
      {{key::F1, K('x'), key::Left}, 9, "  7  ", "  1  ", 7, 1},  // other keys do nothing
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(run(c.keys));
    EXPECT_EQ(highlightedRow(), c.row) << dump();
    EXPECT_EQ(textAt(52, 8, 5), c.fore) << c.row;
    EXPECT_EQ(textAt(52, 10, 5), c.back) << c.row;
    EXPECT_EQ(fg(40, 14), c.sampleFg) << c.row;
    EXPECT_EQ(bg(40, 16), c.sampleBg) << c.row;
  }
}

TEST_F(ColourSetupTest, FieldsStoreTheNumbersAndEscWritesThemBack) {
  const auto E = key::Enter, Esc = key::Esc, Up = key::Up, Dn = key::Down;
  using C = std::array<int, 10>;
  const C defaults = {7, 1, 1, 15, 14, 7, 14, 4, 0, 7};
  struct Case {
    const char* what;
    std::vector<KeyWord> keys;
    C result;
  } cases[] = {
      {"foreground then background", {E, K('3'), E, K('2'), E, Esc}, {3, 2, 1, 15, 14, 7, 14, 4, 0, 7}},
      {"Esc in the foreground ends the edit", {E, K('5'), Esc, Esc}, defaults},
      {"Enter on the offered numbers", {E, E, E, Esc}, defaults},
      {"Up in the background goes back to the foreground",
       {E, E, K('5'), Up, K('1'), K('2'), E, E, Esc}, {12, 5, 1, 15, 14, 7, 14, 4, 0, 7}},
      {"Down in the background too", {E, K('6'), E, K('0'), Dn, Esc, Esc}, {6, 0, 1, 15, 14, 7, 14, 4, 0, 7}},
      {"main background: only the background", {Dn, E, K('4'), E, Esc}, {7, 1, 4, 15, 14, 7, 14, 4, 0, 7}},
      {"prompts: only the foreground", {Dn, Dn, E, K('9'), E, Esc}, {7, 1, 1, 9, 14, 7, 14, 4, 0, 7}},
      {"Down in a lone foreground keeps it open", {Dn, Dn, Dn, E, K('2'), Dn, K('6'), E, Esc},
       {7, 1, 1, 15, 6, 7, 14, 4, 0, 7}},
      {"status", {Up, Up, Up, E, K('1'), K('1'), E, Esc}, {7, 1, 1, 15, 14, 11, 14, 4, 0, 7}},
      {"selection box", {Up, Up, E, K('1'), E, K('2'), Up, E, K('3'), E, Esc},
       {7, 1, 1, 15, 14, 7, 1, 3, 0, 7}},
      {"Right edits like Enter", {Up, key::Right, K('1'), K('5'), E, K('0'), E, Esc},
       {7, 1, 1, 15, 14, 7, 14, 4, 15, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(run(c.keys)) << c.what << "\n" << dump();
    EXPECT_EQ(testColours(), c.result) << c.what;
    EXPECT_TRUE(m.screen().cursorVisible) << c.what;
    // The screen's end keys are its own: later prompts end on Enter and Esc only.
    EXPECT_FALSE(HasKey(test::Tk().input.extraEndKeys, key::Up) || HasKey(test::Tk().input.extraEndKeys, key::Down)) << c.what;
  }
}

TEST_F(ColourSetupTest, TwoDigitValueStandsWholeInItsField) {
  // Prompts' foreground is 15: both digits in the two columns, the cursor on the last.
  EXPECT_FALSE(run({key::Down, key::Down, key::Enter}));
  EXPECT_EQ(textAt(52, 8, 3), "15 ");
  EXPECT_EQ(m.screen().cursorCol, 53);
  EXPECT_EQ(m.screen().cursorRow, 8);
  // Backspace takes the last digit, and the rest is shown from the start.
  EXPECT_FALSE(run({key::Down, key::Down, key::Enter, key::Backspace}));
  EXPECT_EQ(textAt(52, 8, 2), "1 ");
  EXPECT_EQ(m.screen().cursorCol, 53);
}

TEST_F(ColourSetupTest, NumbersOutOfRangeKeepTheFieldOpen) {
  const auto E = key::Enter;
  struct Case {
    std::vector<KeyWord> keys;
    std::string message;
  } cases[] = {
      {{E, K('1'), K('6'), E}, "Error value must be in the range 0 to 15 - Press any key to resume"},
      {{E, K('1'), K('6'), E, K(' '), K('8'), E, K('8'), E},
       "Error value must be in the range 0 to 7 - Press any key to resume"},
      {{E, K('x'), E}, "Invalid number - press any key to resume"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(run(c.keys));
    std::string r = row(25);
    std::size_t at = (80 - c.message.size()) / 2;
    EXPECT_EQ(r.substr(at, c.message.size()), c.message) << r;
    EXPECT_EQ(fg(static_cast<int>(at) + 1, 25), test::U().colours.BarKey());
  }
  // After the messages the fields go on and take the numbers typed next.
  EXPECT_TRUE(run({E, K('1'), K('6'), E, K(' '), K('8'), E, K('8'), E, K(' '), K('3'), E, key::Esc}));
  EXPECT_EQ(test::U().colours.test[0], 8);
  EXPECT_EQ(test::U().colours.test[1], 3);
  EXPECT_EQ(textAt(2, 25, 8), "ESC Exit");
}

TEST_F(ColourSetupTest, NextTestRunUsesTheNewColours) {
  test::TempDir dir;
  test::ResetBankAndSetup();
  dir.write("ONE.QZL", test::QuestionFileBytes(1));
  ASSERT_TRUE(LoadQuestions(test::S(), "ONE.QZL"));
  ASSERT_TRUE(run({key::Enter, K('2'), key::Enter, K('3'), key::Enter, key::Down, key::Enter, K('5'),
                   key::Enter, key::Esc}));
  EXPECT_FALSE(test::RunScript([] { RunTest(test::S().testContext()); }));  // waits for the answer
  EXPECT_EQ(fg(1, 2), 2);
  EXPECT_EQ(bg(1, 2), 3);
  EXPECT_EQ(bg(40, 5), 5);
}

}  // namespace
}  // namespace qz
