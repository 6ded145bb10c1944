/*
 * Runs DispatchPick on a small table whose handlers each leave their own number in gRan, so both
 * its answer and the row that ran can be checked.
 */
#include <gtest/gtest.h>

#include "shell/dispatch.h"

namespace qz {
namespace {

int gRan = 0;

TEST(Dispatch, APickRunsItsRowOnlyAndOtherPicksNothing) {
  static constexpr PickCommand kTable[] = {
      {1, 1, [] { gRan = 11; }},
      {1, 2, [] { gRan = 12; }},
      {2, 0, [] { gRan = 20; }},
  };
  struct Case {
    int main, sub;
    bool found;
    int ran;
  } cases[] = {
      {1, 1, true, 11}, {1, 2, true, 12}, {2, 0, true, 20},
      {2, 1, false, 0}, {1, 0, false, 0}, {3, 1, false, 0},
  };
  for (const Case& c : cases) {
    // Cleared first, so a pick without a row must leave 0.
    gRan = 0;
    EXPECT_EQ(DispatchPick(kTable, c.main, c.sub), c.found) << c.main << "," << c.sub;
    EXPECT_EQ(gRan, c.ran) << c.main << "," << c.sub;
  }
}

}  // namespace
}  // namespace qz
