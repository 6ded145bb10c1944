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

constexpr int kChoiceRows[5] = {10, 13, 16, 19, 22};
// Room for the file name before "Answer:" at column 57.
constexpr int kNameWidth = 16;

void WriteText(int col, int row, std::string_view text) {
  WriteAt(col, row, gColours.EditorText(), gColours.EditorBackground(), text);
}

void WriteLabel(int col, int row, std::string_view text) {
  WriteAt(col, row, gColours.EditorLabel(), gColours.EditorBackground(), text);
}

}  // namespace

void DrawEditorScreen(const ProgramDescription& program) {
  Colour bar = gColours.Bar();
  int back = gColours.EditorBackground();
  ClearScreen(bar.fg, bar.bg);
  ClearRect(1, 2, 80, 24, back, back);
  DrawMenuBar(program);

  Colour frame = gColours.EditorFrame();
  DrawFrame(1, 2, 80, 24, FrameStyle::SingleVDoubleH, frame.fg, frame.bg);
  WriteCentred(1, 80, 2, frame.fg, frame.bg, " Edit ");
  DrawEditorSeparator();

  WriteLabel(2, 3, "Question 1/1");
  WriteLabel(57, 3, "Answer:");
  WriteLabel(73, 3, "Insert");
  for (int k = 0; k < 5; ++k) {
    char label[] = {static_cast<char>('A' + k), '.', ' '};
    WriteLabel(2, kChoiceRows[k], std::string_view(label, 3));
  }

  DrawBottomRow(program);
}

void DrawEditorSeparator() {
  Colour frame = gColours.EditorFrame();
  Text<80> sep;
  sep.append('\xC3').append(Repeat('\xC4', 78)).append('\xB4');
  WriteAt(1, 9, frame.fg, frame.bg, sep);
}

void BlankEditorAreas() {
  int back = gColours.EditorBackground();
  WriteLabel(2, 3, "Question 1/1     ");
  WriteAt(64, 3, gColours.EditorStatus(), back, "  ");
  ClearRect(2, 4, 79, 8, gColours.EditorText(), back);
  ClearRect(5, 10, 79, 23, gColours.EditorText(), back);
}

void ShowCurrentQuestion(QuestionBank& b) {
  Text<78> blanks78 = Repeat(' ', 78);
  Text<75> blanks75 = Repeat(' ', 75);
  for (int r = 4; r <= 8; ++r) WriteText(2, r, blanks78);
  WriteText(65, 3, " ");
  for (int row : kChoiceRows) {
    WriteText(5, row, blanks75);
    WriteText(5, row + 1, blanks75);
  }

  const QuestionRecord& q = b.current();
  for (int i = 0; i < 5; ++i) WriteText(2, 4 + i, q.questionLines[i]);
  WriteText(65, 3, q.answer);

  LoadChoiceLines(b);
  for (int k = 1; k <= 5; ++k) {
    WriteText(5, 7 + 3 * k, b.choiceLines[2 * k - 2]);
    WriteText(5, 8 + 3 * k, b.choiceLines[2 * k - 1]);
  }

  Text<40> counter{"Question "};
  counter.append(NumText(b.currentNumber)).append("/").append(NumText(b.questionCount)).append("    ");
  WriteLabel(2, 3, counter);
}

void ShowEditorFileName(const QuestionBank& b) {
  int fg = gColours.EditorStatus(), bg = gColours.EditorBackground();
  Text<kNameWidth> name{ShownName(BaseName(b.fileName))};
  name.append(Repeat(' ', kNameWidth - static_cast<int>(name.size())));
  WriteAt(40, 3, fg, bg, name);
}

}  // namespace qz
