// Random question order and random choice order for a test run.  Neither
// changes the bank for good: the order lives in the run, and the run puts a
// question's choice entries back after the question.
#include "platform/random.h"
#include "testrun/testrun.h"
#include "toolkit/draw.h"
#include "ui/colours.h"

namespace qz {

int gQuestionOrder[kMaxQuestions + 1];

namespace {

bool InUse(int slot) { return gBank.slot(slot).choiceEntries[0] != kNoEntry; }

bool InOrder(const int order[], int upTo, int slot) {
  for (int i = 1; i <= upTo; ++i)
    if (order[i] == slot) return true;
  return false;
}

}  // namespace

void FillQuestionOrder(int order[kMaxQuestions + 1]) {
  for (int i = 0; i <= kMaxQuestions; ++i) order[i] = 0;
  int count = gBank.questionCount;
  if (count > kMaxQuestions) count = kMaxQuestions;
  for (int n = 1; n <= count; ++n) {
    int r;
    do r = Random(99) + 1;
    while (InOrder(order, n, r));
    // Step on to the next slot in use not yet taken; a bank with fewer slots
    // in use than its count would loop for ever, so the walk is bounded.
    int steps = 0;
    while ((!InUse(r) || InOrder(order, n, r)) && steps < kMaxQuestions) {
      r = r % kMaxQuestions + 1;
      ++steps;
    }
    if (steps == kMaxQuestions) return;
    order[n] = r;
  }
}

void ShuffleQuestionOrder() {
  SaveSlot(3);
  Colour frame = gColours.MessageFrame();
  Colour text = gColours.MessageText();
  Colour keyc = gColours.MessageKey();
  DrawBox(43, 18, 72, 20, FrameStyle::Double, frame.fg, frame.bg);
  WriteAt(45, 19, text.fg, text.bg, "Randomizing... ");
  WriteAt(60, 19, keyc.fg, keyc.bg, "Please Wait");
  SeedRandom();
  FillQuestionOrder(gQuestionOrder);
  RestoreSlot(3);
  ReleaseSlot(3);
}

char ShuffleChoices(QuestionRecord& q, int m, char correct, std::int16_t saved[5]) {
  for (int j = 0; j < 5; ++j) saved[j] = q.choiceEntries[j];
  if (m > 5) m = 5;
  if (m < 1) return correct;
  int p[6] = {0, 0, 0, 0, 0, 0};
  for (int k = 1; k <= m;) {
    int r = Random(m) + 1;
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
