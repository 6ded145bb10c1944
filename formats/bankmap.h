// Questions onto the bank and back: PC characters to UTF-8 and back,
// wrapping into the bank's lines, the bank's rules for choices and answers.
#pragma once
#include <cstddef>
#include <string_view>

#include "bank/bank.h"
#include "formats/source.h"

namespace qz {

// What a conversion met on the way, for the summary.
struct ConversionTally {
  int read = 0, converted = 0, leftOut = 0;
  // Counted over the questions converted only:
  int plainChars = 0;  // characters made plain (or shown as a look-alike)
  int titles = 0, feedback = 0, generalFeedback = 0, extraHints = 0;
  int negativeMarks = 0;  // wrong choices' negative marks, written as none
  int categories = 0;
  int hintsNotCarried = 0;  // questions whose hint the target has no place for
};

// A question as the bank holds it, in PC characters.
struct BankQuestion {
  QuestionLine lines[5];
  ChoiceLine choices[5][2];
  HintText hint;
  char answer = ' ';
};

// Why a question was left out, and the source line it concerns.
struct LeftOut {
  int line = 0;
  char reason[192] = {};
};

// The bank's form of a source question; false with the reason when it has none.
// What it carries that the bank drops is added to `tally` when it converts.
bool MapQuestion(const SourceQuestion& q, BankQuestion& out, ConversionTally& tally, LeftOut& why);

// Filling a bank in order: a cleared bank, questions appended, then the chain closed.
void StartFilling(QuestionBank& b);
// False when the bank already holds its 100 questions.
bool AddQuestion(QuestionBank& b, const BankQuestion& q);
// Closes the chain and makes the first question current; a bank that got no
// question becomes the one-question new bank.
void FinishFilling(QuestionBank& b);

// A bank question as the formats give it out: UTF-8, present choices only.
struct ExportQuestion {
  int number = 0;  // position in the bank
  Utf8Buf<2048> text;  // question lines joined with line breaks
  Utf8Buf<1024> choices[5];
  int choiceCount = 0;
  int right = 0;  // index of the right one among the present choices
  Utf8Buf<256> hint;
};

// PC text as UTF-8.
void AppendPcText(Utf8Ref out, std::string_view pc);

// The slots of the bank in chain order; returns how many.
int BankOrder(const QuestionBank& b, int slots[kMaxQuestions]);
// False with the reason when the question cannot be given out (no answer set,
// the answer on an absent choice, fewer than two choices).
bool ExportFromBank(const QuestionBank& b, int slot, int number, ExportQuestion& out, LeftOut& why);

// A question's name for the formats that give one: its first words (at
// most 40 bytes, "..." when cut), or "Question N" when it has no text.
void QuestionName(const ExportQuestion& q, Utf8Ref out);

// A category's or title's name (UTF-8) as the bank's report header: in PC
// characters, cut to 40 and centred.
Text<40> HeaderFromName(std::string_view utf8);

}  // namespace qz
