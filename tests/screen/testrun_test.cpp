// A test run on the scripted machine: screens, tones, counts and the bank
// afterwards.
#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

#include "bank/bank.h"
#include "bank/config.h"
#include "testrun/testrun.h"
#include "apps/quizedit/shell.h"
#include "apps/quiztake/shell.h"
#include "tests/support/fixture.h"
#include "tests/support/samples.h"
#include "toolkit/draw.h"
#include "toolkit/keyboard.h"
#include "ui/colours.h"
#include "ui/program.h"

namespace qz {
namespace {

// Drives RunTest and RunTestCommand with scripted key presses and checks what they leave on
// screen, in the tone log, in the tally, in the kept results and in the bank. MakeBank turns a
// list of these records into the global bank; a test then sets options, queues keys and calls
// run() or command(). Those give true when the routine came back by itself and false when the keys
// ran out first, which leaves the screen standing for inspection. Options have to be set after
// MakeBank, because it resets bank and setup. Tests that run more than once clear keys, tones or
// screen in between where leftovers would matter.
struct Q {
  std::string text;
  std::array<std::string, 5> choices;
  std::string answer;
  std::string hint;
};

// "Question i", choices A "Right i" and B "Wrong i", answer A, hint "Hint i".
Q Plain(int i) {
  std::string n = std::to_string(i);
  return {"Question " + n, {"Right " + n, "Wrong " + n, "", "", ""}, "A", "Hint " + n};
}

void Fill(const Q& q) {
  QuestionRecord& r = test::S().bank.current();
  r.questionLines[0] = q.text;
  r.answer = q.answer;
  r.hint = q.hint;
  for (int c = 0; c < 5; ++c) {
    test::S().bank.choiceLines[2 * c] = q.choices[c];
    test::S().bank.choiceLines[2 * c + 1] = "";
  }
  StoreChoiceLines(test::S().bank);
}

// Builds the bank from the last question to the first, each inserted before
// the one made before it.
void MakeBank(const std::vector<Q>& qs) {
  test::ResetBankAndSetup();
  Fill(qs.back());
  for (int i = static_cast<int>(qs.size()) - 2; i >= 0; --i) {
    InsertQuestion(test::S().bank);
    Fill(qs[i]);
  }
  FirstQuestion(test::S().bank);
  LoadChoiceLines(test::S().bank);
  ASSERT_TRUE(BankConsistent(test::S().bank));
}

std::vector<std::array<std::int16_t, 5>> StoredEntries() {
  std::vector<std::array<std::int16_t, 5>> v;
  int slot = test::S().bank.currentSlot, number = test::S().bank.currentNumber;
  FirstQuestion(test::S().bank);
  for (int i = 0; i < test::S().bank.questionCount; ++i) {
    std::array<std::int16_t, 5> e;
    for (int j = 0; j < 5; ++j) e[j] = test::S().bank.current().choiceEntries[j];
    v.push_back(e);
    if (i + 1 < test::S().bank.questionCount) NextQuestion(test::S().bank);
  }
  test::S().bank.currentSlot = slot;
  test::S().bank.currentNumber = number;
  return v;
}

class TestRunTest : public test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    m.idleLimitMs = 5000;
    captured.clear();
    machine = &m;
  }

  // Runs the test until it ends or the script runs out of keys.
  bool run() { return test::RunScript([] { RunTest(test::S().testContext()); }); }
  bool command() { return test::RunScript([] { RunTestCommand(test::S().testContext()); }); }
  std::vector<std::pair<int, int>> tones() const {
    std::vector<std::pair<int, int>> v;
    for (std::size_t i = 0; i < m.toneCount(); ++i) v.push_back({m.toneAt(i).hz, m.toneAt(i).ms});
    return v;
  }
  bool shows(const std::string& s) const { return dump().find(s) != std::string::npos; }

  // Keeps each new text of a piece of a row, read on every key wait and poll.
  static inline std::vector<std::string> captured;
  static inline ScriptedMachine* machine = nullptr;
  static inline int capCol = 1, capRow = 1, capLen = 1;
  static void Capture() {
    std::string t(machine->screen().textAt(capCol, capRow, capLen).view());
    if (captured.empty() || captured.back() != t) captured.push_back(t);
  }
  void capture(int col, int row, int len) {
    capCol = col;
    capRow = row;
    capLen = len;
    test::Tk().idle = Capture;
  }
};

using Tones = std::vector<std::pair<int, int>>;

TEST_F(TestRunTest, WholeRunCountsShowsResultsAndKeepsThem) {
  MakeBank({Plain(1), Plain(2), Plain(3)});
  m.press(key::Enter);  // right
  m.press(key::Enter);  // closes "Correct."
  m.press(key::Down);
  m.press(key::Enter);  // wrong
  m.press(key::Enter);
  m.press(key::F8);  // pass
  m.press(key::Enter);
  EXPECT_FALSE(run());  // waits on the results window
  EXPECT_EQ(textAt(23, 11, 20), "Questions Correct: 1");
  EXPECT_EQ(textAt(23, 12, 20), "  Questions Wrong: 1");
  EXPECT_EQ(textAt(23, 13, 20), " Questions Passed: 1");
  EXPECT_EQ(textAt(23, 14, 30), std::string(30, ' '));
  EXPECT_EQ(textAt(23, 15, 20), "  Total Questions: 3");
  EXPECT_EQ(textAt(23, 16, 25), "       Percentage: 33.33%");
  EXPECT_EQ(textAt(34, 9, 12), "Test Results");
  EXPECT_EQ(textAt(21, 3, 11), "Status: 1/3");
  EXPECT_EQ(textAt(2, 3, 16), "Question 3/3    ");
  EXPECT_EQ(tones(), (Tones{{800, 150}, {600, 100}, {200, 250}, {1500, 100}}));
  EXPECT_TRUE(test::S().test.kept.available);
  EXPECT_EQ(test::S().test.kept.correct.view(), "1");
  EXPECT_EQ(test::S().test.kept.answered.view(), "3");
  EXPECT_EQ(test::S().test.kept.percentage.view(), "33.33");

  // The key closes the window and the screen before the run comes back.
  m.clearKeys();
  MakeBank({Plain(1)});
  test::S().test.kept.available = false;
  m.screen().clear();
  std::string blank = dump();
  m.press(key::Enter);
  m.press(key::Enter);
  m.press(key::Space);
  EXPECT_TRUE(run());
  EXPECT_EQ(dump(), blank);
  EXPECT_EQ(test::S().test.tally.correct, 1);
  EXPECT_DOUBLE_EQ(test::S().test.tally.percentage, 100);
  EXPECT_EQ(test::S().test.kept.percentage.view(), "100.00");
}

TEST_F(TestRunTest, FeedbackFollowsTheTwoInformOptions) {
  struct Case {
    bool rightWrong, correctAnswer;
    int outcome;  // 0 right, 1 wrong, 2 pass
    const char* message;  // nullptr: none
    Tones tones;
  };
  const Case cases[] = {
      {true, true, 0, "Correct.", {{800, 150}, {600, 100}}},
      {true, true, 1, "Wrong, the correct answer is A.", {{200, 250}}},
      {true, true, 2, "Pass, the correct answer is A.", {{1500, 100}}},
      {true, false, 0, "Correct.", {{800, 150}, {600, 100}}},
      {true, false, 1, "Wrong.", {{200, 250}}},
      {true, false, 2, "Pass, the correct answer is A.", {{1500, 100}}},
      {false, true, 0, "Correct.", {{800, 150}, {600, 100}}},
      {false, true, 1, "Wrong, the correct answer is A.", {{200, 250}}},
      {false, true, 2, "Pass, the correct answer is A.", {{1500, 100}}},
      {false, false, 0, nullptr, {}},
      {false, false, 1, nullptr, {}},
      {false, false, 2, "Pass.", {{1500, 100}}},
  };
  for (const Case& c : cases) {
    for (bool sound : {true, false}) {
      SCOPED_TRACE(std::to_string(c.rightWrong) + std::to_string(c.correctAnswer) + " outcome " +
                   std::to_string(c.outcome) + " sound " + std::to_string(sound));
      MakeBank({Plain(1)});
      test::S().bank.options.informRightWrong = c.rightWrong;
      test::S().bank.options.informCorrectAnswer = c.correctAnswer;
      test::S().setup.sound = sound;
      m.clearKeys();
      m.clearTones();
      m.screen().clear();
      if (c.outcome == 1) m.press(key::Down);
      m.press(c.outcome == 2 ? key::F8 : key::Enter);
      EXPECT_FALSE(run());  // stops in the message box, or on the results window
      if (c.message) {
        EXPECT_TRUE(shows(c.message)) << dump();
      } else {
        EXPECT_TRUE(shows("Test Results")) << dump();
      }
      EXPECT_EQ(tones(), sound ? c.tones : Tones{});
      bool feedback = c.rightWrong || c.correctAnswer;
      EXPECT_EQ(textAt(21, 3, 7) == "Status:", feedback);
    }
  }
}

TEST_F(TestRunTest, TestWindowLayoutAndColours) {
  MakeBank({Plain(1), Plain(2)});
  test::S().bank.options.hintsAllowed = 4;
  EXPECT_FALSE(run());
  const ColourScheme& c = test::U().colours;
  struct Cell {
    int col, row;
    unsigned char ch;
    int fg, bg;
  } cells[] = {
      {1, 2, 0xD6, c.TestBorder().fg, c.TestBorder().bg},   {80, 2, 0xB7, c.TestBorder().fg, c.TestBorder().bg},
      {1, 24, 0xD3, c.TestBorder().fg, c.TestBorder().bg},  {80, 24, 0xBD, c.TestBorder().fg, c.TestBorder().bg},
      {1, 5, 0xBA, c.TestBorder().fg, c.TestBorder().bg},   {40, 24, 0xC4, c.TestBorder().fg, c.TestBorder().bg},
      {38, 2, ' ', c.TestPrompts(), c.TestBorder().bg},     {39, 2, 'T', c.TestPrompts(), c.TestBorder().bg},
      {1, 9, 0xC9, c.TestSelection().fg, c.TestSelection().bg},
      {80, 12, 0xBC, c.TestSelection().fg, c.TestSelection().bg},
      {1, 13, 0xBA, c.TestBorder().fg, c.TestBorder().bg},  {57, 3, 'A', c.TestStatus(), c.TestBackground()},
      {65, 3, 'A', c.TestPrompts(), c.TestBackground()},    {37, 3, 'H', c.TestStatus(), c.TestBackground()},
      {21, 3, 'S', c.TestStatus(), c.TestBackground()},     {2, 3, 'Q', c.TestPrompts(), c.TestBackground()},
      {2, 10, 'A', c.TestPrompts(), c.TestBackground()},    {5, 10, 'R', c.TestText(), c.TestBackground()},
      {1, 25, ' ', c.Bar().fg, c.Bar().bg},                 {2, 25, 'F', c.BarKey(), c.Bar().bg},
      {4, 25, '-', c.Bar().fg, c.Bar().bg},                 {29, 25, 'F', c.BarKey(), c.Bar().bg},
      {31, 25, '0', c.BarKey(), c.Bar().bg},                {45, 25, 0x18, c.BarKey(), c.Bar().bg},
      {46, 25, '/', c.Bar().fg, c.Bar().bg},                {47, 25, 0x19, c.BarKey(), c.Bar().bg},
  };
  for (const Cell& e : cells) {
    SCOPED_TRACE(std::to_string(e.col) + "," + std::to_string(e.row));
    EXPECT_EQ(ch(e.col, e.row), e.ch);
    EXPECT_EQ(fg(e.col, e.row), e.fg);
    EXPECT_EQ(bg(e.col, e.row), e.bg);
  }
  EXPECT_EQ(textAt(38, 2, 6), " Test ");
  EXPECT_EQ(row(25).substr(0, 61), " F1-Help  F5-Hint  F8-Pass  F10-Abort Test  \x18/\x19 Select Answer");
  EXPECT_EQ(textAt(2, 3, 64), "Question 1/2       Status: 0/0     Hints: 0/4          Answer: A");
  EXPECT_EQ(textAt(2, 9, 78), std::string(78, '\xCD'));
  EXPECT_EQ(textAt(2, 13, 4), "B. W");
  EXPECT_TRUE(m.screen().cursorVisible);
  EXPECT_EQ(m.screen().cursorCol, 66);
  EXPECT_EQ(m.screen().cursorRow, 3);
}

// "Question 100/100" is the widest text this bank can give: 16 characters from column 2 to 17. The
// status starts in column 21, so three blanks must remain between them. The 99 right answers
// before it take two keys each.
TEST_F(TestRunTest, HundredthQuestionLeavesTheStatusWhole) {
  std::vector<Q> qs;
  for (int i = 1; i <= 100; ++i) qs.push_back(Plain(i));
  MakeBank(qs);
  for (int i = 0; i < 99; ++i) {
    m.press(key::Enter);
    m.press(key::Enter);
  }
  EXPECT_FALSE(run());
  EXPECT_EQ(textAt(2, 3, 32), "Question 100/100   Status: 99/99");
}

// Choice B is blank, so only A and C are shown and C takes the letter B. The first half checks the
// display and the wrap upwards, the second that choosing the shown B scores as the stored answer
// C.
TEST_F(TestRunTest, BlankChoiceIsSkippedAndTheCorrectLetterMoves) {
  MakeBank({{"Pick one", {"First", "", "Third", "", ""}, "C", ""}});
  m.press(key::Up);  // wraps from the first shown choice to the last
  EXPECT_FALSE(run());
  EXPECT_EQ(textAt(2, 10, 10), "A. First  ");
  EXPECT_EQ(textAt(2, 13, 10), "B. Third  ");
  EXPECT_EQ(textAt(2, 16, 3), "   ");
  // The letter in the status row is that of the selected choice as shown, not as stored.
  EXPECT_EQ(textAt(65, 3, 1), "B");
  // The box now lies over rows 12 to 15; the first one's edges are restored.
  EXPECT_EQ(ch(1, 12), 0xC9);
  EXPECT_EQ(ch(80, 15), 0xBC);
  EXPECT_EQ(ch(1, 9), 0xC7);
  EXPECT_EQ(ch(80, 9), 0xB6);
  EXPECT_EQ(ch(1, 10), 0xBA);
  EXPECT_EQ(textAt(2, 9, 3), "\xC4\xC4\xC4");

  m.clearKeys();
  MakeBank({{"Pick one", {"First", "", "Third", "", ""}, "C", ""}});
  m.press(key::Down);
  m.press(key::Down);  // wraps back to the first
  // Three steps down go from A to B, back to A and to B again, so the key after them answers with
  // the shown B.
  m.press(key::Down);
  m.press(key::Enter);
  EXPECT_FALSE(run());
  EXPECT_TRUE(shows("Correct.")) << dump();
  EXPECT_EQ(ch(1, 24), 0xD3);
}

TEST_F(TestRunTest, TimeUpWhileHelpOrHintIsOpenPassesTheQuestion) {
  for (KeyWord window : {key::F1, key::F5}) {
    MakeBank({Plain(1)});
    test::S().bank.options.timeLimit = 5;
    test::S().bank.options.hintsAllowed = 3;
    m.clearKeys();
    m.clearTones();
    m.setTime({23, 59, 58, 0});
    long long start = m.nowMs();
    m.press(window, 1000);
    m.press(key::Enter, 60000);  // closes the pass message, long after the deadline
    EXPECT_FALSE(run());
    EXPECT_TRUE(shows("Test Results")) << dump();
    EXPECT_EQ(test::S().test.tally.passed, 1);
    EXPECT_EQ(test::S().test.tally.answered, 1);
    ASSERT_EQ(m.toneCount(), 1u);
    EXPECT_EQ(m.toneAt(0).hz, 1500);
    // Across midnight: the deadline second is 00:00:03.
    EXPECT_GE(m.toneAt(0).atMs - start, 5000);
    EXPECT_LT(m.toneAt(0).atMs - start, 5050);
  }
}

TEST_F(TestRunTest, WaitsEndAtTheDeadlineOrAtTheKey) {
  struct Case {
    KeyWord key;
    long afterMs;     // 0: no key at all
    long long endMs;  // when the question ends, from its start
  } cases[] = {
      {0, 0, 7000},           // the limit itself, whatever the time of day's hundredths
      {key::F8, 2345, 2345},  // a key ends the wait at once
  };
  for (const Case& c : cases) {
    MakeBank({Plain(1)});
    test::S().bank.options.timeLimit = 7;
    m.clearKeys();
    m.clearTones();
    m.setTime({10, 0, 0, 50});
    long long start = m.nowMs();
    if (c.key) m.press(c.key, c.afterMs);
    m.press(key::Enter, 60000);
    std::size_t presents = m.presents;
    run();
    ASSERT_GE(m.toneCount(), 1u) << c.endMs;
    EXPECT_EQ(m.toneAt(0).hz, 1500);
    // A poll takes a millisecond here.
    EXPECT_GE(m.toneAt(0).atMs - start, c.endMs);
    EXPECT_LE(m.toneAt(0).atMs - start, c.endMs + 2);
    // One sleep for each second shown, not one every few milliseconds.
    EXPECT_LT(m.presents - presents, 7u + 6u);
  }
}

TEST_F(TestRunTest, TimeLeftFallsSecondBySecondOnRowThree) {
  MakeBank({Plain(1), Plain(2)});
  test::S().bank.options.timeLimit = 3;
  m.setTime({23, 59, 58, 0});  // across midnight
  long long start = m.nowMs();
  capture(70, 3, 10);
  m.press(key::Enter, 60000);  // closes the pass notice
  EXPECT_FALSE(run());
  // Both questions time out; the second one's notice waits for a key.
  EXPECT_EQ(captured, (std::vector<std::string>{"Time 0:03 ", "Time 0:02 ", "Time 0:01 ", "Time 0:00 ", "Time 0:03 ",
                                                "Time 0:02 ", "Time 0:01 ", "Time 0:00 "}));
  ASSERT_GE(m.toneCount(), 1u);
  EXPECT_GE(m.toneAt(0).atMs - start, 3000);
  EXPECT_LE(m.toneAt(0).atMs - start, 3002);
  EXPECT_EQ(fg(70, 3), test::U().colours.TestStatus());
  EXPECT_EQ(bg(70, 3), test::U().colours.TestBackground());
  // The rest of row 3 is the Part's own.
  EXPECT_EQ(textAt(2, 3, 68), "Question 2/2       Status: 0/1                         Answer: A    ");
}

// Two clicks on one choice answer it only within half a second of each
// other; a click on a choice not highlighted only moves the highlight, so a
// quick second click on another choice does not answer either.
TEST_F(TestRunTest, SecondClickAnswersOnlyWithinHalfASecondOnTheSameChoice) {
  struct Case {
    int firstRow, secondRow;
    long gapMs;
    bool answered;
  };
  const Case cases[] = {
      {13, 14, 500, true},  // B, then B's second row
      {13, 13, 501, false},
      {10, 13, 100, false},  // A, then B
      {13, 10, 100, false},  // B, then A
      {10, 10, 0, true},     // A, already highlighted
  };
  for (const Case& c : cases) {
    MakeBank({Plain(1), Plain(2)});
    m.clearKeys();
    m.pressMouse(40, c.firstRow);
    m.pressMouse(40, c.secondRow, MouseClick::kLeft, c.gapMs);
    run();
    // An answer's notice ("Correct." or "Wrong, ...") waits for Enter.
    EXPECT_EQ(shows("Press RETURN."), c.answered) << c.firstRow << " " << c.secondRow << " " << c.gapMs << dump();
  }
}

// For a screen reader the time left changes only at whole minutes and in the
// last 10 seconds (what the question shows first stays until then).
TEST_F(TestRunTest, ScreenReaderTimeLeftAtWholeMinutesAndTheLastTenSeconds) {
  MakeBank({Plain(1)});
  test::S().bank.options.timeLimit = 75;
  test::Tk().screenReader = true;
  capture(70, 3, 10);
  m.press(key::Enter, 200000);  // closes the pass notice
  EXPECT_FALSE(run());
  std::vector<std::string> want{"Time 1:15 ", "Time 1:00 "};
  for (int s = 10; s >= 0; --s) want.push_back("Time 0:" + std::string(s < 10 ? "0" : "") + std::to_string(s) + " ");
  EXPECT_EQ(captured, want);
}

TEST_F(TestRunTest, TimeLeftUnderWindowsAndWhileTheAnswerNoticeWaits) {
  MakeBank({Plain(1)});
  test::S().bank.options.timeLimit = 600;
  test::S().bank.options.hintsAllowed = 1;
  m.press(key::F1, 1500);
  m.press(key::Esc, 2000);  // help open from 0:01.5 to 0:03.5
  m.press(key::F5, 1000);
  m.press(key::Esc, 60000);  // the hint over a minute
  m.press(key::Enter, 200);  // right, within the same second: "Correct." waits
  EXPECT_FALSE(run());
  EXPECT_TRUE(shows("Correct.")) << dump();
  // Written again after the hint's screen was put back (at 64.5 s), not left
  // at what the screen held when it opened (4.5 s, "Time 9:56").
  EXPECT_EQ(textAt(70, 3, 10), "Time 8:56 ");
}

TEST_F(TestRunTest, TimeLeftSettingOffKeepsTheRowAsItWas) {
  MakeBank({Plain(1)});
  test::S().bank.options.timeLimit = 2;
  test::S().settings.timeLeft = false;
  capture(67, 3, 13);
  m.press(key::Enter, 60000);
  EXPECT_FALSE(run());
  EXPECT_EQ(captured, (std::vector<std::string>{std::string(13, ' ')}));
  EXPECT_EQ(test::S().test.tally.passed, 1);
  EXPECT_EQ(m.notice.view(), "");
}

TEST_F(TestRunTest, ClockRunsOnWhileTheScreenCannotBeShown) {
  MakeBank({Plain(1)});
  test::S().bank.options.timeLimit = 5;
  m.setTime({10, 0, 0, 0});
  long long start = m.nowMs();
  m.hideBetween(start + 1500, start + 61500);  // a minute from the second second on
  static std::vector<std::string> notices;
  notices.clear();
  test::Tk().idle = [] {
    std::string n(machine->notice.view());
    if (!machine->screenShown() && (notices.empty() || notices.back() != n)) notices.push_back(n);
  };
  m.press(key::Enter, 120000);
  run();
  ASSERT_GE(m.toneCount(), 1u);
  EXPECT_EQ(m.toneAt(0).hz, 1500);
  // Up at once when the screen shows again, the deadline long past.
  long long up = m.toneAt(0).atMs - start;
  EXPECT_GE(up, 61500);
  EXPECT_LE(up, 61502);
  // The notice showed the time left as it fell.
  EXPECT_EQ(notices, (std::vector<std::string>{"Time 0:04 ", "Time 0:03 ", "Time 0:02 ", "Time 0:01 ", "Time 0:00 "}));
  EXPECT_EQ(m.notice.view(), "");  // none once the question is over
}

TEST_F(TestRunTest, NoTimeLimitNeverTimesOut) {
  MakeBank({Plain(1)});
  m.press(key::Enter, 30 * 60 * 1000);
  m.press(key::Enter);
  EXPECT_FALSE(run());
  EXPECT_EQ(test::S().test.tally.correct, 1);
  EXPECT_EQ(test::S().test.tally.passed, 0);
}

TEST_F(TestRunTest, HintBudgetIsForTheWholeRun) {
  Q noHint = Plain(2);
  noHint.hint = "    ";
  MakeBank({Plain(1), noHint, Plain(3)});
  test::S().bank.options.hintsAllowed = 2;
  test::S().bank.options.informRightWrong = test::S().bank.options.informCorrectAnswer = false;
  EXPECT_FALSE(run());
  EXPECT_EQ(textAt(37, 3, 13), "Hints: 0/2   ");

  m.clearKeys();
  m.screen().clear();
  m.press(key::F5);
  m.press(key::Esc);
  m.press(key::Enter);
  m.press(key::F5);  // blank hint: a beep, not counted
  m.press(key::Enter);
  m.press(key::F5);
  m.press(key::Esc);
  m.press(key::F5);  // budget spent
  EXPECT_FALSE(run());
  EXPECT_EQ(test::S().test.tally.hintsUsed, 2);
  EXPECT_EQ(textAt(37, 3, 13), "Hints: 2/2   ");
  EXPECT_EQ(tones(), (Tones{{500, 50}, {500, 50}}));

  // The hint window itself.
  m.clearKeys();
  MakeBank({Plain(1)});
  test::S().bank.options.hintsAllowed = 1;
  m.press(key::F5);
  EXPECT_FALSE(run());
  EXPECT_EQ(textAt(11, 7, 6), "Hint 1");
  EXPECT_EQ(textAt(66, 8, 3), "Esc");
  EXPECT_EQ(ch(10, 6), 0xDA);
  EXPECT_EQ(ch(70, 8), 0xD9);
}

TEST_F(TestRunTest, HelpTextOfEachProgram) {
  struct {
    const TestHelpLines* help;
    std::vector<std::string> lines;
  } cases[] = {
      {TakeProgram().testHelp,
       {"Press  F5 for  the hint for the  question,  if", "hints are avaiable. Use F8 to pass the current",
        "question.  F10 Aborts the test and returns you", "to the main screen."}},
      {EditProgram().testHelp,
       {"Press  F5 for  the hint for the  question,  if", "hints are avaiable. Use F8 to pass the current",
        "question.  F10 Abort  the test and returns you", "to the editor."}},
  };
  for (auto& c : cases) {
    test::S().program.testHelp = c.help;
    MakeBank({Plain(1)});
    m.clearKeys();
    m.idleLimitMs = 2000;
    m.press(key::F1);
    EXPECT_FALSE(run());
    EXPECT_EQ(textAt(38, 6, 6), " Help ");
    EXPECT_EQ(textAt(18, 7, 13), "Test Commands");
    EXPECT_EQ(textAt(18, 9, 46), "Use  the Up and  Down arrow  keys to move  the");
    for (int i = 0; i < 4; ++i) EXPECT_EQ(textAt(18, 15 + i, static_cast<int>(c.lines[i].size())), c.lines[i]);
    EXPECT_EQ(textAt(18, 19, 46), std::string(46, ' '));
    EXPECT_EQ(textAt(61, 22, 3), "Esc");
  }
}

TEST_F(TestRunTest, AbortWithShuffledChoicesLeavesTheStoredOrder) {
  Q five = {"Five", {"one", "two", "three", "four", "five"}, "D", ""};
  MakeBank({five, five, five});
  test::S().bank.options.randomizeChoices = true;
  auto stored = StoredEntries();
  int slot = test::S().bank.currentSlot;

  // A whole run first, then an abort on the last question.
  for (int i = 0; i < 3; ++i) {
    m.press(key::Enter);
    m.press(key::Enter);
  }
  m.press(key::Space);
  EXPECT_TRUE(run());
  EXPECT_EQ(StoredEntries(), stored);

  m.screen().clear();
  std::string blank = dump();
  m.clearTones();
  for (int i = 0; i < 2; ++i) {
    m.press(key::Enter);
    m.press(key::Enter);
  }
  m.press(key::F10);
  m.press(CharKey('Y'));
  m.press(key::Esc);  // closes "Test aborted."
  EXPECT_TRUE(run());
  EXPECT_EQ(StoredEntries(), stored);
  EXPECT_EQ(test::S().test.tally.answered, 2);
  EXPECT_DOUBLE_EQ(test::S().test.tally.percentage, 0);
  EXPECT_EQ(tones().back(), (std::pair<int, int>{500, 50}));
  EXPECT_EQ(dump(), blank);  // no results window, screen back
  EXPECT_EQ(test::S().bank.currentSlot, slot);
  EXPECT_EQ(test::S().bank.choiceLines[0].view(), "one");
}

TEST_F(TestRunTest, ShuffledChoicesStillScoreTheRightOne) {
  Q q = {"Which?", {"no", "no", "", "yes", "no"}, "D", ""};
  std::set<int> rowsOfYes;
  for (int i = 0; i < 12; ++i) {
    MakeBank({q});
    test::S().bank.options.randomizeChoices = true;
    m.clearKeys();
    m.press(key::Enter);  // the first shown choice
    EXPECT_FALSE(run());
    size_t at = dump().find("Wrong, the correct answer is ");
    if (textAt(5, 10, 3) == "yes") {
      EXPECT_TRUE(shows("Correct.")) << dump();
      rowsOfYes.insert(10);
    } else {
      ASSERT_NE(at, std::string::npos) << dump();
      char letter = dump()[at + 29];
      int row = 10 + 3 * (letter - 'A');
      EXPECT_EQ(textAt(5, row, 3), "yes") << letter << "\n" << dump();
      rowsOfYes.insert(row);
    }
  }
  // The three places that take part hold "yes" now and then; place five
  // (shown fourth) keeps its "no".
  EXPECT_GT(rowsOfYes.size(), 1u);
  EXPECT_EQ(rowsOfYes.count(19), 0u);
}

TEST_F(TestRunTest, RandomOrderAsksEveryQuestionOnce) {
  std::vector<Q> qs;
  for (int i = 1; i <= 10; ++i) qs.push_back(Plain(i));
  MakeBank(qs);
  test::S().bank.options.randomizeQuestions = true;
  test::S().bank.options.informRightWrong = test::S().bank.options.informCorrectAnswer = false;
  capture(2, 4, 12);
  for (int i = 0; i < 10; ++i) m.press(key::Enter);
  EXPECT_FALSE(run());
  const std::vector<std::string>& seen = captured;
  std::set<std::string> distinct(seen.begin(), seen.end());
  EXPECT_EQ(seen.size(), 10u);
  EXPECT_EQ(distinct.size(), 10u);
  std::vector<std::string> inOrder;
  for (int i = 1; i <= 10; ++i) inOrder.push_back(("Question " + std::to_string(i) + "   ").substr(0, 12));
  EXPECT_NE(seen, inOrder);
  EXPECT_EQ(textAt(2, 3, 16), "Question 10/10  ");
  EXPECT_FALSE(test::SlotHoldsScreen(3));
}

TEST_F(TestRunTest, VerificationReportsFaultsAndStopsAfterEsc) {
  Q twoFaults = {"", {"only", "", "", "", ""}, "A", ""};
  Q invalid = {"Text", {"a", "b", "", "", ""}, "b", ""};
  MakeBank({Plain(1), twoFaults, invalid, Plain(4)});
  m.press(key::Esc);  // at question 2's first fault
  EXPECT_FALSE(command());
  EXPECT_EQ(textAt(22, 13, 34), "Error: Only one choice            ");
  EXPECT_EQ(textAt(22, 10, 15), "Question: 2/4  ");
  EXPECT_EQ(textAt(30, 8, 20), " Verifing Questions ");
  EXPECT_EQ(textAt(26, 16, 29), " Press any key, ESC to Abort ");

  MakeBank({Plain(1), twoFaults, invalid, Plain(4)});
  capture(22, 13, 34);
  m.clearKeys();
  m.press(key::Esc);
  m.press(key::Enter);
  EXPECT_TRUE(command());  // question 3 is not checked and nothing runs
  EXPECT_EQ(captured, (std::vector<std::string>{"Error: Blank Question             ",
                                                "Error: Only one choice            "}));
  EXPECT_FALSE(test::S().bank.verified);
  EXPECT_FALSE(test::SlotHoldsScreen(6));
  EXPECT_FALSE(test::SlotHoldsScreen(2));
  EXPECT_EQ(test::S().bank.currentNumber, 1);
}

TEST_F(TestRunTest, RunTestOnTheEmptyBankReportsItAndRunsNothing) {
  test::ResetBankAndSetup();
  m.screen().clear();
  WriteAt(1, 1, 7, 0, "main screen");
  std::string before = dump();
  capture(22, 13, 34);
  m.press(key::Enter);
  m.press(key::Enter);
  EXPECT_TRUE(command());
  EXPECT_EQ(captured, (std::vector<std::string>{"Error: Blank Question             ",
                                                "Error: No Choices                 "}));
  EXPECT_FALSE(test::S().bank.verified);
  EXPECT_EQ(dump(), before);
  EXPECT_EQ(m.toneCount(), 0u);
}

TEST_F(TestRunTest, CleanBankIsVerifiedOnceThenRunsAtOnce) {
  for (bool edit : {false, true}) {
    // The authoring program waits on a clean result and keeps no results.
    test::S().program.waitAfterCleanVerify = edit;
    test::S().program.keepResults = !edit;
    MakeBank({Plain(1)});
    m.clearKeys();
    if (edit) {
      EXPECT_FALSE(command());  // quizedit waits on the clean result
      EXPECT_EQ(textAt(22, 13, 18), "No Errors Detected");
      EXPECT_EQ(textAt(33, 16, 15), " Press any key ");
      m.press(key::Space);
    }
    m.press(key::Enter);
    m.press(key::Enter);
    m.press(key::Space);
    EXPECT_TRUE(command());
    EXPECT_TRUE(test::S().bank.verified);
    EXPECT_EQ(test::S().test.tally.correct, 1);
    // Run again: no verification, although the bank has a fault now.
    test::S().bank.current().questionLines[0] = "";
    m.press(key::Enter);
    m.press(key::Enter);
    m.press(key::Space);
    EXPECT_TRUE(command());
    EXPECT_EQ(test::S().test.tally.answered, 1);
    EXPECT_EQ(test::S().test.kept.available, !edit);
    test::S().test.kept.available = false;
  }
}

TEST_F(TestRunTest, AbortAsksFirst) {
  struct Case {
    KeyWord answer;
    bool aborted;
  } cases[] = {
      {CharKey('Y'), true}, {CharKey('y'), true}, {CharKey('N'), false}, {CharKey('n'), false}, {key::Esc, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    MakeBank({Plain(1)});
    test::S().bank.options.timeLimit = 30;
    m.clearKeys();
    m.clearTones();
    capture(51, 21, 25);
    for (KeyWord k : {key::Down, key::F10, c.answer}) m.press(k);
    if (c.aborted) {
      m.press(key::Esc);  // closes "Test aborted."
      EXPECT_TRUE(run());
      EXPECT_TRUE(test::S().test.run.aborted);
      EXPECT_EQ(tones(), (Tones{{500, 50}}));
      EXPECT_EQ(test::S().test.tally.answered, 0);
      continue;
    }
    // Back at the question: the screen as it was, the highlight on B.
    std::string question = dump();
    EXPECT_FALSE(run());
    EXPECT_NE(std::find(captured.begin(), captured.end(), " Abort the test  (Y/N) ? "), captured.end());
    EXPECT_FALSE(shows("Confirm")) << dump();
    EXPECT_EQ(textAt(65, 3, 1), "B");
    EXPECT_EQ(ch(1, 12), 0xC9);
    EXPECT_EQ(m.screen().cursorCol, 66);
    EXPECT_EQ(m.screen().cursorRow, 3);
    EXPECT_TRUE(tones().empty());
    EXPECT_FALSE(test::S().test.run.aborted);
    // And the answer still counts.
    MakeBank({Plain(1)});
    for (KeyWord k : {key::Down, key::F10, c.answer, key::Enter, key::Enter}) m.press(k);
    EXPECT_FALSE(run());
    EXPECT_EQ(test::S().test.tally.wrong, 1);
    EXPECT_TRUE(shows("Test Results"));
  }
}

TEST_F(TestRunTest, TimeRunningOutUnderTheAbortQuestionPassesTheQuestion) {
  MakeBank({Plain(1)});
  test::S().bank.options.timeLimit = 30;
  long long start = m.nowMs();
  capture(51, 21, 25);
  m.press(key::F10, 1000);
  m.press(key::Enter, 60000);  // long after the deadline: closes the pass notice
  EXPECT_FALSE(run());
  EXPECT_NE(std::find(captured.begin(), captured.end(), " Abort the test  (Y/N) ? "), captured.end());
  EXPECT_TRUE(shows("Test Results")) << dump();
  EXPECT_EQ(test::S().test.tally.passed, 1);
  EXPECT_FALSE(test::S().test.run.aborted);
  ASSERT_EQ(tones(), (Tones{{1500, 100}}));
  EXPECT_GE(m.toneAt(0).atMs - start, 30000);
  EXPECT_LE(m.toneAt(0).atMs - start, 30002);
}

}  // namespace
}  // namespace qz
