// Steps both programs take at start-up, each called at its place in the
// program's own order, and the menu loop they share.
#pragma once
#include "shell/commands.h"
#include "shell/state.h"

namespace qz {

// The fatal-error handler, the banner on standard output and the colour
// defaults for the display.
void BeginStartUp(ProgramState& s);
// The built-in test options and setup, the verified mark off, an empty
// current directory text, the bank "NONAME" and unnamed.
void ApplyBuiltInDefaults(ProgramState& s);
// Cursor off and the bank's storage obtained once; too little memory ends the
// program here.  The lock indicators become the idle routine.
void ObtainStorage(ProgramState& s);
// Into the configured data directory, if any; "Invalid Data Directory." when
// it cannot be entered.  The current directory text becomes the full path
// reached, or the configured text when it was not reached.
void EnterDataDirectory(ProgramState& s);

// The menu over the screen and the pick carried out, until the program ends.
[[noreturn]] void MenuLoop(ProgramState& s, CommandTable commands);

}  // namespace qz
