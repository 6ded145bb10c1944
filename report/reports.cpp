#include "report/reports.h"

#include "bank/config.h"
#include "toolkit/draw.h"
#include "toolkit/widgets.h"
#include "ui/boxes.h"
#include "ui/ui.h"

namespace qz {

namespace {

// The check comes first, so a printer that is not ready is reported before OpenOutput saves the
// screen. On false nothing is left open, and the caller must not go on to write.
bool Begin(const QuestionBank& b, PrintTarget& p) { return PrinterCheck(p) && OpenOutput(p, b.options.reportHeader); }

// A line written only while the report has not been stopped.
void Line(PrintTarget& p, std::string_view s) {
  if (!p.abort) WriteLine(p, s);
}

char StoredAnswer(const QuestionRecord& q) { return q.answer.empty() ? ' ' : q.answer[0]; }

// The question lines that are not blank, an empty line, then each present
// choice under its letter with an empty line after it.
void QuestionBlock(PrintTarget& p, const QuestionRecord& q, const ChoiceLine* lines, const Lettering& l) {
  for (const QuestionLine& ql : q.questionLines)
    if (!IsBlank(ql)) Line(p, ql);
  Line(p, "");
  for (int k = 0; k < 5; ++k) {
    if (!l.letter[k]) continue;
    const ChoiceLine& first = lines[2 * k];
    const ChoiceLine& second = lines[2 * k + 1];
    Text<80> t;
    if (!IsBlank(first)) {
      t += l.letter[k];
      t += ". ";
      t += first;
      Line(p, t);
    }
    if (!IsBlank(second)) {
      t.clear();
      // The letter goes on whichever line is printed first; a second line under a lettered one is
      // indented by three columns, the width of the letter, dot and blank.
      if (IsBlank(first)) {
        t += l.letter[k];
        t += ". ";
      } else {
        t += "   ";
      }
      t += second;
      Line(p, t);
    }
    Line(p, "");
  }
}

Text<10> AnswerText(char letter) {
  Text<10> t{"Answer: "};
  t += letter;
  return t;
}

// Whether the next question starts a new page.  A page that holds only its
// header is never left empty.
bool StartsNewPage(const PrintTarget& p, int needed, bool last) {
  if (ToScreen(p) || p.lineCount <= 2) return false;
  int total = needed + p.lineCount;
  return last ? total > FormLength(p) : total >= FormLength(p);
}

// Calls `fn(last)` for every question of the bank in order, current and with
// its choice lines loaded, until it returns false; then the question that was
// current is current again.
template <typename Fn>
void EachQuestion(QuestionBank& b, Fn fn) {
  int slot = b.currentSlot, number = b.currentNumber;
  FirstQuestion(b);
  LoadChoiceLines(b);
  // The bound ends the walk even if the links never reach kLastMark.
  for (int i = 0; i < kMaxQuestions; ++i) {
    bool last = b.current().nextLink == kLastMark;
    if (!fn(last) || last) break;
    NextQuestion(b);
    LoadChoiceLines(b);
  }
  b.currentSlot = slot;
  b.currentNumber = number;
  // The walk overwrote the choice lines, so they are loaded again for the restored question.
  LoadChoiceLines(b);
}

// The end of a listing: a pause on the screen (after Esc too when
// `pauseAfterEsc`), otherwise the closing page end.
void EndListing(PrintTarget& p, bool pauseAfterEsc) {
  if (ToScreen(p)) {
    if (pauseAfterEsc || !p.abort) ScreenPause(p);
  } else {
    EndPage(p);
  }
  CloseOutput(p);
}

// A listing's heading between blank lines.
void Heading(PrintTarget& p, std::string_view title) {
  WriteLine(p, " ");
  WriteLine(p, title);
  WriteLine(p, " ");
}

}  // namespace

// The fixed part is 7 lines, or 9 with the answer, however many choices there are. Three question
// lines and four choice lines with the answer make 9 + 3 + 4 = 16.
int LinesNeeded(const QuestionRecord& q, const ChoiceLine* lines, bool withAnswers) {
  int n = 2 + 1 + 4 + (withAnswers ? 2 : 0);
  for (const QuestionLine& ql : q.questionLines) n += IsBlank(ql) ? 0 : 1;
  for (int i = 0; i < 10; ++i) n += IsBlank(lines[i]) ? 0 : 1;
  return n;
}

Text<80> NumberedLine(int n, std::string_view text) {
  Text<80> t = NumTextRight(n, 4);
  t += ". ";
  t += text;
  return t;
}

Text<12> AnswerEntry(int n, char letter) {
  Text<12> t{"     "};
  t += NumTextRight(n, 4);
  t += ". ";
  t += letter;
  return t;
}

// Each letter adds six columns, so for numbers up to 9999 the first stands in column 15 and the
// second in column 21.
Text<80> SheetLine(int n, const Lettering& l) {
  Text<80> t = NumTextRight(n, 4);
  t += ".    ";
  for (char c : l.letter) {
    if (!c) continue;
    t += "     ";
    t += c;
  }
  return t;
}

void PrintCurrentQuestion(const QuestionBank& b, PrintTarget& p) {
  if (!Begin(b, p)) return;
  Lettering l = LetterChoices(b.choiceLines, StoredAnswer(b.slots[b.currentSlot]));
  QuestionBlock(p, b.slots[b.currentSlot], b.choiceLines, l);
  // Written even after Esc, which stops only the question itself.
  WriteLine(p, AnswerText(l.answer));
  WriteLine(p, "");
  if (ToScreen(p)) ScreenPause(p);
  CloseOutput(p);
}

void PrintTest(QuestionBank& b, PrintTarget& p, bool withAnswers) {
  if (!Begin(b, p)) return;
  EachQuestion(b, [&](bool last) {
    if (p.abort) return false;
    const QuestionRecord& q = b.slots[b.currentSlot];
    if (StartsNewPage(p, LinesNeeded(q, b.choiceLines, withAnswers), last)) NewPage(p);
    Lettering l = LetterChoices(b.choiceLines, StoredAnswer(q));
    Text<24> head{"Question "};
    head += NumText(b.currentNumber);
    Line(p, head);
    Line(p, "");
    QuestionBlock(p, q, b.choiceLines, l);
    if (withAnswers) {
      Line(p, AnswerText(l.answer));
      Line(p, "");
    }
    Line(p, "");
    // Each question gets its own pause on the screen, so none follows the walk; Esc here ends the
    // walk at the next question.
    if (ToScreen(p) && !p.abort) ScreenPause(p);
    return true;
  });
  if (!ToScreen(p)) EndPage(p);
  CloseOutput(p);
}

void PrintAnswers(QuestionBank& b, PrintTarget& p) {
  if (!Begin(b, p)) return;
  Heading(p, "Answers:");
  Text<40> line;
  bool second = false;
  EachQuestion(b, [&](bool last) {
    const QuestionRecord& q = b.slots[b.currentSlot];
    Lettering l = LetterChoices(b.choiceLines, StoredAnswer(q));
    if (!second) {
      // Abort is tested only before the first entry of a pair, so a started line is still
      // completed and written.
      if (p.abort) return false;
      if (StartsNewPage(p, LinesNeeded(q, b.choiceLines, true), true)) NewPage(p);
      line = AnswerEntry(b.currentNumber, l.answer);
    } else {
      line += "    ";
      line += AnswerEntry(b.currentNumber, l.answer);
    }
    if (second || last) {
      if (!second) line += "    ";
      WriteLine(p, line);
    }
    second = !second;
    return true;
  });
  EndListing(p, true);
}

void PrintHints(QuestionBank& b, PrintTarget& p) {
  if (!Begin(b, p)) return;
  Heading(p, "Hints:");
  EachQuestion(b, [&](bool) {
    if (p.abort) return false;
    const HintText& h = b.slots[b.currentSlot].hint;
    // The numbers are those of the questions, so they skip where a hint is blank.
    if (!IsBlank(h)) WriteLine(p, NumberedLine(b.currentNumber, h));
    return true;
  });
  EndListing(p, false);
}

void PrintAnswerSheet(QuestionBank& b, PrintTarget& p) {
  if (!Begin(b, p)) return;
  WriteLine(p, " ");
  WriteLine(p, "Answer Sheet.");
  WriteLine(p, "Circle the letter of the answer you think is correct.");
  WriteLine(p, " ");
  EachQuestion(b, [&](bool) {
    Lettering l = LetterChoices(b.choiceLines, StoredAnswer(b.slots[b.currentSlot]));
    WriteLine(p, " ");
    WriteLine(p, " ");
    WriteLine(p, SheetLine(b.currentNumber, l));
    return !p.abort;  // stops after the question during which Esc came
  });
  EndListing(p, false);
}

void PrintResults(const KeptResults& k, const QuestionBank& b, PrintTarget& p) {
  if (!k.available) {
    SavedScreen screen(p.ui.toolkit, 1, SlotEnd::kReleased);
    ErrorBox(p.ui, 35, 12, "No Results Avaiable.");
    return;
  }
  if (!Begin(b, p)) return;
  Heading(p, "Test Results:");
  if (!k.student.empty()) {
    // Shaped like the count lines: the label right-justified in 28 columns.
    Text<80> line(std::string_view("                   Student: "));
    line += k.student;
    WriteLine(p, line);
    line = std::string_view("                     Taken: ");
    line += k.taken;
    WriteLine(p, line);
  }
  struct Count {
    std::string_view label;
    const Text<8>& value;
  };
  const Count counts[] = {
      {"         Questions Correct: ", k.correct},
      {"           Questions Wrong: ", k.wrong},
      {"          Questions Passed: ", k.passed},
      {"           Total Questions: ", k.answered},
  };
  Text<40> t;
  for (const Count& c : counts) {
    WriteLine(p, " ");
    t = c.label;
    t += c.value;
    WriteLine(p, t);
  }
  WriteLine(p, " ");
  t = "                Percentage: ";
  t += k.percentage;
  t += "%";
  WriteLine(p, t);
  EndListing(p, true);
}

void EditReportHeader(Toolkit& tk, QuestionBank& b, SlotEnd end) {
  SavedScreen screen(tk, 1, end);
  TestOptions& o = b.options;
  Text<40> v = Trim(o.reportHeader);
  PromptText(tk, 22, 8, 40, "^Report Header", v.ref());
  if (!LastKeyWasEsc(tk)) o.reportHeader = CentreHeader(v);
}

}  // namespace qz
