#include "report/reports.h"

#include "bank/config.h"
#include "testrun/testrun.h"
#include "toolkit/draw.h"
#include "toolkit/widgets.h"
#include "ui/boxes.h"
#include "ui/program.h"

namespace qz {

namespace {

bool Begin() { return PrinterCheck() && OpenOutput(); }

// A line written only while the report has not been stopped.
void Line(std::string_view s) {
  if (!gPrint.abort) WriteLine(s);
}

char StoredAnswer(const QuestionRecord& q) { return q.answer.empty() ? ' ' : q.answer[0]; }

bool Present(const ChoiceLine* lines, int k) { return !IsBlank(lines[2 * k]) || !IsBlank(lines[2 * k + 1]); }

// The question lines that are not blank, an empty line, then each present
// choice under its letter with an empty line after it.
void QuestionBlock(const QuestionRecord& q, const ChoiceLine* lines, const Lettering& l) {
  for (const QuestionLine& ql : q.questionLines)
    if (!IsBlank(ql)) Line(ql);
  Line("");
  for (int k = 0; k < 5; ++k) {
    if (!l.letter[k]) continue;
    const ChoiceLine& first = lines[2 * k];
    const ChoiceLine& second = lines[2 * k + 1];
    Text<80> t;
    if (!IsBlank(first)) {
      t += l.letter[k];
      t += ". ";
      t += first;
      Line(t);
    }
    if (!IsBlank(second)) {
      t.clear();
      if (IsBlank(first)) {
        t += l.letter[k];
        t += ". ";
      } else {
        t += "   ";
      }
      t += second;
      Line(t);
    }
    Line("");
  }
}

Text<10> AnswerText(char letter) {
  Text<10> t{"Answer: "};
  t += letter;
  return t;
}

// Whether the next question starts a new page.  A page that holds only its
// header is never left empty.
bool StartsNewPage(int needed, bool last) {
  if (ToScreen() || gPrint.lineCount <= 2) return false;
  int total = needed + gPrint.lineCount;
  return last ? total > FormLength() : total >= FormLength();
}

// Calls `fn(last)` for every question of the bank in order, current and with
// its choice lines loaded, until it returns false; then the question that was
// current is current again.
template <typename Fn>
void EachQuestion(Fn fn) {
  QuestionBank& b = gBank;
  int slot = b.currentSlot, number = b.currentNumber;
  FirstQuestion(gBank);
  LoadChoiceLines(gBank);
  for (int i = 0; i < kMaxQuestions; ++i) {
    bool last = b.current().nextLink == kLastMark;
    if (!fn(last) || last) break;
    NextQuestion(gBank);
    LoadChoiceLines(gBank);
  }
  b.currentSlot = slot;
  b.currentNumber = number;
  LoadChoiceLines(gBank);
}

// The end of Hints and Answer Sheet: a pause on the screen unless stopped,
// otherwise the closing page end.
void EndListing() {
  if (ToScreen()) {
    if (!gPrint.abort) ScreenPause();
  } else {
    EndPage();
  }
  CloseOutput();
}

}  // namespace

Lettering LetterChoices(const ChoiceLine* lines, char storedAnswer) {
  Lettering l;
  l.answer = storedAnswer;
  char next = 'A';
  for (int k = 0; k < 5; ++k) {
    if (Present(lines, k)) l.letter[k] = next++;
    else if (next < l.answer) --l.answer;
  }
  return l;
}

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

void PrintCurrentQuestion() {
  if (!Begin()) return;
  const QuestionBank& b = gBank;
  Lettering l = LetterChoices(b.choiceLines, StoredAnswer(b.slots[b.currentSlot]));
  QuestionBlock(b.slots[b.currentSlot], b.choiceLines, l);
  // Written even after Esc, which stops only the question itself.
  WriteLine(AnswerText(l.answer));
  WriteLine("");
  if (ToScreen()) ScreenPause();
  CloseOutput();
}

void PrintTest(bool withAnswers) {
  if (!Begin()) return;
  EachQuestion([&](bool last) {
    if (gPrint.abort) return false;
    const QuestionBank& b = gBank;
    const QuestionRecord& q = b.slots[b.currentSlot];
    if (StartsNewPage(LinesNeeded(q, b.choiceLines, withAnswers), last)) NewPage();
    Lettering l = LetterChoices(b.choiceLines, StoredAnswer(q));
    Text<24> head{"Question "};
    head += NumText(b.currentNumber);
    Line(head);
    Line("");
    QuestionBlock(q, b.choiceLines, l);
    if (withAnswers) {
      Line(AnswerText(l.answer));
      Line("");
    }
    Line("");
    if (ToScreen() && !gPrint.abort) ScreenPause();
    return true;
  });
  if (!ToScreen()) EndPage();
  CloseOutput();
}

void PrintAnswers() {
  if (!Begin()) return;
  WriteLine(" ");
  WriteLine("Answers:");
  WriteLine(" ");
  Text<40> line;
  bool second = false;
  EachQuestion([&](bool last) {
    const QuestionBank& b = gBank;
    const QuestionRecord& q = b.slots[b.currentSlot];
    Lettering l = LetterChoices(b.choiceLines, StoredAnswer(q));
    if (!second) {
      if (gPrint.abort) return false;
      if (StartsNewPage(LinesNeeded(q, b.choiceLines, true), true)) NewPage();
      line = AnswerEntry(b.currentNumber, l.answer);
    } else {
      line += "    ";
      line += AnswerEntry(b.currentNumber, l.answer);
    }
    if (second || last) {
      if (!second) line += "    ";
      WriteLine(line);
    }
    second = !second;
    return true;
  });
  if (ToScreen()) ScreenPause();
  else EndPage();
  CloseOutput();
}

void PrintHints() {
  if (!Begin()) return;
  WriteLine(" ");
  WriteLine("Hints:");
  WriteLine(" ");
  EachQuestion([](bool) {
    if (gPrint.abort) return false;
    const QuestionBank& b = gBank;
    const HintText& h = b.slots[b.currentSlot].hint;
    if (!IsBlank(h)) WriteLine(NumberedLine(b.currentNumber, h));
    return true;
  });
  EndListing();
}

void PrintAnswerSheet() {
  if (!Begin()) return;
  WriteLine(" ");
  WriteLine("Answer Sheet.");
  WriteLine("Circle the letter of the answer you think is correct.");
  WriteLine(" ");
  EachQuestion([](bool) {
    const QuestionBank& b = gBank;
    Lettering l = LetterChoices(b.choiceLines, StoredAnswer(b.slots[b.currentSlot]));
    WriteLine(" ");
    WriteLine(" ");
    WriteLine(SheetLine(b.currentNumber, l));
    return !gPrint.abort;  // stops after the question during which Esc came
  });
  EndListing();
}

void PrintResults() {
  if (!gKept.available) {
    SaveSlot(1);
    ErrorBox(35, 12, "No Results Avaiable.");
    RestoreSlot(1);
    ReleaseSlot(1);
    return;
  }
  if (!Begin()) return;
  WriteLine(" ");
  WriteLine("Test Results:");
  WriteLine(" ");
  struct Count {
    std::string_view label;
    const Text<8>& value;
  };
  const KeptResults& k = gKept;
  const Count counts[] = {
      {"         Questions Correct: ", k.correct},
      {"           Questions Wrong: ", k.wrong},
      {"          Questions Passed: ", k.passed},
      {"           Total Questions: ", k.answered},
  };
  Text<40> t;
  for (const Count& c : counts) {
    WriteLine(" ");
    t = c.label;
    t += c.value;
    WriteLine(t);
  }
  WriteLine(" ");
  t = "                Percentage: ";
  t += k.percentage;
  t += "%";
  WriteLine(t);
  if (ToScreen()) ScreenPause();
  else EndPage();
  CloseOutput();
}

void EditReportHeader() {
  SaveSlot(1);
  TestOptions& o = gBank.options;
  Text<40> v = Trim(o.reportHeader);
  PromptText(22, 8, 40, "^Report Header", v.ref());
  if (!LastKeyWasEsc()) o.reportHeader = CentreHeader(v);
  RestoreSlot(1);
  EndSlot(1);
}

}  // namespace qz
