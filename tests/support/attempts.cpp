/*
 * Builds a finished attempt from a few numbers, keeping its totals in step with its list of
 * questions.
 */
#include "tests/support/attempts.h"

namespace qz::test {

Attempt MadeAttempt(int questions, int right, std::string login, std::int64_t started, std::string digest) {
  Attempt a;
  a.id = NewAttemptId();
  a.testName = "MATHS.QZL";
  a.testPath = "/home/teacher/tests/MATHS.QZL";
  a.digest = std::move(digest);
  a.questionCount = questions;
  a.options = {30, false, true, 2, true, false};
  a.login = login;
  a.name = "Name of " + login;
  a.uid = 1000;
  a.host = "lab-3";
  a.started = started;
  a.ended = started + 10 * questions;
  a.state = AttemptState::Finished;
  for (int i = 1; i <= questions; ++i) {
    ShownQuestion q;
    q.number = i;
    q.order = "DBCA";  // shuffled: shown A is the file's D
    q.key = static_cast<char>('A' + (i - 1) % 4);
    q.seconds = 5 + i;
    q.hints = i % 2;
    if (i <= right) {
      q.outcome = Outcome::Right;
      q.picked = q.key;
    } else if (i == right + 1) {
      q.outcome = Outcome::Wrong;
      // A key of C is answered with D and the others with C, so the pick differs from the key:
      // with right = 2, question 3 has key C and gets D.
      q.picked = q.key == 'C' ? 'D' : 'C';
    } else {
      q.outcome = Outcome::Passed;
    }
    // The position of the file's letter in order gives the letter shown: D is at 0, so it was
    // shown as A.
    if (q.picked) q.pickedShown = static_cast<char>('A' + q.order.find(q.picked));
    a.questions.push_back(q);
  }
  a.correct = std::min(right, questions);
  a.wrong = right < questions ? 1 : 0;
  a.passed = questions - a.correct - a.wrong;
  a.answered = a.correct + a.wrong;
  a.percent = RoundedPercent(a.correct, a.answered);
  return a;
}

}  // namespace qz::test
