// A zip archive of stored (uncompressed) entries, each with its CRC-32.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace qz {

std::uint32_t Crc32(std::string_view bytes);

struct ZipWriter {
  std::string& out;
  std::string directory;  // central directory, written by finish
  int entries = 0;
  void add(std::string_view name, std::string_view bytes);
  void finish();
};

}  // namespace qz
