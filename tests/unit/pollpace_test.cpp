// The pace of keystroke tests that ask the system.
#include <gtest/gtest.h>

#include "platform/pollpace.h"

namespace qz {
namespace {

TEST(PollPace, AsksAtMostOnceAMillisecond) {
  PollPace pace;
  struct Step {
    long long nowUs;
    bool due;
  } steps[] = {
      {0, true},     {10, false},  {999, false}, {1000, true},  {1500, false},
      {5000, true},  {4000, true},  // a clock that went back asks at once
      {4999, false}, {5000, true},
  };
  for (const Step& s : steps) EXPECT_EQ(pace.due(s.nowUs), s.due) << s.nowUs;
}

}  // namespace
}  // namespace qz
