// quizedit's shell: start-up, the menu over the editor screen, the Options
// prompts and the dispatch of menu picks.
#pragma once
#include <string_view>

#include "platform/settings.h"
#include "shell/commands.h"
#include "toolkit/widgets.h"
#include "ui/program.h"

namespace qz {

extern MenuTable gEditMenu;
extern MenuSettings gEditMenuSettings;
// Where the menu opens next: set by the menu and by the edit loop.
extern int gEditMainPick, gEditSubPick;

// quizedit's description: its bars, slots, texts and the editor's displays.
ProgramDescription EditProgram();
void BuildEditMenu();

// Options picks.
void TimeLimitPrompt();
void RandomizeQuestionsPrompt();
void RandomizeChoicesPrompt();
void HintsPrompt();
void InformRightWrongPrompt();
void DisplayCorrectPrompt();
void VerifyTestCommand();
// Setup picks of quizedit alone.
void TestColoursCommand();
void UpdateConfigCommand();
// Edit: clears the verified mark and hands the keyboard to the editor.
void EditCommand();

// quizedit's command table, from which its menu and editor keys come.
CommandTable EditCommands();

// Start-up in its order; ends the program when memory is short.
void EditStartUp();
// Carries out one menu pick; a combination without a command does nothing.
void EditDispatch(int mainPick, int subPick);
[[noreturn]] void EditMainLoop();
// With `file` (from the command line) loaded at the end of start-up, under
// the settings read from the settings files and the command line.
[[noreturn]] void RunQuizedit(std::string_view file, const Settings& settings);

}  // namespace qz
