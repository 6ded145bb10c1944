/*
 * Keeps the questions as a doubly linked chain of slot numbers, while two stacks of free numbers
 * hand out slots and choice-text entries. Storage must be obtained before the bank is used;
 * clearing it refills both stacks, and inserting, appending and deleting move numbers between them
 * and the chain. The current slot and its number in the chain must change together. Choice texts
 * reach the ten editing lines and return by separate calls, which no move or insertion makes
 * itself.
 */
#include "bank/bank.h"

#include <new>

#include "platform/machine.h"

namespace qz {

namespace {

// Drops the entry numbers without pushing them back on the free stack; ClearBank makes up for that
// by refilling the stack afterwards.
void EmptyRecord(QuestionRecord& r) {
  r.prevLink = 0;
  for (auto& l : r.questionLines) l.clear();
  for (auto& e : r.choiceEntries) e = kNoEntry;
  r.hint.clear();
  r.answer = " ";
  r.nextLink = 0;
}

// The marks 254 and 255 and the empty link 0 lie outside this range, so the test rejects them as
// well.
bool ValidSlot(int n) { return n >= 1 && n <= kMaxQuestions; }
bool ValidEntry(int n) { return n >= 1 && n <= kPoolEntries; }

// The pool entry of choice k (0-4) of the current question, or null when the
// question has none.
ChoiceEntry* CurrentChoice(QuestionBank& b, int k) {
  if (!ValidSlot(b.currentSlot)) return nullptr;
  const QuestionRecord& r = b.current();
  if (r.choiceEntries[0] == kNoEntry || !ValidEntry(r.choiceEntries[k])) return nullptr;
  return &b.entry(r.choiceEntries[k]);
}

}  // namespace

Text<40> CentreHeader(std::string_view text) {
  std::string_view t = Trim(text);
  if (t.size() > 40) t = t.substr(0, 40);
  // A 15-character text leaves 25 spare columns: 12 on the left, 13 on the right.
  std::size_t spare = 40 - t.size();
  Text<40> out = Repeat(' ', static_cast<int>(spare / 2)).view();
  out += t;
  while (out.size() < 40) out += ' ';
  return out;
}

TestOptions DefaultTestOptions() {
  TestOptions o;
  o.reportHeader = CentreHeader("Quizlantern Test");
  return o;
}

bool ObtainBankStorage(QuestionBank& b) {
  // A failed attempt releases everything and nulls slots, so non-null slots means all four blocks
  // exist and a repeated call only clears them.
  if (!b.slots) {
    b.fileBuffer = new (std::nothrow) std::uint8_t[kFileBufferSize];
    b.slots = new (std::nothrow) QuestionRecord[kMaxQuestions + 1];
    b.poolLow = new (std::nothrow) ChoiceEntry[kPoolBlock];
    b.poolHigh = new (std::nothrow) ChoiceEntry[kPoolEntries - kPoolBlock];
    if (!b.fileBuffer || !b.slots || !b.poolLow || !b.poolHigh) {
      ReleaseBank(b);
      return false;
    }
  }
  ClearBank(b);
  return true;
}

StorageCheck AllocateBank(QuestionBank& b) {
  StorageCheck check;
  check.available = M().largestFreeBlock();
  check.ok = check.available >= static_cast<std::size_t>(kRequiredMemory) && ObtainBankStorage(b);
  if (!check.ok) return check;
  b.currentSlot = 1;
  b.fileName = "NONAME.QZL";
  b.unnamed = true;
  return check;
}

void ReleaseBank(QuestionBank& b) {
  delete[] b.fileBuffer;
  delete[] b.slots;
  delete[] b.poolLow;
  delete[] b.poolHigh;
  b.fileBuffer = nullptr;
  b.slots = nullptr;
  b.poolLow = nullptr;
  b.poolHigh = nullptr;
}

void EmptyFrom(QuestionBank& b, int slot, int entry) {
  for (int n = slot; n <= kMaxQuestions; ++n) EmptyRecord(b.slot(n));
  for (int n = entry; n <= kPoolEntries; ++n) {
    b.entry(n).line1.clear();
    b.entry(n).line2.clear();
  }
}

// Index n holds n + 1, so numbers are popped in rising order from 1. Each top is the 1-based
// position of the next free number; 101 for slots or 501 for entries means none is left. The
// question count and current number are for the caller to set.
void FreeWholeBank(QuestionBank& b) {
  for (int n = 0; n < kMaxQuestions; ++n) b.freeSlots[n] = static_cast<std::uint8_t>(n + 1);
  for (int n = 0; n < kPoolEntries; ++n) b.freeEntries[n] = static_cast<std::int16_t>(n + 1);
  b.freeSlotTop = 1;
  b.freeEntryTop = 1;
  for (auto& l : b.choiceLines) l.clear();
  EmptyRecord(b.blankQuestion);
  b.currentSlot = 0;
}

void ClearBank(QuestionBank& b) {
  EmptyFrom(b, 1, 1);
  FreeWholeBank(b);
}

void NewBank(QuestionBank& b) {
  ClearBank(b);
  b.currentSlot = 1;
  b.currentNumber = 1;
  b.questionCount = 1;
  // After the clearing this pops slot 1, already made current above, and the entries popped next
  // are 1 to 5.
  int n = PopFreeSlot(b);
  QuestionRecord& r = b.slot(n);
  EmptyRecord(r);
  for (auto& e : r.choiceEntries) e = static_cast<std::int16_t>(PopFreeEntry(b));
  r.prevLink = kFirstMark;
  r.nextLink = kLastMark;
  b.unnamed = true;
  b.fileName = "NONAME.QZL";
  b.fileStamped = false;
}

void LoadChoiceLines(QuestionBank& b) {
  for (int k = 0; k < 5; ++k) {
    if (const ChoiceEntry* e = CurrentChoice(b, k)) {
      b.choiceLines[2 * k] = e->line1;
      b.choiceLines[2 * k + 1] = e->line2;
    }
  }
}

void StoreChoiceLines(QuestionBank& b) {
  for (int k = 0; k < 5; ++k) {
    if (ChoiceEntry* e = CurrentChoice(b, k)) {
      e->line1 = b.choiceLines[2 * k];
      e->line2 = b.choiceLines[2 * k + 1];
    }
  }
}

// Makes no check itself: on the last question currentSlot would become the mark 254, which is no
// record, so callers must test the link first.
void NextQuestion(QuestionBank& b) {
  b.currentSlot = b.current().nextLink;
  ++b.currentNumber;
}

void PreviousQuestion(QuestionBank& b) {
  b.currentSlot = b.current().prevLink;
  --b.currentNumber;
}

// The walks stop after 100 steps, so a damaged chain cannot loop for ever.
void FirstQuestion(QuestionBank& b) {
  for (int i = 0; i < kMaxQuestions && ValidSlot(b.currentSlot) && b.current().prevLink != kFirstMark; ++i)
    PreviousQuestion(b);
}

void LastQuestion(QuestionBank& b) {
  for (int i = 0; i < kMaxQuestions && ValidSlot(b.currentSlot) && b.current().nextLink != kLastMark; ++i)
    NextQuestion(b);
}

namespace {

// A new empty question linked in between `p` and `n` (either may be a mark),
// current under `number`.
void LinkNewQuestion(QuestionBank& b, int p, int n, int number) {
  // In a consistent bank neither stack runs dry here: both callers refuse at 100 questions, and
  // five entries for each make the pool's 500.
  int s = PopFreeSlot(b);
  if (p != kFirstMark) b.slot(p).nextLink = static_cast<std::uint8_t>(s);
  if (n != kLastMark) b.slot(n).prevLink = static_cast<std::uint8_t>(s);
  QuestionRecord& r = b.slot(s);
  r = b.blankQuestion;
  for (auto& e : r.choiceEntries) {
    int num = PopFreeEntry(b);
    e = static_cast<std::int16_t>(num);
    // DeleteQuestion leaves the text in a freed entry, so it is emptied on reuse.
    b.entry(num).line1.clear();
    b.entry(num).line2.clear();
  }
  r.prevLink = static_cast<std::uint8_t>(p);
  r.nextLink = static_cast<std::uint8_t>(n);
  b.currentSlot = s;
  b.currentNumber = number;
  ++b.questionCount;
}

}  // namespace

void InsertQuestion(QuestionBank& b) {
  if (b.questionCount >= kMaxQuestions || !ValidSlot(b.currentSlot)) return;
  LinkNewQuestion(b, b.current().prevLink, b.currentSlot, b.currentNumber);
}

void AppendQuestion(QuestionBank& b) {
  if (b.questionCount >= kMaxQuestions || !ValidSlot(b.currentSlot)) return;
  LinkNewQuestion(b, b.currentSlot, b.current().nextLink, b.currentNumber + 1);
}

// With slots 4, 7, 9 chained and 7 current as number 2, slots 4 and 9 are linked to each other and
// 9 becomes current, still as number 2. Deleting the last question makes the one before it
// current. A sole question is kept, so the chain cannot become empty.
void DeleteQuestion(QuestionBank& b) {
  if (b.questionCount <= 1 || !ValidSlot(b.currentSlot)) return;
  int d = b.currentSlot;
  QuestionRecord& dr = b.slot(d);
  bool last = b.currentNumber == b.questionCount;
  // The first question has no predecessor and stands in for one; its successor's previous link is
  // then replaced by the first mark below.
  int p = dr.prevLink == kFirstMark ? d : dr.prevLink;
  b.slot(p).nextLink = last ? kLastMark : dr.nextLink;
  PushFreeSlot(b, d);
  int s = last ? dr.prevLink : dr.nextLink;
  for (auto& e : dr.choiceEntries) {
    PushFreeEntry(b, e);
    e = kNoEntry;
  }
  if (!last) b.slot(s).prevLink = static_cast<std::uint8_t>(p);
  if (b.currentNumber == 1) b.slot(s).prevLink = kFirstMark;
  b.currentSlot = s;
  if (last) --b.currentNumber;
  --b.questionCount;
}

void PushFreeSlot(QuestionBank& b, int n) {
  if (b.freeSlotTop <= 1 || !ValidSlot(n)) return;
  b.freeSlots[--b.freeSlotTop - 1] = static_cast<std::uint8_t>(n);
}

void PushFreeEntry(QuestionBank& b, int n) {
  if (b.freeEntryTop <= 1 || !ValidEntry(n)) return;
  b.freeEntries[--b.freeEntryTop - 1] = static_cast<std::int16_t>(n);
}

bool BankConsistent(const QuestionBank& b) {
  if (!b.slots || b.questionCount < 1 || b.questionCount > kMaxQuestions) return false;
  if (!ValidSlot(b.currentSlot)) return false;
  // Back from the current question to the first.
  int first = b.currentSlot;
  for (int i = 0; b.slot(first).prevLink != kFirstMark; ++i) {
    if (i >= kMaxQuestions || !ValidSlot(b.slot(first).prevLink)) return false;
    first = b.slot(first).prevLink;
  }
  bool slotSeen[kMaxQuestions + 1] = {};
  bool entrySeen[kPoolEntries + 1] = {};
  int count = 0, position = 0, prev = kFirstMark;
  for (int s = first;; s = b.slot(s).nextLink) {
    if (!ValidSlot(s) || slotSeen[s] || count >= kMaxQuestions) return false;
    slotSeen[s] = true;
    ++count;
    const QuestionRecord& r = b.slot(s);
    if (r.prevLink != prev) return false;
    // All five entries must be valid, so a question holding kNoEntry fails.
    for (auto e : r.choiceEntries) {
      if (!ValidEntry(e) || entrySeen[e]) return false;
      entrySeen[e] = true;
    }
    if (s == b.currentSlot) position = count;
    prev = s;
    if (r.nextLink == kLastMark) break;
  }
  if (count != b.questionCount || position != b.currentNumber) return false;
  // Nothing in use may still wait on a free stack.
  if (b.freeSlotTop < 1 || b.freeEntryTop < 1) return false;
  // Indexes below top - 1 hold numbers already handed out, so they are not looked at.
  for (int i = b.freeSlotTop - 1; i < kMaxQuestions; ++i)
    if (ValidSlot(b.freeSlots[i]) && slotSeen[b.freeSlots[i]]) return false;
  for (int i = b.freeEntryTop - 1; i < kPoolEntries; ++i)
    if (ValidEntry(b.freeEntries[i]) && entrySeen[b.freeEntries[i]]) return false;
  return true;
}

// With stored answer D and only the second choice absent, the letters are A, none, B, C, D and the
// answer becomes C, still the fourth choice. A blank answer sorts below A and stays.
Lettering LetterChoices(const ChoiceLine* lines, char storedAnswer) {
  Lettering l;
  l.answer = storedAnswer;
  char next = 'A';
  for (int k = 0; k < 5; ++k) {
    if (ChoicePresent(lines[2 * k], lines[2 * k + 1])) l.letter[k] = next++;
    else if (next < l.answer) --l.answer;
  }
  return l;
}

}  // namespace qz
