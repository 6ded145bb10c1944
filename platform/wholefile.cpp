/*
 * Moves whole byte strings in and out through POSIX calls, and tells which file a path names. A
 * file read opens the path, checks the descriptor with fstat, fills a buffer of the stated size,
 * then hands over to the read-to-end loop that standard input uses too. File writes go through a
 * DosFile in the order create, write, commit, with abandon after a failure. Reads and writes
 * return a status with an error code, which WholeFileMessage puts into words.
 */
#include "platform/wholefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/dosfs.h"
#include "platform/file_error.h"

namespace qz {

namespace {

// The path in the system's form, NUL-terminated; empty when it cannot be one.
std::string SystemPath(std::string_view path) {
  if (path.empty() || path.find('\0') != std::string_view::npos) return {};
  Text<kPathMax> sys = SystemName(path);
  if (sys.size() == kPathMax) return {};
  return std::string(sys.view());
}

WholeFileResult Failure(WholeFileStatus status, int err) { return {status, DosErrorFromErrno(err)}; }

// Appends what `fd` gives to its end, while `bytes` stays within `limit`.
WholeFileResult ReadToEnd(int fd, std::size_t limit, std::string& bytes) {
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Failure(WholeFileStatus::kNotRead, errno);
    if (n == 0) return {};
    // Tested before the append, so bytes never grows past the limit but may reach it: with a limit
    // of 10 and 8 bytes held, a read of 2 is kept and one of 3 is refused.
    if (bytes.size() + static_cast<std::size_t>(n) > limit) return {WholeFileStatus::kTooLarge, 0};
    bytes.append(buf, static_cast<std::size_t>(n));
  }
}

}  // namespace

std::string WholeFileMessage(const WholeFileResult& r, std::size_t limit) {
  switch (r.status) {
    case WholeFileStatus::kOk: return {};
    case WholeFileStatus::kNotOpened: return "cannot be opened: " + std::string(FileErrorLineText(r.fileError));
    case WholeFileStatus::kNotRead: return "cannot be read: " + std::string(FileErrorLineText(r.fileError));
    case WholeFileStatus::kNotWritten: return "cannot be written: " + std::string(FileErrorLineText(r.fileError));
    case WholeFileStatus::kFolder: return "is a folder, not a file";
    case WholeFileStatus::kNotRegular: return "is not a regular file";
    case WholeFileStatus::kTooLarge: break;
  }
  // A whole number of MiB is shown as such: 16777216 gives "16 MiB", 1000000 gives "1000000
  // bytes".
  return "larger than " + (limit % (1u << 20) == 0 ? std::to_string(limit >> 20) + " MiB" : std::to_string(limit) + " bytes") +
         "; not read";
}

WholeFileResult ReadWholeFile(std::string_view path, std::size_t limit, std::string& bytes) {
  bytes.clear();
  std::string sys = SystemPath(path);
  // No system call has failed here, so errno has nothing to tell: the code is 2 for an empty path
  // and 3 for one that SystemPath refused.
  if (sys.empty()) return {WholeFileStatus::kNotOpened, path.empty() ? 2 : 3};
  // Opened without waiting, so that a FIFO with no writer is refused, not waited on.
  int fd;
  do fd = ::open(sys.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return Failure(WholeFileStatus::kNotOpened, errno);
  WholeFileResult r;
  struct stat st;
  // Asked of the descriptor, not the path, so the checks hold for the file that is read even if
  // the path is replaced meanwhile.
  if (::fstat(fd, &st) != 0) {
    r = Failure(WholeFileStatus::kNotRead, errno);
  } else if (S_ISDIR(st.st_mode)) {
    r.status = WholeFileStatus::kFolder;
  } else if (!S_ISREG(st.st_mode)) {
    r.status = WholeFileStatus::kNotRegular;
  } else if (static_cast<unsigned long long>(st.st_size) > limit) {
    r.status = WholeFileStatus::kTooLarge;
  } else {
    // Read straight into place; a file that grows meanwhile reads on.
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (r.ok() && got < bytes.size()) {
      ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) r = Failure(WholeFileStatus::kNotRead, errno);
      else if (n == 0) break;
      else got += static_cast<std::size_t>(n);
    }
    // Drops the zero bytes left at the end when the file shrank while being read.
    bytes.resize(got);
    // Finds the true end: a file that states size 0 yet gives data, as many under /proc do, is
    // read wholly here.
    if (r.ok() && got == static_cast<std::size_t>(st.st_size)) r = ReadToEnd(fd, limit, bytes);
  }
  ::close(fd);
  if (!r.ok()) bytes.clear();
  return r;
}

WholeFileResult ReadStandardInput(std::size_t limit, std::string& bytes) {
  bytes.clear();
  WholeFileResult r = ReadToEnd(STDIN_FILENO, limit, bytes);
  if (!r.ok()) bytes.clear();
  return r;
}

WholeFileResult WriteWholeFile(std::string_view path, std::string_view bytes, LeftoverSweep* sweep) {
  DosFile f;
  bool ok = CreateWrite(f, path, sweep) &&
            WriteBlock(f, reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<long>(bytes.size())) &&
            CommitWrite(f);
  WholeFileResult r;
  if (!ok) {
    r = {WholeFileStatus::kNotWritten, f.error};
    AbandonWrite(f);
  }
  return r;
}

WholeFileResult WriteWholeFiles(const WholeFileOut* files, std::size_t count, std::size_t& failed,
                                LeftoverSweep* sweep) {
  std::unique_ptr<DosFile[]> out(new DosFile[count]);
  WholeFileResult r;
  // Stays at count when no file fails.
  failed = count;
  auto fail = [&](std::size_t i) {
    failed = i;
    r = {WholeFileStatus::kNotWritten, out[i].error};
  };
  // Every file is written and flushed before the first CommitWrite below; a failure here leaves r
  // not ok, so the commit loop does not run.
  for (std::size_t i = 0; i < count && r.ok(); ++i) {
    DosFile& f = out[i];
    const WholeFileOut& w = files[i];
    if (!(CreateWrite(f, w.path, sweep) &&
          WriteBlock(f, reinterpret_cast<const std::uint8_t*>(w.bytes.data()), static_cast<long>(w.bytes.size())) &&
          FlushWrite(f))) {
      fail(i);
      break;
    }
    // One open folder is enough: the last rename's flush makes them all durable.
    if (i + 1 < count && f.dirFd >= 0) {
      ::close(f.dirFd);
      f.dirFd = -1;
    }
  }
  for (std::size_t i = 0; i < count && r.ok(); ++i)
    if (!CommitWrite(out[i])) fail(i);
  for (std::size_t i = 0; i < count; ++i) AbandonWrite(out[i]);  // those not placed
  return r;
}

WholeFileResult WriteStandardOutput(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Failure(WholeFileStatus::kNotWritten, errno);
    // A write that takes nothing would otherwise be repeated for ever, so it ends as a failure.
    if (n == 0) return {WholeFileStatus::kNotWritten, 101};
    done += static_cast<std::size_t>(n);
  }
  return {};
}

EntryKind KindOf(std::string_view path, FileId* id) {
  std::string sys = SystemPath(path);
  struct stat st;
  // Any failure of stat counts as nothing there, a folder that may not be searched included; id is
  // then left as it was.
  if (sys.empty() || ::stat(sys.c_str(), &st) != 0) return EntryKind::kNone;
  if (id) *id = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  if (S_ISREG(st.st_mode)) return EntryKind::kRegular;
  return S_ISDIR(st.st_mode) ? EntryKind::kFolder : EntryKind::kOther;
}

bool SameFile(std::string_view a, std::string_view b) {
  FileId y;
  return KindOf(b, &y) != EntryKind::kNone && SameFile(a, y);
}

bool SameFile(std::string_view a, const FileId& b) {
  FileId x;
  // The kind is checked first, because x stays 0, 0 when nothing is at a and could equal an unset
  // b.
  return KindOf(a, &x) != EntryKind::kNone && x == b;
}

}  // namespace qz
