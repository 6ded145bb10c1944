// The tally of a run, its percentage and the results window; quiztake keeps
// the last completed run's results for printing.
#include "testrun/testrun.h"
#include "toolkit/draw.h"
#include "toolkit/keyboard.h"
#include "ui/colours.h"
#include "ui/program.h"
#include "ui/ui.h"

namespace qz {

// Called by the run after its last question when it was not aborted.
void ShowResults(const TestContext& c) {
  TestTally& t = c.state.tally;
  t.percentage = t.answered > 0 ? static_cast<double>(t.correct) / t.answered * 100 : 0;

  Colour frame = c.ui.colours.WindowFrame();
  Colour text = c.ui.colours.WindowText();
  DrawBox(20, 8, 60, 18, FrameStyle::Double, frame.fg, frame.bg);
  ClearRect(21, 9, 59, 17, text.fg, text.bg);
  WriteCentred(20, 60, 9, frame.fg, frame.bg, "Test Results");

  Text<16> pct = PercentText(t.percentage);
  struct Line {
    int row;
    std::string_view label;
    Text<16> value;
  };
  const Line lines[] = {
      {11, "Questions Correct: ", NumText(t.correct)},
      {12, "  Questions Wrong: ", NumText(t.wrong)},
      {13, " Questions Passed: ", NumText(t.passed)},
      {15, "  Total Questions: ", NumText(t.answered)},
      {16, "       Percentage: ", pct},
  };
  for (const Line& l : lines) {
    Text<40> s = l.label;
    s += l.value;
    if (l.row == 16) s += "%";
    WriteAt(23, l.row, text.fg, text.bg, s);
  }

  if (c.program.keepResults) {
    KeptResults& k = c.state.kept;
    k.available = true;
    k.correct = lines[0].value;
    k.wrong = lines[1].value;
    k.passed = lines[2].value;
    k.answered = lines[3].value;
    k.percentage = pct;
  }
  WaitKey(c.ui.toolkit);
}

}  // namespace qz
