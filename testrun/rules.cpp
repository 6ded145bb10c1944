// The rules of a test that need no screen: verification findings, the
// time left, the percentage text and the shuffles.
#include <cmath>

#include "platform/random.h"
#include "testrun/testrun.h"

namespace qz {

QuestionFindings FindFaults(const QuestionRecord& q, const ChoiceLine* lines) {
  QuestionFindings f;
  std::string_view a = q.answer.view();
  f.answerValid = a >= "A" && a <= "E";
  f.questionBlank = true;
  for (const QuestionLine& l : q.questionLines)
    if (!IsBlank(l.view())) f.questionBlank = false;
  for (int c = 0; c < 5; ++c) {
    bool blank = !ChoicePresent(lines[2 * c], lines[2 * c + 1]);
    if (blank) ++f.blankChoices;
    if (blank && a.size() == 1 && a[0] == 'A' + c) f.selectedBlank = true;
  }
  f.tooFew = f.blankChoices >= 4;
  return f;
}

int FaultMessages(QuestionFindings f, std::string_view out[4]) {
  int n = 0;
  if (f.questionBlank) {
    out[n++] = "Error: Blank Question            ";
    f.answerValid = true;
    f.selectedBlank = false;
  }
  if (f.tooFew) {
    out[n++] = f.blankChoices == 5 ? "Error: No Choices                 "
                                   : "Error: Only one choice            ";
    f.answerValid = true;
    f.selectedBlank = false;
  }
  if (!f.answerValid) out[n++] = "Error: Invalid Answer             ";
  if (f.selectedBlank) out[n++] = "Error: Selected Answer is Blank  ";
  return n;
}

int SecondsLeft(long long nowMs, long long deadlineMs) {
  long long ms = deadlineMs - nowMs;
  return ms <= 0 ? 0 : static_cast<int>((ms + 999) / 1000);
}

long long NextChangeMs(long long nowMs, long long deadlineMs) {
  int left = SecondsLeft(nowMs, deadlineMs);
  return left == 0 ? -1 : deadlineMs - (left - 1) * 1000LL;
}

Text<10> TimeLeftText(int seconds) {
  int minutes = seconds / 60;
  Text<10> t(minutes >= 100 ? "Time" : "Time ");
  t += NumText(minutes);
  t += ':';
  t += static_cast<char>('0' + seconds % 60 / 10);
  t += static_cast<char>('0' + seconds % 10);
  while (t.size() < 10) t += ' ';
  return t;
}

Text<16> PercentText(double percentage) {
  if (!(percentage >= 0)) percentage = 0;
  // An exact half (3.125: 1 of 32) is a multiple of 1/32 and comes out of
  // the division exact, so it rounds up without any allowance.
  long long hundredths = static_cast<long long>(std::floor(percentage * 100 + 0.5));
  Text<16> t = NumText(hundredths / 100);
  t += '.';
  t += static_cast<char>('0' + hundredths % 100 / 10);
  t += static_cast<char>('0' + hundredths % 10);
  return t;
}

void FillQuestionOrder(RandomSource& random, int order[kMaxQuestions + 1], const QuestionRecord* slots, int count) {
  for (int i = 0; i <= kMaxQuestions; ++i) order[i] = 0;
  int pool[kMaxQuestions];
  int left = 0;
  for (int s = 1; s <= kMaxQuestions; ++s)
    if (slots[s].choiceEntries[0] != kNoEntry) pool[left++] = s;
  // Each entry is drawn among the slots not yet taken, all equally likely;
  // the last of the pool takes the drawn one's place.  Drawing any slot
  // number and stepping on to the next one in use would put the low slots
  // first nearly every time.
  for (int n = 1; n <= count && left > 0; ++n) {
    int k = random.below(left);
    order[n] = pool[k];
    pool[k] = pool[--left];
  }
}

char ShuffleChoices(RandomSource& random, QuestionRecord& q, int m, char correct, std::int16_t saved[5]) {
  for (int j = 0; j < 5; ++j) saved[j] = q.choiceEntries[j];
  if (m > 5) m = 5;
  if (m < 1) return correct;
  int p[6] = {0, 0, 0, 0, 0, 0};
  for (int k = 1; k <= m;) {
    int r = random.below(m) + 1;
    bool taken = false;
    for (int i = 1; i < k; ++i)
      if (p[i] == r) taken = true;
    if (!taken) p[k++] = r;
  }
  int c = correct - 'A' + 1;
  char result = correct;
  for (int j = 1; j <= m; ++j) {
    q.choiceEntries[j - 1] = saved[p[j] - 1];
    if (p[j] == c) result = static_cast<char>('A' + j - 1);
  }
  return result;
}

}  // namespace qz
