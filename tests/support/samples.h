// Question files built byte by byte, for tests that load them.
#pragma once
#include <string>

namespace qz::test {

// A file of `count` questions with the default options: question i reads
// "Question i", has choices A "Right i" and B "Wrong i", answer A, hint "Hint i".
std::string QuestionFileBytes(int count);

// Allocates the bank once per test process and makes it a new one-question
// bank with the built-in options and setup.
void ResetBankAndSetup();

// A configuration file of the built-in defaults (colour display) at `path`,
// written on a scripted machine of its own, for tests of the real programs.
void WriteDefaultConfig(const std::string& path);

// The bank made full: 100 questions with every line at its full width.
void FillFullBank();

}  // namespace qz::test
