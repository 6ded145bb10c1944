#include "shell/startup.h"

#include "bank/bank.h"
#include "bank/config.h"
#include "platform/dosfs.h"
#include "platform/machine.h"
#include "report/output.h"
#include "toolkit/draw.h"
#include "toolkit/keyboard.h"
#include "ui/boxes.h"
#include "ui/colours.h"
#include "ui/frame.h"

namespace qz {

void BeginStartUp(const ProgramDescription& program) {
  gProgram = program;
  InstallFatalHandler();
  WriteBanner();
  ApplyColourDefaults(M().monochrome());
}

void ApplyBuiltInDefaults() {
  gBank.options = DefaultTestOptions();
  ApplySetupDefaults();
  gBank.verified = false;
  gCurrentDirectory.clear();
  gBank.fileName = "NONAME";
  gBank.unnamed = true;
  ApplyPrintDefaults(gPrint, M().today());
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

void ObtainStorage() {
  CursorOff();
  if (!gBank.slots) {
    StorageCheck storage = AllocateBank(gBank);
    if (!storage) {
      WriteMemoryMessage(storage.available);
      M().exitProgram(1);
    }
  }
  SetIdleRoutine(RefreshLockIndicators);
}

void EnterDataDirectory() {
  if (IsBlank(gSetup.dataDirectory)) return;
  gCurrentDirectory = gSetup.dataDirectory;
  if (!ChangeDirectory(gSetup.dataDirectory)) {
    TakeFileError();
    ErrorBox(21, 17, "Invalid Data Directory.");
  } else {
    gCurrentDirectory = CurrentDirectory();  // a relative one would not lead there again
    TakeFileError();
  }
}

void MenuLoop(const MenuTable& table, const MenuSettings& settings, int& mainPick, int& subPick,
              void (*dispatch)(int mainPick, int subPick)) {
  for (;;) {
    CursorOff();
    RunMenu(table, settings, mainPick, subPick);
    CursorOn();
    dispatch(mainPick, subPick);
  }
}

}  // namespace qz
