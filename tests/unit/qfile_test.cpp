/*
 * Checks how question files are read, written and compared with the bank in memory, down to single
 * bytes. Small helpers build a file from its fields, and the fixture puts it in a temporary
 * folder, loads it with the keys for message boxes already queued, and looks at the bank, the
 * screen and the folder afterwards. All of this works on the one bank in test::S(), so tests that
 * run many cases reset it where a case must not see the last one's data. The later tests call the
 * reader and writer directly, from disk and from memory, and compare them with a plain second
 * reading of the same bytes.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bank/bank.h"
#include "bank/fields.h"
#include "bank/qfile.h"
#include "shell/filecmds.h"
#include "tests/support/fixture.h"
#include "tests/support/samples.h"
#include "toolkit/draw.h"
#include "ui/program.h"

namespace qz {
namespace {

using Fields = std::vector<std::string>;

// Exactly 40 characters (12 + 16 + 12), which is all the room the report header has.
const std::string kHeader = std::string(12, ' ') + "Quizlantern Test" + std::string(12, ' ');
// The signature is 21 bytes: 19 of text, then 1A and FF. The numbers 19 and 21 in the tests below
// come from here, 21 being where the option fields begin.
const std::string kStart = std::string("Quizlantern. (c)93.") + '\x1A' + '\xFF';

// Fields within a group are ended by a zero byte and the last one by FF, so "a" and "b" become a,
// 00, b, FF.
std::string Group(const Fields& f) {
  std::string s;
  for (std::size_t i = 0; i < f.size(); ++i) {
    s += f[i];
    s += i + 1 == f.size() ? '\xFF' : '\0';
  }
  return s;
}

// The eight option fields in file order: question count, time limit, the two randomize flags,
// hints allowed, the two inform flags and the report header. Apart from the count they are the
// values of a new bank.
Fields Options(const std::string& count) { return {count, "0", "F", "F", "0", "T", "T", kHeader}; }

// A question has 17 fields: five lines of text, the answer, the hint, and ten choice lines, two
// for each of five choices. "Wrong" is thus the first line of choice A and "Right" that of choice
// B, which is the answer. The resize adds the empty fields left.
Fields Question(int i) {
  std::string n = std::to_string(i);
  Fields q = {"Question " + n, "", "", "", "", "B", "Hint " + n, "Wrong " + n, "", "Right " + n};
  q.resize(17);
  return q;
}

// The count in the options and the number of questions written are given separately, so that a
// test can make them disagree. Without the end byte 1A the data simply stops.
std::string File(const Fields& options, int questions, bool end = true) {
  std::string s = kStart + Group(options);
  for (int i = 1; i <= questions; ++i) s += Group(Question(i));
  if (end) s += '\x1A';
  return s;
}

class QuestionFile : public test::MachineTest {
 protected:
  // Loads bytes from a file; boxes are closed with the keys queued.
  bool load(const std::string& bytes, int escapes = 0) {
    // Keys are queued before the load because a box takes its key while the load is running: first
    // an Esc for each expected error box, then the Enter. Whatever was not used is cleared, so
    // that it can't answer a box of the next load.
    dir.write("T.QZL", bytes);
    for (int i = 0; i < escapes; ++i) m.press(key::Esc);
    m.press(key::Enter);  // the notice of a file that ends early
    bool ok = LoadQuestions(test::S(), dir.file("T.QZL"));
    m.clearKeys();
    return ok;
  }
  std::string save(const std::string& name = "OUT.QZL") {
    test::S().bank.fileName = dir.file(name);
    SaveQuestions(test::S(), dir.file(name));
    return dir.read(name);
  }
  bool screenShows(const std::string& text) const { return dump().find(text) != std::string::npos; }
  // Sorted, since a folder is listed in no fixed order. Comparing the whole list also shows
  // temporary files that a save left behind.
  std::vector<std::string> listing() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }
  // Takes a slot of the bank, not a question number; after a load the two agree, question n being
  // in slot n.
  static std::string line(int n) { return std::string(test::S().bank.slot(n).questionLines[0].view()); }

  test::TempDir dir;
};

TEST_F(QuestionFile, NewBankSavedAtOnceGivesTheKnownBytes) {
  dir.write("OUT.QZL", std::string(40000, 'x'));  // an older, longer file is replaced whole
  // The blank question is spelled out by its field ends: five empty lines, an answer of one space,
  // an empty hint, nine empty choice lines, and the tenth ended by FF because it closes the group.
  std::string expected = kStart + Group(Options("1"));
  expected += std::string(5, '\0') + " " + '\0' + '\0' + std::string(9, '\0') + '\xFF' + '\x1A';
  EXPECT_EQ(save(), expected);
  EXPECT_EQ(listing(), std::vector<std::string>{"OUT.QZL"});
}

TEST_F(QuestionFile, FullBankAcrossBlocksReadsBackExactly) {
  // Fills a field to its full length with text that depends on the kind, question and line, so a
  // field that lands in the wrong place is noticed. For 'L' and 10 it starts "L10n", as (3 + 10) %
  // 26 is 13.
  auto text = [](char c, int q, int len) {
    std::string s = std::string(1, c) + std::to_string(q);
    while (static_cast<int>(s.size()) < len) s += static_cast<char>('a' + (s.size() + q) % 26);
    return s;
  };
  NewBank(test::S().bank);
  for (int q = 1; q <= kMaxQuestions; ++q) {
    if (q > 1) {
      LastQuestion(test::S().bank);
      InsertQuestion(test::S().bank);  // in front of the last: fill in order, then move the blank one on
    }
  }
  FirstQuestion(test::S().bank);
  for (int q = 1; q <= kMaxQuestions; ++q) {
    QuestionRecord& r = test::S().bank.current();
    for (int l = 0; l < 5; ++l) r.questionLines[l] = text('L', q * 10 + l, 78);
    r.hint = text('H', q, 58);
    r.answer = std::string(1, static_cast<char>('A' + q % 5));
    for (int l = 0; l < 10; ++l) test::S().bank.choiceLines[l] = text('C', q * 10 + l, 75);
    // choiceLines is a single working copy for the current question, so it must be stored before
    // NextQuestion moves on; otherwise the next round overwrites it.
    StoreChoiceLines(test::S().bank);
    if (q < kMaxQuestions) NextQuestion(test::S().bank);
  }
  FirstQuestion(test::S().bank);
  // Bytes that would end a field, in the first sixteen of the text and after.
  test::S().bank.current().hint = std::string("end\xFF" "and\x1A" "zero") + '\0' + "sixteen on: \xFF\x1A" + '\0' + "!";
  test::S().bank.options.timeLimit = 600;
  test::S().bank.options.randomizeQuestions = true;
  test::S().bank.options.hintsAllowed = 100;
  test::S().bank.options.informCorrectAnswer = false;
  // The save is made from question 2, not the first, so that a writer which walks the bank and
  // forgets to go back would be caught.
  FirstQuestion(test::S().bank);
  NextQuestion(test::S().bank);
  int slot = test::S().bank.currentSlot;
  std::string bytes = save();
  EXPECT_GT(bytes.size(), 3u * kFileBufferSize);
  EXPECT_EQ(test::S().bank.currentSlot, slot);  // saving leaves the current question as it was
  EXPECT_EQ(test::S().bank.currentNumber, 2);

  test::ResetBankAndSetup();
  ASSERT_TRUE(LoadQuestions(test::S(), dir.file("OUT.QZL")));
  ASSERT_TRUE(BankConsistent(test::S().bank));
  EXPECT_EQ(test::S().bank.questionCount, kMaxQuestions);
  EXPECT_EQ(test::S().bank.options.timeLimit, 600);
  EXPECT_TRUE(test::S().bank.options.randomizeQuestions);
  EXPECT_FALSE(test::S().bank.options.randomizeChoices);
  EXPECT_EQ(test::S().bank.options.hintsAllowed, 100);
  EXPECT_TRUE(test::S().bank.options.informRightWrong);
  EXPECT_FALSE(test::S().bank.options.informCorrectAnswer);
  // Each byte that would end a field comes back as one space: one after "end", "and" and "zero",
  // and three more after the space that already follows the colon.
  EXPECT_EQ(test::S().bank.slot(1).hint.view(), "end and zero sixteen on:    !");
  for (int q = 1; q <= kMaxQuestions; ++q) {
    const QuestionRecord& r = test::S().bank.current();
    SCOPED_TRACE(q);
    for (int l = 0; l < 5; ++l) ASSERT_EQ(r.questionLines[l].view(), text('L', q * 10 + l, 78));
    // The hint of question 1 was replaced above and has been checked on its own.
    if (q > 1) {
      ASSERT_EQ(r.hint.view(), text('H', q, 58));
    }
    ASSERT_EQ(r.answer.view(), std::string(1, static_cast<char>('A' + q % 5)));
    LoadChoiceLines(test::S().bank);
    for (int l = 0; l < 10; ++l) ASSERT_EQ(test::S().bank.choiceLines[l].view(), text('C', q * 10 + l, 75));
    if (q < kMaxQuestions) NextQuestion(test::S().bank);
  }
  // Saving what was just loaded must give the same bytes; the spaces put in for field ends are
  // ordinary text the second time.
  EXPECT_EQ(save("AGAIN.QZL"), bytes);
}

TEST_F(QuestionFile, FieldSpanningTwoBlocks) {
  // Pad question 1 until a question line straddles the end of the first block.
  std::string bytes;
  std::size_t spanning = 0;
  // Each further byte of padding moves all later questions by one. A question with a two-digit
  // number takes 395 bytes here, so 400 steps are enough to bring a first line across the end of
  // the block wherever it falls.
  for (int pad = 0; pad < 400 && !spanning; ++pad) {
    std::string s = kStart + Group(Options("100"));
    Fields q1 = Question(1);
    q1[1] = std::string(pad, 'p');
    s += Group(q1);
    for (int i = 2; i <= 100; ++i) {
      Fields q = Question(i);
      q[0] = "Long line of question " + std::to_string(i) + std::string(50, '.');
      for (int l = 1; l < 5; ++l) q[l] = std::string(70, '-');
      std::size_t start = s.size();
      s += Group(q);
      // Asks for more than five bytes of the line on either side of the block's end, so that both
      // parts are real text and not just the field's end.
      if (start + 5 < kFileBufferSize && start + q[0].size() > kFileBufferSize + 5) spanning = i;
    }
    bytes = s + '\x1A';
  }
  ASSERT_NE(spanning, 0u);
  ASSERT_TRUE(load(bytes));
  EXPECT_EQ(test::S().bank.questionCount, 100);
  EXPECT_EQ(line(spanning), "Long line of question " + std::to_string(spanning) + std::string(50, '.'));
  EXPECT_EQ(test::S().bank.slot(100).hint.view(), "Hint 100");
  EXPECT_TRUE(BankConsistent(test::S().bank));
}

// The randomize flags are on only for "T", the inform flags off only for "F";
// each value goes into both fields of its kind.
TEST_F(QuestionFile, FlagFieldsNeedExactCapitals) {
  struct Case {
    const char* randomize;  // option fields 3 and 4
    const char* inform;     // option fields 6 and 7
    bool randomizeOn, informOn;
  } cases[] = {{"T", "F", true, false},  {"t", "f", false, true}, {"TRUE", "", false, true},
               {"F", "FALSE", false, true}, {"", "T", false, true}, {"x", "x", false, true}};
  // "TRUE" and "t" leave randomizing off, and "FALSE", "f" and an empty field leave informing on:
  // only the exact single letter counts.
  for (const auto& c : cases) {
    Fields o = Options("1");
    o[2] = o[3] = c.randomize;
    o[5] = o[6] = c.inform;
    ASSERT_TRUE(load(File(o, 1)));
    EXPECT_EQ(test::S().bank.options.randomizeQuestions, c.randomizeOn) << c.randomize;
    EXPECT_EQ(test::S().bank.options.randomizeChoices, c.randomizeOn) << c.randomize;
    EXPECT_EQ(test::S().bank.options.informRightWrong, c.informOn) << c.inform;
    EXPECT_EQ(test::S().bank.options.informCorrectAnswer, c.informOn) << c.inform;
  }
}

// The bytes that end a field stored as spaces, in texts of every length
// around the sixteen the writer takes at a time.
TEST_F(QuestionFile, FieldEndingBytesAreWrittenAsSpaces) {
  // 58 is the full room of the hint. At length 1 the three places changed below are the same byte;
  // at the longer lengths they are the first, the middle and the last, so both whole chunks of
  // sixteen and the remainder are covered.
  for (std::size_t len : {1u, 2u, 3u, 7u, 15u, 16u, 17u, 31u, 33u, 58u}) {
    for (char end : {'\0', '\x1A', '\xFF'}) {
      SCOPED_TRACE(std::to_string(len) + " bytes, " + std::to_string(static_cast<std::uint8_t>(end)));
      std::string hint(len, 'h');
      hint[0] = end;
      hint[len / 2] = end;
      hint[len - 1] = end;
      std::string stored = hint;
      for (char& c : stored)
        if (c == end) c = ' ';
      test::ResetBankAndSetup();
      NewBank(test::S().bank);
      test::S().bank.current().hint = hint;
      // A new bank's question: all fields empty except the answer, which is a space, and the hint
      // under test.
      Fields q(17);
      q[5] = " ";
      q[6] = stored;
      EXPECT_EQ(save(), kStart + Group(Options("1")) + Group(q) + '\x1A');
    }
  }
}

TEST_F(QuestionFile, OverLongFieldsAreCutAndTheRestLinesUp) {
  // Each field with a limit is broken once: a negative count, one over 32767, a header of 50 for
  // 40, a line of 100 for 78, an answer of three letters, a hint of 70 for 58 and a choice line of
  // 90 for 75. The short fields behind them show that the reader skipped to the field's end and
  // did not take the surplus as the next field.
  Fields o = Options("2");
  o[1] = "-20";
  o[4] = "99999";
  o[7] = std::string(50, 'h');
  std::string s = kStart + Group(o);
  Fields q = Question(1);
  q[0] = std::string(100, 'a');
  q[5] = "ABC";
  q[6] = std::string(70, 'i');
  q[7] = std::string(90, 'c');
  s += Group(q) + Group(Question(2)) + '\x1A';
  ASSERT_TRUE(load(s));
  EXPECT_EQ(test::S().bank.options.reportHeader.view(), std::string(40, 'h'));
  EXPECT_EQ(test::S().bank.options.timeLimit, 0);  // counts stay within 0..32767
  EXPECT_EQ(test::S().bank.options.hintsAllowed, 32767);
  EXPECT_EQ(line(1), std::string(78, 'a'));
  EXPECT_EQ(test::S().bank.slot(1).answer.view(), "A");
  EXPECT_EQ(test::S().bank.slot(1).hint.view(), std::string(58, 'i'));
  EXPECT_EQ(test::S().bank.choiceLines[0].view(), std::string(75, 'c'));
  EXPECT_EQ(test::S().bank.choiceLines[2].view(), "Right 1");
  EXPECT_EQ(line(2), "Question 2");
  EXPECT_EQ(test::S().bank.questionCount, 2);
}

// Fields a little longer than their room, up to and past the bytes the reader
// looks at together: each cut to its room, the next field in its place.
TEST_F(QuestionFile, FieldsJustPastTheirRoomAreCut) {
  // 0 is a perfect fit. The values from 13 to 18 put the field's end just before, on and just
  // after a distance of sixteen bytes from the end of the room, and 30 is well beyond it.
  for (int extra : {0, 1, 2, 5, 13, 14, 15, 16, 17, 18, 30}) {
    Fields q = Question(1);
    q[0] = std::string(78 + extra, 'a');
    q[1] = "b";
    q[5] = "C" + std::string(extra, 'x');
    q[6] = std::string(58 + extra, 'h');
    q[7] = std::string(75 + extra, 'c');
    q[8] = std::string(75 + extra, 'd');
    ASSERT_TRUE(load(kStart + Group(Options("2")) + Group(q) + Group(Question(2)) + '\x1A')) << extra;
    const QuestionRecord& r = test::S().bank.slot(1);
    EXPECT_EQ(r.questionLines[0].view(), std::string(78, 'a')) << extra;
    EXPECT_EQ(r.questionLines[1].view(), "b") << extra;
    EXPECT_EQ(r.answer.view(), "C") << extra;
    EXPECT_EQ(r.hint.view(), std::string(58, 'h')) << extra;
    EXPECT_EQ(test::S().bank.choiceLines[0].view(), std::string(75, 'c')) << extra;
    EXPECT_EQ(test::S().bank.choiceLines[1].view(), std::string(75, 'd')) << extra;
    EXPECT_EQ(test::S().bank.choiceLines[2].view(), "Right 1") << extra;
    EXPECT_EQ(line(2), "Question 2") << extra;
    EXPECT_EQ(test::S().bank.questionCount, 2) << extra;
  }
}

TEST_F(QuestionFile, CountFieldAndShortFiles) {
  struct Case {
    const char* count;
    int questions;
    int cut;  // bytes dropped from the end
    bool loads;
    int expected;
    const char* notice = "";  // a file that ends before its count
  } cases[] = {
      {"0", 2, 0, false, 0},   {"", 2, 0, false, 0},    {"x", 2, 0, false, 0},  {"-1", 2, 0, false, 0},
      {"150", 120, 0, true, 100}, {"5", 3, 0, true, 3, "File ends early: 3 of 5 questions read."},
      {"3", 0, 0, true, 1, "File ends early: 1 of 3 questions read."},   {" 2 ", 2, 0, true, 2},
      {"2", 2, 97, true, 1, "File ends early: 1 of 2 questions read."},   {"2", 2, 30, true, 2},
  };
  // A count that is no number above zero makes the load fail, while spaces around it do no harm. A
  // count over 100 is held to 100 without a notice, and a count above what the file holds gives
  // the notice. The first question exists even if the file has none, hence "1 of 3".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count + std::string(" / ") + std::to_string(c.questions));
    test::ResetBankAndSetup();
    ClearScreen(7, 0);
    std::string bytes = File(Options(c.count), c.questions);
    // One of these questions takes 48 bytes and the end byte one more. Cutting 97 therefore
    // removes both questions, and one blank question is still counted. Cutting 30 leaves 19 bytes
    // of question 2, up to "Hi" in its hint, which is enough for it to count as read.
    bytes.resize(bytes.size() - static_cast<std::size_t>(c.cut));
    EXPECT_EQ(load(bytes, 1), c.loads);
    EXPECT_TRUE(BankConsistent(test::S().bank));
    EXPECT_EQ(screenShows("File ends early"), *c.notice != 0) << dump();
    if (*c.notice) {
      EXPECT_TRUE(screenShows(c.notice)) << dump();
    }
    if (c.loads) {
      EXPECT_EQ(test::S().bank.questionCount, c.expected);
      EXPECT_FALSE(test::S().bank.unnamed);
      EXPECT_EQ(test::S().bank.fileName.view(), dir.file("T.QZL"));
    } else {
      // A refused file must not give the bank its name, so the name from the reset stays.
      EXPECT_TRUE(screenShows("Incorrect File."));
      EXPECT_EQ(test::S().bank.fileName.view(), "NONAME.QZL");
    }
  }
  EXPECT_EQ(line(1), "Question 1");  // the partly read question keeps what it had
}

TEST_F(QuestionFile, WrongSignatureLeavesTheBankAlone) {
  test::S().bank.options.timeLimit = 33;
  test::S().bank.verified = true;
  // An empty file, one shorter than the signature, and one of full length in which a single digit
  // of the signature differs; the last is otherwise a good file.
  for (std::string bytes : {std::string(""), std::string("Quizlantern."), "Quizlantern. (c)94." + File(Options("1"), 1).substr(19)}) {
    ClearScreen(7, 0);
    EXPECT_FALSE(load(bytes, 1));
    EXPECT_TRUE(screenShows("Incorrect File."));
    EXPECT_EQ(test::S().bank.options.timeLimit, 33);
    EXPECT_TRUE(test::S().bank.verified);
    EXPECT_EQ(test::S().bank.fileName.view(), "NONAME.QZL");
  }
  ASSERT_TRUE(load(File(Options("1"), 1)));
  // The mark survived every refused load above and is dropped only once a file has really replaced
  // the bank.
  EXPECT_FALSE(test::S().bank.verified);
}

TEST_F(QuestionFile, AuthoringProgramAsksFirst) {
  test::S().program.confirmLoad = true;
  // The first answer is no and the bank keeps its one blank question; the second is yes, and the
  // same file loads.
  m.press('n');
  dir.write("T.QZL", File(Options("4"), 4));
  EXPECT_FALSE(LoadQuestions(test::S(), dir.file("T.QZL")));
  EXPECT_EQ(test::S().bank.questionCount, 1);
  EXPECT_TRUE(test::S().bank.unnamed);
  m.press('Y');
  EXPECT_TRUE(LoadQuestions(test::S(), dir.file("T.QZL")));
  EXPECT_EQ(test::S().bank.questionCount, 4);
}

// Whether the bank differs from its file may be asked while a file opened
// for loading waits for its questions to be read (Ctrl-Q at the too-small
// notice over "Are you sure"): the file then still loads as it is.
TEST_F(QuestionFile, AskingWhetherTheBankChangedLeavesAnOpenedFileAsItIs) {
  dir.write("T.QZL", File(Options("4"), 4));
  QuestionFileReader reader;
  // Loading has two steps: opening checks the signature and options, and ReadQuestions fills the
  // bank. The edit and the comparison are put between them on purpose. The comparison must see the
  // edit, yet leave the bank and the half-used reader fit for the second step.
  ASSERT_TRUE(OpenQuestionFile(reader, test::S().bank, dir.file("T.QZL")).ok());
  test::S().bank.current().questionLines[0] = "typed before the load";
  EXPECT_TRUE(BankDiffersFromFile(test::S().bank));
  ASSERT_TRUE(ReadQuestions(reader, test::S().bank).ok());
  ASSERT_TRUE(BankConsistent(test::S().bank));
  ASSERT_EQ(test::S().bank.questionCount, 4);
  for (int n = 1; n <= 4; ++n) EXPECT_EQ(line(n), "Question " + std::to_string(n));
}

// The bytes a load or save kept tell unsaved work: a file in the writer's
// own form is the file image of the bank, any other gives the image when
// first asked.  Either way the bank as loaded or saved is no unsaved work, an
// edit is, and the edit undone is not.
TEST_F(QuestionFile, TheBytesOfALoadOrSaveTellUnsavedWork) {
  // Builds a complete file from the given options, letting the callback alter the fields of each
  // question; count may differ from the one stated in the options.
  auto file = [](Fields options, int count, const std::function<void(int, Fields&)>& change) {
    std::string s = kStart + Group(options);
    for (int i = 1; i <= count; ++i) {
      Fields q = Question(i);
      change(i, q);
      s += Group(q);
    }
    return s + '\x1A';
  };
  auto same = [](int, Fields&) {};
  Fields longTime = Options("3"), lowFlag = Options("3");
  longTime[1] = "007";
  lowFlag[2] = "t";
  std::string endedByGroup = File(Options("3"), 3);
  // The byte after the ten characters "Question 2" is the zero that ends this field. FF there ends
  // it just as well when read, but the writer would never put it there, so the bytes are not the
  // bank's image.
  endedByGroup[endedByGroup.find("Question 2") + 10] = '\xFF';
  struct Case {
    const char* what;
    std::string bytes;
    bool ownForm;
  } cases[] = {
      {"own form", File(Options("3"), 3), true},
      {"own form, many blocks", file(Options("100"), 100, [](int, Fields& q) {
         // Fills each field except the answer to exactly its room, so that nothing is cut and the
         // file is still in the writer's own form.
         for (std::size_t f = 0; f < q.size(); ++f)
           if (f != 5) q[f] = std::string(f < 5 ? 78 : f == 6 ? 58 : 75, static_cast<char>('a' + f));  // full
       }), true},
      {"an answer no letter", file(Options("3"), 3, [](int i, Fields& q) { q[5] = i == 2 ? "Z" : "B"; }), false},
      {"an answer cut", file(Options("3"), 3, [](int i, Fields& q) { q[5] = i == 3 ? "BC" : "B"; }), false},
      {"a line cut", file(Options("3"), 3, [](int i, Fields& q) { q[0] = std::string(i == 1 ? 79 : 5, 'x'); }),
       false},
      {"a count with a zero in front", file(longTime, 3, same), false},
      {"a flag in small letters", file(lowFlag, 3, same), false},
      {"fewer questions than counted", file(Options("4"), 3, same), false},
      {"a byte after the end", File(Options("3"), 3) + "x", false},
      {"no end of the data", File(Options("3"), 3, false), false},
      {"a field ended as a group", endedByGroup, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("T.QZL", c.bytes);
    QuestionFileReader reader;
    // Asks the reader to hand back the bytes it read. It is set before opening, because the
    // options are already read in that step.
    reader.keep = true;
    ASSERT_TRUE(OpenQuestionFile(reader, test::S().bank, dir.file("T.QZL")).ok());
    QuestionFileResult loaded = ReadQuestions(reader, test::S().bank);
    ASSERT_TRUE(loaded.ok());
    EXPECT_TRUE(loaded.kept);
    // Hands the kept bytes to the bank as the state to compare with; without this step the
    // comparison below would still go by an earlier file.
    NoteBankFiled(test::S().bank, &loaded);
    EXPECT_FALSE(BankDiffersFromFile(test::S().bank));
    EXPECT_EQ(test::S().bank.filed.imageIsFile, c.ownForm);
    // The last question is edited, so a difference must be found even at the far end of the file.
    // It is put back and then made again, so that the save that follows has something new to
    // write.
    QuestionLine& line = test::S().bank.slot(test::S().bank.questionCount).questionLines[1];
    QuestionLine was = line;
    line = "typed";
    EXPECT_TRUE(BankDiffersFromFile(test::S().bank));
    line = was;
    EXPECT_FALSE(BankDiffersFromFile(test::S().bank));
    line = "typed";

    QuestionFileResult saved = WriteQuestionFile(test::S().bank, dir.file("T.QZL"), false, true);
    ASSERT_TRUE(saved.ok());
    // Most oddities of the loaded files are gone once they are in the bank, so a save writes its
    // image. The answer "Z" stays in the bank, and there the bytes written and the image still
    // differ.
    EXPECT_EQ(saved.keptIsImage, std::string(c.what) != "an answer no letter");
    NoteBankFiled(test::S().bank, &saved);
    EXPECT_FALSE(BankDiffersFromFile(test::S().bank));
  }
}

TEST_F(QuestionFile, DamagedFilesNeverBreakTheBank) {
  std::string good = File(Options("3"), 3);
  std::vector<std::string> damaged;
  // Every possible cut of a good file, from no bytes at all to one short of the whole.
  for (std::size_t n = 0; n < good.size(); ++n) damaged.push_back(good.substr(0, n));
  // A fixed seed, so that a failing case number means the same bytes on the next run.
  std::mt19937 rng(7);
  const char special[] = {'\0', '\x1A', '\xFF', 'T', '9'};
  for (int i = 0; i < 300; ++i) {
    std::string s = good;
    for (int k = 0; k < 1 + i % 4; ++k) {
      // Damage starts at byte 21, behind the signature; otherwise the file would be refused at
      // once and the field reader never reached. One to four bytes change, in odd cases to bytes
      // with a meaning in the format and in even ones to anything.
      std::size_t at = 21 + rng() % (s.size() - 21);
      s[at] = (i % 2) ? special[rng() % 5] : static_cast<char>(rng() % 256);
    }
    damaged.push_back(s);
  }
  // A valid count of 100 followed by random bytes gets the reader through many blocks of fields
  // with no sensible structure; the file after it is one long run of empty fields.
  std::string noise = kStart + "100" + '\0';
  for (int i = 0; i < 200000; ++i) noise += static_cast<char>(rng() % 256);
  damaged.push_back(noise);
  damaged.push_back(kStart + "7" + std::string(100000, '\0'));

  for (std::size_t i = 0; i < damaged.size(); ++i) {
    // Whether the load succeeds doesn't matter here, only that the bank is consistent afterwards.
    // There is no reset in between, so each file is loaded over what the one before it left.
    load(damaged[i], 3);
    ASSERT_TRUE(BankConsistent(test::S().bank)) << "case " << i;
  }
}

TEST_F(QuestionFile, FailedSaveKeepsTheOldFileAndLeavesNoOther) {
  ASSERT_TRUE(load(File(Options("100"), 100)));
  std::string old = File(Options("1"), 1);
  dir.write("OLD.QZL", old);
  bool reported = false;
  {
    // The hundred questions need more than 3000 bytes, so the write fails part of the way through.
    // The limit ends with this block, and the checks follow only after it.
    test::FileSizeLimit full(3000);
    m.press(key::Esc);
    save("OLD.QZL");
    reported = screenShows("Disk Write Error.");
    m.press(key::Esc);
    save("NEW.QZL");
  }

  EXPECT_TRUE(reported);
  EXPECT_EQ(dir.read("OLD.QZL"), old);
  // NEW.QZL must not exist at all, not even as a partly written file; T.QZL is the file loaded at
  // the start.
  EXPECT_EQ(listing(), (std::vector<std::string>{"OLD.QZL", "T.QZL"}));
  EXPECT_EQ(test::S().bank.questionCount, 100);
}

// The reader and writer themselves show nothing and say what happened.
TEST_F(QuestionFile, QuietReadAndWriteReportWhatHappened) {
  struct Case {
    const char* name;
    std::string bytes;  // empty name: no such file; "/" : a folder
    FileStatus status;
    int fileError;
    long offset;
    int read;
  } cases[] = {
      {"good", File(Options("3"), 3), FileStatus::Ok, 0, 0, 3},
      {"count over 100", File(Options("150"), 120), FileStatus::Ok, 0, 0, 100},
      {"no signature", "Quizlantern. (c)94." + File(Options("1"), 1).substr(19), FileStatus::NotQuestionFile, 0, 0, 0},
      {"count 0", File(Options("0"), 2), FileStatus::NotQuestionFile, 0, 21, 0},
      {"missing", "", FileStatus::NotOpened, 2, 0, 0},
      {"folder", "/", FileStatus::NotOpened, 5, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::ResetBankAndSetup();
    test::S().bank.options.timeLimit = 33;
    std::string path = dir.file("R.QZL");
    std::filesystem::remove_all(path);
    // The bytes also choose what stands at the path: "/" makes a folder, an empty string leaves
    // nothing there, and anything else becomes the file's contents.
    if (c.bytes == "/")
      std::filesystem::create_directory(path);
    else if (!c.bytes.empty())
      dir.write("R.QZL", c.bytes);
    ClearScreen(7, 0);
    std::string before = dump();
    QuestionFileResult r = ReadQuestionFile(test::S().bank, path);
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.fileError, c.fileError);
    // For a count of 0 the offset is 21, the place of the count field, so a caller can point to
    // the bad spot. A wrong signature gives 0.
    EXPECT_EQ(r.offset, c.offset);
    EXPECT_TRUE(BankConsistent(test::S().bank));
    EXPECT_EQ(test::S().bank.questionCount, r.ok() ? c.read : 1);
    // 33 was set before the read and the file says 0, so the value shows whether the options were
    // replaced. A failed read must leave them alone, along with the single question.
    EXPECT_EQ(test::S().bank.options.timeLimit, r.ok() ? 0 : 33);
  }
  std::filesystem::remove_all(dir.file("R.QZL"));
  dir.write("R.QZL", File(Options("100"), 100));
  ASSERT_TRUE(ReadQuestionFile(test::S().bank, dir.file("R.QZL")).ok());
  ASSERT_EQ(test::S().bank.questionCount, 100);
  std::filesystem::remove(dir.file("R.QZL"));

  // Writing: a missing folder, a file that may not be replaced, a full disk.
  std::string old = File(Options("1"), 1);
  dir.write("OLD.QZL", old);
  ClearScreen(7, 0);
  std::string before = dump();
  QuestionFileResult r = WriteQuestionFile(test::S().bank, dir.file("none/X.QZL"));
  EXPECT_EQ(r.status, FileStatus::NotOpened);
  EXPECT_EQ(r.fileError, 3);
  // The third argument forbids replacing a file that exists; this gives error 5, where the missing
  // folder gave 3 and the full disk below gives 101.
  r = WriteQuestionFile(test::S().bank, dir.file("OLD.QZL"), true);
  EXPECT_EQ(r.status, FileStatus::IoError);
  EXPECT_EQ(r.fileError, 5);
  {
    test::FileSizeLimit full(3000);
    r = WriteQuestionFile(test::S().bank, dir.file("OLD.QZL"));
  }
  EXPECT_EQ(r.status, FileStatus::IoError);
  EXPECT_EQ(r.fileError, 101);
  EXPECT_EQ(dump(), before);
  EXPECT_EQ(dir.read("OLD.QZL"), old);
  EXPECT_EQ(listing(), (std::vector<std::string>{"OLD.QZL"}));
  // The same save without limits succeeds and reads back whole, so the failures before it did no
  // harm to the bank.
  ASSERT_TRUE(WriteQuestionFile(test::S().bank, dir.file("OLD.QZL")).ok());
  EXPECT_TRUE(ReadQuestionFile(test::S().bank, dir.file("OLD.QZL")).ok());
  EXPECT_EQ(test::S().bank.questionCount, 100);
}

// The question file in memory: the same bytes as on disk both ways, and the
// same results for bytes that are no question file.
TEST_F(QuestionFile, BytesInMemoryAreTheFileOnDisk) {
  test::FillFullBank();
  std::string encoded;
  EncodeQuestionFile(test::S().bank, encoded);
  EXPECT_GT(encoded.size(), 3u * kFileBufferSize);
  EXPECT_EQ(encoded, save());

  struct Case {
    const char* name;
    std::string bytes;
    FileStatus status;
    long offset;
    int read;
  } cases[] = {
      {"full bank", encoded, FileStatus::Ok, 0, 100},
      {"one block exactly", File(Options("1"), 1, false), FileStatus::Ok, 0, 1},
      {"empty", "", FileStatus::NotQuestionFile, 0, 0},
      {"no signature", "Quizlantern. (c)94." + File(Options("1"), 1).substr(19), FileStatus::NotQuestionFile, 0, 0},
      {"count 0", File(Options("0"), 2), FileStatus::NotQuestionFile, 21, 0},
  };
  std::string& block = cases[1].bytes;
  // Pads the file to exactly one read buffer, with the end byte as its last byte. The padding
  // comes after the only question counted and must be ignored.
  block += std::string(kFileBufferSize - block.size() - 1, 'x') + '\x1A';
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dir.write("M.QZL", c.bytes);
    QuestionFileResult fromFile = ReadQuestionFile(test::S().bank, dir.file("M.QZL"));
    std::string fromFileBytes;
    EncodeQuestionFile(test::S().bank, fromFileBytes);
    test::ResetBankAndSetup();
    test::S().bank.options.timeLimit = 33;
    ClearScreen(7, 0);
    std::string before = dump();
    // The path is only the name the bank is to take on success; the bytes come from the string,
    // and no such file is needed.
    QuestionFileResult r = DecodeQuestionFile(test::S().bank, c.bytes, "/some/M.QZL");
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(fromFile.status, c.status);
    EXPECT_EQ(r.offset, c.offset);
    EXPECT_TRUE(BankConsistent(test::S().bank));
    EXPECT_EQ(test::S().bank.questionCount, r.ok() ? c.read : 1);
    EXPECT_EQ(test::S().bank.options.timeLimit, r.ok() ? 0 : 33);
    if (!r.ok()) continue;
    EXPECT_EQ(test::S().bank.fileName.view(), "/some/M.QZL");
    std::string again;
    EncodeQuestionFile(test::S().bank, again);
    // Compared with the bank read from disk and encoded again, not with the input: the padded case
    // is not in the form the writer gives, so its own bytes would never match.
    EXPECT_EQ(again, fromFileBytes);
  }
}

// The question texts as the file's rules read them, a byte at a time, with
// nothing of the reader's own: what it must give for any bytes at all.
struct PlainReading {
  int count = 0;                          // 0: not a question file
  std::vector<std::vector<std::string>> questions;  // 17 texts each
};

// Starts behind the signature, which it takes for granted, and leaves count at 0 for a file that
// must be refused. It wants one to three digits and nothing else, so it is stricter than the
// reader, which also takes " 2 "; the files generated below have no such counts.
PlainReading ReadPlainly(const std::string& s) {
  std::size_t pos = 21;
  bool end = false;
  // Once set, end stays set. Every later field then comes out empty, and s[pos] is no longer
  // looked at, so pos may run past the end without harm.
  auto check = [&] { end = end || pos >= s.size() || s[pos] == '\x1A'; };
  auto field = [&](std::size_t room) {
    std::string t;
    while (!end && s[pos] != '\0' && s[pos] != '\xFF') {
      // Bytes beyond the room are dropped but still stepped over, which is what keeps the next
      // field in its place.
      if (t.size() < room) t += s[pos];
      ++pos;
      check();
    }
    ++pos;
    check();
    return t;
  };
  PlainReading out;
  check();
  std::string count = field(78);
  if (count.empty() || count.size() > 3 || count.find_first_not_of("0123456789") != std::string::npos) return out;
  out.count = std::stoi(count);
  if (out.count < 1) return out;
  for (int i = 0; i < 7; ++i) field(78);
  const std::size_t rooms[17] = {78, 78, 78, 78, 78, 1, 58, 75, 75, 75, 75, 75, 75, 75, 75, 75, 75};
  for (int n = 1; n <= std::min(out.count, kMaxQuestions); ++n) {
    // The first question is taken even if no data is left, giving one blank question; later ones
    // count only if at least one byte of them is there.
    if (end && n > 1) break;
    std::vector<std::string> q;
    for (std::size_t room : rooms) q.push_back(field(room));
    // An empty answer is held in the bank as a space, so the plain reading has to say the same.
    if (q[5].empty()) q[5] = " ";
    out.questions.push_back(q);
  }
  return out;
}

// Gives the texts in the order of the file's fields, five lines, answer, hint, then both lines of
// each choice, so the result can be compared directly with a question of ReadPlainly. The choices
// are reached through the question's entry numbers.
std::vector<std::string> TextsOf(const QuestionBank& b, int n) {
  const QuestionRecord& r = b.slot(n);
  std::vector<std::string> q;
  for (const auto& l : r.questionLines) q.emplace_back(l.view());
  q.emplace_back(r.answer.view());
  q.emplace_back(r.hint.view());
  for (std::int16_t e : r.choiceEntries) {
    q.emplace_back(b.entry(e).line1.view());
    q.emplace_back(b.entry(e).line2.view());
  }
  return q;
}

// Files of every kind of field (empty, full, one past its room, across 64-byte
// and block bounds), cut short or ended by a stray 26, read as the plain rules
// say, with the field ends looked for 16 and 32 bytes at a time.
TEST_F(QuestionFile, AnyBytesReadAsThePlainRulesSay) {
  std::mt19937 rng(12);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  auto text = [&](std::size_t room) {
    const std::size_t lengths[] = {0, 1, room - 1, room, room, room, room + 1, room + 15, room + 16, 63, 64, 65, 200};
    // One field in four has any length from 0 to 299. The rest come from the table, where the
    // exact room stands three times to make full fields common.
    std::size_t n = pick(4) == 0 ? static_cast<std::size_t>(pick(300)) : lengths[pick(13)];
    std::string t;
    // Uses the bytes 1 to 25 and 27 to 254, leaving out 0, 26 and 255, since any of these would
    // end the field or the data early.
    for (std::size_t i = 0; i < n; ++i) t += static_cast<char>(pick(2) ? 1 + pick(25) : 27 + pick(228));
    return t;
  };
  const std::size_t rooms[17] = {78, 78, 78, 78, 78, 1, 58, 75, 75, 75, 75, 75, 75, 75, 75, 75, 75};
  // The narrow scan is tested everywhere, the wide one only where the machine has it; both must
  // give the same texts.
  std::vector<bool> widths = {false};
  if (WideScanAvailable()) widths.push_back(true);
  for (int file = 0; file < 120; ++file) {
    int questions = 1 + pick(file % 3 ? 110 : 8);
    // The stated count is up to two below or above the real one but at least 1, so files with
    // surplus questions and files that end early both occur. Two files in three may have up to 110
    // questions, more than the bank can hold.
    Fields o = Options(std::to_string(std::max(1, questions + pick(5) - 2)));
    o[7] = std::string(static_cast<std::size_t>(pick(64)), 'h');  // moves what follows against the 64s
    std::string s = kStart + Group(o);
    for (int n = 0; n < questions; ++n)
      for (std::size_t k = 0; k < 17; ++k) s += text(rooms[k]) + (pick(3) ? '\0' : '\xFF');
    // By the file's number modulo 4, remainder 1 gets a stray end byte somewhere behind the
    // signature, remainder 2 is cut off without an end byte, and the others stay whole. The first
    // two can hit the count itself, and then the file must be refused.
    if (file % 4 == 1) s[21 + pick(static_cast<int>(s.size()) - 21)] = '\x1A';
    if (file % 4 == 2) s.resize(21 + static_cast<std::size_t>(pick(static_cast<int>(s.size()) - 21)));
    if (file % 4 != 2) s += '\x1A';
    dir.write("P.QZL", s);
    PlainReading plain = ReadPlainly(s);
    for (bool wide : widths) {
      SCOPED_TRACE("file " + std::to_string(file) + (wide ? ", 32 at a time" : ", 16 at a time"));
      QuestionFileReader qr;
      // Has to be chosen before the file is opened, as the options are read by the same scan.
      qr.wideScan = wide;
      QuestionFileResult r = OpenQuestionFile(qr, test::S().bank, dir.file("P.QZL"));
      ASSERT_EQ(r.ok(), plain.count > 0);
      if (!r.ok()) continue;
      r = ReadQuestions(qr, test::S().bank);
      ASSERT_TRUE(r.ok());
      ASSERT_EQ(test::S().bank.questionCount, static_cast<int>(plain.questions.size()));
      for (int n = 1; n <= test::S().bank.questionCount; ++n) ASSERT_EQ(TextsOf(test::S().bank, n), plain.questions[n - 1]) << n;
      ASSERT_TRUE(BankConsistent(test::S().bank));
    }
    SCOPED_TRACE("file " + std::to_string(file) + " in memory");
    // The same bytes from memory must agree with the plain reading too, with no file and no choice
    // of scan width involved.
    QuestionFileResult r = DecodeQuestionFile(test::S().bank, s, "P.QZL");
    ASSERT_EQ(r.ok(), plain.count > 0);
    if (!r.ok()) continue;
    ASSERT_EQ(test::S().bank.questionCount, static_cast<int>(plain.questions.size()));
    for (int n = 1; n <= test::S().bank.questionCount; ++n) ASSERT_EQ(TextsOf(test::S().bank, n), plain.questions[n - 1]) << n;
    ASSERT_TRUE(BankConsistent(test::S().bank));
  }
}

}  // namespace
}  // namespace qz
