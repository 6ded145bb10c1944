// The question editor of quizedit: its screen, the form of sixteen fields
// bound to the current question, and the edit loop with the editor's commands.
#pragma once
#include <span>
#include <string_view>

#include "platform/keys.h"

namespace qz {

// A key of the editor (one or two keys alike), its lines on the F1 help
// pages, and what it does to the form over the current question: `target`
// is the field the input goes to next.  No action: the form's own input
// handles the key.
struct EditorKey {
  KeyWord keys[2] = {};
  int helpPage = 0, helpRow = 0;  // page 0: on no page
  std::string_view help;
  void (*run)(int& target) = nullptr;
  std::string_view moreHelp;  // on the row below
};
std::span<const EditorKey> EditorKeys();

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
