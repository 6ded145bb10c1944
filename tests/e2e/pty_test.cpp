// The pseudo-terminal harness itself, on a shell.
#include "tests/support/pty.h"

#include <gtest/gtest.h>

#include <csignal>

namespace qz::test {
namespace {

// Each test runs a short /bin/sh script in a PtySession and checks what the session made of its
// output: cells, modes, bells and exit status. The wait for the script's text comes before the
// checks, since output arrives on its own time, and the closing read or loop keeps the shell alive
// meanwhile.
PtyOptions Shell(const char* script) {
  PtyOptions o;
  o.program = "/bin/sh";
  o.args = {"-c", script};
  return o;
}

TEST(PtyHarness, ReadsColoursAsPcNumbers) {
  PtySession s(Shell("printf 'a\\033[31;104mX\\033[1;7;92;40mB\\033[0m'; read x"));
  ASSERT_TRUE(s.waitForText("aXB"));
  EXPECT_EQ(s.fg(1, 1), -1);
  EXPECT_EQ(s.bg(1, 1), -1);
  EXPECT_EQ(s.fg(2, 1), 4);  // ANSI red is PC colour 4
  EXPECT_EQ(s.bg(2, 1), 9);  // bright blue: PC 9
  // Reverse is on in this cell, yet the colours come back as set, not swapped: 92 gives 10 and 40
  // gives 0.
  EXPECT_EQ(s.fg(3, 1), 10);
  EXPECT_EQ(s.bg(3, 1), 0);
  EXPECT_TRUE(s.bold(3, 1));
  EXPECT_TRUE(s.reverse(3, 1));
  EXPECT_FALSE(s.bold(2, 1));
}

TEST(PtyHarness, SeesModesBellAndExitStatus) {
  PtySession s(Shell("printf '\\033[?1049h\\033[?25l\\033[HY\\a'; read x; exit 3"));
  ASSERT_TRUE(s.waitForText("Y"));
  EXPECT_TRUE(s.altScreen());
  EXPECT_FALSE(s.cursorVisible());
  EXPECT_EQ(s.textAt(1, 1, 1), "Y");
  EXPECT_EQ(s.bells(), 1);
  s.send("\r");
  EXPECT_TRUE(ExitedWith(s.waitExit(), 3));
  EXPECT_GT(s.bytesReceived(), 15u);
}

TEST(PtyHarness, ResizeReachesTheProgram) {
  // The shell runs its trap between commands, so the short sleep bounds the delay.
  PtySession s(Shell("trap 'stty size' WINCH; stty size; while :; do sleep 0.05; done"));
  ASSERT_TRUE(s.waitForText("25 80"));
  s.resize(100, 30);
  ASSERT_TRUE(s.waitForText("30 100")) << s.dump();
  EXPECT_EQ(s.cols(), 100);
  s.signal(SIGKILL);
  EXPECT_TRUE(KilledBy(s.waitExit(), SIGKILL));
}

}  // namespace
}  // namespace qz::test
