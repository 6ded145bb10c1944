// Item analysis over the attempts at one test: how hard each question was,
// how well it told stronger students from weaker ones, how its choices were
// picked, and how reliable the test was as a whole.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "results/attempt.h"

namespace qz {

// Which of a student's attempts count: the first, the last, the best (most
// right; the earlier of equals) or all of them.  A student is a login and a
// name together.  Only attempts in state finished or paper count.
enum class AttemptPick : std::uint8_t { First, Last, Best, All };
bool AttemptPickFromName(std::string_view name, AttemptPick& p);
std::vector<Attempt> PickAttempts(const std::vector<Attempt>& attempts, AttemptPick pick);

// The marks of s attempts at k questions: 1 for right, 0 otherwise (wrong,
// passed, timed out, not shown), and the file letter picked (0: none).
struct MarkMatrix {
  int questions = 0;
  std::vector<std::vector<std::uint8_t>> marks;  // [attempt][question - 1]
  std::vector<std::vector<char>> picks;          // [attempt][question - 1]
  std::vector<std::int64_t> started;             // [attempt], for ties at the top and the bottom
  std::vector<std::string> letters;              // [question - 1]: the file's letters of its choices
  std::vector<char> keys;                        // [question - 1]: the right letter (0: unknown)
};
MarkMatrix MatrixOf(const std::vector<Attempt>& attempts, int questions);

using Value = std::optional<double>;  // nullopt: undefined (no variance, too few attempts)

struct ChoiceShare {
  char letter = 0;  // 0: no choice picked
  double share = 0;
};

struct ItemStats {
  int number = 0;
  char key = 0;
  Value facility, sd, discrimination, efficiency, pointBiserial, upperLower;
  std::vector<ChoiceShare> shares;  // the file's letters in order, then none
  std::vector<std::string> flags;   // "dubious", "revise", "too easy", "too hard", "unused distractor", "misleading distractor"
};

struct TestStats {
  int attempts = 0, questions = 0;
  Value mean, median, sd, alpha, errorRatio, standardError;  // mean, median, sd as fractions of the question count
};

struct Analysis {
  TestStats test;
  std::vector<ItemStats> items;
};
Analysis Analyse(const MarkMatrix& m);

// The attempts' totals in order (for the histogram): count of each score 0..k.
std::vector<int> ScoreCounts(const MarkMatrix& m);

// The number of attempts at the top and at the bottom compared by upper_lower.
int GroupSize(int attempts);

// The sample statistics the analysis is made of; nullopt when undefined.
Value Mean(const std::vector<double>& v);
Value SampleSd(const std::vector<double>& v);
Value Correlation(const std::vector<double>& a, const std::vector<double>& b);

}  // namespace qz
