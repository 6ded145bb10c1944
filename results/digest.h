// The SHA-256 of a question file's bytes, which tells one version of a test
// from another.
#pragma once
#include <string>
#include <string_view>

namespace qz {

// 64 lower-case hex digits.
std::string Sha256Hex(std::string_view bytes);

}  // namespace qz
