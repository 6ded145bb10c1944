#include <gtest/gtest.h>

#include <string>

#include "ui/frame.h"

namespace qz {
namespace {

std::string U(std::string_view s) { return std::string(Unscramble(s).view()); }

TEST(Scramble, UnscrambleRotatesOddPlacesDownAndEvenPlacesUp) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"!", " "},           // 33 down one place
      {" ", "}"},           // 32 wraps to 125
      {"A ", "@\""},        // position 2: 32 up two places
      {"A}", "@!"},         // position 2: 125 wraps past 32 to 33
      {"AAA", "@C>"},       // position 3 goes down three places
      {"   ", "}\"{"},      // wrapping at both kinds of place
  };
  for (const auto& c : cases) EXPECT_EQ(U(c.in), c.out) << '"' << c.in << '"';
}

TEST(Scramble, StoredDisplayTextsComeBackAsWritten) {
  EXPECT_EQ(BannerText().view(), "Quizlantern Multiple-Choice Test System, Version 1.0 (c)93");
  const char* lines[] = {"Q U I Z L A N T E R N", "Version 1.0", "Multiple-Choice Tests", "Free to use",
                         "Press a key to begin."};
  for (int n = 1; n <= 5; ++n) EXPECT_EQ(AboutLine(n).view(), lines[n - 1]) << n;
  EXPECT_TRUE(AboutLine(0).empty());
  EXPECT_TRUE(AboutLine(6).empty());
}

}  // namespace
}  // namespace qz
