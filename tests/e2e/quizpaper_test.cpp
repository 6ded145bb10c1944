// The quizpaper program: versions written as text, the same seed giving the
// same files, each version its own printer job, and wrong command lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/cups.h"
#include "tests/support/fixture.h"
#include "tests/support/pty.h"
#include "tests/support/run.h"

namespace qz::test {
namespace {

const std::string kPaper = QZ_BUILD_DIR "/quizpaper";
const std::string kMaths = QZ_SOURCE_DIR "/examples/MATHS.QZL";

TEST(QuizpaperText, VersionsAndKeysAsFilesAndTheSameSeedGivesTheSameBytes) {
  TempDir d;
  RunResult r = RunProgram({kPaper, "--versions", "3", "--seed", "77", "--text", d.file("out"), kMaths});
  ASSERT_TRUE(ExitedWith(r.status, 0)) << r.err;
  std::string out = d.file("out");
  EXPECT_EQ(r.out, "seed 77: " + out + "/MATHS-A.txt, " + out + "/MATHS-B.txt, " + out + "/MATHS-C.txt, " + out +
                       "/MATHS-keys.txt\n");
  std::string a = d.read("out/MATHS-A.txt"), keys = d.read("out/MATHS-keys.txt");
  EXPECT_NE(a.find("Version A"), std::string::npos);
  EXPECT_NE(keys.find("\nVersion C\n1. "), std::string::npos);

  RunResult again = RunProgram({kPaper, "-n3", "--seed=77", "--text", d.file("again"), kMaths});
  ASSERT_TRUE(ExitedWith(again.status, 0)) << again.err;
  EXPECT_EQ(d.read("again/MATHS-A.txt"), a);
  EXPECT_EQ(d.read("again/MATHS-keys.txt"), keys);

  // A drawn seed is printed, and makes the same set when given back.
  RunResult drawn = RunProgram({kPaper, "--text", d.file("drawn"), kMaths});
  ASSERT_TRUE(ExitedWith(drawn.status, 0)) << drawn.err;
  std::string seed = drawn.out.substr(5, drawn.out.find(':') - 5);
  RunResult given = RunProgram({kPaper, "--seed", seed, "--text", d.file("given"), kMaths});
  ASSERT_TRUE(ExitedWith(given.status, 0)) << given.err;
  EXPECT_EQ(d.read("given/MATHS-A.txt"), d.read("drawn/MATHS-A.txt"));
}

TEST(QuizpaperText, WrongCommandLinesAndFilesEndWithOne) {
  TempDir d;
  d.write("NOTQ.QZL", "hello");
  const std::vector<std::vector<std::string>> cases = {
      {"--text", d.path()},
      {"--versions", "27", "--text", d.path(), kMaths},
      {"--versions", "0", "--text", d.path(), kMaths},
      {"--seed", "-1", "--text", d.path(), kMaths},
      {"--shuffle", "some", "--text", d.path(), kMaths},
      {kMaths},
      {"--text", d.path(), d.file("NOTQ.QZL")},
      {"--text", d.path(), d.file("MISSING.QZL")},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv = {kPaper};
    argv.insert(argv.end(), c.begin(), c.end());
    RunResult r = RunProgram(argv);
    EXPECT_TRUE(ExitedWith(r.status, 1)) << c[0] << " " << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_EQ(r.err.rfind("quizpaper: ", 0), 0u) << r.err;
  }
}

TEST(QuizpaperPrint, EachVersionIsAJobOfItsOwn) {
  JobListener listener;
  PrivateCups cups;
  if (!cups.running()) GTEST_SKIP() << cups.reason();
  ASSERT_TRUE(cups.addQueue("paper", listener.port()));
  TempDir d;
  RunResult r = RunProgram({kPaper, "-n2", "--seed", "5", "--print", "--text", d.path(), kMaths});
  ASSERT_TRUE(ExitedWith(r.status, 0)) << r.err;
  std::string first, second, none;
  ASSERT_TRUE(listener.next(first));
  ASSERT_TRUE(listener.next(second));
  EXPECT_EQ(first, d.read("MATHS-A.txt"));
  EXPECT_EQ(second, d.read("MATHS-B.txt"));
  EXPECT_FALSE(listener.next(none, 300));
}

}  // namespace
}  // namespace qz::test
