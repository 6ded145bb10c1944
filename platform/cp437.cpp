/*
 * Translates single characters between PC codes, Unicode and UTF-8, using two tables for codes
 * 0-31 and 128-255, with ASCII standing for itself. Glyph reads the tables forwards;
 * UnicodeToCp437 searches them backwards, then tries the look-alikes. The UTF-8 form of all 256
 * glyphs is computed at compile time through Glyph and Encode, so Cp437Glyph is a plain lookup.
 * Decoding needs no table: Utf8SequenceLength sizes a sequence, DecodeUtf8 checks and assembles
 * it, and ValidUtf8 repeats that along a string. The tables are constant, so calls need no order.
 */
#include "platform/cp437.h"

#include <array>

namespace qz {

namespace {

constexpr char16_t kLow[32] = {
    u' ',    u'\u263A', u'\u263B', u'\u2665', u'\u2666', u'\u2663', u'\u2660', u'\u2022',
    u'\u25D8', u'\u25CB', u'\u25D9', u'\u2642', u'\u2640', u'\u266A', u'\u266B', u'\u263C',
    u'\u25BA', u'\u25C4', u'\u2195', u'\u203C', u'\u00B6', u'\u00A7', u'\u25AC', u'\u21A8',
    u'\u2191', u'\u2193', u'\u2192', u'\u2190', u'\u221F', u'\u2194', u'\u25B2', u'\u25BC',
};

// Indexed by code minus 128: code 0xE1 is entry 97, U+00DF.
constexpr char16_t kHigh[128] = {
    u'\u00C7', u'\u00FC', u'\u00E9', u'\u00E2', u'\u00E4', u'\u00E0', u'\u00E5', u'\u00E7',
    u'\u00EA', u'\u00EB', u'\u00E8', u'\u00EF', u'\u00EE', u'\u00EC', u'\u00C4', u'\u00C5',
    u'\u00C9', u'\u00E6', u'\u00C6', u'\u00F4', u'\u00F6', u'\u00F2', u'\u00FB', u'\u00F9',
    u'\u00FF', u'\u00D6', u'\u00DC', u'\u00A2', u'\u00A3', u'\u00A5', u'\u20A7', u'\u0192',
    u'\u00E1', u'\u00ED', u'\u00F3', u'\u00FA', u'\u00F1', u'\u00D1', u'\u00AA', u'\u00BA',
    u'\u00BF', u'\u2310', u'\u00AC', u'\u00BD', u'\u00BC', u'\u00A1', u'\u00AB', u'\u00BB',
    u'\u2591', u'\u2592', u'\u2593', u'\u2502', u'\u2524', u'\u2561', u'\u2562', u'\u2556',
    u'\u2555', u'\u2563', u'\u2551', u'\u2557', u'\u255D', u'\u255C', u'\u255B', u'\u2510',
    u'\u2514', u'\u2534', u'\u252C', u'\u251C', u'\u2500', u'\u253C', u'\u255E', u'\u255F',
    u'\u255A', u'\u2554', u'\u2569', u'\u2566', u'\u2560', u'\u2550', u'\u256C', u'\u2567',
    u'\u2568', u'\u2564', u'\u2565', u'\u2559', u'\u2558', u'\u2552', u'\u2553', u'\u256B',
    u'\u256A', u'\u2518', u'\u250C', u'\u2588', u'\u2584', u'\u258C', u'\u2590', u'\u2580',
    u'\u03B1', u'\u00DF', u'\u0393', u'\u03C0', u'\u03A3', u'\u03C3', u'\u00B5', u'\u03C4',
    u'\u03A6', u'\u0398', u'\u03A9', u'\u03B4', u'\u221E', u'\u03C6', u'\u03B5', u'\u2229',
    u'\u2261', u'\u00B1', u'\u2265', u'\u2264', u'\u2320', u'\u2321', u'\u00F7', u'\u2248',
    u'\u00B0', u'\u2219', u'\u00B7', u'\u221A', u'\u207F', u'\u00B2', u'\u25A0', u' ',
};

// Characters typed in their usual look-alikes.
struct Alias {
  char16_t u;
  std::uint8_t code;
};
// Searched after both tables, so an exact glyph wins. These go one way: U+03B2 gives 0xE1, which
// turns back into U+00DF.
constexpr Alias kAliases[] = {
    {u'\u00A0', 255}, {u'\u03B2', 0xE1}, {u'\u03BC', 0xE6}, {u'\u2126', 0xEA},
    {u'\u2208', 0xEE}, {u'\u2211', 0xE4}, {u'\u00F0', 0xEB}, {u'\u2205', 0xED},
};

// `c` must be 0 to 255, since the table indexes are not checked.
constexpr char32_t Glyph(int c) {
  if (c < 32) return kLow[c];
  if (c < 127) return static_cast<char32_t>(c);
  if (c == 127) return U'\u2302';
  return kHigh[c - 128];
}

constexpr int Encode(char32_t u, char* out) {
  if (u < 0x80) {
    out[0] = static_cast<char>(u);
    return 1;
  }
  if (u < 0x800) {
    out[0] = static_cast<char>(0xC0 | (u >> 6));
    out[1] = static_cast<char>(0x80 | (u & 0x3F));
    return 2;
  }
  // Surrogates would fit the three-byte form below, so they are turned away before it.
  if (u >= 0xD800 && u <= 0xDFFF) return 0;
  // U+2302 splits into 2, 0x0C and 0x02, giving E2 8C 82.
  if (u < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (u >> 12));
    out[1] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (u & 0x3F));
    return 3;
  }
  if (u < 0x110000) {
    out[0] = static_cast<char>(0xF0 | (u >> 18));
    out[1] = static_cast<char>(0x80 | ((u >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (u & 0x3F));
    return 4;
  }
  return 0;
}

constexpr std::array<Utf8Glyph, 256> MakeGlyphs() {
  std::array<Utf8Glyph, 256> t{};
  for (int c = 0; c < 256; ++c) {
    char buf[4] = {};
    int n = Encode(Glyph(c), buf);
    t[c].len = static_cast<std::uint8_t>(n);
    // Every glyph lies below U+10000 and takes at most three bytes; the bound keeps the copy
    // inside `bytes`.
    for (int i = 0; i < n && i < 3; ++i) t[c].bytes[i] = buf[i];
  }
  return t;
}

constexpr std::array<Utf8Glyph, 256> kGlyphs = MakeGlyphs();

}  // namespace

char32_t Cp437ToUnicode(std::uint8_t code) { return Glyph(code); }

int UnicodeToCp437(char32_t u) {
  if (u >= 32 && u < 127) return static_cast<int>(u);
  if (u < 32 || u == 127) return -1;  // control characters are keys, not glyphs
  // Results here are below 32, as U+00B6 gives 20; ProgramName accepts only codes from 0x80 up for
  // multi-byte letters.
  for (int c = 1; c < 32; ++c)
    if (kLow[c] == u) return c;
  if (u == U'\u2302') return 127;
  for (int c = 0; c < 127; ++c)  // 255 is a blank: reached through its alias
    if (kHigh[c] == u) return c + 128;
  for (const Alias& a : kAliases)
    if (a.u == u) return a.code;
  return -1;
}

const Utf8Glyph& Cp437Glyph(std::uint8_t code) { return kGlyphs[code]; }

int EncodeUtf8(char32_t u, char out[4]) { return Encode(u, out); }

int Utf8SequenceLength(std::uint8_t lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  // Continuation bytes 80-BF, C0 and C1 (overlong forms only) and F5 upwards (past U+10FFFF) end
  // here.
  return 0;
}

// `i` must be inside `s`. `u` may already be overwritten when the result is 0.
std::size_t DecodeUtf8(std::string_view s, std::size_t i, char32_t& u) {
  auto b = static_cast<std::uint8_t>(s[i]);
  auto n = static_cast<std::size_t>(Utf8SequenceLength(b));
  if (n == 0 || i + n > s.size()) return 0;
  // The mask strips the length bits from the lead byte: E2 leaves 2, then 8C and 82 build 0x8C and
  // 0x2302.
  u = n == 1 ? b : b & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
  for (std::size_t k = 1; k < n; ++k) {
    auto c = static_cast<std::uint8_t>(s[i + k]);
    if ((c & 0xC0) != 0x80) return 0;
    u = u << 6 | (c & 0x3F);
  }
  // Two-byte overlongs need no test, as their leads C0 and C1 were refused above.
  bool overlong = (n == 3 && u < 0x800) || (n == 4 && u < 0x10000);
  if (overlong || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) return 0;
  return n;
}

// An empty string counts as valid.
bool ValidUtf8(std::string_view s) {
  char32_t u;
  for (std::size_t i = 0; i < s.size();) {
    std::size_t n = DecodeUtf8(s, i, u);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

}  // namespace qz
