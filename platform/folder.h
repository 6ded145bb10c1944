// Folders and whole files for the programs that keep records beside the
// question files (the results store, its pending attempts).  Failures come
// back as a lower-case reason ("permission denied").
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace qz {

// The reason for the last failed call (errno), lower-case.
std::string SystemReason(int err);

// `path` and the folders above it, made when missing (mode 0700, as the
// umask allows); false with `why` when one cannot be made.
bool MakeFolders(std::string_view path, std::string& why);

// A folder the members of `group` share: made when missing, owned by that
// group, mode 2770 (new files inherit the group).
bool MakeGroupFolder(std::string_view path, std::string_view group, std::string& why);
// The file owned by the group of its folder and mode 0660.
bool ShareFileWithGroup(std::string_view path, std::string_view group, std::string& why);

// `bytes` as `name` in `folder`, all or nothing: written to a temporary file
// there, flushed, renamed over the name, the folder flushed.
bool WriteFileAtomically(std::string_view folder, std::string_view name, std::string_view bytes, std::string& why);

// Names of the regular files in `folder` ending in `suffix`, sorted; empty
// when the folder does not exist.
std::vector<std::string> FilesIn(std::string_view folder, std::string_view suffix);
bool RemoveFile(std::string_view path, std::string& why);

// Whether `path` names a folder (through links).
bool FolderExists(std::string_view path);

}  // namespace qz
