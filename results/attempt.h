// One attempt at a test: the test, the student, how the run ended and each
// question as it was shown.  The record every results store keeps.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qz {

enum class AttemptState : std::uint8_t { Finished, Aborted, Ended, Paper };
enum class Outcome : std::uint8_t { Right, Wrong, Passed, Timeout };

std::string_view StateName(AttemptState s);   // "finished", "aborted", "ended", "paper"
std::string_view OutcomeName(Outcome o);      // "right", "wrong", "passed", "timeout"
bool StateFromName(std::string_view name, AttemptState& s);
bool OutcomeFromName(std::string_view name, Outcome& o);

// The test options the attempt ran under.
struct AttemptOptions {
  int timeLimit = 0;  // seconds per question, 0: none
  bool randomQuestions = false;
  bool randomChoices = false;
  int hintsAllowed = 0;
  bool informRightWrong = true;
  bool informCorrectAnswer = true;
  bool operator==(const AttemptOptions&) const = default;
};

// A question as it was shown.  Letters are "A".."E"; 0 where there is none.
struct ShownQuestion {
  int number = 0;          // in the file, from 1
  std::string order;       // the file's letters in the order shown ("CAB"); the file's order unshuffled
  char pickedShown = 0;    // the letter picked, as shown
  char picked = 0;         // the same choice by the file's letter
  char key = 0;            // the file's right letter
  Outcome outcome = Outcome::Passed;
  int hints = 0;
  int seconds = 0;
  bool operator==(const ShownQuestion&) const = default;
};

struct Attempt {
  std::string id;  // random UUID, "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx"
  // The test.
  std::string testName;  // the question file's name
  std::string testPath;  // its full path
  std::string digest;    // SHA-256 of its bytes, 64 lower-case hex digits
  int questionCount = 0;
  AttemptOptions options;
  // The student and the place.
  std::string login, name;
  std::int64_t uid = -1;
  std::string host;
  std::int64_t started = 0, ended = 0;  // seconds since 1970, UTC
  AttemptState state = AttemptState::Finished;
  int correct = 0, wrong = 0, passed = 0, answered = 0;
  double percent = 0;  // of the answered, to two decimals, as the Results show it
  std::vector<ShownQuestion> questions;  // in the order shown
  bool operator==(const Attempt&) const = default;
};

// The percentage with two decimals ("66.67"), and the Results' percentage
// of `correct` among `answered` rounded to two decimals, halves up.
std::string PercentDigits(double percent);
double RoundedPercent(int correct, int answered);

// A fresh random UUID (version 4); empty when the system gives no random bytes.
std::string NewAttemptId();
bool IsAttemptId(std::string_view id);

// What is wrong with a record read back from a store or a file; empty when
// nothing is (letters, numbers, counts and times in range).
std::string CheckAttempt(const Attempt& a);

// The attempt as the text of one pending file, and back; false when the text
// is no such record.
std::string EncodeAttempt(const Attempt& a);
bool DecodeAttempt(std::string_view text, Attempt& a);

}  // namespace qz
