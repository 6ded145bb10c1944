/*
 * Builds a zip archive in a string the caller owns. Each add appends a local header and the
 * entry's bytes to out and sets the matching central record aside in directory; finish appends
 * those records and the end record that locates them. Offsets count from the start of out, so it
 * must be empty before the first add, and finish comes once, after the last.
 */
#include "formats/zip.h"

#include <array>

namespace qz {

namespace {

constexpr std::array<std::uint32_t, 256> MakeCrcTable() {
  std::array<std::uint32_t, 256> t{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[n] = c;
  }
  return t;
}
constexpr auto kCrcTable = MakeCrcTable();

// Low byte first, as zip requires, whatever the host's byte order: 0x0102 gives 02 01.
void Put16(std::string& s, std::uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, std::uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

// 1 January 2000, 00:00, so the same bank always gives the same bytes.
constexpr std::uint32_t kDosTime = 0, kDosDate = ((2000 - 1980) << 9) | (1 << 5) | 1;

}  // namespace

// Starting from all ones makes leading zero bytes count; empty input gives 0.
std::uint32_t Crc32(std::string_view bytes) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (char b : bytes) c = kCrcTable[(c ^ static_cast<std::uint8_t>(b)) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

void ZipWriter::add(std::string_view name, std::string_view bytes) {
  // Taken before anything is appended, because the central record must point at the local header.
  auto offset = static_cast<std::uint32_t>(out.size());
  std::uint32_t crc = Crc32(bytes);
  auto size = static_cast<std::uint32_t>(bytes.size());
  auto header = [&](std::string& s, bool central) {
    Put32(s, central ? 0x02014B50u : 0x04034B50u);
    if (central) Put16(s, 20);  // made by: version 2.0
    Put16(s, 20);               // needed to extract
    Put16(s, 1u << 11);         // names in UTF-8
    Put16(s, 0);                // stored
    Put16(s, kDosTime);
    Put16(s, kDosDate);
    Put32(s, crc);
    // Compressed and plain size, equal because entries are stored.
    Put32(s, size);
    Put32(s, size);
    Put16(s, static_cast<std::uint32_t>(name.size()));
    Put16(s, 0);  // extra field
    if (central) {
      Put16(s, 0);  // comment
      Put16(s, 0);  // disk
      Put16(s, 0);  // internal attributes
      Put32(s, 0);  // external attributes
      Put32(s, offset);
    }
    s += name;
  };
  header(out, false);
  out += bytes;
  header(directory, true);
  ++entries;
}

void ZipWriter::finish() {
  // Taken before the directory is appended, so it is the offset where the directory begins.
  auto start = static_cast<std::uint32_t>(out.size());
  out += directory;
  Put32(out, 0x06054B50u);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, static_cast<std::uint32_t>(entries));
  Put16(out, static_cast<std::uint32_t>(entries));
  Put32(out, static_cast<std::uint32_t>(directory.size()));
  Put32(out, start);
  Put16(out, 0);
}

}  // namespace qz
