// quiztake keeping each run as an attempt: a student finishes, aborts and is
// hung up on, and quizresults' spreadsheet file shows each as it happened.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "bank/config.h"
#include "platform/folder.h"
#include "shell/configcmds.h"
#include "tests/support/fixture.h"
#include "tests/support/postgres.h"
#include "tests/support/pty.h"
#include "tests/support/run.h"
#include "tests/support/samples.h"

namespace qz::test {
namespace {

constexpr std::string_view kF8 = "\x1b[19~", kF10 = "\x1b[21~", kDown = "\x1b[B";

// The CSV's rows, each ended by CR LF.
std::vector<std::string> Rows(const std::string& csv) { return Lines(csv, "\r\n"); }

// The cells of a row without quotes (the rows here hold none).
std::vector<std::string> Cells(const std::string& row) {
  std::vector<std::string> out;
  std::size_t at = 0;
  for (;;) {
    std::size_t e = row.find(',', at);
    out.push_back(row.substr(at, e == std::string::npos ? std::string::npos : e - at));
    if (e == std::string::npos) return out;
    at = e + 1;
  }
}

class TakeResults : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteDefaultConfig(dir.file("QUIZLANT.CFG"));
    dir.write("QUIZ.QZL", QuestionFileBytes(3));
  }
  PtyOptions options(std::vector<std::string> args, std::string location) const {
    PtyOptions o;
    o.dir = dir.path();
    o.args = std::move(args);
    o.env = {{"QUIZLANTERN_RESULTS", location}, {"XDG_STATE_HOME", dir.file("state")}, {"HOME", dir.path()}};
    return o;
  }
  // Started with QUIZ.QZL loaded; true at its first question.
  bool startRun(PtySession& s) {
    if (!PastAboutPanel(s) || !s.waitForText("3 Question(s) Loaded")) return false;
    s.send("\x1b[C");  // Run Test
    if (!s.waitQuiet()) return false;
    s.send("\r");
    return s.waitForText("Question 1/3");
  }
  // F10 and yes: at the notice that the test was aborted.
  static bool abortRun(PtySession& s) {
    s.send(kF10);
    if (!s.waitForText("Abort the test")) return false;
    s.send("y");
    return s.waitForText("Test aborted.");
  }
  // Aborted, then Esc at the notice: the row of the box saying the attempt
  // was not stored, or 0 when it is not shown.
  static int abortToUnstoredBox(PtySession& s) {
    if (!abortRun(s)) return 0;
    s.send("\x1b");
    if (!s.waitForText("Results not stored; kept for later.")) return 0;
    int at = 1;
    while (at < 25 && s.row(at).find("Results not stored") == std::string::npos) ++at;
    return at < 25 ? at : 0;
  }
  std::string csv() {
    RunResult r = RunProgram({QZ_BUILD_DIR "/quizresults", "--results", store, "csv"}, dir.path(),
                             {"XDG_STATE_HOME=" + dir.file("state"), "HOME=" + dir.path()});
    EXPECT_TRUE(ExitedWith(r.status, 0)) << r.err;
    return r.out;
  }
  // Quits from the menu bar with Run Test picked and waits for the end, so
  // that a store still being written is never cut short by the kill.
  void quit(PtySession& s) {
    s.send("\x1b[D");  // File
    ASSERT_TRUE(s.waitQuiet());
    s.send("\r");
    ASSERT_TRUE(s.waitForText("Quit")) << s.dump();
    s.send("q");
    ASSERT_TRUE(s.waitForText("Exit to DOS")) << s.dump();
    s.send("Y");
    ASSERT_TRUE(ExitedWith(s.waitExit(30000), 0)) << s.dump();
  }
  std::vector<std::string> pending() const { return FilesIn(dir.file("state/quizlantern/pending"), ".attempt"); }

  TempDir dir;
  std::string store = dir.file("results.sqlite");
};

TEST_F(TakeResults, FinishedAbortedAndHungUpRunsAreEachKeptOnce) {
  {  // Right, wrong, passed, then the results.
    PtySession s(options({"--student", "Ann Smith", "QUIZ.QZL"}, store));
    ASSERT_TRUE(startRun(s)) << s.dump();
    s.send("\r");
    ASSERT_TRUE(s.waitForText("Correct.")) << s.dump();
    s.send("\r");
    ASSERT_TRUE(s.waitForText("Question 2/3")) << s.dump();
    s.send(std::string(kDown) + "\r");
    ASSERT_TRUE(s.waitForText("Wrong")) << s.dump();
    s.send("\r");
    ASSERT_TRUE(s.waitForText("Question 3/3")) << s.dump();
    s.send(kF8);
    ASSERT_TRUE(s.waitForText("Pass")) << s.dump();
    s.send("\r");
    ASSERT_TRUE(s.waitForText("Test Results")) << s.dump();
    s.send("\r");
    ASSERT_TRUE(s.waitForText("Status")) << s.dump();
    ASSERT_TRUE(s.waitQuiet());
    EXPECT_FALSE(s.contains("Results not stored")) << s.dump();
    quit(s);
  }
  {  // One right, then F10.
    PtySession s(options({"QUIZ.QZL"}, store));
    ASSERT_TRUE(startRun(s)) << s.dump();
    s.send("\r");
    ASSERT_TRUE(s.waitForText("Correct.")) << s.dump();
    s.send("\r");
    ASSERT_TRUE(s.waitForText("Question 2/3")) << s.dump();
    ASSERT_TRUE(abortRun(s)) << s.dump();
    s.send("\x1b");
    ASSERT_TRUE(s.waitQuiet());
    quit(s);
  }
  {  // Hung up on at the second question: to the pending folder only.
    PtySession s(options({"--student", "Cy", "QUIZ.QZL"}, store));
    ASSERT_TRUE(startRun(s)) << s.dump();
    s.send("\r");
    ASSERT_TRUE(s.waitForText("Correct.")) << s.dump();
    s.send("\r");
    ASSERT_TRUE(s.waitForText("Question 2/3")) << s.dump();
    s.closeTerminal();
    s.waitExit();
  }
  ASSERT_EQ(pending().size(), 1u);
  std::vector<std::string> rows = Rows(csv());  // stores the pending one first
  EXPECT_TRUE(pending().empty());
  ASSERT_EQ(rows.size(), 4u) << csv();
  std::vector<std::string> ended = Cells(rows[1]), aborted = Cells(rows[2]), finished = Cells(rows[3]);
  // attempt,login,name,test,digest,started,finished,state,correct,wrong,passed,answered,percent, then 4 a question
  EXPECT_EQ(finished[2], "Ann Smith");
  EXPECT_EQ(finished[3], "QUIZ.QZL");
  EXPECT_EQ(finished[7], "finished");
  EXPECT_EQ(std::vector<std::string>(finished.begin() + 8, finished.begin() + 13),
            (std::vector<std::string>{"1", "1", "1", "3", "33.33"}));
  EXPECT_EQ(std::vector<std::string>(finished.begin() + 13, finished.end()),
            (std::vector<std::string>{"A", "A", "1", finished[16], "B", "A", "0", finished[20], "", "A", "0",
                                      finished[24]}));
  EXPECT_EQ(aborted[7], "aborted");
  EXPECT_EQ(aborted[8], "1");
  EXPECT_EQ(aborted[13], "A");
  EXPECT_EQ(aborted[21], "");  // question 3 never shown
  EXPECT_EQ(aborted[23], "");
  EXPECT_EQ(ended[2], "Cy");
  EXPECT_EQ(ended[7], "ended");
  EXPECT_EQ(ended[8], "1");
  EXPECT_EQ(finished[4], aborted[4]);  // one test, one digest
  EXPECT_EQ(finished[1], ended[1]);    // the same login
}

TEST_F(TakeResults, AStoreThatCannotBeUsedKeepsTheAttemptForLater) {
  dir.write("notes.txt", "a file, not a folder");
  std::string bad = dir.file("notes.txt/results.sqlite");
  {
    PtySession s(options({"QUIZ.QZL"}, bad));
    ASSERT_TRUE(startRun(s)) << s.dump();
    int at = abortToUnstoredBox(s);
    ASSERT_NE(at, 0) << s.dump();
    // The line under it says where.
    EXPECT_NE(s.row(at + 1).find(dir.file("state") + "/quizlantern/pending"), std::string::npos) << s.dump();
    s.send("\r");
    ASSERT_TRUE(s.waitQuiet());
  }
  ASSERT_EQ(pending().size(), 1u);
  {  // The next start with a store that works stores it, once.
    PtySession s(options({}, store));
    ASSERT_TRUE(PastAboutPanel(s)) << s.dump();
    ASSERT_TRUE(s.waitForText("No Questions Loaded")) << s.dump();
    EXPECT_TRUE(s.waitFor([&] { return pending().empty(); })) << s.dump();
  }
  EXPECT_EQ(Rows(csv()).size(), 2u);
}

// A location that cannot be used is no silent fall-back: the box gives the
// reason under the pending folder.
TEST_F(TakeResults, TheBoxSaysWhyTheStoreCouldNotTakeIt) {
  PtySession s(options({"QUIZ.QZL"}, "  "));
  ASSERT_TRUE(startRun(s)) << s.dump();
  int at = abortToUnstoredBox(s);
  ASSERT_NE(at, 0) << s.dump();
  EXPECT_NE(s.row(at + 2).find("QUIZLANTERN_RESULTS: no results location given"), std::string::npos) << s.dump();
  s.send("\r");
  ASSERT_TRUE(s.waitQuiet());
  EXPECT_EQ(pending().size(), 1u);
}

// ask_name: the name is asked for after the verification; Esc starts nothing.
TEST_F(TakeResults, AskNameRecordsTheNameTypedAndEscStartsNoRun) {
  dir.write("q.conf", "ask_name = yes\n");
  PtyOptions o = options({"QUIZ.QZL"}, store);
  o.env.push_back({"QUIZLANTERN_CONF", dir.file("q.conf")});
  PtySession s(o);
  ASSERT_TRUE(PastAboutPanel(s) && s.waitForText("3 Question(s) Loaded")) << s.dump();
  s.send("\x1b[C");  // Run Test
  ASSERT_TRUE(s.waitQuiet());
  s.send("\r");
  ASSERT_TRUE(s.waitForText("Your Name")) << s.dump();
  s.send("\x1b");
  ASSERT_TRUE(s.waitQuiet());
  EXPECT_FALSE(s.contains("Question 1/3")) << s.dump();
  s.send("\r");  // Run Test again
  ASSERT_TRUE(s.waitForText("Your Name")) << s.dump();
  s.send("Dee Jay\r");
  ASSERT_TRUE(s.waitForText("Question 1/3")) << s.dump();
  ASSERT_TRUE(abortRun(s)) << s.dump();
  s.send("\x1b");
  ASSERT_TRUE(s.waitQuiet());
  quit(s);
  std::vector<std::string> rows = Rows(csv());
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(Cells(rows[1])[2], "Dee Jay");
}

// Thirty students finishing at once, on one SQLite file and on PostgreSQL:
// every attempt is stored once.
TEST_F(TakeResults, ThirtyFinishingAtOnceAreEachStoredOnce) {
  PostgresServer& pg = PostgresServer::Shared();
  ASSERT_TRUE(pg.running()) << pg.why();
  std::string database = pg.newDatabase();
  RunResult init = RunProgram({QZ_BUILD_DIR "/quizresults", "--results", pg.uri(database), "init"}, dir.path());
  ASSERT_TRUE(ExitedWith(init.status, 0)) << init.err;
  dir.write("ONE.QZL", QuestionFileBytes(1));
  for (const std::string& where : {store, pg.uri(database)}) {
    SCOPED_TRACE(where);
    std::vector<std::unique_ptr<PtySession>> students;
    for (int i = 0; i < 30; ++i)
      students.push_back(std::make_unique<PtySession>(options({"--student", "S" + std::to_string(i), "ONE.QZL"}, where)));
    // Each step for all of them before the next, so that their waits overlap.
    for (auto& s : students) ASSERT_TRUE(PastAboutPanel(*s)) << s->dump();
    for (auto& s : students) {
      ASSERT_TRUE(s->waitForText("1 Question(s) Loaded")) << s->dump();
      s->send("\x1b[C");
    }
    for (auto& s : students) {
      ASSERT_TRUE(s->waitForText("Run Test")) << s->dump();
      ASSERT_TRUE(s->waitQuiet(50));
      s->send("\r");
    }
    for (auto& s : students) {
      ASSERT_TRUE(s->waitForText("Question 1/1")) << s->dump();
      s->send("\r");
    }
    for (auto& s : students) {
      ASSERT_TRUE(s->waitForText("Correct.")) << s->dump();
      s->send("\r");
    }
    for (auto& s : students) ASSERT_TRUE(s->waitForText("Test Results")) << s->dump();
    for (auto& s : students) s->send("\r");  // all at once
    for (auto& s : students) {
      ASSERT_TRUE(s->waitForText("Status")) << s->dump();
      ASSERT_TRUE(s->waitQuiet());
      EXPECT_FALSE(s->contains("Results not stored")) << s->dump();
    }
    // Each quits and ends by itself: a store still waiting is never killed.
    for (auto& s : students) s->send("\x1b[D");
    for (auto& s : students) {
      ASSERT_TRUE(s->waitQuiet());
      s->send("\r");
    }
    for (auto& s : students) {
      ASSERT_TRUE(s->waitForText("Quit")) << s->dump();
      s->send("q");
    }
    for (auto& s : students) {
      ASSERT_TRUE(s->waitForText("Exit to DOS")) << s->dump();
      s->send("Y");
    }
    for (auto& s : students) ASSERT_TRUE(ExitedWith(s->waitExit(30000), 0)) << s->dump();
    students.clear();
    RunResult r = RunProgram({QZ_BUILD_DIR "/quizresults", "--results", where, "list"}, dir.path(),
                             {"XDG_STATE_HOME=" + dir.file("state"), "HOME=" + dir.path()});
    ASSERT_TRUE(ExitedWith(r.status, 0)) << r.err;
    std::vector<std::string> names;
    for (int i = 0; i < 30; ++i) {
      std::string n = " S" + std::to_string(i) + " ";
      std::size_t first = r.out.find(n);
      EXPECT_NE(first, std::string::npos) << n << r.out;
      EXPECT_EQ(r.out.find(n, first + 1), std::string::npos) << n << r.out;
    }
    EXPECT_TRUE(pending().empty());
  }
}

// --help, the manual and the README each name the options, the settings and
// where attempts go.
TEST(TakeResultsDocs, HelpManualAndReadmeNameTheOptionsSettingsAndPlaces) {
  auto file = [](const char* path) {
    std::ifstream in(std::string(QZ_SOURCE_DIR "/") + path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  };
  RunResult help = RunProgram({QZ_BUILD_DIR "/quiztake", "--help"});
  ASSERT_TRUE(ExitedWith(help.status, 0));
  const std::pair<const char*, std::string> docs[] = {
      {"--help", help.out}, {"quiztake(1)", file("man/quiztake.1.scd")}, {"README", file("README.md")}};
  for (const auto& [name, text] : docs) {
    ASSERT_FALSE(text.empty()) << name;
    for (const char* word : {"--student", "--results", "QUIZLANTERN_RESULTS", "ask_name", "quizlantern.conf",
                             "quizlantern/results.sqlite", "quizlantern/pending"})
      EXPECT_NE(text.find(word), std::string::npos) << name << " does not name " << word;
  }
}

}  // namespace
}  // namespace qz::test
