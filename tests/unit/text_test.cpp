/*
 * Checks that fixed-capacity texts cut what does not fit when built, appended to or copied into a
 * smaller one, and that ParseNumber gives 0 for anything that is no number while ParseWholeNumber
 * reports failure apart from the value.
 */
#include <gtest/gtest.h>

#include "platform/text.h"

namespace qz {
namespace {

TEST(Text, StoringALongerTextCutsIt) {
  Text<5> t("abcdefgh");
  EXPECT_EQ(t.view(), "abcde");
  t = "xy";
  // Only three of the five digits fit after the two letters.
  t.append("12345");
  EXPECT_EQ(t.view(), "xy123");
  Text<3> narrow = t;
  EXPECT_EQ(narrow.view(), "xy1");
}

TEST(Text, FieldNumbers) {
  struct Case {
    const char* text;
    long value;
  } cases[] = {{"12", 12}, {"  600", 600}, {"", 0}, {"T", 0}, {"12x", 0}, {"-5", -5}, {"007", 7}};
  for (const auto& c : cases) EXPECT_EQ(ParseNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST(Text, PromptNumbersAllowSurroundingBlanksOnly) {
  long v = -1;
  EXPECT_TRUE(ParseWholeNumber(" 42 ", v));
  EXPECT_EQ(v, 42);
  EXPECT_FALSE(ParseWholeNumber("4 2", v));
  EXPECT_FALSE(ParseWholeNumber("   ", v));
  EXPECT_FALSE(ParseWholeNumber("abc", v));
  EXPECT_EQ(NumTextRight(7, 3).view(), "  7");
}

}  // namespace
}  // namespace qz
