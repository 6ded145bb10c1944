#include "platform/keydecode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keys.h"


namespace qz {
namespace {

std::vector<KeyWord> Decode(const std::string& bytes, bool flushAtEnd = true, KeyDecoder* use = nullptr) {
  KeyDecoder local;
  KeyDecoder& d = use ? *use : local;
  d.feed(bytes.data(), bytes.size());
  if (flushAtEnd) d.flush();
  std::vector<KeyWord> out;
  while (d.hasKey()) out.push_back(d.popKey());
  return out;
}

std::string Names(const std::vector<KeyWord>& keys) {
  std::string s;
  for (KeyWord k : keys) s += std::string(KeyName(k).view()) + " ";
  return s;
}

struct Case {
  const char* bytes;
  std::vector<KeyWord> keys;
};

TEST(KeyDecode, SequencesGiveBiosKeyWords) {
  const Case cases[] = {
      // Function keys: ESC O, ESC [ n ~, Linux console, with modifiers.
      {"\x1bOP\x1bOQ\x1bOR\x1bOS", {key::F1, key::F2, key::F3, key::F4}},
      {"\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~", {key::F5, key::F6, key::F7, key::F8, key::F9, key::F10}},
      {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~", {key::F1, key::F2, key::F3, key::F4}},
      {"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", {key::F1, key::F2, key::F3, key::F4, key::F5}},
      {"\x1b[23~\x1b[24~", {0x8500, 0x8600}},
      {"\x1b[1;2P\x1b[1;5Q\x1b[1;3R\x1b[15;2~\x1b[21;5~\x1b[20;3~", {0x5400, 0x5F00, 0x6A00, 0x5800, 0x6700, 0x7000}},
      // Navigation keys, both Home/End forms, application mode.
      {"\x1b[A\x1b[B\x1b[C\x1b[D", {key::Up, key::Down, key::Right, key::Left}},
      {"\x1bOA\x1bOB\x1bOC\x1bOD", {key::Up, key::Down, key::Right, key::Left}},
      {"\x1b[1~\x1b[H\x1bOH\x1b[7~", {key::Home, key::Home, key::Home, key::Home}},
      {"\x1b[4~\x1b[F\x1bOF\x1b[8~", {key::End, key::End, key::End, key::End}},
      {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {key::Insert, key::Delete, key::PgUp, key::PgDn}},
      // Modified navigation keys.
      {"\x1b[1;5D\x1b[1;5C\x1b[5;5~\x1b[6;5~", {key::CtrlLeft, key::CtrlRight, key::CtrlPgUp, key::CtrlPgDn}},
      {"\x1b[1;5H\x1b[1;5F\x1b[1;5A\x1b[1;5B", {key::CtrlHome, key::CtrlEnd, 0x8D00, 0x9100}},
      {"\x1b[1;3A\x1b[1;3D\x1b[3;3~\x1b[1;2C\x1b[1;9B", {0x9800, 0x9B00, 0xA300, key::Right, 0xA000}},
      {"\x1b[5^\x1b[d\x1bOc", {key::CtrlPgUp, key::Left, key::CtrlRight}},
      {"\x1b[Z", {key::ShiftTab}},
      // Plain keys.
      {"\r\x7f\x08\t ", {key::Enter, key::Backspace, key::Backspace, key::Tab, key::Space}},
      {"aZ1?", {CharKey('a'), CharKey('Z'), CharKey('1'), CharKey('?')}},
      {"\x01\x1a\x13", {0x1E01, 0x2C1A, 0x1F13}},
      // Alt as an Esc prefix, upper or lower case; Alt with digits and others.
      {"\x1bx\x1bX\x1bh", {AltKey('X'), AltKey('X'), AltKey('H')}},
      {"\x1b" "1\x1b" "0\x1b-\x1b\x7f\x1b\r", {0x7800, 0x8100, 0x8200, 0x0E00, 0x1C00}},
      // Alt with the 8th bit: a raw byte, and UTF-8 of a character CP437 lacks.
      {"\xf8", {AltKey('X')}},
      {"\xc3\xb8", {AltKey('X')}},
      // UTF-8 characters that CP437 has become their codes.
      {"\xc3\xa9\xe2\x96\x91\xc3\x9f", {MakeKey(0, 0x82), MakeKey(0, 0xB0), MakeKey(0, 0xE1)}},
      // A typed glyph of a control code is text, not Ctrl.
      {"\xe2\x98\xba\xe2\x8c\x82", {MakeKey(0, 1), MakeKey(0, 127)}},
      // Characters with no CP437 code (€, Ł, “, and € by the kitty protocol)
      // give the unplaced key; unknown sequences give nothing.
      {"\xe2\x82\xac\x1b[99~\x1b[?1;2c\x1b[200~x", {key::Unplaced, CharKey('x')}},
      {"\xc5\x81\xe2\x80\x9c\x1b[8364u", {key::Unplaced, key::Unplaced, key::Unplaced}},
      // An overlong form and a surrogate are no characters.
      {"\xe0\x81\x81\xed\xa0\x80" "b", {CharKey('b')}},
      // Kitty keyboard protocol.
      {"\x1b[27u\x1b[97;5u\x1b[120;3u\x1b[13u\x1b[9;2u\x1b[97;2u\x1b[97;1:3u", {key::Esc, 0x1E01, AltKey('X'), key::Enter, key::ShiftTab, CharKey('A')}},
      {"\x1b[57399u\x1b[57414u\x1b[57417u\x1b[57426;5u\x1b[57441u", {CharKey('0'), key::Enter, key::Left, 0x9300}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    auto got = Decode(c.bytes);
    EXPECT_EQ(got, c.keys) << Names(got);
  }
}

// Mouse reports: a press gives key::Mouse with its cell and button, fed
// byte by byte or whole; releases, moves and malformed reports give nothing
// at all, and the keys around them come through as they were.
TEST(KeyDecode, MouseReportsGiveClicksAndNothingElse) {
  struct MouseCase {
    const char* bytes;
    std::vector<KeyDecoder::Report> clicks;  // in order, between the 'a' and 'b' around them
  };
  const MouseCase cases[] = {
      {"\x1b[<0;12;5M", {{12, 5, 0}}},
      {"\x1b[<0;12;5M\x1b[<0;12;5m", {{12, 5, 0}}},  // the release is no click
      {"\x1b[<2;80;25M\x1b[<1;1;1M", {{80, 25, 2}, {1, 1, 1}}},
      {"\x1b[<64;3;4M\x1b[<65;3;4M", {{3, 4, 64}, {3, 4, 65}}},
      {"\x1b[<16;7;8M\x1b[<4;7;8M", {{7, 8, 0}, {7, 8, 0}}},  // Ctrl, Shift
      {"\x1b[<32;7;8M\x1b[<35;7;8M", {}},                       // moves
      {"\x1b[<3;7;8M\x1b[<66;7;8M\x1b[<128;7;8M", {}},          // no button we know
      {"\x1b[<0;12M\x1b[<0;12;5;1M\x1b[<;12;5M\x1b[<0;;5M\x1b[<0;0;5M", {}},
      {"\x1b[<0:1;12;5M\x1b[<0;1<2;5M\x1b[<0;12;5 M\x1b[<0;12;5~", {}},
      {"\x1b[M !%", {{1, 5, 0}}},  // the old form: 32 + button, 32 + column, 32 + row
      {"\x1b[M#!%", {}},           // its release
  };
  for (const MouseCase& c : cases) {
    std::string bytes = std::string("a") + c.bytes + "b";
    for (bool byteByByte : {false, true}) {
      KeyDecoder d;
      if (byteByByte) {
        for (char b : bytes) d.feed(static_cast<std::uint8_t>(b));
      } else {
        d.feed(bytes.data(), bytes.size());
      }
      d.flush();
      std::vector<KeyWord> keys;
      std::vector<KeyDecoder::Report> clicks;
      while (d.hasKey()) {
        keys.push_back(d.popKey());
        if (keys.back() == key::Mouse) clicks.push_back(d.lastReport());
      }
      std::vector<KeyWord> want{CharKey('a')};
      want.insert(want.end(), c.clicks.size(), key::Mouse);
      want.push_back(CharKey('b'));
      EXPECT_EQ(keys, want) << c.bytes << ": " << Names(keys);
      ASSERT_EQ(clicks.size(), c.clicks.size()) << c.bytes;
      for (std::size_t i = 0; i < clicks.size(); ++i) {
        EXPECT_EQ(clicks[i].col, c.clicks[i].col) << c.bytes;
        EXPECT_EQ(clicks[i].row, c.clicks[i].row) << c.bytes;
        EXPECT_EQ(clicks[i].button, c.clicks[i].button) << c.bytes;
      }
    }
  }
}

TEST(KeyDecode, LoneEscWaitsForTimeout) {
  KeyDecoder d;
  EXPECT_TRUE(Decode("\x1b", false, &d).empty());
  EXPECT_TRUE(d.pending());
  d.flush();
  EXPECT_FALSE(d.pending());
  ASSERT_TRUE(d.hasKey());
  EXPECT_EQ(d.popKey(), key::Esc);

  // A sequence split across reads is put together.
  EXPECT_TRUE(Decode("\x1b[1;", false, &d).empty());
  EXPECT_EQ(Decode("5C", false, &d), std::vector<KeyWord>{key::CtrlRight});
  EXPECT_TRUE(Decode("\xe2\x96", false, &d).empty());
  EXPECT_EQ(Decode("\x91", false, &d), std::vector<KeyWord>{MakeKey(0, 0xB0)});

  // Esc then [ typed slowly, and Esc twice.
  EXPECT_EQ(Decode("\x1b["), std::vector<KeyWord>{MakeKey(0x1A, 0)});
  EXPECT_EQ(Decode("\x1b\x1b"), (std::vector<KeyWord>{key::Esc, key::Esc}));
  // An unfinished sequence at the timeout gives nothing; the next key is clean.
  EXPECT_EQ(Decode("\x1b[1;5"), std::vector<KeyWord>{});
  EXPECT_EQ(Decode("\x1b[1;5\x1bOP"), std::vector<KeyWord>{key::F1});
}

TEST(KeyDecode, EndlessSequenceDoesNotBlockInput) {
  std::string junk = "\x1b[" + std::string(200, '1');
  EXPECT_EQ(Decode(junk + "\r"), std::vector<KeyWord>{key::Enter});
  EXPECT_EQ(Decode(junk + "~\x1b[A"), std::vector<KeyWord>{key::Up});
}

TEST(KeyDecode, RoomKeepsEveryKeyOfTheBytesFed) {
  KeyDecoder d;
  d.feed(std::uint8_t{0x1b});
  std::size_t n = d.room();
  for (std::size_t i = 0; i < n; ++i) d.feed(std::uint8_t{0x01});  // Esc, then Ctrl-A each
  d.flush();
  std::vector<KeyWord> got;
  while (d.hasKey()) got.push_back(d.popKey());
  ASSERT_EQ(got.size(), n + 1);
  EXPECT_EQ(got.front(), key::Esc);
  EXPECT_EQ(got.back(), 0x1E01);
}

TEST(KeyDecode, KittyLockBitsOnlyAfterTheProtocolAnswered) {
  KeyDecoder d;
  Decode("\x1b[1;65A", true, &d);
  EXPECT_FALSE(d.locksKnown);
  Decode("\x1b[?1u", true, &d);
  EXPECT_TRUE(d.protocolAnswered);
  EXPECT_EQ(Decode("\x1b[1;65A", true, &d), std::vector<KeyWord>{key::Up});
  EXPECT_TRUE(d.locksKnown);
  EXPECT_TRUE(d.capsLock);
  EXPECT_FALSE(d.numLock);
  EXPECT_EQ(Decode("\x1b[97;133u", true, &d), std::vector<KeyWord>{0x1E01});  // ctrl + num lock
  EXPECT_FALSE(d.capsLock);
  EXPECT_TRUE(d.numLock);
  EXPECT_EQ(Decode("\x1b[97;1:3u", true, &d), std::vector<KeyWord>{});  // a release
}

TEST(KeyDecode, CtrlLAsksForARepaintAndIsNoKey) {
  // Plain, and in the keyboard protocol's form; the glyph of code 12 typed
  // as a character stays a key.
  for (const char* bytes : {"a\x0c" "b", "a\x1b[108;5u" "b"}) {
    KeyDecoder d;
    EXPECT_EQ(Names(Decode(bytes, true, &d)), "'a' 'b' ") << bytes;
    EXPECT_TRUE(d.repaintAsked) << bytes;
  }
  KeyDecoder d;
  EXPECT_EQ(Decode("\xe2\x99\x80", true, &d).size(), 1u);
  EXPECT_FALSE(d.repaintAsked);
}

}  // namespace
}  // namespace qz
