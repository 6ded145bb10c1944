// The question file (".QZL"): writer and reader through the bank's file
// buffer, to and from a file or bytes in memory.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "bank/bank.h"
#include "bank/filed.h"
#include "bank/fields.h"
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
  FileError fileError;     // of the failure
  long offset = 0;         // a failed read: the file position where it went wrong
  // The file read (its state at opening) or written (after the rename).
  FileStamp stamp;
  // Asked for, all the bytes read or written are kept in the bank's
  // filed.reading or .writing, for NoteBankFiled; written, `keptIsImage` where they are
  // also the file image of the bank (every answer a letter).
  bool kept = false;
  bool keptIsImage = false;
  bool written = false;  // of a save
  // A file read: the questions it counts and those it held.  Fewer held than
  // counted (within the bank's 100) means the file ends early.
  long counted = 0;
  int read = 0;
  bool endsEarly() const { return ok() && read < std::min<long>(counted, kMaxQuestions); }
  bool ok() const { return status == FileStatus::Ok; }
};

// The bank's question file at `path`, written to a temporary file, flushed
// and renamed over it; on failure the file at the path is as it was.  With
// `keepExisting` a file already at the path is never replaced (code 5).
// Shows nothing; the current question and its choice lines are kept.  With
// `keep` the bytes are kept as well (QuestionFileResult::kept).
QuestionFileResult WriteQuestionFile(QuestionBank& b, std::string_view path, bool keepExisting = false,
                                     bool keep = false);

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

// Everything of the file after the signature: the count, the options, the
// questions in their order.  The current question and its choice lines are
// as before.  Without a file or bytes to write to, the writer makes the file
// image of the bank, in which any answer but A to E is "?" (the editor shows
// it so); `ownForm` is cleared where the file's bytes are not that image.
void PutBank(FieldWriter& w, QuestionBank& b);

// The whole file: signature, the bank and the end, flushed.
void PutQuestionFile(FieldWriter& w, QuestionBank& b);

// The largest file kept whole for telling unsaved work and a change on disk.
inline constexpr std::int64_t kKeepLimit = std::int64_t{64} << 20;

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
  // The file read whole at opening into the bank's filed.reading and kept
  // there (QuestionFileResult::kept), where it is no larger than kKeepLimit;
  // the rest of the reading is then in memory.
  bool keep = false;
  bool whole = false;  // it was
  FileStamp stamp;     // of the file at opening
  QuestionFileReader() = default;
  QuestionFileReader(const QuestionFileReader&) = delete;
  QuestionFileReader& operator=(const QuestionFileReader&) = delete;
  ~QuestionFileReader() { CloseFile(file); }
};

}  // namespace qz
