// The field stream both file formats (question file, configuration file)
// are made of, read and written through one file buffer.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dosfs.h"
#include "platform/text.h"

namespace qz {

// Texts ended by 0 (inside a group) or 255 (end of a group), 26 ending the
// data.  Positions are 0-based here.
inline constexpr std::uint8_t kFieldEnd = 0;
inline constexpr std::uint8_t kGroupEnd = 255;
inline constexpr std::uint8_t kDataEnd = 26;

// Digest of a stream of bytes fed in any pieces, 32 bytes at a time.
struct StreamDigest {
  std::uint64_t acc[16];
  std::uint8_t carry[32];
  int carried = 0;
  long stripes = 0;  // whole 32-byte stripes taken
  StreamDigest();
  void feed(const std::uint8_t* b, long n);
  std::uint64_t finish() const;
};

struct FieldWriter {
  DosFile* file = nullptr;        // nullptr: the bytes go to `bytes`, or only into `digest`
  std::string* bytes = nullptr;   // the bytes in memory
  std::uint8_t* buf = nullptr;
  long pos = 0;
  bool error = false;
  FileError fileError;  // of the first failure
  bool digesting = false;  // with a file or bytes: the bytes also go into `digest`
  bool ownForm = true;     // what was written is also what the digest of the bank sees
  StreamDigest digest;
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
  FileError fileError;  // of the failed read
  bool lastBlock = false;
  bool endOfData = false;
  bool digesting = false;  // each block read also goes into `digest`
  StreamDigest digest;
  // The last field taken: the byte that ended it (26 also where the data
  // ended it) and its length before any cut.
  std::uint8_t lastEnd = 0;
  long lastLength = 0;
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

// A failed call on `f` puts the writer or reader in error, keeping the first
// file-error code.  True for a failure.
bool NoteFailure(bool ok, const DosFile& f, bool& error, FileError& fileError);

}  // namespace qz
