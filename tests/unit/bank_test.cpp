/*
 * Checks the question bank, whose questions sit in slots linked into a chain and own five choice
 * entries each in a shared pool. Tests move, insert and delete through the bank's functions, which
 * work on the current question, then compare the chain, the position and BankConsistent. The
 * choiceLines array is a working copy: StoreChoiceLines writes it to the current question's
 * entries and LoadChoiceLines reads it back. Further tests cover the memory check and the centring
 * of the report header.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "bank/bank.h"
#include "tests/support/fixture.h"
#include "tests/support/samples.h"

namespace qz {
namespace {

class Bank : public test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
  }

  // A bank of questions "Q1".."Qn" in chain order, Q1 current.
  static void Make(int n) {
    // The single question of a new bank takes the last label, and the others are inserted ahead of
    // it. For n = 3 that is Q3, then Q2, then Q1, which stays current because an insert makes the
    // new question current.
    NewBank(test::S().bank);
    test::S().bank.current().questionLines[0] = "Q" + std::to_string(n);
    for (int i = n - 1; i >= 1; --i) {
      InsertQuestion(test::S().bank);
      test::S().bank.current().questionLines[0] = "Q" + std::to_string(i);
    }
  }

  // The labels of the chain, from the first question.
  static std::string Chain() {
    // Walking the chain moves the position, so slot and number are saved and put back exactly as
    // found; a wrong number left by a move still shows in later checks.
    int slot = test::S().bank.currentSlot, number = test::S().bank.currentNumber;
    FirstQuestion(test::S().bank);
    std::string out;
    // The bound ends the walk even if damaged links form a ring that never reaches kLastMark.
    for (int i = 0; i < kMaxQuestions; ++i) {
      if (!out.empty()) out += ' ';
      out += test::S().bank.current().questionLines[0].view();
      if (test::S().bank.current().nextLink == kLastMark) break;
      NextQuestion(test::S().bank);
    }
    test::S().bank.currentSlot = slot;
    test::S().bank.currentNumber = number;
    return out;
  }
};

TEST_F(Bank, NewBankHoldsOneEmptyQuestion) {
  const QuestionRecord& q = test::S().bank.slot(1);
  EXPECT_EQ(test::S().bank.currentSlot, 1);
  EXPECT_EQ(q.prevLink, kFirstMark);
  EXPECT_EQ(q.nextLink, kLastMark);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(q.choiceEntries[k], k + 1);
  // A new question's answer is one space, not an empty string.
  EXPECT_EQ(q.answer.view(), " ");
  EXPECT_EQ(test::S().bank.questionCount, 1);
  EXPECT_EQ(test::S().bank.currentNumber, 1);
  EXPECT_EQ(test::S().bank.fileName.view(), "NONAME.QZL");
  EXPECT_TRUE(test::S().bank.unnamed);
  EXPECT_EQ(test::S().bank.options.reportHeader.view(), std::string(12, ' ') + "Quizlantern Test" + std::string(12, ' '));
  EXPECT_TRUE(BankConsistent(test::S().bank));
}

// An insert goes before the current question and an append after it, and both make the new one
// current. A delete moves to the following question, or to the previous one at the end: "L<D" on
// three goes to Q3, back to Q2 and deletes it, leaving Q3 as number 2, while "LD" leaves Q2
// current. Deleting the sole question changes nothing, label included.
TEST_F(Bank, InsertAndDeleteKeepTheChain) {
  // Moves: I insert, A append (both labelled N), D delete, > next, < previous,
  // L last.
  struct Case {
    int size;
    const char* moves;
    const char* chain;
    int number;
    const char* current;
  } cases[] = {
      {3, "I", "N Q1 Q2 Q3", 1, "N"},  {3, ">I", "Q1 N Q2 Q3", 2, "N"}, {3, "LI", "Q1 Q2 N Q3", 3, "N"},
      {3, "D", "Q2 Q3", 1, "Q2"},      {3, "LD", "Q1 Q2", 2, "Q2"},     {3, ">D", "Q1 Q3", 2, "Q3"},
      {3, "L<D", "Q1 Q3", 2, "Q3"},    {2, "DI", "N Q2", 1, "N"},        {3, "LDD", "Q1", 1, "Q1"},
      {4, "DDD", "Q4", 1, "Q4"},       {2, "LIDD", "Q1", 1, "Q1"},      {1, "I", "N Q1", 1, "N"},
      {5, "LD", "Q1 Q2 Q3 Q4", 4, "Q4"}, {1, "D", "Q1", 1, "Q1"},
      {1, "A", "Q1 N", 2, "N"},        {3, "A", "Q1 N Q2 Q3", 2, "N"},  {3, ">A", "Q1 Q2 N Q3", 3, "N"},
      {3, "LA", "Q1 Q2 Q3 N", 4, "N"}, {3, "A>", "Q1 N Q2 Q3", 3, "Q2"}, {3, "LA<", "Q1 Q2 Q3 N", 3, "Q3"},
      {2, "LAD", "Q1 Q2", 2, "Q2"},    {3, "AD", "Q1 Q2 Q3", 2, "Q2"},  {2, "A<D", "N Q2", 1, "N"},
  };
  for (const auto& c : cases) {
    // The bank is rebuilt for each case, so no moves carry over.
    Make(c.size);
    for (const char* p = c.moves; *p; ++p) {
      switch (*p) {
        case 'I':
          InsertQuestion(test::S().bank);
          test::S().bank.current().questionLines[0] = "N";
          break;
        case 'A':
          AppendQuestion(test::S().bank);
          test::S().bank.current().questionLines[0] = "N";
          break;
        case 'D': DeleteQuestion(test::S().bank); break;
        case '>': NextQuestion(test::S().bank); break;
        case '<': PreviousQuestion(test::S().bank); break;
        case 'L': LastQuestion(test::S().bank); break;
      }
    }
    SCOPED_TRACE(c.moves);
    // Chain restores the position, so the checks of the current question below still see where the
    // moves ended.
    EXPECT_EQ(Chain(), c.chain);
    EXPECT_EQ(test::S().bank.currentNumber, c.number);
    EXPECT_EQ(test::S().bank.current().questionLines[0].view(), c.current);
    EXPECT_TRUE(BankConsistent(test::S().bank));
  }
}

TEST_F(Bank, DeletedSlotAndEntriesAreTakenFirstByTheNextInsert) {
  Make(4);
  NextQuestion(test::S().bank);
  int slot = test::S().bank.currentSlot;
  // The entry numbers are copied before the delete, as the record may be changed by it. As sets
  // they are compared without regard to order.
  std::set<int> entries(test::S().bank.current().choiceEntries, test::S().bank.current().choiceEntries + 5);
  // Text is put into the pool on purpose, so the check for empty lines proves that the reused
  // entries were cleared.
  test::S().bank.choiceLines[0] = "left over";
  StoreChoiceLines(test::S().bank);
  DeleteQuestion(test::S().bank);
  InsertQuestion(test::S().bank);
  EXPECT_EQ(test::S().bank.currentSlot, slot);
  EXPECT_EQ(std::set<int>(test::S().bank.current().choiceEntries, test::S().bank.current().choiceEntries + 5), entries);
  for (int e : entries) EXPECT_TRUE(test::S().bank.entry(e).line1.empty());
  EXPECT_TRUE(test::S().bank.current().questionLines[0].empty());
  EXPECT_TRUE(BankConsistent(test::S().bank));
}

TEST_F(Bank, FullBankRefusesAnInsertOrAnAppend) {
  Make(kMaxQuestions);
  ASSERT_TRUE(BankConsistent(test::S().bank));
  InsertQuestion(test::S().bank);
  AppendQuestion(test::S().bank);
  EXPECT_EQ(test::S().bank.questionCount, kMaxQuestions);
  // A refused call leaves the position where Make put it, on Q1, as well as the count.
  EXPECT_EQ(test::S().bank.currentNumber, 1);
  EXPECT_TRUE(BankConsistent(test::S().bank));
  LastQuestion(test::S().bank);
  EXPECT_EQ(test::S().bank.currentNumber, kMaxQuestions);
  EXPECT_EQ(test::S().bank.current().questionLines[0].view(), "Q100");
}

TEST_F(Bank, PoolIsTwoBlocksAndChoiceLinesCopyBothWays) {
  // Entries are numbered from 1 while the arrays start at 0, so entry 250 is the last of the low
  // block and 251 the first of the high one. The 500 entries are five for each of 100 questions.
  EXPECT_EQ(&test::S().bank.entry(250), &test::S().bank.poolLow[249]);
  EXPECT_EQ(&test::S().bank.entry(251), &test::S().bank.poolHigh[0]);
  EXPECT_EQ(&test::S().bank.entry(500), &test::S().bank.poolHigh[249]);

  std::int16_t across[5] = {248, 249, 250, 251, 252};
  std::copy(across, across + 5, test::S().bank.current().choiceEntries);
  for (int i = 0; i < 10; ++i) test::S().bank.choiceLines[i] = "line " + std::to_string(i + 1);
  StoreChoiceLines(test::S().bank);
  EXPECT_EQ(test::S().bank.poolLow[249].line1.view(), "line 5");
  EXPECT_EQ(test::S().bank.poolHigh[0].line2.view(), "line 8");
  // Clearing the working copy first proves that the load brings the text back from the pool.
  for (auto& l : test::S().bank.choiceLines) l.clear();
  LoadChoiceLines(test::S().bank);
  EXPECT_EQ(test::S().bank.choiceLines[9].view(), "line 10");

  // A slot without entries copies nothing either way.
  test::S().bank.current().choiceEntries[0] = kNoEntry;
  test::S().bank.choiceLines[0] = "kept";
  LoadChoiceLines(test::S().bank);
  EXPECT_EQ(test::S().bank.choiceLines[0].view(), "kept");
}

// The bank says what it found; the program writes the message.
TEST_F(Bank, TooLittleMemorySaysWhatWasThere) {
  m.freeBlock = 200000;
  StorageCheck check = AllocateBank(test::S().bank);
  EXPECT_FALSE(check.ok);
  EXPECT_EQ(check.available, 200000u);
  // A free block of exactly the required size is enough.
  m.freeBlock = kRequiredMemory;
  EXPECT_TRUE(AllocateBank(test::S().bank).ok);
  EXPECT_EQ(m.lineCount(), 0u);
}

TEST(CentreHeader, HalfTheSpareWidthOnTheLeft) {
  // The header is 40 wide: three letters leave 37 spaces, 18 on the left and the odd one on the
  // right. Longer text is cut to 40.
  EXPECT_EQ(CentreHeader("abc").view(), std::string(18, ' ') + "abc" + std::string(19, ' '));
  EXPECT_EQ(CentreHeader(std::string(45, 'x')).view(), std::string(40, 'x'));
}

}  // namespace
}  // namespace qz
