// Taking a test: verification, the run, randomization and the results.
#pragma once
#include <cstdint>
#include <string_view>

#include "bank/bank.h"
#include "bank/config.h"
#include "bank/kept.h"
#include "platform/machine.h"
#include "platform/settings.h"
#include "platform/random.h"
#include "platform/text.h"

namespace qz {

struct ProgramDescription;
struct Ui;

struct TestTally {
  int correct = 0, wrong = 0, passed = 0, answered = 0, hintsUsed = 0;
  double percentage = 0;
};

// Where a run stands.
struct RunProgress {
  int orderIndex = 0;
  int shown = 0;
  char correct = 'A';
  int highlight = 1;
  bool passed = false;
  bool aborted = false;
  bool timeUp = false;
  int limit = 0;
  long long deadlineMs = 0;  // on the machine's clock (clockMs)
  int shownLeft = -1;        // the time left as last written; -1: not written
  std::int16_t savedChoices[5] = {kNoEntry, kNoEntry, kNoEntry, kNoEntry, kNoEntry};
  // While a run is on: the question before it, and whether the one on screen
  // has its choices shuffled.
  bool active = false;
  bool shuffled = false;
  int savedSlot = 0, savedNumber = 0;
};

// Each question a run showed, in the order shown, for the results store.
// Letters are the file's ("A" onwards over its present choices) unless
// said otherwise; 0 where there is none.
enum class ShownOutcome : std::uint8_t { Right, Wrong, Passed, Timeout };
struct ShownAnswer {
  int number = 0;          // in the file
  char order[6] = {};      // the file's letters in the order shown
  char pickedShown = 0;    // the letter picked, as shown
  char picked = 0;         // the same choice by the file's letter
  char key = 0;            // the file's right letter
  ShownOutcome outcome = ShownOutcome::Passed;  // until it is answered
  int hints = 0;
  int seconds = 0;
};
struct RunRecord {
  bool reachedFirst = false;    // the run showed its first question
  std::int64_t startedUtc = 0;  // when it did, seconds since 1970
  int count = 0;                // questions shown so far
  ShownAnswer shown[kMaxQuestions];
};

// The program's test runs: the last run's tally and progress, the question
// order of a randomized run, and (quiztake) the results kept for printing.
struct TestRunState {
  TestTally tally;
  RunProgress run;
  // Entries 1 to questionCount are slots.
  int questionOrder[kMaxQuestions + 1] = {};
  KeptResults kept;
  RunRecord record;      // the last run, question by question
  RandomSource random;  // the shuffles' source
};

// What a run works with, from the program that holds it.
struct TestContext {
  Ui& ui;
  QuestionBank& bank;
  const SetupSettings& setup;
  const ProgramDescription& program;
  TestRunState& state;
  const Settings& settings;
};

// Checks every question; true when no fault was found and the checking was
// not stopped with Esc.
bool VerifyQuestions(Ui& ui, QuestionBank& b, const ProgramDescription& program);
// The test itself over the verified bank.
void RunTest(const TestContext& t);
// Puts the bank back as it was before a run that is still on (the program is
// ending in the middle of it): the shuffled choices and the current question.
void AbandonTestRun(QuestionBank& b, TestRunState& s);
bool TestRunActive(const TestRunState& s);

// The Run Test pick: verify unless verified (quiztake keeps the screen in
// slot 6 around it), then run when the bank passed.
// `beforeRun`, when given, comes between the verification and the run, which
// goes ahead only when it says yes (quiztake asks for the student's name).
void RunTestCommand(const TestContext& t, bool (*beforeRun)(void* with) = nullptr, void* with = nullptr);

// The results window at the end of a run that was not aborted: sets the
// percentage, shows the counts, waits for a key (quiztake keeps them).
void ShowResults(const TestContext& t);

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

// Whole seconds from `nowMs` to the deadline, a second begun counting as
// whole: the limit at the start, 0 once the deadline is reached.
int SecondsLeft(long long nowMs, long long deadlineMs);
// When the seconds left next change (-1: never, the time is up).
long long NextChangeMs(long long nowMs, long long deadlineMs);
// "Time 9:59": minutes, a colon and two digits of seconds, padded with
// blanks to 10 characters ("Time" and the digits alone from 100 minutes on).
Text<10> TimeLeftText(int seconds);

// Fills the order from the slots 1 to 100 of `slots` (a slot is in use when
// its first choice entry is set); no screen work, the seeding is the caller's.
void FillQuestionOrder(RandomSource& random, int order[kMaxQuestions + 1], const QuestionRecord* slots, int count);
// The shuffle of a run: notice in slot 3, seed, fill `order` from the bank.
void ShuffleQuestionOrder(Ui& ui, RandomSource& random, const QuestionBank& b, int order[kMaxQuestions + 1]);

// Permutes the first m choice entries of q, copying all five into `saved`
// first; returns the letter under which the correct choice now stands.
char ShuffleChoices(RandomSource& random, QuestionRecord& q, int m, char correct, std::int16_t saved[5]);

}  // namespace qz
