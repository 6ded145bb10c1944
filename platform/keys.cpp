/*
 * Builds BIOS key words from characters through a scan-code table and turns key words back into
 * readable names. LetterScan and CharKey read the table, AltKey pairs a letter's scan code with
 * character 0, and KeyName uses LetterScan again to recognise Alt and Ctrl letters. No state is
 * kept between calls.
 */
#include "platform/keys.h"

#include <cctype>

namespace qz {

namespace {
// US keyboard: for each ASCII character, the scan code of its key.
constexpr std::uint8_t kAsciiScan[128] = {
    // 0-31: Ctrl with a letter or key (8 on Backspace's key, as DEL at the end)
    0, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x0E, 0x0F, 0x24, 0x25, 0x26, 0x1C, 0x31, 0x18,
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x01, 0x2B, 0x1B, 0x07, 0x0C,
    // ' ' ! " # $ % & ' ( ) * + , - . /
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,
    // 0-9 : ; < = > ?
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,
    // @ A-O
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    // P-Z [ \ ] ^ _
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,
    // ` a-o
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    // p-z { | } ~ DEL
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29, 0x0E,
};
}  // namespace

std::uint8_t LetterScan(char letter) {
  unsigned char c = static_cast<unsigned char>(letter);
  // Digits and signs have table entries too but give 0 here, so AltKey('1') is 0.
  if (!std::isalpha(c)) return 0;
  return kAsciiScan[c];
}

KeyWord AltKey(char letter) { return MakeKey(LetterScan(letter), 0); }

KeyWord CharKey(std::uint8_t ch) {
  // The test also keeps the index inside the table; 'a' (0x61) gives 0x1E61.
  if (ch < 128) return MakeKey(kAsciiScan[ch], ch);
  return MakeKey(0, ch);
}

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
  // Fixed names go first: Space (0x3920) would otherwise come out as a quoted blank.
  for (const auto& n : kNames)
    if (n.key == k) return Text<24>(n.name);
  if (k == 0) return Text<24>("none");
  std::uint8_t ch = CharOf(k), scan = ScanOf(k);
  if (ch == 0) {
    // Character 0 with a letter's scan code is Alt: 0x1E00 gives Alt-A.
    for (char l = 'A'; l <= 'Z'; ++l)
      if (LetterScan(l) == scan) return Text<24>("Alt-").append(l);
  } else if (ch < 27 && scan != 0 && scan == LetterScan(static_cast<char>('A' + ch - 1))) {
    // The scan code must be that letter's own: 0x2E03 is Ctrl-C, while 0x1C0D has character 13 but
    // not M's scan code 0x32.
    return Text<24>("Ctrl-").append(static_cast<char>('A' + ch - 1));
  } else if (ch >= 32 && ch < 127) {
    return Text<24>("'").append(static_cast<char>(ch)).append('\'');
  }
  // Words that fit no case end here, such as 0x8D00: character 0, but no letter has scan code
  // 0x8D.
  Text<24> out("key ");
  out.append(NumText(k).view());
  return out;
}

}  // namespace qz
