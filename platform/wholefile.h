// Whole files in memory, for a program that takes a file in at once and gives
// one out at once (quizconv): reading with a size limit, writing as a save,
// and the same for standard input and output.  The result carries the
// file-error code.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_error.h"

namespace qz {

enum class WholeFileStatus : std::uint8_t {
  kOk,
  kNotOpened,   // could not be opened (the code says why)
  kNotRead,     // a read failed part-way
  kFolder,      // a folder was named, not a file
  kNotRegular,  // a device, a FIFO or a socket: refused rather than waited on
  kTooLarge,    // more bytes than the limit
  kNotWritten,  // could not be made, written or put in place
};

struct WholeFileResult {
  WholeFileStatus status = WholeFileStatus::kOk;
  FileError fileError;  // for kNotOpened, kNotRead and kNotWritten
  bool ok() const { return status == WholeFileStatus::kOk; }
};

// What a command-line program says after "NAME: ": "cannot be opened: no
// such file", "is a folder, not a file", "larger than 16 MiB; not read", ...
// (`limit` the one the read had).
std::string WholeFileMessage(const WholeFileResult& r, std::size_t limit);

// The bytes of the regular file at `path` (a program name), at most `limit`
// of them; `bytes` holds what was read.  Anything but a regular file is
// refused without waiting for it (a FIFO with no writer included).
WholeFileResult ReadWholeFile(std::string_view path, std::size_t limit, std::string& bytes);
// Standard input to its end, at most `limit` bytes.
WholeFileResult ReadStandardInput(std::size_t limit, std::string& bytes);

// `bytes` as the file at `path`, saved: a temporary file in the same folder,
// flushed and renamed over it, so that a failure leaves the old file as it
// was.  `sweep` as for CreateWrite.
struct LeftoverSweep;
WholeFileResult WriteWholeFile(std::string_view path, std::string_view bytes, LeftoverSweep* sweep = nullptr);
// Several files saved together: each written and flushed as a temporary
// file first, and only when every one is whole are they renamed into place;
// on a failure none is, and the temporary files go.  `failed` is the index
// of the file that failed.
struct WholeFileOut {
  std::string_view path;  // a program name
  std::string_view bytes;
};
WholeFileResult WriteWholeFiles(const WholeFileOut* files, std::size_t count, std::size_t& failed,
                                LeftoverSweep* sweep = nullptr);
// All of `bytes` to standard output.
WholeFileResult WriteStandardOutput(std::string_view bytes);

// Which file a path names: its device and inode.
struct FileId {
  std::uint64_t dev = 0, ino = 0;
  bool operator==(const FileId&) const = default;
};

// What is at `path` (a program name), through symbolic links; `id`, when
// given, is set to which file it is when there is one.
enum class EntryKind : std::uint8_t { kNone, kRegular, kFolder, kOther };
EntryKind KindOf(std::string_view path, FileId* id = nullptr);
// Whether `a` and `b` (program names) are one file, through links: the same
// device and inode.  The second form for a file whose id is known.
bool SameFile(std::string_view a, std::string_view b);
bool SameFile(std::string_view a, const FileId& b);

}  // namespace qz
