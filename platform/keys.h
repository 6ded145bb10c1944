// BIOS key words: scan code * 256 + character code.
#pragma once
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
}  // namespace key

// Scan code of a letter key on the PC keyboard (A-Z, either case), 0 for others.
std::uint8_t LetterScan(char letter);
// Alt with a letter: the letter's scan code and character 0.
KeyWord AltKey(char letter);
// The key word a PC keyboard gives for a plain CP437 character (US layout scan
// codes for ASCII; Ctrl-letter for 1 to 26; scan code 0 for characters that were
// only typed through Alt and the keypad).
KeyWord CharKey(std::uint8_t ch);
// A readable name such as "F1", "Alt-X", "Ctrl-PgUp", "'a'" (for tests and logs).
Text<24> KeyName(KeyWord k);

}  // namespace qz
