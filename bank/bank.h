// The question bank: up to 100 questions chained in file order, their choice
// texts in a pool of 500 two-line entries, and the test options of the file.
// Its storage is obtained once at start-up.
#pragma once
#include <cstdint>

#include "bank/fields.h"
#include "platform/dosfs.h"
#include "platform/text.h"

namespace qz {

inline constexpr int kMaxQuestions = 100;
inline constexpr int kPoolEntries = 500;
inline constexpr int kPoolBlock = 250;
inline constexpr std::uint8_t kFirstMark = 255;
inline constexpr std::uint8_t kLastMark = 254;
inline constexpr std::int16_t kNoEntry = -3;
inline constexpr int kFileBufferSize = 32768;
inline constexpr long kRequiredMemory = 235568;

using QuestionLine = Text<78>;
using ChoiceLine = Text<75>;
using HintText = Text<58>;

struct QuestionRecord {
  std::uint8_t prevLink = 0;
  QuestionLine questionLines[5];
  std::int16_t choiceEntries[5] = {kNoEntry, kNoEntry, kNoEntry, kNoEntry, kNoEntry};
  HintText hint;
  Text<1> answer{" "};
  std::uint8_t nextLink = 0;
};

struct ChoiceEntry {
  ChoiceLine line1, line2;
};

struct TestOptions {
  int timeLimit = 0;  // seconds per question, 0 = none
  bool randomizeQuestions = false;
  bool randomizeChoices = false;
  int hintsAllowed = 0;
  bool informRightWrong = true;
  bool informCorrectAnswer = true;
  Text<40> reportHeader;
};

// Built-in defaults ("Quizlantern Test" centred in 40 columns).
TestOptions DefaultTestOptions();
// A header text centred in 40 columns (half the spare width, rounded down, left).
Text<40> CentreHeader(std::string_view text);

// The most bytes the writer writes for a bank of `questions` questions:
// signature, options, the questions full and the end.
constexpr std::size_t LongestQuestionFile(std::size_t questions) {
  return 21 + 8 * 79 + questions * (5 * 79 + 2 + 59 + 10 * 76) + 1;
}
inline constexpr std::size_t kLongestQuestionFile = LongestQuestionFile(static_cast<std::size_t>(kMaxQuestions));

// What unsaved work and a change on disk are told by: the bytes of the file
// last loaded or saved, and the file image of the bank as it was then (the
// bytes the writer writes for it, any answer but A to E as "?").  A file in
// the writer's own form is that image; another one's image is made from its
// bytes when first asked for.
struct FiledImage {
  KeptBytes file;            // the file's bytes then, where `fileKept`
  bool fileKept = false;
  bool bankIsFile = false;   // the bank then was the file's bytes as read (or written)
  KeptBytes image;           // the image, where `imageKnown` and not `imageIsFile`
  bool imageKnown = false;
  bool imageIsFile = false;  // the file's bytes are the image
  // A load, and a save, in progress keep their bytes here (a save may come
  // while a file opened for loading waits for its questions to be read).
  KeptBytes reading, writing;
};

struct QuestionBank {
  // Storage obtained once by AllocateBank; slots[1..100], pool halves by number.
  QuestionRecord* slots = nullptr;     // 101 records, [0] unused
  ChoiceEntry* poolLow = nullptr;      // entries 1-250
  ChoiceEntry* poolHigh = nullptr;     // entries 251-500
  std::uint8_t* fileBuffer = nullptr;  // 32,768 bytes, shared by both file formats

  std::uint8_t freeSlots[kMaxQuestions];
  int freeSlotTop = 1;
  std::int16_t freeEntries[kPoolEntries];
  int freeEntryTop = 1;

  int currentSlot = 0;
  int currentNumber = 0;
  int questionCount = 0;
  ChoiceLine choiceLines[10];  // [0..9] = lines 1..10
  QuestionRecord blankQuestion;
  Text<kPathMax> fileName;
  bool unnamed = true;
  bool verified = false;
  TestOptions options;
  FiledImage filed;               // of the file last loaded or saved
  FileStamp fileStamp;            // of that file on disk then (unknown when unnamed)
  bool fileStamped = false;       // fileStamp was taken for fileName, the file there or not
  // The file held fewer questions than it counts: a save would drop the
  // rest, so the bank counts as changed until it is saved.
  bool fileEndsEarly = false;
  // A stamp less than a second old could miss a change in the same tick of
  // the file clock: the file's bytes then (filed.file) are compared as well.
  bool stampBytesKept = false;
  LeftoverSweep sweep;            // the folders its saves cleared of leftovers this run

  QuestionRecord& slot(int n) { return slots[n]; }
  const QuestionRecord& slot(int n) const { return slots[n]; }
  QuestionRecord& current() { return slots[currentSlot]; }
  const QuestionRecord& current() const { return slots[currentSlot]; }
  // Pool entry 1-500, picked from its block by number.
  ChoiceEntry& entry(int n) { return n <= kPoolBlock ? poolLow[n - 1] : poolHigh[n - kPoolBlock - 1]; }
  const ChoiceEntry& entry(int n) const { return n <= kPoolBlock ? poolLow[n - 1] : poolHigh[n - kPoolBlock - 1]; }
};

// Start-up memory check and allocation: false (with the largest free block
// found, for the caller's message) when that block is too small or the
// storage cannot be had.
struct StorageCheck {
  bool ok = false;
  std::size_t available = 0;
  explicit operator bool() const { return ok; }
};
StorageCheck AllocateBank(QuestionBank& b);
// The storage alone, cleared, without the check or the message (for programs
// without a screen); false when it cannot be had.
bool ObtainBankStorage(QuestionBank& b);
void ReleaseBank(QuestionBank& b);

void ClearBank(QuestionBank& b);
// ClearBank in two parts, for a load that fills the bank from the front and
// empties only what it left: every slot and entry free, none emptied; the
// slots from `slot` on and the pool entries from `entry` on emptied.
void FreeWholeBank(QuestionBank& b);
void EmptyFrom(QuestionBank& b, int slot, int entry);
void NewBank(QuestionBank& b);
void LoadChoiceLines(QuestionBank& b);
void StoreChoiceLines(QuestionBank& b);
void NextQuestion(QuestionBank& b);
void PreviousQuestion(QuestionBank& b);
void FirstQuestion(QuestionBank& b);
void LastQuestion(QuestionBank& b);
// A new empty question in front of the current one, or after it; it becomes
// current.  Nothing happens at 100 questions.
void InsertQuestion(QuestionBank& b);
void AppendQuestion(QuestionBank& b);
void DeleteQuestion(QuestionBank& b);

inline int PopFreeSlot(QuestionBank& b) {
  if (b.freeSlotTop > kMaxQuestions) return 0;
  return b.freeSlots[b.freeSlotTop++ - 1];
}
inline int PopFreeEntry(QuestionBank& b) {
  if (b.freeEntryTop > kPoolEntries) return kNoEntry;
  return b.freeEntries[b.freeEntryTop++ - 1];
}
void PushFreeSlot(QuestionBank& b, int n);
void PushFreeEntry(QuestionBank& b, int n);

// Checks the invariants (chain length equals questionCount, 1..100, no entry
// shared, currentNumber matches currentSlot); for tests and after loads.
bool BankConsistent(const QuestionBank& b);

// A choice is present when either of its two lines holds more than blanks.
inline bool ChoicePresent(std::string_view line1, std::string_view line2) { return !IsBlank(line1) || !IsBlank(line2); }

// Letters of the present choices among ten lines (two a choice): "A", "B",
// ... in order, 0 for an absent one; and the stored answer letter moved back
// past the absent choices before it.
struct Lettering {
  char letter[5] = {0, 0, 0, 0, 0};
  char answer = ' ';
};
Lettering LetterChoices(const ChoiceLine* lines, char storedAnswer);

}  // namespace qz
