// Random question order and random choice order for a test run.  Neither
// changes the bank for good: the order lives in the run, and the run puts a
// question's choice entries back after the question.
#include "platform/random.h"
#include "platform/machine.h"
#include "testrun/testrun.h"
#include "toolkit/draw.h"
#include "ui/colours.h"
#include "ui/ui.h"

namespace qz {

void ShuffleQuestionOrder(Ui& ui, RandomSource& random, const QuestionBank& b, int order[kMaxQuestions + 1]) {
  SavedScreen screen(ui.toolkit, 3, SlotEnd::kReleased);
  Colour frame = ui.colours.MessageFrame();
  Colour text = ui.colours.MessageText();
  Colour keyc = ui.colours.MessageKey();
  DrawBox(43, 18, 72, 20, FrameStyle::Double, frame.fg, frame.bg);
  WriteAt(45, 19, text.fg, text.bg, "Randomizing... ");
  WriteAt(60, 19, keyc.fg, keyc.bg, "Please Wait");
  M().present();  // shown before the work, not only drawn
  random.seedFromTimeOfDay();
  FillQuestionOrder(random, order, b.slots, b.questionCount);
}

}  // namespace qz
