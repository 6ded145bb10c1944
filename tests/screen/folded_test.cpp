// The programs on a terminal of 24 rows: every screen shows the cells of the
// same screen on 25 rows, row for row, with row 24 folded away and row 25 in
// its place; the folded row holds nothing to read.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "apps/quizedit/shell.h"
#include "apps/quiztake/shell.h"
#include "bank/config.h"
#include "shell/configcmds.h"
#include "tests/support/fixture.h"
#include "tests/support/samples.h"

namespace qz {
namespace {

using test::K;

struct Screenful {
  const char* what;
  bool edit;  // quizedit, else quiztake
  std::vector<KeyWord> keys;
  const char* folded;  // what row 24 holds on 25 rows
  bool about = false;  // stop at the about panel
};

// A machine that keeps the screen as it stood when the program last waited
// with no key left: what the terminal showed when the script ran out.
struct LastWait : ScriptedMachine {
  Screen seen;
  void present() override {
    ScriptedMachine::present();
    if (keysLeft() == 0) seen = screen();
  }
};

// What a terminal shows: each row as text and as attributes, and the cursor.
struct Picture {
  std::vector<std::string> text, attrs;
  int cursorCol = 0, cursorRow = 0;  // 0: hidden
};

Picture Shown(LastWait& m) {
  Picture p;
  const Screen& s = m.seen;
  int rows = m.shownRows();
  for (int t = 1; t <= rows; ++t) {
    int r = ScreenRowOn(t, rows);
    p.text.emplace_back(s.textAt(1, r, kCols).view());
    std::string a;
    for (int c = 1; c <= kCols; ++c) a += static_cast<char>(s.attrAt(c, r));
    p.attrs.push_back(a);
  }
  if (s.cursorVisible && TerminalRowOf(s.cursorRow, rows) > 0) {
    p.cursorCol = s.cursorCol;
    p.cursorRow = TerminalRowOf(s.cursorRow, rows);
  }
  return p;
}

// File, Load, the mask, the file (quizedit: then Y to "Are you sure", and Esc
// closes the File menu that opens again).
const std::vector<KeyWord> kLoad = {key::Enter, key::Enter, key::Enter, key::Enter};
const std::vector<KeyWord> kEditLoad = {key::Enter, key::Enter, key::Enter, key::Enter, CharKey('y'), key::Esc};
// Options, Number of Hints: 3, then the Options menu closed.
const std::vector<KeyWord> kHints = {K('o'), key::Down, key::Down, key::Down, key::Enter, K('3'), key::Enter, key::Esc};
std::vector<KeyWord> Then(std::vector<KeyWord> a, const std::vector<KeyWord>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class Folded : public ::testing::Test {
 protected:
  // The program started in a folder of its own (the default configuration
  // and a file of three questions), then the keys; the screen where they ran out.
  std::unique_ptr<LastWait> run(const Screenful& s, int termRows) {
    auto m = std::make_unique<LastWait>();
    m->termRows = termRows;
    m->idleLimitMs = 100;
    SetMachine(m.get());
    test::NewProgramState();
    if (s.edit) test::UseEditState();
    else test::UseTakeState();
    // One folder name for both runs: the picker shows it.
    std::filesystem::path dir = std::filesystem::path(top_.path()) / "class";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directory(dir);
    std::filesystem::current_path(dir);
    WriteConfig(test::S(), (dir / "QUIZLANT.CFG").string());
    top_.write("class/MATHS.QZL", test::QuestionFileBytes(3));
    if (!s.about) m->press(key::Space);
    for (KeyWord k : s.keys) m->press(k);
    test::RunScript([&] {
      if (s.edit) {
        EditStartUp(test::EditS());
        EditMainLoop(test::S());
      } else {
        TakeStartUp(test::S());
        TakeMainLoop(test::S());
      }
    });
    SetMachine(nullptr);
    std::filesystem::current_path(top_.path());
    return m;
  }
  test::TempDir top_;
};

std::string Dump(const Picture& p) {
  std::string out;
  for (const auto& t : p.text) out += t + "\n";
  return out;
}

TEST_F(Folded, EveryScreenOn24RowsIsThe25RowScreenWithoutRow24) {
  const KeyWord altC = AltKey('C'), altX = AltKey('X');
  const Screenful cases[] = {
      {"editor, about panel", true, {}, "frame bottom", true},
      {"editor screen, menu bar active", true, {}, "frame bottom"},
      {"editor, File menu", true, {key::Enter}, "frame bottom"},
      {"editor, the picker", true, {key::Enter, key::Enter, key::Enter}, "frame bottom"},
      {"editor, a loaded question being edited", true, Then(kEditLoad, {K('e'), key::Enter, key::Down}), "frame bottom"},
      {"editor, help page 1", true, {K('e'), key::Enter, key::F1}, "frame bottom"},
      {"editor, help page 2", true, {K('e'), key::Enter, key::F1, key::PgDn}, "frame bottom"},
      {"editor, Alt-C question on row 25", true, {K('e'), key::Enter, altC}, "frame bottom"},
      {"editor, Exit to DOS box", true, {K('e'), key::Enter, altX}, "frame bottom"},
      {"editor, range message on row 25", true, {K('o'), key::Enter, K('6'), K('0'), K('1'), key::Enter}, "frame bottom"},
      {"editor, verification errors", true, {K('r'), key::Enter}, "frame bottom"},
      {"colour setup", true, {K('s'), key::Enter}, "outside the setup boxes, below the frame"},
      {"test run, second choice selected", true, Then(kEditLoad, {K('r'), key::Enter, key::Space, key::Down}), "window bottom"},
      {"test run, help window", true, Then(kEditLoad, {K('r'), key::Enter, key::Space, key::F1}), "window bottom"},
      {"test run, right answer notice", true, Then(kEditLoad, {K('r'), key::Enter, key::Space, key::Enter}), "window bottom"},
      {"test run, results window", true,
       Then(kEditLoad, {K('r'), key::Enter, key::Space, key::Enter, key::Enter, key::Enter, key::Enter, key::Enter, key::Enter}),
       "window bottom"},
      {"editor, hint prompt", true, Then(kHints, {K('e'), key::Enter, AltKey('H')}), "frame bottom"},
      {"test run, hint window", true, Then(Then(kEditLoad, kHints), {K('r'), key::Enter, key::Space, key::F5}), "window bottom"},
      {"test run, aborted", true, Then(kEditLoad, {K('r'), key::Enter, key::Space, key::F10}), "window bottom"},
      {"quiztake, about panel", false, {}, "background shade", true},
      {"quiztake, main screen after a load", false, kLoad, "background shade"},
      {"quiztake, Printing menu", false, {key::Right, key::Right, key::Enter}, "background shade"},
      {"quiztake, no results box", false, {key::Right, key::Right, key::Enter, key::Up, key::Enter}, "background shade"},
      {"quiztake, test run", false, Then(kLoad, {key::Right, key::Enter}), "window bottom"},
  };
  for (const Screenful& s : cases) {
    SCOPED_TRACE(s.what);
    auto whole = run(s, 25);
    auto folded = run(s, 24);
    Picture p25 = Shown(*whole), p24 = Shown(*folded);
    ASSERT_EQ(p25.text.size(), 25u);
    ASSERT_EQ(p24.text.size(), 24u);
    for (int t = 1; t <= 24; ++t) {
      int r = t < 24 ? t : 25;
      EXPECT_EQ(p24.text[t - 1], p25.text[r - 1]) << "row " << r << "\n" << Dump(p24);
      EXPECT_EQ(p24.attrs[t - 1], p25.attrs[r - 1]) << "row " << r;
    }
    // The folded row: frame and fill only.
    for (char c : p25.text[23]) EXPECT_FALSE(std::isalnum(static_cast<unsigned char>(c))) << s.folded << "\n" << Dump(p25);
    EXPECT_NE(p25.cursorRow, 24) << "the cursor on the folded row";
    EXPECT_EQ(p24.cursorCol, p25.cursorCol);
    EXPECT_EQ(p24.cursorRow, p25.cursorRow == 25 ? 24 : p25.cursorRow);
  }
}

}  // namespace
}  // namespace qz
