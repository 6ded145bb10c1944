/*
 * Tests the one-line choice between options by queuing keys, calling ChooseOption and reading back
 * the option number, the ending key and the colours on the screen. The number goes in as the
 * starting option and comes out as the chosen one, counted from 1.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/fixture.h"
#include "toolkit/widgets.h"

namespace qz {
namespace {

using test::MachineTest;

class Choice : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    // Puts back default input settings, which include the extra end keys, so a key that should
    // move the highlight cannot end the choice.
    test::Tk().input = InputSettings{};
  }
};

TEST_F(Choice, CaptionThenOptionsWithTheCurrentOneHighlighted) {
  int choice = 2;
  // No key is queued, so the script stops with the line still on screen. The underscores mark off
  // the options and are not shown: after the 23 characters of caption "Yes" starts at 63 and "No"
  // at 67.
  test::RunScript([&] { ChooseOption(test::Tk(), 40, 8, "Randomize Questions ?  ", "_Yes_ _No_", choice); });
  EXPECT_EQ(textAt(40, 8, 29), "Randomize Questions ?  Yes No");
  // "Yes" in the prompt colours, "No" chosen.
  EXPECT_EQ(fg(63, 8), 0);
  EXPECT_EQ(bg(63, 8), 7);
  EXPECT_EQ(fg(67, 8), 15);
  EXPECT_EQ(bg(67, 8), 0);
  EXPECT_EQ(fg(68, 8), 15);
  EXPECT_EQ(bg(66, 8), 7);  // the blank between stays in prompt colours
  EXPECT_FALSE(m.screen().cursorVisible);
}

TEST_F(Choice, KeysMoveTheHighlightAndEnterOrEscEnd) {
  struct Case {
    int start;
    std::vector<KeyWord> keys;
    int result;
  } cases[] = {
      {2, {key::Left, key::Enter}, 1},
      {1, {key::Right, key::Enter}, 2},
      {1, {key::Right, key::Right, key::Enter}, 1},  // wraps
      {1, {key::Left, key::Enter}, 2},
      {1, {key::Down, key::Esc}, 2},  // Esc keeps what is highlighted
      {2, {key::Up, key::Enter}, 1},
      {1, {key::Tab, key::Enter}, 2},
      {1, {key::Space, key::Space, key::Enter}, 1},
      {1, {key::F1, key::Enter}, 1},
      {9, {key::Enter}, 1},  // out of range starts on the first
  };
  for (const auto& c : cases) {
    m.clearKeys();
    for (KeyWord k : c.keys) m.press(k);
    int choice = c.start;
    KeyWord end = ChooseOption(test::Tk(), 40, 15, "Sound  ", "_On_ _Off_", choice);
    EXPECT_EQ(choice, c.result);
    EXPECT_EQ(end, c.keys.back());
    // The ending key is reported twice, as the return value and through LastKey, and both must
    // agree.
    EXPECT_EQ(LastKey(test::Tk()), c.keys.back());
  }
}

TEST_F(Choice, ThreeOptions) {
  m.press(key::Right);
  m.press(key::Right);
  m.press(key::Enter);
  int choice = 1;
  ChooseOption(test::Tk(), 10, 10, "Output: ", "_Printer_ _Screen_ _File_", choice);
  EXPECT_EQ(choice, 3);
  EXPECT_EQ(textAt(10, 10, 27), "Output: Printer Screen File");
  // "File" starts at 33 and is highlighted; 24 is the last column of "Printer", back in prompt
  // colours.
  EXPECT_EQ(bg(33, 10), 0);
  EXPECT_EQ(bg(24, 10), 7);

  // A letter moves to the option that begins with it.
  m.press(CharKey('s'));
  // The letter only moves the highlight from "File", still chosen from the first call, so Enter is
  // needed to end.
  m.press(key::Enter);
  ChooseOption(test::Tk(), 10, 10, "Output: ", "_Printer_ _Screen_ _File_", choice);
  EXPECT_EQ(choice, 2);
}

}  // namespace
}  // namespace qz
