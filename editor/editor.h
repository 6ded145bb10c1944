// The question editor of quizedit: its screen, the form of sixteen fields
// bound to the current question, and the edit loop with the editor's commands.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "bank/bank.h"
#include "bank/config.h"
#include "platform/keys.h"

namespace qz {

struct ProgramDescription;
struct Ui;
struct ColourScheme;
struct Toolkit;

// What the editor does after a key that leads to a menu command or to the menu.
enum class AfterKey : std::uint8_t {
  kGoesOn,    // editing goes on where it was
  kRebuilds,  // the menu opens next at the key's pick; editing goes on over the question now current
  kEnds,      // the menu opens next at the key's pick; the edit loop ends
};
// A key of the editor that gives the menu command at a pick or opens the
// menu there.
struct MenuKey {
  KeyWord key = 0;
  bool runsCommand = false;  // false: the key only opens the menu
  int mainPick = 0, subPick = 0;
  AfterKey after = AfterKey::kGoesOn;
};

// What the editor asks of the program above it.
class EditorHost {
 public:
  // The command of the menu at a pick, for a menu key.
  virtual void runMenuCommand(int mainPick, int subPick) = 0;
  // A fatal run-time error with its number; does not return.
  [[noreturn]] virtual void fatalError(int number) = 0;

 protected:
  ~EditorHost() = default;
};

// The editor's own state between keys.
struct EditorState {
  QuestionRecord* hintFor = nullptr;  // the question whose hint is being typed, while its prompt runs
};

// What an edit loop works with, from the program that holds it.
struct Editing {
  Ui& ui;
  QuestionBank& bank;
  const SetupSettings& setup;
  const ProgramDescription& program;
  std::span<const MenuKey> menuKeys;  // the program's keys that lead to the menu
  EditorState& state;
  EditorHost& host;
};

class EditSession;  // one running edit loop

// A key of the editor (one or two keys alike), its lines on the F1 help
// pages, and what it does to the form over the current question: `target`
// is the field the input goes to next.  No action: the form's own input
// handles the key.
struct EditorKey {
  KeyWord keys[2] = {};
  int helpPage = 0, helpRow = 0;  // page 0: on no page
  std::string_view help;
  void (*run)(EditSession& e, int& target) = nullptr;
  std::string_view moreHelp;  // on the row below
};
std::span<const EditorKey> EditorKeys();

void DrawEditorScreen(const ColourScheme& c, const ProgramDescription& program);  // the whole editor screen, at start-up
void BlankEditorAreas(const ColourScheme& c);        // start-up, New, Load
void DrawEditorSeparator(const ColourScheme& c);     // the frame's line across row 9, under the question
void ShowCurrentQuestion(const ColourScheme& c, QuestionBank& b);
void ShowEditorFileName(const ColourScheme& c, const QuestionBank& b);  // name at column 40, row 3, whenever it changes
void RegisterEditorExitKeys(Toolkit& tk, std::span<const MenuKey> menuKeys);  // the menu keys that end the edit loop
// Builds the form, runs it, disposes; sets the pick the menu opens at.
void EditLoop(const Editing& e, int& mainPick, int& subPick);
// The hint being typed into its prompt, stored as Enter would store it.
void TakeOverHintBeingTyped(const Toolkit& tk, EditorState& s);

}  // namespace qz
