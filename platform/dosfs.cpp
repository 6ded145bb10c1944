#include "platform/dosfs.h"

#include "platform/cp437.h"
#include "platform/flock_wait.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace qz {

namespace {

// Applies `fn` to every name between slashes, keeping the slashes.
template <typename Out, typename Fn>
void EachPart(std::string_view path, Out& out, Fn fn) {
  out.clear();
  for (;;) {
    std::size_t slash = path.find('/');
    fn(path.substr(0, slash), out);
    if (slash == std::string_view::npos) return;
    out.append('/');
    path.remove_prefix(slash + 1);
  }
}

// A NUL-terminated copy of a path for the system calls, in the system's form
// (`system`: the path is in it already).
struct CPath {
  char s[kPathMax + 1];
  bool ok = true;
  explicit CPath(std::string_view p, bool system = false) {
    Text<kPathMax> sys = system ? Text<kPathMax>(p) : SystemName(p);
    if (p.find('\0') != std::string_view::npos || sys.size() == kPathMax) {
      ok = false;
      s[0] = 0;
      return;
    }
    std::memcpy(s, sys.buf, sys.size());
    s[sys.size()] = 0;
  }
};

// The DOS code of the failed call's errno.
int ErrnoCode(bool dirContext = false) { return DosErrorFromErrno(errno, dirContext); }

// `code` in `out` when the caller asked for it; false, for returning.
bool Fail(FileError* out, int code) {
  if (out) *out = code;
  return false;
}
bool Fail(DosFile& f, int code) { return Fail(&f.error, code); }

FileStamp StampFrom(const struct stat& st) {
  FileStamp s;
  s.known = true;
  s.dev = st.st_dev;
  s.ino = st.st_ino;
  s.size = st.st_size;
  s.sec = st.st_mtim.tv_sec;
  s.nsec = st.st_mtim.tv_nsec;
  s.csec = st.st_ctim.tv_sec;
  s.cnsec = st.st_ctim.tv_nsec;
  return s;
}

// Directory entries read with getdents64, so listing needs no heap.
struct LinuxDirent64 {
  ino64_t d_ino;
  off64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[];
};

}  // namespace

// Names are held in PC characters; the file system's are UTF-8.  A name that
// is already well-formed UTF-8 (one the PC set cannot show) goes as it is, and
// one held with the raw mark goes as its bytes.
Text<kPathMax> SystemName(std::string_view path) {
  Text<kPathMax> out;
  EachPart(path, out, [](std::string_view part, Text<kPathMax>& o) {
    if (!part.empty() && part.front() == kRawMark) {
      o.append(part.substr(1));
      return;
    }
    if (ValidUtf8(part)) {
      o.append(part);
      return;
    }
    for (char c : part) {
      auto b = static_cast<std::uint8_t>(c);
      char u[4];
      int n = b < 0x80 ? 0 : EncodeUtf8(Cp437ToUnicode(b), u);
      if (n == 0) o.append(c);
      else o.append(std::string_view(u, static_cast<std::size_t>(n)));
    }
  });
  return out;
}

Text<kPathMax> ProgramName(std::string_view path) {
  Text<kPathMax> out;
  EachPart(path, out, [](std::string_view part, Text<kPathMax>& o) {
    if (!ValidUtf8(part) || (!part.empty() && part.front() == kRawMark)) {
      o.append(kRawMark);
      o.append(part);
      return;
    }
    // Only a name whose every letter the PC set has is turned into it, and
    // only when SystemName gives the same bytes back from it.
    Text<255> pc;
    char32_t u;
    bool all = part.size() <= 255;
    for (std::size_t i = 0; all && i < part.size();) {
      std::size_t n = DecodeUtf8(part, i, u);
      int code = n > 1 ? UnicodeToCp437(u) : -1;
      if (n == 1) pc.append(part[i]);
      else if (code >= 0x80) pc.append(static_cast<char>(code));
      else all = false;
      i += n ? n : 1;
    }
    if (all && (pc == part || !ValidUtf8(pc.view()))) o.append(pc.view());
    else o.append(part);
  });
  return out;
}

PathParts SplitPath(std::string_view path) {
  PathParts p;
  std::size_t slash = path.rfind('/');
  std::string_view base = path;
  if (slash != std::string_view::npos) {
    p.dir = path.substr(0, slash + 1);
    base = path.substr(slash + 1);
  }
  std::size_t dot = base.rfind('.');
  if (base == "." || base == ".." || dot == std::string_view::npos || dot == 0) {
    p.name = base;
  } else {
    p.name = base.substr(0, dot);
    p.ext = base.substr(dot);
  }
  return p;
}

Text<255> BaseName(std::string_view path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? Text<255>(path) : Text<255>(path.substr(slash + 1));
}

Text<kPathMax> JoinPath(std::string_view dir, std::string_view name) {
  Text<kPathMax> path{dir};
  if (path.empty() || path[path.size() - 1] != '/') path += '/';
  path += name;
  return path;
}

std::string_view WithoutRawMark(std::string_view name) {
  if (!name.empty() && name.front() == kRawMark) name.remove_prefix(1);
  return name;
}

Text<kPathMax> HomeFolder() {
  const char* home = std::getenv("HOME");
  return home && *home ? ProgramName(home) : Text<kPathMax>();
}

Text<kPathMax> TempFolder() {
  // Only a folder this user may make files in; else the system's.
  const char* tmp = std::getenv("TMPDIR");
  struct stat st;
  bool usable = tmp && *tmp && stat(tmp, &st) == 0 && S_ISDIR(st.st_mode) && access(tmp, W_OK | X_OK) == 0;
  return ProgramName(usable ? tmp : "/tmp");
}

Text<kPathMax> ExpandHome(std::string_view path) {
  Text<kPathMax> out = HomeFolder();
  if (out.empty() || !(path == "~" || path.starts_with("~/"))) return Text<kPathMax>(path);
  out.append(path.substr(1));
  return out;
}

bool FileExists(std::string_view path) {
  CPath c(path);
  struct stat st;
  return c.ok && path.size() > 0 && lstat(c.s, &st) == 0;
}

bool IsFolder(std::string_view path) {
  CPath c(path);
  struct stat st;
  return c.ok && stat(c.s, &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {

// Calls `fn` for every entry of the open folder `fd`; false with errno set
// when it cannot be read.
template <typename Fn>
bool EachDirent(int fd, Fn fn) {
  alignas(8) char buf[8192];
  for (;;) {
    long n = syscall(SYS_getdents64, fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return true;
    for (long off = 0; off < n;) {
      auto* d = reinterpret_cast<LinuxDirent64*>(buf + off);
      off += d->d_reclen;
      fn(*d);
    }
  }
}

}  // namespace

bool ForEachEntry(void (*fn)(const DirEntry& e, void* ctx), void* ctx, FileError* error) {
  int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Fail(error, ErrnoCode(true));
  bool read = EachDirent(fd, [&](const LinuxDirent64& d) {
    std::string_view name(d.d_name);
    if (name == ".") return;
    DirEntry e;
    e.name = ProgramName(name);
    if (d.d_type == DT_DIR) {
      e.isDir = true;
    } else if (d.d_type == DT_UNKNOWN || d.d_type == DT_LNK) {
      struct stat st;
      e.isDir = fstatat(fd, d.d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
    } else {
      e.isDir = false;
    }
    fn(e, ctx);
  });
  if (!read) Fail(error, ErrnoCode(true));
  close(fd);
  return read;
}

bool FindNoCase(std::string_view name, Text<255>& found) {
  if (name.empty() || name.size() > 255 || name.find('/') != std::string_view::npos) return false;
  if (FileExists(name)) {  // an exact match wins over other spellings
    found = name;
    return true;
  }
  struct Ctx {
    std::string_view want;
    Text<255>* found;
    bool hit;
  } ctx{name, &found, false};
  ForEachEntry(
      [](const DirEntry& e, void* p) {
        auto* c = static_cast<Ctx*>(p);
        if (!c->hit && SameNoCase(e.name.view(), c->want)) {
          *c->found = e.name;
          c->hit = true;
        }
      },
      &ctx);
  return ctx.hit;  // a folder that cannot be listed finds nothing
}

Text<kPathMax> CurrentDirectory() {
  char buf[kPathMax + 1];
  if (getcwd(buf, sizeof buf) == nullptr) return Text<kPathMax>("/");
  return ProgramName(std::string_view(buf));
}

bool ChangeDirectory(std::string_view path, FileError* error) {
  CPath c(path);
  if (!c.ok || path.empty()) return Fail(error, 3);
  if (chdir(c.s) != 0) return Fail(error, ErrnoCode(true));
  return true;
}

// Opens `path` with `flags` without waiting: a pipe or device given as a file
// cannot stall the open.  The descriptor, or -1 with the code in `error`.
static int OpenNoWait(std::string_view path, int flags, bool dirContext, FileError& error) {
  CPath c(path);
  if (!c.ok || path.empty()) {
    Fail(&error, path.empty() ? 2 : 3);
    return -1;
  }
  int fd;
  do fd = open(c.s, flags | O_CLOEXEC | O_NONBLOCK, 0666);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) Fail(&error, ErrnoCode(dirContext));
  return fd;
}

bool OpenRead(DosFile& f, std::string_view path) {
  f.Reset();
  int fd = OpenNoWait(path, O_RDONLY, false, f.error);
  if (fd < 0) return false;
  struct stat st;
  bool statted = fstat(fd, &st) == 0;
  if (!statted || !S_ISREG(st.st_mode)) {
    if (statted) errno = EISDIR;  // directories, pipes and devices are no question files
    int code = ErrnoCode();
    close(fd);
    return Fail(f, code);
  }
  // A regular file reads alike with or without O_NONBLOCK: the flag stays.
  f.fd = fd;
  f.size = st.st_size;
  f.stamp = StampFrom(st);
  f.path = path;
  return true;
}

long ReadBlock(DosFile& f, std::uint8_t* buf, long n) {
  if (f.fd < 0) {
    Fail(f, 6);
    return -1;
  }
  long got = 0;
  while (got < n) {
    ssize_t r = read(f.fd, buf + got, static_cast<std::size_t>(n - got));
    if (r < 0) {
      if (errno == EINTR) continue;
      Fail(f, ErrnoCode());
      return -1;
    }
    if (r == 0) break;
    got += r;
    f.readPos += r;
    // What follows could only be what was added since the file was opened.
    if (got < n && f.readPos >= f.size) break;
  }
  return got;
}

namespace {

// A temporary file carries this mode while it is written; no saved file has
// it, so one left with it by a save that never finished is known incomplete.
constexpr mode_t kIncompleteMode = S_ISVTX | S_IWUSR;

bool TempSuffix(std::string_view s) {
  if (s.size() != 6) return false;
  for (char c : s)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

}  // namespace

namespace {

// The folder `dir` (a system name; empty: the current one) opened, or -1.
int OpenFolder(std::string_view dir) {
  CPath d(dir.empty() ? std::string_view(".") : dir, true);
  return d.ok ? open(d.s, O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
}

// Whether `n` is the name of a temporary file of some save: ".NAME.XXXXXX";
// with `base`, of a save of that name.
bool TempName(std::string_view n) {
  return n.size() >= 9 && n[0] == '.' && n[n.size() - 7] == '.' && TempSuffix(n.substr(n.size() - 6));
}
bool TempNameOf(std::string_view n, std::string_view base) {
  return n.size() == base.size() + 8 && n[0] == '.' && n.substr(1, base.size()) == base &&
         n[base.size() + 1] == '.' && TempSuffix(n.substr(base.size() + 2));
}

// Removes the temporary file `name` in the open folder `dfd` when an earlier
// save left it behind, interrupted: incomplete and held by no running save.
// A complete one is never removed.  True when it is gone.
bool RemoveLeftover(int dfd, const char* name) {
  // Only an incomplete one: a complete copy that never reached its name is
  // somebody's work.  An empty one was cut off before it had its mark.
  auto incomplete = [](const struct stat& st) {
    return S_ISREG(st.st_mode) && ((st.st_mode & 07777) == kIncompleteMode || st.st_size == 0);
  };
  struct stat st;
  if (fstatat(dfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (!incomplete(st)) return false;
  int fd = openat(dfd, name, O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  // Free to lock: the save that made it is gone.
  bool gone = fstat(fd, &st) == 0 && incomplete(st) && flock(fd, LOCK_EX | LOCK_NB) == 0 && unlinkat(dfd, name, 0) == 0;
  close(fd);
  return gone;
}

// The leftovers of saves of `base` in the open folder `dfd`, looked for in
// the whole folder.
void RemoveLeftoversIn(int dfd, std::string_view base) {
  EachDirent(dfd, [&](const LinuxDirent64& e) {
    if (TempNameOf(e.d_name, base)) RemoveLeftover(dfd, e.d_name);
  });
}

// The same through the sweep: the folder listed at its first save only.
void RemoveLeftoversIn(int dfd, std::string_view base, LeftoverSweep& sw) {
  struct stat st;
  if (fstat(dfd, &st) != 0) return RemoveLeftoversIn(dfd, base);
  int at = 0;
  while (at < sw.folderCount && !(sw.folders[at].dev == st.st_dev && sw.folders[at].ino == st.st_ino)) ++at;
  if (at == sw.folderCount) {
    if (at == LeftoverSweep::kFolders) return RemoveLeftoversIn(dfd, base);
    LeftoverSweep::Folder& f = sw.folders[sw.folderCount++];
    f = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino), false};
    bool listed = EachDirent(dfd, [&](const LinuxDirent64& e) {
      std::string_view n(e.d_name);
      if (!TempName(n)) return;
      if (sw.nameCount == LeftoverSweep::kNames || sw.used + static_cast<int>(n.size()) + 1 > LeftoverSweep::kBytes) {
        f.full = true;
        return;
      }
      std::memcpy(sw.bytes + sw.used, n.data(), n.size());
      sw.bytes[sw.used + static_cast<int>(n.size())] = 0;
      sw.names[sw.nameCount++] = {static_cast<std::uint16_t>(sw.used), static_cast<std::uint16_t>(n.size()),
                                  static_cast<std::uint8_t>(at), false};
      sw.used += static_cast<int>(n.size()) + 1;
    });
    if (!listed) f.full = true;
  }
  if (sw.folders[at].full) return RemoveLeftoversIn(dfd, base);
  for (int i = 0; i < sw.nameCount; ++i) {
    LeftoverSweep::Name& n = sw.names[i];
    if (n.folder != at || n.gone || !TempNameOf({sw.bytes + n.at, n.len}, base)) continue;
    n.gone = RemoveLeftover(dfd, sw.bytes + n.at);
  }
}

}  // namespace

int CompleteLeftovers(std::string_view dir, Text<255>* names, int max) {
  int dfd = OpenFolder(dir.empty() ? std::string_view() : SystemName(dir).view());
  if (dfd < 0) return 0;
  int found = 0;
  EachDirent(dfd, [&](const LinuxDirent64& e) {
    if (!TempName(e.d_name)) return;
    struct stat st;
    if (fstatat(dfd, e.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        (st.st_mode & 07777) == kIncompleteMode || st.st_size == 0)
      return;
    int fd = openat(dfd, e.d_name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return;
    // A save that is still running holds it.
    bool free = flock(fd, LOCK_SH | LOCK_NB) == 0;
    close(fd);
    if (!free) return;
    if (found < max) names[found] = ProgramName(e.d_name);
    ++found;
  });
  close(dfd);
  return found;
}

namespace {

// Six letters or digits for a temporary name, different in every call.
void FillTempSuffix(char* out) {
  static std::uint64_t state = [] {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<std::uint64_t>(ts.tv_nsec) ^ (static_cast<std::uint64_t>(ts.tv_sec) << 20) ^
           (static_cast<std::uint64_t>(getpid()) << 40) ^ reinterpret_cast<std::uintptr_t>(&ts);
  }();
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // The clock too, so that a forked copy of the state soon parts from its parent's.
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  state += 0x9e3779b97f4a7c15u + static_cast<std::uint64_t>(now.tv_nsec);
  std::uint64_t z = state;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
  z ^= z >> 31;
  for (int i = 0; i < 6; ++i, z /= 62) out[i] = kLetters[z % 62];
}

// Where `path` (a system name) leads through its symbolic links: the path
// itself when it is none.  False with the code in `error` for a loop.  `found`
// is set to whether the target exists, and `st` to its status when it does.
bool LinkTarget(std::string_view path, Text<kPathMax>& target, bool& found, struct stat& st, FileError& error) {
  target = path;
  for (int hops = 0;; ++hops) {
    CPath c(target.view(), true);
    struct stat lst;
    bool there = c.ok && lstat(c.s, &lst) == 0;
    if (!there || !S_ISLNK(lst.st_mode)) {
      // Not a link: its own status is the target's.
      found = there;
      if (there) st = lst;
      return true;
    }
    // A link in a sticky folder anyone may write to (as /tmp) is followed
    // only when it is this user's or the folder's owner's, as the kernel
    // follows it: another user could have planted it there.
    struct stat dst;
    Text<kPathMax> dir = SplitPath(target.view()).dir;
    CPath d(dir.empty() ? std::string_view(".") : dir.view(), true);
    if (d.ok && stat(d.s, &dst) == 0 && (dst.st_mode & S_ISVTX) && (dst.st_mode & S_IWOTH) &&
        lst.st_uid != geteuid() && lst.st_uid != dst.st_uid)
      return Fail(&error, 5);
    char to[PATH_MAX];
    ssize_t n = hops < 40 ? readlink(c.s, to, sizeof to - 1) : -1;
    if (n < 0) return Fail(&error, hops < 40 ? ErrnoCode() : 3);
    std::string_view named(to, static_cast<std::size_t>(n));
    // A relative link names a file beside the link.
    Text<kPathMax> next;
    if (named.front() != '/') next = SplitPath(target.view()).dir;
    next.append(named);
    if (next.size() == kPathMax) return Fail(&error, 3);
    target = next;
  }
}

}  // namespace

FileStamp StampOf(std::string_view path) {
  CPath c(path);
  struct stat st;
  if (!c.ok || stat(c.s, &st) != 0) return FileStamp();
  return StampFrom(st);
}

bool StampRecent(const FileStamp& s) {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return s.known && now.tv_sec - std::max(s.sec, s.csec) <= 1;
}

SaveLock::~SaveLock() { Unlock(*this); }

void Unlock(SaveLock& l) {
  if (l.fd >= 0) close(l.fd);  // the lock goes with the descriptor
  l.fd = -1;
}

static long ElapsedMs(const struct timespec& start) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
}

bool LockForSave(SaveLock& l, std::string_view path, int waitMs) {
  Unlock(l);
  CPath c(path);
  if (!c.ok) return false;
  struct timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    int fd = open(c.s, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return errno == ENOENT;
    struct stat held, named;
    bool locked = flock(fd, LOCK_EX | LOCK_NB) == 0;
    // Held by another: slept on until it lets go, for what is left of the wait.
    if (!locked && errno == EWOULDBLOCK) {
      long left = waitMs - ElapsedMs(start);
      locked = left > 0 && LockWithin(fd, static_cast<int>(left)) == FlockWait::Got;
    }
    // Still the path's file: a save that held the lock may have put another there.
    if (locked && fstat(fd, &held) == 0 && stat(c.s, &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino) {
      l.fd = fd;
      return true;
    }
    close(fd);
    if (ElapsedMs(start) >= waitMs) return false;
    if (!locked) {  // no wait in the kernel to be had: tried again shortly
      struct timespec pause{0, 1000000};
      nanosleep(&pause, nullptr);
    }
  }
}

bool CreateWrite(DosFile& f, std::string_view name, LeftoverSweep* sweep) {
  f.Reset();
  // Worked on in the system's form from here, temporary name included.
  Text<kPathMax> sys = SystemName(name);
  std::string_view path = sys.view();
  CPath c(path, true);
  if (!c.ok || path.empty() || path.back() == '/') return Fail(f, path.empty() ? 2 : 3);
  // A link is written through: the file it names is the one replaced, or
  // made when it does not exist yet.
  Text<kPathMax> target;
  struct stat st {};
  bool exists = false;
  if (!LinkTarget(path, target, exists, st, f.error)) return false;
  path = target.view();
  CPath t(path, true);
  // Only a regular file is replaced: a folder, a device, a pipe or a socket
  // would become one.
  if (exists && !S_ISREG(st.st_mode)) return Fail(f, 5);
  // A read-only file is not replaced, whoever saves: a file no one may write
  // to is refused also for root, whom the access check always lets through.
  if (exists && (st.st_mode & 0222) == 0) return Fail(f, 5);
  if (exists && access(t.s, W_OK) != 0) return Fail(f, ErrnoCode());
  // The temporary file: ".NAME.XXXXXX" beside the target, locked while it is
  // written, so that one no process holds is known to be left over.
  PathParts parts = SplitPath(path);
  Text<255> base{BaseName(path).view().substr(0, 200)};
  Text<kPathMax> temp = parts.dir;
  temp += '.';
  temp += base;
  temp += ".XXXXXX";
  if (!temp.view().ends_with(".XXXXXX")) return Fail(f, 3);  // cut: the path is too long
  // The folder stays open from the clean-up to the flush after the rename.
  int dfd = OpenFolder(parts.dir.view());
  if (dfd >= 0 && sweep)
    RemoveLeftoversIn(dfd, base.view(), *sweep);
  else if (dfd >= 0)
    RemoveLeftoversIn(dfd, base.view());
  char tbuf[kPathMax + 1];
  std::memcpy(tbuf, temp.buf, temp.size());
  tbuf[temp.size()] = 0;
  char* suffix = tbuf + temp.size() - 6;
  int fd = -1;
  struct stat mine;
  // Made with its mark, so it is never seen complete before it is.
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    FillTempSuffix(suffix);
    fd = open(tbuf, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, kIncompleteMode);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      int code = ErrnoCode(true);
      if (dfd >= 0) close(dfd);
      return Fail(f, code);
    }
    // Another save's clean-up may have taken it before the lock: made again.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || fstat(fd, &mine) != 0 || mine.st_nlink == 0) {
      close(fd);
      fd = -1;
    }
  }
  if (fd >= 0 && (mine.st_mode & 07777) != kIncompleteMode) fchmod(fd, kIncompleteMode);  // the umask took a bit
  if (fd < 0) {
    if (dfd >= 0) close(dfd);
    return Fail(f, 5);
  }
  mode_t mode;
  if (exists) {
    // The owner and group stay where the system allows (root may give them).
    if ((mine.st_uid != st.st_uid || mine.st_gid != st.st_gid) && fchown(fd, st.st_uid, st.st_gid) != 0) {
      int kept = fchown(fd, static_cast<uid_t>(-1), st.st_gid);
      (void)kept;
    }
    mode = st.st_mode & 07777;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  f.mode = mode;
  f.fd = fd;
  f.dirFd = dfd;
  f.writing = true;
  f.path = path;
  f.temp = std::string_view(tbuf);
  return true;
}

bool WriteBlock(DosFile& f, const std::uint8_t* buf, long n) {
  if (f.fd < 0 || !f.writing) return Fail(f, 6);
  long done = 0;
  while (done < n) {
    ssize_t w = write(f.fd, buf + done, static_cast<std::size_t>(n - done));
    if (w < 0) {
      if (errno == EINTR) continue;
      return Fail(f, ErrnoCode());
    }
    if (w == 0) return Fail(f, 101);
    done += w;
  }
  return true;
}

namespace {

// The temporary file under the target's name only when no such name exists;
// a file system without the exclusive rename takes a hard link instead.
bool PlaceNew(const char* temp, const char* target) {
  if (renameat2(AT_FDCWD, temp, AT_FDCWD, target, RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  if (link(temp, target) != 0) return false;
  unlink(temp);
  return true;
}

}  // namespace

namespace {

FileStamp StampOfFd(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 ? StampFrom(st) : FileStamp();
}

}  // namespace

bool FlushWrite(DosFile& f) {
  if (f.fd < 0 || !f.writing) return Fail(f, 6);
  if (fsync(f.fd) == 0 || errno == EINVAL || errno == EROFS) return true;
  return Fail(f, ErrnoCode());
}

bool CommitWrite(DosFile& f) {
  if (f.fd < 0 || !f.writing) return Fail(f, 6);
  // Flushed first, then its own mode marks it complete: a save cut off while
  // it flushes leaves it marked incomplete.  The lock stays until it has its
  // name, so no other save's clean-up ever sees it free.
  bool ok = fsync(f.fd) == 0 || errno == EINVAL || errno == EROFS;
  if (!ok) Fail(f, ErrnoCode());
  if (ok) fchmod(f.fd, static_cast<mode_t>(f.mode));
  CPath t(f.temp.view(), true), p(f.path.view(), true);
  if (ok && !(f.keepExisting ? PlaceNew(t.s, p.s) : rename(t.s, p.s) == 0)) {
    Fail(f, ErrnoCode());
    ok = false;
  }
  // The file this save wrote, with the times the rename gave it.
  if (ok) f.stamp = StampOfFd(f.fd);
  close(f.fd);
  f.fd = -1;
  if (!ok) {
    AbandonWrite(f);
    return false;
  }
  // Make the rename itself durable.
  if (f.dirFd >= 0) {
    fsync(f.dirFd);
    close(f.dirFd);
    f.dirFd = -1;
  }
  f.temp.clear();
  f.writing = false;
  return true;
}

void AbandonWrite(DosFile& f) {
  if (f.fd >= 0) close(f.fd);
  f.fd = -1;
  if (f.dirFd >= 0) close(f.dirFd);
  f.dirFd = -1;
  if (f.writing && !f.temp.empty()) {
    CPath t(f.temp.view(), true);
    unlink(t.s);
  }
  f.temp.clear();
  f.writing = false;
}

void CloseFile(DosFile& f) {
  if (f.writing) {
    AbandonWrite(f);
    return;
  }
  if (f.fd >= 0) close(f.fd);
  f.fd = -1;
}

bool CreateDirect(DosFile& f, std::string_view path) {
  f.Reset();
  // A missing name is a missing folder here; a pipe nobody reads is refused.
  int fd = OpenNoWait(path, O_WRONLY | O_CREAT | O_TRUNC, true, f.error);
  if (fd < 0) return false;
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  f.fd = fd;
  f.writing = true;
  f.path = path;
  return true;
}

bool FinishDirect(DosFile& f) {
  if (f.fd < 0 || !f.writing) return Fail(f, 6);
  bool ok = close(f.fd) == 0;
  if (!ok) Fail(f, ErrnoCode());
  f.fd = -1;
  f.writing = false;
  return ok;
}

void DiscardDirect(DosFile& f) {
  if (f.fd < 0) return;
  struct stat st;
  bool regular = fstat(f.fd, &st) == 0 && S_ISREG(st.st_mode);
  close(f.fd);
  f.fd = -1;
  f.writing = false;
  CPath c(f.path.view());
  if (regular && c.ok) unlink(c.s);
}

}  // namespace qz
