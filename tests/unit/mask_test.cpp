/*
 * Runs a table of masks and file names through MaskMatches and compares each answer with the one
 * DOS users would expect, reporting the pair that differs.
 */
#include <gtest/gtest.h>

#include "toolkit/widgets.h"

namespace qz {
namespace {

// A name is split at its last dot, and a name without a dot has an empty extension: "*." takes
// "MATHS" but not "MATHS.QZL", while "*.QZL" refuses "QZL". An empty mask takes the name it is
// given.
TEST(Mask, DosRulesWithoutRegardToCase) {
  struct Case {
    const char* mask;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "MATHS.QZL", true},
      {"*.*", "README", true},       // no dot at all
      {"*.*", ".hidden", true},
      {"*.*", "a.b.c", true},
      {"*.QZL", "maths.qzl", true},  // case does not count
      {"*.qzl", "Maths.QzL", true},
      {"*.QZL", "maths.qz", false},
      {"*.QZL", "maths.qzlx", false},
      {"*.QZL", "QZL", false},
      {"*.QZL", "old.maths.qzl", true},  // the extension is after the last dot
      {"M*.QZL", "maths.qzl", true},
      {"M*.QZL", "amaths.qzl", false},
      {"*S.QZL", "maths.qzl", true},
      {"?ATHS.*", "maths.txt", true},
      {"?ATHS.*", "aths.txt", false},
      {"FILE????.TXT", "FILE.TXT", true},  // trailing '?' may match nothing
      {"FILE????.TXT", "FILE12.TXT", true},
      {"FILE????.TXT", "FILE12345.TXT", false},
      {"MATHS.*", "MATHS", true},
      {"*.", "MATHS", true},
      {"*.", "MATHS.QZL", false},
      {"*", "any.thing", true},
      {"maths.qzl", "MATHS.QZL", true},
      {"maths.qzl", "MATHS.QZL~", false},
      {"my quiz.*", "My Quiz.qzl", true},
      {"", "x", true},
  };
  for (const auto& c : cases) EXPECT_EQ(MaskMatches(c.mask, c.name), c.match) << c.mask << " vs " << c.name;
}

}  // namespace
}  // namespace qz
