// quizedit's shell: its state, start-up, the menu over the editor screen, the
// Options prompts and the dispatch of menu picks.
#pragma once
#include <string_view>

#include "editor/editor.h"
#include "platform/machine.h"
#include "platform/settings.h"
#include "shell/commands.h"
#include "shell/state.h"

namespace qz {

// quizedit's description: its bars, slots and texts.
ProgramDescription EditProgram();

// quizedit's state: the editor's, over a main screen that shows the question.
class EditState final : public ProgramState, public EditorHost, public EndingHook {
 public:
  EditState() : ProgramState(EditProgram()) {}
  EditorState editor;

  // What the edit loop works with.
  Editing editing();

  void drawMainScreen() override;
  void blankQuestionArea() override;
  void showCurrentQuestion() override;
  void showFileName() override;
  void afterSave() override;
  void fillUnderPanel() override;
  UnsavedWork askToSaveChanges() override;

  void runMenuCommand(int mainPick, int subPick) override;
  [[noreturn]] void fatalError(int number) override;
  // A hang-up or SIGTERM: the unsaved work kept (KeepUnsavedWork).
  void programEnds() override;
};

// quizedit's state from the state its commands get: its own table runs only
// over its own state.
inline EditState& EditStateOf(ProgramState& s) { return static_cast<EditState&>(s); }

// Options picks.
void TimeLimitPrompt(ProgramState& s);
void RandomizeQuestionsPrompt(ProgramState& s);
void RandomizeChoicesPrompt(ProgramState& s);
void HintsPrompt(ProgramState& s);
void InformRightWrongPrompt(ProgramState& s);
void DisplayCorrectPrompt(ProgramState& s);
void VerifyTestCommand(ProgramState& s);
// Setup picks of quizedit alone.
void TestColoursCommand(ProgramState& s);
void UpdateConfigCommand(ProgramState& s);
// Edit: clears the verified mark and hands the keyboard to the editor.
void EditCommand(ProgramState& s);

// quizedit's command table, from which its menu and editor keys come.
CommandTable EditCommands();
// The editor's keys that lead to the menu.
std::span<const MenuKey> EditMenuKeys();

// Start-up (StartUp), then the editor's keys that end the edit loop and the
// keeping of unsaved work when the program is ended from outside.
void EditStartUp(EditState& s);
// Carries out one menu pick; a combination without a command does nothing.
void EditDispatch(ProgramState& s, int mainPick, int subPick);
[[noreturn]] void EditMainLoop(ProgramState& s);
// With `file` (from the command line) loaded at the end of start-up, under
// the settings read from the settings files and the command line.
[[noreturn]] void RunQuizedit(std::string_view file, const Settings& settings);

}  // namespace qz
