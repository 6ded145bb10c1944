// Verification of the bank before a test: every question is checked for the
// faults that would make it unusable, each reported in its own stop.
#include "testrun/testrun.h"
#include "toolkit/draw.h"
#include "toolkit/keyboard.h"
#include "ui/colours.h"
#include "ui/program.h"
#include "ui/ui.h"

namespace qz {

namespace {

// One report: message, prompt on the frame, a key; true when it was Esc.
bool Report(Ui& ui, std::string_view message) {
  Colour text = ui.colours.WindowText();
  Colour frame = ui.colours.WindowFrame();
  WriteAt(22, 13, text.fg, text.bg, message);
  WriteCentred(20, 60, 16, frame.fg, frame.bg, " Press any key, ESC to Abort ");
  bool esc = WaitKey(ui.toolkit) == key::Esc;
  ClearRect(21, 13, 59, 13, text.fg, text.bg);
  WriteAt(21, 16, frame.fg, frame.bg, Repeat('\xCD', 39));
  return esc;
}

// Every question checked in the verification window, over the screen kept
// in the program's slot; the current question is left at the last checked.
bool CheckQuestions(Ui& ui, QuestionBank& b, const ProgramDescription& program) {
  SavedScreen screen(ui.toolkit, program.verifySlot, ProgramSlotEnd(program));
  CursorOff();
  Colour text = ui.colours.WindowText();
  Colour frame = ui.colours.WindowFrame();
  DrawBox(20, 8, 60, 16, FrameStyle::Double, frame.fg, frame.bg);
  WriteCentred(20, 60, 8, frame.fg, frame.bg, " Verifing Questions ");

  bool noErrors = true;
  bool aborted = false;

  FirstQuestion(b);
  for (;;) {
    Text<24> count = NumText(b.currentNumber);
    count += "/";
    count += NumText(b.questionCount);
    count += "     ";
    WriteAt(22, 10, text.fg, text.bg, "Question: ");
    WriteAt(32, 10, text.fg, text.bg, count);

    LoadChoiceLines(b);
    std::string_view messages[4];
    int n = FaultMessages(FindFaults(b.current(), b.choiceLines), messages);
    for (int i = 0; i < n; ++i) {
      noErrors = false;
      if (Report(ui, messages[i])) aborted = true;
    }
    if (aborted || b.current().nextLink == kLastMark) break;
    NextQuestion(b);
  }

  if (noErrors) {
    WriteAt(22, 13, text.fg, text.bg, "No Errors Detected");
    if (program.waitAfterCleanVerify) {
      WriteCentred(20, 60, 16, frame.fg, frame.bg, " Press any key ");
      WaitKey(ui.toolkit);
    }
  }
  return noErrors;
}

}  // namespace

bool VerifyQuestions(Ui& ui, QuestionBank& b, const ProgramDescription& program) {
  int savedSlot = b.currentSlot;
  int savedNumber = b.currentNumber;
  bool noErrors = CheckQuestions(ui, b, program);
  b.currentSlot = savedSlot;
  b.currentNumber = savedNumber;
  // The work copy must be the current question's again, or a later store
  // would write the last checked question's choices into it.
  LoadChoiceLines(b);
  CursorOn();
  return noErrors;  // an abort comes only after a fault
}

}  // namespace qz
