// What tells the two programs apart.  Each shell fills in the description of
// its program at start-up; the shared code reads it and never asks which
// program runs.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/keys.h"
#include "platform/text.h"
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

// What the editor does after a key that leads to a menu command or to the menu.
enum class AfterKey : std::uint8_t {
  kGoesOn,    // editing goes on where it was
  kRebuilds,  // the menu opens next at the key's pick; editing goes on over the question now current
  kEnds,      // the menu opens next at the key's pick; the edit loop ends
};
// A key of the editor that gives a menu command or opens the menu at a pick.
struct MenuKey {
  KeyWord key = 0;
  void (*command)() = nullptr;  // none: the key only opens the menu
  int mainPick = 0, subPick = 0;
  AfterKey after = AfterKey::kGoesOn;
};

struct ProgramDescription {
  const BarText* menuBar = nullptr;    // row 1
  const BarText* bottomRow = nullptr;  // the first contents of row 25
  void (*fillBackground)() = nullptr;  // puts the main screen back where the about panel stood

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
  std::span<const MenuKey> menuKeys;        // the editor's keys that lead to the menu

  // The main screen's parts that follow the bank (nullptr: none).
  void (*blankQuestionArea)() = nullptr;    // the bank was replaced
  void (*showCurrentQuestion)() = nullptr;  // after a load
  void (*showFileName)() = nullptr;         // whenever the file name changes
  void (*showLoadedCount)() = nullptr;      // after a load that succeeded
  void (*afterSave)() = nullptr;            // row 25 after the saving line
  void (*releaseStorage)() = nullptr;       // the bank's storage, released on exit
  UnsavedWork (*askToSaveChanges)() = nullptr;  // before the program ends
};
extern ProgramDescription gProgram;

// What the running program does with a slot once it is restored: gives it
// back or keeps it, as its description says.
SlotEnd ProgramSlotEnd();

// The start-up directory (the exit returns to it) and the current directory
// text of the file commands.
extern Text<kPathMax> gStartupDirectory;
extern Text<kPathMax> gCurrentDirectory;

}  // namespace qz
