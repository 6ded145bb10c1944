// Taking a test: verification, the run, randomization and the results.
#pragma once
#include "platform/text.h"

namespace qz {

struct TestTally {
  int correct = 0, wrong = 0, passed = 0, answered = 0, hintsUsed = 0;
  double percentage = 0;
};
extern TestTally gTally;

// quiztake's kept results of the last completed run.
struct KeptResults {
  bool available = false;
  Text<8> correct, wrong, passed, answered, percentage;
};
extern KeptResults gKept;

// Checks every question; true when no fault was found and the checking was
// not stopped with Esc.
bool VerifyQuestions();
// The test itself over the verified bank.
void RunTest();
// The Run Test pick: verify unless verified (quiztake keeps the screen in
// slot 6 around it), then run when the bank passed.
void RunTestCommand();

// "66.67": two decimals, halves rounded up.
Text<16> PercentText(double percentage);

}  // namespace qz
