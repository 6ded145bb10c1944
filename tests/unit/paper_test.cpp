// The versions of a paper test: shuffles that keep every question and
// choice, keys that lead back to the file's answers, the text form.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "paper/marking.h"
#include "paper/text.h"
#include "paper/versions.h"
#include "platform/cp437.h"
#include "platform/dosfs.h"
#include "platform/wholefile.h"

namespace {

// The local static is filled on the first call and shared by every later one, so the example file
// is read once per run. The EXPECTs inside the lambda count against whichever test happens to call
// first. Callers get a const reference and so can't change the test for one another.
const qz::PaperTest& Maths() {
  static qz::PaperTest t = [] {
    static qz::QuestionBank bank;
    EXPECT_TRUE(qz::ObtainBankStorage(bank));
    std::string bytes, why;
    EXPECT_TRUE(qz::ReadWholeFile(qz::ProgramName(QZ_SOURCE_DIR "/examples/MATHS.QZL"), 1 << 20, bytes).ok());
    qz::PaperTest out;
    EXPECT_TRUE(qz::PaperTestFromBytes(bank, bytes, "MATHS.QZL", out, why)) << why;
    return out;
  }();
  return t;
}

// Set number and seed are fixed at 7 and 1234 whatever seed the versions were made with; the tests
// below rely on finding exactly these values in the text.
qz::SetHeading Heading(qz::Shuffle s) { return {7, 1234, s, "2027-01-03"}; }

TEST(PaperVersions, EveryVersionKeepsTheTestAndItsKeyLeadsBackToTheFile) {
  const qz::PaperTest& t = Maths();
  ASSERT_GE(t.questions.size(), 5u);
  for (qz::Shuffle s : {qz::Shuffle::None, qz::Shuffle::Questions, qz::Shuffle::Choices, qz::Shuffle::Both}) {
    std::vector<qz::PaperVersion> vs = qz::MakeVersions(t, 26, 99, s);
    ASSERT_EQ(vs.size(), 26u);
    for (const qz::PaperVersion& v : vs) {
      std::vector<int> numbers;
      for (const qz::VersionQuestion& q : v.questions) {
        numbers.push_back(q.number);
        const qz::PaperQuestion& fq = qz::FileQuestion(t, q.number);
        // The order string holds the file's choice letters in printed order. Sorted, it must equal
        // the letters of the file's choices, which shows that none was lost or doubled: "CAB"
        // sorts to "ABC". The letters are not sorted themselves, so this counts on the file's
        // choices standing in letter order.
        std::string sorted = q.order, letters;
        std::sort(sorted.begin(), sorted.end());
        for (const qz::PaperChoice& c : fq.choices) letters += c.letter;
        EXPECT_EQ(sorted, letters) << ShuffleName(s) << " " << v.letter << " " << q.number;
        // The round trip that marking depends on: the key as printed on this version, taken back
        // through the version's order, must be the file's own answer.
        EXPECT_EQ(qz::FileLetter(q, qz::PrintedKey(t, q)), fq.answer) << ShuffleName(s) << " " << v.letter;
      }
      std::vector<int> all(t.questions.size());
      std::iota(all.begin(), all.end(), 1);
      std::vector<int> seen = numbers;
      std::sort(seen.begin(), seen.end());
      EXPECT_EQ(seen, all);
      // Only the two shuffles that move questions may change their order; for the others the
      // unsorted numbers must already run 1, 2, 3 and so on.
      if (s == qz::Shuffle::None || s == qz::Shuffle::Choices) {
        EXPECT_EQ(numbers, all);
      }
    }
    std::set<std::string> distinct;
    for (const qz::PaperVersion& v : vs) {
      // One string for the whole version, such as "2BA 1AB ", so two versions count as the same
      // only if both question order and every choice order agree.
      std::string form;
      for (const qz::VersionQuestion& q : v.questions) form += std::to_string(q.number) + q.order + " ";
      distinct.insert(form);
    }
    // Without a shuffle all 26 versions are one and the same. With one, more than 20 must differ,
    // which leaves room for a few chance repeats.
    if (s == qz::Shuffle::None)
      EXPECT_EQ(distinct.size(), 1u);
    else
      EXPECT_GT(distinct.size(), 20u) << ShuffleName(s);
  }
}

TEST(PaperVersions, TheSeedAloneDecidesTheVersions) {
  const qz::PaperTest& t = Maths();
  auto keys = [&](std::uint64_t seed) {
    // The heading says seed 1234 in each call, so a difference between the two texts below can
    // only come from the versions themselves, not from a seed printed at the top.
    return qz::KeysText(t, qz::MakeVersions(t, 4, seed, qz::Shuffle::Both), Heading(qz::Shuffle::Both));
  };
  EXPECT_EQ(keys(1234), keys(1234));
  EXPECT_NE(keys(1234), keys(1235));
  // The generator as the manual writes it out: splitmix64 from the seed.
  qz::PaperRandom r(0);
  // The first output of splitmix64 started at 0. Printed papers can be made again from their seed
  // only while the generator keeps giving these numbers.
  EXPECT_EQ(r.next(), 0xE220A8397B1DCDAFull);
  qz::PaperRandom small(5);
  for (int i = 0; i < 1000; ++i) EXPECT_LT(small.below(3), 3u);
}

TEST(PaperText, NumberedQuestionsLetteredChoicesAndKeys) {
  const qz::PaperTest& t = Maths();
  std::vector<qz::PaperVersion> vs = qz::MakeVersions(t, 2, 1234, qz::Shuffle::Both);
  std::string text = qz::VersionText(t, vs[1], Heading(qz::Shuffle::Both));
  EXPECT_TRUE(qz::ValidUtf8(text));
  std::vector<std::string> lines;
  // Splits at each newline; text after the last newline would not be looked at.
  for (std::size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
    lines.push_back(text.substr(at, nl - at));
  int next = 1;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::size_t columns = 0;
    // Counts characters, not bytes: UTF-8 continuation bytes have the form 10xxxxxx and are left
    // out, so a three-byte box glyph is one column.
    for (std::size_t k = 0; k < lines[i].size(); ++k) columns += (lines[i][k] & 0xC0) != 0x80;
    EXPECT_LE(columns, 80u) << lines[i];
    // The number moves on only when its own line is found, so the questions must appear in rising
    // order, and the check after the loop proves that the last one was reached.
    if (lines[i] == std::to_string(next) + ".") {
      // Its first line, then its choices lettered A onwards in the version's order.
      const qz::VersionQuestion& vq = vs[1].questions[static_cast<std::size_t>(next - 1)];
      const qz::PaperQuestion& fq = qz::FileQuestion(t, vq.number);
      EXPECT_EQ(lines[i + 1], qz::Cp437ToUtf8(fq.lines[0]));
      std::size_t first = i + 1 + fq.lines.size();
      // The first letter of the order is the file's letter for the choice printed as A; 'C' there
      // means index 2 among the file's choices.
      const qz::PaperChoice& c = fq.choices[static_cast<std::size_t>(vq.order[0] - 'A')];
      EXPECT_EQ(lines[first], "A. " + qz::Cp437ToUtf8(c.line1));
      ++next;
    }
  }
  EXPECT_EQ(next, static_cast<int>(t.questions.size()) + 1);
  EXPECT_NE(text.find("Version B"), std::string::npos);
  EXPECT_NE(text.find("set 7, seed 1234, made 2027-01-03"), std::string::npos);

  std::string keys = qz::KeysText(t, vs, Heading(qz::Shuffle::Both));
  std::size_t b = keys.find("\nVersion B\n");
  ASSERT_NE(b, std::string::npos);
  std::string firstB = "1. " + std::string(1, qz::PrintedKey(t, vs[1].questions[0])) + "\n";
  // The text searched for is 11 characters long, both newlines included, so the first key of
  // version B starts at b + 11.
  EXPECT_EQ(keys.compare(b + 11, firstB.size(), firstB), 0);
}

TEST(PaperText, Cp437DrawnAsItsGlyphs) {
  EXPECT_EQ(qz::Cp437ToUtf8("\x01\xC9\xCD\xBB x"), "\u263A\u2554\u2550\u2557 x");
}

}  // namespace

namespace {

// The members are initialised in the order they are declared, and each uses those above it: the
// versions need the test, and the set record needs the test's digest and the encoded versions.
// Moving them would read members not yet set.
struct MarkFixture {
  const qz::PaperTest& t = Maths();
  std::vector<qz::PaperVersion> versions = qz::MakeVersions(t, 3, 41, qz::Shuffle::Both);
  qz::PaperSetRecord set{3, t.digest, t.name, 41, "both", 3, 1800000000, qz::EncodeOrders(versions)};
  std::string key(const qz::PaperVersion& v) const {
    std::string k;
    for (const qz::VersionQuestion& q : v.questions) k += qz::PrintedKey(t, q);
    return k;
  }
  // A letter the question has that is not its key.
  std::string wrong(const qz::PaperVersion& v) const {
    std::string k;
    for (const qz::VersionQuestion& q : v.questions) k += qz::PrintedKey(t, q) == 'A' ? 'B' : 'A';
    return k;
  }
};

TEST(PaperMarking, EachVersionsKeyScoresAllAndTheWrongLettersNone) {
  MarkFixture f;
  std::vector<qz::PaperVersion> back;
  std::string why;
  ASSERT_TRUE(qz::VersionsOfSet(f.t, f.set, back, why)) << why;
  EXPECT_EQ(back, f.versions);
  // This table starts with a byte order mark, is split at semicolons and has its columns in
  // another order than the table of the bad rows, so columns must be found by their header names.
  // The last row adds a quoted name with a comma, an empty login and a version in lower case.
  std::string csv = "\xEF\xBB\xBFName;Login;Answers;Version\r\n";
  for (const qz::PaperVersion& v : f.versions)
    csv += std::string("Student ") + v.letter + ";s" + v.letter + ";" + f.key(v) + ";" + v.letter + "\r\n";
  csv += "\"Last, First\";;" + f.wrong(f.versions[1]) + ";b\r\n";
  qz::Marking m = qz::MarkPaperAnswers(f.t, "MATHS.QZL", f.set, f.versions, csv, 1800000100);
  ASSERT_TRUE(m.fatal.empty()) << m.fatal;
  EXPECT_TRUE(m.bad.empty());
  ASSERT_EQ(m.attempts.size(), 4u);
  for (std::size_t i = 0; i < 3; ++i) {
    const qz::Attempt& a = m.attempts[i];
    EXPECT_EQ(a.percent, 100.0) << i;
    EXPECT_EQ(a.correct, static_cast<int>(f.t.questions.size()));
    EXPECT_EQ(a.state, qz::AttemptState::Paper);
    EXPECT_EQ(qz::CheckAttempt(a), "");
    for (std::size_t k = 0; k < a.questions.size(); ++k) EXPECT_EQ(a.questions[k].picked, a.questions[k].key);
  }
  EXPECT_EQ(m.attempts[3].name, "Last, First");
  EXPECT_EQ(m.attempts[3].percent, 0.0);
  EXPECT_EQ(m.attempts[3].correct, 0);
  // The same rows marked again are the same attempts.
  qz::Marking again = qz::MarkPaperAnswers(f.t, "MATHS.QZL", f.set, f.versions, csv, 1900000000);
  // The second marking is given a later time, so an attempt's id must not depend on when the rows
  // were marked.
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(again.attempts[i].id, m.attempts[i].id);
  EXPECT_NE(m.attempts[0].id, m.attempts[1].id);
  EXPECT_NE(qz::ScoreTable(m).find("100.00 %"), std::string::npos);
}

TEST(PaperMarking, BadRowsAreNamedWithTheirLineAndLeftOut) {
  MarkFixture f;
  std::string good = f.key(f.versions[0]);
  std::size_t n = good.size();
  struct Case {
    std::string row, why;
  };
  // The set has versions A to C, so D is unknown. In the last row a dash stands for question 1 and
  // E for the last question; the row keeps its length of n, and the complaint must name question
  // n, not the dash.
  const std::vector<Case> cases = {
      {"x,X,D," + good, "unknown version 'D'"},
      {"x,X,,", "unknown version ''"},
      {"x,X,AB," + good, "unknown version 'AB'"},
      {"x,X,A," + good.substr(1), std::to_string(n - 1) + " answers for " + std::to_string(n) + " questions"},
      {"x,X,A," + good + "A", std::to_string(n + 1) + " answers for " + std::to_string(n) + " questions"},
      {"x,X,A,Z" + good.substr(1), "question 1 has no letter 'Z'"},
      {"x,X,A,-" + good.substr(1, n - 2) + "E", "question " + std::to_string(n) + " has no letter 'E'"},
  };
  std::string csv = "login,name,version,answers\n";
  for (const Case& c : cases) csv += c.row + "\n";
  // A row of dashes alone is a good row: it gives one attempt with all n questions passed over.
  csv += "ok,Fine,A," + std::string(n, '-') + "\n";
  qz::Marking m = qz::MarkPaperAnswers(f.t, "MATHS.QZL", f.set, f.versions, csv, 1800000100);
  ASSERT_EQ(m.bad.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(m.bad[i].line, static_cast<int>(i) + 2);
    EXPECT_EQ(m.bad[i].why, cases[i].why) << cases[i].row;
  }
  ASSERT_EQ(m.attempts.size(), 1u);
  EXPECT_EQ(m.attempts[0].passed, static_cast<int>(n));

  EXPECT_EQ(qz::MarkPaperAnswers(f.t, "M", f.set, f.versions, "login,name,answers\n", 0).fatal,
            "the header row has no column version");
  qz::PaperSetRecord other = f.set;
  // Only the digest differs from the set that was accepted before, so the refusal must come from
  // comparing it with the test's digest.
  other.digest = std::string(64, '0');
  std::vector<qz::PaperVersion> back;
  std::string why;
  EXPECT_FALSE(qz::VersionsOfSet(f.t, other, back, why));
}

}  // namespace
