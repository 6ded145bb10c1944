// The editor screen: frame, labels, the current question and the file name.
#include "bank/bank.h"
#include "editor/editor.h"
#include "platform/dosfs.h"
#include "toolkit/draw.h"
#include "toolkit/widgets.h"
#include "ui/colours.h"
#include "ui/frame.h"
#include "ui/program.h"

namespace qz {

namespace {

// The first of the two rows a choice takes; the row after them, such as 12 after 10 and 11, stays
// free.
constexpr int kChoiceRows[5] = {10, 13, 16, 19, 22};
// Room for the file name before "Answer:" at column 57.
constexpr int kNameWidth = 16;

void WriteText(const ColourScheme& c, int col, int row, std::string_view text) {
  WriteAt(col, row, c.EditorText(), c.EditorBackground(), text);
}

void WriteLabel(const ColourScheme& c, int col, int row, std::string_view text) {
  WriteAt(col, row, c.EditorLabel(), c.EditorBackground(), text);
}

}  // namespace

void DrawEditorScreen(const ColourScheme& c, const ProgramDescription& program) {
  Colour bar = c.Bar();
  int back = c.EditorBackground();
  ClearScreen(bar.fg, bar.bg);
  ClearRect(1, 2, 80, 24, back, back);
  DrawMenuBar(c, program);

  Colour frame = c.EditorFrame();
  DrawFrame(1, 2, 80, 24, FrameStyle::SingleVDoubleH, frame.fg, frame.bg);
  WriteCentred(1, 80, 2, frame.fg, frame.bg, " Edit ");
  DrawEditorSeparator(c);

  WriteLabel(c, 2, 3, "Question 1/1");
  WriteLabel(c, 57, 3, "Answer:");
  WriteLabel(c, 73, 3, "Insert");
  for (int k = 0; k < 5; ++k) {
    // The array has no terminating zero, so its length is passed with it.
    char label[] = {static_cast<char>('A' + k), '.', ' '};
    WriteLabel(c, 2, kChoiceRows[k], std::string_view(label, 3));
  }

  DrawBottomRow(c, program);
}

void DrawEditorSeparator(const ColourScheme& c) {
  Colour frame = c.EditorFrame();
  Text<80> sep;
  // One left junction, 78 dashes and one right junction fill the 80 columns, so the line meets the
  // frame's sides.
  sep.append('\xC3').append(Repeat('\xC4', 78)).append('\xB4');
  WriteAt(1, 9, frame.fg, frame.bg, sep);
}

void BlankEditorAreas(const ColourScheme& c) {
  int back = c.EditorBackground();
  WriteLabel(c, 2, 3, "Question 1/1     ");
  WriteAt(64, 3, c.EditorStatus(), back, "  ");
  ClearRect(2, 4, 79, 8, c.EditorText(), back);
  // Starts at column 5 so that the choice letters in columns 2 to 4 stay.
  ClearRect(5, 10, 79, 23, c.EditorText(), back);
}

// Texts are written at their own length, so the areas are blanked first; otherwise the tail of a
// longer line would stay. LoadChoiceLines refills the bank's choice lines, so edits in them must
// go through StoreChoiceLines before this runs.
void ShowCurrentQuestion(const ColourScheme& c, QuestionBank& b) {
  Text<78> blanks78 = Repeat(' ', 78);
  Text<75> blanks75 = Repeat(' ', 75);
  for (int r = 4; r <= 8; ++r) WriteText(c, 2, r, blanks78);
  WriteText(c, 65, 3, " ");
  for (int row : kChoiceRows) {
    WriteText(c, 5, row, blanks75);
    WriteText(c, 5, row + 1, blanks75);
  }

  const QuestionRecord& q = b.current();
  for (int i = 0; i < 5; ++i) WriteText(c, 2, 4 + i, q.questionLines[i]);
  WriteText(c, 65, 3, q.answer);

  LoadChoiceLines(b);
  for (int k = 1; k <= 5; ++k) {
    WriteText(c, 5, 7 + 3 * k, b.choiceLines[2 * k - 2]);
    WriteText(c, 5, 8 + 3 * k, b.choiceLines[2 * k - 1]);
  }

  Text<40> counter{"Question "};
  counter.append(NumText(b.currentNumber)).append("/").append(NumText(b.questionCount)).append("    ");
  WriteLabel(c, 2, 3, counter);
}

void ShowEditorFileName(const ColourScheme& c, const QuestionBank& b) {
  int fg = c.EditorStatus(), bg = c.EditorBackground();
  Text<kNameWidth> name{ShownName(BaseName(b.fileName))};
  // "NONAME.QZL" has 10 characters and gets 6 blanks, which cover a longer name shown before.
  name.append(Repeat(' ', kNameWidth - static_cast<int>(name.size())));
  WriteAt(40, 3, fg, bg, name);
}

}  // namespace qz
