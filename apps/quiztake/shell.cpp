#include "apps/quiztake/shell.h"

#include "bank/bank.h"
#include "bank/config.h"
#include "platform/dosfs.h"
#include "platform/machine.h"
#include "platform/random.h"
#include "report/reports.h"
#include "shell/configcmds.h"
#include "shell/dispatch.h"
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

void LoadPick() {
  LoadCommand();  // shows the file name when it ends
  ClearKeptResults();
}

void PrintTestPick() { PrintTest(gBank, gPrint, false); }

constexpr PickCommand kTakePicks[] = {
    {1, 1, LoadPick},
    {1, 2, DirectoryCommand},
    {1, 3, ChangeDirCommand},
    {1, 4, ExitToDos},
    {2, 0, RunTestCommand},
    {3, 1, PrintTestPick},
    {3, 2, [] { PrintHints(gBank, gPrint); }},
    {3, 3, [] { PrintAnswerSheet(gBank, gPrint); }},
    {3, 4, [] { PrintResults(gKept, gBank, gPrint); }},
    {4, 1, SoundPrompt},
    {4, 2, DataDirectoryPrompt},
    {4, 3, FormLengthPrompt},
    {4, 4, [] { FormFeedPick(gPrint); }},
    {4, 5, [] { PrinterOutputPick(gPrint); }},
};

}  // namespace

void BuildTakeMenu() {
  FillMenu(gTakeMenu, kMenuTexts);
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

ProgramDescription TakeProgram() {
  ProgramDescription d;
  d.menuBar = &kTakeMenuBar;
  d.bottomRow = &kTakeStatusBar;
  d.fillBackground = FillTakeBackground;
  d.releaseSlots = true;
  d.verifySlot = 2;
  d.runTestSlot = 6;
  d.confirmLoad = false;
  d.waitAfterCleanVerify = false;
  d.keepResults = true;
  d.testHelp = &kTakeTestHelp;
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

void TakeDispatch(int mainPick, int subPick) { DispatchPick(kTakePicks, mainPick, subPick); }

void TakeMainLoop() { MenuLoop(gTakeMenu, gTakeMenuSettings, gMainPick, gSubPick, TakeDispatch); }

void RunQuiztake(std::string_view file) {
  // A relative name is taken from where the command was typed, before the
  // data directory is entered.
  Text<kPathMax> path;
  if (!file.empty()) path = StartFilePath(CurrentDirectory(), file);
  TakeStartUp();
  if (!file.empty()) LoadStartFile(path, false);
  TakeMainLoop();
}

}  // namespace qz
