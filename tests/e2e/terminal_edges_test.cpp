// The programs at the edges of their terminal: too small to show the screen, not a
// terminal at all, standard descriptors closed, and a timed question that must
// still end on time after the shuffle notice.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>

#include <csignal>
#include <string>

#include "tests/support/fixture.h"
#include "tests/support/pty.h"
#include "tests/support/samples.h"
#include "ui/frame.h"

namespace qz::test {
namespace {

class TerminalEdges : public ::testing::Test {
 protected:
  PtyOptions options(int cols = 80, int rows = 25) const {
    PtyOptions o;
    o.dir = dir_.path();
    o.cols = cols;
    o.rows = rows;
    return o;
  }
  // From the start to the first question of T.QZL.
  static void StartTest(PtySession& s) {
    ASSERT_TRUE(PastMissingConfigAndAbout(s)) << s.dump();
    ASSERT_TRUE(StartFirstTest(s)) << s.dump();
  }
  TempDir dir_;
};

TEST_F(TerminalEdges, TooSmallAtStartNamesAKeyThatEndsTheProgramCleanly) {
  PtySession s(options(80, 23));
  ASSERT_TRUE(s.waitForText("too small")) << s.dump();
  EXPECT_TRUE(s.contains("Ctrl-Q")) << s.dump();
  s.send("\x1b");  // every other key is dropped
  s.send("q");
  ASSERT_TRUE(s.waitQuiet(200));
  EXPECT_FALSE(s.exited());
  EXPECT_TRUE(s.contains("too small"));
  s.send("\x11");
  EXPECT_TRUE(ExitedWith(s.waitExit(), 0));
  EXPECT_FALSE(s.altScreen());
  EXPECT_TRUE(s.cursorVisible());
  EXPECT_TRUE(s.localModes() & ICANON);
  EXPECT_TRUE(s.localModes() & ECHO);
  std::string out(s.output());
  EXPECT_GT(out.rfind(std::string(BannerText().view())), out.rfind("\x1b[?1049l"));
}

TEST_F(TerminalEdges, TimedQuestionEndsOnTimeAfterTheShuffleNoticeWasShown) {
  dir_.write("T.QZL", TimedQuestionFileBytes(2, true));
  PtySession s(options());
  StartTest(s);
  long long shown = NowMs();
  EXPECT_NE(std::string(s.output()).find("Randomizing"), std::string::npos);
  ASSERT_TRUE(s.waitForText("Pass,", 6000)) << s.dump();
  long long took = NowMs() - shown;
  // Up as the second two seconds on begins: one to two seconds after the
  // question came up, less the time the screen took to arrive here.
  EXPECT_GT(took, 500);
  EXPECT_LT(took, 3500);
}

TEST_F(TerminalEdges, WithoutATerminalEndsAtOnceWithOneLine) {
  struct Case {
    const char* redirect;
    const char* said;  // after the program's name, on standard error; "" when it is closed too
  } cases[] = {
      {">out.txt", ": standard output is not a terminal.\r\n"},
      {"<&-", ": standard input is not a terminal.\r\n"},
      {"<&- >&- 2>&-", ""},
  };
  for (const char* program : {"quiztake", "quizedit"}) {
    for (const Case& c : cases) {
      PtyOptions o = options();
      o.program = "/bin/sh";
      o.args = {"-c", std::string("exec " QZ_BUILD_DIR "/") + program + " " + c.redirect};
      PtySession s(o);
      int status = s.waitExit();
      ASSERT_TRUE(WIFEXITED(status)) << program << " " << c.redirect;
      EXPECT_NE(WEXITSTATUS(status), 0) << program << " " << c.redirect;
      EXPECT_EQ(s.output(), *c.said ? std::string(program) + c.said : "") << program << " " << c.redirect;
    }
    EXPECT_EQ(dir_.read("out.txt"), "") << program;
  }
}

TEST_F(TerminalEdges, TerminalWithoutCursorAddressingIsRefused) {
  for (const char* program : {"quiztake", "quizedit"}) {
    PtyOptions o = options();
    o.program = std::string(QZ_BUILD_DIR "/") + program;
    o.term = "dumb";
    PtySession s(o);
    int status = s.waitExit();
    ASSERT_TRUE(WIFEXITED(status)) << program;
    EXPECT_NE(WEXITSTATUS(status), 0) << program;
    std::string out(s.output());
    EXPECT_NE(out.find(std::string(program) + ": the terminal (TERM) cannot place the cursor."), std::string::npos) << out;
    EXPECT_EQ(out.find('\x1b'), std::string::npos) << program;
  }
}

// Ctrl-L after something else wrote over the terminal: the whole screen comes
// back as it was, and no window takes it as a key.
void ExpectRepaint(PtySession& s) {
  ASSERT_TRUE(s.waitQuiet());
  std::string before = s.dump();
  s.scribble("\x1b[0m\x1b[2J\x1b[12;30Hsomething else\x1b[?25h");
  ASSERT_NE(s.dump(), before);
  s.send("\x0c");
  EXPECT_TRUE(s.waitFor([&] { return s.dump() == before; })) << s.dump();
}

TEST_F(TerminalEdges, CtrlLRepaintsTheTestWindowAndTheEditor) {
  dir_.write("T.QZL", QuestionFileBytes(1));
  {
    PtySession s(options());
    StartTest(s);
    ExpectRepaint(s);
    s.send("\r");  // the question still waits for its answer
    EXPECT_TRUE(s.waitForText("Correct.")) << s.dump();
  }
  PtyOptions o = options();
  o.program = QZ_BUILD_DIR "/quizedit";
  o.args = {"T.QZL"};
  PtySession e(o);
  ASSERT_TRUE(PastMissingConfigAndAbout(e)) << e.dump();
  ASSERT_TRUE(e.waitForText("T.QZL")) << e.dump();
  ASSERT_TRUE(e.waitQuiet());
  e.send("e\r");
  ASSERT_TRUE(e.waitFor([&] { return e.cursorRow() == 4; })) << e.dump();
  e.send("\x1b[4~ab");  // End, then two letters
  ASSERT_TRUE(e.waitForText("Question 1ab")) << e.dump();
  ExpectRepaint(e);
  e.send("c");
  EXPECT_TRUE(e.waitForText("Question 1abc")) << e.dump();
  EXPECT_TRUE(e.cursorVisible());
}

}  // namespace
}  // namespace qz::test
