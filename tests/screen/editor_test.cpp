/*
 * Drives the question editor with queued keys and checks the screen, the cursor and the bank
 * behind it. A test queues keys, runs the edit loop over them and looks at what stands when the
 * loop ends or the keys run out, which may be in the middle of a prompt. Text passes from the
 * field being typed in to the bank's record when the field is left, so many tests compare both
 * places. The key table is also checked on its own against the help text.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "apps/quizedit/shell.h"
#include "bank/bank.h"
#include "bank/config.h"
#include "bank/qfile.h"
#include "editor/editor.h"
#include "platform/keys.h"
#include "tests/support/fixture.h"
#include "testrun/testrun.h"
#include "toolkit/form.h"
#include "ui/colours.h"
#include "ui/frame.h"
#include "ui/program.h"

namespace qz {
namespace {

using test::MachineTest;

// Starts each test on the editor screen over a bank of one empty question, shown under the name
// NONAME.QZL.
class Editor : public MachineTest {
 protected:
  // The state is set up first because its colours go into the drawing calls that follow; then
  // comes the frame, and last the blanked fields and the file name inside it.
  void SetUp() override {
    MachineTest::SetUp();
    m.idleLimitMs = 100;
    test::UseEditState();
    NoteBankFiled(test::S().bank);
    HandColoursToToolkit(test::U());
    DrawEditorScreen(test::U().colours, test::S().program);
    RegisterEditorExitKeys(test::Tk(), EditMenuKeys());
    BlankEditorAreas(test::U().colours);
    ShowEditorFileName(test::U().colours, test::S().bank);
  }
  // Runs the edit loop on the queued keys; true when it ended by itself.
  bool edit() {
    // The loop writes its menu pick into mainPick and subPick. A false result means the keys ran
    // out first, which is the normal way for a test to look at the screen while editing is still
    // going on.
    return test::RunScript([&] { EditLoop(test::EditS().editing(), mainPick, subPick); });
  }
  // Only queues the keys; nothing happens to the editor until edit() runs.
  void keys(std::initializer_list<KeyWord> ks) {
    for (KeyWord k : ks) m.press(k);
  }
  // A bank of questions "Q1".."Qn" in order, question `current` current.
  static void make(int n, int current = 1) {
    // Built from the back, as an inserted question goes before the current one and becomes
    // current. For n = 3 the first record gets "Q3", then "Q2" and "Q1" are put in front of it.
    NewBank(test::S().bank);
    test::S().bank.current().questionLines[0] = "Q" + std::to_string(n);
    for (int i = n - 1; i >= 1; --i) {
      InsertQuestion(test::S().bank);
      test::S().bank.current().questionLines[0] = "Q" + std::to_string(i);
    }
    // Walks forward giving out the answer "A". There are n - 1 steps between n questions, so the
    // last one gets its answer after the loop.
    for (int i = 1; i < n; ++i) {
      test::S().bank.current().answer = "A";
      NextQuestion(test::S().bank);
    }
    test::S().bank.current().answer = "A";
    FirstQuestion(test::S().bank);
    for (int i = 1; i < current; ++i) NextQuestion(test::S().bank);
    // The choice lines are a buffer apart from the question records, so they are loaded once the
    // wanted question is current.
    LoadChoiceLines(test::S().bank);
  }
  // Sixteen columns take in the blanks behind the number, so digits left over from a longer
  // counter such as 5/100 would be noticed.
  std::string counter() const { return textAt(2, 3, 16); }
  std::pair<int, int> cursor() const { return {m.screen().cursorCol, m.screen().cursorRow}; }
  // Edit is menu entry 2 and has no submenu, hence the 0.
  int mainPick = 2, subPick = 0;
};

TEST_F(Editor, ScreenAfterStartUpAndTheWayIntoTheFields) {
  EXPECT_EQ(row(1).substr(0, 73), "       File      Edit      Options      Run Test      Printing      Setup");
  EXPECT_EQ(fg(8, 1), test::U().colours.BarKey());
  // The frame has double horizontal and single vertical lines: 213 and 184 at the top corners, 179
  // down the sides. The divider on row 9 is a single line joined to the sides by 195 and 180.
  EXPECT_EQ(textAt(1, 2, 3), "\xD5\xCD\xCD");
  EXPECT_EQ(ch(80, 2), 184);
  EXPECT_EQ(textAt(38, 2, 6), " Edit ");
  EXPECT_EQ(counter(), "Question 1/1    ");
  EXPECT_EQ(textAt(40, 3, 12), "NONAME.QZL  ");
  EXPECT_EQ(fg(40, 3), test::U().colours.EditorStatus());
  EXPECT_EQ(textAt(57, 3, 7), "Answer:");
  EXPECT_EQ(textAt(65, 3, 1), " ");
  EXPECT_EQ(textAt(73, 3, 6), "Insert");
  EXPECT_EQ(ch(1, 4), 179);
  EXPECT_EQ(ch(80, 8), 179);
  EXPECT_EQ(textAt(1, 9, 3), "\xC3\xC4\xC4");
  EXPECT_EQ(ch(80, 9), 180);
  // The labels stand on rows 10, 13, 16, 19 and 22. A choice has two text lines, on its label's
  // row and the next, both starting in column 5 behind the label.
  for (int k = 0; k < 5; ++k) EXPECT_EQ(textAt(2, 10 + 3 * k, 3), std::string(1, char('A' + k)) + ". ");
  EXPECT_EQ(textAt(1, 24, 2), "\xD4\xCD");
  EXPECT_EQ(ch(80, 24), 190);
  EXPECT_EQ(textAt(1, 25, 50), " F1-Help  F2-Save  F3-Load  F9-Run Test  F10-Menu ");
  EXPECT_EQ(fg(2, 25), test::U().colours.BarKey());
  EXPECT_EQ(bg(40, 12), test::U().colours.EditorBackground());

  EXPECT_FALSE(edit());
  EXPECT_EQ(cursor(), std::make_pair(2, 4));
  // Up from the first question line leads to the answer field at column 65 of row 3, and Down
  // leads back.
  keys({key::Up});
  EXPECT_FALSE(edit());
  EXPECT_EQ(cursor(), std::make_pair(65, 3));
  keys({key::Up, key::Down});
  EXPECT_FALSE(edit());
  EXPECT_EQ(cursor(), std::make_pair(2, 4));

  // A letter typed in the answer field shows upper-cased; carried away it
  // is judged at the next key: F becomes "?" while the screen keeps F.
  m.press(key::Up);
  m.type("f");
  keys({key::Enter, key::Right});
  EXPECT_FALSE(edit());
  EXPECT_EQ(textAt(65, 3, 1), "F");
  EXPECT_EQ(test::S().bank.current().answer.view(), "?");

  // Esc does nothing; F10 ends and leaves the pick on Edit.
  m.clearKeys();
  EXPECT_FALSE(edit());
  std::string before = dump();
  // Alt-X puts up a question that the n answers with no. The n must not land in the field as text,
  // so the screen has to come out exactly as it was.
  keys({key::Esc, AltKey('X'), CharKey('n')});
  EXPECT_FALSE(edit());
  EXPECT_EQ(dump(), before);
  keys({key::Esc, key::F10});
  EXPECT_TRUE(edit());
  EXPECT_EQ(mainPick, 2);
  EXPECT_EQ(subPick, 0);
}

TEST_F(Editor, MenuKeysEndTheLoopWithTheirPick) {
  // Entries with a submenu are left at its first line, subPick 1; Edit and Run Test have none and
  // give 0. F10 gives the same pick as Alt-E.
  struct Case {
    KeyWord key;
    int mainPick, subPick;
  } cases[] = {
      {AltKey('F'), 1, 1}, {AltKey('E'), 2, 0}, {AltKey('O'), 3, 1}, {AltKey('R'), 4, 0},
      {AltKey('P'), 5, 1}, {AltKey('S'), 6, 1}, {key::F10, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(KeyName(c.key).view());
    test::S().bank.current().questionLines[0].clear();
    mainPick = 2;
    subPick = 0;
    m.clearKeys();
    m.type("typed");
    m.press(c.key);
    EXPECT_TRUE(edit());
    EXPECT_EQ(mainPick, c.mainPick);
    EXPECT_EQ(subPick, c.subPick);
    // The key that ends the loop comes while the line is still being typed, so the text must be
    // carried into the record before the loop returns.
    EXPECT_EQ(test::S().bank.current().questionLines[0].view(), "typed");
  }
  // F3 leaves File, Load as the pick and editing goes on.
  m.clearKeys();
  // Esc closes the load prompt that F3 opened, and the loop then runs on until the keys are used
  // up, hence false although the pick has changed. Column 7 is the first column, 2, plus the five
  // letters of "typed".
  keys({key::F3, key::Esc});
  EXPECT_FALSE(edit());
  EXPECT_EQ(mainPick, 1);
  EXPECT_EQ(subPick, 1);
  EXPECT_EQ(cursor(), std::make_pair(7, 4));
}

// A typed character the character set lacks (the decoder's unplaced key) is
// refused with the tone of the other refused keys, and only with sound on.
TEST_F(Editor, ACharacterOutsideTheSetIsRefusedWithTheTone) {
  for (bool sound : {true, false}) {
    SCOPED_TRACE(sound);
    make(1);
    test::S().bank.current().questionLines[0].clear();
    test::S().setup.sound = sound;
    m.clearKeys();
    m.clearTones();
    m.type("a");
    m.press(key::Unplaced);
    m.type("b");
    m.press(key::F10);
    EXPECT_TRUE(edit());
    // The refused key between the two letters leaves neither a character nor a gap.
    EXPECT_EQ(test::S().bank.current().questionLines[0].view(), "ab");
    ASSERT_EQ(m.toneCount(), sound ? 1u : 0u);
    if (sound) {
      EXPECT_EQ(m.toneAt(0).hz, 500);
      EXPECT_EQ(m.toneAt(0).ms, 50);
    }
  }
}

TEST_F(Editor, QuestionTypedIsCarriedToTheNextQuestionAndBack) {
  make(2);
  test::S().bank.current().questionLines[0].clear();
  m.type("What is 2+2?");
  for (int i = 0; i < 5; ++i) m.press(key::Down);
  m.type("Four");
  m.press(key::CtrlRight);
  EXPECT_FALSE(edit());
  EXPECT_EQ(counter(), "Question 2/2    ");
  EXPECT_EQ(textAt(2, 4, 4), "Q2  ");
  // Question 2 has no choices, so a trace of "Four" here would mean that the old question's fields
  // were not blanked.
  EXPECT_EQ(textAt(5, 10, 4), "    ");

  m.clearKeys();
  m.press(key::CtrlLeft);
  EXPECT_FALSE(edit());
  EXPECT_EQ(counter(), "Question 1/2    ");
  EXPECT_EQ(textAt(2, 4, 13), "What is 2+2? ");
  EXPECT_EQ(textAt(5, 10, 5), "Four ");
  EXPECT_EQ(test::S().bank.current().questionLines[0].view(), "What is 2+2?");
  // Choice text is not in the question record itself: the record holds links to entries in the
  // bank, and line1 is the upper of an entry's two lines.
  EXPECT_EQ(test::S().bank.entry(test::S().bank.current().choiceEntries[0]).line1.view(), "Four");
}

TEST_F(Editor, MovesBetweenQuestionsAndTheirRefusalAtTheEnds) {
  make(3, 2);
  struct Step {
    KeyWord key;
    const char* counter;
    const char* line;
  } steps[] = {
      {key::CtrlPgDn, "Question 3/3    ", "Q3"}, {key::CtrlRight, nullptr, nullptr},
      {key::CtrlPgDn, nullptr, nullptr},          {key::CtrlLeft, "Question 2/3    ", "Q2"},
      {key::CtrlPgUp, "Question 1/3    ", "Q1"}, {key::CtrlLeft, nullptr, nullptr},
      {key::CtrlPgUp, nullptr, nullptr},          {key::CtrlRight, "Question 2/3    ", "Q2"},
  };
  EXPECT_FALSE(edit());
  for (const Step& s : steps) {
    SCOPED_TRACE(KeyName(s.key).view());
    std::string before = dump();
    m.clearKeys();
    m.press(s.key);
    EXPECT_FALSE(edit());
    if (!s.counter) {
      EXPECT_EQ(dump(), before);  // refused: nothing at all
      continue;
    }
    EXPECT_EQ(counter(), s.counter);
    EXPECT_EQ(textAt(2, 4, 2), s.line);
  }
  // Moves refused at the ends are silent, unlike a refused character or a refused hint.
  EXPECT_EQ(m.toneCount(), 0u);
}

TEST_F(Editor, InsertAddAndDeleteWithTheCounterAndTheCursor) {
  // Each command is given from choice A's second line (column 5, row 11).
  struct Case {
    const char* what;
    int size, current;
    char key;
    const char* counter;
    const char* line;  // line 1 of the question now current
    const char* next;  // line 1 of the one after it, "" for none
    int cursorRow;     // 4: the new question's first line; 11: the field it was in
  } cases[] = {
      {"insert at 1 of 1", 1, 1, 'I', "Question 1/2    ", "  ", "Q1", 4},
      {"insert in the middle", 3, 2, 'I', "Question 2/4    ", "  ", "Q2", 4},
      {"insert at 100", 100, 5, 'I', "Question 5/100  ", "Q5", "Q6", 11},
      {"add after 1 of 1", 1, 1, 'A', "Question 2/2    ", "  ", "", 4},
      {"add in the middle", 3, 2, 'A', "Question 3/4    ", "  ", "Q3", 4},
      {"add at the end", 3, 3, 'A', "Question 4/4    ", "  ", "", 4},
      {"add at 100", 100, 5, 'A', "Question 5/100  ", "Q5", "Q6", 11},
      {"delete the last of five", 5, 5, 'D', "Question 4/4    ", "Q4", "", 11},
      {"delete the second of five", 5, 2, 'D', "Question 2/4    ", "Q3", "Q4", 11},
  };
  // A bank holds at most 100 questions, so Insert and Add at 100 leave the question, the counter
  // and the cursor alone. After a delete the following question takes the number: deleting 2 of 5
  // shows Q3 as 2/4. When the last one goes, the question before it becomes current.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    make(c.size, c.current);
    m.clearKeys();
    // Five Downs reach choice A's first line on row 10 and the sixth its second line on row 11.
    for (int i = 0; i < 6; ++i) m.press(key::Down);
    m.press(AltKey(c.key));
    EXPECT_FALSE(edit());
    EXPECT_EQ(counter(), c.counter);
    EXPECT_EQ(textAt(2, 4, 2), c.line);
    const QuestionRecord& q = test::S().bank.current();
    // Follows the link in the record, which the screen does not show, to prove that the new or
    // removed question was joined into the chain at the right place.
    EXPECT_EQ(q.nextLink == kLastMark ? std::string() : std::string(test::S().bank.slot(q.nextLink).questionLines[0].view()),
              c.next);
    // Question lines start in column 2 and choice lines in column 5, so the expected column
    // follows from the row.
    EXPECT_EQ(cursor(), std::make_pair(c.cursorRow == 4 ? 2 : 5, c.cursorRow));
    EXPECT_TRUE(BankConsistent(test::S().bank));
  }
}

TEST_F(Editor, DeletingTheOnlyQuestionEmptiesIt) {
  // This reference is read again after the delete: the last remaining record is emptied where it
  // is, and the bank keeps a count of 1.
  QuestionRecord& q = test::S().bank.current();
  q.questionLines[0] = "Only";
  q.questionLines[4] = "line 5";
  q.hint = "hint";
  q.answer = "B";
  for (auto& l : test::S().bank.choiceLines) l = "choice";
  StoreChoiceLines(test::S().bank);
  m.press(AltKey('D'));
  EXPECT_FALSE(edit());
  EXPECT_EQ(counter(), "Question 1/1    ");
  EXPECT_EQ(textAt(65, 3, 1), "?");
  EXPECT_EQ(textAt(2, 4, 4), "    ");
  // Row 23 is the second line of choice E, the lowest field on the screen.
  EXPECT_EQ(textAt(5, 23, 6), "      ");
  EXPECT_EQ(test::S().bank.questionCount, 1);
  for (auto& l : q.questionLines) EXPECT_TRUE(l.empty());
  for (auto e : q.choiceEntries) EXPECT_TRUE(test::S().bank.entry(e).line1.empty() && test::S().bank.entry(e).line2.empty());
  // Deleting takes the hint as well, whereas erasing all entries with Alt-C keeps it.
  EXPECT_TRUE(q.hint.empty());
  EXPECT_EQ(q.answer.view(), "?");
}

TEST_F(Editor, EraseAllAsksOnRowTwentyFiveAndKeepsTheHint) {
  QuestionRecord& q = test::S().bank.current();
  q.questionLines[0] = "Keep";
  q.answer = "B";
  q.hint = "hint";
  // Choice lines are numbered in pairs, so index 9 is 2 * 4 + 1, the second line of choice E. It
  // is found again as line2 of the question's fifth entry.
  test::S().bank.choiceLines[9] = "last";
  StoreChoiceLines(test::S().bank);
  std::string bottom = row(25);

  keys({AltKey('C'), CharKey('n'), key::F10});
  EXPECT_TRUE(edit());
  EXPECT_EQ(row(25), bottom);
  EXPECT_EQ(q.questionLines[0].view(), "Keep");
  EXPECT_EQ(q.answer.view(), "B");
  EXPECT_EQ(test::S().bank.entry(q.choiceEntries[4]).line2.view(), "last");

  // The Down moves off the first line beforehand, so the cursor at row 4 afterwards shows that the
  // erasure itself brought it back there.
  keys({key::Down, AltKey('C'), CharKey('Y')});
  EXPECT_FALSE(edit());
  EXPECT_EQ(cursor(), std::make_pair(2, 4));
  EXPECT_EQ(textAt(2, 4, 4), "    ");
  EXPECT_EQ(textAt(5, 23, 4), "    ");
  // Erasing leaves the answer blank, not "?", until another key is handled.
  EXPECT_EQ(textAt(65, 3, 1), " ");
  EXPECT_EQ(row(25), bottom);
  EXPECT_TRUE(q.questionLines[0].empty());
  EXPECT_TRUE(test::S().bank.choiceLines[9].empty());
  m.clearKeys();
  keys({key::F10});
  EXPECT_TRUE(edit());
  EXPECT_EQ(q.answer.view(), "?");  // the key after the erasure judged it
  EXPECT_EQ(q.hint.view(), "hint");

  // With no answer queued the run stops inside the question, which keeps the prompt on row 25
  // where it can be read.
  m.clearKeys();
  m.press(AltKey('C'));
  EXPECT_FALSE(edit());
  std::string ask = "Erase all entries!  Are you sure? (Y/N)";
  EXPECT_EQ(textAt(21, 25, static_cast<int>(ask.size())), ask);
  EXPECT_EQ(fg(21, 25), test::U().colours.Bar().fg);
  EXPECT_EQ(bg(21, 25), test::U().colours.Bar().bg);
}

TEST_F(Editor, HintEntry) {
  std::string before = dump();
  // With no hints allowed Alt-H only sounds the refusal tone. The second try has the sound off, so
  // the count stays at 1.
  test::S().bank.options.hintsAllowed = 0;
  m.press(AltKey('H'));
  EXPECT_FALSE(edit());
  ASSERT_EQ(m.toneCount(), 1u);
  EXPECT_EQ(m.toneAt(0).hz, 500);
  EXPECT_EQ(m.toneAt(0).ms, 50);
  EXPECT_EQ(dump(), before);  // nothing opened
  test::S().setup.sound = false;
  m.clearKeys();
  m.press(AltKey('H'));
  EXPECT_FALSE(edit());
  EXPECT_EQ(m.toneCount(), 1u);

  test::S().bank.options.hintsAllowed = 2;
  struct Case {
    const char* start;
    std::string typed;
    KeyWord end;
    // The first typed character replaces the old hint instead of adding to it: three blanks over
    // "old" leave blanks alone, which are stored as an empty hint. Leading blanks before real text
    // are kept. Esc, or Enter with nothing typed, keeps the old hint.
    const char* hint;
  } cases[] = {
      {"", "  Look left ", key::Enter, "  Look left "},
      {"old", "   ", key::Enter, ""},
      {"old", "new", key::Esc, "old"},
      {"old", "", key::Enter, "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    test::S().bank.current().hint = c.start;
    m.clearKeys();
    m.press(AltKey('H'));
    m.type(c.typed);
    m.press(c.end);
    EXPECT_FALSE(edit());
    EXPECT_EQ(test::S().bank.current().hint.view(), c.hint);
    // Column 11 of row 15 is where the prompt's caption begins, so blanks there mean that the box
    // is gone.
    EXPECT_EQ(textAt(11, 15, 4), "    ");  // the screen is back
  }
  m.clearKeys();
  m.press(AltKey('H'));
  EXPECT_FALSE(edit());
  EXPECT_EQ(textAt(11, 15, 23), "Enter hint for question");
  EXPECT_EQ(ch(10, 15), 0xDA);
  // The last case left "old" as the hint, and the field offers it for editing.
  EXPECT_EQ(textAt(11, 16, 4), "old ");
}

TEST_F(Editor, HelpPagesAndTheirKeys) {
  std::string before = dump();
  keys({key::F1, key::Esc});
  EXPECT_FALSE(edit());
  EXPECT_EQ(dump(), before);
  EXPECT_TRUE(m.screen().cursorVisible);

  struct Page {
    const char* title;
    // The key named at the foot of a page, the one that leads to the other page.
    const char* key;
    std::vector<std::pair<int, std::string>> lines;
  } pages[] = {
      {"Cursor Movement Commands",
       "PgDn",
       {{9, "Character left        Left arrow"},
        {10, "Character right       Right arrow"},
        {11, "Line up               Up arrow"},
        {12, "Line down             Enter or Down arrow"},
        {13, ""},
        {14, "Next Question         Ctrl-Right arrow"},
        {15, "Previous Question     Ctrl-Left arrow"},
        {16, "First Question        Ctrl-PgUp"},
        {17, "Last Question         Ctrl-PgDn"},
        {18, ""}}},
      {"Editing Commands",
       "PgUp",
       {{9, "Insert Question       Alt-I"},
        {10, "Delete Question       Alt-D"},
        {11, "Erase current line    Alt-L"},
        {12, "Erase all lines       Alt-C"},
        {13, "Insert mode on/off    Insert"},
        {14, "Edit hint line        Alt-H"},
        {15, "(if hints turned on)"},
        {16, ""},
        {17, "Add Question after    Alt-A"},
        {18, ""}}},
  };
  auto shows = [&](const Page& p) {
    SCOPED_TRACE(p.title);
    EXPECT_EQ(textAt(38, 6, 6), " Help ");
    EXPECT_EQ(ch(16, 6), 0xDA);
    EXPECT_EQ(ch(65, 22), 0xD9);
    // The box spans columns 16 to 65, so its inside is 48 columns wide. Padding the expected text
    // to full width also catches remains of the other page, whose lines may be longer.
    EXPECT_EQ(textAt(17, 7, 48), " " + std::string(p.title) + std::string(47 - std::string(p.title).size(), ' '));
    EXPECT_EQ(textAt(18, 8, 47), std::string(46, '-') + " ");
    for (auto& [r, t] : p.lines) EXPECT_EQ(textAt(18, r, 47), t + std::string(47 - t.size(), ' '));
    EXPECT_EQ(textAt(60, 22, 4), p.key);
    EXPECT_EQ(fg(30, 12), test::U().colours.WindowText().fg);
    EXPECT_FALSE(m.screen().cursorVisible);
  };
  struct Step {
    KeyWord key;
    int page;
  } steps[] = {{key::F1, 0},   {key::PgUp, 0},     {key::Enter, 0}, {key::PgDn, 1},
               {key::PgDn, 1}, {CharKey('x'), 1}, {key::PgUp, 0}};
  // Step i replays keys 0 to i from the editor, because a new run starts in the edit loop and not
  // inside the help box where the last one stopped. PgUp on the first page, PgDn on the second and
  // keys without a meaning here leave the page as it is.
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    m.clearKeys();
    for (std::size_t j = 0; j <= i; ++j) m.press(steps[j].key);
    EXPECT_FALSE(edit());
    shows(pages[steps[i].page]);
  }
}

// Each help line names exactly the keys of its entry: the words after the
// description ("Enter or Down arrow") are the keys' names, "or" and "arrow".
TEST(EditorKeys, HelpLinesNameTheirKeys) {
  // Collects the keys of all entries, so a key listed twice is caught even when the two entries
  // are far apart.
  std::set<KeyWord> seen;
  for (const EditorKey& e : EditorKeys()) {
    std::set<std::string> named, own;
    // The description fills the first 22 characters and the key names follow: "Enter or Down
    // arrow" gives Enter and Down. The minimum is needed because substr throws when its start lies
    // beyond the end of a shorter text.
    std::istringstream words(std::string(e.help.substr(std::min<std::size_t>(22, e.help.size()))));
    for (std::string w; words >> w;)
      if (w != "or" && w != "arrow") named.insert(w);
    for (KeyWord k : e.keys) {
      if (k == 0) continue;
      EXPECT_TRUE(seen.insert(k).second) << "twice: " << KeyName(k).view();
      own.insert(std::string(KeyName(k).view()));
    }
    // Entries on no help page have no names to compare, but their keys have already gone through
    // the check for duplicates.
    if (e.helpPage == 0) continue;
    EXPECT_EQ(named, own) << e.help;
  }
  // A key of the editor and a key of the program's menu: the editor's would win.
  for (const MenuKey& m : EditMenuKeys()) EXPECT_FALSE(seen.count(m.key)) << KeyName(m.key).view();
}

// Every key on the help pages does something where it can: over the middle
// one of three questions, in a question line with text, hints allowed.
TEST_F(Editor, EveryKeyOnTheHelpPagesActs) {
  // Joins all the places where a key can leave a mark: the screen with its colours aside, the
  // cursor, which a plain move changes alone, and the bank as it would be written to a file.
  auto state = [&] {
    std::string s = dump();
    s += std::to_string(cursor().first) + "," + std::to_string(cursor().second);
    std::string bytes;
    EncodeQuestionFile(test::S().bank, bytes);
    return s + bytes;
  };
  for (const EditorKey& e : EditorKeys()) {
    if (e.helpPage == 0) continue;
    for (KeyWord k : e.keys) {
      if (k == 0) continue;
      SCOPED_TRACE(KeyName(k).view());
      // Run once for the baseline and once more before the key is pressed, so both states come
      // from the same start and a difference can only be due to the key.
      auto begin = [&] {
        make(3, 2);
        test::S().bank.options.hintsAllowed = 1;
        DrawEditorScreen(test::U().colours, test::S().program);
        BlankEditorAreas(test::U().colours);
        m.clearKeys();
        // The cursor ends up between the Q and the 2, with room for a move to either side.
        keys({key::End, key::Left});  // inside "Q2"
      };
      begin();
      EXPECT_FALSE(edit());
      std::string before = state();
      begin();
      m.press(k);
      EXPECT_FALSE(edit());
      EXPECT_NE(state(), before);
    }
  }
}

TEST_F(Editor, SaveOnAnUnnamedBankAsksForTheNameAndSavesTheLineBeingTyped) {
  // The save goes into the current directory, where this folder has to be in place before the
  // first F2.
  test::TempDir dir;
  m.type("Typed, not carried");
  m.press(key::F2);
  EXPECT_FALSE(edit());
  EXPECT_EQ(textAt(7, 6, 7), "NONAME ") << dump();

  m.clearKeys();
  // The first run stopped in the name prompt with the text already in the line. It is cleared so
  // that typing it again does not double it.
  test::S().bank.current().questionLines[0].clear();
  m.type("Typed, not carried");
  m.press(key::F2);
  m.type("MATHS");
  m.press(key::Enter);
  EXPECT_FALSE(edit());
  EXPECT_EQ(textAt(40, 3, 12), "MATHS.QZL   ");
  EXPECT_EQ(textAt(2, 4, 19), "Typed, not carried ");  // editing goes on
  // Column 20 is 2 plus the 18 characters typed, so the save has not moved the cursor.
  EXPECT_EQ(cursor(), std::make_pair(20, 4));
  EXPECT_FALSE(test::S().bank.unnamed);
  std::string bytes = dir.read("MATHS.QZL");
  EXPECT_NE(bytes.find("Typed, not carried"), std::string::npos);
}

TEST_F(Editor, RunTestOnAFaultyBankShowsTheFaultsAndLeavesRunTestAsThePick) {
  m.press(key::F9);
  EXPECT_FALSE(edit());
  EXPECT_EQ(textAt(30, 8, 20), " Verifing Questions ") << dump();

  m.clearKeys();
  // The Escs leave the list of faults. The loop then ends with Run Test, entry 4, as the pick, and
  // no question has been answered because the test itself did not start.
  keys({key::F9, key::Esc, key::Esc, key::Esc, key::Esc});
  EXPECT_TRUE(edit());
  EXPECT_EQ(mainPick, 4);
  EXPECT_EQ(subPick, 0);
  EXPECT_FALSE(test::S().bank.verified);
  EXPECT_EQ(test::S().test.tally.answered, 0);

  // The line being typed is what is verified: with it the bank passes.
  for (int i = 0; i < 2; ++i) test::S().bank.choiceLines[2 * i] = i == 0 ? "Yes" : "No";
  test::S().bank.current().answer = "A";
  StoreChoiceLines(test::S().bank);
  m.clearKeys();
  m.type("Typed");
  m.press(key::F9);
  EXPECT_FALSE(edit());
  EXPECT_EQ(textAt(22, 13, 18), "No Errors Detected") << dump();
}

TEST_F(Editor, InsertModeIsOnAgainAfterAQuestionChange) {
  make(2);
  m.press(key::Insert);
  EXPECT_FALSE(edit());
  EXPECT_EQ(textAt(73, 3, 6), "      ");
  EXPECT_EQ(fg(73, 3), test::U().colours.EditorBackground());

  m.clearKeys();
  // Home puts the cursor in front of "Q2", where the two modes differ: inserting gives "abQ2",
  // while overwriting would leave just "ab".
  keys({key::Insert, key::CtrlRight, key::Home});
  m.type("ab");
  EXPECT_FALSE(edit());
  EXPECT_EQ(textAt(73, 3, 6), "Insert");
  EXPECT_EQ(fg(73, 3), test::U().colours.EditorStatus());
  EXPECT_EQ(textAt(2, 4, 5), "abQ2 ");
}

TEST_F(Editor, PastedLongTextLosesNoKeyAndOverflowsNothing) {
  std::string longText;
  for (int i = 0; i < 30; ++i) longText += "pasted-" + std::to_string(i % 10) + " ";
  m.type(longText);
  m.press(key::Down);
  m.type("ne");
  m.press(MakeKey(0, 0xFF));  // a byte the question file cannot hold is not typed
  m.type("xt");
  for (int i = 0; i < 4; ++i) m.press(key::Down);
  m.type(longText);
  // From choice A's first line nine Downs reach the last choice line, and the tenth goes round to
  // the answer field. That field holds one character, so of "abcde" the last one stays, in upper
  // case.
  for (int i = 0; i < 10; ++i) m.press(key::Down);
  m.type("abcde");
  m.press(key::F10);
  EXPECT_TRUE(edit());
  const QuestionRecord& q = test::S().bank.current();
  EXPECT_EQ(q.questionLines[0].view(), longText.substr(0, 78));
  EXPECT_EQ(q.questionLines[1].view(), "next");
  EXPECT_EQ(test::S().bank.entry(q.choiceEntries[0]).line1.view(), longText.substr(0, 75));
  EXPECT_EQ(q.answer.view(), "E");
  EXPECT_EQ(ch(80, 4), 179);
  EXPECT_EQ(ch(80, 10), 179);
  EXPECT_EQ(textAt(66, 3, 7), "       ");
  EXPECT_EQ(m.keysLeft(), 0u);
}

TEST_F(Editor, AnyKeysKeepTheBankWholeAndTheFieldsInsideTheFrame) {
  // Every character code, with and without a scan code, and the extended
  // keys; the keys that open files, end the loop or the program stay out.
  std::vector<KeyWord> pool;
  for (int c = 0; c < 256; ++c) {
    pool.push_back(MakeKey(0, static_cast<std::uint8_t>(c)));
    if (c < 128) pool.push_back(CharKey(static_cast<std::uint8_t>(c)));
  }
  // The cursor and editing keys go in twenty times each, as they would otherwise be rare among
  // some four hundred character keys.
  for (KeyWord k : {key::Up, key::Down, key::Left, key::Right, key::Home, key::End, key::PgUp, key::PgDn,
                    key::Insert, key::Delete, key::Tab, key::ShiftTab, key::Enter, key::Backspace, key::Esc,
                    key::CtrlLeft, key::CtrlRight, key::CtrlPgUp, key::CtrlPgDn, key::CtrlHome, key::CtrlEnd,
                    key::F4, key::F5, key::F6, key::F7, key::F8, MakeKey(0x48, 0xE0), MakeKey(0x53, 0xE0)})
    for (int n = 0; n < 20; ++n) pool.push_back(k);
  // C, D and I, which erase, delete and insert, are weighted to change the bank often. H is among
  // the letters left out; it can sound a tone, and the tones are counted at the end.
  for (char l : std::string_view("ABCDGIJKLMNQTUVWYZ"))
    for (int n = 0; n < (l == 'C' || l == 'D' || l == 'I' ? 8 : 1); ++n) pool.push_back(AltKey(l));

  // The fixed seed gives the same keys on each run, and taking the remainder directly avoids
  // library distributions, whose results may differ between platforms.
  std::mt19937 rng(11);
  // The bank is not reset between rounds, so a later round works on whatever questions the earlier
  // ones left behind.
  for (int round = 0; round < 4; ++round) {
    m.clearKeys();
    for (int i = 0; i < 3000; ++i) m.press(pool[rng() % pool.size()]);
    m.press(key::F10);
    ASSERT_TRUE(edit()) << dump();
    ASSERT_TRUE(BankConsistent(test::S().bank));
    // Text running over a field's edge would overwrite a side of the frame. Row 9 is the divider
    // and has joining characters in place of the plain 179.
    for (int r = 4; r <= 23; ++r) {
      ASSERT_EQ(ch(80, r), r == 9 ? 180 : 179) << r;
      ASSERT_EQ(ch(1, r), r == 9 ? 195 : 179) << r;
    }
    EXPECT_EQ(textAt(57, 3, 8), "Answer: ");
  }
  EXPECT_EQ(m.toneCount(), 0u);
}

}  // namespace
}  // namespace qz
