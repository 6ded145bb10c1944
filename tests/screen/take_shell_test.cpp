/*
 * Drives a quiz-taking program through queued key presses on a scripted machine, then checks what
 * reached the screen, the printer jobs, the working folder and the shared state behind test::S().
 * Keys are queued before the menu loop runs, and running out of them ends the run with the screen
 * as it stood. State lasts between runs within a test, including the menu position, so later key
 * sequences start from where the earlier ones stopped. Screen helpers take the column first and
 * then the row, both counted from 1.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "apps/quiztake/shell.h"
#include "bank/bank.h"
#include "bank/config.h"
#include "report/output.h"
#include "shell/configcmds.h"
#include "tests/support/fixture.h"
#include "tests/support/samples.h"
#include "ui/colours.h"
#include "ui/frame.h"
#include "ui/program.h"

namespace qz {
namespace {

using test::MachineTest;

// quiztake started on the scripted machine in a folder of its own with a
// configuration file of the built-in defaults.
class TakeShell : public test::ShellTest {
 protected:
  void start() { startWith(TakeStartUp); }
  // The menu until the keys run out.
  void runMenu() { test::RunScript([] { TakeMainLoop(test::S()); }); }
};

TEST_F(TakeShell, StartUpShowsBannerAboutPanelThenTheMainScreen) {
  start();
  ASSERT_GE(m.lineCount(), 2u);
  EXPECT_EQ(m.lineAt(0), "");
  EXPECT_EQ(m.lineAt(1), BannerText().view());

  EXPECT_EQ(row(1).substr(0, 54), "        File       Run Test       Printing       Setup");
  Colour bar = test::U().colours.Bar();
  // Column 9 holds the F of File, drawn in the key-letter colour; column 10, the next letter, has
  // the plain bar colour.
  EXPECT_EQ(fg(9, 1), test::U().colours.BarKey());
  EXPECT_EQ(fg(10, 1), bar.fg);
  EXPECT_EQ(bg(80, 1), bar.bg);
  // First, middle and last rows of the area between the menu bar and the status line. Character
  // 176 is the light shade pattern of the PC character set.
  for (int r : {2, 13, 24}) {
    EXPECT_EQ(ch(1, r), 176);
    EXPECT_EQ(ch(80, r), 176);
    EXPECT_EQ(fg(40, r), test::U().colours.EditorText());
    EXPECT_EQ(bg(40, r), test::U().colours.EditorBackground());
  }
  EXPECT_EQ(textAt(1, 25, 29), " Status: No Questions Loaded ");
  EXPECT_EQ(fg(2, 25), test::U().colours.BarKey());
  EXPECT_EQ(textAt(35, 25, 16), "File: NONAME.QZL");
  EXPECT_EQ(fg(35, 25), test::U().colours.BarKey());
  EXPECT_EQ(fg(41, 25), bar.fg);
  // The count is 1 even though the status line says nothing is loaded, so a count of zero can't
  // serve as the test for an empty bank. The unnamed flag is what differs after a load.
  EXPECT_EQ(test::S().bank.questionCount, 1);
  EXPECT_TRUE(test::S().bank.unnamed);
}

TEST_F(TakeShell, MenuOpensOnFileAndLoadShowsCountAndName) {
  dir.write("Maths.QZL", test::QuestionFileBytes(12));
  start();
  m.press(key::Enter);  // File
  m.press(key::Enter);  // Load
  m.press(key::Enter);  // mask *.QZL
  m.press(key::Enter);  // the one file listed
  runMenu();
  EXPECT_EQ(test::S().bank.questionCount, 12);
  EXPECT_FALSE(test::S().bank.unnamed);
  EXPECT_EQ(textAt(1, 25, 33), " Status: 12 Question(s) Loaded   ") << dump();
  EXPECT_EQ(textAt(35, 25, 15), "File: Maths.QZL");
  // NONAME.QZL filled columns 41 to 50, while Maths.QZL ends at 49. Without blank padding, the old
  // final L would remain at column 50.
  EXPECT_EQ(textAt(50, 25, 12), std::string(12, ' '));
}

TEST_F(TakeShell, FileNameFieldEndsAtColumn61AndLeavesTheLockIndicators) {
  m.lockStates.caps = true;
  m.lockStates.num = true;
  start();
  test::S().bank.fileName = "/data/AVeryLongQuestionFileName.QZL";
  test::S().showFileName();
  // Columns 41 to 61 hold 21 characters, so the name is cut there and its extension is lost. The
  // folder part of the path isn't shown.
  EXPECT_EQ(textAt(41, 25, 21), "AVeryLongQuestionFile");
  test::S().bank.fileName = "/data/Maths.QZL";
  test::S().showFileName();
  // Nine characters plus 14 blanks reach column 63, which proves that the longer name was wiped
  // and that nothing spills into the indicators starting at 64.
  EXPECT_EQ(textAt(41, 25, 23), "Maths.QZL" + std::string(14, ' '));
  EXPECT_EQ(textAt(64, 25, 9), " CAPS NUM") << dump();
  EXPECT_EQ(fg(64, 25), test::U().colours.EditorLabel());
  EXPECT_EQ(bg(72, 25), test::U().colours.EditorBackground());
  // A name as stored on disk (UTF-8) shows in PC characters, as the picker lists it.
  test::S().bank.fileName = "/data/G\xC3\xA9o.QZL";
  test::S().showFileName();
  // The two UTF-8 bytes of the accented letter become the single PC character 0x82, so the name
  // takes seven cells and the eighth is blank.
  EXPECT_EQ(textAt(41, 25, 8), "G\x82o.QZL ");
}

TEST_F(TakeShell, ResultsBeforeAnyTestSaysNoneAreAvailable) {
  start();
  // Two Rights go from File to Printing, and three Downs reach its fourth entry, the results.
  for (KeyWord k : {key::Right, key::Right, key::Enter, key::Down, key::Down, key::Down, key::Enter})
    m.press(k);
  runMenu();
  EXPECT_EQ(textAt(36, 13, 34), " No Results Avaiable.  Press ESC. ") << dump();
  EXPECT_EQ(ch(35, 12), 201);
}

TEST_F(TakeShell, ResultsPrintoutRepeatsTheCountsOfTheTestJustTaken) {
  dir.write("Two.QZL", test::QuestionFileBytes(2));
  start();
  for (KeyWord k : {key::Enter, key::Enter, key::Enter, key::Enter}) m.press(k);  // File, Load
  for (KeyWord k : {key::Esc, key::Right, key::Enter}) m.press(k);               // Run Test
  for (KeyWord k : {key::Enter, key::Enter, key::Down, key::Enter, key::Enter, key::Space}) m.press(k);
  for (KeyWord k : {key::Right, key::Enter, key::Down, key::Down, key::Down, key::Enter}) m.press(k);
  runMenu();
  ASSERT_EQ(m.jobCount(), 1u) << dump();
  std::string job(m.job(0));
  // One right answer out of two gives 1 / 2 = 50.00%.
  for (std::string_view line : {"         Questions Correct: 1\r\n", "           Questions Wrong: 1\r\n",
                                "          Questions Passed: 0\r\n", "           Total Questions: 2\r\n",
                                "                Percentage: 50.00%\r\n"})
    EXPECT_NE(job.find(line), std::string::npos) << line << job;

  // A new Load drops the results.
  m.clearKeys();
  // The previous run stopped in Printing, so two Lefts are needed to get back to File before
  // loading again.
  for (KeyWord k : {key::Esc, key::Left, key::Left, key::Enter, key::Enter, key::Enter, key::Enter}) m.press(k);
  for (KeyWord k : {key::Esc, key::Right, key::Right, key::Enter, key::Down, key::Down, key::Down, key::Enter})
    m.press(k);
  runMenu();
  EXPECT_EQ(textAt(36, 13, 34), " No Results Avaiable.  Press ESC. ") << dump();
  // Still the single job from the first half: asking for results when there are none prints
  // nothing.
  EXPECT_EQ(m.jobCount(), 1u);
}

TEST_F(TakeShell, PrintingAndSetupPicksReachTheReports) {
  dir.write("Two.QZL", test::QuestionFileBytes(2));
  struct Case {
    int main, sub;
    std::string_view starts;  // the job's bytes after the page header
  } cases[] = {
      {3, 1, "Question 1\r\n"},
      {3, 2, " \r\nHints:\r\n"},
      {3, 3, " \r\nAnswer Sheet.\r\n"},
  };
  start();
  for (KeyWord k : {key::Enter, key::Enter, key::Enter, key::Enter}) m.press(k);
  runMenu();
  for (const Case& c : cases) {
    // Emptying the job list keeps the count at 1 and makes job 0 the report of this pass.
    m.clearJobs();
    // Calls the menu action directly with its numbers, counted from 1: 3 is Printing and 4 is
    // Setup.
    TakeDispatch(test::S(), c.main, c.sub);
    ASSERT_EQ(m.jobCount(), 1u);
    std::string job(m.job(0));
    // The separator is five bytes long, hence the + 5. Only its first occurrence is skipped, so
    // the reports that open with a blank line of their own still show it.
    EXPECT_EQ(job.substr(job.find("\r\n \r\n") + 5, c.starts.size()), c.starts);
  }
  m.clearJobs();
  TakeDispatch(test::S(), 4, 4);  // Form Feed
  ASSERT_EQ(m.jobCount(), 1u);
  EXPECT_EQ(m.job(0), "\f");
  m.clearKeys();
  // The output prompt reads keys itself, so its answer must be queued before the dispatch.
  m.press(key::Right);
  m.press(key::Enter);
  TakeDispatch(test::S(), 4, 5);  // Printer Output: Screen
  EXPECT_EQ(test::S().print.outputName.view(), "CON");
}

TEST_F(TakeShell, QuitAsksThenLeavesTheScreenWithExitCodeZero) {
  start();
  // Taken after start-up, this count is also the index of the first line written on leaving.
  std::size_t linesBefore = m.lineCount();
  for (KeyWord k : {key::Enter, key::Down, key::Down, key::Down, key::Enter}) m.press(k);
  m.type("y");
  try {
    TakeMainLoop(test::S());
    FAIL() << "the program went on";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code, 0);
  }
  EXPECT_TRUE(m.screenLeft);
  ASSERT_GT(m.lineCount(), linesBefore);
  EXPECT_NE(std::string(m.lineAt(linesBefore)).find(BannerText().view()), std::string::npos);
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(dir.path()));
}

TEST_F(TakeShell, QuitAnsweredNoGoesBackToTheMenu) {
  start();
  for (KeyWord k : {key::Enter, key::Down, key::Down, key::Down, key::Enter, key::Esc}) m.press(k);
  runMenu();
  EXPECT_FALSE(m.screenLeft);
  EXPECT_EQ(textAt(1, 25, 29), " Status: No Questions Loaded ");
}

TEST_F(TakeShell, UnusableDataDirectoryIsReportedOnceAndTheStartUpFolderKept) {
  test::S().setup.dataDirectory = "/no/such/folder";
  WriteConfig(test::S(), dir.file("QUIZLANT.CFG"));
  // Puts the defaults back in memory, so the bad folder can only come from the file that start-up
  // reads.
  ApplySetupDefaults(test::S().setup);
  test::RunScript([] { TakeStartUp(test::S()); });
  EXPECT_EQ(textAt(22, 18, 37), " Invalid Data Directory.  Press ESC. ") << dump();
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(dir.path()));
}

TEST_F(TakeShell, TooLittleMemoryEndsBeforeTheScreenWithAFailureCode) {
  // Start-up has to allocate the bank itself here, and the free block set next is smaller than the
  // 235568 bytes it requires.
  ReleaseBank(test::S().bank);
  m.freeBlock = 100000;
  try {
    TakeStartUp(test::S());
    FAIL() << "started without memory";
  } catch (const ProgramExit& e) {
    EXPECT_NE(e.code, 0);
  }
  bool told = false;
  // These bounds keep i - 1 and i + 2 inside the list. Adding to i, not subtracting from the
  // count, avoids unsigned wrap-around when there are fewer than two lines.
  for (std::size_t i = 1; i + 2 < m.lineCount(); ++i)
    if (m.lineAt(i).find("Not enough memory") != std::string_view::npos) {
      told = true;
      EXPECT_EQ(m.lineAt(i - 1), "");
      EXPECT_EQ(m.lineAt(i), "Not enough memory. Required = 235568 Bytes");
      EXPECT_EQ(m.lineAt(i + 1), "                   Avaiable = 100000 Bytes");
      EXPECT_EQ(m.lineAt(i + 2), "");
    }
  // Without this check, a missing message would pass unnoticed, since the comparisons above run
  // only when it is found.
  EXPECT_TRUE(told);
  EXPECT_EQ(m.presents, 0u);
  EXPECT_EQ(test::S().bank.slots, nullptr);
}

TEST_F(TakeShell, SetupPromptsChangeSoundAndFormLength) {
  start();
  // Setup, Sound: Right moves to Off.
  for (KeyWord k : {key::Right, key::Right, key::Right, key::Enter, key::Enter, key::Right, key::Enter}) m.press(k);
  runMenu();
  EXPECT_FALSE(test::S().setup.sound);

  // Setup, Form length: 9 is out of range, 72 is taken.
  m.press(key::Down);
  m.press(key::Down);
  m.press(key::Enter);
  // End and two Backspaces clear a two-digit value, leaving the typed 9 alone in the field.
  m.press(key::End);
  m.press(key::Backspace);
  m.press(key::Backspace);
  m.type("9");
  m.press(key::Enter);
  runMenu();
  EXPECT_NE(row(25).find("Error value must be in the range 10 to 120 - Press any key to resume"),
            std::string::npos)
      << dump();
  // The same again, dismissing the message and typing a valid length.
  m.clearKeys();
  for (KeyWord k : {key::Enter, key::End, key::Backspace, key::Backspace}) m.press(k);
  m.type("9");
  m.press(key::Enter);
  m.press(key::Space);
  // No Backspace comes first: a leftover 9 would make this 972, which is out of range, so the
  // result also shows that the rejected entry is gone.
  m.type("72");
  m.press(key::Enter);
  runMenu();
  EXPECT_EQ(test::S().setup.formLength, 72);
}

TEST_F(TakeShell, DataDirectoryPromptEntersTheFolderOrSaysPathNotFound) {
  std::filesystem::create_directory(dir.file("quizzes"));
  // The working folder is reported with symbolic links resolved, so the expected path must be
  // resolved too or the comparisons could fail.
  std::string quizzes = std::filesystem::canonical(dir.file("quizzes")).string();
  start();
  auto prompt = [&](std::string_view typed, KeyWord end) {
    m.clearKeys();
    for (KeyWord k : {key::Right, key::Right, key::Right, key::Enter, key::Down, key::Enter}) m.press(k);
    m.type(typed);
    m.press(end);
    // Returns the menu to File, so that three Rights reach Setup whatever the previous call left
    // selected.
    test::S().menu.mainPick = 1;
    test::S().menu.subPick = 0;
    runMenu();
  };
  prompt(quizzes, key::Enter);
  EXPECT_EQ(std::filesystem::current_path().string(), quizzes);
  EXPECT_EQ(test::S().setup.dataDirectory.view(), quizzes);
  EXPECT_EQ(test::S().dirs.current.view(), quizzes);

  prompt("/no/such/folder", key::Esc);  // Esc changes nothing
  EXPECT_EQ(test::S().setup.dataDirectory.view(), quizzes);
  EXPECT_EQ(std::filesystem::current_path().string(), quizzes);

  prompt("/no/such/folder", key::Enter);
  EXPECT_EQ(textAt(22, 12, 29), " Path not found.  Press ESC. ") << dump();
  // A folder that can't be entered is still stored in both the setup and the current-directory
  // record, while the process stays in the last good one.
  EXPECT_EQ(test::S().setup.dataDirectory.view(), "/no/such/folder");
  EXPECT_EQ(test::S().dirs.current.view(), "/no/such/folder");
  EXPECT_EQ(std::filesystem::current_path().string(), quizzes);
}

}  // namespace
}  // namespace qz
