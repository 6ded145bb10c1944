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

TEST(Scramble, ScrambleUndoesUnscrambleOnPrintableTexts) {
  std::string all;
  for (int c = 32; c <= 125; ++c) all += static_cast<char>(c);
  std::string long_text;
  for (int i = 0; i < 255; ++i) long_text += static_cast<char>(32 + (i * 7) % 94);
  for (const std::string& plain : {all, long_text, std::string("}}}}}}}}"), std::string("       ")}) {
    Text<255> stored = Scramble(plain);
    ASSERT_EQ(stored.size(), plain.size());
    for (char ch : stored.view()) {
      EXPECT_GE(static_cast<unsigned char>(ch), 32);
      EXPECT_LE(static_cast<unsigned char>(ch), 125);
    }
    EXPECT_EQ(U(stored.view()), plain);
    EXPECT_EQ(std::string(Scramble(U(plain)).view()), plain);
  }
}

TEST(Scramble, DisplayTextsHaveTheirWidths) {
  EXPECT_EQ(BannerText().size(), 58u);
  EXPECT_EQ(BannerText().view().substr(0, 11), "Quizlantern");
  const std::size_t widths[] = {21, 11, 21, 11, 21};
  for (int n = 1; n <= 5; ++n) {
    Text<255> line = AboutLine(n);
    EXPECT_FALSE(line.empty()) << n;
    EXPECT_LE(line.size(), widths[n - 1]) << n;
  }
  EXPECT_TRUE(AboutLine(0).empty());
  EXPECT_TRUE(AboutLine(6).empty());
}

}  // namespace
}  // namespace qz
