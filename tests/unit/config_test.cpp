/*
 * Checks how settings are written to QUIZLANT.CFG, found again and read back. Most tests go
 * through ReadConfig and WriteConfig, which work on the program's shared settings and colours and
 * report trouble in a box on the scripted screen; a box left without a key ends the script. One
 * test calls the file routines beneath them with storage of its own and looks at the returned
 * status instead. As the settings are shared, a round trip has to reset them between writing and
 * reading, or old values in memory would pass for values from the file.
 */
#include <gtest/gtest.h>


#include <filesystem>
#include <string>
#include <vector>

#include "bank/bank.h"
#include "bank/config.h"
#include "bank/qfile.h"
#include "shell/configcmds.h"
#include "tests/support/fixture.h"
#include "tests/support/samples.h"
#include "toolkit/draw.h"
#include "toolkit/keyboard.h"
#include "ui/colours.h"
#include "ui/program.h"

namespace qz {
namespace {

// The signature is 26 bytes: 24 of text, then 0x1A and 0xFF. The two control bytes are added as
// characters, so they can't run into the text's escapes.
const std::string kStart = std::string("Quizlantern Config File.") + '\x1A' + '\xFF';

// Builds one group of the file: a NUL between fields and 0xFF after the last. {"5", "T"} becomes
// '5', 00, 'T', FF. An empty list gives no bytes at all, not even the end mark.
std::string Group(const std::vector<std::string>& f) {
  std::string s;
  for (std::size_t i = 0; i < f.size(); ++i) s += f[i] + (i + 1 == f.size() ? '\xFF' : '\0');
  return s;
}

// Positions count from 1 and both ends are included. Colours are stored as decimal text, so a
// colour of 15 becomes the two characters "15".
std::vector<std::string> ScreenColours(int first, int last) {
  std::vector<std::string> out;
  for (int p = first; p <= last; ++p) out.push_back(std::to_string(test::U().colours.s(p)));
  return out;
}

class Config : public test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
  }
  // Reads the file; a box that waits for a key stops it, and the screen is kept.
  bool read(const std::string& bytes, const char* name = "QUIZLANT.CFG") {
    // A null name writes nothing, so the reader meets whatever the test has already put in the
    // folder, or no file; bytes is then ignored.
    if (name) dir.write(name, bytes);
    return test::RunScript([] { ReadConfig(test::S()); });
  }
  bool screenShows(const std::string& text) const { return dump().find(text) != std::string::npos; }
  // Compares the present settings with the defaults. The colour defaults can only be applied to a
  // scheme in place, so the current colours are copied first, overwritten for the comparison and
  // put back before returning.
  bool allDefaults() const {
    ColourScheme c = test::U().colours;
    ApplyColourDefaults(test::U().colours, false);
    bool colours = std::equal(c.screen, c.screen + 27, test::U().colours.screen) && std::equal(c.test, c.test + 10, test::U().colours.test);
    test::U().colours = c;
    TestOptions d = DefaultTestOptions();
    const TestOptions& o = test::S().bank.options;
    return colours && test::S().setup.formLength == 66 && test::S().setup.sound && test::S().setup.printerPort == 1 &&
           test::S().setup.dataDirectory.empty() && o.timeLimit == d.timeLimit && o.informRightWrong &&
           o.informCorrectAnswer && !o.randomizeQuestions && o.hintsAllowed == 0;
  }

  test::TempDir dir;
};

// The old file of 500 bytes is longer than the new one, so an overwrite that didn't replace it
// whole would leave a tail of 'x'.
TEST_F(Config, DefaultsAreWrittenByteForByte) {
  dir.write("QUIZLANT.CFG", std::string(500, 'x'));
  WriteConfig(test::S(), dir.file("QUIZLANT.CFG"));
  std::vector<std::string> test;
  for (int p = 1; p <= 10; ++p) test.push_back(std::to_string(test::U().colours.t(p)));
  // The groups follow one fixed order: test options, test colours, five runs of screen colours,
  // then setup. The runs are not in numeric order, but 17-22, 23-27, 5-12, 1-4 and 13-16 together
  // cover positions 1 to 27 once each.
  std::string expected = kStart + Group({"0", "F", "F", "0", "T", "T"}) + Group(test) + Group(ScreenColours(17, 22)) +
                         Group(ScreenColours(23, 27)) + Group(ScreenColours(5, 12)) + Group(ScreenColours(1, 4)) +
                         Group(ScreenColours(13, 16)) + Group({"", "66", "T", "1"}) + '\x1A';
  EXPECT_EQ(dir.read("QUIZLANT.CFG"), expected);
  // One entry in the folder means that no temporary file was left beside the result.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST_F(Config, EverySettingReadsBack) {
  // Neighbouring colours differ, here 0 to 15 and then 0 to 10 again, and below from 15 down to 6,
  // so a shifted or swapped position shows up.
  for (int i = 0; i < 27; ++i) test::U().colours.screen[i] = static_cast<std::uint8_t>(i % 16);
  for (int i = 0; i < 10; ++i) test::U().colours.test[i] = static_cast<std::uint8_t>(15 - i);
  std::string longDir = "/a folder/" + std::string(60, 'd');
  test::S().setup.dataDirectory = longDir;
  test::S().setup.formLength = 99;
  test::S().setup.sound = false;
  test::S().setup.printerPort = 3;
  TestOptions& o = test::S().bank.options;
  o.timeLimit = 600;
  o.randomizeQuestions = true;
  o.randomizeChoices = true;
  o.hintsAllowed = 12;
  o.informRightWrong = false;
  o.informCorrectAnswer = false;
  ColourScheme written = test::U().colours;
  WriteConfig(test::S(), dir.file("QUIZLANT.CFG"));

  // From here on the written values exist only in the file and in the local copies. The reference
  // o stays good, since the options are assigned in place.
  ApplyColourDefaults(test::U().colours, false);
  ApplySetupDefaults(test::S().setup);
  test::S().bank.options = DefaultTestOptions();
  // The report header has no field in the file, so reading must leave it alone.
  test::S().bank.options.reportHeader = "kept";
  ASSERT_TRUE(read("", nullptr));
  EXPECT_TRUE(std::equal(written.screen, written.screen + 27, test::U().colours.screen));
  EXPECT_TRUE(std::equal(written.test, written.test + 10, test::U().colours.test));
  EXPECT_EQ(test::S().setup.dataDirectory.view(), longDir);  // paths are not cut
  EXPECT_EQ(test::S().setup.formLength, 99);
  EXPECT_FALSE(test::S().setup.sound);
  EXPECT_EQ(test::S().setup.printerPort, 3);
  EXPECT_EQ(o.timeLimit, 600);
  EXPECT_TRUE(o.randomizeQuestions);
  EXPECT_TRUE(o.randomizeChoices);
  EXPECT_EQ(o.hintsAllowed, 12);
  EXPECT_FALSE(o.informRightWrong);
  EXPECT_FALSE(o.informCorrectAnswer);
  EXPECT_EQ(o.reportHeader.view(), "kept");
}

// A signature and one complete group are enough for the file to be accepted.
TEST_F(Config, FileThatStopsAfterGroupOne) {
  ASSERT_TRUE(read(kStart + Group({"30", "T", "F", "5", "T", "T"}) + '\x1A'));
  EXPECT_EQ(test::S().bank.options.timeLimit, 30);
  EXPECT_TRUE(test::S().bank.options.randomizeQuestions);
  EXPECT_EQ(test::S().bank.options.hintsAllowed, 5);
  // Fields the file lacks are not left at their defaults: they read as empty, which gives 0 for
  // numbers and false for flags. Only a refused file keeps the defaults.
  for (auto c : test::U().colours.screen) EXPECT_EQ(c, 0);
  for (auto c : test::U().colours.test) EXPECT_EQ(c, 0);
  EXPECT_EQ(test::S().setup.formLength, 10);  // a missing length is brought into 10 to 120
  EXPECT_FALSE(test::S().setup.sound);
  EXPECT_EQ(test::S().setup.printerPort, 0);
  EXPECT_TRUE(test::S().setup.dataDirectory.empty());
}

TEST_F(Config, FormLengthIsKeptWithinTenTo120) {
  for (auto [stored, kept] : {std::pair{2, 10}, {10, 10}, {66, 66}, {120, 120}, {32000, 120}}) {
    test::S().setup.formLength = stored;
    WriteConfig(test::S(), dir.file("QUIZLANT.CFG"));
    // Puts 66 back before reading, so that a kept value of 10 or 120 must come from the file just
    // written.
    ApplySetupDefaults(test::S().setup);
    ASSERT_TRUE(read({}, nullptr));
    EXPECT_EQ(test::S().setup.formLength, kept) << stored;
  }
}

TEST_F(Config, FlagsNeedAnExactCapitalT) {
  // The configuration file turns the inform flags off unless "T"; a question file does the reverse.
  ASSERT_TRUE(read(kStart + Group({"-5", "t", "TRUE", "0", "t", "x"}) + Group({"300"}) + '\x1A'));
  EXPECT_EQ(test::S().bank.options.timeLimit, 0);  // a count is never negative
  EXPECT_FALSE(test::S().bank.options.randomizeQuestions);
  EXPECT_FALSE(test::S().bank.options.randomizeChoices);
  EXPECT_FALSE(test::S().bank.options.informRightWrong);
  EXPECT_FALSE(test::S().bank.options.informCorrectAnswer);
  // 300 is 0x12C, so the stored byte is 0x2C, or 44.
  EXPECT_EQ(test::U().colours.test[0], 300 & 0xFF);  // colour bytes keep their low 8 bits
}

// A file must be refused before any of its fields are stored. The last case shows this: its time
// limit of 5 must not arrive, as the text before it ends in '!' instead of '.'.
TEST_F(Config, RefusedFilesKeepTheDefaults) {
  struct Case {
    std::string bytes;
    const char* message;
  } cases[] = {
      {kStart + std::string(kFileBufferSize, 'x'), "Corrupt file."},
      {kStart.substr(0, 10), "Incorrect Config File."},
      {"", "Incorrect Config File."},
      {"Quizlantern Config File!" + Group({"5", "T"}), "Incorrect Config File."},
  };
  for (const auto& c : cases) {
    // Three cases expect the same message, and a box that stopped the script leaves its text on
    // the screen. Without clearing, an earlier box could satisfy the check.
    ClearScreen(7, 0);
    EXPECT_FALSE(read(c.bytes)) << c.message;  // stopped in the box
    EXPECT_TRUE(screenShows(c.message)) << c.message;
    EXPECT_TRUE(allDefaults()) << c.message;
  }
}

// The first read finds no file and must change nothing. The second finds the lower-case name, and
// its single field is enough to set the time limit.
TEST_F(Config, NameIsMatchedWithoutRegardToCase) {
  ClearScreen(7, 0);
  EXPECT_FALSE(read("", nullptr));
  EXPECT_TRUE(screenShows("Config file not found."));
  EXPECT_TRUE(allDefaults());
  ASSERT_TRUE(read(kStart + Group({"45"}) + '\x1A', "quizlant.cfg"));
  EXPECT_EQ(test::S().bank.options.timeLimit, 45);
}

// Without a file in the start-up folder, the first of the search folders that
// holds one gives it; none anywhere is the only "not found".
TEST_F(Config, FileLookedForInTheUserFolderThenTheSystemFolders) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, int>> files;  // folder (relative to the test's own) and time limit
    int timeLimit;                                   // 0: "Config file not found."
  } cases[] = {
      {"none anywhere", {}, 0},
      {"only the user's", {{"user", 45}}, 45},
      {"only the system's", {{"etc", 30}}, 30},
      {"the second system folder", {{"etc2", 20}}, 20},
      {"the user's before the system's", {{"user", 45}, {"etc", 30}}, 45},
      {"the start-up folder's before all", {{".", 15}, {"user", 45}, {"etc", 30}}, 15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case keeps files of an earlier case from being found.
    test::TempDir work;
    for (const char* f : {"user", "etc", "etc2"}) std::filesystem::create_directory(work.file(f));
    for (const auto& [folder, limit] : c.files)
      work.write(folder + "/QUIZLANT.CFG", kStart + Group({std::to_string(limit)}) + '\x1A');
    // The order of this list is the order of the search. "missing" is never created, so the case
    // with a file only in "etc2" also shows that an absent folder is passed over and doesn't end
    // the search.
    test::S().dirs.configFolders = {work.file("user"), work.file("etc"), work.file("missing"), work.file("etc2")};
    // Zero also stands for "no file" in the table, so a limit left by the case before can't be
    // taken for a result.
    test::S().bank.options.timeLimit = 0;
    ClearScreen(7, 0);
    EXPECT_EQ(test::RunScript([] { ReadConfig(test::S()); }), c.timeLimit != 0);  // a box stops it
    EXPECT_EQ(screenShows("Config file not found."), c.timeLimit == 0);
    EXPECT_EQ(test::S().bank.options.timeLimit, c.timeLimit);
  }
  // The settings outlive the loop, while the folders named here belonged to its cases.
  test::S().dirs.configFolders.clear();
}

// An absolute xdg path is used and home is then ignored; a relative, empty or null one gives way
// to ".config" under home. With no usable home there is no user folder. The system list is split
// at colons, a trailing slash is dropped and a repeated folder is kept once.
TEST(ConfigSearchFolders, UserFolderThenEachSystemFolderOnce) {
  struct Case {
    const char *xdg, *home, *system;
    std::vector<std::string> folders;
  } cases[] = {
      {"/x", "/h", "/etc/quizlantern", {"/x/quizlantern", "/etc/quizlantern"}},
      {nullptr, "/h", "/usr/local/etc/quizlantern:/etc/quizlantern", {"/h/.config/quizlantern", "/usr/local/etc/quizlantern", "/etc/quizlantern"}},
      {"relative", "/h", "/etc/quizlantern/", {"/h/.config/quizlantern", "/etc/quizlantern"}},
      {"", nullptr, "/etc/quizlantern:/etc/quizlantern", {"/etc/quizlantern"}},
      {nullptr, "", "", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ConfigSearchFolders(c.xdg, c.home, c.system), c.folders) << (c.xdg ? c.xdg : "(unset)");
}

TEST_F(Config, DamagedFilesNeverBreakTheReader) {
  // The undamaged file is kept in a folder of its own, because each read below overwrites
  // QUIZLANT.CFG in the main one.
  std::filesystem::create_directory(dir.file("sub"));
  WriteConfig(test::S(), dir.file("sub/QUIZLANT.CFG"));
  std::string good = dir.read("sub/QUIZLANT.CFG");
  // Tries each length from empty to complete. Damage starts at byte 27 and hits every seventh
  // byte, so the 26-byte signature survives and the reader gets past it to the broken fields. The
  // value written depends on n, which varies the damage from round to round.
  for (std::size_t n = 0; n <= good.size(); ++n) {
    std::string s = good.substr(0, n);
    for (std::size_t k = 27; k < s.size(); k += 7) s[k] = static_cast<char>(n * 37 + k);
    // The key must be waiting before the read, since a refused file opens a box. If no box came,
    // the key is still there and has to be cleared, or keys would pile up and hide a second box
    // later.
    m.press(key::Esc);
    EXPECT_TRUE(read(s)) << n;  // at most one box, closed by the key
    m.clearKeys();
  }
}

TEST_F(Config, FailedWriteLeavesWhatWasThere) {
  std::filesystem::create_directory(dir.file("QUIZLANT.CFG"));
  // Called without RunScript, so the exception that ends a script waiting for a key reaches the
  // test itself.
  EXPECT_THROW(WriteConfig(test::S(), dir.file("QUIZLANT.CFG")), ScriptEnd);  // waiting in the box
  EXPECT_TRUE(screenShows("Access denied."));
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("QUIZLANT.CFG")));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST_F(Config, WriteOnAFullDiskKeepsTheOldFile) {
  const std::string old = kStart + "old settings";
  dir.write("QUIZLANT.CFG", old);
  // The box is gone when the write ends: look for it while it waits for Esc.
  static bool shown;
  static const ScriptedMachine* machine;
  shown = false;
  machine = &m;
  // Once seen, the message stays noted: later idle calls, with the box gone, can't reset shown.
  // The 17 is the length of the message.
  test::Tk().idle = [] { shown = shown || machine->screen().textAt(42, 19, 17).view() == "Disk Write Error."; };
  m.press(key::Esc);
  bool ended = false;
  {
    // The defaults take at least 121 bytes in the file, so a limit of 64 makes the write fail
    // partway. The inner block lifts the limit before the checks run.
    test::FileSizeLimit full(64);
    ended = test::RunScript([&] { WriteConfig(test::S(), dir.file("QUIZLANT.CFG")); });
  }

  EXPECT_TRUE(ended);
  EXPECT_TRUE(shown);
  EXPECT_EQ(dir.read("QUIZLANT.CFG"), old);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// The file routines work on the parts they are given, show nothing and say
// what happened.
TEST_F(Config, FileRoutinesWorkOnTheirPartsAndShowNothing) {
  // Storage separate from the program's settings. parts() hands out access to these members, so
  // reading into in.parts() fills in, and the struct must outlive the call.
  struct Parts {
    TestOptions options;
    std::uint8_t screen[27] = {};
    std::uint8_t test[10] = {};
    SetupSettings setup;
    ConfigParts parts() { return {options, screen, test, setup}; }
  } out, in;
  out.options.timeLimit = 77;
  out.options.informRightWrong = false;
  // Values from 100 to 126, and from 200 to 209 below, still fit a byte and lie outside the
  // colours 0 to 15, so they can't be mistaken for the program's own.
  for (int i = 0; i < 27; ++i) out.screen[i] = static_cast<std::uint8_t>(100 + i);
  for (int i = 0; i < 10; ++i) out.test[i] = static_cast<std::uint8_t>(200 + i);
  out.setup.dataDirectory = "/classes";
  out.setup.formLength = 50;
  ClearScreen(7, 0);
  // The screen, colours and time limit are noted before the first call and compared at the very
  // end, after the failures too.
  const std::string screen = dump();
  const ColourScheme colours = test::U().colours;
  const int timeLimit = test::S().bank.options.timeLimit;

  ASSERT_TRUE(WriteConfigFile(out.parts(), dir.file("A.CFG"), test::S().bank.fileBuffer).ok());
  ASSERT_TRUE(ReadConfigFile(in.parts(), dir.file("A.CFG"), test::S().bank.fileBuffer).ok());
  EXPECT_EQ(in.options.timeLimit, 77);
  EXPECT_FALSE(in.options.informRightWrong);
  EXPECT_TRUE(std::equal(in.screen, in.screen + 27, out.screen));
  EXPECT_TRUE(std::equal(in.test, in.test + 10, out.test));
  EXPECT_EQ(in.setup.dataDirectory.view(), "/classes");
  EXPECT_EQ(in.setup.formLength, 50);

  // fileError is set only when the system refused something: 2 for a file that isn't there. A file
  // that opens but has the wrong size or signature gives 0, and the status alone tells why.
  struct Case {
    const char* name;
    std::string bytes;  // empty: no such file
    ConfigStatus status;
    int fileError;
  } cases[] = {
      {"missing", "", ConfigStatus::NotOpened, 2},
      {"too large", kStart + std::string(kFileBufferSize, 'x'), ConfigStatus::TooLarge, 0},
      {"no signature", "Quizlantern Config File!" + Group({"5", "T"}), ConfigStatus::NotConfigFile, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir.file("B.CFG"));
    if (!c.bytes.empty()) dir.write("B.CFG", c.bytes);
    // Fresh parts for each case: time limit 0 and form length 66 are their starting values, so a
    // field stored before the refusal would show.
    Parts untouched;
    ConfigFileResult r = ReadConfigFile(untouched.parts(), dir.file("B.CFG"), test::S().bank.fileBuffer);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.fileError, c.fileError);
    EXPECT_EQ(untouched.options.timeLimit, 0);
    EXPECT_EQ(untouched.setup.formLength, 66);
  }

  std::filesystem::create_directory(dir.file("C.CFG"));
  // The two failing writes differ in when they fail. A directory under the name stops the write at
  // the start, with NotOpened and 5; the size limit stops it while bytes are going out, with
  // IoError and 101. The second must leave the earlier A.CFG as it was.
  ConfigFileResult r = WriteConfigFile(out.parts(), dir.file("C.CFG"), test::S().bank.fileBuffer);
  EXPECT_EQ(r.status, ConfigStatus::NotOpened);
  EXPECT_EQ(r.fileError, 5);
  const std::string written = dir.read("A.CFG");
  {
    test::FileSizeLimit full(64);
    r = WriteConfigFile(out.parts(), dir.file("A.CFG"), test::S().bank.fileBuffer);
  }
  EXPECT_EQ(r.status, ConfigStatus::IoError);
  EXPECT_EQ(r.fileError, 101);
  EXPECT_EQ(dir.read("A.CFG"), written);

  EXPECT_EQ(dump(), screen);
  EXPECT_TRUE(std::equal(colours.screen, colours.screen + 27, test::U().colours.screen));
  EXPECT_EQ(test::S().bank.options.timeLimit, timeLimit);
}

// The separator is added only where the folder doesn't already end in one, so the root gives
// "/QUIZLANT.CFG" and not two slashes.
TEST(ConfigPath, FileInTheStartupDirectory) {
  Directories d;
  d.startup = "/";
  EXPECT_EQ(ConfigPath(d).view(), "/QUIZLANT.CFG");
  d.startup = "/home/teacher";
  EXPECT_EQ(ConfigPath(d).view(), "/home/teacher/QUIZLANT.CFG");
}

}  // namespace
}  // namespace qz
