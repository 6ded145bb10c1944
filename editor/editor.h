// The question editor of quizedit: its screen, the form of sixteen fields
// bound to the current question, and the edit loop with the editor's commands.
#pragma once

namespace qz {

void DrawEditorScreen();        // the whole editor screen, at start-up
void BlankEditorAreas();        // start-up, New, Load
void DrawEditorSeparator();     // the frame's line across row 9, under the question
void ShowCurrentQuestion();
void ShowEditorFileName();      // name at column 40, row 3, whenever it changes
void RegisterEditorExitKeys();  // the program's menu keys that end the edit loop
void EditLoop(int& mainPick, int& subPick);  // builds the form, runs it, disposes; sets the pick the menu opens at
// The hint being typed into its prompt, stored as Enter would store it.
void TakeOverHintBeingTyped();

}  // namespace qz
