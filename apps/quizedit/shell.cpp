#include "apps/quizedit/shell.h"

#include "apps/quizedit/recovery.h"
#include "bank/bank.h"
#include "bank/config.h"
#include "bank/filecmds.h"
#include "bank/qfile.h"
#include "editor/editor.h"
#include "platform/dosfs.h"
#include "platform/machine.h"
#include "platform/random.h"
#include "report/reports.h"
#include "shell/dispatch.h"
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

MenuTable gEditMenu;
MenuSettings gEditMenuSettings;
int gEditMainPick = 1, gEditSubPick = 0;

namespace {

constexpr std::string_view kMenuTexts[] = {
    "\\File",
    "Load      F3",
    "New         ",
    "Save      F2",
    "Write to    ",
    "Directory   ",
    "Change dir  ",
    "Quit   Alt-X",
    "\\Edit",
    "\\Options",
    "Time limit          ",
    "Questions Randomized",
    "Choices Randomized  ",
    "Number of Hints     ",
    "Inform Right/Wrong  ",
    "Display Correct     ",
    "Verify Test         ",
    "\\Run Test",
    "\\Printing",
    "Current Question   ",
    "Test               ",
    "Questions & Answers",
    "Answers            ",
    "Hints              ",
    "Answer Sheet       ",
    "Report Header      ",
    "\\Setup",
    "Test Colours     ",
    "Data directory   ",
    "Sound            ",
    "Form length      ",
    "Form Feed        ",
    "Printer Output   ",
    "Update Config    ",
    "\\\\",
};

// A number option kept in the bank's options, in its prompt box.
void NumberPrompt(int col, int row, std::string_view caption, int& setting, long max) {
  SaveSlot(1);
  long v = setting;
  PromptNumber(col, row, 5, caption, v, 0, max);
  setting = static_cast<int>(v);
  RestoreSlot(1);
}

void YesNoPrompt(int col1, int row1, int col2, int row2, std::string_view caption, bool& setting) {
  SaveSlot(1);
  setting = ChoicePrompt(col1, row1, col2, row2, col1 + 2, row1 + 1, caption, "_Yes_ _No_", setting);
  RestoreSlot(1);
}

void PrintTestPick() { PrintTest(false); }
void PrintQuestionsAndAnswersPick() { PrintTest(true); }

constexpr PickCommand kPicks[] = {
    {1, 1, LoadCommand},
    {1, 2, NewCommand},
    {1, 3, SaveCommand},
    {1, 4, WriteToCommand},
    {1, 5, DirectoryCommand},
    {1, 6, ChangeDirCommand},
    {1, 7, ExitToDos},
    {2, 0, EditCommand},
    {3, 1, TimeLimitPrompt},
    {3, 2, RandomizeQuestionsPrompt},
    {3, 3, RandomizeChoicesPrompt},
    {3, 4, HintsPrompt},
    {3, 5, InformRightWrongPrompt},
    {3, 6, DisplayCorrectPrompt},
    {3, 7, VerifyTestCommand},
    {4, 0, RunTestCommand},
    {5, 1, PrintCurrentQuestion},
    {5, 2, PrintTestPick},
    {5, 3, PrintQuestionsAndAnswersPick},
    {5, 4, PrintAnswers},
    {5, 5, PrintHints},
    {5, 6, PrintAnswerSheet},
    {5, 7, EditReportHeader},
    {6, 1, TestColoursCommand},
    {6, 2, DataDirectoryPrompt},
    {6, 3, SoundPrompt},
    {6, 4, FormLengthPrompt},
    {6, 5, FormFeedPick},
    {6, 6, PrinterOutputPick},
    {6, 7, UpdateConfigCommand},
};

}  // namespace

void BuildEditMenu() {
  FillMenu(gEditMenu, kMenuTexts);
  gEditMenuSettings.row = 1;
  gEditMenuSettings.gap = 6;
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
  SaveSlot(1);
  Colour bar = gColours.Bar();
  Colour hi = gColours.MenuHighlight();
  ColourSetup(bar.fg, bar.bg, hi.fg, hi.bg, gColours.BarKey());
  HandColoursToToolkit();
  RestoreSlot(1);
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
  if (!BankDiffersFromFile(gBank)) return UnsavedWork::None;
  Answer a = QuestionBoxWithBack(34, 17, "Save changes");
  if (a == Answer::No) return UnsavedWork::SavedOrDropped;
  if (a == Answer::Back) return UnsavedWork::Kept;
  RestoreSlot(1);  // the screen without the box, for Write to's prompt
  SaveCommand();
  return BankDiffersFromFile(gBank) ? UnsavedWork::Kept : UnsavedWork::SavedOrDropped;
}

ProgramDescription EditProgram() {
  ProgramDescription d;
  d.menuBar = &kEditMenuBar;
  d.bottomRow = &kEditKeyBar;
  d.fillBackground = FillEditorUnderPanel;
  d.releaseSlots = false;
  d.verifySlot = 1;
  d.runTestSlot = 0;
  d.confirmLoad = true;
  d.waitAfterCleanVerify = true;
  d.keepResults = false;
  d.watchesUnsavedWork = true;
  d.testHelp = &kEditTestHelp;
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
  SetDestination(gPrint.destination);  // the output name is the printer device
  SetEndingHook(KeepUnsavedWork);
  M().workUnsaved = WorkUnsaved;
  M().saveRequest = SaveWithoutScreen;
}

void EditDispatch(int mainPick, int subPick) { DispatchPick(kPicks, mainPick, subPick); }

void EditMainLoop() { MenuLoop(gEditMenu, gEditMenuSettings, gEditMainPick, gEditSubPick, EditDispatch); }

void RunQuizedit(std::string_view file) {
  // A relative name is taken from where the command was typed, before the
  // data directory is entered.
  Text<kPathMax> path;
  if (!file.empty()) path = StartFilePath(CurrentDirectory(), file);
  EditStartUp();
  if (!file.empty()) LoadStartFile(path, true);
  EditMainLoop();
}

}  // namespace qz
