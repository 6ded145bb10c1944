// The File menu's commands on question files and directories, shared by both
// programs, and the file name display.
#pragma once
#include "platform/text.h"

namespace qz {

extern Text<kPathMax> gLoadMask;       // "*.QZL" each time Load starts; may name a folder
extern Text<kPathMax> gDirectoryMask;  // kept between uses of Directory

void LoadCommand();
void DirectoryCommand();
void ChangeDirCommand();
// Authoring program only.
void NewCommand();
void SaveCommand();
void WriteToCommand();

// Write to's path: the entry inside `directory`, ".QZL" when it has no
// extension of its own.
Text<kPathMax> WritePath(std::string_view directory, std::string_view entry);

// Moves into the typed `path` ("~" for the home folder) and sets it to the
// full path reached; "Path not found." when it cannot.
bool EnterDirectory(Text<kPathMax>& path);

// The running program's file name display.
void ShowFileName();

}  // namespace qz
