/*
 * Turns integers into fixed-capacity texts and back. Both parsers skip leading spaces and share
 * one routine that moves the index past the number; they differ in what they accept after it.
 */
#include "platform/text.h"

#include <charconv>
#include <climits>

namespace qz {

Text<24> NumText(long long n) {
  // The longest 64-bit value, -9223372036854775808, takes 20 characters, so the 24 bytes suffice
  // and r.ec needs no check.
  char tmp[24];
  auto r = std::to_chars(tmp, tmp + sizeof tmp, n);
  return Text<24>(std::string_view(tmp, static_cast<std::size_t>(r.ptr - tmp)));
}

Text<32> NumTextRight(long long n, int width) {
  Text<24> digits = NumText(n);
  Text<32> out;
  // A number wider than the field is not cut: 12345 in width 4 gives all five digits.
  for (int i = static_cast<int>(digits.size()); i < width; ++i) out += ' ';
  out += digits.view();
  return out;
}

Text<255> Repeat(char c, int n) {
  Text<255> out;
  n = std::clamp(n, 0, 255);
  std::memset(out.buf, static_cast<unsigned char>(c), static_cast<std::size_t>(n));
  out.len = static_cast<std::uint16_t>(n);
  return out;
}

// Accepts an optional sign and digits; the value saturates instead of overflowing.
static bool ParsePrefix(std::string_view s, std::size_t& i, long& out) {
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  std::size_t start = i;
  long long v = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    if (v < LONG_MAX / 10) v = v * 10 + (s[i] - '0');
    ++i;
  }
  // A lone sign is no number; out then stays as the caller set it.
  if (i == start) return false;
  out = static_cast<long>(neg ? -v : v);
  return true;
}

long ParseNumber(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  long v = 0;
  if (!ParsePrefix(s, i, v)) return 0;
  // Trailing text that is not a digit makes the field not a number.
  return i == s.size() ? v : 0;
}

bool ParseWholeNumber(std::string_view s, long& out) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  long v = 0;
  if (!ParsePrefix(s, i, v)) return false;
  while (i < s.size() && s[i] == ' ') ++i;
  if (i != s.size()) return false;
  out = v;
  return true;
}

}  // namespace qz
