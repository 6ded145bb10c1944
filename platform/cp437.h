// Code page 437 and Unicode: the glyph each of the 256 codes shows, and the
// code a typed character has in the PC character set.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qz {

// The glyph shown for a code: 1-31 and 127 as their PC glyphs, 0 and 255 blank.
char32_t Cp437ToUnicode(std::uint8_t code);

// The code of a character in CP437, or -1 when it has none.
int UnicodeToCp437(char32_t u);

// UTF-8 bytes of the glyph of a code, ready to send to a terminal.
struct Utf8Glyph {
  char bytes[3];
  std::uint8_t len;
};
const Utf8Glyph& Cp437Glyph(std::uint8_t code);

// UTF-8 encoding of a code point (at most 4 bytes); returns the length, 0 for
// values that are no character.
int EncodeUtf8(char32_t u, char out[4]);

// Bytes of the UTF-8 sequence a lead byte starts (1 for ASCII), 0 for a byte
// that starts none.
int Utf8SequenceLength(std::uint8_t lead);

// The well-formed UTF-8 sequence at s[i]: its length, with its code point in
// `u`; 0 when the bytes there are malformed or cut short.
std::size_t DecodeUtf8(std::string_view s, std::size_t i, char32_t& u);
bool ValidUtf8(std::string_view s);

}  // namespace qz
