// The reports of both programs, one routine for each menu pick, and the
// pieces of their lines.  Each report checks the printer, opens the output,
// writes its lines and closes the output again; those over the whole bank
// leave the question that was current as it was.
#pragma once
#include <string_view>

#include "bank/bank.h"
#include "bank/kept.h"
#include "platform/text.h"
#include "report/output.h"
#include "toolkit/draw.h"

namespace qz {

struct Toolkit;

// Printing picks.
// The question being edited, with its answer.
void PrintCurrentQuestion(const QuestionBank& b, PrintTarget& p);
// Test (false) and Questions & Answers (true).
void PrintTest(QuestionBank& b, PrintTarget& p, bool withAnswers);
// The answer letters, two questions to a line.
void PrintAnswers(QuestionBank& b, PrintTarget& p);
// The hint of every question that has one.
void PrintHints(QuestionBank& b, PrintTarget& p);
// Letters to circle.
void PrintAnswerSheet(QuestionBank& b, PrintTarget& p);
// The kept results under the bank's header, or "No Results Avaiable.".
void PrintResults(const KeptResults& k, const QuestionBank& b, PrintTarget& p);
// The centred header kept in the question file, over the screen kept in
// slot 1 (given back or kept as `end` says).
void EditReportHeader(Toolkit& tk, QuestionBank& b, SlotEnd end);
// The Setup picks Printer Output and Form Feed are PrinterOutputPick and
// FormFeedPick of report/output.h.

// --- Pieces, open for tests ---

// Lines a question takes on the page, for the page breaks.
int LinesNeeded(const QuestionRecord& q, const ChoiceLine* lines, bool withAnswers);

// "    7. " and the text: the number right-justified in four columns.
Text<80> NumberedLine(int n, std::string_view text);
// An Answers entry: five blanks, the number in four columns, ". " and the letter.
Text<12> AnswerEntry(int n, char letter);
// An Answer Sheet line: the number, ".    ", and five blanks and a letter per
// present choice.
Text<80> SheetLine(int n, const Lettering& l);

}  // namespace qz
