// Reading and writing the configuration file with the program's boxes.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"
#include "shell/state.h"

namespace qz {

// Reads the file from the current directory (its name matched without regard
// to case), or else from the first of `s.dirs.configFolders` that holds one,
// into the bank's options, the colours and the setup, with its messages; the
// built-in defaults stay when none is found or the one found is refused.
void ReadConfig(ProgramState& s);
// The folders searched after the current one: $XDG_CONFIG_HOME/quizlantern
// (the variable counts only when absolute, else $HOME/.config/quizlantern; no
// user folder without HOME), then each of the ':'-separated `systemFolders`,
// each folder once.  Null stands for a variable that is not set.
std::vector<std::string> ConfigSearchFolders(const char* xdgConfigHome, const char* home, std::string_view systemFolders);
// The same from this process's environment and the folders the build names.
std::vector<std::string> ConfigSearchFolders();
// Writes the file at `path` with the saving line and the file-error box.
void WriteConfig(ProgramState& s, std::string_view path);
// The authoring program's configuration path: the file in the start-up directory.
Text<kPathMax> ConfigPath(const Directories& d);

}  // namespace qz
