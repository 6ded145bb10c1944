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

TEST(Deadline, CarriesAcrossMinuteHourAndMidnight) {
  struct {
    TimeOfDay start;
    int limit;
    Deadline at;
  } cases[] = {
      {{10, 59, 30, 99}, 60, {11, 0, 30}},
      {{10, 20, 50, 0}, 15, {10, 21, 5}},
      {{23, 59, 59, 0}, 1, {0, 0, 0}},
      {{23, 50, 0, 0}, 600, {0, 0, 0}},
      {{8, 0, 0, 0}, 599, {8, 9, 59}},
      {{23, 30, 0, 0}, 32767, {8, 36, 7}},  // the longest limit a bank holds
  };
  for (auto& c : cases) {
    Deadline d = DeadlineAfter(c.start, c.limit);
    EXPECT_EQ(d.hour * 10000 + d.minute * 100 + d.second, c.at.hour * 10000 + c.at.minute * 100 + c.at.second)
        << c.start.hour << ":" << c.start.minute << ":" << c.start.second << " + " << c.limit;
  }
}

TEST(Deadline, UpAtTheSecondAndAfterItNotBefore) {
  Deadline d = DeadlineAfter({23, 59, 50, 0}, 20);  // 00:00:10
  EXPECT_FALSE(TimeIsUp({23, 59, 50, 0}, d));
  EXPECT_FALSE(TimeIsUp({0, 0, 9, 99}, d));
  EXPECT_TRUE(TimeIsUp({0, 0, 10, 0}, d));
  // A poll that came late (the program was held up) still ends the question.
  EXPECT_TRUE(TimeIsUp({0, 0, 12, 0}, d));
  EXPECT_TRUE(TimeIsUp({0, 50, 0, 0}, d));
  // A clock set back a few seconds does not end the question early.
  EXPECT_FALSE(TimeIsUp({23, 59, 45, 0}, d));
}

}  // namespace
}  // namespace qz
