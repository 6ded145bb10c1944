#include "shell/ending.h"

#include <cstdlib>

#include "platform/dosfs.h"
#include "platform/machine.h"
#include "toolkit/draw.h"
#include "ui/boxes.h"
#include "ui/colours.h"
#include "ui/frame.h"

namespace qz {

namespace {

void OnTerminate(void* program) {
  ProgramState& s = *static_cast<ProgramState*>(program);
  if (s.ending.exiting) std::abort();
  FatalError(s, kFatalTerminate);
}

}  // namespace

ProgramState::ProgramState(const ProgramDescription& d) : program(d) {
  // The editor's tone for a refused key, wherever text is typed.
  ui.toolkit.unplacedTone = [this] {
    if (setup.sound) ShortTone();
  };
}

ProgramState::~ProgramState() {
  ClearTerminate(this);
  ReleaseBank(bank);
}

void QuitCommand(ProgramState& s) {
  UnsavedWork w = UnsavedWork::kNone;
  {
    SavedScreen screen(s.ui.toolkit, 1, ProgramSlotEnd(s.program));
    // Unsaved work is asked about first; an answer to that ends the program
    // without the second question.
    w = s.askToSaveChanges();
    if (w == UnsavedWork::kSavedOrDropped || (w == UnsavedWork::kNone && QuestionBox(s.ui, 34, 17, "Exit to DOS")))
      ShutDown(s, 0);
  }
  if (w == UnsavedWork::kKept) s.showFileName();
}

void ShutDown(ProgramState& s, int code) {
  FileError error;
  if (!s.dirs.startup.empty() && !ChangeDirectory(s.dirs.startup, &error)) FileErrorBox(s.ui, error);

  ClearScreen(7, 0);
  GotoXY(1, 1);
  M().leaveScreen();

  M().consoleLine(BannerText());
  M().consoleLine("");

  ReleaseBank(s.bank);
  ReleaseSlot(s.ui.toolkit, 1);
  M().silence();
  s.ending.fatalActive = false;
  s.ending.exiting = true;
  M().exitProgram(code);
  std::abort();  // exitProgram does not return
}

void InstallFatalHandler(ProgramState& s) {
  s.ending = Ending{};
  SetTerminate(&s, OnTerminate);
  M().quitRequest = [&s] { ShutDown(s, 0); };
}

void FatalError(ProgramState& s, int number) {
  // A fatal error is a failure: the exit code is never 0.
  int code = number >= 1 && number <= 255 ? number : 1;
  if (s.ending.fatalActive) M().exitProgram(code);
  s.ending.fatalActive = true;
  // Unsaved work is kept before anything waits for a key.
  M().runEndingHook();
  // An error before the colours are set must still be readable.
  Colour t = s.ui.colours.MessageText();
  if ((t.fg & 0x0F) == (t.bg & 0x07)) ApplyColourDefaults(s.ui.colours, M().monochrome());
  Text<40> message{"Fatal System Error ("};
  message.append(NumText(number)).append(").");
  ErrorBox(s.ui, 21, 17, message);
  ShutDown(s, code);
}

void FatalCheck(ProgramState& s, bool ok, int number) {
  if (!ok) FatalError(s, number);
}

}  // namespace qz
