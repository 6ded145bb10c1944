// Which of the two programs is running, for the few places where they differ,
// and the hooks through which shared code reaches the authoring program's
// editor without linking it.
#pragma once
#include "platform/text.h"

namespace qz {

enum class Program { Edit, Take };
extern Program gProgram;
inline bool IsTake() { return gProgram == Program::Take; }
inline bool IsEdit() { return gProgram == Program::Edit; }

struct ProgramHooks {
  void (*blankQuestionArea)() = nullptr;  // editor: blank the question area
  void (*showCurrentQuestion)() = nullptr;  // editor: show the current question
  void (*showFileName)() = nullptr;       // each program's file name display
  void (*drawKeyBar)() = nullptr;         // editor: key bar on row 25
  void (*showLoadedCount)() = nullptr;    // quiztake: "n Question(s) Loaded" on row 25
  void (*releaseStorage)() = nullptr;     // the bank's storage, released on exit
};
extern ProgramHooks gHooks;

// The start-up directory (the exit returns to it) and the current directory
// text of the file commands.
extern Text<kPathMax> gStartupDirectory;
extern Text<kPathMax> gCurrentDirectory;

}  // namespace qz
