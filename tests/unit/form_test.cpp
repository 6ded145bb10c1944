/*
 * Drives Run_Form with queued key presses over a ring of three bound text fields, then checks the
 * bound texts, the screen and cursor, the hook calls and the tones. Tests set the texts and queue
 * the keys first, then build the form and run it in RunScript, which gives false when the keys run
 * out before the input ends. run() adds the closing F10; tests that call Run_Form themselves may
 * leave it out to look at a form still waiting. Form, settings and exit keys live in the toolkit
 * that test::Tk() gives.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fixture.h"
#include "toolkit/form.h"

namespace qz {
namespace {

using test::MachineTest;

// Three fields in a ring (1 -> 3 -> 2 -> 1 going down): five characters at
// 2,4; the one upper-cased character at 10,3; three characters at 2,5.
class Form : public MachineTest {
 public:
  void SetUp() override {
    MachineTest::SetUp();
    m.idleLimitMs = 100;
    // Esc has to be a key without meaning here: one case presses it in mid-input and still expects
    // F10 to end the run.
    test::Tk().form.escEnds = false;
    test::Tk().form.beepOnRefused = false;
  }
  // After a field's number come its neighbours, up before down (2, then 3 for field 1), and last
  // its column and row. A failed ASSERT leaves only build(), not the test that called it.
  void build() {
    ASSERT_TRUE(Create_Tables(test::Tk(), 1));
    ASSERT_TRUE(Create_Fields(test::Tk(), 3));
    ASSERT_TRUE(Add_Field(test::Tk(), 1, 2, 3, 2, 3, 2, 4));
    ASSERT_TRUE(Add_Field(test::Tk(), 2, 3, 1, 3, 1, 10, 3));
    ASSERT_TRUE(Add_Field(test::Tk(), 3, 1, 2, 1, 2, 2, 5));
    ASSERT_TRUE(Bind_Field(test::Tk(), 1, a.ref(), "*****"));
    ASSERT_TRUE(Bind_Field(test::Tk(), 2, b.ref(), "!"));
    ASSERT_TRUE(Bind_Field(test::Tk(), 3, c.ref(), "***"));
  }
  // Runs the input on the queued keys, ended by F10.
  KeyWord run(int start = 1) {
    build();
    m.press(key::F10);
    KeyWord k = 0;
    EXPECT_TRUE(test::RunScript([&] { k = Run_Form(test::Tk(), start); })) << "the input did not end";
    return k;
  }
  // Holds more than the five characters of its picture, so a refused sixth character is the
  // field's limit and not the text's.
  Text<10> a;
  Text<1> b;
  Text<3> c;
};

// The cursor starts after the text with insert mode on, and Insert switches the mode. For
// "Backspace and Del", Left puts the cursor before "d", Backspace takes "c", Home and Delete take
// "a", and the last Backspace finds nothing, leaving "bd".
TEST_F(Form, KeysOfTheInput) {
  using namespace key;
  KeyWord x = CharKey('x'), y = CharKey('y');
  struct Case {
    const char* what;
    std::string a, b;
    std::vector<KeyWord> keys;
    std::string wantA, wantB, wantC;
  } cases[] = {
      {"insert at the cursor", "abc", " ", {Home, x}, "xabc", " ", ""},
      {"overwrite", "abc", " ", {Insert, Home, x, y}, "xyc", " ", ""},
      {"overwrite past the end appends", "ab", " ", {Insert, x}, "abx", " ", ""},
      {"full field refuses in insert mode", "abcde", " ", {Home, x, End, y}, "abcde", " ", ""},
      {"full field refuses at its end in overwrite mode", "abcde", " ", {Insert, x}, "abcde", " ", ""},
      {"Left and Right stay inside", "ab", " ", {Right, x, Home, Left, y}, "yabx", " ", ""},
      {"Backspace and Del", "abcd", " ", {Left, Backspace, Home, Delete, Home, Backspace}, "bd", " ", ""},
      {"Del at the end and Backspace at the start", "ab", " ", {Delete, Home, Backspace}, "ab", " ", ""},
      {"Alt-L empties the field", "abc", " ", {AltKey('L'), x}, "x", " ", ""},
      {"keys without meaning type nothing", "ab", " ", {Esc, CharKey(1), F1, CtrlRight, AltKey('Q')}, "ab", " ", ""},
      {"a PC letter is typed", "ab", " ", {MakeKey(0, 0x82)}, "ab\x82", " ", ""},
      {"one character, insert mode", "", " ", {Up, CharKey('c'), CharKey('d')}, "", "D", ""},
      {"one character, overwrite mode", "", "A", {Up, Insert, CharKey('e')}, "", "E", ""},
      {"Enter and Tab go next, Up back", "", " ", {x, Enter, y, Tab, CharKey('b'), Up, Up, CharKey('z')},
       "xz", "B", "y"},
      {"Shift-Tab goes to the previous", "", " ", {ShiftTab, x}, "", "X", ""},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    a = t.a;
    b = t.b;
    c.clear();
    m.clearKeys();
    for (KeyWord k : t.keys) m.press(k);
    EXPECT_EQ(run(), key::F10);
    EXPECT_EQ(a.view(), t.wantA);
    EXPECT_EQ(b.view(), t.wantB);
    EXPECT_EQ(c.view(), t.wantC);
  }
}

TEST_F(Form, ShowsTheFieldsAndPutsTheCursorAfterTheText) {
  a = "abcde";
  b = "q";
  build();
  m.press(key::Down);
  // No F10 is queued, so the screen is read while field 3, reached by Down, still has the cursor.
  EXPECT_FALSE(test::RunScript([] { Run_Form(test::Tk(), 1); }));  // waits for a key
  EXPECT_EQ(textAt(2, 4, 5), "abcde");
  EXPECT_EQ(textAt(10, 3, 1), "q");  // shown as bound, only typing turns it upper
  EXPECT_EQ(textAt(2, 5, 3), "   ");
  EXPECT_EQ(m.screen().cursorCol, 2);
  EXPECT_EQ(m.screen().cursorRow, 5);
}

// The hook's record of what it saw.
struct Seen {
  std::string boundBefore, boundAfter;
  bool inserts[4] = {};
  // Counts on past the four places of the array, so a surplus call shows in the count and writes
  // nothing out of range.
  int insertCalls = 0;
} gSeen;
Text<10> gOther;
Form* gFixture = nullptr;

// Typing changes the field's own copy: "c" reaches the bound text only at F2, and the later "d" is
// dropped with the form that the hook disposes of.
TEST_F(Form, TakeOverOnRequestAndRebuildFromInsideTheHook) {
  gSeen = Seen{};
  gFixture = this;
  gOther = "12";
  struct Hooks final : Form_Hooks {
    void insertMode(bool on) override {
      if (gSeen.insertCalls < 4) gSeen.inserts[gSeen.insertCalls] = on;
      ++gSeen.insertCalls;
    }
    void key(KeyWord& k, int&, bool&) override {
      if (k == key::F2) {
        gSeen.boundBefore = gFixture->a.view();
        Take_Over_Field(test::Tk());
        gSeen.boundAfter = gFixture->a.view();
      }
      if (k == key::CtrlRight) {  // the same form bound to another text
        Dispose_fields(test::Tk());
        Dispose_Tables(test::Tk());
        gFixture->build();
        // Replaces the binding to a that build() has just made for field 1.
        Bind_Field(test::Tk(), 1, gOther.ref(), "*****");
      }
    }
  } hooks;
  test::Tk().form.hooks = &hooks;
  a = "ab";
  ASSERT_TRUE(Add_Exit_Key(test::Tk(), AltKey('F')));
  for (KeyWord k : {CharKey('c'), key::F2, key::Insert, CharKey('d'), key::CtrlRight}) m.press(k);
  build();
  EXPECT_FALSE(test::RunScript([] { Run_Form(test::Tk(), 1); }));
  EXPECT_EQ(gSeen.boundBefore, "ab");
  EXPECT_EQ(gSeen.boundAfter, "abc");
  EXPECT_EQ(a.view(), "abc");  // the "d" after the take-over was never carried out
  // The new form: same field, cursor after its text, insert mode on again.
  EXPECT_EQ(textAt(2, 4, 5), "12   ");
  EXPECT_EQ(m.screen().cursorCol, 4);
  ASSERT_EQ(gSeen.insertCalls, 3);
  EXPECT_TRUE(gSeen.inserts[0]);
  EXPECT_FALSE(gSeen.inserts[1]);
  EXPECT_TRUE(gSeen.inserts[2]);

  // An exit key takes the field over and ends the input with that key.
  m.clearKeys();
  // Goes to the form the hook rebuilt, as build() is not called again: "12" becomes "123".
  m.type("3");
  m.press(AltKey('F'));
  KeyWord k = 0;
  EXPECT_TRUE(test::RunScript([&] { k = Run_Form(test::Tk(), 1); }));
  EXPECT_EQ(k, AltKey('F'));
  EXPECT_EQ(gOther.view(), "123");
}

TEST_F(Form, RefusedKeysBeepOnlyWhenAsked) {
  for (bool beep : {false, true}) {
    test::Tk().form.beepOnRefused = beep;
    a = "abcd";
    m.clearTones();
    m.clearKeys();
    for (KeyWord k : {CharKey('e'), CharKey('f'), key::F1}) m.press(k);
    run();
    EXPECT_EQ(a.view(), "abcde");
    EXPECT_EQ(m.toneCount(), beep ? 4u : 0u);  // two tones each for "f" and F1
  }
}

TEST_F(Form, ExitKeysAreAtMostFifteen) {
  for (int n = 1; n <= kMaxExitKeys; ++n) EXPECT_TRUE(Add_Exit_Key(test::Tk(), MakeKey(0x3B, static_cast<std::uint8_t>(n))));
  EXPECT_TRUE(Add_Exit_Key(test::Tk(), MakeKey(0x3B, 1)));  // already there
  // With the list full, a repeated key is still accepted and only a new one is refused.
  EXPECT_FALSE(Add_Exit_Key(test::Tk(), key::F9));
}

}  // namespace
}  // namespace qz
