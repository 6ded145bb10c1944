// Reading and writing the configuration file with the program's boxes.
#pragma once
#include <string_view>

#include "platform/text.h"
#include "shell/state.h"

namespace qz {

// Reads the file from the current directory (its name matched without regard
// to case) into the bank's options, the colours and the setup, with its
// messages; the built-in defaults stay when it is missing or refused.
void ReadConfig(ProgramState& s);
// Writes the file at `path` with the saving line and the file-error box.
void WriteConfig(ProgramState& s, std::string_view path);
// The authoring program's configuration path: the file in the start-up directory.
Text<kPathMax> ConfigPath(const Directories& d);

}  // namespace qz
