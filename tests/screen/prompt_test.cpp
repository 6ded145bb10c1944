#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fixture.h"
#include "toolkit/draw.h"
#include "toolkit/keyboard.h"
#include "toolkit/widgets.h"

namespace qz {
namespace {

using test::MachineTest;

class Prompt : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    test::Tk().input = InputSettings{};
    test::Tk().input.fieldFg = 0;
    test::Tk().input.fieldBg = 7;
    test::Tk().input.errorFg = 4;
    test::Tk().input.errorBg = 7;
  }
  // Runs the text prompt on `start` with the keys queued; returns the value
  // after it, or "<waiting>" when the prompt still waits for a key.
  std::string text(std::string start, int width = 20, int cap = 40, bool upper = false) {
    Text<255> v(start);
    TextRef r = v.ref();
    r.cap = static_cast<std::uint16_t>(cap);
    if (!test::RunScript([&] { PromptText(test::Tk(), 6, 6, width, "^Caption", r, upper); })) return "<waiting>";
    return std::string(v.view());
  }
  long number(long start, long min, long max) {
    long v = start;
    if (!test::RunScript([&] { PromptNumber(test::Tk(), 40, 6, 5, "^Enter Time Limit in seconds", v, min, max); }))
      return -999;
    return v;
  }
};

TEST_F(Prompt, CaretCaptionStandsInTheBoxTopLine) {
  text("*.QZL", 40);  // waits for a key: the screen shows the prompt
  // Box from column 6, rows 5 to 7, as wide as the field plus its two sides.
  EXPECT_EQ(ch(6, 5), 218);
  EXPECT_EQ(ch(47, 5), 191);
  EXPECT_EQ(ch(6, 7), 192);
  EXPECT_EQ(ch(47, 7), 217);
  EXPECT_EQ(ch(6, 6), 179);
  EXPECT_EQ(textAt(7, 5, 8), "Caption\xC4");
  EXPECT_EQ(textAt(7, 6, 6), "*.QZL ");
  EXPECT_EQ(fg(7, 6), 0);
  EXPECT_EQ(bg(7, 6), 7);
  EXPECT_TRUE(m.screen().cursorVisible);
  EXPECT_EQ(m.screen().cursorCol, 12);
  EXPECT_EQ(m.screen().cursorRow, 6);

  // A caption wider than the field widens the box.
  long v = 0;
  test::RunScript([&] { PromptNumber(test::Tk(), 40, 12, 5, "^Number of Hints allowed", v, 0, 100); });
  EXPECT_EQ(textAt(41, 11, 23), "Number of Hints allowed");
  EXPECT_EQ(ch(40 + 24, 11), 191);
}

TEST_F(Prompt, EditingKeys) {
  struct Case {
    const char* start;
    std::vector<KeyWord> keys;
    const char* typed;  // typed after the keys, then Enter
    const char* result;
  } cases[] = {
      {"NONAME", {}, "MATHS", "MATHS"},                      // typing replaces the offer
      {"NONAME", {}, "", "NONAME"},                          // Enter keeps it
      {"NONAME", {key::Backspace}, "", "NONAM"},
      {"NONAME", {key::Home, key::Delete}, "", "ONAME"},
      {"NONAME", {key::Left, key::Left}, "X", "NONAXME"},    // insert by default
      {"NONAME", {key::Home, key::Insert}, "AB", "ABNAME"},  // overwrite
      {"NONAME", {key::Home, key::Insert, key::End}, "AB", "NONAMEAB"},
      {"abc", {key::Home, key::Right}, "Z", "aZbc"},
      {"abc", {key::Right, key::Right}, "!", "abc!"},       // Right stops at the end
      {"abc", {key::Home, key::Left, key::Backspace}, "", "abc"},
      {"", {}, "Mixed Case/dir", "Mixed Case/dir"},          // no forced capitals
      {"ab", {key::F5}, "x", "x"},                           // a dead key keeps the offer whole
  };
  for (const auto& c : cases) {
    m.clearKeys();
    for (KeyWord k : c.keys) m.press(k);
    m.type(c.typed);
    m.press(key::Enter);
    EXPECT_EQ(text(c.start), c.result) << c.start << " + " << c.typed;
    EXPECT_EQ(LastKey(test::Tk()), key::Enter);
  }
}

TEST_F(Prompt, EscLeavesTheValueAndIsKept) {
  m.type("other");
  m.press(key::Esc);
  EXPECT_EQ(text("kept"), "kept");
  EXPECT_TRUE(LastKeyWasEsc(test::Tk()));
}

TEST_F(Prompt, ACharacterOutsideTheSetIsRefusedWithTheEditorsTone) {
  m.type("a");
  m.press(key::Unplaced);
  m.type("b");
  m.press(key::Enter);
  EXPECT_EQ(text(""), "ab");
  ASSERT_EQ(m.toneCount(), 1u);
  EXPECT_EQ(m.toneAt(0).hz, 500);
  EXPECT_EQ(m.toneAt(0).ms, 50);
}

TEST_F(Prompt, EntryStopsAtTheCapacityAndUpperIsOnRequest) {
  m.type("abcdefgh");
  m.press(key::Enter);
  EXPECT_EQ(text("", 20, 5), "abcde");
  m.type("a1b/c");
  m.press(key::Enter);
  EXPECT_EQ(text("", 20, 40, true), "A1B/C");
}

TEST_F(Prompt, LongValueScrollsInTheField) {
  text("/home/student/quizzes", 10);
  // The cursor stands after the end, so the field shows the tail.
  EXPECT_EQ(textAt(7, 6, 10), "t/quizzes ");
  EXPECT_EQ(m.screen().cursorCol, 7 + 9);
  EXPECT_EQ(textAt(17, 6, 1), "\xB3");

  m.press(key::Home);
  text("/home/student/quizzes", 10);
  EXPECT_EQ(textAt(7, 6, 10), "/home/stud");
  EXPECT_EQ(m.screen().cursorCol, 7);

  m.press(key::Home);
  m.press(key::End);
  m.press(key::Enter);
  EXPECT_EQ(text("/home/student/quizzes", 10), "/home/student/quizzes");
}

TEST_F(Prompt, ExtraEndKeyEndsAndStores) {
  AddKey(test::Tk().input.extraEndKeys, key::F10);
  m.type("new");
  m.press(key::F10);
  EXPECT_EQ(text("old"), "new");
  EXPECT_EQ(LastKey(test::Tk()), key::F10);
}

TEST_F(Prompt, NumberOffersValueOrEmptyField) {
  number(66, 10, 120);
  EXPECT_EQ(textAt(41, 6, 5), "66   ");
  number(0, 0, 600);
  EXPECT_EQ(textAt(41, 6, 5), "     ");

  m.press(key::Enter);
  EXPECT_EQ(number(0, 0, 600), 0);  // empty field: unchanged
  m.press(key::Enter);
  EXPECT_EQ(number(45, 0, 600), 45);
  m.type("77");
  m.press(key::Esc);
  EXPECT_EQ(number(45, 0, 600), 45);
  EXPECT_TRUE(LastKeyWasEsc(test::Tk()));
  m.type("0");
  m.press(key::Enter);
  EXPECT_EQ(number(45, 0, 600), 0);
  m.press(key::Enter);  // a value wider than the field is offered whole
  EXPECT_EQ(number(1234567, 0, 9999999), 1234567);
}

TEST_F(Prompt, OutOfRangeShowsTheRangeAndInputGoesOn) {
  for (int c = 1; c <= 80; ++c) WriteAt(c, 25, 7, 1, "s");
  // An idle routine that writes on row 25, as the lock indicators do, waits
  // while the message stands.
  test::Tk().idle = [] { WriteAt(70, 25, 7, 1, "NUM"); };
  m.type("601");
  m.press(key::Enter);
  EXPECT_EQ(number(0, 0, 600), -999);  // waiting on the message
  EXPECT_NE(test::Tk().idle, nullptr);
  std::string msg = "Error value must be in the range 0 to 600 - Press any key to resume";
  int col = 1 + (80 - static_cast<int>(msg.size())) / 2;
  EXPECT_EQ(textAt(col, 25, static_cast<int>(msg.size())), msg);
  EXPECT_EQ(fg(col, 25), 4);
  EXPECT_EQ(bg(col, 25), 7);

  // After the key the row comes back and a new number replaces the wrong one.
  m.clearKeys();
  test::Tk().idle = nullptr;
  for (int c = 1; c <= 80; ++c) WriteAt(c, 25, 7, 1, "s");
  m.type("9");
  m.press(key::Enter);
  m.press(key::Space);
  m.type("12");
  m.press(key::Enter);
  EXPECT_EQ(number(66, 10, 120), 12);
  EXPECT_EQ(textAt(1, 25, 80), std::string(80, 's'));
  EXPECT_EQ(bg(1, 25), 1);
}

TEST_F(Prompt, NotANumberSaysSo) {
  m.type("1x");
  m.press(key::Enter);
  number(0, 0, 600);
  std::string msg = "Invalid number - press any key to resume";
  EXPECT_EQ(textAt(1 + (80 - 40) / 2, 25, 40), msg);

  m.clearKeys();
  m.type("-");
  m.press(key::Enter);
  m.press(key::Enter);  // dismisses the message
  m.press(key::Backspace);
  m.type("8");
  m.press(key::Enter);
  EXPECT_EQ(number(0, 0, 600), 8);
}

TEST_F(Prompt, TypeInGrowsFromTheEndWithClicks) {
  WriteAt(30, 15, 0, 7, "..........");
  m.clearTones();
  long long t0 = m.nowMs();
  TypeIn(30, 15, 0, 7, "abcd");
  EXPECT_EQ(textAt(30, 15, 6), "abcd..");
  ASSERT_EQ(m.toneCount(), 4u);
  EXPECT_EQ(m.toneAt(0).hz, 500);
  EXPECT_EQ(m.toneAt(0).ms, 20);
  EXPECT_EQ(m.toneAt(1).atMs - m.toneAt(0).atMs, 50);
  EXPECT_EQ(m.nowMs() - t0, 200);
}

}  // namespace
}  // namespace qz
