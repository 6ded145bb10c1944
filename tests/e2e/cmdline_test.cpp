// The programs' command line: options without a terminal, and the question
// file named on it, loaded at start-up.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bank/config.h"
#include "platform/scripted.h"
#include "shell/configcmds.h"
#include "tests/support/fixture.h"
#include "tests/support/pty.h"
#include "tests/support/run.h"
#include "tests/support/samples.h"
#include "ui/colours.h"

namespace qz::test {
namespace {

namespace fs = std::filesystem;

// Runs the built programs as child processes and judges them from outside, by exit status, output
// streams and the terminal screen. The first two tests use plain runs without a terminal, where
// status 0 means an option was answered, 2 that the command line was refused, and 1 that it was
// accepted but the program then found no terminal. The fixture's tests use a pseudo-terminal
// session instead, get past the about panel and wait for text on the screen before sending keys or
// checking, since the program draws in its own time.
const std::string kPrograms[] = {"quizedit", "quiztake"};

std::string Path(const std::string& program) { return std::string(QZ_BUILD_DIR "/") + program; }

TEST(CommandLineE2E, OptionsAnswerWithoutATerminal) {
  for (const std::string& p : kPrograms) {
    RunResult help = RunProgram({Path(p), "--help"});
    EXPECT_TRUE(ExitedWith(help.status, 0)) << p;
    // rfind with position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(help.out.rfind("Usage: " + p + " [OPTION]... [FILE]\n", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("--version"), std::string::npos);
    EXPECT_EQ(help.err, "");

    RunResult version = RunProgram({Path(p), "--version"});
    EXPECT_TRUE(ExitedWith(version.status, 0)) << p;
    EXPECT_EQ(version.out, p + " (Quizlantern) 1.0\n");
    EXPECT_EQ(version.err, "");

    for (std::vector<std::string> bad : {std::vector<std::string>{"--bogus"}, {"-x"}, {"ONE.QZL", "TWO.QZL"}}) {
      // The loop variable is a copy, so the program path goes in front of this case alone and
      // bad[1] is its first argument.
      bad.insert(bad.begin(), Path(p));
      RunResult r = RunProgram(bad);
      EXPECT_TRUE(ExitedWith(r.status, 2)) << p << " " << bad[1];
      EXPECT_EQ(r.out, "");
      EXPECT_NE(r.err.find("Try '" + p + " --help' for more information.\n"), std::string::npos) << r.err;
    }

    // After "--" a name that looks like an option is the file: the program
    // then wants its terminal.
    RunResult file = RunProgram({Path(p), "--", "--help"});
    EXPECT_TRUE(ExitedWith(file.status, 1)) << p;
    EXPECT_EQ(file.out, "");
    EXPECT_EQ(file.err, p + ": standard input is not a terminal.\n");
  }
}

// A file name that would be a folder is refused before the screen starts;
// a folder beside a question file of its name leaves the file to load, and
// an empty name is no file.
TEST(CommandLineE2E, AFolderIsNoQuestionFile) {
  TempDir dir;
  // "book" has only a folder under its name with the extension added, while "maths" is a folder
  // that gets a question file beside it.
  for (const char* folder : {"sub", "set.d", "book.QZL", "maths"}) fs::create_directory(dir.file(folder));
  dir.write("maths.QZL", QuestionFileBytes(1));
  for (const std::string& p : kPrograms) {
    for (const char* file : {"sub/", "sub", "set.d", "book", "new/", ".", "sub/.."}) {
      RunResult r = RunProgram({Path(p), file}, dir.path());
      EXPECT_TRUE(ExitedWith(r.status, 2)) << p << " " << file;
      // Only the first line of the errors is compared. With no newline at all, npos + 1 wraps to 0
      // and the empty string fails the comparison.
      EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), p + ": '" + file + "' names a folder, not a question file\n");
      EXPECT_NE(r.err.find("Try '" + p + " --help'"), std::string::npos) << r.err;
    }
    for (const char* name : {"maths", ""}) {
      RunResult file = RunProgram({Path(p), name}, dir.path());
      EXPECT_TRUE(ExitedWith(file.status, 1)) << p << " '" << name << "'";
      EXPECT_EQ(file.err, p + ": standard input is not a terminal.\n");
    }
  }
  // The refused runs must not have left a file inside the folder they were given.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.file("sub")), {}), 0);
}

// A class folder holding the configuration, whose data directory is another
// folder: a relative file name is still taken from the class folder.
class StartFile : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(dir_.file("data"));
    ScriptedMachine m;
    SetMachine(&m);
    ResetBankAndSetup();
    ApplyColourDefaults(test::U().colours, false);
    test::S().setup.dataDirectory = dir_.file("data");
    WriteConfig(test::S(), dir_.file("QUIZLANT.CFG"));
    SetMachine(nullptr);
  }
  PtyOptions options(const std::string& program, const std::string& file) const {
    PtyOptions o;
    o.program = Path(program);
    o.dir = dir_.path();
    o.args = {file};
    return o;
  }
  TempDir dir_;
};

TEST_F(StartFile, AFileWithoutExtensionLoadsWithoutAskingInBothPrograms) {
  dir_.write("QUIZ.QZL", QuestionFileBytes(3));
  PtySession t(options("quiztake", "QUIZ"));
  ASSERT_TRUE(PastAboutPanel(t)) << t.dump();
  ASSERT_TRUE(t.waitForText("3 Question(s) Loaded")) << t.dump();
  // The name fills 14 cells and the 15th must be blank: had the longer "File: NONAME.QZL" been
  // drawn there and not cleared, a "Z" would remain.
  EXPECT_EQ(t.textAt(35, 25, 15), "File: QUIZ.QZL ");

  PtySession e(options("quizedit", "./QUIZ.QZL"));
  ASSERT_TRUE(PastAboutPanel(e)) << e.dump();
  ASSERT_TRUE(e.waitForText("Question 1")) << e.dump();
  // The screen must settle first, or the check that no question is asked could pass before the
  // question was drawn.
  ASSERT_TRUE(e.waitQuiet());
  EXPECT_FALSE(e.contains("Are you sure")) << e.dump();
  EXPECT_TRUE(e.contains("QUIZ.QZL")) << e.dump();
  EXPECT_TRUE(e.contains("1/3")) << e.dump();
}

TEST_F(StartFile, AMissingFileIsANewBankForQuizeditAndAnErrorForQuiztake) {
  PtySession t(options("quiztake", "NEW"));
  ASSERT_TRUE(PastAboutPanel(t)) << t.dump();
  ASSERT_TRUE(t.waitForText("File not found.")) << t.dump();
  t.send("\x1b");
  ASSERT_TRUE(t.waitForText("No Questions Loaded")) << t.dump();
  // After the error quiztake shows the default name, whereas quizedit below keeps the one it was
  // given.
  EXPECT_EQ(t.textAt(35, 25, 16), "File: NONAME.QZL");

  PtySession e(options("quizedit", "NEW"));
  ASSERT_TRUE(PastAboutPanel(e)) << e.dump();
  ASSERT_TRUE(e.waitForText("NEW.QZL")) << e.dump();
  e.send("e\r");
  // The cursor's arrival in the field is the sign that the editor is open, so typing starts only
  // then.
  ASSERT_TRUE(e.waitFor([&] { return e.cursorRow() == 4 && e.cursorCol() == 2; })) << e.dump();
  e.send("Typed at once\x1bOQ");  // F2 saves under the name given, without asking for one
  ASSERT_TRUE(e.waitFor([&] { return fs::exists(dir_.file("NEW.QZL")); })) << e.dump();
  EXPECT_FALSE(e.contains("Enter filename")) << e.dump();
  // The configuration names this folder as the data directory, so a relative name resolved against
  // it would have been saved here.
  EXPECT_FALSE(fs::exists(dir_.file("data/NEW.QZL")));
  EXPECT_NE(dir_.read("NEW.QZL").find("Typed at once"), std::string::npos);
}

// A file whose count says more than it holds: both programs say so, and in
// quizedit the bank counts as changed, so that leaving asks first.
TEST_F(StartFile, AFileThatEndsEarlyIsNamedAndLeavingAsksBeforeItIsLost) {
  std::string cut = QuestionFileBytes(7);
  ASSERT_EQ(cut[21], '7');
  cut.replace(21, 1, "100");
  dir_.write("CUT.QZL", cut);
  for (const std::string& p : kPrograms) {
    PtySession s(options(p, "CUT.QZL"));
    ASSERT_TRUE(PastAboutPanel(s)) << s.dump();
    ASSERT_TRUE(s.waitForText("File ends early: 7 of 100 questions read.  Press RETURN.")) << p << s.dump();
    s.send("\r");
    ASSERT_TRUE(s.waitFor([&] { return !s.contains("File ends early"); })) << p << s.dump();
    if (p == "quiztake") {
      EXPECT_TRUE(s.waitForText("7 Question(s) Loaded")) << s.dump();
      continue;
    }
    ASSERT_TRUE(s.waitForText("1/7")) << s.dump();
    s.send("\x1b[21~");  // F10: the menu, then File, Quit
    ASSERT_TRUE(s.waitQuiet()) << s.dump();
    s.send("fq");
    EXPECT_TRUE(s.waitForText("Save changes")) << s.dump();
  }
  EXPECT_EQ(dir_.read("CUT.QZL"), cut);
}

TEST_F(StartFile, AFileOfAnotherKindIsRefusedAsLoadRefusesIt) {
  dir_.write("notes.txt", "Shopping list\r\n");
  for (const std::string& p : kPrograms) {
    PtySession s(options(p, "notes.txt"));
    ASSERT_TRUE(PastAboutPanel(s)) << s.dump();
    // This message, rather than "File not found.", shows that the name was opened with its own
    // extension.
    ASSERT_TRUE(s.waitForText("Incorrect File.")) << p << s.dump();
    s.send("\x1b");
    ASSERT_TRUE(s.waitFor([&] { return !s.contains("Incorrect File."); })) << p << s.dump();
    // Neither program keeps the refused file's name, so the bank goes back to the default one.
    EXPECT_TRUE(s.contains("NONAME.QZL")) << p << s.dump();
  }
}

}  // namespace
}  // namespace qz::test
