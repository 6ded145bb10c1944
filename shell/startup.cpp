#include "shell/startup.h"

#include "bank/bank.h"
#include "bank/config.h"
#include "platform/dosfs.h"
#include "platform/machine.h"
#include "platform/random.h"
#include "report/output.h"
#include "shell/configcmds.h"
#include "shell/ending.h"
#include "shell/filecmds.h"
#include "toolkit/draw.h"
#include "toolkit/keyboard.h"
#include "ui/boxes.h"
#include "ui/colours.h"
#include "ui/frame.h"

namespace qz {

namespace {

// The fatal-error handler, the banner on standard output and the colour
// defaults for the display.
void BeginStartUp(ProgramState& s) {
  InstallFatalHandler(s);
  WriteBanner();
  ApplyColourDefaults(s.ui.colours, M().monochrome());
}

// The built-in test options and setup, the verified mark off, no kept
// results, an empty current directory text, the bank "NONAME" and unnamed.
void ApplyBuiltInDefaults(ProgramState& s) {
  s.bank.options = DefaultTestOptions();
  ApplySetupDefaults(s.setup);
  s.test.kept = KeptResults{};
  s.bank.verified = false;
  s.dirs.current.clear();
  s.bank.fileName = "NONAME";
  s.bank.unnamed = true;
  ApplyPrintDefaults(s.print, M().today());
}

// On the console, the program not started: what was needed and what was there.
void WriteMemoryMessage(std::size_t available) {
  Text<80> required{"Not enough memory. Required = "};
  required += NumText(kRequiredMemory);
  required += " Bytes";
  Text<80> line{"                   Avaiable = "};
  line += NumText(static_cast<long long>(available));
  line += " Bytes";
  M().consoleLine("");
  M().consoleLine(required);
  M().consoleLine(line);
  M().consoleLine("");
}

// Cursor off and the bank's storage obtained once; too little memory ends the
// program here.  The lock indicators become the idle routine.
void ObtainStorage(ProgramState& s) {
  CursorOff();
  if (!s.bank.slots) {
    StorageCheck storage = AllocateBank(s.bank);
    if (!storage) {
      WriteMemoryMessage(storage.available);
      M().exitProgram(1);
    }
  }
  s.ui.toolkit.idle = [&c = s.ui.colours] { RefreshLockIndicators(c); };
}

// Into the configured data directory, if any; "Invalid Data Directory." when
// it cannot be entered.  The current directory text becomes the full path
// reached, or the configured text when it was not reached.
void EnterDataDirectory(ProgramState& s) {
  if (IsBlank(s.setup.dataDirectory)) return;
  s.dirs.current = s.setup.dataDirectory;
  if (!ChangeDirectory(s.setup.dataDirectory)) {
    ErrorBox(s.ui, 21, 17, "Invalid Data Directory.");
  } else {
    s.dirs.current = CurrentDirectory();  // a relative one would not lead there again
  }
}

}  // namespace

void StartUp(ProgramState& s, CommandTable commands) {
  BeginStartUp(s);
  ApplyBuiltInDefaults(s);
  s.dirs.startup = CurrentDirectory();
  ObtainStorage(s);

  ReadConfig(s);
  M().refuse = [&s] {
    if (s.setup.sound) ShortTone();
  };

  s.drawMainScreen();
  BuildMenu(s, commands);

  EnterDataDirectory(s);

  s.test.random.seedFromTimeOfDay();
  // The new bank made before the panel: the key that dismisses it is
  // answered with drawing alone.
  ClearBank(s.bank);
  NewBank(s.bank);
  NoteFiledBank(s);
  ShowAboutPanel(s.ui);
  s.fillUnderPanel();
  DrawMenuBar(s.ui.colours, s.program);

  s.dirs.mask = "*.*";
  HandColoursToToolkit(s.ui);

  s.blankQuestionArea();
  s.showFileName();
  // The main screen, kept for the slot around Run Test's verification.
  if (s.program.runTestSlot != 0) SaveSlot(s.ui.toolkit, s.program.runTestSlot);
  SetDestination(s.print, s.print.destination);  // the output name is the printer device
}

void BuildMenu(ProgramState& s, CommandTable commands) {
  FillMenu(s.menu.table, commands);
  s.menu.settings.row = 1;
  s.menu.settings.gap = s.program.menuGap;
  MenuColoursFromScheme(s.ui.colours, s.menu.settings);
  s.menu.mainPick = 1;
  s.menu.subPick = 0;
}

void MenuLoop(ProgramState& s, CommandTable commands) {
  for (;;) {
    CursorOff();
    RunMenu(s.ui.toolkit, s.menu.table, s.menu.settings, s.menu.mainPick, s.menu.subPick);
    CursorOn();
    DispatchPick(commands, s.menu.mainPick, s.menu.subPick, s);
  }
}

}  // namespace qz
