/*
 * Draws on the test machine's screen and reads characters, colours and cursor back by column and
 * row, both counted from 1. The slot tests follow one path: write a known text, save the screen,
 * overwrite it, restore and look for the text again. A slot belongs to the toolkit state passed
 * with its number, and SavedScreen wraps the same save and restore in a scope.
 */
#include <gtest/gtest.h>

#include "tests/support/fixture.h"
#include "toolkit/draw.h"
#include "toolkit/toolkit.h"

namespace qz {
namespace {

using test::MachineTest;

class Draw : public MachineTest {};

TEST_F(Draw, FrameStylesUseTheirLineCharacters) {
  struct Case {
    FrameStyle style;
    unsigned char tl, h, v, br;
  } cases[] = {{FrameStyle::Single, 218, 196, 179, 217},
               {FrameStyle::Double, 201, 205, 186, 188},
               {FrameStyle::DoubleVSingleH, 214, 196, 186, 189},
               {FrameStyle::SingleVDoubleH, 213, 205, 179, 190}};
  for (const auto& c : cases) {
    DrawBox(10, 5, 20, 8, c.style, 15, 1);
    EXPECT_EQ(ch(10, 5), c.tl);
    EXPECT_EQ(ch(11, 5), c.h);
    EXPECT_EQ(ch(10, 6), c.v);
    EXPECT_EQ(ch(20, 8), c.br);
    EXPECT_EQ(ch(15, 6), ' ');
    EXPECT_EQ(fg(15, 7), 15);
    EXPECT_EQ(bg(15, 7), 1);
  }
}

TEST_F(Draw, CentringPutsTheSmallerHalfOnTheLeft) {
  // Columns 1 to 80 leave 74 blanks around six characters, 37 on each side, so the text starts at
  // 38. Columns 20 to 60 are 41 wide: 29 blanks remain, 14 go left and 15 right, giving 34.
  WriteCentred(1, 80, 2, 15, 1, " Test ");
  EXPECT_EQ(textAt(38, 2, 6), " Test ");
  WriteCentred(20, 60, 9, 15, 7, "Test Results");
  EXPECT_EQ(textAt(34, 9, 12), "Test Results");
}

TEST_F(Draw, TextIsClippedAtTheScreenEdgeAndColoursMasked) {
  // Columns 78 to 80 hold three characters. The foreground keeps four bits, 0x1F giving 15, and
  // the background three, 0x1C giving 4.
  WriteAt(78, 25, 0x1F, 0x1C, "abcdef");
  EXPECT_EQ(textAt(78, 25, 3), "abc");
  EXPECT_EQ(fg(78, 25), 15);
  EXPECT_EQ(bg(78, 25), 4);
}

TEST_F(Draw, SlotsGiveBackTheWholeScreenAndCursor) {
  WriteAt(1, 1, 7, 0, "before");
  GotoXY(5, 6);
  SaveSlot(test::Tk(), 3);
  ClearScreen(0, 0);
  GotoXY(1, 1);
  RestoreSlot(test::Tk(), 3);
  EXPECT_EQ(textAt(1, 1, 6), "before");
  EXPECT_EQ(m.screen().cursorCol, 5);
  ReleaseSlot(test::Tk(), 3);
  // Cleared again so that a slot still holding the screen would show "before"; restoring a
  // released slot changes nothing.
  ClearScreen(0, 0);
  RestoreSlot(test::Tk(), 3);
  EXPECT_EQ(textAt(1, 1, 6), "      ");
}

// Each program state has its own slots: a slot saved in one is empty in another.
TEST_F(Draw, SlotsBelongToTheToolkitStateTheyWereSavedIn) {
  Toolkit other;
  WriteAt(1, 1, 7, 0, "before");
  SaveSlot(test::Tk(), 3);
  ClearScreen(0, 0);
  RestoreSlot(other, 3);
  EXPECT_EQ(textAt(1, 1, 6), "      ");
  RestoreSlot(test::Tk(), 3);
  EXPECT_EQ(textAt(1, 1, 6), "before");
}

TEST_F(Draw, SavedScreenComesBackOnEveryWayOutButAnException) {
  struct Case {
    SlotEnd end;
    bool early;  // leaves by the early return
  } cases[] = {{SlotEnd::kKept, false}, {SlotEnd::kKept, true}, {SlotEnd::kReleased, true}};
  for (const Case& c : cases) {
    ClearScreen(7, 0);
    WriteAt(1, 1, 7, 0, "before");
    [&] {
      SavedScreen screen(test::Tk(), 2, c.end);
      WriteAt(1, 1, 7, 0, "during");
      if (c.early) return;
      WriteAt(1, 2, 7, 0, "late");
    }();
    EXPECT_EQ(textAt(1, 1, 6), "before");
    EXPECT_EQ(textAt(1, 2, 4), "    ");
    // A kept slot holds the screen for a later restore; a released one not.
    WriteAt(1, 1, 7, 0, "after ");
    RestoreSlot(test::Tk(), 2);
    EXPECT_EQ(textAt(1, 1, 6), c.end == SlotEnd::kKept ? "before" : "after ");
    ReleaseSlot(test::Tk(), 2);
  }

  struct Stop {};
  try {
    SavedScreen screen(test::Tk(), 2, SlotEnd::kReleased);
    WriteAt(1, 1, 7, 0, "during");
    // Unwinding skips the restore, so "during" stays on the screen.
    throw Stop{};
  } catch (const Stop&) {
  }
  EXPECT_EQ(textAt(1, 1, 6), "during");
}

}  // namespace
}  // namespace qz
