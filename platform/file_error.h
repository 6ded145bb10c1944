// File errors by the DOS codes the programs know them by (0: none), and the
// one table of their texts: what a message box says and what a command-line
// program says after "NAME: cannot be opened: ".
#pragma once
#include <string_view>

namespace qz {

// What a file operation reports: its DOS code, 0 when nothing failed.  Made
// from the plain code; true when there is an error.
struct FileError {
  int code = 0;
  constexpr FileError() = default;
  constexpr FileError(int dosCode) : code(dosCode) {}
  constexpr explicit operator bool() const { return code != 0; }
  constexpr bool operator==(const FileError&) const = default;
};

// "File not found."; "Unknown Error." for a code the table does not hold.
std::string_view FileErrorBoxText(FileError e);
// "no such file"; "input/output error" for a code the table does not hold.
std::string_view FileErrorLineText(FileError e);

}  // namespace qz
