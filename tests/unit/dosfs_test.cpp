#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/dosfs.h"
#include "tests/support/fixture.h"

namespace qz {
namespace {

using test::TempDir;

std::vector<std::string> Listing() {
  std::vector<std::string> names;
  ForEachEntry(
      [](const DirEntry& e, void* p) {
        static_cast<std::vector<std::string>*>(p)->push_back(std::string(e.name.view()) + (e.isDir ? "/" : ""));
      },
      &names);
  std::sort(names.begin(), names.end());
  return names;
}

// `error` gets the code of the call that failed.
bool WriteFile(std::string_view path, std::string_view bytes, LeftoverSweep* sweep = nullptr,
               FileError* error = nullptr) {
  DosFile f;
  bool ok = CreateWrite(f, path, sweep) &&
            WriteBlock(f, reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<long>(bytes.size())) &&
            CommitWrite(f);
  if (!ok) AbandonWrite(f);
  if (error) *error = f.error;
  return ok;
}
bool WriteFile(std::string_view path, std::string_view bytes, FileError& error) {
  return WriteFile(path, bytes, nullptr, &error);
}

TEST(DosErrors, ErrnoMapsToDosCodes) {
  struct Case {
    int err;
    bool dir;
    int code;
  } cases[] = {{ENOENT, false, 2}, {ENOENT, true, 3}, {ENOTDIR, false, 3}, {EMFILE, false, 4},
               {EACCES, false, 5}, {EPERM, false, 5},  {EISDIR, false, 5},  {EBADF, false, 6},
               {ENOMEM, false, 8}, {ENOSPC, false, 101}, {EFBIG, false, 101}, {EROFS, false, 150},
               {EIO, false, 162},  {0, false, 0}};
  for (const auto& c : cases) EXPECT_EQ(DosErrorFromErrno(c.err, c.dir), c.code) << c.err;
}

TEST(DosPaths, SplitIntoDirectoryNameAndExtension) {
  struct Case {
    const char* path;
    const char* dir;
    const char* name;
    const char* ext;
  } cases[] = {
      {"/a/b/FILE.QZL", "/a/b/", "FILE", ".QZL"}, {"FILE", "", "FILE", ""},
      {"/x.y/z", "/x.y/", "z", ""},               {"a.b.c", "", "a.b", ".c"},
      {"..", "", "..", ""},                       {"/", "/", "", ""},
      {".profile", "", ".profile", ""},
  };
  for (const auto& c : cases) {
    PathParts p = SplitPath(c.path);
    EXPECT_EQ(p.dir.view(), c.dir) << c.path;
    EXPECT_EQ(p.name.view(), c.name) << c.path;
    EXPECT_EQ(p.ext.view(), c.ext) << c.path;
  }
  EXPECT_EQ(BaseName("/a/b/FILE.QZL").view(), "FILE.QZL");
}

TEST(DosPaths, NamesInPcCharactersAndTheSystemsUtf8) {
  struct Case {
    const char* program;  // as the program holds it
    const char* system;   // as the file system has it
  } cases[] = {
      {"/home/q/MATHS.QZL", "/home/q/MATHS.QZL"},
      {"/home/q/G\x82o.QZL", "/home/q/G\xC3\xA9o.QZL"},       // e acute
      {"/\x8E" "rger/\x81" "ber", "/\xC3\x84rger/\xC3\xBC" "ber"},    // each part on its own
      {"/q/\xE2\x82\xAC.QZL", "/q/\xE2\x82\xAC.QZL"},        // a letter the PC set lacks
      {"/q/\xE2\x82\xAC\xC3\xA9", "/q/\xE2\x82\xAC\xC3\xA9"},  // stays UTF-8 whole
      {"/q/\xE2\x94\x9C\xE2\x8C\x90", "/q/\xE2\x94\x9C\xE2\x8C\x90"},  // in PC bytes it would read as UTF-8
      {"/q/\x01\x90.QZL", "/q/\x90.QZL"},           // no UTF-8: held by its bytes
      {"/\x01\xFF\xFE/\x01\x01x", "/\xFF\xFE/\x01x"},  // a name that begins with the mark itself
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SystemName(c.program).view(), c.system) << c.program;
    EXPECT_EQ(ProgramName(c.system).view(), c.program) << c.system;
  }
  // Glyph codes below 128 stand for control bytes: such names stay UTF-8.
  EXPECT_EQ(ProgramName("\xE2\x98\xBA").view(), "\xE2\x98\xBA");
}

// TMPDIR only where it names a folder one may write to; else /tmp.
TEST(DosPaths, TheTemporaryFolderFallsBackToTmp) {
  TempDir dir;
  dir.write("file", "x");
  std::filesystem::create_directory(dir.file("ro"));
  chmod(dir.file("ro").c_str(), 0555);
  const char* was = std::getenv("TMPDIR");
  std::string kept = was ? was : "";
  struct Case {
    bool set;
    std::string value, folder;
  } cases[] = {
      {false, "", "/tmp"},
      {true, "", "/tmp"},
      {true, dir.file("missing"), "/tmp"},
      {true, dir.file("file"), "/tmp"},
      {true, dir.path(), dir.path()},
      {true, dir.file("ro"), geteuid() == 0 ? dir.file("ro") : "/tmp"},  // root may write anywhere
  };
  for (const Case& c : cases) {
    if (c.set) setenv("TMPDIR", c.value.c_str(), 1);
    else unsetenv("TMPDIR");
    EXPECT_EQ(TempFolder().view(), c.folder) << c.value;
  }
  if (was) setenv("TMPDIR", kept.c_str(), 1);
  else unsetenv("TMPDIR");
  chmod(dir.file("ro").c_str(), 0755);
}

TEST(DosFiles, ReadsBackWhatWasWrittenAndReportsErrors) {
  TempDir dir;
  ASSERT_TRUE(WriteFile(dir.file("A.QZL"), "hello"));
  DosFile f;
  ASSERT_TRUE(OpenRead(f, dir.file("A.QZL")));
  std::uint8_t buf[16];
  EXPECT_EQ(ReadBlock(f, buf, sizeof buf), 5);
  EXPECT_EQ(ReadBlock(f, buf, sizeof buf), 0);
  CloseFile(f);

  EXPECT_FALSE(OpenRead(f, dir.file("MISSING")));
  EXPECT_EQ(f.error, 2);
  EXPECT_FALSE(OpenRead(f, dir.path()));
  EXPECT_EQ(f.error, 5);
  ASSERT_EQ(mkfifo(dir.file("PIPE").c_str(), 0600), 0);
  EXPECT_FALSE(OpenRead(f, dir.file("PIPE")));  // refused at once, not waited on
  EXPECT_EQ(f.error, 5);
  FileError code;
  EXPECT_FALSE(ChangeDirectory(dir.file("NODIR"), &code));
  EXPECT_EQ(code, 3);
  EXPECT_FALSE(CreateWrite(f, dir.file("NODIR/X.QZL")));
  EXPECT_EQ(f.error, 3);
}

TEST(DosFiles, ListingAndLookupWithoutRegardToCase) {
  TempDir dir;
  dir.write("Quizlant.Cfg", "x");
  std::filesystem::create_directory(dir.file("Sub"));
  EXPECT_EQ(Listing(), (std::vector<std::string>{"../", "Quizlant.Cfg", "Sub/"}));
  Text<255> found;
  ASSERT_TRUE(FindNoCase("QUIZLANT.CFG", found));
  EXPECT_EQ(found.view(), "Quizlant.Cfg");
  EXPECT_FALSE(FindNoCase("QUIZLANT.CF", found));
  dir.write("QUIZLANT.CFG", "y");  // the exact spelling wins
  ASSERT_TRUE(FindNoCase("QUIZLANT.CFG", found));
  EXPECT_EQ(found.view(), "QUIZLANT.CFG");
  EXPECT_FALSE(ChangeDirectory("QUIZLANT.CFG"));
  EXPECT_TRUE(ChangeDirectory("Sub"));
  EXPECT_EQ(CurrentDirectory().view(), std::filesystem::current_path().string());
}

TEST(DosFiles, CommitReplacesAndAbandonLeavesOldFileAndNoTemporary) {
  TempDir dir;
  std::string path = dir.file("B.QZL");
  ASSERT_TRUE(WriteFile(path, "old contents, longer"));
  chmod(path.c_str(), 0640);
  ASSERT_TRUE(WriteFile(path, "new"));
  EXPECT_EQ(dir.read("B.QZL"), "new");
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);  // the replaced file keeps its mode

  DosFile f;
  ASSERT_TRUE(CreateWrite(f, path));
  ASSERT_TRUE(WriteBlock(f, reinterpret_cast<const std::uint8_t*>("partial"), 7));
  AbandonWrite(f);
  EXPECT_EQ(dir.read("B.QZL"), "new");
  ASSERT_TRUE(CreateWrite(f, dir.file("NEW.QZL")));
  AbandonWrite(f);
  EXPECT_EQ(Listing(), (std::vector<std::string>{"../", "B.QZL"}));
}

// Through a link the file it names is written, also one that does not exist
// yet (in the folder the link points into); the link stays a link.
TEST(DosFiles, LinksAreWrittenThrough) {
  TempDir dir;
  namespace fs = std::filesystem;
  fs::create_directory(dir.file("real"));
  ASSERT_TRUE(WriteFile(dir.file("real/B.QZL"), "old"));
  struct Case {
    const char* link;
    const char* to;
    const char* file;  // what the write lands in
  } cases[] = {
      {"LINK.QZL", "real/B.QZL", "real/B.QZL"},
      {"DANGLING.QZL", "real/NEW.QZL", "real/NEW.QZL"},
      {"CHAIN.QZL", "DANGLING.QZL", "real/NEW.QZL"},
  };
  for (const Case& c : cases) {
    fs::create_symlink(c.to, dir.file(c.link));
    FileError code;
    ASSERT_TRUE(WriteFile(dir.file(c.link), c.link, code)) << c.link << " " << code.code;
    EXPECT_TRUE(fs::is_symlink(dir.file(c.link))) << c.link;
    EXPECT_EQ(dir.read(c.file), c.link);
  }
  EXPECT_EQ(Listing(), (std::vector<std::string>{"../", "CHAIN.QZL", "DANGLING.QZL", "LINK.QZL", "real/"}));
  ASSERT_TRUE(ChangeDirectory("real"));
  EXPECT_EQ(Listing(), (std::vector<std::string>{"../", "B.QZL", "NEW.QZL"}));
  ASSERT_TRUE(ChangeDirectory(".."));

  fs::create_symlink("LOOP.QZL", dir.file("LOOP.QZL"));
  FileError code;
  EXPECT_FALSE(WriteFile(dir.file("LOOP.QZL"), "x", code));
  EXPECT_NE(code, 0);
}

// A device, a pipe, a socket or a file no one may write to (by root neither)
// under the name stays what it is: the save is refused before any temporary
// file is made, also through a link.
TEST(DosFiles, OnlyAWritableRegularFileIsReplaced) {
  TempDir dir;
  ASSERT_TRUE(WriteFile(dir.file("RO.QZL"), "kept"));
  chmod(dir.file("RO.QZL").c_str(), 0444);
  ASSERT_EQ(mkfifo(dir.file("PIPE").c_str(), 0666), 0);
  int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string sockPath = dir.file("SOCK");
  ASSERT_LT(sockPath.size(), sizeof addr.sun_path);
  std::memcpy(addr.sun_path, sockPath.c_str(), sockPath.size() + 1);
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  close(sock);
  std::vector<std::string> names{"PIPE", "SOCK", "TOPIPE", "RO.QZL"};
  std::filesystem::create_symlink("PIPE", dir.file("TOPIPE"));
  ASSERT_TRUE(WriteFile(dir.file("VICTIM"), "kept"));
  if (geteuid() == 0) {  // a null device of its own, as /dev/null
    ASSERT_EQ(mknod(dir.file("NULL").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    names.push_back("NULL");
    // A link another user planted in a sticky world-writable folder (as
    // /tmp) is not followed, as the kernel would not follow it either.
    std::filesystem::create_directory(dir.file("sticky"));
    chmod(dir.file("sticky").c_str(), 01777);
    std::filesystem::create_symlink("../VICTIM", dir.file("sticky/PLANTED.QZL"));
    ASSERT_EQ(lchown(dir.file("sticky/PLANTED.QZL").c_str(), 65534, 65534), 0);
    names.push_back("sticky/PLANTED.QZL");
  }
  std::vector<std::string> before = Listing();
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    struct stat was, now;
    ASSERT_EQ(lstat(dir.file(name).c_str(), &was), 0);
    FileError code;
    EXPECT_FALSE(WriteFile(dir.file(name), "x", code));
    EXPECT_EQ(code, 5);
    ASSERT_EQ(lstat(dir.file(name).c_str(), &now), 0);
    EXPECT_EQ(now.st_mode & S_IFMT, was.st_mode & S_IFMT);
    EXPECT_EQ(now.st_ino, was.st_ino);
  }
  EXPECT_EQ(dir.read("RO.QZL"), "kept");
  EXPECT_EQ(dir.read("VICTIM"), "kept");
  EXPECT_EQ(Listing(), before);
}

// The same leftovers go whether the folder is listed for this save or was
// listed through a sweep at an earlier save of another name.
TEST(DosFiles, SaveRemovesItsTargetsLeftoversAndKeepsOwnerAndMode) {
  for (bool swept : {false, true}) {
    SCOPED_TRACE(swept);
    TempDir dir;
    LeftoverSweep sweep;
    ASSERT_TRUE(WriteFile(dir.file("T.QZL"), "old"));
    chmod(dir.file("T.QZL").c_str(), 0640);
    bool root = geteuid() == 0;
    if (root) {
      ASSERT_EQ(chown(dir.file("T.QZL").c_str(), 65534, 65534), 0);
    }
    // Left incomplete by saves killed midway (one before it had its mark: empty,
    // in the mode the umask gave), one still held by a save that runs, a
    // complete one that never got its name, and names that are not this
    // target's temporary files.
    for (const char* name : {".T.QZL.Ab12Cd", ".T.QZL.zz9999", ".T.QZL.Held01", ".OTHER.QZL.Ab12Cd", ".T.QZL.short",
                             "T.QZL.Ab12Cd", ".T.QZL.Done01"}) {
      dir.write(name, "x");
      if (std::string_view(name) != ".T.QZL.Done01") chmod(dir.file(name).c_str(), S_ISVTX | S_IWUSR);
    }
    dir.write(".T.QZL.Empty0", "");
    chmod(dir.file(".T.QZL.Empty0").c_str(), 0600);
    int held = open(dir.file(".T.QZL.Held01").c_str(), O_WRONLY);
    ASSERT_EQ(flock(held, LOCK_EX), 0);

    // The complete one is found to be told of; the others are not.
    Text<255> complete[4];
    ASSERT_EQ(CompleteLeftovers(dir.path(), complete, 4), 1);
    EXPECT_EQ(complete[0].view(), ".T.QZL.Done01");
    if (swept) {
      ASSERT_TRUE(WriteFile(dir.file("U.QZL"), "u", &sweep));
    }
    ASSERT_TRUE(WriteFile(dir.file("T.QZL"), "new", swept ? &sweep : nullptr));
    close(held);
    if (swept) {
      ASSERT_EQ(unlink(dir.file("U.QZL").c_str()), 0);
    }
    EXPECT_EQ(dir.read("T.QZL"), "new");
    EXPECT_EQ(Listing(), (std::vector<std::string>{"../", ".OTHER.QZL.Ab12Cd", ".T.QZL.Done01", ".T.QZL.Held01",
                                                   ".T.QZL.short", "T.QZL", "T.QZL.Ab12Cd"}));
    struct stat st;
    ASSERT_EQ(stat(dir.file("T.QZL").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (root) {
      EXPECT_EQ(st.st_uid, 65534u);
      EXPECT_EQ(st.st_gid, 65534u);
    }
  }
}

// Saves killed at random points: the file is the old or the new one, whole,
// every time, and every complete temporary file left is one the start is
// told of (CompleteLeftovers), whole too; the incomplete ones go at the next
// save.
TEST(DosFiles, KilledSavesLeaveTheOldOrTheNewFileAndNoCompleteCopyUnseen) {
  TempDir dir;
  const std::string path = dir.file("K.QZL");
  const std::string before(256 << 10, 'o'), after(256 << 10, 'n');
  ASSERT_TRUE(WriteFile(path, before));
  unsigned seed = 23;
  for (int trial = 0; trial < 25; ++trial) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
      for (;;) WriteFile(path, after) && WriteFile(path, before);
    usleep(rand_r(&seed) % 4000);
    kill(pid, SIGKILL);
    int status;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    std::string now = dir.read("K.QZL");
    EXPECT_TRUE(now == before || now == after) << trial << ": " << now.size() << " bytes";
    Text<255> told[8];
    int n = CompleteLeftovers(dir.path(), told, 8);
    int complete = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
      std::string name = e.path().filename().string();
      struct stat st;
      ASSERT_EQ(lstat(e.path().c_str(), &st), 0);
      if (name == "K.QZL" || (st.st_mode & 07777) == (S_ISVTX | S_IWUSR) || st.st_size == 0) continue;
      ++complete;
      EXPECT_TRUE(std::any_of(told, told + std::min(n, 8), [&](const Text<255>& t) { return t.view() == name; }))
          << trial << ": " << name << " unseen";
      std::string bytes = dir.read(name);
      EXPECT_TRUE(bytes == before || bytes == after) << name;
      std::filesystem::remove(e.path());  // as the user does once told
    }
    EXPECT_EQ(n, complete) << trial;
  }
  ASSERT_TRUE(WriteFile(path, before));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// A save's lock on a file another holds: given up when kept all the wait,
// taken the moment it is let go.
TEST(DosFiles, SaveLockWaitsForTheHolder) {
  TempDir dir;
  dir.write("T.QZL", "x");
  int other = open(dir.file("T.QZL").c_str(), O_RDONLY);
  ASSERT_EQ(flock(other, LOCK_EX), 0);
  SaveLock l;
  EXPECT_FALSE(LockForSave(l, dir.file("T.QZL"), 50));
  std::thread letGo([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    flock(other, LOCK_UN);
  });
  EXPECT_TRUE(LockForSave(l, dir.file("T.QZL"), 60000));
  letGo.join();
  EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);  // ours now
  close(other);
  EXPECT_TRUE(LockForSave(l, dir.file("none.QZL")));  // no file, nothing to lock
}

// Through a sweep each folder is listed at its first save only: a leftover
// of what was found there goes at the save of its name, one made later stays
// until a save without the sweep.
TEST(DosFiles, ThroughASweepAFolderIsListedOnce) {
  TempDir dir;
  TempDir other;
  LeftoverSweep sweep;
  auto There = [](const TempDir& d, const char* name) { return access(d.file(name).c_str(), F_OK) == 0; };
  auto leftover = [](TempDir& d, const char* name) {
    d.write(name, "x");
    chmod(d.file(name).c_str(), S_ISVTX | S_IWUSR);
  };
  leftover(dir, ".T.QZL.Held01");
  leftover(other, ".T.QZL.Ab12Cd");
  int held = open(dir.file(".T.QZL.Held01").c_str(), O_WRONLY);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  ASSERT_TRUE(WriteFile(dir.file("T.QZL"), "1", &sweep));
  EXPECT_TRUE(There(dir, ".T.QZL.Held01"));  // held by a running save
  close(held);
  leftover(dir, ".T.QZL.Late01");
  ASSERT_TRUE(WriteFile(dir.file("T.QZL"), "2", &sweep));
  EXPECT_FALSE(There(dir, ".T.QZL.Held01"));
  EXPECT_TRUE(There(dir, ".T.QZL.Late01"));
  ASSERT_TRUE(WriteFile(other.file("T.QZL"), "3", &sweep));  // another folder: listed too
  EXPECT_FALSE(There(other, ".T.QZL.Ab12Cd"));
  ASSERT_TRUE(WriteFile(dir.file("T.QZL"), "4"));
  EXPECT_FALSE(There(dir, ".T.QZL.Late01"));
}

// While it is written the temporary file carries the incomplete mark, also
// under a umask that takes the owner's write bit, and is locked.
TEST(DosFiles, TemporaryFileIsMarkedAndHeldWhateverTheUmask) {
  TempDir dir;
  for (mode_t mask : {mode_t{022}, mode_t{0277}}) {
    SCOPED_TRACE(mask);
    mode_t was = umask(mask);
    DosFile f;
    bool made = CreateWrite(f, dir.file("U.QZL"));
    umask(was);
    ASSERT_TRUE(made);
    std::string temp(f.temp.view());
    struct stat st;
    ASSERT_EQ(stat(temp.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode_t{S_ISVTX | S_IWUSR});
    int other = open(temp.c_str(), O_RDONLY);
    EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
    close(other);
    ASSERT_TRUE(WriteBlock(f, reinterpret_cast<const std::uint8_t*>("x"), 1));
    ASSERT_TRUE(CommitWrite(f));
    ASSERT_EQ(stat(dir.file("U.QZL").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask);
    ASSERT_EQ(unlink(dir.file("U.QZL").c_str()), 0);
  }
}

TEST(DosFiles, FailedWritesLeaveNothingBehind) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("TAKEN"));
  FileError taken;
  EXPECT_FALSE(WriteFile(dir.file("TAKEN"), "x", taken));  // a directory is never replaced
  EXPECT_EQ(taken, 5);

  // A file-size limit makes the write fail even for root.
  ASSERT_TRUE(WriteFile(dir.file("OLD"), "previous"));
  struct rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  auto prev = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 1000;
  setrlimit(RLIMIT_FSIZE, &small);
  std::string big(5000, 'x');
  FileError code;
  bool replaced = WriteFile(dir.file("OLD"), big, code);
  bool created = WriteFile(dir.file("FRESH"), big);
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, prev);

  EXPECT_FALSE(replaced);
  EXPECT_EQ(code, 101);
  EXPECT_FALSE(created);
  EXPECT_EQ(dir.read("OLD"), "previous");
  EXPECT_EQ(Listing(), (std::vector<std::string>{"../", "OLD", "TAKEN/"}));
}

}  // namespace
}  // namespace qz
