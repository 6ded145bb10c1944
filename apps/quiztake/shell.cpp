#include "apps/quiztake/shell.h"

#include "bank/bank.h"
#include "bank/config.h"
#include "platform/dosfs.h"
#include "platform/machine.h"
#include "report/reports.h"
#include "shell/commands.h"
#include "shell/configcmds.h"
#include "shell/ending.h"
#include "shell/filecmds.h"
#include "shell/prompts.h"
#include "shell/startfile.h"
#include "shell/startup.h"
#include "testrun/testrun.h"
#include "toolkit/draw.h"
#include "toolkit/keyboard.h"
#include "ui/colours.h"
#include "ui/frame.h"
#include "ui/program.h"

namespace qz {

namespace {

constexpr int kMenuGap = 7;

// Longest file name shown after "File: "; the blanks after it reach column 61.
constexpr int kShownNameWidth = 21;

void LoadPick(ProgramState& s) {
  LoadCommand(s);  // shows the file name when it ends
  s.test.kept = KeptResults{};
}

void PrintTestPick(ProgramState& s) { PrintTest(s.bank, s.print, false); }
void RunTestPick(ProgramState& s) { RunTestCommand(s.testContext()); }

// Each menu line in menu order with its command; a main pick with a
// pull-down gives the width of its lines.
constexpr Command kEntries[] = {
    {.text = "\\File", .width = 12},
    {"Load", LoadPick},
    {"Directory", DirectoryCommand},
    {"Change dir", ChangeDirCommand},
    {"Quit", QuitCommand},
    {"\\Run Test", RunTestPick},
    {.text = "\\Printing", .width = 19},
    {"Test", PrintTestPick},
    {"Hints", [](ProgramState& s) { PrintHints(s.bank, s.print); }},
    {"Answer Sheet", [](ProgramState& s) { PrintAnswerSheet(s.bank, s.print); }},
    {"Results", [](ProgramState& s) { PrintResults(s.test.kept, s.bank, s.print); }},
    {.text = "\\Setup", .width = 17},
    {"Sound", SoundPrompt},
    {"Data directory", DataDirectoryPrompt},
    {"Form length", FormLengthPrompt},
    {"Form Feed", [](ProgramState& s) { FormFeedPick(s.print); }},
    {"Printer Output", [](ProgramState& s) { PrinterOutputPick(s.print); }},
};
constexpr auto kCommands = Placed(kEntries);
constexpr BarChars kMenuBarChars = MenuBarOf(kCommands, kMenuGap);
constexpr BarText kMenuBar = kMenuBarChars.bar();

// rows 2 to 24 in the light shade.
void FillBackground(const ColourScheme& c) {
  Text<80> shade = Repeat(static_cast<char>(176), kCols);
  for (int r = 2; r <= 24; ++r) WriteAt(1, r, c.EditorText(), c.EditorBackground(), shade);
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

void TakeState::drawMainScreen() {
  const ColourScheme& c = ui.colours;
  Colour bar = c.Bar();
  ClearScreen(bar.fg, bar.bg);
  FillBackground(c);
  DrawMenuBar(c, program);
  DrawBottomRow(c, program);
}

void TakeState::showFileName() {
  Colour bar = ui.colours.Bar();
  WriteAt(35, 25, ui.colours.BarKey(), bar.bg, "File: ");
  Text<255> name = ShownName(BaseName(bank.fileName));
  Text<kShownNameWidth> field{name};
  field.append(Repeat(' ', kShownNameWidth - static_cast<int>(field.size())));
  WriteAt(41, 25, bar.fg, bar.bg, field);
}

void TakeState::showLoadedCount() {
  Colour bar = ui.colours.Bar();
  Text<40> t{NumText(bank.questionCount)};
  t.append(" Question(s) Loaded   ");
  WriteAt(10, 25, bar.fg, bar.bg, t);
}

ProgramDescription TakeProgram() {
  ProgramDescription d;
  d.menuBar = &kMenuBar;
  d.bottomRow = &kStatusBar;
  d.menuGap = kMenuGap;
  d.releaseSlots = true;
  d.verifySlot = 2;
  d.runTestSlot = 6;
  d.confirmLoad = false;
  d.waitAfterCleanVerify = false;
  d.keepResults = true;
  d.testHelp = &kTestHelp;
  return d;
}

void TakeState::fillUnderPanel() { FillBackground(ui.colours); }

void TakeStartUp(ProgramState& s) { StartUp(s, TakeCommands()); }

CommandTable TakeCommands() { return kCommands; }

void TakeDispatch(ProgramState& s, int mainPick, int subPick) { DispatchPick(TakeCommands(), mainPick, subPick, s); }

void TakeMainLoop(ProgramState& s) { MenuLoop(s, TakeCommands()); }

void RunQuiztake(std::string_view file, const Settings& settings) {
  // A relative name is taken from where the command was typed, before the
  // data directory is entered.
  Text<kPathMax> path;
  if (!file.empty()) path = StartFilePath(CurrentDirectory(), file);
  TakeState state;  // for the whole run, which ends only through the exit
  state.settings = settings;
  state.ui.toolkit.screenReader = settings.screenReader;
  TakeStartUp(state);
  if (!file.empty()) LoadStartFile(state, path, false);
  TakeMainLoop(state);
}

}  // namespace qz
