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

constinit MenuTable gEditMenu;
constinit MenuSettings gEditMenuSettings;
int gEditMainPick = 1, gEditSubPick = 0;

namespace {

// A number option kept in the bank's options, in its prompt box.
void NumberPrompt(int col, int row, std::string_view caption, int& setting, long max) {
  SavedScreen screen(1, SlotEnd::kKept);
  long v = setting;
  PromptNumber(col, row, 5, caption, v, 0, max);
  setting = static_cast<int>(v);
}

void YesNoPrompt(int col1, int row1, int col2, int row2, std::string_view caption, bool& setting) {
  SavedScreen screen(1, SlotEnd::kKept);
  setting = ChoicePrompt(col1, row1, col2, row2, col1 + 2, row1 + 1, caption, "_Yes_ _No_", setting);
}

void PrintTestPick() { PrintTest(gBank, gPrint, false); }
void PrintQuestionsAndAnswersPick() { PrintTest(gBank, gPrint, true); }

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
    {"\\Run Test", RunTestCommand, key::F9, AfterKey::kEnds},
    {.text = "\\Printing", .width = 19},
    {"Current Question", [] { PrintCurrentQuestion(gBank, gPrint); }},
    {"Test", PrintTestPick},
    {"Questions & Answers", PrintQuestionsAndAnswersPick},
    {"Answers", [] { PrintAnswers(gBank, gPrint); }},
    {"Hints", [] { PrintHints(gBank, gPrint); }},
    {"Answer Sheet", [] { PrintAnswerSheet(gBank, gPrint); }},
    {"Report Header", [] { EditReportHeader(gBank); }},
    {.text = "\\Setup", .width = 17},
    {"Test Colours", TestColoursCommand},
    {"Data directory", DataDirectoryPrompt},
    {"Sound", SoundPrompt},
    {"Form length", FormLengthPrompt},
    {"Form Feed", [] { FormFeedPick(gPrint); }},
    {"Printer Output", [] { PrinterOutputPick(gPrint); }},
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

// Where the about panel stood: the editor's background with its separator on row 9.
void FillUnderPanel() {
  int back = gColours.EditorBackground();
  ClearRect(20, 8, 61, 17, back, back);
  DrawEditorSeparator();
}

}  // namespace

void BuildEditMenu() {
  FillMenu(gEditMenu, EditCommands());
  gEditMenuSettings.row = 1;
  gEditMenuSettings.gap = kMenuGap;
  MenuColoursFromScheme(gEditMenuSettings);
}

void TimeLimitPrompt() { NumberPrompt(40, 6, "^Enter Time Limit in seconds", gBank.options.timeLimit, 600); }
void HintsPrompt() { NumberPrompt(38, 12, "^Number of Hints allowed", gBank.options.hintsAllowed, 100); }
void RandomizeQuestionsPrompt() {
  YesNoPrompt(38, 7, 74, 9, "Randomize Questions ?  ", gBank.options.randomizeQuestions);
}
void RandomizeChoicesPrompt() {
  YesNoPrompt(38, 8, 72, 10, "Randomize Choices ?  ", gBank.options.randomizeChoices);
}
void InformRightWrongPrompt() {
  YesNoPrompt(38, 9, 74, 11, "Inform Right/Wrong ? ", gBank.options.informRightWrong);
}
void DisplayCorrectPrompt() {
  YesNoPrompt(38, 10, 75, 12, "Inform Correct Answer ? ", gBank.options.informCorrectAnswer);
}

void VerifyTestCommand() { gBank.verified = VerifyQuestions(); }

void TestColoursCommand() {
  SavedScreen screen(1, SlotEnd::kKept);
  Colour bar = gColours.Bar();
  Colour hi = gColours.MenuHighlight();
  ColourSetup(bar.fg, bar.bg, hi.fg, hi.bg, gColours.BarKey());
  HandColoursToToolkit();
}

void UpdateConfigCommand() { WriteConfig(ConfigPath()); }

void EditCommand() {
  gBank.verified = false;
  EditLoop(gEditMainPick, gEditSubPick);
}

// Before the program ends: a bank that differs from its file is offered for
// saving first.  Y saves (Write to for a bank without a name); a save that
// did not happen keeps the program running.
UnsavedWork AskToSaveChanges() {
  StoreChoiceLines(gBank);
  if (!BankDiffersFromFile(gBank)) return UnsavedWork::kNone;
  Answer a = QuestionBoxWithBack(34, 17, "Save changes");
  if (a == Answer::kNo) return UnsavedWork::kSavedOrDropped;
  if (a == Answer::kBack) return UnsavedWork::kKept;
  RestoreSlot(1);  // the screen without the box, for Write to's prompt
  SaveCommand();
  return BankDiffersFromFile(gBank) ? UnsavedWork::kKept : UnsavedWork::kSavedOrDropped;
}

ProgramDescription EditProgram() {
  ProgramDescription d;
  d.menuBar = &kMenuBar;
  d.bottomRow = &kKeyBar;
  d.fillBackground = FillUnderPanel;
  d.releaseSlots = false;
  d.verifySlot = 1;
  d.runTestSlot = 0;
  d.confirmLoad = true;
  d.waitAfterCleanVerify = true;
  d.keepResults = false;
  d.watchesUnsavedWork = true;
  d.testHelp = &kTestHelp;
  d.menuKeys = kMenuKeys.view();
  d.blankQuestionArea = BlankEditorAreas;
  d.showCurrentQuestion = ShowCurrentQuestion;
  d.showFileName = ShowEditorFileName;
  d.afterSave = DrawBottomRow;
  d.releaseStorage = [] { ReleaseBank(gBank); };
  d.askToSaveChanges = AskToSaveChanges;
  return d;
}

void EditStartUp() {
  BeginStartUp(EditProgram());
  ApplyBuiltInDefaults();
  // The configuration path follows from the start-up directory (ConfigPath).
  gStartupDirectory = CurrentDirectory();
  ObtainStorage();

  ReadConfig();

  DrawEditorScreen();
  BuildEditMenu();
  gEditMainPick = 1;
  gEditSubPick = 0;

  EnterDataDirectory();

  SeedRandom();
  ShowAboutPanel();

  gDirectoryMask = "*.*";
  HandColoursToToolkit();
  RegisterEditorExitKeys();

  ClearBank(gBank);
  NewBank(gBank);
  NoteBankFiled(gBank);
  BlankEditorAreas();
  ShowFileName();
  SetDestination(gPrint, gPrint.destination);  // the output name is the printer device
  SetEndingHook(KeepUnsavedWork);
  M().workUnsaved = WorkUnsaved;
  M().saveRequest = SaveWithoutScreen;
}

CommandTable EditCommands() { return kCommands; }

void EditDispatch(int mainPick, int subPick) { DispatchPick(EditCommands(), mainPick, subPick); }

void EditMainLoop() { MenuLoop(gEditMenu, gEditMenuSettings, gEditMainPick, gEditSubPick, EditDispatch); }

// No setting is read by the start-up or the menus yet.
void RunQuizedit(std::string_view file, const Settings& /*settings*/) {
  // A relative name is taken from where the command was typed, before the
  // data directory is entered.
  Text<kPathMax> path;
  if (!file.empty()) path = StartFilePath(CurrentDirectory(), file);
  EditStartUp();
  if (!file.empty()) LoadStartFile(path, true);
  EditMainLoop();
}

}  // namespace qz
