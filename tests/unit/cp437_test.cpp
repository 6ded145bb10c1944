// CP437 glyphs and the terminal facts the real machine draws with.
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/real_terminal.h"
#include "platform/text.h"

namespace qz {
namespace {

TEST(Cp437, TableRoundTrips) {
  EXPECT_EQ(Cp437ToUnicode(0), U' ');
  EXPECT_EQ(Cp437ToUnicode(255), U' ');
  EXPECT_EQ(Cp437ToUnicode(1), U'\u263A');
  EXPECT_EQ(Cp437ToUnicode(127), U'\u2302');
  EXPECT_EQ(Cp437ToUnicode(176), U'\u2591');
  EXPECT_EQ(Cp437ToUnicode(0xC9), U'\u2554');
  for (int c = 1; c < 255; ++c) {
    char32_t u = Cp437ToUnicode(static_cast<std::uint8_t>(c));
    EXPECT_EQ(UnicodeToCp437(u), c) << c;
    const Utf8Glyph& g = Cp437Glyph(static_cast<std::uint8_t>(c));
    char buf[4];
    int n = EncodeUtf8(u, buf);
    ASSERT_EQ(n, g.len);
    EXPECT_EQ(std::string(buf, n), std::string(g.bytes, g.len));
    EXPECT_GE(static_cast<unsigned char>(g.bytes[0]), 0x20) << "control byte for " << c;
  }
  EXPECT_EQ(UnicodeToCp437(U'\u00A0'), 255);
  EXPECT_EQ(UnicodeToCp437(U'\u20AC'), -1);
  EXPECT_EQ(UnicodeToCp437(U'\n'), -1);
}

// Byte texts take an empty view that points nowhere, as a default one does.
TEST(Cp437Text, EmptyViewWithoutDataStoresNothing) {
  Text<4> t(std::string_view{});
  EXPECT_TRUE(t.empty());
  t.append("ab").append(std::string_view{});
  EXPECT_EQ(t, "ab");
  t = std::string_view{};
  EXPECT_TRUE(t.empty());
  TextRef r = t.ref();
  r.assign(std::string_view{});
  EXPECT_EQ(t.size(), 0u);
}

TEST(TerminalFacts, PcColoursToSgr) {
  // PC order: black, blue, green, cyan, red, magenta, brown, grey; then bright.
  const int fg[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
  for (int c = 0; c < 16; ++c) EXPECT_EQ(AnsiForeground(c), fg[c]) << c;
  for (int c = 0; c < 8; ++c) EXPECT_EQ(AnsiBackground(c), fg[c] + 10) << c;
}

TEST(TerminalFacts, TerminfoColours) {
  EXPECT_EQ(TerminfoColours("xterm-256color"), 256);
  EXPECT_EQ(TerminfoColours("xterm"), 8);
  EXPECT_EQ(TerminfoColours("xterm-mono"), -1);
  EXPECT_EQ(TerminfoColours("no-such-terminal"), -2);
  EXPECT_EQ(TerminfoColours("../x/xterm"), -2);
  EXPECT_EQ(TerminfoColours(""), -2);
  // Entries in both number widths, and bytes that are no entry.
  unsigned char cut[40] = {0x1A, 0x01, 2, 0, 1, 0, 14, 0, 0, 0, 0, 0, 'x', 0, 1};
  EXPECT_EQ(TerminfoColoursFromBytes(cut, sizeof cut), -2);  // colors would lie at 42
  unsigned char small[64] = {0x1A, 0x01, 2, 0, 1, 0, 14, 0, 0, 0, 0, 0, 'x', 0, 1, 0};
  small[16 + 26] = 16;
  EXPECT_EQ(TerminfoColoursFromBytes(small, sizeof small), 16);
  unsigned char wide[80] = {0x1E, 0x02, 1, 0, 0, 0, 14, 0, 0, 0, 0, 0, 0, 0};
  wide[14 + 52] = 0x00;
  wide[14 + 52 + 1] = 0x01;  // 256, little-endian 32 bits
  EXPECT_EQ(TerminfoColoursFromBytes(wide, sizeof wide), 256);
  unsigned char few[64] = {0x1A, 0x01, 2, 0, 1, 0, 5, 0};
  EXPECT_EQ(TerminfoColoursFromBytes(few, sizeof few), -1);
  unsigned char junk[64] = {'h', 'e', 'l', 'l', 'o'};
  EXPECT_EQ(TerminfoColoursFromBytes(junk, sizeof junk), -2);
}

TEST(TerminalFacts, CursorAddressing) {
  struct Case {
    const char* term;
    bool addressable;
  } cases[] = {
      {"xterm-256color", true}, {"linux", true},  {"dumb", false},
      {"", false},              {nullptr, false}, {"no-such-terminal", true},  // taken to be like the others
  };
  for (const Case& c : cases) EXPECT_EQ(CursorAddressable(c.term), c.addressable) << (c.term ? c.term : "(none)");
  // The strings' offsets follow the numbers: cup is the eleventh, -1 when absent.
  unsigned char e[64] = {0x1A, 0x01, 2, 0, 1, 0, 1, 0, 11, 0, 0, 0, 'x', 0, 1, 0, 0, 0};
  e[18 + 20] = 0xFF;
  e[18 + 21] = 0xFF;
  EXPECT_EQ(TerminfoCursorAddressFromBytes(e, sizeof e), 0);
  e[18 + 20] = 5;
  e[18 + 21] = 0;
  EXPECT_EQ(TerminfoCursorAddressFromBytes(e, sizeof e), 1);
  EXPECT_EQ(TerminfoCursorAddressFromBytes(e, 20), -2);
  e[8] = 10;  // fewer strings than that
  EXPECT_EQ(TerminfoCursorAddressFromBytes(e, sizeof e), 0);
}

}  // namespace
}  // namespace qz
