/*
 * Draws the setup prompts over a saved screen and stores each answer straight into gSetup; nothing
 * here writes the configuration file.
 */
#include "shell/prompts.h"

#include "bank/config.h"
#include "platform/dosfs.h"
#include "shell/filecmds.h"
#include "toolkit/draw.h"
#include "toolkit/widgets.h"
#include "ui/boxes.h"
#include "ui/colours.h"
#include "ui/program.h"

namespace qz {

bool ChoicePrompt(int col1, int row1, int col2, int row2, int col, int row, std::string_view caption,
                  std::string_view options, bool on) {
  Colour p = gColours.Prompt();
  DrawBox(col1, row1, col2, row2, FrameStyle::Single, p.fg, p.bg);
  // Options count from 1, so with "_On_ _Off_" a true flag starts on 1, On, and a false one on 2.
  int choice = on ? 1 : 2;
  ChooseOption(col, row, caption, options, choice);
  return choice == 1;
}

void SoundPrompt() {
  SavedScreen screen(1, ProgramSlotEnd());
  gSetup.sound = ChoicePrompt(38, 14, 60, 16, 40, 15, "Sound  ", "_On_ _Off_", gSetup.sound);
}

void DataDirectoryPrompt() {
  SavedScreen screen(1, ProgramSlotEnd());
  KeyWord k = PromptText(30, 8, 40, "^Default Data Directory", gSetup.dataDirectory.ref());
  if (k != key::Esc && !IsBlank(gSetup.dataDirectory)) {
    gSetup.dataDirectory = ExpandHome(gSetup.dataDirectory);
    // EnterDirectory replaces its argument with the full path reached, so it gets the current
    // directory text and the setup keeps the entered one, with only the home folder expanded.
    gCurrentDirectory = gSetup.dataDirectory;
    EnterDirectory(gCurrentDirectory);
  }
}

void FormLengthPrompt() {
  SavedScreen screen(1, ProgramSlotEnd());
  long v = gSetup.formLength;
  PromptNumber(35, 9, 5, "^Enter Page length in lines", v, kMinFormLength, kMaxFormLength);
  gSetup.formLength = static_cast<int>(v);
}

}  // namespace qz
