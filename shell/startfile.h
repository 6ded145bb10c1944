// The question file named on a program's command line.
#pragma once
#include <string>
#include <string_view>

#include "platform/text.h"
#include "shell/state.h"

namespace qz {

// `file` as a full path: taken inside `directory` unless it begins with "/",
// with ".QZL" added when its name has no extension.
Text<kPathMax> StartFilePath(std::string_view directory, std::string_view file);

// What keeps `file` on the command line from naming a question file, for the
// usage message; empty when nothing does.  It names a folder when it ends in
// "/", "." or "..", is a folder with ".QZL" added, or is a folder with no such
// file beside it.
std::string StartFileFault(std::string_view file);

// Loads `path` as File, Load does once a file is chosen, with its messages
// and error boxes but without "Are you sure".  With `newWhenMissing`, a path
// where nothing exists gives the bank that name instead, unsaved.
void LoadStartFile(ProgramState& s, std::string_view path, bool newWhenMissing);

// The message of a save cut off complete: "Found an unfinished save: " and
// `name`, cut in the middle to fit a notice box on the screen.
Text<80> UnfinishedSaveMessage(std::string_view name);
// A notice box for each such save left in `folder` (its own and the start
// file's folder): nothing is kept there unseen.
void TellUnfinishedSaves(ProgramState& s, std::string_view folder);

}  // namespace qz
