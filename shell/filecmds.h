// The File menu's commands on question files and directories, shared by both
// programs, and the file name display.
#pragma once
#include <string_view>

#include "bank/qfile.h"
#include "platform/text.h"
#include "shell/state.h"

namespace qz {

// Replaces the bank with the question file at `path`, after the signature
// check and (where the program asks it, unless `mayAsk` is false) "Are you
// sure"; shows every failure in its box.  Meant to run over a saved screen:
// the caller shows the outcome (ShowLoadOutcome) once that is restored.
// True when the bank now holds the file.
bool LoadQuestions(ProgramState& s, std::string_view path, bool mayAsk = true);
// The outcome of a load, over the screen restored after it: the bank as it
// now stands (a read that failed part-way leaves a new one), the count when
// `loaded`, the file name.
void ShowLoadOutcome(ProgramState& s, bool loaded);
// Saves the bank at `path` with the saving line on row 25 and the file-error
// box.  NotOpened: the file could not even be created; IoError: a later step
// failed (the file at the path is then as it was before).
// `lock`, held for the save, is let go once the file is in place, before
// any box.
struct SaveLock;
FileStatus SaveQuestions(ProgramState& s, std::string_view path, SaveLock* lock = nullptr);

// The bank's file noted as loaded or saved (NoteBankFiled), where the program
// watches for unsaved work; with the bytes `pass` kept, if it did.
void NoteFiledBank(ProgramState& s, const QuestionFileResult& pass = {});

// The status row's "Saving ...... (path)" line: `lead` ends with its "(".
void ShowSavingLine(const ColourScheme& c, std::string_view lead, std::string_view path);

void LoadCommand(ProgramState& s);
void DirectoryCommand(ProgramState& s);
void ChangeDirCommand(ProgramState& s);
// Authoring program only.
void NewCommand(ProgramState& s);
void SaveCommand(ProgramState& s);
void WriteToCommand(ProgramState& s);

// Write to's path: the entry inside `directory`, ".QZL" when it has no
// extension of its own.
Text<kPathMax> WritePath(std::string_view directory, std::string_view entry);

// Moves into the typed `path` ("~" for the home folder) and sets it to the
// full path reached; "Path not found." when it cannot.
bool EnterDirectory(Ui& ui, Text<kPathMax>& path);


}  // namespace qz
