// The option and setup prompts both programs share: number, choice and text
// prompts placed over the screen, each keeping the screen in slot 1.
#pragma once
#include <string_view>

#include "shell/state.h"

namespace qz {

// A box with a cleared inside from (col1,row1) to (col2,row2), then the option
// choice at (col,row); true when the first option is highlighted at the end.
bool ChoicePrompt(Ui& ui, int col1, int row1, int col2, int row2, int col, int row, std::string_view caption,
                  std::string_view options, bool on);

// Setup picks.
void SoundPrompt(ProgramState& s);
void DataDirectoryPrompt(ProgramState& s);
void FormLengthPrompt(ProgramState& s);

}  // namespace qz
