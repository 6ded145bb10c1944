// The start-up both programs share, each program's parts taken from its
// state and its description, and the menu loop.
#pragma once
#include "shell/commands.h"
#include "shell/state.h"

namespace qz {

// Start-up: the fatal-error handler, the banner on standard output, the
// colour defaults; the built-in options and setup and the start-up
// directory (which the configuration path follows); the bank's storage
// (too little memory ends the program here); the configuration file; the
// main screen and the menu of `commands`; the data directory; the about
// panel and the screen under it; the toolkit's colours; a new bank and its
// file name; the print target's output name.
void StartUp(ProgramState& s, CommandTable commands);

// The menu of `commands` in the menu colours, opening at its first pick.
void BuildMenu(ProgramState& s, CommandTable commands);

// The menu over the screen and the pick carried out, until the program ends.
[[noreturn]] void MenuLoop(ProgramState& s, CommandTable commands);

}  // namespace qz
