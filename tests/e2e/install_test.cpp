// The man pages, and `make install`'s rules: what lands where, the installed
// programs run from another folder, and the uninstall takes it all away.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/fixture.h"
#include "tests/support/pty.h"
#include "tests/support/run.h"

namespace qz::test {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kManEnv = {"MANROFFSEQ=", "MANWIDTH=80", "MAN_KEEP_STDERR=1"};

// man's own warnings and those of the formatter; empty for a clean page.
std::string ManWarnings(const std::string& page) {
  RunResult r = RunProgram({"/usr/bin/man", "--warnings", "-l", page}, {}, kManEnv);
  if (!ExitedWith(r.status, 0)) return "man failed: " + r.err;
  if (r.out.empty()) return "no output";
  return r.err;
}

// Every file under `root`, relative to it.
std::set<std::string> Files(const fs::path& root) {
  std::set<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (!e.is_directory()) out.insert(fs::relative(e.path(), root).string());
  return out;
}

TEST(ManPages, EachRendersWithoutWarnings) {
  int pages = 0;
  for (const auto& e : fs::directory_iterator(QZ_BUILD_DIR "/man")) {
    std::string name = e.path().filename().string();
    if (name.size() < 3 || name[name.size() - 2] != '.' || !isdigit(static_cast<unsigned char>(name.back()))) continue;
    ++pages;
    EXPECT_EQ(ManWarnings(e.path().string()), "") << name;
  }
  EXPECT_GE(pages, 3);
}

TEST(Install, EverythingInPlaceRunsFromAnotherFolderAndUninstallsCleanly) {
  TempDir dest;
  // A folder that was there before the install, with another package's file.
  fs::create_directories(dest.path() + "/usr/local/bin");
  dest.write("usr/local/bin/other", "x");
  std::vector<std::string> env = {"DESTDIR=" + dest.path()};
  RunResult in = RunProgram({"/bin/sh", QZ_SOURCE_DIR "/scripts/install.sh", QZ_BUILD_DIR, "/usr/local"}, {}, env);
  ASSERT_TRUE(ExitedWith(in.status, 0)) << in.out << in.err;

  fs::path root = dest.path() + "/usr/local";
  std::set<std::string> files = Files(root);
  files.erase("share/doc/quizlantern/.folders-made");
  for (const char* f : {"bin/quizedit", "bin/quiztake", "bin/quizconv", "bin/quizresults", "bin/quizpaper", "share/man/man1/quizpaper.1.gz",
                        "share/man/man1/quizedit.1.gz",
                        "share/man/man1/quiztake.1.gz", "share/man/man1/quizconv.1.gz", "share/man/man1/quizresults.1.gz",
                        "share/man/man5/quizlantern.5.gz", "share/man/man5/quizlantern.conf.5.gz",
                        "share/doc/quizlantern/README.md",
                        "share/doc/quizlantern/examples/MATHS.QZL", "share/doc/quizlantern/examples/QUIZLANT.CFG",
                        "etc/quizlantern/QUIZLANT.CFG"})
    EXPECT_TRUE(files.count(f)) << f;
  for (const std::string& f : files) {
    if (!f.ends_with(".gz")) continue;
    // gzip -n: no name and no time stamp in the header, so builds repeat.
    std::string gz = dest.read("usr/local/" + f);
    ASSERT_GE(gz.size(), 10u);
    EXPECT_EQ(gz.substr(0, 2), "\x1f\x8b") << f;
    EXPECT_EQ(gz[3] & 0x08, 0) << f;
    EXPECT_EQ(gz.substr(4, 4), std::string(4, '\0')) << f;
    EXPECT_EQ(ManWarnings((root / f).string()), "") << f;
  }

  // Away from the source and build trees, on a sample copied from the install.
  TempDir elsewhere;
  fs::copy(root / "share/doc/quizlantern/examples", elsewhere.path(), fs::copy_options::recursive);
  RunResult version = RunProgram({(root / "bin/quizedit").string(), "--version"}, elsewhere.path());
  EXPECT_TRUE(ExitedWith(version.status, 0));
  EXPECT_EQ(version.out.rfind("quizedit (Quizlantern) ", 0), 0u) << version.out;
  {
    PtyOptions o;
    o.program = (root / "bin/quiztake").string();
    o.dir = elsewhere.path();
    o.args = {"MATHS"};
    PtySession s(o);
    ASSERT_TRUE(PastAboutPanel(s)) << s.dump();
    EXPECT_TRUE(s.waitForText("Question(s) Loaded")) << s.dump();
  }

  // A file another program put into a folder the install made keeps it.
  dest.write("usr/local/share/man/man5/foreign.5", "x");
  RunResult out = RunProgram({"/bin/sh", QZ_SOURCE_DIR "/scripts/uninstall.sh", QZ_BUILD_DIR, "/usr/local"}, {}, env);
  ASSERT_TRUE(ExitedWith(out.status, 0)) << out.out << out.err;
  EXPECT_EQ(Files(dest.path()), (std::set<std::string>{"usr/local/bin/other", "usr/local/share/man/man5/foreign.5"}));
  // The folders the install made go, deepest first; those it found stay.
  EXPECT_FALSE(fs::exists(root / "share/doc"));
  EXPECT_FALSE(fs::exists(root / "share/man/man1"));
  EXPECT_TRUE(fs::exists(root / "share/man/man5"));
  EXPECT_TRUE(fs::exists(root / "bin"));
}

}  // namespace
}  // namespace qz::test
