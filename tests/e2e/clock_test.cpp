// A timed question in a pseudo-terminal on the real clock: the time left as it
// falls, a clock that runs on while the screen cannot be shown or the program
// is stopped, and Ctrl-Z with and without a shell that can bring it back.
#include <gtest/gtest.h>
#include <termios.h>

#include <csignal>
#include <string>
#include <vector>

#include "tests/support/fixture.h"
#include "tests/support/pty.h"
#include "tests/support/samples.h"
#include "ui/frame.h"

namespace qz::test {
namespace {

class Clock : public ::testing::Test {
 protected:
  PtyOptions options() const {
    PtyOptions o;
    o.dir = dir_.path();
    // No sound device: the refusal tone is the terminal's bell.
    o.env = {{"HOME", dir_.path()}, {"XDG_CONFIG_HOME", dir_.path()}, {"QUIZLANTERN_CONF", dir_.file("settings.conf")}};
    return o;
  }
  // bash, its prompt "shell$ ", with the folder and environment of options().
  PtyOptions shellOptions() const {
    PtyOptions o = options();
    o.program = "/bin/bash";
    o.args = {"--norc", "--noprofile", "-i"};
    o.env.push_back({"PS1", "shell$ "});
    return o;
  }
  void SetUp() override {
    dir_.write(".asoundrc", "pcm.!default { type nosuchplugin }\n");
    dir_.write("settings.conf", "");
  }

  // From the main screen to the first question of T.QZL.
  static void StartTest(PtySession& s) {
    ASSERT_TRUE(StartFirstTest(s)) << s.dump();
  }
  static void ToMainScreen(PtySession& s) {
    ASSERT_TRUE(PastMissingConfigAndAbout(s)) << s.dump();
    ASSERT_TRUE(s.waitForText("File: NONAME.QZL")) << s.dump();
  }
  TempDir dir_;
};

TEST_F(Clock, TimeLeftFallsSecondBySecondAndTheQuestionEndsOnItsDeadline) {
  dir_.write("T.QZL", TimedQuestionFileBytes(3, false));
  PtySession s(options());
  ToMainScreen(s);
  StartTest(s);
  std::vector<std::string> seen;
  long long first = 0;
  bool passed = s.waitFor(
      [&] {
        std::string t = s.textAt(70, 3, 10);
        if (seen.empty() || seen.back() != t) {
          seen.push_back(t);
          if (seen.size() == 1) first = NowMs();
        }
        return s.contains("Pass,");
      },
      6000);
  ASSERT_TRUE(passed) << s.dump();
  long long took = NowMs() - first;
  EXPECT_EQ(seen, (std::vector<std::string>{"Time 0:03 ", "Time 0:02 ", "Time 0:01 ", "Time 0:00 "})) << s.dump();
  EXPECT_GT(took, 2500);
  EXPECT_LT(took, 4500);
}

TEST_F(Clock, ShrunkWindowDoesNotStopTheClock) {
  dir_.write("T.QZL", TimedQuestionFileBytes(3, false));
  PtySession s(options());
  ToMainScreen(s);
  StartTest(s);
  s.resize(60, 20);
  ASSERT_TRUE(s.waitForText("too small")) << s.dump();
  ASSERT_TRUE(s.waitFor([&] { return s.row(5).rfind("Time 0:0", 0) == 0; })) << s.dump();
  // Longer than the whole limit: the notice counts down to 0:00.
  ASSERT_TRUE(s.waitFor([&] { return s.row(5).rfind("Time 0:00", 0) == 0; }, 4500)) << s.dump();
  EXPECT_FALSE(s.contains("Pass,"));
  long long back = NowMs();
  s.resize(80, 25);
  // The deadline passed meanwhile: up as soon as the screen shows.
  ASSERT_TRUE(s.waitForText("Pass,", 2500)) << s.dump();
  EXPECT_LT(NowMs() - back, 2000);  // not the seconds it had left when it hid
  EXPECT_EQ(s.textAt(70, 3, 10), "Time 0:00 ");
}

TEST_F(Clock, StoppedProgramDoesNotStopTheClock) {
  dir_.write("T.QZL", TimedQuestionFileBytes(4, false));
  PtySession s(options());
  ToMainScreen(s);
  StartTest(s);
  ASSERT_TRUE(s.waitForText("Time 0:03")) << s.dump();
  s.signal(SIGTSTP);
  ASSERT_TRUE(s.waitStopped()) << s.dump();
  EXPECT_FALSE(s.altScreen());
  s.waitFor([] { return false; }, 4500);
  long long back = NowMs();
  s.signal(SIGCONT);
  ASSERT_TRUE(s.waitForText("Pass,", 2500)) << s.dump();
  EXPECT_LT(NowMs() - back, 2000);
  EXPECT_TRUE(s.altScreen());
}

// Started straight in the terminal (no job-control shell above it), Ctrl-Z
// could stop the program for ever: it refuses with the tone instead.
TEST_F(Clock, CtrlZWithoutAShellToComeBackToRefuses) {
  PtySession s(options());
  ToMainScreen(s);
  ASSERT_TRUE(s.waitQuiet(200));
  int bells = s.bells();
  s.send("\x1a");
  ASSERT_TRUE(s.waitFor([&] { return s.bells() == bells + 1; })) << s.dump();
  EXPECT_TRUE(s.altScreen());
  EXPECT_FALSE(s.waitStopped(300));
  s.send("\r");
  ASSERT_TRUE(s.waitForText("Quit")) << s.dump();
}

// Under an interactive shell Ctrl-Z stops the program from wherever it is,
// the terminal given back; fg takes it up again and draws it whole.  With
// suspend = no it is only a key.
TEST_F(Clock, CtrlZUnderAShellStopsAndFgRedraws) {
  for (bool allowed : {true, false}) {
    SCOPED_TRACE(allowed);
    dir_.write("settings.conf", allowed ? "" : "suspend = no\n");
    PtySession s(shellOptions());
    ASSERT_TRUE(s.waitForText("shell$")) << s.dump();
    s.send(std::string(QZ_BUILD_DIR "/quiztake\r"));
    ToMainScreen(s);
    s.send("\r");  // the File pull-down open
    ASSERT_TRUE(s.waitForText("Quit")) << s.dump();
    ASSERT_TRUE(s.waitQuiet(200));
    int bells = s.bells();
    s.send("\x1a");
    if (!allowed) {
      ASSERT_TRUE(s.waitQuiet(300));
      EXPECT_TRUE(s.altScreen());
      EXPECT_EQ(s.bells(), bells);
      EXPECT_TRUE(s.contains("Quit"));
      s.send("qY");
      ASSERT_TRUE(s.waitFor([&] { return !s.altScreen(); })) << s.dump();
      continue;
    }
    ASSERT_TRUE(s.waitForText("Stopped")) << s.dump();
    // Given back as it was (the shell's line editing sets its own modes).
    EXPECT_FALSE(s.altScreen());
    EXPECT_TRUE(s.cursorVisible());
    s.send("fg\r");
    ASSERT_TRUE(s.waitFor([&] { return s.altScreen() && s.contains("Quit") && s.contains("File: NONAME.QZL"); }))
        << s.dump();
    EXPECT_FALSE(s.localModes() & ICANON);
    s.send("qY");
    ASSERT_TRUE(s.waitFor([&] { return !s.altScreen() && s.contains("shell$"); })) << s.dump();
  }
}

// quizedit stopped in the middle of a line being typed: after fg the line
// is there as it was, the cursor behind it.
TEST_F(Clock, CtrlZInTheEditorKeepsTheWorkBeingTyped) {
  WriteDefaultConfig(dir_.file("QUIZLANT.CFG"));
  PtySession s(shellOptions());
  ASSERT_TRUE(s.waitForText("shell$")) << s.dump();
  s.send(std::string(QZ_BUILD_DIR "/quizedit\r"));
  ASSERT_TRUE(s.waitForText(std::string(AboutLine(1).view()))) << s.dump();
  s.send(" ");
  ASSERT_TRUE(s.waitForText("NONAME.QZL")) << s.dump();
  s.send("e\r");
  ASSERT_TRUE(s.waitFor([&] { return s.cursorRow() == 4; })) << s.dump();
  s.send("Half typed");
  ASSERT_TRUE(s.waitForText("Half typed")) << s.dump();
  ASSERT_TRUE(s.waitQuiet(100));
  int col = s.cursorCol(), row = s.cursorRow();
  s.send("\x1a");
  ASSERT_TRUE(s.waitForText("Stopped")) << s.dump();
  EXPECT_FALSE(s.altScreen());
  s.send("fg\r");
  ASSERT_TRUE(s.waitFor([&] { return s.altScreen() && s.contains("Half typed"); })) << s.dump();
  ASSERT_TRUE(s.waitQuiet(100));
  EXPECT_EQ(s.cursorCol(), col);
  EXPECT_EQ(s.cursorRow(), row);
  s.send("!");
  EXPECT_TRUE(s.waitForText("Half typed!")) << s.dump();
}

}  // namespace
}  // namespace qz::test
