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
    NewBank(gBank);
    gBank.current().questionLines[0] = "Q" + std::to_string(n);
    for (int i = n - 1; i >= 1; --i) {
      InsertQuestion(gBank);
      gBank.current().questionLines[0] = "Q" + std::to_string(i);
    }
  }

  // The labels of the chain, from the first question.
  static std::string Chain() {
    int slot = gBank.currentSlot, number = gBank.currentNumber;
    FirstQuestion(gBank);
    std::string out;
    for (int i = 0; i < kMaxQuestions; ++i) {
      if (!out.empty()) out += ' ';
      out += gBank.current().questionLines[0].view();
      if (gBank.current().nextLink == kLastMark) break;
      NextQuestion(gBank);
    }
    gBank.currentSlot = slot;
    gBank.currentNumber = number;
    return out;
  }
};

TEST_F(Bank, NewBankHoldsOneEmptyQuestion) {
  const QuestionRecord& q = gBank.slot(1);
  EXPECT_EQ(gBank.currentSlot, 1);
  EXPECT_EQ(q.prevLink, kFirstMark);
  EXPECT_EQ(q.nextLink, kLastMark);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(q.choiceEntries[k], k + 1);
  EXPECT_EQ(q.answer.view(), " ");
  EXPECT_EQ(gBank.questionCount, 1);
  EXPECT_EQ(gBank.currentNumber, 1);
  EXPECT_EQ(gBank.fileName.view(), "NONAME.QZL");
  EXPECT_TRUE(gBank.unnamed);
  EXPECT_EQ(gBank.options.reportHeader.view(), std::string(12, ' ') + "Quizlantern Test" + std::string(12, ' '));
  EXPECT_TRUE(BankConsistent(gBank));
}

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
    Make(c.size);
    for (const char* p = c.moves; *p; ++p) {
      switch (*p) {
        case 'I':
          InsertQuestion(gBank);
          gBank.current().questionLines[0] = "N";
          break;
        case 'A':
          AppendQuestion(gBank);
          gBank.current().questionLines[0] = "N";
          break;
        case 'D': DeleteQuestion(gBank); break;
        case '>': NextQuestion(gBank); break;
        case '<': PreviousQuestion(gBank); break;
        case 'L': LastQuestion(gBank); break;
      }
    }
    SCOPED_TRACE(c.moves);
    EXPECT_EQ(Chain(), c.chain);
    EXPECT_EQ(gBank.currentNumber, c.number);
    EXPECT_EQ(gBank.current().questionLines[0].view(), c.current);
    EXPECT_TRUE(BankConsistent(gBank));
  }
}

TEST_F(Bank, DeletedSlotAndEntriesAreTakenFirstByTheNextInsert) {
  Make(4);
  NextQuestion(gBank);
  int slot = gBank.currentSlot;
  std::set<int> entries(gBank.current().choiceEntries, gBank.current().choiceEntries + 5);
  gBank.choiceLines[0] = "left over";
  StoreChoiceLines(gBank);
  DeleteQuestion(gBank);
  InsertQuestion(gBank);
  EXPECT_EQ(gBank.currentSlot, slot);
  EXPECT_EQ(std::set<int>(gBank.current().choiceEntries, gBank.current().choiceEntries + 5), entries);
  for (int e : entries) EXPECT_TRUE(gBank.entry(e).line1.empty());
  EXPECT_TRUE(gBank.current().questionLines[0].empty());
  EXPECT_TRUE(BankConsistent(gBank));
}

TEST_F(Bank, FullBankRefusesAnInsertOrAnAppend) {
  Make(kMaxQuestions);
  ASSERT_TRUE(BankConsistent(gBank));
  InsertQuestion(gBank);
  AppendQuestion(gBank);
  EXPECT_EQ(gBank.questionCount, kMaxQuestions);
  EXPECT_EQ(gBank.currentNumber, 1);
  EXPECT_TRUE(BankConsistent(gBank));
  LastQuestion(gBank);
  EXPECT_EQ(gBank.currentNumber, kMaxQuestions);
  EXPECT_EQ(gBank.current().questionLines[0].view(), "Q100");
}

TEST_F(Bank, PoolIsTwoBlocksAndChoiceLinesCopyBothWays) {
  EXPECT_EQ(&gBank.entry(250), &gBank.poolLow[249]);
  EXPECT_EQ(&gBank.entry(251), &gBank.poolHigh[0]);
  EXPECT_EQ(&gBank.entry(500), &gBank.poolHigh[249]);

  std::int16_t across[5] = {248, 249, 250, 251, 252};
  std::copy(across, across + 5, gBank.current().choiceEntries);
  for (int i = 0; i < 10; ++i) gBank.choiceLines[i] = "line " + std::to_string(i + 1);
  StoreChoiceLines(gBank);
  EXPECT_EQ(gBank.poolLow[249].line1.view(), "line 5");
  EXPECT_EQ(gBank.poolHigh[0].line2.view(), "line 8");
  for (auto& l : gBank.choiceLines) l.clear();
  LoadChoiceLines(gBank);
  EXPECT_EQ(gBank.choiceLines[9].view(), "line 10");

  // A slot without entries copies nothing either way.
  gBank.current().choiceEntries[0] = kNoEntry;
  gBank.choiceLines[0] = "kept";
  LoadChoiceLines(gBank);
  EXPECT_EQ(gBank.choiceLines[0].view(), "kept");
}

// The bank says what it found; the program writes the message.
TEST_F(Bank, TooLittleMemorySaysWhatWasThere) {
  m.freeBlock = 200000;
  StorageCheck check = AllocateBank(gBank);
  EXPECT_FALSE(check.ok);
  EXPECT_EQ(check.available, 200000u);
  m.freeBlock = kRequiredMemory;
  EXPECT_TRUE(AllocateBank(gBank).ok);
  EXPECT_EQ(m.lineCount(), 0u);
}

TEST(CentreHeader, HalfTheSpareWidthOnTheLeft) {
  EXPECT_EQ(CentreHeader("abc").view(), std::string(18, ' ') + "abc" + std::string(19, ' '));
  EXPECT_EQ(CentreHeader(std::string(45, 'x')).view(), std::string(40, 'x'));
}

}  // namespace
}  // namespace qz
