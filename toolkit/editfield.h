// The one-line field editor behind the prompts: Left, Right, Home, End,
// Backspace, Del, Insert (insert / overwrite) and typing; a text longer than
// the field scrolls.  The first character typed replaces the text offered.
#pragma once
#include <string_view>

#include "platform/keys.h"

namespace qz {

inline constexpr int kEditMax = 4096;

struct EditField {
  char* buf = nullptr;
  int len = 0, cap = 0;
  int pos = 0;     // cursor, 0..len
  int offset = 0;  // first character shown
  int col = 1, row = 1, width = 1;
  bool insert = true;
  bool upper = false;
  bool fresh = true;  // nothing typed or moved yet
};

void DrawField(const EditField& f);
void KeepCursorInView(EditField& f);
// Applies an editing key; false for a key the field does not use.
bool EditKey(EditField& f, KeyWord k);
// Edits until Enter, Esc or one of the extra end keys of gInput; returns that key.
KeyWord RunEditField(EditField& f);
// The message on the error row until a key is pressed; the row is put back.
void ShowInputError(std::string_view message);
// Keeps the key that ended an input for LastKey, and returns it.
KeyWord SetLastKey(KeyWord k);

}  // namespace qz
