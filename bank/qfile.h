// The question file (".QZL"): writer and reader through the one file buffer.
#pragma once
#include <cstdint>
#include <string_view>

#include "bank/bank.h"
#include "platform/dosfs.h"
#include "platform/text.h"

namespace qz {

inline constexpr std::string_view kQuestionSignature = "Quizlantern. (c)93.";

// What became of a save: written, or the file could not even be created, or
// a later step failed (the file at the path is then as it was before).
enum class SaveOutcome { Saved, NotCreated, Failed };
SaveOutcome SaveQuestions(std::string_view path);
// The question file of the bank at `path` without a word on the screen: no
// saving line, no box.  A file at the path is never replaced.  False, with
// the file-error code kept, when it could not be written.
bool WriteQuestionsQuietly(std::string_view path);

// Whether the bank as stored (the work copy of the current question's choices
// is not looked at) would give a question file other than the one last loaded
// or saved; a new bank counts as saved.  Load, Save and NoteBankFiled keep the
// image, in a program whose description watches for unsaved work.
bool BankDiffersFromFile();
void NoteBankFiled();
// Replaces the bank with the file after checking the signature; reports all
// failures itself.  Returns true when the bank was replaced by the file.
bool LoadQuestions(std::string_view path);

// The field stream both file formats use: texts ended by 0 (inside a group)
// or 255 (end of a group), 26 ending the data.  Positions are 0-based here.
inline constexpr std::uint8_t kFieldEnd = 0;
inline constexpr std::uint8_t kGroupEnd = 255;
inline constexpr std::uint8_t kDataEnd = 26;

struct FieldWriter {
  DosFile* file = nullptr;  // nullptr: the bytes only go into `digest`
  std::uint8_t* buf = nullptr;
  long pos = 0;
  bool error = false;
  bool quiet = false;       // a failed write keeps its code and shows no box
  std::uint64_t digest = 0;
};
// Zero-fills the buffer and starts at its first byte.
void StartWriter(FieldWriter& w, DosFile* file, std::uint8_t* buf);
// A full buffer goes to the file first (with the file-error report); after an
// error nothing more reaches the file.  The bytes 0, 26 and 255 would end the
// field, so a text stores them as spaces.
void PutText(FieldWriter& w, std::string_view text);
void PutByte(FieldWriter& w, std::uint8_t b);
// Text and terminator (255 when `last`).
void PutField(FieldWriter& w, std::string_view text, bool last = false);
// Writes what the buffer holds, with the file-error report.
void FlushWriter(FieldWriter& w);

// The status row's "Saving ...... (path)" line: `lead` ends with its "(".
void ShowSavingLine(std::string_view lead, std::string_view path);
// Creates `path` for writing and starts the writer in the file buffer with the
// signature and its terminators.  False (with the report, and the writer in
// error) when the file could not be created.
bool StartFile(FieldWriter& w, DosFile& f, std::string_view path, std::string_view signature);
// Ends the data, writes the rest and puts the file in place; after any error
// the temporary file is dropped and the old file stays as it was.
void FinishFile(FieldWriter& w, DosFile& f);

struct FieldReader {
  DosFile* file = nullptr;
  std::uint8_t* buf = nullptr;
  long pos = 0;   // next byte in the buffer
  long got = 0;   // bytes the last block placed in the buffer
  // Bit i of word w: byte 64w+i of the block ends a field (0, 255 or 26);
  // made once per block, so a field's end is found a word at a time.
  std::uint64_t ends[kFileBufferSize / 64] = {};
  bool ioError = false;
  bool lastBlock = false;
  bool endOfData = false;
};
// Reads the next block (unless the last one was read), with the file-error report.
void Refill(FieldReader& r);
void StartReader(FieldReader& r, DosFile* file, std::uint8_t* buf);
// Moves to `pos` in the current block, noting the end of the data.
void SetPosition(FieldReader& r, long pos);
void Advance(FieldReader& r);
// The next field into `out` (cut to its capacity; the rest is read and
// dropped).  Fields after the end of the data read as empty.
void ReadField(FieldReader& r, const TextRef& out);

}  // namespace qz
