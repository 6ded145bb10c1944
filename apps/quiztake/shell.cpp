#include "apps/quiztake/shell.h"

#include "bank/bank.h"
#include "bank/config.h"
#include "platform/dosfs.h"
#include "platform/machine.h"
#include "platform/random.h"
#include "report/reports.h"
#include "shell/commands.h"
#include "shell/configcmds.h"
#include "shell/filecmds.h"
#include "shell/prompts.h"
#include "shell/startfile.h"
#include "shell/startup.h"
#include "testrun/testrun.h"
#include "toolkit/draw.h"
#include "toolkit/keyboard.h"
#include "ui/boxes.h"
#include "ui/colours.h"
#include "ui/frame.h"
#include "ui/program.h"

namespace qz {

constinit MenuTable gTakeMenu;
constinit MenuSettings gTakeMenuSettings;
int gMainPick = 1, gSubPick = 0;

namespace {

constexpr int kMenuGap = 7;

// Longest file name shown after "File: "; the blanks after it reach column 61.
constexpr int kShownNameWidth = 21;

void SetMenuColours() {
  gTakeMenuSettings.row = 1;
  gTakeMenuSettings.gap = kMenuGap;
  MenuColoursFromScheme(gTakeMenuSettings);
}

void LoadPick() {
  LoadCommand();  // shows the file name when it ends
  ClearKeptResults();
}

void PrintTestPick() { PrintTest(gBank, gPrint, false); }

// Each menu line in menu order with its command; a main pick with a
// pull-down gives the width of its lines.
constexpr Command kEntries[] = {
    {.text = "\\File", .width = 12},
    {"Load", LoadPick},
    {"Directory", DirectoryCommand},
    {"Change dir", ChangeDirCommand},
    {"Quit", QuitCommand},
    {"\\Run Test", RunTestCommand},
    {.text = "\\Printing", .width = 19},
    {"Test", PrintTestPick},
    {"Hints", [] { PrintHints(gBank, gPrint); }},
    {"Answer Sheet", [] { PrintAnswerSheet(gBank, gPrint); }},
    {"Results", [] { PrintResults(gKept, gBank, gPrint); }},
    {.text = "\\Setup", .width = 17},
    {"Sound", SoundPrompt},
    {"Data directory", DataDirectoryPrompt},
    {"Form length", FormLengthPrompt},
    {"Form Feed", [] { FormFeedPick(gPrint); }},
    {"Printer Output", [] { PrinterOutputPick(gPrint); }},
};
constexpr auto kCommands = Placed(kEntries);
constexpr BarChars kMenuBarChars = MenuBarOf(kCommands, kMenuGap);
constexpr BarText kMenuBar = kMenuBarChars.bar();

// rows 2 to 24 in the light shade.
void FillBackground() {
  Text<80> shade = Repeat(static_cast<char>(176), kCols);
  for (int r = 2; r <= 24; ++r) WriteAt(1, r, gColours.EditorText(), gColours.EditorBackground(), shade);
}

constexpr BarText kStatusBar = BarWithKeys(" Status: No Questions Loaded ", {"Status"});

// quiztake does not print the question (it would carry its answer), so its
// text says nothing of F7.
constexpr TestHelpLines kTestHelp = {
    "Press  F5 for  the hint for the  question,  if",
    "hints are avaiable. Use F8 to pass the current",
    "question.  F10 Aborts the test and returns you",
    "to the main screen.",
};

}  // namespace

void BuildTakeMenu() {
  FillMenu(gTakeMenu, TakeCommands());
  SetMenuColours();
}

void DrawTakeMainScreen() {
  Colour bar = gColours.Bar();
  ClearScreen(bar.fg, bar.bg);
  FillBackground();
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

ProgramDescription TakeProgram() {
  ProgramDescription d;
  d.menuBar = &kMenuBar;
  d.bottomRow = &kStatusBar;
  d.fillBackground = FillBackground;
  d.releaseSlots = true;
  d.verifySlot = 2;
  d.runTestSlot = 6;
  d.confirmLoad = false;
  d.waitAfterCleanVerify = false;
  d.keepResults = true;
  d.testHelp = &kTestHelp;
  d.showFileName = ShowTakeFileName;
  d.showLoadedCount = ShowTakeLoadedCount;
  d.releaseStorage = [] { ReleaseBank(gBank); };
  return d;
}

void TakeStartUp() {
  BeginStartUp(TakeProgram());
  ApplyBuiltInDefaults();
  ClearKeptResults();
  ObtainStorage();

  ReadConfig();

  DrawTakeMainScreen();
  BuildTakeMenu();

  gStartupDirectory = CurrentDirectory();
  EnterDataDirectory();

  SeedRandom();
  ShowAboutPanel();
  DrawMenuBar();

  gDirectoryMask = "*.*";
  HandColoursToToolkit();

  NewBank(gBank);
  ShowFileName();
  SaveSlot(6);
  SetDestination(gPrint, gPrint.destination);  // the output name is the printer device
  gMainPick = 1;
  gSubPick = 0;
}

CommandTable TakeCommands() { return kCommands; }

void TakeDispatch(int mainPick, int subPick) { DispatchPick(TakeCommands(), mainPick, subPick); }

void TakeMainLoop() { MenuLoop(gTakeMenu, gTakeMenuSettings, gMainPick, gSubPick, TakeDispatch); }

// No setting is read by the start-up or the menus yet.
void RunQuiztake(std::string_view file, const Settings& /*settings*/) {
  // A relative name is taken from where the command was typed, before the
  // data directory is entered.
  Text<kPathMax> path;
  if (!file.empty()) path = StartFilePath(CurrentDirectory(), file);
  TakeStartUp();
  if (!file.empty()) LoadStartFile(path, false);
  TakeMainLoop();
}

}  // namespace qz
