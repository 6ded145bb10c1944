// Terminal facts for the real machine: size, colour support from terminfo,
// PC colours as ANSI SGR numbers.
#pragma once
#include <cstddef>

namespace qz {

// Columns and rows of the terminal on the first of the two descriptors that
// answers; 80 x 25 when neither does.
void TerminalSize(int fd, int otherFd, int& cols, int& rows);

// The `colors` number of a compiled terminfo entry: the count, -1 when the
// entry has none, -2 when the bytes are no terminfo entry.
int TerminfoColoursFromBytes(const unsigned char* data, std::size_t size);
// The same for a terminal name, looked up where terminfo keeps its entries;
// -2 when no entry is found.
int TerminfoColours(const char* term);

// Whether a compiled terminfo entry has `cup` (cursor addressing): 1 or 0,
// -2 when the bytes are no terminfo entry.
int TerminfoCursorAddressFromBytes(const unsigned char* data, std::size_t size);
// False for no TERM, "dumb", or an entry without cursor addressing.
bool CursorAddressable(const char* term);

// Monochrome when NO_COLOR is set or TERM's entry has fewer than 8 colours.
bool WantsMonochrome();

// PC colour 0-15 to the SGR number: red and blue swap places, bright as 90-97.
int AnsiForeground(int pc);
// PC background 0-7 to SGR 40-47.
int AnsiBackground(int pc);

}  // namespace qz
