// Message boxes, the file-name check, the file-error report, Exit to DOS and
// the fatal-error handler.  No box saves or restores the screen under it.
#pragma once
#include <cstdint>
#include <string_view>

namespace qz {

struct Ui;

void ErrorBox(Ui& ui, int x, int y, std::string_view message);      // closed with Esc
bool QuestionBox(Ui& ui, int x, int y, std::string_view question);  // Y/y yes; N/n/Esc no
// The question box where Esc is an answer of its own.
enum class Answer : std::uint8_t { kYes, kNo, kBack };
Answer QuestionBoxWithBack(Ui& ui, int x, int y, std::string_view question);
void NoticeBox(Ui& ui, int x, int y, std::string_view message);     // closed with Enter

// True (after showing "Invalid File Name.") when the path is refused.
bool FileNameInvalid(Ui& ui, std::string_view path);

// Text of a file-error code in a box (the one table in platform/file_error).
std::string_view FileErrorText(int code);
// Shows the text of a file-error code at column 40, row 18; true when there
// was one (code not 0).
bool FileErrorBox(Ui& ui, int code);
// The same for the pending file-error code, which it reads and clears.
bool FileErrorReport(Ui& ui);

// File, Quit: unsaved work is offered for saving first (the program's
// askToSaveChanges); with none, asks "Exit to DOS".  Shuts down with exit
// code 0 once the work is saved or dropped, or on yes.
void QuitCommand();
// Steps of the shutdown after the question: back to the start-up directory,
// screen cleared, banner and an empty line, storage and slot 1 released,
// speaker off, exit with `code`.
[[noreturn]] void ShutDown(int code);

// Numbers of the fatal run-time errors the programs raise themselves.
inline constexpr int kFatalInternalCheck = 201;  // a failed FatalCheck
inline constexpr int kFatalTerminate = 217;      // std::terminate (uncaught exception)

// Installs the handler that ends the program cleanly on a fatal run-time error
// (std::terminate, and FatalError from the program's own checks).
void InstallFatalHandler();
// A fatal run-time error with its number: the program's ending hook (unsaved
// work kept), the box "Fatal System Error (n).", Esc, then the shutdown with
// exit code n (1 when n is outside 1-255).
[[noreturn]] void FatalError(int number);
// An internal check: a false `ok` is a fatal run-time error.
void FatalCheck(bool ok, int number = kFatalInternalCheck);

}  // namespace qz
