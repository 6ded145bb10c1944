// The sets of paper versions kept in the results store beside the attempts:
// the test, the seed, the options and every version's question and choice
// orders, each set with a number of its own.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "results/store.h"

namespace qz {

struct PaperSetRecord {
  int number = 0;          // given by the store
  std::string digest;      // of the test
  std::string testName;
  std::uint64_t seed = 0;
  std::string shuffle;     // "questions", "choices", "both", "none"
  int versions = 1;
  std::int64_t created = 0;  // seconds since 1970, UTC
  std::string orders;        // each version a line: "A 3:CAB 1:BA ..." (the file's numbers and letters)
};

class PaperSets {
 public:
  virtual ~PaperSets() = default;
  // The set with r's digest, seed, shuffle and versions when the store has
  // one (`reused`, and r then holds it whole), else r recorded as a new set
  // with the next number.
  virtual bool findOrAdd(PaperSetRecord& r, bool& reused, std::string& why) = 0;
  // The set of that number; false with the reason when there is none.
  virtual bool get(int number, PaperSetRecord& r, std::string& why) = 0;
};

// The sets of the store at `l` (opened and made as OpenStore does; in
// PostgreSQL the schema must have been made by `quizresults init`).
std::unique_ptr<PaperSets> OpenPaperSets(const StoreLocation& l, std::string& why);

}  // namespace qz
