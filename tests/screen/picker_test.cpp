#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "platform/dosfs.h"
#include "tests/support/fixture.h"
#include "toolkit/draw.h"
#include "toolkit/keyboard.h"
#include "toolkit/widgets.h"

namespace qz {
namespace {

namespace fs = std::filesystem;
using test::MachineTest;

class Picker : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    test::Tk().picker = PickerSettings{};
    test::Tk().picker.fg = 0;
    test::Tk().picker.bg = 7;
    test::Tk().picker.dirFg = 4;
    test::Tk().picker.dirBg = 7;
    test::Tk().picker.highlightFg = 15;
    test::Tk().picker.highlightBg = 0;
  }
  // Runs the picker; "<none>" when nothing was chosen, "<waiting>" when it
  // still waits for a key.
  std::string pick(std::string_view mask) {
    Text<kPathMax> chosen;
    bool picked = false;
    if (!test::RunScript([&] { picked = PickFile(test::Tk(), mask, chosen.ref()); })) return "<waiting>";
    return picked ? std::string(chosen.view()) : "<none>";
  }
  void mkdir(const std::string& name) { fs::create_directory(dir.file(name)); }
  // Text of entry `i` (0-based, row by row) of the window on screen.
  std::string cell(int i) { return textAt(11 + (i % 4) * 14, 12 + i / 4, 13); }
  test::TempDir dir;
};

TEST_F(Picker, ListsDirectoriesThenMatchingFilesInFourColumns) {
  for (const char* f : {"b.qzl", "A.QZL", "c.txt", "Maths Test.QZL"}) dir.write(f, "x");
  mkdir("sub");
  mkdir("Zdir");
  mkdir(".hidden");
  dir.write(".secret.qzl", "x");
  EXPECT_EQ(pick("*.QZL"), "<waiting>");
  // The window: 4 columns of 14 and 9 rows inside a frame from column 10, row 11.
  EXPECT_EQ(ch(10, 11), 218);
  EXPECT_EQ(ch(67, 11), 191);
  EXPECT_EQ(ch(10, 21), 192);
  EXPECT_EQ(ch(67, 21), 217);
  EXPECT_EQ(cell(0), "..      <DIR>");
  EXPECT_EQ(cell(1), "sub     <DIR>");
  EXPECT_EQ(cell(2), "Zdir    <DIR>");
  EXPECT_EQ(cell(3), "A.QZL        ");
  EXPECT_EQ(cell(4), "b.qzl        ");
  EXPECT_EQ(cell(5), "Maths Test.QZ");  // cut to the column
  EXPECT_EQ(cell(6), "             ");
  EXPECT_EQ(fg(11, 12), 4);
  EXPECT_EQ(bg(11, 12), 7);
  // The first file is highlighted; others in the window colours.
  EXPECT_EQ(fg(53, 12), 15);
  EXPECT_EQ(bg(53, 12), 0);
  EXPECT_EQ(bg(11, 13), 7);
  EXPECT_EQ(fg(11, 13), 0);
  // The full name of the highlighted entry on the bottom line, the folder on top.
  EXPECT_NE(row(21).find(" A.QZL "), std::string::npos);
  EXPECT_NE(row(11).find(fs::path(dir.path()).filename().string()), std::string::npos);
}

TEST_F(Picker, ChoosingAFileGivesItsNameAndRestoresTheScreen) {
  dir.write("one.qzl", "x");
  dir.write("two.qzl", "x");
  WriteAt(1, 15, 7, 1, "under the window");
  Screen before = m.screen();
  m.press(key::Right);
  m.press(key::Enter);
  EXPECT_EQ(pick("*.qzl"), "two.qzl");
  EXPECT_EQ(std::memcmp(before.cells, m.screen().cells, sizeof before.cells), 0);

  m.press(key::Esc);
  EXPECT_EQ(pick("*.qzl"), "<none>");
}

TEST_F(Picker, NoFilesSaysSoAndReturnsNothing) {
  dir.write("notes.txt", "x");
  EXPECT_EQ(pick("*.QZL"), "<waiting>");
  EXPECT_EQ(textAt(11, 12, 33), " No files found.... press any key");
  EXPECT_EQ(fg(12, 12), 4);
  EXPECT_EQ(bg(12, 12), 7);
  ClearScreen(7, 0);
  m.press(CharKey('x'));
  EXPECT_EQ(pick("*.QZL"), "<none>");
  EXPECT_EQ(ch(10, 11), ' ');
}

TEST_F(Picker, EnterOnADirectoryMovesIntoItAndGivesTheFullPath) {
  mkdir("sub");
  dir.write("sub/inner.qzl", "x");
  dir.write("top.qzl", "x");
  std::string start = fs::current_path().string();
  m.press(key::Left);   // from top.qzl to sub
  m.press(key::Enter);  // into sub: "..", inner.qzl
  m.press(key::Enter);
  EXPECT_EQ(pick("*.qzl"), fs::canonical(dir.file("sub")).string() + "/inner.qzl");
  EXPECT_EQ(fs::current_path().string(), start);  // the program's folder is kept

  // Back up again with "..".
  m.press(key::Left);
  m.press(key::Enter);
  m.press(key::Home);
  m.press(key::Enter);
  m.press(key::End);
  m.press(key::Enter);
  EXPECT_EQ(pick("*.qzl"), fs::canonical(dir.path()).string() + "/top.qzl");

  // A folder in the mask is listed, the path given in full.
  m.press(key::Enter);
  EXPECT_EQ(pick("sub/*.QZL"), fs::canonical(dir.file("sub")).string() + "/inner.qzl");
  EXPECT_EQ(pick("nothere/*.QZL"), "<waiting>");
  EXPECT_EQ(textAt(11, 12, 15), " No files found");
  EXPECT_EQ(fs::current_path().string(), start);
}

TEST_F(Picker, ThousandsOfNamesPageThrough) {
  char name[32];
  for (int i = 0; i < 2000; ++i) {
    std::snprintf(name, sizeof name, "f%04d.qzl", i);
    dir.write(name, "");
  }
  // ".." then the files; the first file is highlighted.
  m.press(key::PgDn);
  m.press(key::Enter);
  EXPECT_EQ(pick("*.*"), "f0036.qzl");

  m.press(key::End);
  EXPECT_EQ(pick("*.*"), "<waiting>");
  // The last row of the list is the window's last row.
  EXPECT_EQ(cell(0), "f1967.qzl    ");
  EXPECT_EQ(cell(32), "f1999.qzl    ");
  EXPECT_EQ(cell(33), "             ");
  EXPECT_EQ(bg(11, 20), 0);

  m.clearKeys();
  m.press(key::End);
  m.press(key::Up);
  m.press(key::PgUp);
  m.press(key::Left);
  m.press(key::Enter);
  EXPECT_EQ(pick("*.*"), "f1958.qzl");

  m.press(key::Down);
  m.press(key::Down);
  m.press(key::Right);
  m.press(key::Enter);
  EXPECT_EQ(pick("*.*"), "f0009.qzl");
}

TEST_F(Picker, NonAsciiNamesShowAsPcCharactersAndOpen) {
  dir.write("caf\xC3\xA9.qzl", "x");    // é
  dir.write("\xE2\x82\xAC.qzl", "x");   // €, which the PC set lacks
  dir.write("bad\xFF.qzl", "x");        // not UTF-8: its bytes as they are
  EXPECT_EQ(pick("*.qzl"), "<waiting>");
  EXPECT_EQ(cell(1), "bad\xFF.qzl     ");
  EXPECT_EQ(cell(2), "caf\x82.qzl     ");
  EXPECT_EQ(cell(3), "?.qzl        ");

  // Names come back in PC characters and open as the files they name.
  for (int right = 1; right <= 2; ++right) {
    m.clearKeys();
    for (int i = 0; i < right; ++i) m.press(key::Right);
    m.press(key::Enter);
    std::string name = pick("*.qzl");
    EXPECT_EQ(name, right == 1 ? "caf\x82.qzl" : "\xE2\x82\xAC.qzl");
    DosFile f;
    EXPECT_TRUE(OpenRead(f, name)) << name;
    CloseFile(f);
  }

  // A typed accented letter jumps to the name that begins with it.
  dir.write("\xC3\xA9t\xC3\xA9.qzl", "x");
  m.clearKeys();
  m.press(CharKey(0x82));
  m.press(key::Enter);
  EXPECT_EQ(pick("*.qzl"), "\x82t\x82.qzl");
}

TEST_F(Picker, EveryListedNameOpensAsItselfWhateverItsBytes) {
  // No UTF-8, and two names that show alike: PC byte 0x90 and its letter in UTF-8.
  dir.write("\x90.QZL", "pc byte");
  dir.write("\xC3\x89.QZL", "utf-8");
  dir.write("\xFF\xFE.QZL", "no utf-8");
  std::set<std::string> opened;
  for (int right = 0; right < 3; ++right) {
    m.clearKeys();
    for (int i = 0; i < right; ++i) m.press(key::Right);
    m.press(key::Enter);
    std::string path = pick("*.QZL");
    DosFile f;
    ASSERT_TRUE(OpenRead(f, path)) << path;
    std::uint8_t buf[16];
    long n = ReadBlock(f, buf, sizeof buf);
    CloseFile(f);
    opened.insert(std::string(reinterpret_cast<char*>(buf), n > 0 ? static_cast<std::size_t>(n) : 0));
  }
  EXPECT_EQ(opened, (std::set<std::string>{"pc byte", "utf-8", "no utf-8"}));
  EXPECT_EQ(pick("*.QZL"), "<waiting>");
  int alike = 0;
  for (int i = 1; i <= 3; ++i) alike += cell(i).rfind("\x90.QZL", 0) == 0;
  EXPECT_EQ(alike, 2) << dump();
}

// Run in a child as a user without rights when the tests run as root.
TEST_F(Picker, FolderThatCannotBeEnteredOrReadIsReportedAndTheListStays) {
  mkdir("locked");
  mkdir("noread");
  dir.write("A.QZL", "x");
  chmod(dir.path().c_str(), 0755);
  chmod(dir.file("locked").c_str(), 0);
  chmod(dir.file("noread").c_str(), 0311);
  int failed = test::RunWithoutRights([&] {
    static int reported[2];
    static int reports = 0;
    test::Tk().picker.reportFileError = [](FileError e) {
      if (reports < 2) reported[reports++] = e.code;
    };
    // "..", "locked", "noread", A.QZL: from the file left onto each folder.
    for (KeyWord k : {key::Left, key::Left, key::Enter, key::Left, key::Enter}) m.press(k);
    if (pick("*.QZL") != "<waiting>") return 1;
    if (reports != 2 || reported[0] != 5 || reported[1] != 5) return 2;
    if (cell(3).rfind("A.QZL", 0) != 0) return 3;
    if (fs::current_path() != fs::path(dir.path())) return 4;
    return 0;
  });
  chmod(dir.file("locked").c_str(), 0755);
  chmod(dir.file("noread").c_str(), 0755);
  if (failed == test::kCannotDropRights) GTEST_SKIP() << "runs as root and cannot become a user without rights";
  EXPECT_EQ(failed, 0) << "failed check " << failed;
}

TEST_F(Picker, VanishingFoldersDoNotBreakIt) {
  mkdir("gone");
  dir.write("x.qzl", "x");
  static std::string target;
  target = dir.file("gone");
  test::Tk().idle = [] { fs::remove(target); };
  m.press(key::Left);   // onto "gone", removed meanwhile
  m.press(key::Enter);  // cannot enter: the list is read again
  m.press(key::Enter);  // the first file
  EXPECT_EQ(pick("*.qzl"), "x.qzl");
  test::Tk().idle = nullptr;

  // The current folder itself removed.
  mkdir("here");
  ASSERT_TRUE(ChangeDirectory(dir.file("here")));
  fs::remove(dir.file("here"));
  m.press(key::Enter);
  EXPECT_EQ(pick("*.*"), "<none>");
}

}  // namespace
}  // namespace qz
