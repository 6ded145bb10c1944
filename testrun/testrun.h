// Taking a test: verification, the run, randomization and the results.
#pragma once
#include <cstdint>
#include <string_view>

#include "bank/bank.h"
#include "platform/machine.h"
#include "platform/text.h"
#include "ui/program.h"

namespace qz {

struct TestTally {
  int correct = 0, wrong = 0, passed = 0, answered = 0, hintsUsed = 0;
  double percentage = 0;
};
extern TestTally gTally;

// quiztake's kept results of the last completed run, as the results window
// shows them (the percentage without its "%").
struct KeptResults {
  bool available = false;
  Text<8> correct, wrong, passed, answered, percentage;
};
extern KeptResults gKept;

// Drops the kept results (start-up and every Load).
void ClearKeptResults();

// Checks every question; true when no fault was found and the checking was
// not stopped with Esc.
bool VerifyQuestions();
// The test itself over the verified bank.
void RunTest();
// Puts the bank back as it was before a run that is still on (the program is
// ending in the middle of it): the shuffled choices and the current question.
void AbandonTestRun();
bool TestRunActive();

// The Run Test pick: verify unless verified (quiztake keeps the screen in
// slot 6 around it), then run when the bank passed.
void RunTestCommand();

// The results window at the end of a run that was not aborted: sets the
// percentage, shows the counts, waits for a key (quiztake keeps them).
void ShowResults();

// "66.67": two decimals, halves rounded up.
Text<16> PercentText(double percentage);

// --- Pieces of the above, open for tests ---

// What verification finds in one question, given its choice lines (ten, two a
// choice).
struct QuestionFindings {
  bool answerValid = false;
  bool selectedBlank = false;
  bool questionBlank = false;
  int blankChoices = 0;
  bool tooFew = false;
};
QuestionFindings FindFaults(const QuestionRecord& q, const ChoiceLine* lines);
// The fault messages of a question in the order they are reported; returns
// how many (0 to 4).
int FaultMessages(QuestionFindings f, std::string_view out[4]);

// The time of day at which a question's time of `seconds` is up.
struct Deadline {
  int hour = 0, minute = 0, second = 0;
};
Deadline DeadlineAfter(TimeOfDay now, int seconds);
// True at the deadline second and within the hour after it (a poll that came
// late still ends the question).
bool TimeIsUp(TimeOfDay now, Deadline d);
// Whole seconds from `now` to the deadline second; 0 once the time is up.
int SecondsLeft(TimeOfDay now, Deadline d);

// Question order of a randomized run: entries 1 to questionCount are slots.
extern int gQuestionOrder[kMaxQuestions + 1];
// Fills the order from the slots 1 to 100 of `slots` (a slot is in use when
// its first choice entry is set); no screen work, the seeding is the caller's.
void FillQuestionOrder(int order[kMaxQuestions + 1], const QuestionRecord* slots, int count);
// The shuffle of a run: notice in slot 3, seed, fill gQuestionOrder.
void ShuffleQuestionOrder();

// Permutes the first m choice entries of q, copying all five into `saved`
// first; returns the letter under which the correct choice now stands.
char ShuffleChoices(QuestionRecord& q, int m, char correct, std::int16_t saved[5]);

}  // namespace qz
