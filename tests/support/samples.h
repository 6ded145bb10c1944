// Question files built byte by byte, for tests that load them.
#pragma once
#include <array>
#include <string>
#include <vector>

namespace qz {
class ProgramState;
}  // namespace qz

namespace qz::test {

// A file of `count` questions with the default options: question i reads
// "Question i", has choices A "Right i" and B "Wrong i", answer A, hint "Hint i".
std::string QuestionFileBytes(int count);

// The file of one question of QuestionFileBytes with `seconds` of time, the
// questions shuffled or not.
std::string TimedQuestionFileBytes(int seconds, bool shuffled);

// Allocates the bank of the test's state (S) once and makes it a new
// one-question bank with the built-in options, setup and report output (to
// the printer, dated 20/12/2026).
void ResetBankAndSetup();
void ResetBankAndSetup(ProgramState& s);

// A configuration file of the built-in defaults (colour display) at `path`,
// written on a scripted machine of its own, for tests of the real programs.
void WriteDefaultConfig(const std::string& path);

// One question for FillBank: up to five question lines, the ten choice lines
// (two a choice, A to E), the stored answer letter and the hint.
struct SampleQuestion {
  std::vector<std::string> lines;
  std::array<std::string, 10> choices;
  char answer = 'A';
  std::string hint;
};

// A bank holding exactly these questions in order (on top of
// ResetBankAndSetup), the first one current with its choice lines loaded.
void FillBank(const std::vector<SampleQuestion>& questions);

// The bank made full: 100 questions with every line at its full width.
void FillFullBank();

}  // namespace qz::test
