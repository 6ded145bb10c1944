// Answers written on paper, read from a spreadsheet's CSV, marked against the
// versions of a set and made attempts of state `paper`.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "paper/versions.h"
#include "results/attempt.h"
#include "results/paperset.h"

namespace qz {

// The versions of a stored set, from its orders; false when they do not fit
// the test (another test, or orders that name what it does not have).
bool VersionsOfSet(const PaperTest& t, const PaperSetRecord& set, std::vector<PaperVersion>& out, std::string& why);

struct BadRow {
  int line = 0;  // in the file, from 1
  std::string why;
};

struct Marking {
  std::vector<Attempt> attempts;  // one a good row, in the file's order
  std::vector<int> lines;         // the line of each
  std::vector<char> versions;     // and its version
  std::vector<BadRow> bad;
  std::string fatal;  // no header with the four columns, or no UTF-8: nothing marked
};

// The rows of the CSV (comma or semicolon, UTF-8, a header row naming login,
// name, version and answers) as attempts at `t` made with `testPath`, at
// time `now`.  An attempt's id comes from the set, version, login, name and
// answers, so the same row marked again is the same attempt.
Marking MarkPaperAnswers(const PaperTest& t, std::string_view testPath, const PaperSetRecord& set,
                         const std::vector<PaperVersion>& versions, std::string_view csv, std::int64_t now);

// The scores as a table: line, login, name, version, right, wrong, none, score.
std::string ScoreTable(const Marking& m);

}  // namespace qz
