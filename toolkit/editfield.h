// The one-line field editor behind the prompts and the form's fields: Left,
// Right, Home, End, Backspace, Del, Insert (insert / overwrite) and typing; a
// text longer than the field scrolls.  The caller owns the text buffer, so
// inputs can run inside one another.
#pragma once
#include <string_view>

#include "platform/keys.h"

namespace qz {

struct Toolkit;

// Longest text a prompt edits.
inline constexpr int kEditMax = 4096;

// A list of keys (0 entries unused): the form's exit keys, or keys that end a
// prompt besides Enter and Esc.
inline constexpr int kMaxListedKeys = 20;
struct KeyList {
  KeyWord keys[kMaxListedKeys] = {};
};
bool HasKey(const KeyList& l, KeyWord k);
// False when the list is full; a key already listed is not added again.
bool AddKey(KeyList& l, KeyWord k);

struct EditField {
  char* buf = nullptr;  // the caller's
  int len = 0, cap = 0;
  int pos = 0;     // cursor, 0..len
  int offset = 0;  // first character shown
  int col = 1, row = 1, width = 1;
  bool insert = true;
  bool upper = false;
  bool fresh = true;  // nothing typed or moved yet: the first character typed replaces the text
  bool scrolls = true;  // false: the text never moves; after a full text the cursor shows on its last place
};

// A key that types a character: not an extended key, not a control code.
// PC characters beyond 127 (typed letters such as é) count as typed.
bool TypedChar(KeyWord k, std::uint8_t& c);

void DrawField(const EditField& f, int fg, int bg, char fill);
void KeepCursorInView(EditField& f);
// Applies an editing key; false for a key the field does not use.
bool EditKey(EditField& f, KeyWord k);
// Edits until Enter, Esc or one of the extra end keys of the toolkit's input
// settings; returns that key.
KeyWord RunEditField(Toolkit& tk, EditField& f);
// The text of the field that RunEditField waits in for a key; false when no
// field waits.
bool FieldWaitingText(const Toolkit& tk, std::string_view& text);
// A message centred on `row` until a key is pressed; the row is put back and
// the key returned.  The idle routine waits meanwhile, as it may write there.
KeyWord ShowRowMessage(Toolkit& tk, int row, int fg, int bg, std::string_view message);
// The message on the error row of the input settings until a key is pressed.
void ShowInputError(Toolkit& tk, std::string_view message);
// Keeps the key that ended an input for LastKey, and returns it.
KeyWord SetLastKey(Toolkit& tk, KeyWord k);

}  // namespace qz
