/*
 * Edits sound, data directory and page length straight into the program's setup. Each prompt
 * declares its SavedScreen first, so the boxes drawn after it, error boxes included, are gone once
 * the function returns. ChoicePrompt saves no screen itself and relies on its caller for that.
 */
#include "shell/prompts.h"

#include "bank/config.h"
#include "platform/dosfs.h"
#include "shell/filecmds.h"
#include "toolkit/draw.h"
#include "toolkit/widgets.h"
#include "ui/boxes.h"
#include "ui/colours.h"

namespace qz {

bool ChoicePrompt(Ui& ui, int col1, int row1, int col2, int row2, int col, int row, std::string_view caption,
                  std::string_view options, bool on) {
  Colour p = ui.colours.Prompt();
  DrawBox(col1, row1, col2, row2, FrameStyle::Single, p.fg, p.bg);
  // Options count from 1: with `on` false the choice starts at 2, and the result is true only if
  // ChooseOption leaves it at 1.
  int choice = on ? 1 : 2;
  ChooseOption(ui.toolkit, col, row, caption, options, choice);
  return choice == 1;
}

void SoundPrompt(ProgramState& s) {
  SavedScreen screen(s.ui.toolkit, 1, ProgramSlotEnd(s.program));
  s.setup.sound = ChoicePrompt(s.ui, 38, 14, 60, 16, 40, 15, "Sound  ", "_On_ _Off_", s.setup.sound);
}

void DataDirectoryPrompt(ProgramState& s) {
  SavedScreen screen(s.ui.toolkit, 1, ProgramSlotEnd(s.program));
  KeyWord k = PromptText(s.ui.toolkit, 30, 8, 40, "^Default Data Directory", s.setup.dataDirectory.ref());
  if (k != key::Esc && !IsBlank(s.setup.dataDirectory)) {
    s.setup.dataDirectory = ExpandHome(s.setup.dataDirectory);
    // EnterDirectory overwrites its argument with the full path reached, so it gets this copy and
    // the setup keeps the entered path.
    s.dirs.current = s.setup.dataDirectory;
    EnterDirectory(s.ui, s.dirs.current);
  }
}

void FormLengthPrompt(ProgramState& s) {
  SavedScreen screen(s.ui.toolkit, 1, ProgramSlotEnd(s.program));
  // PromptNumber edits a long, so the int setting goes through a copy, written back whichever key
  // ended the prompt.
  long v = s.setup.formLength;
  PromptNumber(s.ui.toolkit, 35, 9, 5, "^Enter Page length in lines", v, kMinFormLength, kMaxFormLength);
  s.setup.formLength = static_cast<int>(v);
}

}  // namespace qz
