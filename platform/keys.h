// BIOS key words (scan code * 256 + character code) and their names.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/text.h"

namespace qz {

using KeyWord = std::uint16_t;

constexpr std::uint8_t ScanOf(KeyWord k) { return static_cast<std::uint8_t>(k >> 8); }
constexpr std::uint8_t CharOf(KeyWord k) { return static_cast<std::uint8_t>(k & 0xFF); }
constexpr KeyWord MakeKey(std::uint8_t scan, std::uint8_t ch) { return static_cast<KeyWord>(scan << 8 | ch); }

namespace key {
inline constexpr KeyWord Esc = 0x011B;
inline constexpr KeyWord Enter = 0x1C0D;
inline constexpr KeyWord Backspace = 0x0E08;
inline constexpr KeyWord Tab = 0x0F09;
inline constexpr KeyWord ShiftTab = 0x0F00;
inline constexpr KeyWord Space = 0x3920;
inline constexpr KeyWord F1 = 0x3B00, F2 = 0x3C00, F3 = 0x3D00, F4 = 0x3E00, F5 = 0x3F00;
inline constexpr KeyWord F6 = 0x4000, F7 = 0x4100, F8 = 0x4200, F9 = 0x4300, F10 = 0x4400;
inline constexpr KeyWord Home = 0x4700, Up = 0x4800, PgUp = 0x4900, Left = 0x4B00;
inline constexpr KeyWord Right = 0x4D00, End = 0x4F00, Down = 0x5000, PgDn = 0x5100;
inline constexpr KeyWord Insert = 0x5200, Delete = 0x5300;
inline constexpr KeyWord CtrlLeft = 0x7300, CtrlRight = 0x7400, CtrlEnd = 0x7500;
inline constexpr KeyWord CtrlPgDn = 0x7600, CtrlHome = 0x7700, CtrlPgUp = 0x8400;
// A typed character the character set has no place for (no PC key gives it).
inline constexpr KeyWord Unplaced = 0xFF00;
// No key: a mouse report, read with Machine::lastClick().  Scan code 0xFE is
// none the keyboard gives.
inline constexpr KeyWord Mouse = 0xFE00;
}  // namespace key

namespace detail {
// US keyboard: for each ASCII character, the scan code of its key.
inline constexpr std::uint8_t kAsciiScan[128] = {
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
}  // namespace detail

// Scan code of a letter key on the PC keyboard (A-Z, either case), 0 for others.
constexpr std::uint8_t LetterScan(char letter) {
  bool isLetter = (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
  return isLetter ? detail::kAsciiScan[static_cast<unsigned char>(letter)] : 0;
}
// Alt with a letter: the letter's scan code and character 0.
constexpr KeyWord AltKey(char letter) { return MakeKey(LetterScan(letter), 0); }
// The key word a PC keyboard gives for a plain CP437 character (US layout scan
// codes for ASCII; Ctrl-letter for 1 to 26; scan code 0 for characters that were
// only typed through Alt and the keypad).
constexpr KeyWord CharKey(std::uint8_t ch) { return ch < 128 ? MakeKey(detail::kAsciiScan[ch], ch) : MakeKey(0, ch); }
// A key told by its character when it types one (Enter for any key that
// types 13), by its scan code otherwise: the key word of CharKey or of the
// key alone.
constexpr KeyWord ByCharacter(KeyWord k) { return CharOf(k) != 0 ? CharKey(CharOf(k)) : MakeKey(ScanOf(k), 0); }

// A key's name as the screens and messages write it: "F1", "Ctrl-Right",
// "Alt-X", "Ctrl-A"; a printable character in quotes ("'a'"), 0 "none",
// any other key word "key" and its number.
struct KeyNameText {
  std::array<char, 12> chars{};
  std::size_t size = 0;
  constexpr std::string_view view() const { return {chars.data(), size}; }
  constexpr KeyNameText& append(std::string_view s) {
    for (char c : s)
      if (size < chars.size()) chars[size++] = c;
    return *this;
  }
};

namespace detail {
struct NamedKey {
  KeyWord key;
  std::string_view name;
};
inline constexpr NamedKey kKeyNames[] = {
    {key::Esc, "Esc"},           {key::Enter, "Enter"},         {key::Backspace, "Backspace"},
    {key::Tab, "Tab"},           {key::ShiftTab, "Shift-Tab"},  {key::Space, "Space"},
    {key::F1, "F1"},             {key::F2, "F2"},               {key::F3, "F3"},
    {key::F4, "F4"},             {key::F5, "F5"},               {key::F6, "F6"},
    {key::F7, "F7"},             {key::F8, "F8"},               {key::F9, "F9"},
    {key::F10, "F10"},           {key::Home, "Home"},           {key::Up, "Up"},
    {key::PgUp, "PgUp"},         {key::Left, "Left"},           {key::Right, "Right"},
    {key::End, "End"},           {key::Down, "Down"},           {key::PgDn, "PgDn"},
    {key::Insert, "Insert"},     {key::Delete, "Delete"},       {key::CtrlLeft, "Ctrl-Left"},
    {key::CtrlRight, "Ctrl-Right"}, {key::CtrlEnd, "Ctrl-End"}, {key::CtrlPgDn, "Ctrl-PgDn"},
    {key::CtrlHome, "Ctrl-Home"}, {key::CtrlPgUp, "Ctrl-PgUp"},
};
}  // namespace detail

constexpr KeyNameText KeyName(KeyWord k) {
  KeyNameText out;
  for (const auto& n : detail::kKeyNames)
    if (n.key == k) return out.append(n.name);
  if (k == 0) return out.append("none");
  std::uint8_t ch = CharOf(k), scan = ScanOf(k);
  for (char l = 'A'; l <= 'Z'; ++l) {
    if (scan != LetterScan(l)) continue;
    if (ch == 0) return out.append("Alt-").append({&l, 1});
    if (ch == l - 'A' + 1) return out.append("Ctrl-").append({&l, 1});
  }
  if (ch >= 32 && ch < 127) {
    char c = static_cast<char>(ch);
    return out.append("'").append({&c, 1}).append("'");
  }
  char digits[5];
  int n = 0;
  for (unsigned v = k; v != 0 || n == 0; v /= 10) digits[n++] = static_cast<char>('0' + v % 10);
  out.append("key ");
  while (n > 0) out.append({&digits[--n], 1});
  return out;
}

}  // namespace qz
