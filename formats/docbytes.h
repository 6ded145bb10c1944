// A document's bytes as the writers make them.  A piece whose greatest size
// is known gets its room at once and is then written through a plain
// pointer, without a check per byte.  Every room has kSlack bytes more, so
// that a wide store may run past the piece's end.
#pragma once
#include <cassert>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace qz {

class DocBytes {
 public:
  static constexpr std::size_t kSlack = 32;

  // Where `n` more bytes (and the slack) may be written.
  char* room(std::size_t n) {
    if (cap_ - size_ < n + kSlack) grow(n + kSlack);
#ifndef NDEBUG
    roomEnd_ = buf_.get() + size_ + n;
#endif
    return buf_.get() + size_;
  }
  // The bytes written from room()'s pointer on end at `end`.
  void took(char* end) {
    assert(end >= buf_.get() + size_ && end <= roomEnd_);
    size_ = static_cast<std::size_t>(end - buf_.get());
  }
  void reserve(std::size_t n) {
    if (cap_ < n + kSlack) grow(n + kSlack - size_);
  }
  void clear() { size_ = 0; }

  DocBytes& operator+=(std::string_view s) {
    char* p = room(s.size());
    if (!s.empty()) std::memcpy(p, s.data(), s.size());
    size_ += s.size();
    return *this;
  }
  DocBytes& operator+=(char c) {
    *room(1) = c;
    ++size_;
    return *this;
  }

  std::string_view view() const { return {buf_.get(), size_}; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

 private:
  // Room for `more` bytes past the size: at least twice the capacity, the
  // bytes so far kept.
  void grow(std::size_t more);

  std::unique_ptr<char[]> buf_;
  std::size_t size_ = 0, cap_ = 0;
#ifndef NDEBUG
  char* roomEnd_ = nullptr;
#endif
};

// `s` at `p`; the end.
inline char* Put(char* p, std::string_view s) {
  std::memcpy(p, s.data(), s.size());
  return p + s.size();
}
// The same for a literal.  A long one goes in pieces of sixteen bytes, the
// last over the one before, rather than as the compiler's string move, which
// is slow to start.
template <std::size_t N>
[[gnu::always_inline]] inline char* Put(char* p, const char (&s)[N]) {
  constexpr std::size_t n = N - 1;
  if constexpr (n >= 16) {
    for (std::size_t i = 0; i + 16 <= n; i += 16) std::memcpy(p + i, s + i, 16);
    if constexpr (n % 16 != 0) std::memcpy(p + n - 16, s + n - 16, 16);
  } else {
    std::memcpy(p, s, n);
  }
  return p + n;
}

}  // namespace qz
