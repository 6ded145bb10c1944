#include "apps/quiztake/shell.h"

#include "bank/bank.h"
#include "bank/config.h"
#include "bank/filecmds.h"
#include "platform/dosfs.h"
#include "platform/machine.h"
#include "platform/random.h"
#include "report/reports.h"
#include "shell/prompts.h"
#include "testrun/testrun.h"
#include "toolkit/draw.h"
#include "toolkit/keyboard.h"
#include "ui/boxes.h"
#include "ui/colours.h"
#include "ui/frame.h"
#include "ui/program.h"

namespace qz {

MenuTable gTakeMenu;
MenuSettings gTakeMenuSettings;
int gMainPick = 1, gSubPick = 0;

namespace {

constexpr std::string_view kMenuTexts[] = {
    "\\File",
    "Load        ",
    "Directory   ",
    "Change dir  ",
    "Quit        ",
    "\\Run Test",
    "\\Printing",
    "Test               ",
    "Hints              ",
    "Answer Sheet       ",
    "Results            ",
    "\\Setup",
    "Sound            ",
    "Data directory   ",
    "Form length      ",
    "Form Feed        ",
    "Printer Output   ",
    "\\\\",
};

// Longest file name shown after "File: "; the blanks after it reach column 61.
constexpr int kShownNameWidth = 21;

void SetMenuColours() {
  gTakeMenuSettings.row = 1;
  gTakeMenuSettings.gap = 7;
  MenuColoursFromScheme(gTakeMenuSettings);
}

}  // namespace

void BuildTakeMenu() {
  for (auto& t : gTakeMenu) t.clear();
  int i = 0;
  for (std::string_view s : kMenuTexts) gTakeMenu[i++] = s;
  SetMenuColours();
}

void DrawTakeMainScreen() {
  Colour bar = gColours.Bar();
  ClearScreen(bar.fg, bar.bg);
  FillTakeBackground();
  DrawMenuBar();
  DrawBottomRow();
}

void ShowTakeFileName() {
  Colour bar = gColours.Bar();
  WriteAt(35, 25, gColours.BarKey(), bar.bg, "File: ");
  Text<255> name = ShownName(BaseName(gBank.fileName));
  Text<kShownNameWidth> field{name};
  field.append(Repeat(' ', kShownNameWidth - static_cast<int>(field.size())));
  WriteAt(41, 25, bar.fg, bar.bg, field);
}

void ShowTakeLoadedCount() {
  Colour bar = gColours.Bar();
  Text<40> t{NumText(gBank.questionCount)};
  t.append(" Question(s) Loaded   ");
  WriteAt(10, 25, bar.fg, bar.bg, t);
}

void TakeStartUp() {
  gProgram = Program::Take;
  gHooks.showFileName = ShowTakeFileName;
  gHooks.showLoadedCount = ShowTakeLoadedCount;
  gHooks.releaseStorage = ReleaseBank;
  InstallFatalHandler();
  WriteBanner();
  ApplyColourDefaults(M().monochrome());

  gBank.options = DefaultTestOptions();
  ApplySetupDefaults();
  gBank.verified = false;
  ClearKeptResults();
  gCurrentDirectory.clear();
  gBank.fileName = "NONAME";
  gBank.unnamed = true;
  ApplyPrintDefaults(M().today());

  CursorOff();
  if (!gBank.slots && !AllocateBank()) M().exitProgram(1);
  SetIdleRoutine(RefreshLockIndicators);

  ReadConfig();

  DrawTakeMainScreen();
  BuildTakeMenu();

  gStartupDirectory = CurrentDirectory();
  if (!IsBlank(gSetup.dataDirectory)) {
    if (!ChangeDirectory(gSetup.dataDirectory)) {
      TakeFileError();
      ErrorBox(21, 17, "Invalid Data Directory.");
    }
    gCurrentDirectory = gSetup.dataDirectory;
  }

  SeedRandom();
  ShowAboutPanel();
  DrawMenuBar();

  gDirectoryMask = "*.*";
  HandColoursToToolkit();

  NewBank();
  ShowFileName();
  SaveSlot(6);
  SetDestination(gPrint.destination);  // the output name is the printer device
  gMainPick = 1;
  gSubPick = 0;
}

void TakeDispatch(int mainPick, int subPick) {
  switch (mainPick * 10 + subPick) {
    case 11:
      LoadCommand();  // shows the file name when it ends
      ClearKeptResults();
      break;
    case 12: DirectoryCommand(); break;
    case 13: ChangeDirCommand(); break;
    case 14: ExitToDos(); break;
    case 31: PrintTest(false); break;
    case 32: PrintHints(); break;
    case 33: PrintAnswerSheet(); break;
    case 34: PrintResults(); break;
    case 41: SoundPrompt(); break;
    case 42: DataDirectoryPrompt(); break;
    case 43: FormLengthPrompt(); break;
    case 44: FormFeedPick(); break;
    case 45: PrinterOutputPick(); break;
    default:
      if (mainPick == 2) RunTestCommand();
      break;
  }
}

void TakeMainLoop() {
  for (;;) {
    CursorOff();
    RunMenu(gTakeMenu, gTakeMenuSettings, gMainPick, gSubPick);
    CursorOn();
    TakeDispatch(gMainPick, gSubPick);
  }
}

void RunQuiztake() {
  TakeStartUp();
  TakeMainLoop();
}

}  // namespace qz
