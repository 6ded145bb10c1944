// Files, directories and masks with DOS error codes.  Every failing call
// returns its file-error code (DOS numbering, 0 for none): a DosFile holds the
// code of its last failed call, the others give it in an `error` they are handed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/file_error.h"
#include "platform/text.h"

namespace qz {

// DOS code for an errno value of a failed call (ENOENT 2, ENOTDIR 3, EMFILE 4,
// EACCES/EPERM/EISDIR 5, EBADF 6, ENOMEM 8, ENOSPC 101, EROFS 150, ENXIO 152,
// EIO and others 162).  `dirContext` chooses 3 instead of 2 for ENOENT.
int DosErrorFromErrno(int err, bool dirContext = false);

// Names in PC characters to the file system's UTF-8 and back.  A name that
// holds letters the PC set lacks stays in UTF-8 both ways.  A name whose bytes
// are no UTF-8 is held as kRawMark and its bytes, so that every name the file
// system holds comes back to the same bytes, and two that look alike stay two.
inline constexpr char kRawMark = '\x01';
Text<kPathMax> SystemName(std::string_view path);
Text<kPathMax> ProgramName(std::string_view path);
// A name's bytes without the raw mark, for showing and matching.
std::string_view WithoutRawMark(std::string_view name);
// The home folder (empty when none is set) and the folder for temporary
// files (TMPDIR where it is a folder this user may write to, else /tmp), as
// program names.
Text<kPathMax> HomeFolder();
Text<kPathMax> TempFolder();
// A typed path: "~" or one starting with "~/" means the home folder.
Text<kPathMax> ExpandHome(std::string_view path);

// Path pieces: "dir/" (with its slash, may be empty), "NAME", ".EXT" (may be empty).
struct PathParts {
  Text<kPathMax> dir;
  Text<255> name;
  Text<255> ext;
};
PathParts SplitPath(std::string_view path);
// Name and extension without the directory.
Text<255> BaseName(std::string_view path);
// `name` inside `dir`, with one slash between them.
Text<kPathMax> JoinPath(std::string_view dir, std::string_view name);

bool FileExists(std::string_view path);  // any kind of entry

bool IsFolder(std::string_view path);  // through links

// What tells one state of a file from another: device, inode, size, the
// time of the last change of its bytes and of its status, to the nanosecond
// (a save by rename gives a new inode; a rewrite in place that puts the
// modification time back still moves the status change time).  `known` is
// false when there is no such file.
struct FileStamp {
  bool known = false;
  std::uint64_t dev = 0, ino = 0;
  std::int64_t size = 0, sec = 0, nsec = 0, csec = 0, cnsec = 0;
  bool operator==(const FileStamp&) const = default;
};
FileStamp StampOf(std::string_view path);  // through links
// Whether the stamp's times are less than a second old: the clock that sets
// them ticks coarsely, so a change within the same tick keeps them.
bool StampRecent(const FileStamp& s);

// An advisory lock on the file at a path (through links), to order the saves
// of several programs: taken, it is checked to be on the file the path names
// now (a save by rename puts another file there).  Tried for `waitMs`; false
// when another holds it that long, or the file cannot be opened.  A path
// with no file locks nothing and is true.  No lock file is made.
struct SaveLock {
  int fd = -1;
  SaveLock() = default;
  SaveLock(const SaveLock&) = delete;
  SaveLock& operator=(const SaveLock&) = delete;
  ~SaveLock();
};
bool LockForSave(SaveLock& l, std::string_view path, int waitMs = 2000);
void Unlock(SaveLock& l);
// Looks for `name` in the current directory without regard to case; on
// success `found` holds the name as it is on disk.
bool FindNoCase(std::string_view name, Text<255>& found);

Text<kPathMax> CurrentDirectory();
// On failure `error` (when given) gets the code: 3 for a missing or
// non-directory path.
bool ChangeDirectory(std::string_view path, FileError* error = nullptr);

struct DirEntry {
  Text<255> name;
  bool isDir;
};
// Calls `fn` for every entry of the current directory except "." (".." is
// included).  Returns false with the code in `error` (when given) when it
// cannot be read.
bool ForEachEntry(void (*fn)(const DirEntry& e, void* ctx), void* ctx, FileError* error = nullptr);

// A file opened for reading, or being written.  Writing goes to a temporary
// file in the same folder that CommitWrite flushes and renames over the
// target; AbandonWrite removes it, so a failed save leaves the old file as it was.
struct DosFile {
  int fd = -1;
  int dirFd = -1;             // writing: the target's folder, flushed after the rename
  bool writing = false;
  bool keepExisting = false;  // CommitWrite fails (code 5) rather than replace a file
  unsigned mode = 0;          // the file's mode once it is complete
  std::int64_t size = 0;      // reading: the size at opening
  std::int64_t readPos = 0;   // reading: bytes read so far
  FileError error;            // of the last call on it that failed
  // The file this one is: at opening for reading, after the rename for
  // writing (taken from the descriptor, so it is this file whatever the path
  // names by then).
  FileStamp stamp;
  Text<kPathMax> path;
  Text<kPathMax> temp;

  // Back to the state of a fresh DosFile without copying the path buffers.
  void Reset() {
    fd = -1;
    dirFd = -1;
    writing = false;
    keepExisting = false;
    mode = 0;
    size = 0;
    readPos = 0;
    error = FileError();
    stamp = FileStamp();
    path.clear();
    temp.clear();
  }
};
bool OpenRead(DosFile& f, std::string_view path);
// Bytes read (0 at the end), or -1 with the code in f.error.  A short read
// that reaches the size the file had at opening ends the block.
long ReadBlock(DosFile& f, std::uint8_t* buf, long n);
// A file no one may write to (mode without any w bit) is refused (code 5),
// for root too, and so is anything but a regular file (folder, device, pipe).  Through a symbolic link the file it names is written, made
// when it does not exist yet; the link stays.
//
// Before the temporary file is made, the leftovers of earlier saves of the
// same name that were cut off (incomplete, held by no running save) are
// removed.  With `sweep` the folder is listed only once for all the saves
// that share it; without, at every save.
struct LeftoverSweep;
bool CreateWrite(DosFile& f, std::string_view path, LeftoverSweep* sweep = nullptr);

// The folders listed for leftovers in this run and the names that looked
// like leftovers there.  A folder beyond the table, or with more such names
// than it holds, is listed at every save as without a sweep.
struct LeftoverSweep {
  static constexpr int kFolders = 8, kNames = 32, kBytes = 2048;
  struct Folder {
    std::uint64_t dev = 0, ino = 0;
    bool full = false;  // names left out: listed at every save
  };
  struct Name {
    std::uint16_t at = 0, len = 0;
    std::uint8_t folder = 0;
    bool gone = false;
  };
  Folder folders[kFolders];
  Name names[kNames];
  char bytes[kBytes];
  int folderCount = 0, nameCount = 0, used = 0;
};

// The temporary files in the folder `dir` (a program name; empty: the
// current one) that saves cut off after they were complete left behind:
// whole, with their own mode, held by no running save.  They are never
// removed, so that the user can be told of them.  Up to `max` names (program
// names, without the folder) go into `names`; the number found.
int CompleteLeftovers(std::string_view dir, Text<255>* names, int max);

// A short write fails with code 101.
bool WriteBlock(DosFile& f, const std::uint8_t* buf, long n);
// The bytes written so far made durable, the file still marked incomplete
// and not in place: for several files put in place only once all are whole.
bool FlushWrite(DosFile& f);
bool CommitWrite(DosFile& f);
void AbandonWrite(DosFile& f);
void CloseFile(DosFile& f);

// A file created or emptied in place and written as it goes (reports), with
// WriteBlock.  FinishDirect closes it and reports a failed close; DiscardDirect
// closes it and removes it when it is a regular file (after a failed write).
bool CreateDirect(DosFile& f, std::string_view path);
bool FinishDirect(DosFile& f);
void DiscardDirect(DosFile& f);

}  // namespace qz
