// What tells the two programs apart.  Each shell fills in the description of
// its program at start-up; the shared code reads it and never asks which
// program runs.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "toolkit/draw.h"

namespace qz {

struct BarText;
using TestHelpLines = std::array<std::string_view, 4>;

// What became of unsaved work asked about before the program ends.
enum class UnsavedWork : std::uint8_t {
  kNone,            // there is none
  kSavedOrDropped,  // saved, or the user chose to drop it: the program may end
  kKept,            // still unsaved (Esc, a failed save): the program goes on
};

// Numbers of the fatal run-time errors the programs raise themselves.
inline constexpr int kFatalInternalCheck = 201;  // a failed internal check
inline constexpr int kFatalTerminate = 217;      // std::terminate (uncaught exception)

struct ProgramDescription {
  const BarText* menuBar = nullptr;    // row 1
  const BarText* bottomRow = nullptr;  // the first contents of row 25
  int menuGap = 7;                     // columns between the menu's main picks

  // Screen slots: whether a command that restores its slot also gives it
  // back; the slot verification keeps the screen in; the slot kept around
  // Run Test's verification (0: none).
  bool releaseSlots = true;
  int verifySlot = 2;
  int runTestSlot = 6;

  bool confirmLoad = false;           // "Are you sure" before a load replaces the bank
  bool waitAfterCleanVerify = false;  // "Press any key" after "No Errors Detected"
  bool keepResults = true;            // the results of the last run kept for printing
  bool watchesUnsavedWork = false;    // the image of the last load or save is kept to compare
  const TestHelpLines* testHelp = nullptr;  // the last four lines of the test's help
};

// What the program does with a slot once it is restored: gives it back or
// keeps it, as its description says.
inline SlotEnd ProgramSlotEnd(const ProgramDescription& d) {
  return d.releaseSlots ? SlotEnd::kReleased : SlotEnd::kKept;
}

}  // namespace qz
