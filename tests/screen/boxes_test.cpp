/*
 * Tests the message boxes and the ways out of the program that use them, by reading cells, colours
 * and leftover keys from a scripted machine. Keys are queued before a call: a box that finds its
 * closing key returns, and one that does not leaves its picture on the screen for the checks.
 * Paths that end the program surface as a ProgramExit, whose code is compared. The last test
 * stands apart: it goes through std::terminate, so it runs in a child process with a machine that
 * really exits.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/dosfs.h"
#include "platform/keys.h"
#include "tests/support/fixture.h"
#include "toolkit/draw.h"
#include "ui/boxes.h"
#include "ui/colours.h"
#include "ui/frame.h"
#include "ui/program.h"

namespace qz {
namespace {

using test::MachineTest;

// Offers two ways to run code that does not simply return: waits for a box left open, exitCode for
// a call that ends the program.
class Boxes : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    InstallFatalHandler(test::S());
    m.idleLimitMs = 200;  // a box left waiting ends the script quickly
  }
  void TearDown() override {
    // Two tests set a start-up folder of their own. By now the TempDir of the quit test is out of
    // scope, so its path must not stay behind in the state.
    test::S().dirs.startup.clear();
    MachineTest::TearDown();
  }
  // Runs `fn` until the script ends; true when it was still waiting for a key.
  template <typename F>
  bool waits(F fn) {
    return !test::RunScript(fn);
  }
  // Turns the ProgramExit thrown by `fn` into its code. A plain return is a test failure, and the
  // -1 keeps it from passing for a clean exit with 0.
  template <typename F>
  int exitCode(F fn) {
    try {
      fn();
    } catch (const ProgramExit& e) {
      return e.code;
    }
    ADD_FAILURE() << "the program did not end";
    return -1;
  }
};

enum Kind { kError, kQuestion, kNotice };

// Lets one table of cases drive all three boxes. The answer to a question is dropped, so a test
// that needs it calls QuestionBox itself.
void Show(Kind k, int x, int y, std::string_view text) {
  if (k == kError) ErrorBox(test::U(), x, y, text);
  if (k == kQuestion) QuestionBox(test::U(), x, y, text);
  if (k == kNotice) NoticeBox(test::U(), x, y, text);
}

TEST_F(Boxes, GeometryAndColours) {
  // `right` and `keyCol` are screen columns counted from 1. For "Test aborted." at x = 50 the
  // inner text has 27 characters and fills columns 51 to 77, so the right border is at 78; "ESC"
  // starts 22 characters in, at 73. In the last case the literal is split before "b", which would
  // otherwise be read as another digit of the hex escape.
  struct Case {
    Kind kind;
    int x, y;
    std::string message, inner, title;
    int right, keyCol;
    std::string keyWord;
  } cases[] = {
      {kError, 50, 20, "Test aborted.", " Test aborted.  Press ESC. ", " Error ", 78, 73, "ESC"},
      {kQuestion, 34, 17, "Exit to DOS", " Exit to DOS  (Y/N) ? ", " Confirm ", 57, 49, "(Y/N) ?"},
      {kNotice, 10, 5, "Done.", " Done.  Press RETURN. ", "", 33, 25, "RETURN"},
      // Bytes from files are shown as they are, control codes included.
      {kError, 2, 2, "a\x07\x1b" "b", " a\x07\x1b" "b  Press ESC. ", " Error ", 21, 16, "ESC"},
  };
  Colour frame = test::U().colours.MessageFrame(), title = test::U().colours.MessageTitle();
  Colour text = test::U().colours.MessageText(), keyc = test::U().colours.MessageKey();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // Wipes the box of the case before, whose cells could otherwise satisfy these checks.
    ClearScreen(7, 0);
    EXPECT_TRUE(waits([&] { Show(c.kind, c.x, c.y, c.message); }));
    EXPECT_FALSE(m.screen().cursorVisible);
    int L = static_cast<int>(c.inner.size());
    // Checks the table against itself first; with a wrong `right` the border checks below would
    // look at the wrong cells.
    ASSERT_EQ(c.right, c.x + L + 1);
    EXPECT_EQ(ch(c.x, c.y), 201);
    EXPECT_EQ(ch(c.right, c.y), 187);
    EXPECT_EQ(ch(c.x, c.y + 2), 200);
    EXPECT_EQ(ch(c.right, c.y + 2), 188);
    // The column after the border stays blank, which shows that the box does not run past its
    // computed width.
    EXPECT_EQ(ch(c.right + 1, c.y + 1), ' ');
    EXPECT_EQ(fg(c.right, c.y + 1), frame.fg);
    EXPECT_EQ(bg(c.right, c.y + 1), frame.bg);
    EXPECT_EQ(textAt(c.x + 1, c.y + 1, L), c.inner);
    EXPECT_EQ(fg(c.x + 1, c.y + 1), text.fg);
    EXPECT_EQ(bg(c.x + 1, c.y + 1), text.bg);
    EXPECT_EQ(textAt(c.keyCol, c.y + 1, static_cast<int>(c.keyWord.size())), c.keyWord);
    for (int i = 0; i < static_cast<int>(c.keyWord.size()); ++i) {
      EXPECT_EQ(fg(c.keyCol + i, c.y + 1), keyc.fg);
      EXPECT_EQ(bg(c.keyCol + i, c.y + 1), keyc.bg);
    }
    // The cells on both sides of the key word have the text colour again, so the key colour covers
    // the word and nothing more.
    EXPECT_EQ(fg(c.keyCol - 1, c.y + 1), text.fg);
    EXPECT_EQ(fg(c.keyCol + static_cast<int>(c.keyWord.size()), c.y + 1), text.fg);
    if (c.title.empty()) {
      EXPECT_EQ(textAt(c.x + 1, c.y, L), std::string(L, '\xCD'));
    } else {
      // The title is centred with the division rounding down: " Error " on the box at 50 gives 50
      // + (28 - 7) / 2 = 60. The cell before it must still be border.
      int tc = c.x + (L + 1 - static_cast<int>(c.title.size())) / 2;
      EXPECT_EQ(textAt(tc, c.y, static_cast<int>(c.title.size())), c.title);
      EXPECT_EQ(fg(tc, c.y), title.fg);
      EXPECT_EQ(ch(tc - 1, c.y), 205);
      EXPECT_EQ(fg(tc - 1, c.y), frame.fg);
    }
  }
}

// A notice with a second line: the box as wide as the longer line, moved
// left where it would pass column 80; a detail too long keeps its end.
TEST_F(Boxes, NoticeWithADetailLine) {
  // Kept apart from the message because its length is needed again below to find the column of
  // RETURN.
  const std::string tail = "  Press RETURN. ";
  std::string deep = "/home/" + std::string(90, 'd') + "/pending";
  // The message line is 52 characters wide, so at x = 21 the right border falls on 74. A detail of
  // 61 characters plus two blanks needs 63, and the box moves left to 16 to end at 80. The longest
  // detail is cut to "..." and its last 73 characters, which with the blanks fill all 78 inner
  // columns.
  struct Case {
    int x;
    std::string detail, shown;
    int left, right;
  } cases[] = {
      {21, "/home/ann/pending", " /home/ann/pending ", 21, 74},
      {21, "/" + std::string(60, 'p'), " /" + std::string(60, 'p') + " ", 16, 80},
      {21, deep, " ..." + deep.substr(deep.size() - 73) + " ", 1, 80},
  };
  const std::string message = "Results not stored; kept for later.";
  const std::string inner = " " + message + tail;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.detail);
    ClearScreen(7, 0);
    EXPECT_TRUE(waits([&] { NoticeBox(test::U(), c.x, 12, message, c.detail); }));
    int L = c.right - c.left - 1;
    EXPECT_EQ(ch(c.left, 12), 201);
    EXPECT_EQ(ch(c.right, 12), 187);
    EXPECT_EQ(ch(c.left, 15), 200);
    EXPECT_EQ(ch(c.right, 15), 188);
    // The shorter of the two lines must be padded with blanks up to the border, so both are
    // compared over the full inner width.
    EXPECT_EQ(textAt(c.left + 1, 13, L), inner + std::string(static_cast<std::size_t>(L) - inner.size(), ' '));
    EXPECT_EQ(textAt(c.left + 1, 14, L), c.shown + std::string(static_cast<std::size_t>(L) - c.shown.size(), ' '));
    // RETURN begins 8 characters into the tail. With the box at 21 that is 22 + 36 + 8 = 66.
    int keyCol = c.left + 1 + static_cast<int>(inner.size() - tail.size()) + 8;
    EXPECT_EQ(textAt(keyCol, 13, 6), "RETURN");
    EXPECT_EQ(fg(keyCol, 13), test::U().colours.MessageKey().fg);
  }
}

TEST_F(Boxes, OnlyTheirOwnKeysCloseThem) {
  struct Case {
    Kind kind;
    std::vector<KeyWord> keys;  // the last one closes the box
    bool yes;
  } cases[] = {
      {kError, {key::Enter, CharKey('n'), key::Space, key::F10, key::Esc}, false},
      {kNotice, {key::Esc, CharKey('y'), key::Space, key::Enter}, false},
      {kQuestion, {key::Enter, CharKey('x'), key::Space, CharKey('y')}, true},
      {kQuestion, {CharKey('Y')}, true},
      {kQuestion, {key::F1, CharKey('n')}, false},
      {kQuestion, {CharKey('N')}, false},
      {kQuestion, {key::Esc}, false},
  };
  for (const auto& c : cases) {
    m.clearKeys();
    for (KeyWord k : c.keys) m.press(k);
    // Exactly this key may remain: a box that closes too early leaves more than one, and a box
    // that reads on past its closing key leaves none.
    m.press(CharKey('z'));  // must be left for the caller
    bool yes = false;
    if (c.kind == kQuestion) yes = QuestionBox(test::U(), 34, 17, "Exit to DOS");
    else Show(c.kind, 10, 10, "Message");
    EXPECT_EQ(m.keysLeft(), 1u) << KeyName(c.keys.back()).view();
    EXPECT_EQ(yes, c.yes) << KeyName(c.keys.back()).view();
    EXPECT_TRUE(m.screen().cursorVisible);
  }
}

TEST_F(Boxes, FileErrorTexts) {
  struct Case {
    int code;
    const char* text;
  } cases[] = {{2, "File not found."},          {3, "Path not found."},
               {4, "Too many open files."},     {5, "Access denied."},
               {6, "Invalid handle."},          {8, "Not enough memory."},
               {10, "Invalid environment."},    {11, "Invalid format."},
               {12, "Invalid file access code."}, {18, "No more files."},
               {100, "Disk Read Error."},       {101, "Disk Write Error."},
               {150, "Disk is write-protected."}, {152, "Drive not ready."},
               {156, "Disk seek error."},       {158, "Sector not found."},
               {162, "Hardware failure."},      {103, "Unknown Error."},
               {1, "Unknown Error."},           {-5, "Unknown Error."}};
  // Codes without a text of their own, such as 103, 1 and the negative -5, must all give "Unknown
  // Error.".
  for (const auto& c : cases) EXPECT_EQ(FileErrorBoxText(c.code), c.text) << c.code;
}

TEST_F(Boxes, FileErrorBoxShowsTheCode) {
  // Code 0 means no error: the call returns false at once and draws nothing, so no key is queued
  // for it.
  EXPECT_FALSE(FileErrorBox(test::U(), 0));
  EXPECT_EQ(row(18), std::string(80, ' '));

  m.press(key::Esc);
  EXPECT_TRUE(FileErrorBox(test::U(), 152));
  EXPECT_EQ(textAt(41, 19, 30), " Drive not ready.  Press ESC. ");
  EXPECT_EQ(ch(40, 18), 201);
}

TEST_F(Boxes, FileNameCheck) {
  // A name passes when it starts at the root and has no wildcard; a relative or an empty one is
  // refused.
  struct Case {
    const char* path;
    bool invalid;
  } cases[] = {{"/data/TEST.QZL", false}, {"/TEST.QZL", false}, {"TEST.QZL", true},
               {"data/TEST.QZL", true},   {"/data/*.QZL", true}, {"/data/A?.QZL", true},
               {"", true}};
  for (const auto& c : cases) {
    ClearScreen(7, 0);
    m.clearKeys();
    m.press(key::Esc);
    EXPECT_EQ(FileNameInvalid(test::U(), c.path), c.invalid) << c.path;
    // The queued Esc doubles as a probe: it is used up when the box appears and is still there
    // when the name passes.
    EXPECT_EQ(m.keysLeft(), c.invalid ? 0u : 1u) << c.path;
    EXPECT_EQ(textAt(27, 11, 32) == " Invalid File Name.  Press ESC. ", c.invalid) << c.path;
  }
}

TEST_F(Boxes, QuitYesEndsCleanlyInTheStartUpDirectory) {
  test::TempDir dir;
  test::S().dirs.startup = dir.path();
  // Moves away from the start-up folder first, or the check of the current directory below would
  // hold without any change back.
  ASSERT_TRUE(ChangeDirectory("/"));
  WriteAt(1, 1, 15, 1, "program screen");
  m.type("y");
  EXPECT_EQ(exitCode([] { QuitCommand(test::S()); }), 0);

  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(dir.path()));
  EXPECT_TRUE(m.screenLeft);
  EXPECT_EQ(row(1), std::string(80, ' '));
  EXPECT_EQ(m.screen().attrAt(1, 1), 0x07);
  EXPECT_EQ(m.screen().cursorCol, 1);
  EXPECT_EQ(m.screen().cursorRow, 1);
  // Leaving writes two lines after the screen is cleared: the banner, then an empty one.
  ASSERT_EQ(m.lineCount(), 2u);
  EXPECT_EQ(m.lineAt(0), BannerText().view());
  EXPECT_EQ(m.lineAt(1), "");
  EXPECT_EQ(test::S().bank.slots, nullptr);  // the storage released
  EXPECT_FALSE(test::SlotHoldsScreen(1));
}

TEST_F(Boxes, QuitNoPutsTheScreenBack) {
  for (bool release : {true, false}) {
    test::S().program.releaseSlots = release;
    // Empties the slot before each round, so that what it holds at the end comes from this round's
    // calls alone.
    ReleaseSlot(test::Tk(), 1);
    ClearScreen(0, 7);
    WriteAt(30, 18, 14, 1, "under the box");
    // A copy taken before the box opens; both ways of saying no, "n" and Esc, must bring back each
    // cell, colours included.
    Screen before = m.screen();
    m.type("n");
    QuitCommand(test::S());
    m.press(key::Esc);
    QuitCommand(test::S());
    EXPECT_EQ(m.lineCount(), 0u);
    for (int r = 1; r <= kRows; ++r)
      for (int c = 1; c <= kCols; ++c) ASSERT_EQ(m.screen().at(c, r), before.at(c, r)) << c << "," << r;
    // Given back only where the program releases its slots.
    EXPECT_EQ(test::SlotHoldsScreen(1), !release);
  }
}

TEST_F(Boxes, ShutDownReportsAFailedReturnAndGoesOn) {
  test::S().dirs.startup = "/no/such/folder";
  EXPECT_TRUE(waits([] { ShutDown(test::S(), 0); }));
  EXPECT_EQ(textAt(41, 19, 29), " Path not found.  Press ESC. ") << dump();
  // While the box waits nothing has been written yet; the banner follows once Esc is pressed. The
  // failed return does not alter the exit code, which stays 0.
  EXPECT_EQ(m.lineCount(), 0u);

  m.press(key::Esc);
  EXPECT_EQ(exitCode([] { ShutDown(test::S(), 0); }), 0);
  EXPECT_EQ(m.lineCount(), 2u);
}

TEST_F(Boxes, FatalErrorShowsItsNumberAndEndsWithAFailure) {
  EXPECT_TRUE(waits([] { FatalError(test::S(), 200); }));
  EXPECT_EQ(textAt(22, 18, 39), " Fatal System Error (200).  Press ESC. ") << dump();
  EXPECT_EQ(ch(21, 17), 201);

  // Numbers from 1 to 255 become the exit code unchanged. Those outside, here 0, 256 and -3,
  // become 1, so a fatal error cannot look like success.
  struct Case {
    int number, code;
  } cases[] = {{200, 200}, {1, 1}, {255, 255}, {0, 1}, {256, 1}, {-3, 1}};
  for (const auto& c : cases) {
    InstallFatalHandler(test::S());
    m.clearKeys();
    // The first two keys must be read and ignored; if either closed the box, keys would be left
    // over.
    m.press(CharKey('x'));
    m.press(key::Enter);
    m.press(key::Esc);
    EXPECT_EQ(exitCode([&] { FatalError(test::S(), c.number); }), c.code) << c.number;
    EXPECT_EQ(m.keysLeft(), 0u);
  }
  // Counted from the end, since the banner is followed by one empty line and earlier cases may
  // have written lines too.
  EXPECT_EQ(m.lineAt(m.lineCount() - 2), BannerText().view());

  // Before the colours are set the box still uses readable ones.
  InstallFatalHandler(test::S());
  // With all colours 0 the text would be black on black, so differing foreground and background
  // prove that the box chose others.
  for (auto& b : test::U().colours.screen) b = 0;
  EXPECT_TRUE(waits([] { FatalError(test::S(), 7); }));
  EXPECT_NE(fg(22, 18), bg(22, 18));

  InstallFatalHandler(test::S());
  // A check that holds returns without a box, so this call needs no key.
  FatalCheck(test::S(), true);
  m.press(key::Esc);
  EXPECT_EQ(exitCode([] { FatalCheck(test::S(), false); }), kFatalInternalCheck);
}

// A machine that ends the process, so the handler can run inside std::terminate.
class ExitingMachine : public ScriptedMachine {
 public:
  // Prints the lines to stderr, where the exit test looks for them, and ends with _Exit, which
  // runs no destructors or exit handlers. The length goes into the format because a view need not
  // end in a null.
  [[noreturn]] void exitProgram(int code) override {
    for (std::size_t i = 0; i < lineCount(); ++i) std::fprintf(stderr, "[%.*s]\n", int(lineAt(i).size()), lineAt(i).data());
    std::_Exit(code);
  }
};

void Escape() { throw std::runtime_error("escaped"); }
// An exception that leaves a noexcept function makes the language call std::terminate, which is
// the way into the handler under test.
void MustNotThrow() noexcept { Escape(); }

TEST(FatalHandler, AnUncaughtExceptionEndsThroughTheBoxAndTheShutdown) {
  // The block runs in a child process, so the machine set there does not affect the other tests.
  // There is no fixture here, hence the colours and the handler are set up by hand. The pattern
  // matches the start of the banner line in its bracket.
  EXPECT_EXIT(
      {
        static ExitingMachine em;
        SetMachine(&em);
        ApplyColourDefaults(test::U().colours, false);
        InstallFatalHandler(test::S());
        em.press(key::Esc);
        MustNotThrow();
      },
      ::testing::ExitedWithCode(kFatalTerminate), "\\[Quizlantern");
}

}  // namespace
}  // namespace qz
