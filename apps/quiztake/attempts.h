// quiztake's attempts: each run that reached its first question kept in the
// results store as it ends, however it ends.
#pragma once
#include <string>

#include "platform/dosfs.h"
#include "platform/settings.h"
#include "results/attempt.h"
#include "shell/state.h"

namespace qz {

// Who takes the tests of this run of the program.
struct Student {
  std::string login, name;
  std::int64_t uid = -1;
};
// The login user, named by --student NAME when given, else by the full name
// of the user database.
Student StudentOf(const Settings& s);

// The test as it is before a run: the question file's name, full path and
// the SHA-256 of its bytes (empty when it cannot be read); held in place, so
// that taking it allocates nothing.
struct TestFile {
  Text<kPathMax> name, path;
  Text<64> digest;
};
TestFile TestFileOf(const QuestionBank& b);

// The attempt of the last run as `s` holds it.
Attempt AttemptOf(const ProgramState& s, const TestFile& f, const Student& who, AttemptState state);

// Stores the attempt of a run that has just ended (pending ones first), or
// keeps it in the pending folder, with a box when it was not stored.
void DeliverRun(ProgramState& s, const Attempt& a);
// A run cut short by a hang-up or an ending signal: to the pending folder
// only, with no connection made.
void KeepEndedRun(const Attempt& a);
// Pending attempts stored at start-up, when there are any; nothing is shown.
void StorePendingAtStart(const Settings& s);

}  // namespace qz
