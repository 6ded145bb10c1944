// quizedit in a pseudo-terminal: a teacher's session from the keyboard, the
// file it writes taken as a test in quiztake, and the copy kept of unsaved
// work when the terminal closes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <termios.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bank/bank.h"
#include "bank/config.h"
#include "bank/qfile.h"
#include "platform/scripted.h"
#include "shell/filecmds.h"
#include "tests/support/fixture.h"
#include "tests/support/pty.h"
#include "tests/support/samples.h"
#include "ui/colours.h"
#include "ui/frame.h"

namespace qz::test {
namespace {

namespace fs = std::filesystem;

constexpr char kEnter[] = "\r", kF2[] = "\x1bOQ", kF10[] = "\x1b[21~", kAltI[] = "\x1bi";

std::string Times(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

class QuizeditE2E : public ::testing::Test {
 protected:
  void SetUp() override { WriteDefaultConfig(dir_.file("QUIZLANT.CFG")); }
  PtyOptions options(const char* program = QZ_BUILD_DIR "/quizedit") const {
    PtyOptions o;
    o.program = program;
    o.dir = dir_.path();
    return o;
  }
  // Past the about panel to the menu bar, then into the editor; the key waits
  // while the panel's last line is typed in.
  static void ToEditor(PtySession& s, const std::string& fileName = "NONAME.QZL") {
    ASSERT_TRUE(s.waitForText(std::string(AboutLine(1).view()))) << s.dump();
    s.send(" ");
    ASSERT_TRUE(s.waitForText(fileName)) << s.dump();
    s.send("e");
    s.send(kEnter);
    ASSERT_TRUE(s.waitFor([&] { return s.cursorRow() == 4; })) << s.dump();
  }
  // A question as a teacher types it from question line 1: the text, Enter to
  // choice A, Enter twice to choice B, Enter to the answer field.
  static void TypeQuestion(PtySession& s, const std::string& text, const std::string& a, const std::string& b) {
    s.send(text + Times(kEnter, 5) + a + Times(kEnter, 2) + b + Times(kEnter, 8) + "a");
    ASSERT_TRUE(s.waitFor([&] { return s.textAt(65, 3, 1) == "A"; })) << s.dump();
  }
  // The questions' first lines and their first two choices, read back.
  std::string Contents(const std::string& name) const { return ContentsOf(dir_.file(name)); }
  static std::string ContentsOf(const std::string& path) {
    ScriptedMachine m;
    SetMachine(&m);
    ResetBankAndSetup();
    std::string s;
    if (LoadQuestions(test::S(), path)) {
      FirstQuestion(test::S().bank);
      for (int i = 0; i < test::S().bank.questionCount; ++i) {
        LoadChoiceLines(test::S().bank);
        s += "|" + std::string(test::S().bank.current().questionLines[0].view()) + ":" +
             std::string(test::S().bank.choiceLines[0].view()) + "," + std::string(test::S().bank.choiceLines[2].view()) + ":" +
             std::string(test::S().bank.current().answer.view());
        if (i + 1 < test::S().bank.questionCount) NextQuestion(test::S().bank);
      }
    }
    SetMachine(nullptr);
    return s;
  }
  // quizedit started in the folder `name`, made below the test's folder with
  // the default configuration and a question file Q.QZL of two questions, so
  // that several run side by side.
  std::unique_ptr<PtySession> StartIn(const std::string& name, std::vector<std::string> args = {}) const {
    std::string folder = dir_.file(name);
    fs::create_directory(folder);
    WriteDefaultConfig(folder + "/QUIZLANT.CFG");
    dir_.write(name + "/Q.QZL", QuestionFileBytes(2));
    PtyOptions o = options();
    o.dir = folder;
    o.args = std::move(args);
    return std::make_unique<PtySession>(o);
  }
  TempDir dir_;
};

TEST_F(QuizeditE2E, TwoQuestionsWrittenSavedAndTakenInQuiztake) {
  {
    PtySession s(options());
    ToEditor(s);
    TypeQuestion(s, "Capital of France?", "Paris", "Rome");
    s.send(kAltI);  // a new question in front of it, the cursor in its first line
    ASSERT_TRUE(s.waitForText("Question 1/2")) << s.dump();
    ASSERT_TRUE(s.waitFor([&] { return s.cursorRow() == 4 && s.cursorCol() == 2; })) << s.dump();
    TypeQuestion(s, "What is 2+2?", "Four", "Five");
    s.send(kF2);  // unnamed: Write to
    ASSERT_TRUE(s.waitForText("Enter filename")) << s.dump();
    s.send("ARITH");
    s.send(kEnter);
    ASSERT_TRUE(s.waitForText("ARITH.QZL")) << s.dump();
    s.send(kF10);
    ASSERT_TRUE(s.waitQuiet());
    s.send("fq");
    ASSERT_TRUE(s.waitForText("Exit to DOS")) << s.dump();
    s.send("y");
    EXPECT_TRUE(ExitedWith(s.waitExit(), 0));
  }
  EXPECT_EQ(Contents("ARITH.QZL"), "|What is 2+2?:Four,Five:A|Capital of France?:Paris,Rome:A");

  PtySession t(options(QZ_BUILD_DIR "/quiztake"));
  ASSERT_TRUE(PastAboutPanel(t)) << t.dump();
  ASSERT_TRUE(t.waitForText("File: NONAME.QZL")) << t.dump();
  t.send("\r\r\r");  // File, Load, the mask
  ASSERT_TRUE(t.waitForText("ARITH.QZL")) << t.dump();
  t.send("\r");
  ASSERT_TRUE(t.waitForText("2 Question(s) Loaded")) << t.dump();
  t.send("\x1b[C");  // Run Test
  ASSERT_TRUE(t.waitQuiet());
  t.send("\r");
  for (const char* q : {"What is 2+2?", "Capital of France?"}) {
    ASSERT_TRUE(t.waitForText(q)) << t.dump();
    t.send("\r");  // choice A, the right one
    ASSERT_TRUE(t.waitForText("Correct.")) << t.dump();
    t.send("\r");
  }
  ASSERT_TRUE(t.waitForText("Questions Correct: 2")) << t.dump();
}

// A typed character lands where the cursor stands: no move is sent before
// it, nor after it to where the writing has left the cursor.
TEST_F(QuizeditE2E, ATypedCharacterIsSentWithoutACursorMove) {
  PtySession s(options());
  ToEditor(s);
  ASSERT_TRUE(s.waitQuiet());
  for (std::string c : {"x", "y"}) {
    int col = s.cursorCol();
    std::size_t before = s.bytesReceived();
    s.send(c);
    ASSERT_TRUE(s.waitFor([&] { return s.cursorCol() == col + 1; })) << s.dump();
    ASSERT_TRUE(s.waitQuiet(50));
    std::string sent(s.output().substr(before));
    if (c == "y") {
      EXPECT_EQ(sent, "y");  // the colours as for the x before it
    }
    EXPECT_EQ(sent.substr(sent.size() - 1), c);
  }
}

TEST_F(QuizeditE2E, HangUpWithUnsavedWorkLeavesACopyThatLoads) {
  PtySession s(options());
  ToEditor(s);
  TypeQuestion(s, "Kept after the hang-up", "Yes", "No");
  s.send(Times("\x1b[A", 8) + "still typing");  // choice B, line 1: not yet taken over
  ASSERT_TRUE(s.waitForText("Nostill typing")) << s.dump();
  s.signal(SIGHUP);
  EXPECT_TRUE(KilledBy(s.waitExit(), SIGHUP));
  EXPECT_EQ(Contents("NONAME.QZL.save"), "|Kept after the hang-up:Yes,Nostill typing:A");
}

TEST_F(QuizeditE2E, SigtermSaysWhereTheCopyWentAndNothingChangedLeavesNone) {
  dir_.write("NONAME.QZL.save", "an earlier copy");
  {
    PtySession s(options());
    ToEditor(s);
    s.send("One line");
    ASSERT_TRUE(s.waitForText("One line")) << s.dump();
    s.signal(SIGTERM);
    EXPECT_TRUE(KilledBy(s.waitExit(), SIGTERM));
    EXPECT_FALSE(s.altScreen());
    EXPECT_TRUE(s.localModes() & ICANON);
    EXPECT_TRUE(s.contains("Unsaved questions kept in " + dir_.file("NONAME.QZL.save.1"))) << s.dump();
  }
  EXPECT_EQ(dir_.read("NONAME.QZL.save"), "an earlier copy");
  EXPECT_EQ(Contents("NONAME.QZL.save.1"), "|One line:,:?");

  for (int sig : {SIGHUP, SIGTERM}) {
    PtySession s(options());
    ToEditor(s);
    s.send("\x1b[B");  // a move, nothing typed
    s.signal(sig);
    EXPECT_TRUE(KilledBy(s.waitExit(), sig));
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), {}), 3);
}

// Every signal sent to end the program keeps the copy as SIGTERM does; the
// sessions run side by side, each in a folder of its own.
TEST_F(QuizeditE2E, EverySignalThatEndsTheProgramKeepsTheCopy) {
  const int signals[] = {SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPWR, SIGXCPU};
  std::vector<std::unique_ptr<PtySession>> sessions;
  for (int sig : signals) sessions.push_back(StartIn("s" + std::to_string(sig)));
  for (std::size_t i = 0; i < sessions.size(); ++i) {
    PtySession& s = *sessions[i];
    int sig = signals[i];
    std::string text = "Signal " + std::to_string(sig);
    ToEditor(s);
    s.send(text);
    ASSERT_TRUE(s.waitForText(text)) << s.dump();
    s.signal(sig);
    EXPECT_TRUE(KilledBy(s.waitExit(), sig)) << sig;
    std::string copy = dir_.file("s" + std::to_string(sig) + "/NONAME.QZL.save");
    EXPECT_TRUE(s.contains("Unsaved questions kept in " + copy)) << sig << s.dump();
    EXPECT_EQ(ContentsOf(copy), "|" + text + ":,:?") << sig;
  }
}

// A window closed over unsaved work: the terminal hung up and hang-ups
// arriving all through the save.  Every trial keeps the whole copy, ends by
// the first hang-up and leaves no temporary file.  The trials of a way run
// side by side, each in a folder of its own.
TEST_F(QuizeditE2E, ClosedTerminalAndRepeatedHangUpsAlwaysKeepTheCopy) {
  struct Way {
    const char* what;
    bool closeTerminal;
    int gapMs;  // between hang-ups to the process group, sent until it ends
  } ways[] = {
      {"window closed, hang-ups back to back", true, 0},
      {"window closed, hang-ups a millisecond apart", true, 1},
      {"terminal open, hang-ups a millisecond apart", false, 1},
  };
  constexpr int kTrials = 12;
  int n = 0;
  for (const Way& w : ways) {
    std::vector<std::unique_ptr<PtySession>> sessions;
    std::vector<std::string> dirs;
    for (int trial = 0; trial < kTrials; ++trial) {
      dirs.push_back("t" + std::to_string(n++));
      sessions.push_back(StartIn(dirs.back()));
    }
    int kept = 0;
    for (int trial = 0; trial < kTrials; ++trial) {
      PtySession& s = *sessions[trial];
      std::string text = "Trial " + std::to_string(trial);
      ToEditor(s);
      s.send(text);
      ASSERT_TRUE(s.waitForText(text)) << s.dump();
      if (w.closeTerminal) s.closeTerminal();
      int status = -1;
      for (int i = 0; i < 5000 && status == -1; ++i) {
        s.signalGroup(SIGHUP);
        if (w.gapMs == 0) s.signalGroup(SIGHUP);
        status = s.waitExit(w.gapMs);
      }
      EXPECT_TRUE(KilledBy(status, SIGHUP)) << w.what << " " << trial << ": " << status;
      std::string copy = dir_.file(dirs[trial] + "/NONAME.QZL.save");
      if (fs::exists(copy) && ContentsOf(copy) == "|" + text + ":,:?") ++kept;
      for (const auto& e : fs::directory_iterator(dir_.file(dirs[trial])))
        EXPECT_NE(e.path().filename().string()[0], '.') << w.what << " " << trial << ": " << e.path();
    }
    EXPECT_EQ(kept, kTrials) << w.what;
  }
}

// Two quizedit on one file: the second save asks before it replaces the
// first one's; No keeps that, a later Yes replaces it.
TEST_F(QuizeditE2E, TwoProcessesSavingOneFileDoNotOverwriteUnasked) {
  dir_.write("Q.QZL", QuestionFileBytes(2));
  PtyOptions o = options();
  o.args = {"Q.QZL"};
  PtySession first(o), second(o);
  for (PtySession* s : {&first, &second}) ToEditor(*s, "Q.QZL");
  first.send("First ");
  ASSERT_TRUE(first.waitForText("First")) << first.dump();
  first.send(kF2);
  ASSERT_TRUE(first.waitQuiet()) << first.dump();
  ASSERT_NE(Contents("Q.QZL").find("First"), std::string::npos);

  second.send("Second ");
  ASSERT_TRUE(second.waitForText("Second")) << second.dump();
  for (const char* answer : {"n", "y"}) {
    second.send(kF2);
    ASSERT_TRUE(second.waitForText("File changed on disk, Overwrite  (Y/N) ?")) << second.dump();
    second.send(answer);
    ASSERT_TRUE(second.waitFor([&] { return !second.contains("(Y/N) ?"); })) << second.dump();
    ASSERT_TRUE(second.waitQuiet());
    std::string now = Contents("Q.QZL");
    EXPECT_EQ(now.find("First") != std::string::npos, *answer == 'n') << now;
    EXPECT_EQ(now.find("Second") != std::string::npos, *answer == 'y') << now;
  }
}

// Saves cut off once they were complete: the next start in their folder, and
// in the start file's, names each in a notice box (a long name cut in the
// middle) and keeps it; one still incomplete is not named.
TEST_F(QuizeditE2E, AStartNamesTheCompleteSavesThatWereCutOff) {
  fs::create_directory(dir_.file("sub"));
  for (const char* name : {".Q.QZL.Ab12Cd", "sub/.AVeryLongQuestionBankNameForTheWholeTerm.QZL.Ab12Cd", ".Q.QZL.Cut001"})
    dir_.write(name, QuestionFileBytes(2));
  chmod(dir_.file(".Q.QZL.Cut001").c_str(), S_ISVTX | S_IWUSR);
  PtyOptions o = options();
  o.args = {"sub/Q.QZL"};
  PtySession s(o);
  ASSERT_TRUE(s.waitForText(std::string(AboutLine(1).view()))) << s.dump();
  s.send(" ");
  for (const char* shown : {"Found an unfinished save: .Q.QZL.Ab12Cd  Press RETURN.",
                            "Found an unfinished save: .AVeryLongQuest...eTerm.QZL.Ab12Cd  Press RETURN."}) {
    ASSERT_TRUE(s.waitForText(shown)) << s.dump();
    EXPECT_FALSE(s.contains("Cut001")) << s.dump();
    s.send(kEnter);
    ASSERT_TRUE(s.waitFor([&] { return !s.contains(shown); })) << s.dump();
  }
  ASSERT_TRUE(s.waitForText("Q.QZL")) << s.dump();
  EXPECT_FALSE(s.contains("unfinished")) << s.dump();
  EXPECT_TRUE(fs::exists(dir_.file(".Q.QZL.Ab12Cd")));
}

// Two quizedit on one file pressing F2 in the same millisecond: one saves,
// the other is asked, every time.  Each trial starts both afresh on the file.
TEST_F(QuizeditE2E, TwoSavesAtTheSameMomentAskTheSecond) {
  constexpr int kTrials = 8;
  int asked = 0;
  for (int trial = 0; trial < kTrials; ++trial) {
    dir_.write("Q.QZL", QuestionFileBytes(2));
    PtyOptions o = options();
    o.args = {"Q.QZL"};
    PtySession first(o), second(o);
    for (PtySession* s : {&first, &second}) ToEditor(*s, "Q.QZL");
    first.send(kF2);
    second.send(kF2);
    auto box = [](PtySession& s) { return s.contains("File changed on disk, Overwrite  (Y/N) ?"); };
    // The second waits for the first save to end, then asks; both quiet after.
    ASSERT_TRUE(first.waitFor([&] { second.pump(0); return box(first) || box(second); }, 10000))
        << "trial " << trial << "\n" << first.dump() << second.dump();
    for (PtySession* s : {&first, &second}) ASSERT_TRUE(s->waitQuiet(200)) << s->dump();
    int boxes = box(first) + box(second);
    EXPECT_EQ(boxes, 1) << "trial " << trial << "\n" << first.dump() << second.dump();
    asked += boxes == 1;
  }
  EXPECT_EQ(asked, kTrials);
}

// Ctrl-Q at the too-small notice over unsaved work asks first, on the notice
// itself: Y keeps the work (in its file, or in the copy for a bank without a
// name, since Write to cannot be shown), N drops it, Esc goes back.
TEST_F(QuizeditE2E, CtrlQAtTheTooSmallNoticeAsksAboutUnsavedWork) {
  struct Case {
    const char* what;
    bool named, typed;
    const char* answer;
    bool ends;
    const char* kept;  // the file that holds the typed text afterwards
  } cases[] = {
      {"unchanged ends at once", false, false, "", true, nullptr},
      {"no drops the work", false, true, "n", true, nullptr},
      {"Esc goes back", false, true, "\x1b", false, nullptr},
      {"yes keeps a bank without a name in the copy", false, true, "y", true, "NONAME.QZL.save"},
      {"yes saves into the bank's file", true, true, "y", true, "Q.QZL"},
  };
  std::vector<std::unique_ptr<PtySession>> sessions;
  std::vector<std::string> dirs;
  for (const Case& c : cases) {
    dirs.push_back("c" + std::to_string(dirs.size()));
    sessions.push_back(StartIn(dirs.back(), c.named ? std::vector<std::string>{"Q.QZL"} : std::vector<std::string>{}));
  }
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    PtySession& s = *sessions[i];
    SCOPED_TRACE(c.what);
    ToEditor(s, c.named ? "Q.QZL" : "NONAME.QZL");
    if (c.typed) {
      s.send("Typed");
      ASSERT_TRUE(s.waitForText("Typed")) << s.dump();
    }
    s.resize(80, 23);
    ASSERT_TRUE(s.waitForText("Ctrl-Q")) << s.dump();
    s.send("\x11");
    if (c.typed) {
      ASSERT_TRUE(s.waitForText("N: quit without saving")) << s.dump();
      s.send(c.answer);
    }
    if (!c.ends) {
      ASSERT_TRUE(s.waitForText("Ctrl-Q to quit")) << s.dump();
      s.resize(80, 25);
      EXPECT_TRUE(s.waitForText("Typed")) << s.dump();
      continue;
    }
    EXPECT_TRUE(ExitedWith(s.waitExit(), 0));
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_.file(dirs[i]))) names.push_back(e.path().filename().string());
    EXPECT_EQ(names.size(), c.kept && !c.named ? 3u : 2u);
    if (c.kept) EXPECT_NE(Contents(dirs[i] + "/" + c.kept).find("Typed"), std::string::npos) << Contents(dirs[i] + "/" + c.kept);
    else EXPECT_EQ(Contents(dirs[i] + "/Q.QZL").find("Typed"), std::string::npos);
  }
}

// 80 x 24: the screen without its row 24, row 25 in its place; a resize
// between 24 and 25 rows draws it again either way.
TEST_F(QuizeditE2E, EightyByTwentyFourShowsEveryTextAndFollowsAResize) {
  PtyOptions o = options();
  o.rows = 24;
  PtySession s(o);
  ToEditor(s);
  auto folded = [&] {
    return s.textAt(2, 24, 9) == "F1-Help  " && s.textAt(2, 23, 2) == "  " && s.textAt(2, 22, 2) == "E.";
  };
  auto whole = [&] {
    return s.textAt(2, 25, 9) == "F1-Help  " && s.charAt(1, 24) == U'\u2558' && s.textAt(2, 22, 2) == "E.";
  };
  EXPECT_TRUE(folded()) << s.dump();
  s.send("Typed at 24 rows");
  ASSERT_TRUE(s.waitForText("Typed at 24 rows")) << s.dump();
  EXPECT_EQ(s.cursorRow(), 4);
  s.resize(80, 25);
  ASSERT_TRUE(s.waitFor(whole)) << s.dump();
  EXPECT_TRUE(s.contains("Typed at 24 rows"));
  s.resize(80, 24);
  ASSERT_TRUE(s.waitFor(folded)) << s.dump();
  s.send("\x1b" "c");  // Alt-C: its question on row 25, shown on row 24
  ASSERT_TRUE(s.waitForText("Erase all entries!")) << s.dump();
  EXPECT_NE(s.row(24).find("Erase all entries!"), std::string::npos) << s.dump();
}

}  // namespace
}  // namespace qz::test
