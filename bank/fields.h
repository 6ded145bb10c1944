// The field stream both file formats (question file, configuration file)
// are made of, read and written through one file buffer.
#pragma once
#include <cstdint>
#include <memory>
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

// Bytes held whole in room that grows when it must and is never given back
// or filled for nothing, so that holding as many again allocates nothing.
class KeptBytes {
 public:
  // Room for `n` bytes, what is held kept; false when it cannot be had.
  bool reserve(std::size_t n);
  // Room for `n` bytes to be filled (what is held is dropped), or nullptr.
  std::uint8_t* fill(std::size_t n);
  // False (what is held unchanged) when no room can be had.
  bool append(const std::uint8_t* b, std::size_t n);
  void resize(std::size_t n) { size_ = n; }  // at most the room filled
  void clear() { size_ = 0; }
  const std::uint8_t* data() const { return room_.get(); }
  std::size_t size() const { return size_; }
  std::string_view view() const { return {reinterpret_cast<const char*>(room_.get()), size_}; }
  void swap(KeptBytes& o) noexcept {
    room_.swap(o.room_);
    std::swap(capacity_, o.capacity_);
    std::swap(size_, o.size_);
  }

 private:
  std::unique_ptr<std::uint8_t[]> room_;
  std::size_t capacity_ = 0, size_ = 0;
};

struct FieldWriter {
  DosFile* file = nullptr;        // nullptr: the bytes go to `bytes`, `keep` or are compared
  std::string* bytes = nullptr;   // the bytes in memory
  KeptBytes* keep = nullptr;      // the bytes also kept here (`kept` false once room failed)
  bool kept = true;
  // Without a file or `bytes`: the bytes compared with `against`; `differs`
  // once one is other than there (FinishComparing: or fewer were written).
  bool comparing = false;
  std::string_view against;
  long compared = 0;
  bool differs = false;
  std::uint8_t* buf = nullptr;
  long pos = 0;
  bool error = false;
  FileError fileError;  // of the first failure
  bool ownForm = true;  // what was written is also the file image of the bank (see PutBank)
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
// Comparing, after the last flush: whether the bytes written differ from
// `against` (in a byte, or in their number).
bool WriterDiffers(const FieldWriter& w);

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
  DosFile* file = nullptr;            // nullptr: one block, the bytes at `data`
  const std::uint8_t* data = nullptr;  // the bytes in memory, `size` of them
  long size = 0;
  std::uint8_t* room = nullptr;        // a file's blocks are read into it
  const std::uint8_t* buf = nullptr;   // the block: `room`, or the bytes in memory
  long pos = 0;   // next byte in the buffer
  long got = 0;   // bytes the last block placed in the buffer
  long base = 0;  // file position of the block's first byte
  bool ioError = false;
  FileError fileError;  // of the failed read
  bool lastBlock = false;
  bool endOfData = false;
  // The last field taken: the byte that ended it (26 also where the data
  // ended it) and its length before any cut.
  std::uint8_t lastEnd = 0;
  long lastLength = 0;
};
// Reads the next block (unless the last one was read); bytes in memory are
// one block, read where they lie.
void Refill(FieldReader& r);
void StartReader(FieldReader& r, DosFile* file, std::uint8_t* room);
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
