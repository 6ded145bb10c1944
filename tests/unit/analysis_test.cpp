// The item analysis against small fixed mark matrices whose values were
// worked out beside the code (Python's statistics module).
#include <gtest/gtest.h>

#include <cmath>

#include "results/analysis.h"
#include "tests/support/attempts.h"

namespace qz {
namespace {

constexpr double kNull = NAN;  // undefined: shown as "–", null in JSON

// NaN stands for a missing value and equals nothing, itself included, so it is tested with isnan
// rather than compared. The ASSERT leaves this helper before an empty optional is dereferenced;
// the caller goes on to its next value.
void ExpectValue(Value got, double want, const std::string& what) {
  if (std::isnan(want)) {
    EXPECT_FALSE(got.has_value()) << what << " = " << got.value_or(0);
  } else {
    ASSERT_TRUE(got.has_value()) << what;
    EXPECT_NEAR(*got, want, 1e-9) << what;
  }
}

// Worked for question 2 of the first case, marked 1 1 0 0 1 0: facility is 3/6, and sd divides by
// n - 1, so sqrt(1.5 / 5) = 0.5477. Discrimination correlates the mark with the total of the other
// questions: those average 2 among both right and wrong answers, giving 0. The point-biserial
// keeps the question in the total and so comes out higher, 0.522. In upperLower, attempts 5 and 1
// are right and 6 and 4 wrong, giving 1 - 0.
struct ItemWant {
  double facility, sd, discrimination, efficiency, pointBiserial, upperLower;
  std::vector<std::string> flags;
};
// Mean, median and sd are fractions of the question count. In the first case the totals 3 2 3 1 4
// 2 average 2.5, and 2.5 / 4 = 0.625. Alpha is 4/3 * (1 - 0.9 / 1.1) = 0.2424, from the summed
// item variances over the variance of the totals. The error ratio is sqrt(1 - alpha) = 0.8704, and
// the standard error is that times sd, 0.2282.
struct TestWant {
  double mean, median, sd, alpha, errorRatio, standardError;
};
struct Case {
  const char* name;
  std::vector<std::vector<std::uint8_t>> marks;
  std::vector<std::string> picks;  // per attempt, one letter a question, '-' for none
  std::string keys;
  std::vector<ItemWant> items;
  TestWant test;
};

// The number of questions comes from the keys, so each row of marks and picks must be that long. A
// '-' becomes 0, the value for no pick. The attempt's index serves as its start time, which
// settles the order among equal totals.
MarkMatrix Matrix(const Case& c) {
  MarkMatrix m;
  m.questions = static_cast<int>(c.keys.size());
  m.marks = c.marks;
  for (std::size_t a = 0; a < c.picks.size(); ++a) {
    std::vector<char> p;
    for (char l : c.picks[a]) p.push_back(l == '-' ? 0 : l);
    m.picks.push_back(p);
    m.started.push_back(static_cast<std::int64_t>(a));  // in the order listed
  }
  m.letters.assign(c.keys.size(), "ABCD");
  m.keys.assign(c.keys.begin(), c.keys.end());
  return m;
}

// Six attempts, four questions.  Ordered by total and start: 5 (4), 1 (3),
// 3 (3), 2 (2), 6 (2), 4 (1); the top and bottom two (n = 2) are cut
// between equal totals, so the start decides who is in them.
const Case kCases[] = {
    {"six attempts",
     {{1, 1, 1, 0}, {1, 1, 0, 0}, {1, 0, 1, 1}, {1, 0, 0, 0}, {1, 1, 1, 1}, {1, 0, 0, 1}},
     {"ABC-", "ABAA", "ACCD", "A-AA", "ABCD", "ADBD"},
     "ABCD",
     {{1, 0, kNull, kNull, kNull, 0, {"too easy", "unused distractor"}},
      {0.5, 0.5477225575051661, 0, 0, 0.5222329678670935, 1,
       {"dubious", "revise", "unused distractor", "misleading distractor"}},
      {0.5, 0.5477225575051661, 0.5773502691896258, 1, 0.8703882797784892, 1, {"unused distractor"}},
      {0.5, 0.5477225575051661, 0, 0, 0.5222329678670935, 0, {"dubious", "revise", "unused distractor"}}},
     {0.625, 0.625, 0.2622022120425379, 0.24242424242424265, 0.8703882797784891, 0.2282177322938192}},
    {"no variance",
     {{1, 0}, {1, 0}, {1, 0}},
     {"AA", "AA", "AA"},
     "AB",
     {{1, 0, kNull, kNull, kNull, 0, {"too easy", "unused distractor"}},
      {0, 0, kNull, kNull, kNull, 0, {"too hard", "unused distractor"}}},
     {0.5, 0.5, 0, kNull, kNull, kNull}},
    {"one attempt",
     {{1, 0}},
     {"AC"},
     "AB",
     {{1, kNull, kNull, kNull, kNull, kNull, {"too easy", "unused distractor"}},
      {0, kNull, kNull, kNull, kNull, kNull, {"too hard", "unused distractor"}}},
     {0.5, 0.5, kNull, kNull, kNull, kNull}},
};

// The cases also pin what is undefined. A question everybody gets right has sd 0 and no
// correlation, yet its upperLower is 0, as both groups score the same. A single attempt has no sd
// either, since n - 1 is 0. Flags are compared as lists, so their order matters too.
TEST(ItemAnalysis, ValuesOfFixedMatrices) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Analysis a = Analyse(Matrix(c));
    ASSERT_EQ(a.items.size(), c.items.size());
    for (std::size_t q = 0; q < c.items.size(); ++q) {
      const ItemWant& w = c.items[q];
      const ItemStats& it = a.items[q];
      std::string n = "q" + std::to_string(q + 1) + " ";
      EXPECT_EQ(it.number, static_cast<int>(q) + 1);
      ExpectValue(it.facility, w.facility, n + "facility");
      ExpectValue(it.sd, w.sd, n + "sd");
      ExpectValue(it.discrimination, w.discrimination, n + "discrimination_index");
      ExpectValue(it.efficiency, w.efficiency, n + "discriminative_efficiency");
      ExpectValue(it.pointBiserial, w.pointBiserial, n + "point_biserial");
      ExpectValue(it.upperLower, w.upperLower, n + "upper_lower");
      EXPECT_EQ(it.flags, w.flags) << n;
    }
    EXPECT_EQ(a.test.attempts, static_cast<int>(c.marks.size()));
    ExpectValue(a.test.mean, c.test.mean, "mean");
    ExpectValue(a.test.median, c.test.median, "median");
    ExpectValue(a.test.sd, c.test.sd, "sd");
    ExpectValue(a.test.alpha, c.test.alpha, "alpha");
    ExpectValue(a.test.errorRatio, c.test.errorRatio, "error_ratio");
    ExpectValue(a.test.standardError, c.test.standardError, "standard_error");
  }
}

TEST(ItemAnalysis, ChoiceSharesCountEachFileLetterAndNone) {
  Analysis a = Analyse(Matrix(kCases[0]));
  const std::vector<ChoiceShare>& s = a.items[1].shares;  // picks B B C - B D
  // The size is asserted first because the loop below indexes five shares. A is listed with share
  // 0 although nobody picked it, and the blank comes last with letter 0; together the shares make
  // 1.
  ASSERT_EQ(s.size(), 5u);
  const char letters[] = {'A', 'B', 'C', 'D', 0};
  const double shares[] = {0, 0.5, 1.0 / 6, 1.0 / 6, 1.0 / 6};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(s[i].letter, letters[i]);
    EXPECT_NEAR(s[i].share, shares[i], 1e-12);
  }
  // The index is the score: nobody has 0, one attempt has 1, two have 2, two have 3 and one has 4.
  EXPECT_EQ(ScoreCounts(Matrix(kCases[0])), (std::vector<int>{0, 1, 2, 2, 1}));
}

TEST(ItemAnalysis, TopAndBottomGroupSizes) {
  // The sizes fit 27 percent of the attempts, rounded to the nearest and at least one: 6 gives
  // 1.62, so 2; 10 gives 2.7, so 3; 30 gives 8.1, so 8.
  const std::pair<int, int> sizes[] = {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 2}, {10, 3}, {100, 27}, {30, 8}};
  for (auto [s, n] : sizes) EXPECT_EQ(GroupSize(s), n) << s;
}

// Which attempts count: finished and paper ones, per student (login and name).
TEST(ItemAnalysis, AttemptsPickedPerStudent) {
  Attempt first = test::MadeAttempt(4, 1, "ann", 100), better = test::MadeAttempt(4, 3, "ann", 200),
          last = test::MadeAttempt(4, 2, "ann", 300), aborted = test::MadeAttempt(4, 4, "ann", 400),
          otherName = test::MadeAttempt(4, 0, "ann", 150), bob = test::MadeAttempt(4, 4, "bob", 50);
  // This attempt is ann's newest and has full marks, so it would win both Last and Best if aborted
  // attempts counted.
  aborted.state = AttemptState::Aborted;
  // The login is the same but the name differs, so this attempt is a student of its own and
  // appears in every pick, even with no right answer.
  otherName.name = "Cy on ann's account";
  bob.state = AttemptState::Paper;
  std::vector<Attempt> stored = {aborted, last, better, otherName, first, bob};  // newest first
  auto ids = [&](AttemptPick p) {
    std::vector<std::string> out;
    for (const Attempt& a : PickAttempts(stored, p)) out.push_back(a.id);
    return out;
  };
  // The result runs from the oldest start to the newest, the reverse of the stored list: bob at
  // 50, ann's first at 100, the other name at 150.
  EXPECT_EQ(ids(AttemptPick::First), (std::vector<std::string>{bob.id, first.id, otherName.id}));
  EXPECT_EQ(ids(AttemptPick::Last), (std::vector<std::string>{bob.id, otherName.id, last.id}));
  EXPECT_EQ(ids(AttemptPick::Best), (std::vector<std::string>{bob.id, otherName.id, better.id}));
  EXPECT_EQ(ids(AttemptPick::All),
            (std::vector<std::string>{bob.id, first.id, otherName.id, better.id, last.id}));

  // Rows follow the order of the attempts passed in. The attempt with one right answer has A
  // right, C picked where B is the key, and nothing for the last two questions.
  MarkMatrix m = MatrixOf({first, better}, 4);
  EXPECT_EQ(m.marks[0], (std::vector<std::uint8_t>{1, 0, 0, 0}));
  EXPECT_EQ(m.marks[1], (std::vector<std::uint8_t>{1, 1, 1, 0}));
  EXPECT_EQ(m.picks[0], (std::vector<char>{'A', 'C', 0, 0}));  // passed counts as none
  EXPECT_EQ(m.keys, (std::vector<char>{'A', 'B', 'C', 'D'}));
  EXPECT_EQ(m.letters[0], "ABCD");
}

}  // namespace
}  // namespace qz
