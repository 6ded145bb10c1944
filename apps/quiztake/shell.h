// quiztake's shell: start-up, the main screen, the menu and its dispatch.
#pragma once
#include <string_view>

#include "platform/settings.h"
#include "shell/commands.h"
#include "toolkit/widgets.h"
#include "ui/program.h"

namespace qz {

extern MenuTable gTakeMenu;
extern MenuSettings gTakeMenuSettings;
extern int gMainPick, gSubPick;

void BuildTakeMenu();
void DrawTakeMainScreen();
void ShowTakeFileName();
void ShowTakeLoadedCount();

// quiztake's description, which the shared code reads.
ProgramDescription TakeProgram();

// quiztake's command table, from which its menu comes.
CommandTable TakeCommands();

// Start-up in its order; ends the program when memory is short.
void TakeStartUp();
// Carries out one menu pick.
void TakeDispatch(int mainPick, int subPick);
// The menu loop; returns only through the end of the program.
[[noreturn]] void TakeMainLoop();
// With `file` (from the command line) loaded at the end of start-up, under
// the settings read from the settings files and the command line.
[[noreturn]] void RunQuiztake(std::string_view file, const Settings& settings);

}  // namespace qz
