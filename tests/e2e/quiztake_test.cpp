// quiztake in a pseudo-terminal: what a person at the terminal sees.
#include <gtest/gtest.h>
#include <termios.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "tests/support/fixture.h"
#include "tests/support/pty.h"
#include "ui/colours.h"
#include "ui/frame.h"

namespace qz::test {
namespace {

constexpr char kEarlier[] = "earlier line";

std::string Banner() { return std::string(BannerText().view()); }
std::string About(int n) { return std::string(AboutLine(n).view()); }

class QuiztakeE2E : public ::testing::Test {
 protected:
  PtyOptions options() const {
    PtyOptions o;
    o.dir = dir_.path();
    o.before = std::string(kEarlier) + "\r\n";
    return o;
  }
  // Past the missing-configuration message and the about panel.
  static void ToMainScreen(PtySession& s) {
    ASSERT_TRUE(PastMissingConfigAndAbout(s)) << s.dump();
    ASSERT_TRUE(s.waitForText("File: NONAME.QZL")) << s.dump();
  }
  static void ExpectTerminalGivenBack(PtySession& s) {
    EXPECT_FALSE(s.altScreen());
    EXPECT_TRUE(s.cursorVisible());
    EXPECT_TRUE(s.localModes() & ICANON);
    EXPECT_TRUE(s.localModes() & ECHO);
    EXPECT_TRUE(s.localModes() & ISIG);
    EXPECT_EQ(s.row(1).rfind(kEarlier, 0), 0u) << s.dump();
  }

  TempDir dir_;
};

TEST_F(QuiztakeE2E, BannerThenAboutPanelThenMainScreen) {
  PtySession s(options());
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.waitForText("Config file not found")) << s.dump();
  // The banner went to the normal screen before the program's own screen.
  std::string out(s.output());
  ASSERT_NE(out.find(Banner()), std::string::npos);
  EXPECT_LT(out.find(Banner()), out.find("\x1b[?1049h"));
  EXPECT_TRUE(s.altScreen());
  EXPECT_FALSE(s.cursorVisible());
  EXPECT_FALSE(s.localModes() & (ICANON | ECHO | ISIG));

  s.send("\x1b");
  ASSERT_TRUE(s.waitForText(About(5))) << s.dump();
  EXPECT_EQ(s.charAt(20, 8), U'╔');
  EXPECT_EQ(s.charAt(60, 16), U'╝');
  EXPECT_NE(s.row(10).find(About(1)), std::string::npos);

  s.send("\r");
  ASSERT_TRUE(s.waitForText("File: NONAME.QZL")) << s.dump();
  ColourScheme c{};
  ApplyColourDefaults(c, false);
  EXPECT_EQ(s.textAt(1, 1, 54), "        File       Run Test       Printing       Setup");
  std::string shade;
  for (int i = 0; i < 80; ++i) shade += "░";
  EXPECT_EQ(s.row(2), shade);
  EXPECT_EQ(s.textAt(1, 25, 29), " Status: No Questions Loaded ");
  EXPECT_EQ(s.fg(20, 1), c.BarKey());
  EXPECT_EQ(s.bg(20, 1), c.Bar().bg);
  EXPECT_EQ(s.fg(21, 1), c.Bar().fg);
  EXPECT_EQ(s.fg(5, 12), c.EditorText());
  EXPECT_EQ(s.bg(5, 12), c.EditorBackground());
  EXPECT_EQ(s.fg(2, 25), c.BarKey());

  // Nothing but escape sequences and glyphs: no control byte reaches the terminal raw.
  for (unsigned char b : out = std::string(s.output())) {
    if (b < 0x20) {
      ASSERT_TRUE(b == 0x1B || b == '\r' || b == '\n' || b == '\a') << int(b);
    }
  }
}

// Setup, Printer Output, File, then Printing, Hints: row 25 names the file
// until the next key, which gives the status line back to the menu.
TEST_F(QuiztakeE2E, AReportWrittenToAFileSaysSoUntilTheNextKey) {
  PtySession s(options());
  ToMainScreen(s);
  const std::string status = s.row(25);
  s.send("\x1b[C\x1b[C\x1b[C\r");
  ASSERT_TRUE(s.waitForText("Printer Output")) << s.dump();
  s.send("\x1b[B\x1b[B\x1b[B\x1b[B\r");
  ASSERT_TRUE(s.waitForText("Select Printing Output")) << s.dump();
  s.send("\x1b[C\x1b[C\r");
  ASSERT_TRUE(s.waitForText("Enter File Name")) << s.dump();
  s.send("\r");
  ASSERT_TRUE(s.waitQuiet());
  s.send("\x1b\x1b[D\r");
  ASSERT_TRUE(s.waitForText("Answer Sheet")) << s.dump();
  s.send("\x1b[B\r");
  ASSERT_TRUE(s.waitForText("Report written to REPORT.TXT")) << s.dump();
  EXPECT_EQ(s.textAt(1, 25, 28), "Report written to REPORT.TXT");
  s.send("\x1b[C");
  ASSERT_TRUE(s.waitQuiet());
  EXPECT_EQ(s.row(25), status) << s.dump();
  EXPECT_TRUE(std::filesystem::exists(dir_.file("REPORT.TXT")));
}

TEST_F(QuiztakeE2E, MenuMoveAndDropDown) {
  PtySession s(options());
  ToMainScreen(s);
  ColourScheme c{};
  ApplyColourDefaults(c, false);
  Colour bar = c.Bar(), high = c.MenuHighlight();
  s.send("\x1b[C");  // Right: Run Test highlighted, File no longer
  ASSERT_TRUE(s.waitFor([&] { return s.bg(21, 1) == high.bg && s.fg(21, 1) == high.fg; })) << s.dump();
  EXPECT_EQ(s.bg(10, 1), bar.bg);
  s.send("\x1bOD\r");  // Left in application form, then Enter opens File
  ASSERT_TRUE(s.waitForText("Change dir")) << s.dump();
  EXPECT_NE(s.row(3).find("Load"), std::string::npos);
  s.send("\x1b");  // Esc closes the drop-down after the short wait
  ASSERT_TRUE(s.waitFor([&] { return !s.contains("Change dir"); })) << s.dump();
  EXPECT_EQ(s.textAt(9, 3, 3), "░░░");
}

TEST_F(QuiztakeE2E, QuitRestoresTerminalAndWritesBannerAfter) {
  PtySession s(options());
  ToMainScreen(s);
  // The break key and SIGINT do not end the program.
  s.send("\x03");
  s.signal(SIGINT);
  s.send("\r");
  ASSERT_TRUE(s.waitForText("Quit")) << s.dump();
  s.send("q");
  ASSERT_TRUE(s.waitForText("Exit to DOS")) << s.dump();
  s.send("Y");
  int status = s.waitExit();
  EXPECT_TRUE(ExitedWith(status, 0)) << status;
  ExpectTerminalGivenBack(s);
  // The banner again, below the one from the start.
  int last = 0;
  for (int r = 1; r <= s.rows(); ++r)
    if (s.row(r).rfind(Banner(), 0) == 0) last = r;
  EXPECT_GE(last, 4) << s.dump();
  EXPECT_NE(std::string(s.output()).rfind("\x1b[?1036l"), std::string::npos);
}

// Without an alternate screen the program's last frame is cleared on the way out.
TEST_F(QuiztakeE2E, TerminalWithoutAlternateScreenIsClearedOnExit) {
  for (bool bySignal : {false, true}) {
    SCOPED_TRACE(bySignal);
    PtyOptions o = options();
    o.altScreen = false;
    PtySession s(o);
    ToMainScreen(s);
    if (bySignal) {
      s.signal(SIGTERM);
    } else {
      s.send("\r");
      ASSERT_TRUE(s.waitForText("Quit")) << s.dump();
      s.send("qY");
    }
    s.waitExit();
    EXPECT_FALSE(s.contains("░")) << s.dump();
    EXPECT_FALSE(s.contains("File: NONAME.QZL")) << s.dump();
    if (!bySignal) {
      EXPECT_TRUE(s.contains(Banner())) << s.dump();
    }
  }
}

TEST_F(QuiztakeE2E, EndingSignalsRestoreTerminalAndEndByTheSignal) {
  for (int sig : {SIGTERM, SIGHUP, SIGSEGV, SIGABRT, SIGUSR1, SIGALRM}) {
    SCOPED_TRACE(sig);
    PtySession s(options());
    ToMainScreen(s);
    s.signal(sig);
    int status = s.waitExit();
    EXPECT_TRUE(KilledBy(status, sig)) << status;
    ExpectTerminalGivenBack(s);
  }
}

TEST_F(QuiztakeE2E, StopGivesTerminalBackAndContinueTakesItUp) {
  PtySession s(options());
  ToMainScreen(s);
  s.signal(SIGTSTP);
  ASSERT_TRUE(s.waitFor([&] { return !s.altScreen(); })) << s.dump();
  EXPECT_TRUE(s.cursorVisible());
  EXPECT_TRUE(s.localModes() & ICANON);
  // Continued only once it has stopped, as a shell does: a SIGCONT before the
  // stop would be lost.
  ASSERT_TRUE(s.waitStopped()) << s.dump();
  s.signal(SIGCONT);
  ASSERT_TRUE(s.waitFor([&] { return s.altScreen() && s.contains("File: NONAME.QZL"); })) << s.dump();
  EXPECT_FALSE(s.localModes() & ICANON);
  s.send("\r");
  ASSERT_TRUE(s.waitForText("Quit")) << s.dump();
  s.send("qY");
  EXPECT_TRUE(ExitedWith(s.waitExit(), 0));
}

TEST_F(QuiztakeE2E, KeyboardProtocolLockBitsShowOnTheStatusLine) {
  PtySession s(options());
  ToMainScreen(s);
  EXPECT_EQ(s.textAt(64, 25, 5), "     ");
  s.send("\x1b[?0u");  // the terminal's answer to the protocol query
  s.send("\x1b[1;65C");  // Right with Caps Lock on
  ASSERT_TRUE(s.waitFor([&] { return s.textAt(64, 25, 5) == " CAPS"; })) << s.dump();
  EXPECT_EQ(s.textAt(70, 25, 3), "   ");
  s.send("\x1b[1;129D");  // Left with Num Lock on
  ASSERT_TRUE(s.waitFor([&] { return s.textAt(70, 25, 3) == "NUM"; })) << s.dump();
  EXPECT_EQ(s.textAt(64, 25, 5), "     ");
  s.send("\r");
  ASSERT_TRUE(s.waitForText("Quit")) << s.dump();
  s.send("qY");
  EXPECT_TRUE(ExitedWith(s.waitExit(), 0));
  // The protocol was taken up on the program's screen and given back before leaving it.
  std::string out(s.output());
  std::size_t push = out.find("\x1b[>1u"), pop = out.rfind("\x1b[<u"), leave = out.rfind("\x1b[?1049l");
  ASSERT_NE(push, std::string::npos);
  ASSERT_NE(pop, std::string::npos);
  EXPECT_LT(push, pop);
  EXPECT_LT(pop, leave);
}

TEST_F(QuiztakeE2E, TooSmallTerminalShowsNoticeUntilEnlarged) {
  PtyOptions o = options();
  o.cols = 60;
  o.rows = 20;
  PtySession s(o);
  ASSERT_TRUE(s.waitForText("too small")) << s.dump();
  EXPECT_FALSE(s.contains("Config file"));
  // Keys typed while the program cannot be seen do nothing.
  s.send("\x1b");
  s.waitQuiet(100);
  s.resize(80, 25);
  ASSERT_TRUE(s.waitForText("Config file not found")) << s.dump();
  ToMainScreen(s);
  s.resize(79, 25);
  ASSERT_TRUE(s.waitForText("too small")) << s.dump();
  s.resize(100, 30);
  ASSERT_TRUE(s.waitForText("File: NONAME.QZL")) << s.dump();
  EXPECT_EQ(s.textAt(1, 25, 29), " Status: No Questions Loaded ");
  EXPECT_EQ(s.textAt(9, 1, 4), "File");
  EXPECT_EQ(s.textAt(81, 1, 5), "     ");
}

TEST_F(QuiztakeE2E, MonochromeWithoutColoursOrWithNoColor) {
  ColourScheme mono{};
  ApplyColourDefaults(mono, true);
  Colour bar = mono.Bar();
  int barKey = mono.BarKey();
  struct Case {
    const char* term;
    bool noColor;
  };
  for (Case c : {Case{"xterm-256color", true}, Case{"xterm-mono", false}}) {
    SCOPED_TRACE(c.term);
    PtyOptions o = options();
    o.term = c.term;
    if (c.noColor) o.env.push_back({"NO_COLOR", "1"});
    PtySession s(o);
    ToMainScreen(s);
    for (int r = 1; r <= 25; ++r)
      for (int col = 1; col <= 80; ++col) {
        ASSERT_EQ(s.fg(col, r), -1) << col << "," << r;
        ASSERT_EQ(s.bg(col, r), -1) << col << "," << r;
      }
    EXPECT_EQ(s.reverse(21, 1), bar.bg == 7);
    EXPECT_EQ(s.bold(20, 1), (barKey & 8) != 0);
    EXPECT_EQ(s.bold(21, 1), (bar.fg & 8) != 0);
  }
}

}  // namespace
}  // namespace qz::test
