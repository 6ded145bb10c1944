// quizresults run as a teacher runs it, on a store filled beforehand.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <filesystem>

#include "formats/xml.h"
#include "results/digest.h"
#include "results/store.h"
#include "tests/support/attempts.h"
#include "tests/support/fixture.h"
#include "tests/support/run.h"

namespace qz {
namespace {

// Fills an SQLite store with six made attempts through DeliverAttempt, then runs the built
// quizresults program on it and compares its output with values worked out from those attempts.
// The fixture does the filling before each test, and its run() points the program at that store
// and at a private home. Some tests then change the store or the question file to see how the next
// command answers. The report is also printed through Chromium and read back as text.
constexpr std::int64_t kJan3 = 1798967700;  // 2027-01-03T09:15:00Z
const std::string kProgram = std::string(QZ_BUILD_DIR) + "/quizresults";

using test::Lines;

// The exit code, or -1 when the program was ended by a signal, which no expected code can equal.
int Status(const test::RunResult& r) { return WIFEXITED(r.status) ? WEXITSTATUS(r.status) : -1; }

// Members are initialised in the order they are declared, so dir must stay first: the paths in
// pending and loc are built from it.
class QuizresultsTest : public ::testing::Test {
 protected:
  // s0 to s4 get 0 to 4 of the four questions right and s5 gets 0 again, as 5 % 5 is 0. Starts are
  // a minute apart, which fixes the order of the listings. In each attempt the right answers come
  // first, then one wrong answer, then questions passed over.
  void SetUp() override {
    dir.write("MATHS.QZL", "the bytes of the question file");
    digest = Sha256Hex("the bytes of the question file");
    for (int i = 0; i < 6; ++i) {
      Attempt a = test::MadeAttempt(4, i % 5, "s" + std::to_string(i), kJan3 + 60 * i, digest);
      attempts.push_back(a);
    }
    // A name that a spreadsheet would run as a formula, with quotes and a comma that CSV has to
    // quote.
    attempts[2].name = "=HYPERLINK(\"x\"),evil";
    attempts[5].state = AttemptState::Aborted;
    // Delivered after the changes above, so the store holds the altered name and state.
    for (const Attempt& a : attempts) ASSERT_EQ(DeliverAttempt(loc, a, pending).kind, Delivery::Kind::Stored);
  }
  // Puts the program and its store in front of the arguments. Home, state and config directories
  // lie in the temporary directory, so the user's own settings and results play no part, and UTC
  // keeps the printed times the same on every machine.
  test::RunResult run(std::vector<std::string> args) {
    args.insert(args.begin(), {kProgram, "--results", loc.where});
    return test::RunProgram(args, dir.path(),
                            {"HOME=" + dir.path(), "XDG_STATE_HOME=" + dir.file("state"), "TZ=UTC",
                             "XDG_CONFIG_HOME=" + dir.file("config")});
  }
  test::TempDir dir;
  std::string pending = dir.file("state/quizlantern/pending"), digest;
  StoreLocation loc{StoreLocation::Kind::SQLite, dir.file("results.sqlite"), "test"};
  std::vector<Attempt> attempts;
};

TEST_F(QuizresultsTest, CsvHasOneRowAnAttemptAsItHappened) {
  test::RunResult r = run({"csv"});
  ASSERT_EQ(Status(r), 0) << r.err;
  std::vector<std::string> rows = Lines(r.out, "\r\n");
  // A heading and six attempts. As the newest comes first, row n holds attempts[6 - n].
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows[0],
            "attempt,login,name,test,digest,started,finished,state,correct,wrong,passed,answered,percent,"
            "q1_answer,q1_key,q1_points,q1_seconds,q2_answer,q2_key,q2_points,q2_seconds,"
            "q3_answer,q3_key,q3_points,q3_seconds,q4_answer,q4_key,q4_points,q4_seconds");
  // Newest first: s5 (aborted), then s4 ... s0.
  EXPECT_EQ(rows[3], attempts[3].id + ",s3,Name of s3,MATHS.QZL," + digest +
                         ",2027-01-03T09:18:00Z,2027-01-03T09:18:40Z,finished,3,1,0,4,75.00,"
                         "A,A,1,6,B,B,1,7,C,C,1,8,C,D,0,9");
  // The percentage is taken of the questions answered: 2 of 3 is 66.67, where 2 of 4 would be 50.
  // The name gets an apostrophe in front so that it stays text, its quotes are doubled, and the
  // question passed over has an empty answer.
  EXPECT_EQ(rows[4], attempts[2].id + ",s2,\"'=HYPERLINK(\"\"x\"\"),evil\",MATHS.QZL," + digest +
                         ",2027-01-03T09:17:00Z,2027-01-03T09:17:40Z,finished,2,1,1,3,66.67,"
                         "A,A,1,6,B,B,1,7,D,C,0,8,,D,0,9");
  EXPECT_NE(rows[1].find(",aborted,"), std::string::npos);
  EXPECT_EQ(run({"csv", "-o", dir.file("out.csv")}).out, "");
  // The file must hold the same bytes that went to standard output before, line ends included.
  EXPECT_EQ(dir.read("out.csv"), r.out);
}

TEST_F(QuizresultsTest, ListAndTestsByFileOrName) {
  test::RunResult r = run({"list", "MATHS.QZL"});  // the file here: matched by its digest
  ASSERT_EQ(Status(r), 0) << r.err;
  std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[1], "2027-01-03 09:20 s5         Name of s5         MATHS.QZL        0/4   0.00  aborted     0:40");
  // New contents give a new digest, so the file no longer matches the stored attempts, although
  // its name does.
  dir.write("MATHS.QZL", "edited since");
  r = run({"list", "MATHS.QZL"});
  EXPECT_EQ(Status(r), 1);
  EXPECT_NE(r.err.find("no attempts at MATHS.QZL as it is now"), std::string::npos) << r.err;
  std::filesystem::remove(dir.file("MATHS.QZL"));
  EXPECT_EQ(Status(run({"list", "MATHS.QZL"})), 0);  // by the stored name
  // Another digest makes this a second test in the store, so csv without a name can no longer
  // choose one.
  ASSERT_EQ(DeliverAttempt(loc, test::MadeAttempt(2, 1, "x", kJan3, std::string(64, 'e')), pending).kind,
            Delivery::Kind::Stored);
  r = run({"csv"});
  EXPECT_EQ(Status(r), 1);
  EXPECT_NE(r.err.find("several tests; name one:"), std::string::npos) << r.err;
  r = run({"items", "MATHS.QZL", "--group", "x"});
  EXPECT_EQ(Status(r), 1);
  EXPECT_NE(r.err.find("option '--group' does not go with items"), std::string::npos) << r.err;
}

TEST_F(QuizresultsTest, ItemsAsTextAndJson) {
  test::RunResult r = run({"items", "MATHS.QZL"});
  ASSERT_EQ(Status(r), 0) << r.err;
  for (const std::string& line : Lines(r.out)) {
    std::size_t cols = 0;
    // Counts characters, not bytes: UTF-8 continuation bytes have 10 as their top bits and are
    // skipped, so the three bytes of a bar cell count as one column.
    for (unsigned char c : line) cols += (c & 0xC0) != 0x80;
    EXPECT_LE(cols, 80u) << line;
  }
  EXPECT_NE(r.out.find("5 attempts: each student's first attempt finished or on paper"), std::string::npos) << r.out;
  // Question 1 is right in four of five: facility 0.80, eight of ten bar cells.
  EXPECT_NE(r.out.find("  1  A  0.80 ████████·· "), std::string::npos) << r.out;
  r = run({"items", "MATHS.QZL", "--format", "json", "--attempts", "all"});
  ASSERT_EQ(Status(r), 0) << r.err;
  // Still 5 with every attempt asked for, since the aborted one of s5 is not counted.
  EXPECT_NE(r.out.find("\"attempts\": 5"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"number\": 4, \"key\": \"D\", \"facility\": 0.2, "), std::string::npos) << r.out;
  // Question 4 was answered D by s4 and C by s3 and passed over by s0, s1 and s2, which gives 1/5,
  // 1/5 and 3/5. Nobody chose A or B.
  EXPECT_NE(r.out.find("\"choice_share\": {\"A\": 0, \"B\": 0, \"C\": 0.2, \"D\": 0.2, \"none\": 0.6}, "
                       "\"flags\": [\"unused distractor\", \"misleading distractor\"]}"),
            std::string::npos)
      << r.out;
  // One attempt: what needs more is undefined.
  Attempt one = test::MadeAttempt(2, 1, "x", kJan3, std::string(64, 'e'));
  one.testName = "ONE.QZL";
  ASSERT_EQ(DeliverAttempt(loc, one, pending).kind, Delivery::Kind::Stored);
  r = run({"items", "ONE.QZL", "--format", "json"});
  EXPECT_NE(r.out.find("\"facility\": 1, \"sd\": null, \"discrimination_index\": null"), std::string::npos)
      << r.out;
  r = run({"items", "ONE.QZL"});
  // Values that are null in JSON appear as an en dash in the text form.
  EXPECT_NE(r.out.find("alpha \u2013  error ratio \u2013"), std::string::npos) << r.out;
}

TEST_F(QuizresultsTest, ARowThatFailsItsCheckIsLeftOutAndNamed) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(loc.where.c_str(), &db), SQLITE_OK);
  // Written straight into the database, since the state has to be one that the program does not
  // know.
  std::string sql = "UPDATE attempts SET state = 'lost' WHERE uuid = '" + attempts[1].id + "'";
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  test::RunResult r = run({"csv"});
  EXPECT_EQ(Status(r), 2);
  EXPECT_EQ(r.err, "quizresults: attempt " + attempts[1].id + " left out: unknown state\n");
  // The heading and the five other attempts are still written, although the exit status is 2.
  EXPECT_EQ(Lines(r.out, "\r\n").size(), 6u);
}

// The SVG charts of the page, each parsed as XML: its marks counted.
std::vector<int> MarksPerChart(const std::string& page) {
  std::vector<int> marks;
  std::size_t at = 0;
  while ((at = page.find("<svg", at)) != std::string::npos) {
    std::size_t end = page.find("</svg>", at);
    EXPECT_NE(end, std::string::npos);
    // The 6 is the length of "</svg>", so the slice ends with the closing tag and forms a complete
    // document for the reader.
    XmlReader reader(std::string_view(page).substr(at, end + 6 - at));
    int n = 0;
    for (XmlToken t = reader.next(); t.kind != XmlToken::Eof; t = reader.next()) {
      EXPECT_NE(t.kind, XmlToken::Error) << reader.error;
      // The loop itself ends at Eof, so an error has to leave it here or it might never finish.
      if (t.kind == XmlToken::Error) break;
      std::string_view cls;
      if (t.kind == XmlToken::Start && XmlReader::attribute(t.attrs, "class", cls) && cls == "mark") ++n;
    }
    marks.push_back(n);
    // The next search starts at this chart's closing tag, which "<svg" does not match, so no chart
    // is counted twice.
    at = end;
  }
  return marks;
}

TEST_F(QuizresultsTest, ReportPagePrintsWithItsChartsAndTables) {
  test::RunResult r = run({"report", "MATHS.QZL", "-o", dir.file("maths.html")});
  ASSERT_EQ(Status(r), 0) << r.err;
  std::string page = dir.read("maths.html");
  // No scripts, sources or links: the page must show everything from its own text, without loading
  // another file.
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find("src="), std::string::npos);
  EXPECT_EQ(page.find("href="), std::string::npos);
  EXPECT_EQ(MarksPerChart(page), (std::vector<int>{5, 4}));  // scores 0..4, questions 1..4

  std::string pdf = dir.file("maths.pdf");
  // The browser gets a profile and home in the temporary directory, so a user's running browser or
  // settings cannot affect the print.
  test::RunResult c = test::RunProgram(
      {"/usr/bin/chromium", "--headless", "--no-sandbox", "--disable-gpu", "--no-pdf-header-footer",
       "--user-data-dir=" + dir.file("chromium"), "--print-to-pdf=" + pdf, "file://" + dir.file("maths.html")},
      dir.path(), {"HOME=" + dir.path()});
  ASSERT_EQ(Status(c), 0) << c.err;
  test::RunResult t = test::RunProgram({"/usr/bin/pdftotext", "-layout", pdf, "-"}, dir.path());
  ASSERT_EQ(Status(t), 0) << t.err;
  // The formula-like name must read exactly as stored, without the apostrophe that the CSV form
  // adds.
  for (const char* want : {"Results: MATHS.QZL", "Summary", "Attempts", "Scores", "Facility and discrimination",
                           "Questions", "Students", "Name of s4", "=HYPERLINK(\"x\"),evil", "unused distractor"})
    EXPECT_NE(t.out.find(want), std::string::npos) << want << "\n" << t.out;
  EXPECT_EQ(t.out.find("Name of s5"), std::string::npos);  // aborted: not counted
}

}  // namespace
}  // namespace qz
