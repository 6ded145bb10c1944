// Question order and choice shuffles.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/random.h"
#include "testrun/testrun.h"

namespace qz {
namespace {

// Slots are numbered from 1, so the array has one extra element and index 0 goes unused. The slot
// number doubles as the mark, being non-zero for every slot from 1 up.
struct Slots {
  QuestionRecord rec[kMaxQuestions + 1];
  void use(int slot) { rec[slot].choiceEntries[0] = static_cast<std::int16_t>(slot); }
};

// Places in order run from 1 to count, and the result moves them to index 0 onwards. The array
// starts uninitialised, so the zero check holds only if FillQuestionOrder itself clears the places
// after count. Callers pass the number of slots they marked.
std::vector<int> Order(RandomSource& random, Slots& s, int count) {
  int order[kMaxQuestions + 1];
  FillQuestionOrder(random, order, s.rec, count);
  std::vector<int> v(order + 1, order + 1 + count);
  for (int i = count + 1; i <= kMaxQuestions; ++i) EXPECT_EQ(order[i], 0);
  return v;
}

// The shuffled order is sorted and compared with the slots marked, so a repeated, lost or unmarked
// slot fails. Each used list must therefore be ascending.
TEST(QuestionOrder, EverySlotInUseExactlyOnce) {
  struct {
    std::vector<int> used;
  } cases[] = {{{1}}, {{37}}, {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}, {{100}}, {{3, 50, 99, 100}}, {{}}};
  // A full bank: all 100 slots.
  std::vector<int> all(100);
  for (int i = 0; i < 100; ++i) all[i] = i + 1;
  // Index 5 is the empty last row above; a row put in before it would shift this index.
  cases[5].used = all;
  for (auto& c : cases) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
      Slots s;
      for (int u : c.used) s.use(u);
      RandomSource random;
      random.seed(seed);
      std::vector<int> v = Order(random, s, static_cast<int>(c.used.size()));
      std::sort(v.begin(), v.end());
      ASSERT_EQ(v, c.used) << "seed " << seed;
    }
  }
}

TEST(QuestionOrder, TenQuestionsComeInDifferentOrders) {
  Slots s;
  for (int i = 1; i <= 10; ++i) s.use(i);
  RandomSource random;
  random.seed(7);
  std::vector<int> first = Order(random, s, 10);
  bool differs = false;
  // The generator is not seeded again, so each run goes on from where the last stopped. The loop
  // ends at the first order that differs.
  for (int run = 0; run < 20 && !differs; ++run) differs = Order(random, s, 10) != first;
  EXPECT_TRUE(differs);
}

// Ten questions in slots 1 to 10: each of them comes first, and each stands
// in its own place, about equally often.
TEST(QuestionOrder, EveryQuestionEquallyLikelyInEveryPlace) {
  Slots s;
  for (int i = 1; i <= 10; ++i) s.use(i);
  RandomSource random;
  random.seed(2024);
  const int runs = 3000;
  int first[11] = {}, inPlace[11] = {};
  for (int run = 0; run < runs; ++run) {
    std::vector<int> v = Order(random, s, 10);
    ++first[v[0]];
    for (int i = 0; i < 10; ++i)
      if (v[i] == i + 1) ++inPlace[i + 1];
  }
  // Each count should be near 3000 / 10 = 300, and 200 to 400 passes. That is about six standard
  // deviations either way for a fair shuffle, and the fixed seed makes the outcome repeatable.
  for (int slot = 1; slot <= 10; ++slot) {
    EXPECT_NEAR(first[slot], runs / 10, runs / 30) << "slot " << slot << " first";
    EXPECT_NEAR(inPlace[slot], runs / 10, runs / 30) << "slot " << slot << " in its place";
  }
}

// The entries are 11, 22, 33, 44, 55, all different, so a value tells which letter it began under:
// 22 was B.
QuestionRecord WithEntries() {
  QuestionRecord q;
  for (int j = 0; j < 5; ++j) q.choiceEntries[j] = static_cast<std::int16_t>(11 * (j + 1));
  return q;
}

TEST(ChoiceShuffle, CorrectLetterFollowsItsChoice) {
  RandomSource random;
  random.seed(12345);
  for (int m = 1; m <= 5; ++m) {
    for (int run = 0; run < 50; ++run) {
      QuestionRecord q = WithEntries();
      // Steps through the first m letters, so the answer lies among the shuffled places: with m =
      // 3 it runs A, B, C, A and so on.
      char answer = static_cast<char>('A' + run % m);
      std::int16_t saved[5];
      char now = ShuffleChoices(random, q, m, answer, saved);
      for (int j = 0; j < 5; ++j) EXPECT_EQ(saved[j], 11 * (j + 1));
      // The entry under the new letter is the one the answer named.
      EXPECT_EQ(q.choiceEntries[now - 'A'], saved[answer - 'A']);
      // Sorting shows that the first m entries are the same ones in some order; the loop after it
      // shows that the rest did not move.
      std::vector<int> firstM(q.choiceEntries, q.choiceEntries + m);
      std::sort(firstM.begin(), firstM.end());
      for (int j = 0; j < m; ++j) EXPECT_EQ(firstM[j], 11 * (j + 1));
      for (int j = m; j < 5; ++j) EXPECT_EQ(q.choiceEntries[j], 11 * (j + 1));
    }
  }
}

TEST(ChoiceShuffle, TwoChoicesComeFirstAboutEquallyOften) {
  RandomSource random;
  random.seed(99);
  int bFirst = 0;
  const int runs = 2000;
  for (int run = 0; run < runs; ++run) {
    QuestionRecord q = WithEntries();
    std::int16_t saved[5];
    char now = ShuffleChoices(random, q, 2, 'B', saved);
    if (q.choiceEntries[0] == 22) {
      ++bFirst;
      EXPECT_EQ(now, 'A');
    } else {
      EXPECT_EQ(now, 'B');
    }
  }
  // Accepts 900 to 1100 out of 2000, around the even share of 1000.
  EXPECT_NEAR(bFirst, runs / 2, runs / 20);
}

// Choices A, C, E filled, B and D blank: only the first three places take
// part, so E stays in place five, which the display shows third.
TEST(ChoiceShuffle, FilledChoiceBeyondTheShuffledPlacesKeepsItsPlace) {
  RandomSource random;
  random.seed(3);
  for (int run = 0; run < 30; ++run) {
    QuestionRecord q = WithEntries();
    std::int16_t saved[5];
    // E lies outside the three shuffled places, so its letter must come back unchanged on every
    // run.
    EXPECT_EQ(ShuffleChoices(random, q, 3, 'E', saved), 'E');
    EXPECT_EQ(q.choiceEntries[4], 55);
    EXPECT_EQ(q.choiceEntries[3], 44);
  }
}

}  // namespace
}  // namespace qz
