// The Debian package: built once, checked by lintian, unpacked and run from
// there, and, as root, installed and removed again.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/fixture.h"
#include "tests/support/pty.h"
#include "tests/support/run.h"

namespace qz::test {
namespace {

namespace fs = std::filesystem;

bool Have(const char* program) { return ExitedWith(RunProgram({"/bin/sh", "-c", std::string("command -v ") + program}).status, 0); }

// Whether dpkg holds anything of the package (removed packages may stay
// listed as not installed).
bool PackageKnown() {
  std::string status = RunProgram({"/usr/bin/dpkg-query", "-W", "-f=${Status}", "quizlantern"}).out;
  return !status.empty() && !status.ends_with(" not-installed");
}

// dpkg, waiting while another process holds its lock.
RunResult Dpkg(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"/usr/bin/dpkg"};
  argv.insert(argv.end(), args.begin(), args.end());
  RunResult r;
  for (int tries = 0; tries < 120; ++tries) {
    r = RunProgram(argv);
    if (ExitedWith(r.status, 0) || r.err.find("lock") == std::string::npos) break;
    usleep(500 * 1000);
  }
  return r;
}

TEST(DebianPackage, BuildsPassesLintianRunsUnpackedInstallsAndRemoves) {
  for (const char* tool : {"dpkg-buildpackage", "dh", "lintian", "fakeroot"})
    if (!Have(tool)) GTEST_SKIP() << tool << " is not installed";

  std::string out = QZ_BUILD_DIR "/deb";
  RunResult built = RunProgram({"/bin/sh", QZ_SOURCE_DIR "/scripts/build-deb.sh", out});
  ASSERT_TRUE(ExitedWith(built.status, 0)) << built.out << built.err;
  std::string deb;
  for (const auto& e : fs::directory_iterator(out))
    if (e.path().extension() == ".deb" && e.path().filename().string().starts_with("quizlantern_")) deb = e.path();
  ASSERT_FALSE(deb.empty());

  // Neither errors nor warnings; informational tags may stay.
  RunResult lint = RunProgram({"/usr/bin/lintian", "--no-cfg", "--fail-on", "error,warning", deb});
  EXPECT_TRUE(ExitedWith(lint.status, 0)) << lint.out << lint.err;
  std::istringstream tags(lint.out);
  for (std::string line; std::getline(tags, line);)
    EXPECT_FALSE(line.starts_with("E: ") || line.starts_with("W: ")) << line;

  TempDir unpacked;
  RunResult x = Dpkg({"-x", deb, unpacked.path()});
  ASSERT_TRUE(ExitedWith(x.status, 0)) << x.err;
  fs::path bin = unpacked.path() + "/usr/bin";
  for (const char* page : {"man1/quizedit.1.gz", "man1/quiztake.1.gz", "man1/quizconv.1.gz", "man1/quizresults.1.gz", "man1/quizpaper.1.gz",
                           "man5/quizlantern.5.gz",
                           "man5/quizlantern.conf.5.gz"})
    EXPECT_TRUE(fs::exists(unpacked.path() + "/usr/share/man/" + page)) << page;
  for (const char* p : {"quizedit", "quiztake", "quizconv", "quizresults", "quizpaper"}) {
    RunResult v = RunProgram({(bin / p).string(), "--version"});
    EXPECT_TRUE(ExitedWith(v.status, 0)) << p;
    EXPECT_EQ(v.out.rfind(std::string(p) + " (Quizlantern) ", 0), 0u) << v.out;
    // A package uses the system's C++ runtime rather than a copy of its own.
    RunResult d = RunProgram({"/usr/bin/readelf", "-d", (bin / p).string()});
    EXPECT_NE(d.out.find("libstdc++.so"), std::string::npos) << p;
  }
  // One install at a time on this machine, whichever tree's tests run it: a
  // lock on dpkg's own folder, which leaves no file behind (dpkg's locks are
  // of another kind and do not meet it).  Taken before the unpacked run too,
  // which reads the system's configuration file of an installed package.
  int lock = open("/var/lib/dpkg", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(lock, 0);
  struct Unlock {
    int fd;
    ~Unlock() { close(fd); }
  } unlock{lock};
  ASSERT_EQ(flock(lock, LOCK_EX), 0);
  {
    TempDir work;
    PtyOptions o;
    o.program = (bin / "quizedit").string();
    o.dir = work.path();
    o.args = {unpacked.path() + "/usr/share/doc/quizlantern/examples/SCIENCE.QZL"};
    PtySession s(o);
    if (fs::exists("/etc/quizlantern/QUIZLANT.CFG")) {
      ASSERT_TRUE(PastAboutPanel(s)) << s.dump();
    } else {
      ASSERT_TRUE(PastMissingConfigAndAbout(s)) << s.dump();
    }
    EXPECT_TRUE(s.waitForText("SCIENCE.QZL")) << s.dump();
  }

  if (geteuid() != 0) GTEST_SKIP() << "dpkg -i needs root";
  if (PackageKnown()) GTEST_SKIP() << "quizlantern is already installed";
  RunResult i = Dpkg({"-i", deb});
  ASSERT_TRUE(ExitedWith(i.status, 0)) << i.out << i.err;
  RunResult v = RunProgram({"/usr/bin/quiztake", "--version"});
  RunResult conffiles = RunProgram({"/usr/bin/dpkg-query", "-W", "-f=${Conffiles}", "quizlantern"});
  bool configInstalled = fs::exists("/etc/quizlantern/QUIZLANT.CFG");
  RunResult r = Dpkg({"-P", "quizlantern"});  // purged: the configuration file goes too
  EXPECT_TRUE(ExitedWith(v.status, 0)) << v.err;
  EXPECT_TRUE(configInstalled);
  EXPECT_NE(conffiles.out.find("/etc/quizlantern/QUIZLANT.CFG"), std::string::npos) << conffiles.out;
  ASSERT_TRUE(ExitedWith(r.status, 0)) << r.out << r.err;
  EXPECT_FALSE(fs::exists("/etc/quizlantern"));
  EXPECT_FALSE(fs::exists("/usr/bin/quiztake"));
  EXPECT_FALSE(fs::exists("/usr/bin/quizedit"));
  EXPECT_FALSE(fs::exists("/usr/share/doc/quizlantern"));
  EXPECT_FALSE(fs::exists("/usr/share/man/man5/quizlantern.5.gz"));
  EXPECT_FALSE(fs::exists("/usr/share/man/man5/quizlantern.conf.5.gz"));
  EXPECT_FALSE(PackageKnown());
}

}  // namespace
}  // namespace qz::test
