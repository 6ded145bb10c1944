// Fixed-capacity byte texts.  A text of the system is a CP437 byte string with a
// maximum length; storing a longer text cuts it.  Nothing here allocates.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace qz {

// Longest path text the programs hold (Linux PATH_MAX less the terminator).
inline constexpr std::size_t kPathMax = 4095;

// A view on any Text<N> that lets routines edit texts of different widths.
struct TextRef {
  char* buf;
  std::uint16_t* len;
  std::size_t cap;  // as wide as the pointers, so the record copies in whole words

  std::string_view view() const { return {buf, *len}; }
  void assign(std::string_view s) {
    *len = static_cast<std::uint16_t>(std::min<std::size_t>(s.size(), cap));
    if (*len) std::memmove(buf, s.data(), *len);  // an empty view may have no data
  }
};

template <std::size_t N>
struct Text {
  static_assert(N > 0 && N <= 65535);
  std::uint16_t len = 0;
  char buf[N];

  // A text with static storage is a constant (nothing runs before main());
  // a constant must have every byte set, while at run time the bytes past
  // the length are left as they are.
  constexpr Text() {
    if (std::is_constant_evaluated()) zeroFrom(0);
  }
  constexpr Text(std::string_view s) { assign(s); }  // NOLINT: implicit by design
  constexpr Text& operator=(std::string_view s) {
    assign(s);
    return *this;
  }
  // The length bound by M as well, so that the copy provably stays inside `t`.
  template <std::size_t M>
  constexpr Text(const Text<M>& t) {  // NOLINT
    assign(t.view().substr(0, M));
  }
  template <std::size_t M>
  constexpr Text& operator=(const Text<M>& t) {
    assign(t.view().substr(0, M));
    return *this;
  }
  constexpr Text(const Text&) = default;
  constexpr Text& operator=(const Text&) = default;

  static constexpr std::size_t capacity() { return N; }
  constexpr void assign(std::string_view s) {
    len = static_cast<std::uint16_t>(std::min(s.size(), N));
    if (std::is_constant_evaluated()) {
      for (std::size_t i = 0; i < len; ++i) buf[i] = s[i];
      zeroFrom(len);
    } else if (len) {
      std::memmove(buf, s.data(), len);
    }
  }
  constexpr void clear() { len = 0; }
  Text& append(std::string_view s) {
    std::size_t n = std::min(s.size(), N - len);
    if (n) std::memcpy(buf + len, s.data(), n);
    len = static_cast<std::uint16_t>(len + n);
    return *this;
  }
  Text& append(char c) { return append(std::string_view(&c, 1)); }
  Text& operator+=(std::string_view s) { return append(s); }
  Text& operator+=(char c) { return append(c); }

  constexpr std::string_view view() const { return {buf, len}; }
  constexpr operator std::string_view() const { return view(); }  // NOLINT
  constexpr std::size_t size() const { return len; }
  constexpr bool empty() const { return len == 0; }
  constexpr char& operator[](std::size_t i) { return buf[i]; }
  constexpr char operator[](std::size_t i) const { return buf[i]; }
  TextRef ref() { return {buf, &len, N}; }
  constexpr bool operator==(std::string_view s) const { return view() == s; }

 private:
  constexpr void zeroFrom(std::size_t from) {
    for (std::size_t i = from; i < N; ++i) buf[i] = '\0';
  }
};

// Small text helpers of the toolkit.
inline std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}
inline bool IsBlank(std::string_view s) { return Trim(s).empty(); }

// Letters compared as DOS compares names: a-z as A-Z, every other byte as it is.
inline char FoldCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
inline bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  return true;
}

// Decimal without leading blanks or zeros.
Text<24> NumText(long long n);
// Right-justified in `width` columns.
Text<32> NumTextRight(long long n, int width);
// n copies of c (n is cut to 255).
Text<255> Repeat(char c, int n);
// Decimal integer after leading spaces; anything else gives 0 (as the field readers want).
long ParseNumber(std::string_view s);
// The same, but reports whether the whole text (after leading and before trailing
// spaces) was a number; for prompts that must tell "Invalid number".
bool ParseWholeNumber(std::string_view s, long& out);

}  // namespace qz
