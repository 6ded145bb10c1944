// The quizpaper program: versions written as text, the same seed giving the
// same files, each version its own printer job, and wrong command lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/cups.h"
#include "tests/support/fixture.h"
#include "tests/support/pty.h"
#include "tests/support/run.h"
#include "tests/support/samples.h"

namespace qz::test {
namespace {

// Runs the built quizpaper and quizresults programs as child processes and checks their exit
// status, messages and written files. Each test has its own temporary directory. Runs that share a
// results store depend on their order: a first set takes number 1, and a repeat finds it there.
// For PDFs the pdftotext tool turns pages back into text, LinesOf splits it, and the keys file
// from the same run tells which question each page should hold.
const std::string kPaper = QZ_BUILD_DIR "/quizpaper";
const std::string kMaths = QZ_SOURCE_DIR "/examples/MATHS.QZL";

TEST(QuizpaperText, VersionsAndKeysAsFilesAndTheSameSeedGivesTheSameBytes) {
  TempDir d;
  std::string store = d.file("results.sqlite");
  RunResult r = RunProgram({kPaper, "--results", store, "--versions", "3", "--seed", "77", "--text", d.file("out"), kMaths});
  ASSERT_TRUE(ExitedWith(r.status, 0)) << r.err;
  std::string out = d.file("out");
  EXPECT_EQ(r.out, "set 1, seed 77: " + out + "/MATHS-A.txt, " + out + "/MATHS-B.txt, " + out + "/MATHS-C.txt, " + out +
                       "/MATHS-keys.txt\n");
  std::string a = d.read("out/MATHS-A.txt"), keys = d.read("out/MATHS-keys.txt");
  EXPECT_NE(a.find("Version A"), std::string::npos);
  // The heading is followed at once by the key of question 1, so this also fixes the layout of the
  // keys file.
  EXPECT_NE(keys.find("\nVersion C\n1. "), std::string::npos);

  // The same set again: its number reused.
  RunResult again = RunProgram({kPaper, "--results", store, "-n3", "--seed=77", "--text", d.file("again"), kMaths});
  ASSERT_TRUE(ExitedWith(again.status, 0)) << again.err;
  // Just the start is compared, because the output directory, and so the file names after the
  // colon, differ from the first run.
  EXPECT_EQ(again.out.rfind("set 1, seed 77: ", 0), 0u) << again.out;
  EXPECT_EQ(d.read("again/MATHS-A.txt"), a);
  EXPECT_EQ(d.read("again/MATHS-keys.txt"), keys);

  // A drawn seed is printed, and makes the same set when given back.
  RunResult drawn = RunProgram({kPaper, "--results", store, "--text", d.file("drawn"), kMaths});
  ASSERT_TRUE(ExitedWith(drawn.status, 0)) << drawn.err;
  ASSERT_EQ(drawn.out.rfind("set 2, seed ", 0), 0u) << drawn.out;
  // The prefix "set 2, seed " is 12 characters long, so the seed runs from there to the colon: in
  // "set 2, seed 345: " the colon is at 15 and 15 - 12 = 3 digits are taken.
  std::string seed = drawn.out.substr(12, drawn.out.find(':') - 12);
  RunResult given = RunProgram({kPaper, "--results", store, "--seed", seed, "--text", d.file("given"), kMaths});
  ASSERT_TRUE(ExitedWith(given.status, 0)) << given.err;
  EXPECT_EQ(given.out.rfind("set 2, seed " + seed + ": ", 0), 0u) << given.out;
  EXPECT_EQ(d.read("given/MATHS-A.txt"), d.read("drawn/MATHS-A.txt"));
}

TEST(QuizpaperText, WrongCommandLinesAndFilesEndWithOne) {
  TempDir d;
  d.write("NOTQ.QZL", "hello");
  // Covers a missing test file, numbers and words outside their range, an output directory that
  // does not exist, a file that is no question file and one that is absent. Versions are lettered
  // from A, so 27 is one more than the alphabet can name.
  const std::vector<std::vector<std::string>> cases = {
      {"--text", d.path()},
      {"--versions", "27", "--text", d.path(), kMaths},
      {"--versions", "0", "--text", d.path(), kMaths},
      {"--seed", "-1", "--text", d.path(), kMaths},
      {"--shuffle", "some", "--text", d.path(), kMaths},
      {"--paper", "a3", kMaths},
      {"-o", d.file("none/x.pdf"), kMaths},
      {"--text", d.path(), d.file("NOTQ.QZL")},
      {"--text", d.path(), d.file("MISSING.QZL")},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv = {kPaper};
    argv.insert(argv.end(), c.begin(), c.end());
    RunResult r = RunProgram(argv);
    EXPECT_TRUE(ExitedWith(r.status, 1)) << c[0] << " " << r.err;
    // A failed run must leave standard output empty, so a script reading the list of files gets
    // nothing to act on.
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_EQ(r.err.rfind("quizpaper: ", 0), 0u) << r.err;
  }
}

TEST(QuizpaperPrint, EachVersionIsAJobOfItsOwn) {
  JobListener listener;
  // Declared after the listener, whose port the queue needs; locals are destroyed in reverse
  // order, so the listener outlives the print server that sends to it.
  PrivateCups cups;
  if (!cups.running()) GTEST_SKIP() << cups.reason();
  ASSERT_TRUE(cups.addQueue("paper", listener.port()));
  TempDir d;
  // Printing and writing text in one run gives the test its expected bytes: each job is compared
  // with the text file of the same version.
  RunResult r = RunProgram({kPaper, "--results", d.file("r.sqlite"), "-n2", "--seed", "5", "--print", "--text", d.path(), kMaths});
  ASSERT_TRUE(ExitedWith(r.status, 0)) << r.err;
  std::string first, second, none;
  ASSERT_TRUE(listener.next(first));
  ASSERT_TRUE(listener.next(second));
  EXPECT_EQ(first, d.read("MATHS-A.txt"));
  EXPECT_EQ(second, d.read("MATHS-B.txt"));
  // No third job may arrive within the wait, so the keys are not sent to the printer with the
  // papers.
  EXPECT_FALSE(listener.next(none, 300));
}

// Splits at newlines, keeps empty lines and drops form feeds, which pdftotext puts at the end of a
// page. "a\n\nb\f" gives "a", "" and "b".
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> out;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      out.push_back(line);
      line.clear();
    } else if (c != '\f') {
      line += c;
    }
  }
  // A last line without a newline still counts, but text ending in a newline adds no empty line
  // after it.
  if (!line.empty()) out.push_back(line);
  return out;
}

// First and last page are the same number, so one page is read, and "-" sends its text to standard
// output. A failure is recorded with EXPECT because ASSERT cannot be used in a function that
// returns a value.
std::string PageText(const std::string& pdf, int page) {
  RunResult r = RunProgram({"/usr/bin/pdftotext", "-f", std::to_string(page), "-l", std::to_string(page), pdf, "-"});
  EXPECT_TRUE(ExitedWith(r.status, 0)) << r.err;
  return r.out;
}

// A 100-question test in 4 versions: every page headed with its version and
// number, each version's questions in its order, none split across pages,
// the fonts embedded, and the same bytes again for the same set.
TEST(QuizpaperPdf, VersionsReadBackInTheirOrderWholeOnTheirPages) {
  TempDir d;
  d.write("HUNDRED.QZL", QuestionFileBytes(100));
  // This many seconds after the epoch is 2027-01-15 08:00 UTC, the date looked for on each page
  // below.
  std::vector<std::string> env = {"SOURCE_DATE_EPOCH=1800000000"};
  std::string store = d.file("results.sqlite");
  // The text files are written beside the PDFs because the keys table in them is easier to read
  // back than a PDF.
  RunResult r = RunProgram({kPaper, "--results", store, "-n4", "--seed", "9", "--shuffle", "both", "-o", d.file("H.pdf"), "--keys",
                            d.file("HK.pdf"), "--paper", "letter", "--text", d.file("t"), d.file("HUNDRED.QZL")},
                           {}, env);
  ASSERT_TRUE(ExitedWith(r.status, 0)) << r.err;
  EXPECT_EQ(r.out.rfind("set 1, seed 9: " + d.file("H.pdf") + ", " + d.file("HK.pdf") + ", ", 0), 0u) << r.out;

  RunResult fonts = RunProgram({"/usr/bin/pdffonts", d.file("H.pdf")});
  std::vector<std::string> fontLines = LinesOf(fonts.out);
  // pdffonts prints a heading and a line of dashes before its first font, so three lines mean at
  // least one font was listed.
  ASSERT_GE(fontLines.size(), 3u);
  for (std::size_t i = 2; i < fontLines.size(); ++i) {
    EXPECT_NE(fontLines[i].find("DejaVuSansMono"), std::string::npos) << fontLines[i];
    // The three columns say embedded, subset and with a Unicode map; without the map the text
    // could not be relied on to read back.
    EXPECT_NE(fontLines[i].find(" yes yes yes "), std::string::npos) << fontLines[i];
  }
  RunResult info = RunProgram({"/usr/bin/pdfinfo", d.file("H.pdf")});
  EXPECT_NE(info.out.find("(letter)"), std::string::npos) << info.out;
  std::size_t at = info.out.find("Pages:");
  ASSERT_NE(at, std::string::npos);
  int pages = std::stoi(info.out.substr(at + 6));

  // The file's question of each version's question, from the keys' table.
  std::map<std::pair<char, int>, int> fileQuestion;
  for (const std::string& l : LinesOf(d.read("t/HUNDRED-keys.txt"))) {
    char v;
    int n, f;
    char letter;
    // Picks out the table rows by a letter and a space at the start, then four fields that must
    // all convert. A row of A, 7, 42 and C says that question 7 of version A is question 42 of the
    // file. Lines such as "12. B" fail the test on the second character.
    if (l.size() > 9 && l[1] == ' ' && std::sscanf(l.c_str(), "%c %d %d %c", &v, &n, &f, &letter) == 4)
      fileQuestion[{v, n}] = f;
  }
  // 4 versions of 100 questions. Repeated pairs would fall on one map entry, so 400 entries also
  // show that no pair is missing.
  ASSERT_EQ(fileQuestion.size(), 400u);

  // One before 'A', so that the first page headed "page 1 of" steps it to 'A'.
  char version = 'A' - 1;
  int next = 0, versionPages = 0, pageInVersion = 0;
  for (int p = 1; p <= pages; ++p) {
    std::vector<std::string> lines = LinesOf(PageText(d.file("H.pdf"), p));
    std::string all;
    // The newline goes back after each line, the last one too, so the searches below can use it to
    // mark the end of a number.
    for (const std::string& l : lines) all += l + "\n";
    // A first page starts the next version. The space after the 1 keeps "page 11 of" from
    // matching.
    if (all.find("page 1 of ") != std::string::npos) {
      if (version >= 'A') {
        // Closes the version before: the pages counted must equal the total its first page
        // announced. The last version has no successor and is checked after the loop.
        EXPECT_EQ(pageInVersion, versionPages) << version;
      }
      ++version;
      next = 1;
      pageInVersion = 0;
      versionPages = std::stoi(all.substr(all.find("page 1 of ") + 10));
    }
    ++pageInVersion;
    EXPECT_NE(all.find(std::string("Version ") + version), std::string::npos) << p;
    EXPECT_NE(all.find("page " + std::to_string(pageInVersion) + " of " + std::to_string(versionPages)),
              std::string::npos)
        << p;
    EXPECT_NE(all.find("set 1, seed 9, 2027-01-15"), std::string::npos) << p;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // Just the number due next is accepted, so a question missing or out of order stops the
      // count and shows up at the answer sheet.
      if (lines[i] != std::to_string(next) + ".") continue;
      int f = fileQuestion[{version, next}];
      // The whole question on this page: its line and both its choices.
      EXPECT_EQ(lines[i + 1], "Question " + std::to_string(f)) << version << next;
      // The newline makes the number exact: "Right 5" would otherwise be found in "Right 57".
      EXPECT_NE(all.find(". Right " + std::to_string(f) + "\n"), std::string::npos) << version << next;
      EXPECT_NE(all.find(". Wrong " + std::to_string(f) + "\n"), std::string::npos) << version << next;
      ++next;
    }
    if (all.find("Answer sheet") != std::string::npos) {
      // The count stands at the number due next, so 101 means that 100 questions came before the
      // answer sheet.
      EXPECT_EQ(next, 101) << version;
    }
  }
  EXPECT_EQ(version, 'D');
  EXPECT_EQ(pageInVersion, versionPages);

  // The set reused, without SOURCE_DATE_EPOCH: its time from the store.
  RunResult again = RunProgram({kPaper, "--results", store, "-n4", "--seed", "9", "--shuffle", "both", "-o",
                                d.file("H2.pdf"), "--keys", d.file("HK2.pdf"), "--paper", "letter",
                                d.file("HUNDRED.QZL")});
  ASSERT_TRUE(ExitedWith(again.status, 0)) << again.err;
  EXPECT_EQ(d.read("H2.pdf"), d.read("H.pdf"));
  EXPECT_EQ(d.read("HK2.pdf"), d.read("HK.pdf"));
  RunResult keys = RunProgram({"/usr/bin/pdftotext", d.file("HK.pdf"), "-"});
  EXPECT_NE(keys.out.find("Version D\n"), std::string::npos);
}

TEST(QuizpaperPdf, DefaultNamesBesideTheTest) {
  TempDir d;
  d.write("SMALL.QZL", QuestionFileBytes(3));
  RunResult r = RunProgram({kPaper, "--results", d.file("r.sqlite"), "--seed", "1", d.file("SMALL.QZL")});
  ASSERT_TRUE(ExitedWith(r.status, 0)) << r.err;
  // Without -o or --keys both names come from the test's own path, with the extension replaced.
  EXPECT_EQ(r.out, "set 1, seed 1: " + d.file("SMALL.pdf") + ", " + d.file("SMALL-keys.pdf") + "\n");
  EXPECT_EQ(d.read("SMALL.pdf").rfind("%PDF-", 0), 0u);
}

TEST(QuizresultsPaper, MarksOnceStoresOnceAndNamesTheBadRows) {
  TempDir d;
  std::string store = d.file("r.sqlite");
  RunResult made = RunProgram({kPaper, "--results", store, "-n2", "--seed", "8", "--shuffle", "both", "--text",
                               d.path(), kMaths});
  ASSERT_TRUE(ExitedWith(made.status, 0)) << made.err;
  std::map<char, std::string> key;
  char version = 0;
  for (const std::string& l : LinesOf(d.read("MATHS-keys.txt"))) {
    // "Version A" is 9 characters with its letter at index 8. A blank line or the table's heading,
    // which has two spaces after "Version", ends the section, so table rows are not taken for
    // keys. "1. B" and "2. D" add up to "BD".
    if (l.starts_with("Version ") && l.size() == 9) version = l[8];
    else if (l.empty() || l.starts_with("Version  ")) version = 0;
    else if (version && l.find(". ") != std::string::npos) key[version] += l.back();
  }
  ASSERT_EQ(key.size(), 2u);
  // Each student answers with the exact key of their version, so both must score full marks. The
  // separator is a semicolon here and a comma in the bad file below.
  d.write("marks.csv", "login;name;version;answers\nann;Ann;A;" + key['A'] + "\nbob;Bob;B;" + key['B'] + "\n");
  const std::string results = QZ_BUILD_DIR "/quizresults";
  std::vector<std::string> mark = {results, "--results", store, "paper", kMaths, "--set", "1", d.file("marks.csv")};
  RunResult first = RunProgram(mark);
  ASSERT_TRUE(ExitedWith(first.status, 0)) << first.err;
  EXPECT_NE(first.out.find("100.00 %"), std::string::npos) << first.out;
  EXPECT_NE(first.err.find("2 new in the store"), std::string::npos) << first.err;
  RunResult second = RunProgram(mark);
  ASSERT_TRUE(ExitedWith(second.status, 0)) << second.err;
  // Marking the same file again still succeeds but adds nothing, so a repeated run cannot double
  // the results.
  EXPECT_NE(second.err.find("0 new in the store"), std::string::npos) << second.err;
  RunResult list = RunProgram({results, "--results", store, "list"});
  // A heading and one line for each of the two students.
  EXPECT_EQ(LinesOf(list.out).size(), 3u) << list.out;

  d.write("bad.csv", "login,name,version,answers\ncy,Cy,Q,AB\n");
  RunResult bad = RunProgram({results, "--results", store, "paper", kMaths, "--set", "1", d.file("bad.csv")});
  EXPECT_TRUE(ExitedWith(bad.status, 2)) << bad.err;
  EXPECT_NE(bad.err.find("bad.csv:2: left out: unknown version 'Q'"), std::string::npos) << bad.err;
  RunResult noSet = RunProgram({results, "--results", store, "paper", kMaths, d.file("bad.csv")});
  EXPECT_TRUE(ExitedWith(noSet.status, 1)) << noSet.err;
  RunResult unknown = RunProgram({results, "--results", store, "paper", kMaths, "--set", "9", d.file("bad.csv")});
  EXPECT_TRUE(ExitedWith(unknown.status, 1));
  EXPECT_NE(unknown.err.find("no set 9"), std::string::npos) << unknown.err;
}

}  // namespace
}  // namespace qz::test
