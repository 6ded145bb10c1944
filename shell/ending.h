// The end of a program: Quit, the shutdown and the fatal-error handler.
#pragma once
#include "shell/state.h"

namespace qz {

// File, Quit: unsaved work is offered for saving first (the program's
// askToSaveChanges); with none, asks "Exit to DOS".  Shuts down with exit
// code 0 once the work is saved or dropped, or on yes.
void QuitCommand(ProgramState& s);
// Steps of the shutdown after the question: back to the start-up directory,
// screen cleared, banner and an empty line, storage and slot 1 released,
// speaker off, exit with `code`.
[[noreturn]] void ShutDown(ProgramState& s, int code);

// Installs the handler that ends the program cleanly on a fatal run-time error
// (std::terminate, and FatalError from the program's own checks), and the
// shutdown for an end asked for at the too-small notice.
void InstallFatalHandler(ProgramState& s);
// A fatal run-time error with its number: the program's ending hook (unsaved
// work kept), the box "Fatal System Error (n).", Esc, then the shutdown with
// exit code n (1 when n is outside 1-255).
[[noreturn]] void FatalError(ProgramState& s, int number);
// An internal check: a false `ok` is a fatal run-time error.
void FatalCheck(ProgramState& s, bool ok, int number = kFatalInternalCheck);

}  // namespace qz
