// The SHA-256 of a question file's bytes, which tells one version of a test
// from another.
#pragma once
#include <nettle/sha2.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qz {

// 64 lower-case hex digits.
std::string Sha256Hex(std::string_view bytes);

// The same of bytes fed in pieces, with no allocation.
class Sha256Stream {
 public:
  Sha256Stream();
  void feed(const std::uint8_t* bytes, std::size_t n);
  // The 64 digits into `hex` (no terminator).
  void finish(char (&hex)[64]);

 private:
  sha256_ctx ctx_;
};

}  // namespace qz
