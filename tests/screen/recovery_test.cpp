// The copy quizedit keeps of unsaved work when it is told to end.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <vector>
#include <string>

#include "apps/quizedit/recovery.h"
#include "apps/quizedit/shell.h"
#include "bank/bank.h"
#include "bank/qfile.h"
#include "editor/editor.h"
#include "shell/filecmds.h"
#include "testrun/testrun.h"
#include "tests/support/fixture.h"
#include "tests/support/samples.h"
#include "toolkit/keyboard.h"
#include "ui/boxes.h"
#include "ui/colours.h"

namespace qz {
namespace {

namespace fs = std::filesystem;

class Recovery : public test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    test::UseEditState();
    test::S().program.confirmLoad = false;
    NoteBankFiled(test::S().bank);
  }
  std::string lastLine() const { return m.lineCount() ? std::string(m.lineAt(m.lineCount() - 1)) : ""; }
  // The questions' first lines and first choices of a question file, loaded afresh.
  std::string contents(const std::string& path) {
    EXPECT_TRUE(LoadQuestions(test::S(), path));
    std::string s = std::to_string(test::S().bank.options.timeLimit);
    FirstQuestion(test::S().bank);
    for (int i = 0; i < test::S().bank.questionCount; ++i) {
      LoadChoiceLines(test::S().bank);
      s += "|" + std::string(test::S().bank.current().questionLines[0].view()) + ":" +
           std::string(test::S().bank.choiceLines[0].view()) + "," + std::string(test::S().bank.choiceLines[2].view());
      if (i + 1 < test::S().bank.questionCount) NextQuestion(test::S().bank);
    }
    return s;
  }
  void showEditor() {
    HandColoursToToolkit(test::U());
    DrawEditorScreen(test::U().colours, test::S().program);
    RegisterEditorExitKeys(test::Tk(), EditMenuKeys());
  }
  // Edits over the keys queued; the program is told to end (the ending hook
  // runs) at the first wait at which `text` stands at col, row.  True when it was.
  bool editUntilShown(int col, int row, std::string_view text) {
    showEditor();
    static const ScriptedMachine* machine;
    static int c, r;
    static std::string want;
    static bool ended;
    machine = &m;
    c = col;
    r = row;
    want = text;
    ended = false;
    test::Tk().idle = [] {
      if (ended || machine->screen().textAt(c, r, static_cast<int>(want.size())).view() != want) return;
      ended = true;
      KeepUnsavedWork(test::EditS());
    };
    int mainPick = 2, subPick = 0;
    test::RunScript([&] { EditLoop(test::EditS().editing(), mainPick, subPick); });
    return ended;
  }
  test::TempDir dir;
};

// quizedit FILE with recovery copies beside it: the newest copy changed after
// FILE is offered; Y loads it as unsaved work on FILE, N keeps FILE.
TEST_F(Recovery, ANewerCopyBesideTheStartFileIsOfferedAtTheStart) {
  struct Copy {
    const char* suffix;
    int questions;
    int age;  // seconds before now
  };
  struct Case {
    const char* name;
    bool file;  // QUIZ.QZL there, with 2 questions, 100 s old
    std::vector<Copy> copies;
    KeyWord answer;  // 0: no question is asked
    int questions;   // in the bank afterwards
  } cases[] = {
      {"newer copy, Y", true, {{".save", 5, 10}}, CharKey('y'), 5},
      {"newer copy, N", true, {{".save", 5, 10}}, CharKey('n'), 2},
      {"newer copy, Esc", true, {{".save", 5, 10}}, key::Esc, 2},
      {"older copy", true, {{".save", 5, 200}}, 0, 2},
      {"the newest of several", true, {{".save", 5, 50}, {".save.1", 7, 10}, {".save.2", 3, 300}}, CharKey('y'), 7},
      {"only .save.1", true, {{".save.1", 4, 10}}, CharKey('y'), 4},
      {"no file, a copy", false, {{".save", 6, 10}}, CharKey('y'), 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& e : fs::directory_iterator(dir.path())) fs::remove(e.path());
    const auto now = fs::file_time_type::clock::now();
    const std::string path = dir.file("QUIZ.QZL");
    if (c.file) {
      dir.write("QUIZ.QZL", test::QuestionFileBytes(2));
      fs::last_write_time(path, now - std::chrono::seconds(100));
    }
    for (const Copy& k : c.copies) {
      dir.write(std::string("QUIZ.QZL") + k.suffix, test::QuestionFileBytes(k.questions));
      fs::last_write_time(path + k.suffix, now - std::chrono::seconds(k.age));
    }
    NewBank(test::S().bank);
    NoteBankFiled(test::S().bank);
    showEditor();
    m.clearKeys();
    m.screen().clear();
    if (c.answer) m.press(c.answer);
    static std::string asked;
    asked.clear();
    test::Tk().idle = [this] {
      if (dump().find("Recovery copy found, load it") != std::string::npos) asked = "asked";
    };
    EXPECT_TRUE(test::RunScript([&] { LoadStartFileOrCopy(test::EditS(), path); }));
    test::Tk().idle = nullptr;
    EXPECT_EQ(asked == "asked", c.answer != 0);
    EXPECT_EQ(test::S().bank.questionCount, c.questions);
    EXPECT_EQ(test::S().bank.fileName.view(), path);
    EXPECT_EQ(BankDiffersFromFile(test::S().bank), c.answer == CharKey('y'));
    for (const Copy& k : c.copies) EXPECT_TRUE(fs::exists(path + k.suffix)) << k.suffix;  // never removed
  }
}

TEST_F(Recovery, NothingChangedKeepsNothing) {
  test::S().bank.current().answer = "?";  // what the editor makes of a blank answer
  KeepUnsavedWork(test::EditS());
  dir.write("Q.QZL", test::QuestionFileBytes(2));
  ASSERT_TRUE(LoadQuestions(test::S(), "Q.QZL"));
  StoreChoiceLines(test::S().bank);
  KeepUnsavedWork(test::EditS());
  test::S().bank.options.timeLimit = 20;
  SaveQuestions(test::S(), test::S().bank.fileName);
  KeepUnsavedWork(test::EditS());
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 1) << lastLine();
  EXPECT_EQ(m.lineCount(), 0u);
}

TEST_F(Recovery, UnsavedBankGoesToTheCurrentDirectoryNeverOverAFile) {
  test::S().bank.current().questionLines[0] = "Typed but never saved";
  test::S().bank.choiceLines[0] = "still in the work copy";
  KeepUnsavedWork(test::EditS());
  std::string first = dir.file("NONAME.QZL.save");
  ASSERT_TRUE(fs::exists(first)) << lastLine();
  EXPECT_EQ(lastLine(), "Unsaved questions kept in " + first);
  std::string bytes = dir.read("NONAME.QZL.save");

  // Later copies take the next free names.
  dir.write("NONAME.QZL.save.1", "someone else's");
  test::S().bank.options.timeLimit = 45;
  KeepUnsavedWork(test::EditS());
  EXPECT_EQ(dir.read("NONAME.QZL.save"), bytes);
  EXPECT_EQ(dir.read("NONAME.QZL.save.1"), "someone else's");
  EXPECT_EQ(lastLine(), "Unsaved questions kept in " + dir.file("NONAME.QZL.save.2"));

  EXPECT_EQ(contents(first), "0|Typed but never saved:still in the work copy,");
  EXPECT_EQ(contents(dir.file("NONAME.QZL.save.2")), "45|Typed but never saved:still in the work copy,");
}

TEST_F(Recovery, ChangedFileIsKeptBesideItOrHereWhenItsFolderIsGone) {
  fs::create_directory(dir.file("sub"));
  dir.write("sub/Maths.QZL", test::QuestionFileBytes(3));
  std::string original = dir.read("sub/Maths.QZL");
  ASSERT_TRUE(LoadQuestions(test::S(), "sub/Maths.QZL"));
  NextQuestion(test::S().bank);
  LoadChoiceLines(test::S().bank);
  test::S().bank.choiceLines[2] = "Changed 2";
  KeepUnsavedWork(test::EditS());
  EXPECT_EQ(dir.read("sub/Maths.QZL"), original);
  EXPECT_EQ(contents(dir.file("sub/Maths.QZL.save")), "0|Question 1:Right 1,Wrong 1|Question 2:Right 2,Changed 2|Question 3:Right 3,Wrong 3");

  ASSERT_TRUE(LoadQuestions(test::S(), "sub/Maths.QZL"));
  DeleteQuestion(test::S().bank);
  LoadChoiceLines(test::S().bank);
  fs::remove_all(dir.file("sub"));
  KeepUnsavedWork(test::EditS());
  EXPECT_EQ(lastLine(), "Unsaved questions kept in " + dir.file("Maths.QZL.save"));
  EXPECT_EQ(contents(dir.file("Maths.QZL.save")), "0|Question 2:Right 2,Wrong 2|Question 3:Right 3,Wrong 3");
}

TEST_F(Recovery, TestRunCutShortLeavesTheChoicesInTheirOrder) {
  dir.write("Q.QZL", test::QuestionFileBytes(2));
  ASSERT_TRUE(LoadQuestions(test::S(), "Q.QZL"));
  test::S().bank.options.randomizeChoices = true;
  test::S().bank.options.randomizeQuestions = true;
  // Runs until it waits for the answer; then the program is told to end.
  for (int seed = 0; seed < 8; ++seed) {
    m.clearKeys();
    EXPECT_FALSE(test::RunScript([] { RunTest(test::S().testContext()); }));
    KeepUnsavedWork(test::EditS());
  }
  EXPECT_EQ(contents(dir.file("Q.QZL.save")), "0|Question 1:Right 1,Wrong 1|Question 2:Right 2,Wrong 2");
  EXPECT_EQ(contents(dir.file("Q.QZL.save.7")), "0|Question 1:Right 1,Wrong 1|Question 2:Right 2,Wrong 2");
  EXPECT_TRUE(test::S().bank.options.randomizeChoices);
}

// The program told to end while F9's verification shows the second question:
// the choice typed in the first is in the copy, the second is as it was.
TEST_F(Recovery, EndingInsideAnEditorCommandKeepsEachQuestionItsOwn) {
  dir.write("Q.QZL", test::QuestionFileBytes(2));
  ASSERT_TRUE(LoadQuestions(test::S(), "Q.QZL"));
  NextQuestion(test::S().bank);
  test::S().bank.current().questionLines[0].clear();  // a fault, so verification stops here
  FirstQuestion(test::S().bank);
  LoadChoiceLines(test::S().bank);
  for (int i = 0; i < 5; ++i) m.press(key::Enter);  // to choice A
  m.type("X");
  m.press(key::F9);
  ASSERT_TRUE(editUntilShown(22, 13, "Error: Blank Question ")) << dump();
  EXPECT_EQ(contents(dir.file("Q.QZL.save")), "0|Question 1:Right 1X,Wrong 1|:Right 2,Wrong 2");
}

// Told to end while a window or question of the editor waits over the form
// (the keys run out there): the line being typed is in the copy.
TEST_F(Recovery, EndingUnderAWindowOfTheEditorKeepsTheLineBeingTyped) {
  struct Case {
    const char* what;
    KeyWord key;
    int col, row;
    std::string_view shows;
  } cases[] = {
      {"help", key::F1, 18, 7, "Cursor Movement Commands"},
      {"hint entry", AltKey('H'), 11, 15, "Enter hint for question"},
      {"save question", AltKey('X'), 36, 18, "Save changes"},
      {"erase all question", AltKey('C'), 21, 25, "Erase all entries!"},
  };
  for (const Case& c : cases) {
    dir.write("Q.QZL", test::QuestionFileBytes(2));
    fs::remove(dir.file("Q.QZL.save"));
    ASSERT_TRUE(LoadQuestions(test::S(), "Q.QZL"));
    test::S().bank.options.hintsAllowed = 1;
    showEditor();
    m.clearKeys();
    for (int i = 0; i < 5; ++i) m.press(key::Enter);  // to choice A
    m.type("X");
    m.press(c.key);
    int mainPick = 2, subPick = 0;
    ASSERT_FALSE(test::RunScript([&] { EditLoop(test::EditS().editing(), mainPick, subPick); }));
    ASSERT_EQ(textAt(c.col, c.row, static_cast<int>(c.shows.size())), c.shows) << c.what << "\n" << dump();
    KeepUnsavedWork(test::EditS());
    EXPECT_EQ(contents(dir.file("Q.QZL.save")), "0|Question 1:Right 1X,Wrong 1|Question 2:Right 2,Wrong 2") << c.what;
  }
}

TEST_F(Recovery, HintBeingTypedIsInTheCopy) {
  dir.write("Q.QZL", test::QuestionFileBytes(2));
  ASSERT_TRUE(LoadQuestions(test::S(), "Q.QZL"));
  test::S().bank.options.hintsAllowed = 1;
  m.press(AltKey('H'));
  m.type("half a hint");  // not yet entered: told to end while the prompt waits
  ASSERT_TRUE(editUntilShown(11, 16, "half a hint ")) << dump();
  ASSERT_TRUE(LoadQuestions(test::S(), dir.file("Q.QZL.save")));
  EXPECT_EQ(test::S().bank.current().hint.view(), "half a hint");
}

// Neither the file's folder nor the current one takes the copy: it goes to the
// home folder, else to the temporary folder.  A complete copy an earlier
// ending left hidden there stays.
TEST_F(Recovery, FoldersThatTakeNoCopySendItHomeThenToTheTemporaryFolder) {
  fs::create_directory(dir.file("sub"));
  dir.write("sub/Q.QZL", test::QuestionFileBytes(2));
  ASSERT_TRUE(LoadQuestions(test::S(), "sub/Q.QZL"));
  test::S().bank.options.timeLimit = 30;
  for (const char* d : {"home", "tmp"}) {
    fs::create_directory(dir.file(d));
    chmod(dir.file(d).c_str(), 0777);
  }
  dir.write("home/.Q.QZL.save.Ab12Cd", "an earlier complete copy");
  chmod(dir.file("home/.Q.QZL.save.Ab12Cd").c_str(), 0666);
  chmod(dir.file("sub").c_str(), 0555);
  chmod(dir.path().c_str(), 0755);
  test::EnvVar home("HOME", dir.file("home")), tmp("TMPDIR", dir.file("tmp"));
  auto keptIn = [&](const std::string& folder) {
    auto check = [&] {
      KeepUnsavedWork(test::EditS());
      return lastLine() == "Unsaved questions kept in " + dir.file(folder + "/Q.QZL.save") ? 0 : 1;
    };
    return geteuid() == 0 ? test::RunWithoutRights(check) : check();
  };
  int home1 = keptIn("home");
  chmod(dir.file("home").c_str(), 0555);
  int tmp1 = keptIn("tmp");
  chmod(dir.file("sub").c_str(), 0755);
  chmod(dir.file("home").c_str(), 0755);
  if (home1 == test::kCannotDropRights) GTEST_SKIP() << "root cannot become a user without rights";
  ASSERT_EQ(home1, 0);
  ASSERT_EQ(tmp1, 0);
  EXPECT_EQ(dir.read("home/.Q.QZL.save.Ab12Cd"), "an earlier complete copy");
  EXPECT_EQ(contents(dir.file("home/Q.QZL.save")), "30|Question 1:Right 1,Wrong 1|Question 2:Right 2,Wrong 2");
  EXPECT_EQ(contents(dir.file("tmp/Q.QZL.save")), "30|Question 1:Right 1,Wrong 1|Question 2:Right 2,Wrong 2");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.file("sub")), {}), 1);
}

TEST_F(Recovery, FatalErrorKeepsTheCopyBeforeItsBox) {
  InstallFatalHandler(test::S());
  M().endingHook = &test::EditS();
  test::S().bank.current().questionLines[0] = "Typed before the fault";
  EXPECT_FALSE(test::RunScript([] { FatalError(test::S(), 200); }));
  EXPECT_EQ(textAt(22, 18, 26), " Fatal System Error (200).") << dump();
  EXPECT_FALSE(M().endingHook != nullptr);
  EXPECT_EQ(lastLine(), "Unsaved questions kept in " + dir.file("NONAME.QZL.save"));
  EXPECT_EQ(contents(dir.file("NONAME.QZL.save")), "0|Typed before the fault:,");
  InstallFatalHandler(test::S());
}

TEST_F(Recovery, CopyThatCannotBeWrittenIsReportedAndLeavesNothing) {
  dir.write("Q.QZL", test::QuestionFileBytes(2));
  ASSERT_TRUE(LoadQuestions(test::S(), "Q.QZL"));
  test::S().bank.options.timeLimit = 5;
  {
    test::FileSizeLimit full(16);  // beside the file and here alike
    KeepUnsavedWork(test::EditS());
  }
  EXPECT_EQ(lastLine(), "Unsaved questions could not be kept: Disk Write Error.");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 1);
}

}  // namespace
}  // namespace qz
