/*
 * Hashes bytes with Nettle's SHA-256 and spells the result as lower-case hex; Sha256Hex runs the
 * same stream over one whole buffer.
 */
#include "results/digest.h"

namespace qz {

Sha256Stream::Sha256Stream() { sha256_init(&ctx_); }

void Sha256Stream::feed(const std::uint8_t* bytes, std::size_t n) { sha256_update(&ctx_, n, bytes); }

void Sha256Stream::finish(char (&hex)[64]) {
  std::uint8_t d[SHA256_DIGEST_SIZE];
  sha256_digest(&ctx_, sizeof d, d);
  static constexpr char kHex[] = "0123456789abcdef";
  for (int i = 0; i < SHA256_DIGEST_SIZE; ++i) {
    // High four bits first: the byte 0x3a becomes '3', then 'a'.
    hex[2 * i] = kHex[d[i] >> 4];
    hex[2 * i + 1] = kHex[d[i] & 15];
  }
}

std::string Sha256Hex(std::string_view bytes) {
  Sha256Stream s;
  s.feed(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  char hex[64];
  s.finish(hex);
  return std::string(hex, sizeof hex);
}

}  // namespace qz
