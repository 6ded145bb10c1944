// File errors by the DOS codes the programs know them by (0: none), and the
// one table of their texts: what a message box says and what a command-line
// program says after "NAME: cannot be opened: ".
#pragma once
#include <string_view>

namespace qz {

// "File not found."; "Unknown Error." for a code the table does not hold.
std::string_view FileErrorBoxText(int code);
// "no such file"; "input/output error" for a code the table does not hold.
std::string_view FileErrorLineText(int code);

}  // namespace qz
