// The mouse in a pseudo-terminal: SGR reports as a terminal sends them, each
// doing what its key does; the reporting modes on while the screen is up and
// off on every way out; and the cursor on the focus with --screen-reader.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <string>
#include <vector>

#include "tests/support/fixture.h"
#include "tests/support/pty.h"
#include "tests/support/samples.h"

namespace qz::test {
namespace {

constexpr std::string_view kMouseOn = "\x1b[?1000h\x1b[?1006h";
constexpr std::string_view kMouseOff = "\x1b[?1006l\x1b[?1000l";

// A press and its release at a terminal cell; the wheel sends presses only.
std::string Click(int col, int row) {
  std::string at = std::to_string(col) + ";" + std::to_string(row);
  return "\x1b[<0;" + at + "M\x1b[<0;" + at + "m";
}
std::string Wheel(bool down, int col, int row) {
  return std::string("\x1b[<") + (down ? "65;" : "64;") + std::to_string(col) + ";" + std::to_string(row) + "M";
}

const std::string kRight = "\x1b[C", kDown = "\x1b[B", kF1 = "\x1bOP", kF5 = "\x1b[15~", kF8 = "\x1b[19~",
                  kF10 = "\x1b[21~";

// One step of getting somewhere: bytes, then a text to wait for (or quiet).
struct Step {
  std::string bytes;
  std::string until;
};

// What the mouse does: at a fixed cell, or at `offset` columns into the
// first place `text` shows.
struct Mouse {
  int col = 0, row = 0;
  std::string_view text;  // a literal; a string here draws a false warning of GCC 12 at -O2
  int offset = 0;
  int clicks = 1;
  int wheel = 0;  // 1 down, -1 up
};
class MouseE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteDefaultConfig(dir_.file("quizlant.cfg"));
    dir_.write("QUIZ.QZL", QuestionFileBytes(3));
    dir_.write("OTHER.QZL", QuestionFileBytes(5));
    dir_.write("ZBAD.QZL", "not a question file");
    ASSERT_EQ(mkdir(config_.file("quizlantern").c_str(), 0755), 0);
  }
  PtyOptions options(std::string settings = "", int rows = 25) const {
    config_.write("quizlantern/quizlantern.conf", settings);
    PtyOptions o;
    o.dir = dir_.path();
    o.rows = rows;
    o.env = {{"XDG_CONFIG_HOME", config_.path()}, {"QUIZLANTERN_CONF", ""}};
    return o;
  }
  static bool Go(PtySession& s, const std::vector<Step>& steps, const char* first = "File: NONAME.QZL") {
    s.send(" ");  // ends the about panel's typing at once, then the panel
    if (!s.waitForText(first)) return false;
    for (const Step& st : steps) {
      s.send(st.bytes);
      if (st.until.empty() ? !s.waitQuiet() : !s.waitForText(st.until)) return false;
    }
    return s.waitQuiet();
  }
  // Where `text` stands on the screen: column and row, or 0, 0.
  static std::pair<int, int> Find(const PtySession& s, std::string_view text) {
    for (int r = 1; r <= s.rows(); ++r)
      for (int c = 1; c + static_cast<int>(text.size()) - 1 <= s.cols(); ++c)
        if (s.textAt(c, r, static_cast<int>(text.size())) == text) return {c, r};
    return {0, 0};
  }
  static std::string Bytes(const PtySession& s, const Mouse& m) {
    auto [col, row] = m.text.empty() ? std::pair{m.col, m.row} : Find(s, m.text);
    if (!m.text.empty()) col += m.offset;
    if (m.wheel != 0) return Wheel(m.wheel > 0, col, row);
    std::string b;
    for (int i = 0; i < m.clicks; ++i) b += Click(col, row);
    return b;
  }
  // The screen and cursor after the steps and then the mouse or the keys.
  // quizedit starts on QUIZ.QZL.
  std::string After(const std::vector<Step>& steps, const Mouse* mouse, const std::string& keys, int rows = 25,
                    bool editor = false) {
    PtyOptions o = options("", rows);
    if (editor) {
      o.program = QZ_BUILD_DIR "/quizedit";
      o.args = {"QUIZ.QZL"};
    }
    PtySession s(o);
    if (!Go(s, steps, editor ? "Question 1/3" : "File: NONAME.QZL")) {
      ADD_FAILURE() << "did not get there:\n" << s.dump();
      return "";
    }
    s.send(mouse ? Bytes(s, *mouse) : keys);
    s.waitQuiet(150);
    return s.dump() + "cursor " + std::to_string(s.cursorCol()) + "," + std::to_string(s.cursorRow()) +
           (s.cursorVisible() ? " shown" : " hidden") + ", bells " + std::to_string(s.bells());
  }
  TempDir dir_, config_;
};

const std::vector<Step> kEditor = {{"e", ""}, {"\r", ""}};  // into the editor, on question line 1
const std::vector<Step> kOpenFile = {{"\r", "Change dir"}};
const std::vector<Step> kPicker = {{"\r", "Change dir"}, {"\r", "Enter File Name"}, {"\r", "QUIZ.QZL"}};
const std::vector<Step> kTestRun = {{"\r", "Change dir"}, {"\r", "Enter File Name"}, {"\r", "QUIZ.QZL"},
                                    {kRight + "\r", "3 Question(s) Loaded"}, {kRight, ""}, {"\r", "Question 1"}};

// Every place a click acts, against the keys it stands for: the same cells,
// cursor and bells afterwards.
struct Row {
  const char* name;
  std::vector<Step> from;
  Mouse mouse;
  std::string keys;
  int rows = 25;
  bool editor = false;
};

std::vector<Step> With(std::vector<Step> v, std::vector<Step> more) {
  v.insert(v.end(), more.begin(), more.end());
  return v;
}

const Row kRows[] = {
    {"MainPickOpensItsPullDown", {}, {.text = "Printing", .offset = 2}, "P"},
    {"MainPickWhileAnotherIsOpen", kOpenFile, {.text = "Setup"}, kRight + kRight + kRight},
    {"PullDownLine", kOpenFile, {.text = "Load", .offset = 1}, "L"},
    {"OutsideThePullDownAsEsc", kOpenFile, {.col = 60, .row = 15}, "\x1b"},
    {"MenuBarPastThePicksAsEsc", kOpenFile, {.col = 78, .row = 1}, "\x1b"},
    {"PickerNameSelects", kPicker, {.text = "QUIZ.QZL", .offset = 3}, kRight},
    {"PickerSecondClickOpens", kPicker, {.text = "QUIZ.QZL", .clicks = 2}, kRight + "\r"},
    {"PickerWheel", kPicker, {.text = "QUIZ.QZL", .wheel = 1}, kDown},
    {"QuestionBoxN", With(kOpenFile, {{"Q", "Exit to DOS"}}), {.text = "(Y/N)", .offset = 3}, "n"},
    {"QuestionBoxPastItsN", With(kOpenFile, {{"Q", "Exit to DOS"}}), {.text = "(Y/N)", .offset = 4}, ""},
    {"ErrorBoxEsc",
     With(kOpenFile, {{"L", "Enter File Name"}, {"\r", "ZBAD.QZL"}, {"\x1b[F\r", "ESC"}}),
     {.text = "ESC", .offset = 2},
     "\x1b"},
    {"NoticeBoxReturn", With(kTestRun, {{kF8, "RETURN"}}), {.text = "RETURN"}, "\r"},
    {"ChoiceMovesTheHighlight", kTestRun, {.col = 40, .row = 13}, kDown},
    {"ChoiceClickedTwiceAnswers", kTestRun, {.col = 79, .row = 14, .clicks = 2}, kDown + "\r"},
    {"BetweenChoicesNothing", kTestRun, {.col = 40, .row = 12}, ""},
    {"AbortQuestionY", With(kTestRun, {{kF10, "Abort the test"}}), {.text = "(Y/N)", .offset = 1}, "y"},
    {"KeyBarF1", kTestRun, {.col = 2, .row = 25}, kF1},
    {"KeyBarF5", kTestRun, {.col = 17, .row = 25}, kF5},
    {"KeyBarF8", kTestRun, {.col = 20, .row = 25}, kF8},
    {"KeyBarF10", kTestRun, {.col = 42, .row = 25}, kF10},
    {"KeyBarBetweenF8AndF10Nothing", kTestRun, {.col = 27, .row = 25}, ""},
    {"KeyBarF8At80x24OnRow24", kTestRun, {.col = 22, .row = 24}, kF8, 24},
    {"FormFieldClickedColumn", kEditor, {.text = "Right 1", .offset = 3}, kDown + kDown + kDown + kDown + kDown + "\x1b[H" + kRight + kRight + kRight, 25, true},
    {"FormFieldPastItsText", kEditor, {.text = "Wrong 1", .offset = 30}, kDown + kDown + kDown + kDown + kDown + kDown + kDown, 25, true},
    {"FormWheelDownAsCtrlRight", kEditor, {.col = 40, .row = 10, .wheel = 1}, "\x1b[1;5C", 25, true},
    {"FormWheelUpAsCtrlLeft", With(kEditor, {{"\x1b[1;5C", "Question 2"}}), {.col = 40, .row = 10, .wheel = -1}, "\x1b[1;5D", 25, true},
};

class MouseClickE2E : public MouseE2E, public ::testing::WithParamInterface<int> {};

TEST_P(MouseClickE2E, DoesWhatItsKeyDoes) {
  const Row& r = kRows[GetParam()];
  std::string byMouse = After(r.from, &r.mouse, "", r.rows, r.editor);
  std::string byKeys = After(r.from, nullptr, r.keys, r.rows, r.editor);
  EXPECT_TRUE(byMouse == byKeys) << "by the mouse:\n" << byMouse << "\nby the keys:\n" << byKeys;
}

INSTANTIATE_TEST_SUITE_P(Places, MouseClickE2E, ::testing::Range(0, static_cast<int>(std::size(kRows))),
                         [](const ::testing::TestParamInfo<int>& i) { return std::string(kRows[i.param].name); });

std::size_t Count(std::string_view out, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = out.find(what); at != std::string_view::npos; at = out.find(what, at + 1)) ++n;
  return n;
}

// The reports are asked for with the screen and switched off on every way
// out: each "on" has its "off" after it.
TEST_F(MouseE2E, ModesOffOnEveryWayOutAndOnAgainAfterAStop) {
  struct Way {
    const char* name;
    int sig;  // 0: quit from the menu
  };
  for (Way w : {Way{"quit", 0}, Way{"hang-up", SIGHUP}, Way{"SIGTERM", SIGTERM}, Way{"fatal signal", SIGQUIT}}) {
    PtySession s(options());
    ASSERT_TRUE(Go(s, {})) << w.name << s.dump();
    ASSERT_EQ(Count(s.output(), kMouseOn), 1u) << w.name;
    if (w.sig == 0) {
      s.send("\rQ");
      ASSERT_TRUE(s.waitForText("Exit to DOS")) << s.dump();
      s.send("y");
    } else {
      s.signal(w.sig);
    }
    ASSERT_NE(s.waitExit(), -1) << w.name;
    std::string_view out = s.output();
    EXPECT_EQ(Count(out, kMouseOff), 1u) << w.name;
    EXPECT_GT(out.rfind(kMouseOff), out.rfind(kMouseOn)) << w.name;
  }
  PtySession s(options());
  ASSERT_TRUE(Go(s, {})) << s.dump();
  s.signal(SIGTSTP);
  ASSERT_TRUE(s.waitStopped());
  EXPECT_EQ(Count(s.output(), kMouseOff), 1u);
  EXPECT_GT(s.output().rfind(kMouseOff), s.output().rfind(kMouseOn));
  s.signal(SIGCONT);
  EXPECT_TRUE(s.waitFor([&] { return Count(s.output(), kMouseOn) == 2; })) << "on again after the stop";
}

TEST_F(MouseE2E, SettingMouseNoNeverAsksForReports) {
  PtySession s(options("mouse = no\n"));
  ASSERT_TRUE(Go(s, {})) << s.dump();
  EXPECT_EQ(s.output().find("\x1b[?1000h"), std::string_view::npos);
  EXPECT_EQ(s.output().find(kMouseOff), std::string_view::npos);
}

// With --screen-reader the cursor stands on the first letter of what has the
// focus after every arrow key: menu picks and lines, the picker's names, the
// test run's choice labels.
TEST_F(MouseE2E, ScreenReaderCursorFollowsTheFocus) {
  PtyOptions o = options();
  o.args = {"--screen-reader"};
  PtySession s(o);
  ASSERT_TRUE(Go(s, {})) << s.dump();
  auto at = [&](const std::string& text) {
    auto [col, row] = Find(s, text);
    return s.cursorVisible() && col > 0 && s.cursorCol() == col && s.cursorRow() == row;
  };
  auto press = [&](const std::string& key, const std::string& focus) {
    s.send(key);
    EXPECT_TRUE(s.waitFor([&] { return at(focus); }, 2000))
        << "after " << key.substr(1) << " the cursor is at " << s.cursorCol() << "," << s.cursorRow() << ", not on "
        << focus << "\n" << s.dump();
  };
  const std::string kLeft = "\x1b[D", kUp = "\x1b[A";
  EXPECT_TRUE(at("File"));
  for (const char* pick : {"Run Test", "Printing", "Setup", "File"}) press(kRight, pick);
  press("\r", "Load");
  for (const char* line : {"Directory", "Change dir", "Quit", "Load"}) press(kDown, line);
  s.send("\r");
  ASSERT_TRUE(s.waitForText("Enter File Name")) << s.dump();
  s.send("\r");
  ASSERT_TRUE(s.waitForText("QUIZ.QZL")) << s.dump();
  EXPECT_TRUE(at("OTHER.QZL"));
  press(kRight, "QUIZ.QZL");
  press(kRight, "ZBAD.QZL");
  press(kLeft, "QUIZ.QZL");
  s.send("\r");
  ASSERT_TRUE(s.waitForText("3 Question(s) Loaded")) << s.dump();
  s.send(kRight);
  ASSERT_TRUE(s.waitQuiet());
  press("\r", "A. Right 1");
  press(kDown, "B. Wrong 1");
  press(kDown, "A. Right 1");
  press(kUp, "B. Wrong 1");
}

}  // namespace
}  // namespace qz::test
