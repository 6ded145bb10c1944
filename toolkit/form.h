// Field input for forms: tables of one-line fields, each with an ID, a place
// on the screen, a template, a bound text and four neighbours.  The program's
// key hook sees every key first and may dispose of the form and build it anew
// from inside itself; the input then carries on with the new form.  Nothing
// here allocates: the tables live in fixed storage.
#pragma once
#include <string_view>

#include "platform/keys.h"
#include "platform/text.h"
#include "toolkit/editfield.h"

namespace qz {

struct Toolkit;

inline constexpr int kMaxFormTables = 4;
inline constexpr int kMaxFormFields = 32;  // in one table
inline constexpr int kMaxFieldLength = 80;
inline constexpr int kMaxExitKeys = 15;

// What the program does while the input runs.
class Form_Hooks {
 public:
  // Sees every key first: the key (which it may change; 0 makes the input
  // ignore it), the ID of the field the input goes to next (the current one
  // unless the hook changes it) and a request to draw every field again from
  // its text.
  virtual void key(KeyWord& key, int& target, bool& refresh) = 0;
  // Called with the insert mode when the input starts or carries on with a
  // new form, and after each Insert key.
  virtual void insertMode(bool insert) = 0;

 protected:
  ~Form_Hooks() = default;
};

struct Form_Settings {
  int editFg = 0, editBg = 7;    // the field being edited
  int fieldFg = 0, fieldBg = 7;  // the other fields
  int messageFg = 0, messageBg = 7, messageRow = 25;  // the input's one-line messages
  bool escEnds = true;
  bool beepOnRefused = true;
  Form_Hooks* hooks = nullptr;
  KeyList exitKeys;  // keys that end the input as F10 does; at most kMaxExitKeys
};

struct FormField {
  bool defined = false;
  int up = 0, down = 0, previous = 0, next = 0;
  int col = 1, row = 1;
  TextRef text{nullptr, nullptr, 0};
  Text<kMaxFieldLength> templ;
};

struct FormTable {
  int count = 0;
  FormField fields[kMaxFormFields];
};

// The form being built or run: its tables and the field being edited.
struct FormInput {
  FormTable tables[kMaxFormTables];
  int tableCount = 0;
  int table = 0;            // the current table
  unsigned generation = 0;  // changes with every build and disposal
  bool insert = true;       // on whenever the form has just been built
  bool running = false;
  bool waiting = false;  // in the input's own key wait, not in a command of the key hook
  int field = 0;            // ID of the field being edited
  char work[kMaxFieldLength];
  EditField edit;
};

// False when the list already holds kMaxExitKeys keys.
bool Add_Exit_Key(Toolkit& tk, KeyWord k);

// Builds `count` empty form tables; the first becomes current.  Disposes of
// what was there.  False when count is outside 1..kMaxFormTables.
bool Create_Tables(Toolkit& tk, int count);
// Room for `count` fields in the current table.
bool Create_Fields(Toolkit& tk, int count);
// Defines field `id` (1..count) with its up, down, previous and next
// neighbours and the place of its first character.
bool Add_Field(Toolkit& tk, int id, int up, int down, int previous, int next, int col, int row);
// Binds field `id` to `text`; the template has one character a position: "*"
// any character, "!" any character turned to upper case.  The field holds at
// most as many characters as the template has positions.
bool Bind_Field(Toolkit& tk, int id, TextRef text, std::string_view templ);
void Dispose_fields(Toolkit& tk);
void Dispose_Tables(Toolkit& tk);

// Runs the input starting at field `start`: draws every field from its text,
// calls the insert-mode hook, then handles keys until F10 or an exit key
// (or Esc when it ends the input).  Returns that key, 0 when the key hook
// left no form to go on with.
KeyWord Run_Form(Toolkit& tk, int start);
// Copies the text being typed in the current field into its bound text.
void Take_Over_Field(Toolkit& tk);
// True while the input waits for a key in its own loop; false while a command
// of the key hook runs (which may show other questions of the bank).
bool Form_Waits_For_Key(const Toolkit& tk);

}  // namespace qz
