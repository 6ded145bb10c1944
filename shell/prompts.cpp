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

namespace {

void Begin() { SaveSlot(1); }

void End() { EndSlot(1); }

}  // namespace

bool ChoicePrompt(int col1, int row1, int col2, int row2, int col, int row, std::string_view caption,
                  std::string_view options, bool on) {
  Colour p = gColours.Prompt();
  DrawBox(col1, row1, col2, row2, FrameStyle::Single, p.fg, p.bg);
  int choice = on ? 1 : 2;
  ChooseOption(col, row, caption, options, choice);
  return choice == 1;
}

void SoundPrompt() {
  Begin();
  gSetup.sound = ChoicePrompt(38, 14, 60, 16, 40, 15, "Sound  ", "_On_ _Off_", gSetup.sound);
  End();
}

void DataDirectoryPrompt() {
  Begin();
  KeyWord k = PromptText(30, 8, 40, "^Default Data Directory", gSetup.dataDirectory.ref());
  if (k != key::Esc && !IsBlank(gSetup.dataDirectory)) {
    gSetup.dataDirectory = ExpandHome(gSetup.dataDirectory);
    gCurrentDirectory = gSetup.dataDirectory;
    EnterDirectory(gCurrentDirectory);
  }
  End();
}

void FormLengthPrompt() {
  Begin();
  long v = gSetup.formLength;
  PromptNumber(35, 9, 5, "^Enter Page length in lines", v, kMinFormLength, kMaxFormLength);
  gSetup.formLength = static_cast<int>(v);
  End();
}

}  // namespace qz
