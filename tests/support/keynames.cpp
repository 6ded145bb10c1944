/*
 * Turns a key word into a short readable name. Fixed names are tried first, then Alt and Ctrl
 * letters by their scan codes, then printable characters, and a key that fits none of these is
 * shown as its number.
 */
#include "tests/support/keynames.h"

namespace qz {

Text<24> KeyName(KeyWord k) {
  struct Named {
    KeyWord key;
    const char* name;
  };
  static constexpr Named kNames[] = {
      {key::Esc, "Esc"},         {key::Enter, "Enter"},       {key::Backspace, "Backspace"},
      {key::Tab, "Tab"},         {key::ShiftTab, "Shift-Tab"}, {key::Space, "Space"},
      {key::F1, "F1"},           {key::F2, "F2"},             {key::F3, "F3"},
      {key::F4, "F4"},           {key::F5, "F5"},             {key::F6, "F6"},
      {key::F7, "F7"},           {key::F8, "F8"},             {key::F9, "F9"},
      {key::F10, "F10"},         {key::Home, "Home"},         {key::Up, "Up"},
      {key::PgUp, "PgUp"},       {key::Left, "Left"},         {key::Right, "Right"},
      {key::End, "End"},         {key::Down, "Down"},         {key::PgDn, "PgDn"},
      {key::Insert, "Insert"},   {key::Delete, "Delete"},     {key::CtrlLeft, "Ctrl-Left"},
      {key::CtrlRight, "Ctrl-Right"}, {key::CtrlEnd, "Ctrl-End"}, {key::CtrlPgDn, "Ctrl-PgDn"},
      {key::CtrlHome, "Ctrl-Home"}, {key::CtrlPgUp, "Ctrl-PgUp"},
  };
  // The table goes before the character rules, so a key listed here keeps its own name even where
  // its character would also fit a later rule.
  for (const auto& n : kNames)
    if (n.key == k) return Text<24>(n.name);
  if (k == 0) return Text<24>("none");
  std::uint8_t ch = CharOf(k), scan = ScanOf(k);
  if (ch == 0) {
    for (char l = 'A'; l <= 'Z'; ++l)
      if (LetterScan(l) == scan) return Text<24>("Alt-").append(l);
  } else if (ch < 27 && scan != 0 && scan == LetterScan(static_cast<char>('A' + ch - 1))) {
    // The character alone does not decide: 3 gives 'A' + 2, so "Ctrl-C", but only when the scan
    // code is that of the letter C as well.
    return Text<24>("Ctrl-").append(static_cast<char>('A' + ch - 1));
  } else if (ch >= 32 && ch < 127) {
    return Text<24>("'").append(static_cast<char>(ch)).append('\'');
  }
  Text<24> out("key ");
  out.append(NumText(k).view());
  return out;
}

}  // namespace qz
