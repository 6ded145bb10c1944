// The versions and their keys as plain text: UTF-8, no line over 80 columns.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "paper/versions.h"

namespace qz {

// What every page names: the set's number (0 while it has none), its seed
// and options, and the day it was made (YYYY-MM-DD).
struct SetHeading {
  int number = 0;
  std::uint64_t seed = 0;
  Shuffle shuffle = Shuffle::None;
  std::string date;
};
// "set 7, seed 1234" ("seed 1234" without a number).
std::string SetName(const SetHeading& h);

// CP437 bytes as UTF-8, each code as the glyph it shows.
std::string Cp437ToUtf8(std::string_view bytes);

// One version: the header, the version, lines for name, class and date; the
// questions ("12." then its lines, each choice's first line "B. "); then the
// answer sheet.
std::string VersionText(const PaperTest& t, const PaperVersion& v, const SetHeading& h);
// Every version's key ("Version B", then "12. B" a question), then the table
// from each version's question to the file's question and letter.
std::string KeysText(const PaperTest& t, const std::vector<PaperVersion>& versions, const SetHeading& h);

}  // namespace qz
