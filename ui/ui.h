// The screen side of a program's state: the toolkit's state and the colour
// scheme the system's screens are drawn in.  Made once for a program's run
// (or a test) and passed by reference.
#pragma once
#include "toolkit/toolkit.h"
#include "ui/colours.h"

namespace qz {

struct Ui {
  Toolkit toolkit;
  ColourScheme colours{};
};

// Hands the prompted-input, option-choice and file-picker colours to the
// toolkit, and the picker the file-error box.
void HandColoursToToolkit(Ui& ui);

}  // namespace qz
