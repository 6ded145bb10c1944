// quiztake printing through a private printing system started by the test:
// a report arrives at the queue's listener byte for byte, and the printer's
// states give their messages.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "bank/qfile.h"
#include "report/reports.h"
#include "shell/filecmds.h"
#include "tests/support/cups.h"
#include "tests/support/fixture.h"
#include "tests/support/pty.h"
#include "tests/support/samples.h"

namespace qz::test {
namespace {

// Past the missing-configuration message and the about panel, then File,
// Load of the one file.
void StartAndLoad(PtySession& s) {
  ASSERT_TRUE(PastMissingConfigAndAbout(s)) << s.dump();
  ASSERT_TRUE(s.waitForText("File: NONAME.QZL")) << s.dump();
  s.send("\r\r\r\r");
  ASSERT_TRUE(s.waitForText("3 Question(s) Loaded")) << s.dump();
}

class PrintingE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!cups.running()) GTEST_SKIP() << cups.reason();
    ASSERT_TRUE(cups.addQueue("reports", listener.port()));
    dir.write("Three.QZL", QuestionFileBytes(3));
  }
  PtyOptions options() const {
    PtyOptions o;
    o.dir = dir.path();
    return o;
  }
  JobListener listener;
  PrivateCups cups;
  TempDir dir;
};

// The Test report of the same file as the reports write it, dated today.
std::string ExpectedTest(const std::string& path) {
  ScriptedMachine m;
  SetMachine(&m);
  NewProgramState();
  time_t now = time(nullptr);
  tm t{};
  localtime_r(&now, &t);
  Date today{t.tm_mday, t.tm_mon + 1, t.tm_year + 1900};
  m.setDate(today);
  ApplyPrintDefaults(test::S().print, today);
  EXPECT_TRUE(LoadQuestions(test::S(), path));
  PrintTest(test::S().bank, test::S().print, false);
  std::string bytes = m.jobCount() == 1 ? std::string(m.job(0)) : "";
  SetMachine(nullptr);
  return bytes;
}

TEST_F(PrintingE2E, ReportArrivesByteForByte) {
  PtySession s(options());
  StartAndLoad(s);
  s.send("\x1b\x1b[C\x1b[C\r\r");  // Printing, Test
  std::string job;
  ASSERT_TRUE(listener.next(job)) << s.dump();
  EXPECT_EQ(job, ExpectedTest(dir.file("Three.QZL")));
  EXPECT_NE(job.find("Question 3\r\n\r\nQuestion 3\r\n\r\nA. Right 3\r\n"), std::string::npos) << job;
  EXPECT_EQ(job.back(), '\f');

  // Setup, Form Feed: a job of the form feed alone.
  s.send("\x1b\x1b[C\r\x1b[B\x1b[B\x1b[B\r");
  ASSERT_TRUE(listener.next(job)) << s.dump();
  EXPECT_EQ(job, "\f");
}

TEST_F(PrintingE2E, PrinterStatesGiveTheirMessages) {
  PtySession s(options());
  StartAndLoad(s);
  // To Setup, Form Feed; after each message Esc, and Enter repeats the pick.
  s.send("\x1b\x1b[C\x1b[C\x1b[C\r\x1b[B\x1b[B\x1b[B");
  ASSERT_TRUE(s.waitQuiet()) << s.dump();
  struct Case {
    std::vector<std::vector<std::string>> set, reset;
    std::string message;
  } cases[] = {
      {{{"/usr/sbin/cupsdisable", "reports"}}, {{"/usr/sbin/cupsenable", "reports"}}, "Printer Off line."},
      {{{"/usr/sbin/cupsreject", "reports"}}, {{"/usr/sbin/cupsaccept", "reports"}}, "Printer Problem."},
      {{{"/usr/sbin/lpadmin", "-p", "reports", "-o", "printer-state-reasons=media-empty-error"}},
       {{"/usr/sbin/lpadmin", "-p", "reports", "-o", "printer-state-reasons=none"}},
       "Printer out of Paper."},
      {{{"/usr/sbin/lpadmin", "-p", "reports", "-o", "printer-state-reasons=media-jam-error"}},
       {{"/usr/sbin/lpadmin", "-p", "reports", "-o", "printer-state-reasons=none"}},
       "Printer Problem."},
      {{{"/usr/sbin/lpadmin", "-x", "reports"}}, {}, "Printer Off line."},  // no printer at all
  };
  for (const Case& c : cases) {
    for (const auto& cmd : c.set) ASSERT_TRUE(cups.command(cmd)) << cmd[0];
    s.send("\r");
    ASSERT_TRUE(s.waitForText(" " + c.message + "  Press ESC. ")) << c.message << "\n" << s.dump();
    s.send("\x1b");
    ASSERT_TRUE(s.waitFor([&] { return !s.contains(c.message); })) << s.dump();
    for (const auto& cmd : c.reset) ASSERT_TRUE(cups.command(cmd)) << cmd[0];
  }
  std::string job;
  EXPECT_FALSE(listener.next(job, 200)) << "a job went out: " << job;
}

// A scheduler that takes no more jobs now: the printer is busy, for a report
// and for Form Feed, and nothing goes out.
TEST(PrintingAtTheJobLimit, PrinterIsBusy) {
  JobListener listener;
  PrivateCups cups("MaxJobs 1\n");
  if (!cups.running()) GTEST_SKIP() << cups.reason();
  ASSERT_TRUE(cups.addQueue("reports", listener.port()));
  TempDir dir;
  dir.write("Three.QZL", QuestionFileBytes(3));
  dir.write("held.txt", "held\n");
  ASSERT_TRUE(cups.command({"/usr/bin/lp", "-H", "hold", dir.file("held.txt")}));
  PtyOptions o;
  o.dir = dir.path();
  PtySession s(o);
  StartAndLoad(s);
  s.send("\x1b\x1b[C\x1b[C\r\r");  // Printing, Test
  ASSERT_TRUE(s.waitForText(" Printer Busy.  Press ESC. ")) << s.dump();
  EXPECT_EQ(s.textAt(12, 12, 1), "\u2554") << s.dump();
  s.send("\x1b");
  ASSERT_TRUE(s.waitFor([&] { return !s.contains("Busy"); })) << s.dump();
  s.send("\x1b\x1b[C\r\x1b[B\x1b[B\x1b[B\r");  // Setup, Form Feed
  ASSERT_TRUE(s.waitForText(" Printer Busy.  Press ESC. ")) << s.dump();
  std::string job;
  EXPECT_FALSE(listener.next(job, 200)) << "a job went out: " << job;
}

// Without any printing system the printer is off line, and nothing waits.
TEST(PrintingWithoutCups, PrinterIsOffLine) {
  TempDir dir;
  PtyOptions o;
  o.dir = dir.path();
  o.env = {{"CUPS_SERVER", dir.file("no-scheduler.sock")}};
  PtySession s(o);
  ASSERT_TRUE(PastMissingConfigAndAbout(s)) << s.dump();
  ASSERT_TRUE(s.waitForText("File: NONAME.QZL")) << s.dump();
  s.send("\x1b[C\x1b[C\x1b[C\r\x1b[B\x1b[B\x1b[B\r");  // Setup, Form Feed
  EXPECT_TRUE(s.waitForText(" Printer Off line.  Press ESC. ")) << s.dump();
  s.send("\x1b");
  ASSERT_TRUE(s.waitFor([&] { return !s.contains("Off line"); })) << s.dump();
  s.send("\x1b");  // the pull-down closed
  s.waitQuiet();
  s.send("\x1b[D\r\r");  // Printing, Test
  EXPECT_TRUE(s.waitForText(" Printer Off line.  Press ESC. ")) << s.dump();
}

}  // namespace
}  // namespace qz::test
