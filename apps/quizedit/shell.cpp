#include "apps/quizedit/shell.h"

#include "apps/quizedit/recovery.h"
#include "bank/bank.h"
#include "bank/config.h"
#include "bank/qfile.h"
#include "editor/editor.h"
#include "platform/dosfs.h"
#include "platform/machine.h"
#include "platform/random.h"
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
#include "ui/boxes.h"
#include "ui/colour_setup.h"
#include "ui/colours.h"
#include "ui/frame.h"
#include "ui/program.h"

namespace qz {

namespace {

// A number option kept in the bank's options, in its prompt box.
void NumberPrompt(Toolkit& tk, int col, int row, std::string_view caption, int& setting, long max) {
  SavedScreen screen(tk, 1, SlotEnd::kKept);
  long v = setting;
  PromptNumber(tk, col, row, 5, caption, v, 0, max);
  setting = static_cast<int>(v);
}

void YesNoPrompt(Ui& ui, int col1, int row1, int col2, int row2, std::string_view caption, bool& setting) {
  SavedScreen screen(ui.toolkit, 1, SlotEnd::kKept);
  setting = ChoicePrompt(ui, col1, row1, col2, row2, col1 + 2, row1 + 1, caption, "_Yes_ _No_", setting);
}

void PrintTestPick(ProgramState& s) { PrintTest(s.bank, s.print, false); }
void PrintQuestionsAndAnswersPick(ProgramState& s) { PrintTest(s.bank, s.print, true); }
void RunTestPick(ProgramState& s) { RunTestCommand(s.testContext()); }

// Used for the bar built at compile time and again in gEditMenuSettings. Both have to use the same
// gap, or the menus would not line up with their headings.
constexpr int kMenuGap = 6;

// Each menu line in menu order with its command and its shortcut, which the
// line and the key bar name and the editor's keys give; a main pick with a
// pull-down gives the width of its lines.
constexpr Command kEntries[] = {
    {.text = "\\File", .width = 12},
    {"Load", LoadCommand, key::F3, AfterKey::kRebuilds},
    {"New", NewCommand},
    {"Save", SaveCommand, key::F2},
    {"Write to", WriteToCommand},
    {"Directory", DirectoryCommand},
    {"Change dir", ChangeDirCommand},
    {"Quit", QuitCommand, AltKey('X')},
    {"\\Edit", EditCommand},
    {.text = "\\Options", .width = 20},
    {"Time limit", TimeLimitPrompt},
    {"Questions Randomized", RandomizeQuestionsPrompt},
    {"Choices Randomized", RandomizeChoicesPrompt},
    {"Number of Hints", HintsPrompt},
    {"Inform Right/Wrong", InformRightWrongPrompt},
    {"Display Correct", DisplayCorrectPrompt},
    {"Verify Test", VerifyTestCommand},
    {"\\Run Test", RunTestPick, key::F9, AfterKey::kEnds},
    {.text = "\\Printing", .width = 19},
    {"Current Question", [](ProgramState& s) { PrintCurrentQuestion(s.bank, s.print); }},
    {"Test", PrintTestPick},
    {"Questions & Answers", PrintQuestionsAndAnswersPick},
    {"Answers", [](ProgramState& s) { PrintAnswers(s.bank, s.print); }},
    {"Hints", [](ProgramState& s) { PrintHints(s.bank, s.print); }},
    {"Answer Sheet", [](ProgramState& s) { PrintAnswerSheet(s.bank, s.print); }},
    {"Report Header", [](ProgramState& s) { EditReportHeader(s.ui.toolkit, s.bank, ProgramSlotEnd(s.program)); }},
    {.text = "\\Setup", .width = 17},
    {"Test Colours", TestColoursCommand},
    {"Data directory", DataDirectoryPrompt},
    {"Sound", SoundPrompt},
    {"Form length", FormLengthPrompt},
    {"Form Feed", [](ProgramState& s) { FormFeedPick(s.print); }},
    {"Printer Output", [](ProgramState& s) { PrinterOutputPick(s.print); }},
    {"Update Config", UpdateConfigCommand},
};
constexpr auto kCommands = Placed(kEntries);
constexpr BarChars kMenuBarChars = MenuBarOf(kCommands, kMenuGap);
constexpr BarText kMenuBar = kMenuBarChars.bar();
constexpr auto kMenuKeys = MenuKeysOf(kCommands);

// F1 is the editor's help, F10 ends editing for the menu.
constexpr BarChars kKeyBarChars = KeyBarOf(kCommands, {{key::F1, "Help"}, {key::F10, "Menu"}});
constexpr BarText kKeyBar = kKeyBarChars.bar();

constexpr TestHelpLines kTestHelp = {
    "Press  F5 for  the hint for the  question,  if",
    "hints are avaiable. Use F8 to pass the current",
    "question.  F10 Abort  the test and returns you",
    "to the editor.",
};

}  // namespace

void TimeLimitPrompt(ProgramState& s) { NumberPrompt(s.ui.toolkit, 40, 6, "^Enter Time Limit in seconds", s.bank.options.timeLimit, 600); }
void HintsPrompt(ProgramState& s) { NumberPrompt(s.ui.toolkit, 38, 12, "^Number of Hints allowed", s.bank.options.hintsAllowed, 100); }
void RandomizeQuestionsPrompt(ProgramState& s) {
  YesNoPrompt(s.ui, 38, 7, 74, 9, "Randomize Questions ?  ", s.bank.options.randomizeQuestions);
}
void RandomizeChoicesPrompt(ProgramState& s) {
  YesNoPrompt(s.ui, 38, 8, 72, 10, "Randomize Choices ?  ", s.bank.options.randomizeChoices);
}
void InformRightWrongPrompt(ProgramState& s) {
  YesNoPrompt(s.ui, 38, 9, 74, 11, "Inform Right/Wrong ? ", s.bank.options.informRightWrong);
}
void DisplayCorrectPrompt(ProgramState& s) {
  YesNoPrompt(s.ui, 38, 10, 75, 12, "Inform Correct Answer ? ", s.bank.options.informCorrectAnswer);
}

void VerifyTestCommand(ProgramState& s) { s.bank.verified = VerifyQuestions(s.ui, s.bank, s.program); }

void TestColoursCommand(ProgramState& s) {
  SavedScreen screen(s.ui.toolkit, 1, SlotEnd::kKept);
  Colour bar = s.ui.colours.Bar();
  Colour hi = s.ui.colours.MenuHighlight();
  ColourSetup(s.ui, bar.fg, bar.bg, hi.fg, hi.bg, s.ui.colours.BarKey());
  HandColoursToToolkit(s.ui);
}

void UpdateConfigCommand(ProgramState& s) { WriteConfig(s, ConfigPath(s.dirs)); }

void EditCommand(ProgramState& s) {
  s.bank.verified = false;
  EditLoop(EditStateOf(s).editing(), s.menu.mainPick, s.menu.subPick);
}

Editing EditState::editing() { return {ui, bank, setup, program, EditMenuKeys(), editor, *this}; }

void EditState::drawMainScreen() { DrawEditorScreen(ui.colours, program); }
void EditState::blankQuestionArea() { BlankEditorAreas(ui.colours); }
void EditState::showCurrentQuestion() { ShowCurrentQuestion(ui.colours, bank); }
void EditState::showFileName() { ShowEditorFileName(ui.colours, bank); }
void EditState::afterSave() { DrawBottomRow(ui.colours, program); }
// Where the about panel stood: the editor's background with its separator on row 9.
void EditState::fillUnderPanel() {
  int back = ui.colours.EditorBackground();
  ClearRect(20, 8, 61, 17, back, back);
  DrawEditorSeparator(ui.colours);
}
void EditState::runMenuCommand(int mainPick, int subPick) { DispatchPick(EditCommands(), mainPick, subPick, *this); }
void EditState::fatalError(int number) { FatalError(*this, number); }
void EditState::programEnds() { KeepUnsavedWork(*this); }

// Before the program ends: a bank that differs from its file is offered for
// saving first.  Y saves (Write to for a bank without a name); a save that
// did not happen keeps the program running.
UnsavedWork EditState::askToSaveChanges() {
  StoreChoiceLines(bank);
  if (!BankDiffersFromFile(bank)) return UnsavedWork::kNone;
  Answer a = QuestionBoxWithBack(ui, 34, 17, "Save changes");
  if (a == Answer::kNo) return UnsavedWork::kSavedOrDropped;
  if (a == Answer::kBack) return UnsavedWork::kKept;
  RestoreSlot(ui.toolkit, 1);  // the screen without the box, for Write to's prompt
  SaveCommand(*this);
  return BankDiffersFromFile(bank) ? UnsavedWork::kKept : UnsavedWork::kSavedOrDropped;
}

ProgramDescription EditProgram() {
  ProgramDescription d;
  d.menuBar = &kMenuBar;
  d.bottomRow = &kKeyBar;
  d.menuGap = kMenuGap;
  d.releaseSlots = false;
  d.verifySlot = 1;
  d.runTestSlot = 0;
  d.confirmLoad = true;
  d.waitAfterCleanVerify = true;
  d.keepResults = false;
  d.watchesUnsavedWork = true;
  d.testHelp = &kTestHelp;
  return d;
}

void EditStartUp(EditState& s) {
  StartUp(s, EditCommands());
  RegisterEditorExitKeys(s.ui.toolkit, EditMenuKeys());
  M().endingHook = &s;
  M().workUnsaved = [&s] { return WorkUnsaved(s); };
  M().saveRequest = [&s] { SaveWithoutScreen(s); };
}

CommandTable EditCommands() { return kCommands; }

std::span<const MenuKey> EditMenuKeys() { return kMenuKeys.view(); }

void EditDispatch(ProgramState& s, int mainPick, int subPick) { DispatchPick(EditCommands(), mainPick, subPick, s); }

void EditMainLoop(ProgramState& s) { MenuLoop(s, EditCommands()); }

void RunQuizedit(std::string_view file, const Settings& settings) {
  // A relative name is taken from where the command was typed, before the
  // data directory is entered.
  Text<kPathMax> path;
  if (!file.empty()) path = StartFilePath(CurrentDirectory(), file);
  EditState state;  // for the whole run, which ends only through the exit
  state.settings = settings;
  state.ui.toolkit.screenReader = settings.screenReader;
  state.dirs.configFolders = ConfigSearchFolders();
  EditStartUp(state);
  // Saves cut off complete, here and beside the start file, are shown first.
  Text<kPathMax> here = CurrentDirectory();
  TellUnfinishedSaves(state, here);
  if (!file.empty() && SplitPath(path).dir.view() != JoinPath(here, "").view())
    TellUnfinishedSaves(state, SplitPath(path).dir);
  if (!file.empty()) LoadStartFileOrCopy(state, path);
  EditMainLoop(state);
}

}  // namespace qz
