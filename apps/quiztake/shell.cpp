#include "apps/quiztake/shell.h"

#include "apps/quiztake/attempts.h"
#include "platform/host.h"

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

// Goes into both the compile-time bar and gTakeMenuSettings, which have to agree for menus to open
// under their headings.
constexpr int kMenuGap = 7;

// Longest file name shown after "File: "; the blanks after it reach column 61.
constexpr int kShownNameWidth = 21;

void LoadPick(ProgramState& s) {
  LoadCommand(s);  // shows the file name when it ends
  s.test.kept = KeptResults{};
}

void PrintTestPick(ProgramState& s) { PrintTest(s.bank, s.print, false); }
// The run's attempt goes to the results store as the run ends; a student
// is told only when it could not be stored.
// With ask_name: the student's name, asked between the verification and the
// first question; Esc goes back to the menu.
bool AskName(void* with) {
  TakeState& s = *static_cast<TakeState*>(with);
  SavedScreen screen(s.ui.toolkit, 1, ProgramSlotEnd(s.program));
  s.askedName.clear();
  return PromptText(s.ui.toolkit, 20, 10, 40, "^Enter Your Name", s.askedName.ref()) != key::Esc;
}

void RunTestPick(ProgramState& s) {
  TakeState& take = static_cast<TakeState&>(s);
  s.test.record.reachedFirst = false;
  TestFile file;
  if (take.keepsAttempts) file = TestFileOf(s.bank);
  take.askedName.clear();
  if (s.settings.askName) RunTestCommand(s.testContext(), AskName, &take);
  else RunTestCommand(s.testContext());
  if (!s.test.record.reachedFirst) return;
  s.test.record.reachedFirst = false;
  Student who = take.student();
  if (s.test.kept.available && !s.test.run.aborted) {
    s.test.kept.student = ProgramName(who.name).view();
    s.test.kept.taken = FormatLocalMinute(s.test.record.startedUtc);
  }
  if (!take.keepsAttempts) return;
  DeliverRun(s, AttemptOf(s, file, who, s.test.run.aborted ? AttemptState::Aborted : AttemptState::Finished));
}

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

// The text "No Questions Loaded" starts at column 10, just where ShowTakeLoadedCount writes the
// count over it.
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

Student TakeState::student() const {
  Student who = StudentOf(settings);
  if (!IsBlank(askedName)) who.name = std::string(SystemName(askedName.view()).view());
  return who;
}

void TakeState::programEnds() {
  if (!keepsAttempts || !TestRunActive(test) || !test.record.reachedFirst) return;
  test.record.reachedFirst = false;
  KeepEndedRun(AttemptOf(*this, TestFileOf(bank), student(), AttemptState::Ended));
}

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
  state.dirs.configFolders = ConfigSearchFolders();
  state.keepsAttempts = true;
  // Before the screen is up, so that the first key is not kept waiting.
  StorePendingAtStart(settings);
  TakeStartUp(state);
  M().endingHook = &state;
  if (!file.empty()) LoadStartFile(state, path, false);
  TakeMainLoop(state);
}

}  // namespace qz
