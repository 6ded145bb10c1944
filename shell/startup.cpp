#include "shell/startup.h"

#include "bank/bank.h"
#include "bank/config.h"
#include "platform/dosfs.h"
#include "platform/machine.h"
#include "report/output.h"
#include "shell/ending.h"
#include "toolkit/draw.h"
#include "toolkit/keyboard.h"
#include "ui/boxes.h"
#include "ui/colours.h"
#include "ui/frame.h"

namespace qz {

void BeginStartUp(ProgramState& s) {
  InstallFatalHandler(s);
  WriteBanner();
  ApplyColourDefaults(s.ui.colours, M().monochrome());
}

void ApplyBuiltInDefaults(ProgramState& s) {
  s.bank.options = DefaultTestOptions();
  ApplySetupDefaults(s.setup);
  s.bank.verified = false;
  s.dirs.current.clear();
  s.bank.fileName = "NONAME";
  s.bank.unnamed = true;
  ApplyPrintDefaults(s.print, M().today());
}

namespace {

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

}  // namespace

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

void EnterDataDirectory(ProgramState& s) {
  if (IsBlank(s.setup.dataDirectory)) return;
  s.dirs.current = s.setup.dataDirectory;
  if (!ChangeDirectory(s.setup.dataDirectory)) {
    TakeFileError();
    ErrorBox(s.ui, 21, 17, "Invalid Data Directory.");
  } else {
    s.dirs.current = CurrentDirectory();  // a relative one would not lead there again
    TakeFileError();
  }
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
