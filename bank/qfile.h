// The question file (".QZL"): writer and reader through the one file buffer.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "bank/bank.h"
#include "platform/dosfs.h"
#include "platform/text.h"

namespace qz {

inline constexpr std::string_view kQuestionSignature = "Quizlantern. (c)93.";

// What became of reading or writing a question file.  Both go through the
// bank's file buffer: its storage must have been obtained (AllocateBank).
enum class FileStatus {
  Ok,
  NotOpened,        // could not be opened (read) or created (write)
  IoError,          // a read or write failed part-way
  NotQuestionFile,  // no signature, or no question count of at least 1
};
struct QuestionFileResult {
  FileStatus status = FileStatus::Ok;
  int fileError = 0;       // the DOS file-error code of the failure, 0 for none
  long offset = 0;         // a failed read: the file position where it went wrong
  bool ok() const { return status == FileStatus::Ok; }
};

// The bank's question file at `path`, written to a temporary file, flushed
// and renamed over it; on failure the file at the path is as it was.  With
// `keepExisting` a file already at the path is never replaced (code 5).
// Shows nothing; the current question and its choice lines are kept.
QuestionFileResult WriteQuestionFile(QuestionBank& b, std::string_view path, bool keepExisting = false);

// Reading in two steps, so that a caller may ask before the bank is replaced:
// OpenQuestionFile checks the signature and the count and leaves the bank as
// it is; ReadQuestions then replaces the bank with the file.  A read error
// part-way leaves a new bank named "NONAME" (the options read so far stay).
struct QuestionFileReader;
QuestionFileResult OpenQuestionFile(QuestionFileReader& r, QuestionBank& b, std::string_view path);
// The same for bytes in memory, which must stay until ReadQuestions is done;
// `name` becomes the bank's file name.
QuestionFileResult OpenQuestionBytes(QuestionFileReader& r, QuestionBank& b, std::string_view bytes,
                                     std::string_view name);
QuestionFileResult ReadQuestions(QuestionFileReader& r, QuestionBank& b);
// Both steps at once.
QuestionFileResult ReadQuestionFile(QuestionBank& b, std::string_view path);

// The question file in memory: the bytes WriteQuestionFile would write, and
// the bank read from such bytes as ReadQuestionFile reads a file (`name`
// becomes the bank's file name).  Neither touches a file.
void EncodeQuestionFile(QuestionBank& b, std::string& bytes);
QuestionFileResult DecodeQuestionFile(QuestionBank& b, std::string_view bytes, std::string_view name);

// Whether the bank as stored (the work copy of the current question's choices
// is not looked at) would give a question file other than the one last noted
// as loaded or saved.
bool BankDiffersFromFile(QuestionBank& b);
// Also notes the state of the bank's file on disk, to tell later whether
// another program (another quizedit) has changed it since.
void NoteBankFiled(QuestionBank& b);
// The bank's file is there and is not the one last loaded or saved (or there
// was none then).
bool FileChangedOnDisk(QuestionBank& b);

// The field stream both file formats use: texts ended by 0 (inside a group)
// or 255 (end of a group), 26 ending the data.  Positions are 0-based here.
inline constexpr std::uint8_t kFieldEnd = 0;
inline constexpr std::uint8_t kGroupEnd = 255;
inline constexpr std::uint8_t kDataEnd = 26;

struct FieldWriter {
  DosFile* file = nullptr;        // nullptr: the bytes go to `bytes`, or only into `digest`
  std::string* bytes = nullptr;   // the bytes in memory
  std::uint8_t* buf = nullptr;
  long pos = 0;
  bool error = false;
  int fileError = 0;  // the code of the first failure
  std::uint64_t digest = 0;
};
// Zero-fills the buffer and starts at its first byte.
void StartWriter(FieldWriter& w, DosFile* file, std::uint8_t* buf);
// A full buffer goes to the file first; after an error nothing more reaches
// the file.  The bytes 0, 26 and 255 would end the field, so a text stores
// them as spaces.
void PutText(FieldWriter& w, std::string_view text);
void PutByte(FieldWriter& w, std::uint8_t b);
// Text and terminator (255 when `last`).
void PutField(FieldWriter& w, std::string_view text, bool last = false);
// Writes what the buffer holds.
void FlushWriter(FieldWriter& w);

// Creates `path` for writing and starts the writer in `buf` (the bank's file
// buffer) with the signature and its terminators.  False (the writer in
// error, its code kept) when the file could not be created.  `sweep` as for
// CreateWrite.
bool StartFile(FieldWriter& w, DosFile& f, std::string_view path, std::string_view signature,
               std::uint8_t* buf, LeftoverSweep* sweep = nullptr);
// Ends the data, writes the rest and puts the file in place; after any error
// the temporary file is dropped and the old file stays as it was.
void FinishFile(FieldWriter& w, DosFile& f);

struct FieldReader {
  DosFile* file = nullptr;            // nullptr: the blocks come from `data`
  const std::uint8_t* data = nullptr;  // the bytes in memory, `size` of them
  long size = 0;
  std::uint8_t* buf = nullptr;
  long pos = 0;   // next byte in the buffer
  long got = 0;   // bytes the last block placed in the buffer
  long base = 0;  // file position of the block's first byte
  bool ioError = false;
  int fileError = 0;  // the code of the failed read
  bool lastBlock = false;
  bool endOfData = false;
};
// Reads the next block (unless the last one was read).
void Refill(FieldReader& r);
void StartReader(FieldReader& r, DosFile* file, std::uint8_t* buf);
// Moves to `pos` in the current block, noting the end of the data.
void SetPosition(FieldReader& r, long pos);
void Advance(FieldReader& r);
// The next field into `out` (cut to its capacity; the rest is read and
// dropped).  Fields after the end of the data read as empty.
void ReadField(FieldReader& r, const TextRef& out);

// Whether the reader can look for field ends 32 bytes at a time.
bool WideScanAvailable();

// An open question file (or its bytes in memory) between its check and the
// reading of its questions; the file is closed when the reader goes.
struct QuestionFileReader {
  DosFile file;
  FieldReader fields;
  long count = 0;
  Text<kPathMax> path;
  bool checked = false;
  // Field ends looked for 32 bytes at a time rather than 16, where the
  // processor can.
  bool wideScan = WideScanAvailable();
  QuestionFileReader() = default;
  QuestionFileReader(const QuestionFileReader&) = delete;
  QuestionFileReader& operator=(const QuestionFileReader&) = delete;
  ~QuestionFileReader() { CloseFile(file); }
};

}  // namespace qz
