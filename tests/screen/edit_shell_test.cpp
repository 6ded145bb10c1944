// quizedit's shell on the scripted machine: start-up, the menu over the
// editor screen, the Options and Setup prompts, New, Verify Test and Update
// Config.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "apps/quizedit/shell.h"
#include "bank/bank.h"
#include "bank/config.h"
#include "bank/qfile.h"
#include "editor/editor.h"
#include "report/output.h"
#include "shell/configcmds.h"
#include "shell/filecmds.h"
#include "tests/support/fixture.h"
#include "tests/support/samples.h"
#include "toolkit/widgets.h"
#include "ui/colours.h"
#include "ui/frame.h"
#include "ui/program.h"

namespace qz {
namespace {

using test::K;

// quizedit started on the scripted machine in a folder of its own with a
// configuration file of the built-in defaults.
class EditShell : public test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    test::UseEditState();
  }
  void start() { startWith(EditStartUp); }
  // The menu from where it stands over the keys, until they run out.
  void menu(const std::vector<KeyWord>& keys, std::string_view typed = {}, KeyWord end = 0) {
    m.clearKeys();
    for (KeyWord k : keys) m.press(k);
    if (!typed.empty()) m.type(typed);
    if (end) m.press(end);
    test::RunScript([] { EditMainLoop(test::S()); });
  }
  bool shows(std::string_view s) const { return dump().find(s) != std::string::npos; }
};

TEST_F(EditShell, StartUpLeavesTheMenuBarActiveWithFileHighlighted) {
  start();
  ASSERT_GE(m.lineCount(), 2u);
  EXPECT_EQ(m.lineAt(0), "");
  EXPECT_EQ(m.lineAt(1), BannerText().view());
  menu({});
  EXPECT_EQ(row(1).substr(0, 73), "       File      Edit      Options      Run Test      Printing      Setup");
  Colour hi = test::U().colours.MenuHighlight();
  EXPECT_EQ(bg(8, 1), hi.bg);
  EXPECT_EQ(fg(8, 1), hi.fg);
  EXPECT_EQ(bg(18, 1), test::U().colours.Bar().bg);
  EXPECT_EQ(fg(18, 1), test::U().colours.BarKey());
  EXPECT_EQ(textAt(1, 25, 50), " F1-Help  F2-Save  F3-Load  F9-Run Test  F10-Menu ");
  EXPECT_EQ(textAt(40, 3, 12), "NONAME.QZL  ");
  EXPECT_EQ(textAt(2, 3, 17), "Question 1/1     ");
  EXPECT_EQ(test::S().bank.questionCount, 1);
  EXPECT_TRUE(test::S().bank.unnamed);
  std::string under = row(2);

  // Esc does nothing on the bar; Enter opens File; picks stand 6 columns apart.
  menu({key::Esc});
  EXPECT_EQ(row(2), under);
  EXPECT_EQ(test::S().menu.mainPick, 1);
  menu({key::Enter});
  EXPECT_NE(row(3).find("Load      F3"), std::string::npos) << dump();
  EXPECT_NE(row(9).find("Quit   Alt-X"), std::string::npos);
  EXPECT_EQ(bg(8, 1), test::U().colours.MenuHighlight().bg);
  for (int col : {18, 28, 41, 55, 69}) EXPECT_EQ(fg(col, 1), test::U().colours.BarKey()) << col;
}

TEST_F(EditShell, MenuKeepsFunctionAndAltKeysForTheEditor) {
  start();
  menu({});
  std::string before = dump();
  menu({key::F2, key::F3, key::F9, AltKey('X')});
  EXPECT_EQ(dump(), before);
  EXPECT_FALSE(m.screenLeft);
}

TEST_F(EditShell, EditPickClearsVerifiedAndHandsTheKeyboardToTheEditor) {
  start();
  test::S().bank.verified = true;
  menu({K('e'), key::Enter});
  EXPECT_FALSE(test::S().bank.verified);
  EXPECT_EQ(m.screen().cursorCol, 2);
  EXPECT_EQ(m.screen().cursorRow, 4);
  EXPECT_TRUE(m.screen().cursorVisible);
  // F10 gives the keyboard back with Edit highlighted; Alt-O opens Options.
  menu({key::Enter, K('x'), key::F10});
  EXPECT_EQ(test::S().menu.mainPick, 2);
  EXPECT_EQ(test::S().menu.subPick, 0);
  EXPECT_EQ(bg(18, 1), test::U().colours.MenuHighlight().bg);
  EXPECT_EQ(test::S().bank.current().questionLines[0].view(), "x");
  menu({key::Enter, AltKey('O')});
  EXPECT_NE(row(3).find("Time limit"), std::string::npos) << dump();
}

TEST_F(EditShell, TestColoursOpensOverTheEditorAndGivesThePromptColoursBack) {
  start();
  std::string editor = row(12);
  menu({K('s'), K('t')});
  EXPECT_EQ(textAt(33, 6, 14), " Test Colours ") << dump();
  EXPECT_EQ(bg(16, 9), test::U().colours.MenuHighlight().bg);
  m.clearKeys();
  start();  // afresh: the screen above was left in the middle of the command
  menu({K('s'), K('t'), key::Enter, K('3'), key::Enter, key::Enter, key::Esc});
  EXPECT_EQ(test::U().colours.TestBorder().fg, 3);
  EXPECT_EQ(row(12), editor);
  EXPECT_EQ(textAt(1, 25, 50), " F1-Help  F2-Save  F3-Load  F9-Run Test  F10-Menu ");
  EXPECT_EQ(test::Tk().input.fieldFg, test::U().colours.Prompt().fg);
  EXPECT_EQ(test::Tk().input.fieldBg, test::U().colours.Prompt().bg);
}

TEST_F(EditShell, NumberPromptsRefuseValuesOutOfRange) {
  start();
  struct Case {
    char pick;
    const char* typed;
    std::string message;
    int* setting;
  } cases[] = {
      {'t', "601", "Error value must be in the range 0 to 600 - Press any key to resume", &test::S().bank.options.timeLimit},
      {'n', "101", "Error value must be in the range 0 to 100 - Press any key to resume",
       &test::S().bank.options.hintsAllowed},
      {'t', "1O", "Invalid number - press any key to resume", &test::S().bank.options.timeLimit},
  };
  for (const auto& c : cases) {
    test::S().menu.mainPick = 1;
    test::S().menu.subPick = 0;
    menu({K('o'), K(c.pick)}, c.typed, key::Enter);
    EXPECT_NE(row(25).find(c.message), std::string::npos) << dump();
    EXPECT_EQ(*c.setting, 0);
  }
  // Time limit: the caption in the box's top line and the field on row 6; the
  // value 0 is offered as an empty field and Enter there keeps 0.
  test::S().menu.mainPick = 3;
  test::S().menu.subPick = 1;
  menu({key::Enter});
  EXPECT_EQ(textAt(41, 5, 27), "Enter Time Limit in seconds") << dump();
  EXPECT_EQ(textAt(41, 6, 5), "     ");
  menu({key::Enter, key::Enter, key::Enter});
  EXPECT_EQ(test::S().bank.options.timeLimit, 0);
  menu({key::Enter}, "45", key::Enter);
  EXPECT_EQ(test::S().bank.options.timeLimit, 45);
  EXPECT_EQ(test::S().menu.mainPick, 3);  // the menu opens again at the pick carried out
  EXPECT_EQ(test::S().menu.subPick, 1);
  test::S().menu.subPick = 4;
  menu({key::Enter}, "100", key::Enter);
  EXPECT_EQ(test::S().bank.options.hintsAllowed, 100);
}

TEST_F(EditShell, ChoicePromptsOfferTheSettingAndStoreTheHighlight) {
  start();
  struct Case {
    char pick;
    bool* setting;
    int boxCol, boxRow;
    std::string caption;
  } cases[] = {
      {'q', &test::S().bank.options.randomizeQuestions, 38, 7, "Randomize Questions ?  Yes No"},
      {'c', &test::S().bank.options.randomizeChoices, 38, 8, "Randomize Choices ?  Yes No"},
      {'i', &test::S().bank.options.informRightWrong, 38, 9, "Inform Right/Wrong ? Yes No"},
      {'d', &test::S().bank.options.informCorrectAnswer, 38, 10, "Inform Correct Answer ? Yes No"},
  };
  for (const auto& c : cases) {
    bool was = *c.setting;
    test::S().menu.mainPick = 1;
    test::S().menu.subPick = 0;
    menu({K('o'), K(c.pick)});
    EXPECT_EQ(textAt(c.boxCol + 2, c.boxRow + 1, static_cast<int>(c.caption.size())), c.caption) << dump();
    EXPECT_EQ(ch(c.boxCol, c.boxRow), 0xDA);
    // The current setting is highlighted: Yes when on, No when off.
    int yes = c.boxCol + 2 + static_cast<int>(c.caption.size()) - 6;
    EXPECT_EQ(bg(yes, c.boxRow + 1), was ? test::U().colours.PromptHighlight().bg : test::U().colours.Prompt().bg);
    menu({key::Enter, key::Left, key::Enter});
    EXPECT_EQ(*c.setting, !was) << c.caption;
    menu({key::Enter, key::Right, key::Esc});  // Esc keeps what is highlighted
    EXPECT_EQ(*c.setting, was) << c.caption;
  }
}

TEST_F(EditShell, FormLengthRefusesNineAnd121AndOffers66) {
  start();
  menu({K('s'), K('f')});
  EXPECT_EQ(textAt(36, 9, 5), "66   ") << dump();
  for (const char* typed : {"9", "121"}) {
    test::S().menu.mainPick = 6;
    test::S().menu.subPick = 4;
    menu({key::Enter}, typed, key::Enter);
    EXPECT_NE(row(25).find("Error value must be in the range 10 to 120 - Press any key to resume"),
              std::string::npos)
        << dump();
  }
  EXPECT_EQ(test::S().setup.formLength, 66);
  menu({key::Enter}, "120", key::Enter);
  EXPECT_EQ(test::S().setup.formLength, 120);
}

TEST_F(EditShell, NewAsksEraseAllDataAndOnYesStartsAfresh) {
  start();
  test::S().bank.fileName = "/somewhere/MATHS.QZL";
  test::S().bank.unnamed = false;
  test::S().bank.verified = true;
  test::S().bank.options.timeLimit = 30;
  menu({K('f'), K('n')});
  EXPECT_EQ(textAt(16, 6, 26), " Erase all Data.  (Y/N) ? ") << dump();
  EXPECT_EQ(ch(15, 5), 201);
  menu({K('n'), K('n')});
  EXPECT_EQ(test::S().bank.fileName.view(), "/somewhere/MATHS.QZL");
  EXPECT_FALSE(shows("Erase all Data.")) << dump();
  menu({key::Enter, K('y')});
  EXPECT_EQ(test::S().bank.fileName.view(), "NONAME.QZL");
  EXPECT_TRUE(test::S().bank.unnamed);
  EXPECT_FALSE(test::S().bank.verified);
  EXPECT_EQ(test::S().bank.questionCount, 1);
  EXPECT_EQ(test::S().bank.options.timeLimit, 30);  // the options stay
  EXPECT_EQ(textAt(40, 3, 12), "NONAME.QZL  ");
  EXPECT_FALSE(shows("Erase all Data.")) << dump();
  EXPECT_EQ(ch(15, 5), ' ');
}

TEST_F(EditShell, VerifyTestOnTheEmptyBankReportsAndRunTestVerifiesAgain) {
  start();
  menu({K('o'), K('v')});
  EXPECT_TRUE(shows("Error: Blank Question")) << dump();
  EXPECT_TRUE(shows(" Verifing Questions "));
  test::S().menu.mainPick = 1;
  test::S().menu.subPick = 0;
  menu({K('o'), K('v'), key::Enter, key::Esc});  // the next fault, then abort
  EXPECT_FALSE(test::S().bank.verified);
  EXPECT_FALSE(shows("Verifing")) << dump();
  EXPECT_EQ(test::S().menu.mainPick, 3);
  EXPECT_EQ(test::S().menu.subPick, 7);
  // Run Test verifies instead of running.
  test::S().menu.mainPick = 4;
  test::S().menu.subPick = 0;
  menu({key::Enter});
  EXPECT_TRUE(shows("Error: Blank Question")) << dump();
  menu({key::Enter, key::Esc});
  EXPECT_FALSE(test::S().bank.verified);
  EXPECT_FALSE(shows("F10-Abort Test"));
}

TEST_F(EditShell, VerifyTestThatPassesWaitsForAKeyAndRunTestThenRunsAtOnce) {
  dir.write("GOOD.QZL", test::QuestionFileBytes(2));
  start();
  menu({K('f'), K('l'), key::Enter, key::Enter, K('y')});
  ASSERT_EQ(test::S().bank.questionCount, 2) << dump();
  test::S().menu.mainPick = 3;
  test::S().menu.subPick = 7;
  menu({key::Enter});
  EXPECT_TRUE(shows("No Errors Detected")) << dump();
  EXPECT_TRUE(shows(" Press any key "));
  menu({key::Enter, key::Space});
  EXPECT_TRUE(test::S().bank.verified);
  test::S().menu.mainPick = 4;
  test::S().menu.subPick = 0;
  menu({key::Enter});
  EXPECT_TRUE(shows("F10-Abort Test")) << dump();
  EXPECT_FALSE(shows("Verifing"));
}

TEST_F(EditShell, UpdateConfigWritesIntoTheStartUpDirectoryFromAnywhere) {
  std::filesystem::create_directory(dir.file("quizzes"));
  std::string quizzes = std::filesystem::canonical(dir.file("quizzes")).string();
  start();
  std::filesystem::remove(dir.file("QUIZLANT.CFG"));
  // Setup, Data directory: a folder that exists is entered at once.
  menu({K('s'), K('d')}, quizzes, key::Enter);
  EXPECT_EQ(std::filesystem::current_path().string(), quizzes);
  test::S().menu.subPick = 3;
  menu({key::Enter, key::Right, key::Enter});  // Sound off
  test::S().menu.subPick = 7;
  menu({key::Enter});
  EXPECT_EQ(std::filesystem::current_path().string(), quizzes);
  EXPECT_FALSE(std::filesystem::exists(dir.file("quizzes/QUIZLANT.CFG")));
  ASSERT_TRUE(std::filesystem::exists(dir.file("QUIZLANT.CFG")));

  // Read back in the start-up directory: the folder and the sound are kept.
  std::filesystem::current_path(dir.path());
  ApplySetupDefaults(test::S().setup);
  test::RunScript([] { ReadConfig(test::S()); });
  EXPECT_EQ(test::S().setup.dataDirectory.view(), quizzes);
  EXPECT_FALSE(test::S().setup.sound);

  // A folder that does not exist: "Path not found.", stored all the same.
  test::S().menu.subPick = 2;
  menu({key::Enter}, "/no/such/folder", key::Enter);
  EXPECT_EQ(textAt(22, 12, 29), " Path not found.  Press ESC. ") << dump();
  EXPECT_EQ(test::S().setup.dataDirectory.view(), "/no/such/folder");
}

// Run in a child as a user without rights when the tests run as root: the
// folder takes no new file, though its files could be written in place.
TEST_F(EditShell, SaveAndUpdateConfigIntoAReadOnlyFolderReportAndKeepTheOldFiles) {
  dir.write("Q.QZL", test::QuestionFileBytes(2));
  const std::string config = dir.read("QUIZLANT.CFG"), questions = dir.read("Q.QZL");
  chmod(dir.path().c_str(), 0555);
  chmod(dir.file("Q.QZL").c_str(), 0666);
  chmod(dir.file("QUIZLANT.CFG").c_str(), 0666);
  int failed = test::RunWithoutRights([&] {
    start();
    m.press(K('y'));  // "Are you sure"
    if (!test::RunScript([] { LoadQuestions(test::S(), "Q.QZL"); })) return 5;
    test::S().bank.options.timeLimit = 30;
    test::S().menu.mainPick = 1;
    test::S().menu.subPick = 3;  // File, Save: the box waits when the keys run out
    menu({key::Enter});
    if (!shows(" Access denied.  Press ESC. ")) return 1;
    test::S().menu.mainPick = 6;
    test::S().menu.subPick = 7;  // Setup, Update Config
    DrawEditorScreen(test::U().colours, test::S().program);  // the first box gone
    menu({key::Enter});
    if (!shows(" Access denied.  Press ESC. ")) return 2;
    if (dir.read("Q.QZL") != questions || dir.read("QUIZLANT.CFG") != config) return 3;
    if (std::distance(std::filesystem::directory_iterator(dir.path()), {}) != 2) return 4;
    return 0;
  });
  chmod(dir.path().c_str(), 0755);
  if (failed == test::kCannotDropRights) GTEST_SKIP() << "runs as root and cannot become a user without rights";
  EXPECT_EQ(failed, 0) << "failed check " << failed;
}

TEST_F(EditShell, LoadFromTheMenuShowsTheLoadedQuestionUnderIt) {
  dir.write("Q.QZL", test::QuestionFileBytes(2));
  start();
  test::S().menu.subPick = 1;  // File, Load: the mask, the picker's first file, "Are you sure"
  menu({key::Enter, key::Enter, key::Enter, K('y'), key::Esc});  // Esc: the File menu closed again
  EXPECT_EQ(test::S().bank.questionCount, 2);
  EXPECT_EQ(textAt(2, 3, 16), "Question 1/2    ") << dump();
  EXPECT_EQ(textAt(2, 4, 11), "Question 1 ");
  EXPECT_EQ(textAt(40, 3, 6), "Q.QZL ");
  EXPECT_EQ(textAt(65, 3, 1), std::string(test::S().bank.current().answer.view()));
}

TEST_F(EditShell, DamagedColoursAndFormLengthStillGiveAUsableProgram) {
  std::string good = dir.read("QUIZLANT.CFG");
  // Every colour field and the form length replaced by rubbish.
  std::string bad = good.substr(0, 26);
  std::size_t at = 26;
  int field = 0;
  while (at < good.size()) {
    std::size_t end = good.find_first_of(std::string("\0\xFF\x1A", 3), at);
    if (end == std::string::npos) end = good.size();
    std::string f = good.substr(at, end - at);
    ++field;
    bool colour = field > 6 && field <= 43, length = field == 45;
    bad += colour ? (field % 2 ? "999" : "-7") : length ? "x" : f;
    if (end < good.size()) bad += good[end];
    at = end + 1;
  }
  dir.write("QUIZLANT.CFG", bad);
  start();
  EXPECT_EQ(test::S().setup.formLength, 10);  // brought into the prompt's range
  menu({K('s'), K('f')});
  for (int c = 1; c <= 80; ++c)
    for (int r = 1; r <= 25; ++r) {
      ASSERT_LE(fg(c, r), 15);
      ASSERT_LE(bg(c, r), 7);
    }
  EXPECT_EQ(textAt(36, 9, 5), "10   ") << dump();
  menu({key::Enter}, "66", key::Enter);
  EXPECT_EQ(test::S().setup.formLength, 66);
}

// Quit and Alt-X over unsaved work ask whether to save it first, and an
// answer there ends the program without the Exit question; an unchanged bank
// is asked only the Exit question.
TEST_F(EditShell, QuitAndAltXAskToSaveUnsavedWork) {
  enum Outcome { Ends, Stays };
  struct Case {
    const char* what;
    bool altX, named, changed, readOnly;
    std::vector<KeyWord> answer;
    Outcome outcome;
    const char* file;     // read back afterwards
    int timeLimitInFile;  // what it holds then
  } cases[] = {
      {"unchanged: Exit question, no", false, true, false, false, {K('n')}, Stays, "Q.QZL", 0},
      {"unchanged: Exit question, yes", true, true, false, false, {K('y')}, Ends, "Q.QZL", 0},
      {"no drops the changes", false, true, true, false, {K('n')}, Ends, "Q.QZL", 0},
      {"Esc goes back", true, true, true, false, {key::Esc}, Stays, "Q.QZL", 0},
      {"yes saves into the file", false, true, true, false, {K('y')}, Ends, "Q.QZL", 77},
      {"yes saves through Write to", true, false, true, false, {K('y'), K('N'), K('E'), K('W'), key::Enter}, Ends,
       "NEW.QZL", 77},
      {"Esc in Write to goes back", false, false, true, false, {K('y'), key::Esc}, Stays, "Q.QZL", 0},
      {"a failed save goes back", true, true, true, true, {K('y'), key::Esc}, Stays, "Q.QZL", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<KeyWord> keys = c.altX ? std::vector<KeyWord>{K('e'), key::Enter, AltKey('X')}
                                       : std::vector<KeyWord>{K('f'), K('q')};
    auto startOver = [&] {
      test::NewProgramState();
      chmod(dir.file("Q.QZL").c_str(), 0644);
      dir.write("Q.QZL", test::QuestionFileBytes(2));
      std::filesystem::remove(dir.file("NEW.QZL"));
      start();
      m.press(K('y'));  // "Are you sure"
      if (c.named) {
        ASSERT_TRUE(LoadQuestions(test::S(), "Q.QZL"));
      }
      m.clearKeys();
      if (c.changed) test::S().bank.options.timeLimit = 77;
      if (c.readOnly) chmod(dir.file("Q.QZL").c_str(), 0444);
    };
    startOver();
    menu(keys);
    EXPECT_TRUE(shows(c.changed ? " Save changes  (Y/N) ? " : " Exit to DOS  (Y/N) ? ")) << dump();

    startOver();
    keys.insert(keys.end(), c.answer.begin(), c.answer.end());
    Outcome got = Stays;
    try {
      menu(keys);
    } catch (const ProgramExit& e) {
      EXPECT_EQ(e.code, 0);
      got = Ends;
    }
    EXPECT_EQ(got, c.outcome) << dump();
    if (got == Stays) {
      EXPECT_FALSE(shows("(Y/N) ?")) << dump();
    }
    chmod(dir.file("Q.QZL").c_str(), 0644);
    // The time limit is the second field after the signature and its two bytes.
    std::string bytes = dir.read(c.file);
    std::size_t count = bytes.find('\0', 21);
    ASSERT_NE(count, std::string::npos);
    EXPECT_EQ(bytes.substr(count + 1, bytes.find('\0', count + 1) - count - 1), std::to_string(c.timeLimitInFile));
    EXPECT_FALSE(std::filesystem::exists(dir.file("NONAME.QZL.save")));
  }
}

}  // namespace
// Each Printing pick of the menu writes its own report; Setup, Printer Output
// chooses the file first.
TEST_F(EditShell, PrintingPicksWriteTheirReports) {
  start();
  menu({K('s'), K('p'), key::Right, key::Right, key::Enter, key::Enter});
  ASSERT_EQ(test::S().print.destination, Destination::File) << dump();
  test::S().bank.current().questionLines[0] = "What is two and two?";
  test::S().bank.choiceLines[0] = "four";
  test::S().bank.current().answer = "A";
  test::S().bank.current().hint = "count";
  StoreChoiceLines(test::S().bank);
  struct Case {
    int down;  // lines below Current Question
    std::string_view shows;
  } cases[] = {{0, "Answer: A"}, {1, "Question 1"}, {2, "Answer: A"}, {3, "Answers:"}, {4, "Hints:"},
               {5, "Answer Sheet."}};
  for (const Case& c : cases) {
    std::filesystem::remove(dir.file("REPORT.TXT"));
    std::vector<KeyWord> keys = {key::Esc, K('p')};
    for (int i = 0; i < c.down; ++i) keys.push_back(key::Down);
    keys.push_back(key::Enter);
    menu(keys);
    EXPECT_EQ(test::S().menu.mainPick, 5);
    EXPECT_EQ(test::S().menu.subPick, c.down + 1);
    EXPECT_NE(dir.read("REPORT.TXT").find(c.shows), std::string::npos) << c.down;
  }
  menu({key::Esc, K('p'), key::Down, key::Enter});  // Test: no answer
  EXPECT_EQ(dir.read("REPORT.TXT").find("Answer: "), std::string::npos);
  menu({key::Esc, K('p'), key::Up, key::Enter}, "Term test", key::Enter);  // Report Header
  EXPECT_EQ(test::S().bank.options.reportHeader.view(), CentreHeader("Term test").view());
}

}  // namespace qz
