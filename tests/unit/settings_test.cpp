// The settings files: lines read over the defaults, the files in their order,
// and the command-line options over them, with keys of the test's own.
#include "platform/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/settings.h"
#include "tests/support/fixture.h"

namespace qz {
namespace {

// Each initialiser differs from the default its row in kRows gives: flag starts false against
// true, quiet true against false, place empty against "default place". A test that sees true,
// false and "default place" therefore knows the values came from the rows, not from this struct.
struct Sample {
  bool flag = false;
  bool quiet = true;
  std::string place;
};

// The third argument is the default, in force until a line or an option changes it. The quiet row
// has no fourth argument, and no test here passes an option for it.
constexpr SettingKey<Sample> kRows[] = {
    YesNoSetting("flag", &Sample::flag, true, "flag"),
    YesNoSetting("quiet", &Sample::quiet, false),
    TextSetting("place", &Sample::place, "default place", "place"),
};
// The span only points at kRows, which lasts for the whole program, so it can be handed to every
// call without copying the rows.
constexpr std::span<const SettingKey<Sample>> kKeys = kRows;

struct Parsed {
  Sample s;
  std::vector<std::string> warnings;
};

// Starts from the row defaults, so the text changes only the settings it names. No file is opened:
// "f.conf" is just the name that the expected warnings carry before the line number.
Parsed Parse(std::string_view text) {
  Parsed p{DefaultSettings(kKeys), {}};
  ApplySettingsText(kKeys, "f.conf", text, p.s, p.warnings);
  return p;
}

TEST(Settings, LinesOverTheDefaults) {
  struct Case {
    const char* what;
    std::string_view text;
    bool flag, quiet;
    std::string place;
    std::vector<std::string> warnings;
  } cases[] = {
      {"empty file", "", true, false, "default place", {}},
      {"comments and blank lines", "# flag = no\n\n  \t\n   # quiet = yes\n\r\n", true, false, "default place", {}},
      {"blanks around name and value", "  flag\t=\t no  \nplace =   a b  \n", false, false, "a b", {}},
      {"yes/no words in any case", "flag = OFF\nquiet = True\n", false, true, "default place", {}},
      {"on and false", "flag = False\nquiet = oN\n", false, true, "default place", {}},
      {"yes and no", "flag = nO\nquiet = YES\n", false, true, "default place", {}},
      {"# after the start is part of the value", "place = a # b\n", true, false, "a # b", {}},
      {"the first = splits", "place = a=b = c\n", true, false, "a=b = c", {}},
      {"empty text value", "place =\n", true, false, "", {}},
      {"last line without a line end", "flag = no", false, false, "default place", {}},
      {"CR LF line ends", "flag = no\r\nplace = x\r\n", false, false, "x", {}},
      {"a later line wins", "flag = no\nplace = x\nflag = yes\nplace = y\n", true, false, "y", {}},
      {"unknown setting, counted lines",
       "# c\n\nflag = no\ncolour = red\n",
       false,
       false,
       "default place",
       {"f.conf:4: unknown setting 'colour'"}},
      {"names are matched as written", "Flag = no\n", true, false, "default place", {"f.conf:1: unknown setting 'Flag'"}},
      {"bad value leaves what was set",
       "flag = no\nflag = maybe\nquiet = 1\n",
       false,
       false,
       "default place",
       {"f.conf:2: invalid value 'maybe' for 'flag'; valid values are yes, no, true, false, on, off",
        "f.conf:3: invalid value '1' for 'quiet'; valid values are yes, no, true, false, on, off"}},
      {"empty yes/no value",
       "flag =  \r\n",
       true,
       false,
       "default place",
       {"f.conf:1: invalid value '' for 'flag'; valid values are yes, no, true, false, on, off"}},
      {"missing =",
       "flag no\r\nquiet = yes\n",
       true,
       true,
       "default place",
       {"f.conf:1: missing '=' in 'flag no'"}},
      {"missing name", " = yes\n", true, false, "default place", {"f.conf:1: missing setting name before '='"}},
  };
  // The warnings are compared as whole lists, so an extra one, a missing one or a changed order
  // fails the row.
  for (const Case& c : cases) {
    Parsed p = Parse(c.text);
    EXPECT_EQ(p.s.flag, c.flag) << c.what;
    EXPECT_EQ(p.s.quiet, c.quiet) << c.what;
    EXPECT_EQ(p.s.place, c.place) << c.what;
    EXPECT_EQ(p.warnings, c.warnings) << c.what;
  }
}

// An empty or relative xdg is passed over and home is used instead; with home null or empty as
// well, the per-user file drops out. A trailing slash is not doubled, so "/" gives
// "/quizlantern/quizlantern.conf". The named file comes last, as given, and an empty name adds
// nothing.
TEST(Settings, FilesInTheirOrder) {
  struct Case {
    const char *xdg, *home, *named;
    std::vector<std::string> paths;
  } cases[] = {
      {nullptr, "/h", nullptr, {"/etc/quizlantern/quizlantern.conf", "/h/.config/quizlantern/quizlantern.conf"}},
      {"/x/", "/h", nullptr, {"/etc/quizlantern/quizlantern.conf", "/x/quizlantern/quizlantern.conf"}},
      {"", "/h/", nullptr, {"/etc/quizlantern/quizlantern.conf", "/h/.config/quizlantern/quizlantern.conf"}},
      {"rel/cfg", "/h", nullptr, {"/etc/quizlantern/quizlantern.conf", "/h/.config/quizlantern/quizlantern.conf"}},
      {nullptr, nullptr, nullptr, {"/etc/quizlantern/quizlantern.conf"}},
      {"rel", "", "", {"/etc/quizlantern/quizlantern.conf"}},
      {"/", nullptr, "my.conf", {"/etc/quizlantern/quizlantern.conf", "/quizlantern/quizlantern.conf", "my.conf"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SettingsFilePaths(c.xdg, c.home, c.named), c.paths)
        << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");
}

TEST(Settings, FilesOverrideInOrderAndOptionsLast) {
  test::TempDir dir;
  dir.write("first.conf", "flag = no\nquiet = yes\nplace = first\n");
  dir.write("second.conf", "place = second\nbogus = 1\n");
  // A folder where a settings file is expected must cost one warning and not stop the later files
  // from being read.
  ASSERT_EQ(mkdir(dir.file("folder.conf").c_str(), 0755), 0);
  std::vector<std::string> paths = {dir.file("missing.conf"), dir.file("first.conf"), dir.file("folder.conf"),
                                    dir.file("second.conf")};
  std::vector<std::string> warnings;
  Sample s = ReadSettings(kKeys, paths, {}, warnings);
  // Only first.conf sets flag and quiet, so both outlast second.conf, which replaces place alone.
  EXPECT_FALSE(s.flag);
  EXPECT_TRUE(s.quiet);
  EXPECT_EQ(s.place, "second");
  // The warnings follow the order of the paths. The missing file, though first in the list, adds
  // none.
  EXPECT_EQ(warnings, (std::vector<std::string>{dir.file("folder.conf") + ": is a folder, not a file",
                                                dir.file("second.conf") + ":2: unknown setting 'bogus'"}));

  // A yes/no option means yes; a text option gives its value.
  std::vector<ParsedOption> options = {{"place", "from the command line"}, {"flag", ""}, {"other", "x"}};
  // Emptied so that the count below covers the second read alone.
  warnings.clear();
  s = ReadSettings(kKeys, paths, options, warnings);
  EXPECT_TRUE(s.flag);
  EXPECT_EQ(s.place, "from the command line");
  // Two is what the files alone gave, so the option "other", which matches no row, adds no
  // warning.
  EXPECT_EQ(warnings.size(), 2u);
}

// Each a warning, the setting left as it was.
TEST(Settings, FilesThatCannotBeReadAreWarnings) {
  test::TempDir dir;
  ASSERT_EQ(mkfifo(dir.file("fifo.conf").c_str(), 0644), 0);  // not waited for
  // One byte over 1 MiB, 1048577 in all, the smallest size that must be refused.
  dir.write("big.conf", std::string((1u << 20) + 1, '#'));
  // On Linux /proc/self/mem opens normally, but reading from its start fails because nothing is
  // mapped at address 0. That reaches the read error apart from the open error.
  std::vector<std::string> paths = {dir.file("fifo.conf"), "/proc/self/mem", dir.file("big.conf")};
  std::vector<std::string> expected = {dir.file("fifo.conf") + ": is not a regular file",
                                       "/proc/self/mem: cannot be read: input/output error",
                                       dir.file("big.conf") + ": larger than 1 MiB; not read"};
  if (geteuid() != 0) {  // root opens files whatever their mode
    dir.write("locked.conf", "flag = no\n");
    ASSERT_EQ(chmod(dir.file("locked.conf").c_str(), 0), 0);
    paths.push_back(dir.file("locked.conf"));
    expected.push_back(dir.file("locked.conf") + ": cannot be opened: access denied");
  }
  std::vector<std::string> warnings;
  Sample s = ReadSettings(kKeys, paths, {}, warnings);
  // The default still stands. Had locked.conf been read, its "flag = no" would have made this
  // false.
  EXPECT_TRUE(s.flag);
  EXPECT_EQ(warnings, expected);
}

}  // namespace
}  // namespace qz
