// quiztake's shell: its state, start-up, the main screen, the menu and its
// dispatch.
#pragma once
#include <string_view>

#include "apps/quiztake/attempts.h"
#include "platform/machine.h"
#include "platform/settings.h"
#include "shell/commands.h"
#include "shell/state.h"

namespace qz {

// quiztake's description, which the shared code reads.
ProgramDescription TakeProgram();

// quiztake's state: its main screen shows the status line and the file name.
class TakeState final : public ProgramState, public EndingHook {
 public:
  TakeState() : ProgramState(TakeProgram()) {}
  // Whether its runs are kept in the results store (not in screen tests).
  bool keepsAttempts = false;
  Text<40> askedName;  // with ask_name: the name typed for the run on now
  void drawMainScreen() override;
  void showFileName() override;
  void showLoadedCount() override;
  void fillUnderPanel() override;
  // Who takes the run: the name asked for, else --student or the account's.
  Student student() const;
  // A hang-up or ending signal during a run: the attempt so far kept.
  void programEnds() override;
};

// quiztake's command table, from which its menu comes.
CommandTable TakeCommands();

// Start-up (StartUp) with quiztake's commands.
void TakeStartUp(ProgramState& s);
// Carries out one menu pick.
void TakeDispatch(ProgramState& s, int mainPick, int subPick);
// The menu loop; returns only through the end of the program.
[[noreturn]] void TakeMainLoop(ProgramState& s);
// With `file` (from the command line) loaded at the end of start-up, under
// the settings read from the settings files and the command line.
[[noreturn]] void RunQuiztake(std::string_view file, const Settings& settings);

}  // namespace qz
