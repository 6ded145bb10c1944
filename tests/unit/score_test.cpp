// Percentage text and the time limit's deadline.
#include <gtest/gtest.h>

#include <string>

#include "testrun/testrun.h"

namespace qz {
namespace {

TEST(Score, PercentageHasTwoDecimalsWithHalvesUp) {
  struct {
    int correct, answered;
    const char* text;
  } cases[] = {{2, 3, "66.67"}, {1, 32, "3.13"}, {3, 3, "100.00"}, {0, 5, "0.00"},
               {1, 3, "33.33"}, {31, 32, "96.88"}, {1, 100, "1.00"}, {99, 100, "99.00"},
               {3, 96, "3.13"},  {2, 64, "3.13"},  {93, 96, "96.88"}};
  for (auto& c : cases)
    EXPECT_EQ(PercentText(static_cast<double>(c.correct) / c.answered * 100).view(), c.text)
        << c.correct << "/" << c.answered;
}

// Every tally a test of up to 100 questions can give, against the rounding
// done in whole numbers: hundredths = (20000 * correct / answered + 1) / 2.
TEST(Score, EveryTallyRoundsAsInWholeNumbers) {
  for (int answered = 1; answered <= 100; ++answered)
    for (int correct = 0; correct <= answered; ++correct) {
      long h = (20000L * correct / answered + 1) / 2;
      std::string want = std::to_string(h / 100) + "." + std::to_string(h % 100 / 10) + std::to_string(h % 10);
      ASSERT_EQ(PercentText(static_cast<double>(correct) / answered * 100).view(), want) << correct << "/" << answered;
    }
}

TEST(TimeLeft, WholeSecondsToTheDeadlineAndWhenTheyChange) {
  struct {
    long long nowMs, deadlineMs;
    int left;
    long long nextMs;
  } cases[] = {
      {0, 20000, 20, 1000},            // the limit at the start
      {1, 20000, 20, 1000},            // a second begun counts whole
      {999, 20000, 20, 1000},
      {1000, 20000, 19, 2000},
      {19999, 20000, 1, 20000},        // the last change is the deadline
      {20000, 20000, 0, -1},           // up at the deadline
      {85000, 20000, 0, -1},           // and after it, however late
      {500, 600500, 600, 1500},        // a limit of 10:00
      {5000, 32772000, 32767, 6000},   // the longest limit a bank holds
  };
  for (auto& c : cases) {
    EXPECT_EQ(SecondsLeft(c.nowMs, c.deadlineMs), c.left) << c.nowMs << " to " << c.deadlineMs;
    EXPECT_EQ(NextChangeMs(c.nowMs, c.deadlineMs), c.nextMs) << c.nowMs << " to " << c.deadlineMs;
  }
}

TEST(TimeLeft, TextIsMinutesAndTwoDigitsInTenColumns) {
  struct {
    int seconds;
    const char* text;
  } cases[] = {
      {600, "Time 10:00"}, {599, "Time 9:59 "}, {65, "Time 1:05 "}, {5, "Time 0:05 "},
      {0, "Time 0:00 "},   {5999, "Time 99:59"}, {6000, "Time100:00"}, {32767, "Time546:07"},
  };
  for (auto& c : cases) EXPECT_EQ(TimeLeftText(c.seconds).view(), c.text) << c.seconds;
}

}  // namespace
}  // namespace qz
