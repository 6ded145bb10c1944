// What a program holds for its whole run: made once by its main() and passed
// down by reference.
#pragma once
#include <string>
#include <vector>

#include "bank/bank.h"
#include "bank/config.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "report/output.h"
#include "testrun/testrun.h"
#include "toolkit/widgets.h"
#include "ui/program.h"
#include "ui/ui.h"

namespace qz {

// The folders of the file commands.
struct Directories {
  Text<kPathMax> startup;        // the exit returns to it
  Text<kPathMax> current;        // the current directory text of the file commands
  Text<kPathMax> mask{"*.*"};    // Directory's mask, kept between its uses
  // Where the configuration file is looked for when the start-up folder has
  // none, in this order (the user's folder, then the system's).
  std::vector<std::string> configFolders;
};

// The menu and the pick it opens at next (set by the menu and by the edit loop).
struct ProgramMenu {
  MenuTable table;
  MenuSettings settings;
  int mainPick = 1, subPick = 0;
};

// How far the program's end has come, for the fatal-error handler.
struct Ending {
  bool fatalActive = false;  // a fatal error that comes while one is handled ends the program at once
  bool exiting = false;      // the exit itself has begun: nothing is shown after that
};

// The state both programs have.  Each program derives its own, which draws
// the parts of its main screen that follow the bank.
class ProgramState {
 public:
  explicit ProgramState(const ProgramDescription& d);
  // The bank's storage given back; no longer the one the fatal-error handler ends.
  virtual ~ProgramState();
  ProgramState(const ProgramState&) = delete;
  ProgramState& operator=(const ProgramState&) = delete;

  ProgramDescription program;
  Ui ui;  // the toolkit's state and the colours
  QuestionBank bank;
  SetupSettings setup;
  PrintTarget print{ui, setup};
  TestRunState test;
  Directories dirs;
  ProgramMenu menu;
  Ending ending;
  Settings settings;  // from quizlantern.conf and the command line

  TestContext testContext() { return {ui, bank, setup, program, test, settings}; }

  // The whole main screen, at start-up.
  virtual void drawMainScreen() = 0;
  // The main screen's parts that follow the bank; a program without one
  // leaves it out.
  virtual void blankQuestionArea() {}    // the bank was replaced
  virtual void showCurrentQuestion() {}  // after a load
  virtual void showFileName() = 0;       // whenever the file name changes
  virtual void showLoadedCount() {}      // after a load that succeeded
  virtual void afterSave() {}            // row 25 after the saving line
  virtual void fillUnderPanel() = 0;     // the main screen put back where the about panel stood
  // Before the program ends: unsaved work offered for saving.
  virtual UnsavedWork askToSaveChanges() { return UnsavedWork::kNone; }
};

}  // namespace qz
