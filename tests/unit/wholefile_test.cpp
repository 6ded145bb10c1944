/*
 * Checks reading and writing of whole files against real files, folders and FIFOs in a temporary
 * folder, and of standard input and output against pipes. Each call returns a status with a file
 * error code, and the tests compare both where they matter, along with the bytes moved and the
 * message text made from the result. The pipe tests swap descriptor 0 or 1 through OnPipe, whose
 * destructor puts the old one back, so each case sits in its own block.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/dosfs.h"
#include "platform/file_error.h"
#include "platform/wholefile.h"
#include "tests/support/fixture.h"

namespace qz {
namespace {

using test::TempDir;
using S = WholeFileStatus;

// Codes 162 and 77 share a line text but not a box text, so the two functions need separate
// checks.
TEST(FileErrorTexts, EachCodeHasTheBoxTextAndTheLineText) {
  struct Case {
    int code;
    const char *box, *line;
  } cases[] = {{2, "File not found.", "no such file"},       {3, "Path not found.", "no such folder"},
               {5, "Access denied.", "access denied"},       {100, "Disk Read Error.", "the file ended early"},
               {101, "Disk Write Error.", "the disk is full"}, {150, "Disk is write-protected.", "the disk is read-only"},
               {162, "Hardware failure.", "input/output error"}, {77, "Unknown Error.", "input/output error"}};
  for (const auto& c : cases) {
    EXPECT_EQ(FileErrorBoxText(c.code), c.box) << c.code;
    EXPECT_EQ(FileErrorLineText(c.code), c.line) << c.code;
  }
}

// The limit itself is allowed: ten bytes pass with a limit of 10 and are refused with 9. Only a
// failure to open carries a file error code here; the other refusals leave it 0.
TEST(WholeFile, ReadsOnlyARegularFileWithinTheLimit) {
  TempDir dir;
  dir.write("ten.txt", "0123456789");
  dir.write("empty.txt", "");
  std::filesystem::create_directory(dir.file("folder"));
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  struct Case {
    const char* name;
    std::size_t limit;
    S status;
    int code;
    const char* bytes;
    const char* message;
  } cases[] = {
      {"ten.txt", 10, S::kOk, 0, "0123456789", ""},
      {"empty.txt", 10, S::kOk, 0, "", ""},
      {"ten.txt", 9, S::kTooLarge, 0, "", "larger than 9 bytes; not read"},
      {"fifo", 10, S::kNotRegular, 0, "", "is not a regular file"},  // no writer: not waited on
      {"folder", 10, S::kFolder, 0, "", "is a folder, not a file"},
      {"missing.txt", 10, S::kNotOpened, 2, "", "cannot be opened: no such file"},
      {"none/ten.txt", 10, S::kNotOpened, 2, "", "cannot be opened: no such file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts non-empty so that a refused read, or an empty file, is seen to clear it.
    std::string bytes = "old";
    WholeFileResult r = ReadWholeFile(dir.file(c.name), c.limit, bytes);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.fileError, c.code);
    EXPECT_EQ(bytes, c.bytes);
    EXPECT_EQ(WholeFileMessage(r, c.limit), c.message);
  }
  // A limit of whole mebibytes is worded in MiB, where the 9 above is worded in bytes.
  EXPECT_EQ(WholeFileMessage({S::kTooLarge, 0}, 16u << 20), "larger than 16 MiB; not read");
}

TEST(WholeFile, WritesAsASaveAndRefusesWhatIsNoFile) {
  TempDir dir;
  dir.write("old.txt", "old bytes");
  std::filesystem::create_directory(dir.file("folder"));
  struct Case {
    const char* name;
    S status;
    int code;
  } cases[] = {{"new.txt", S::kOk, 0}, {"old.txt", S::kOk, 0}, {"none/x.txt", S::kNotWritten, 3}, {"folder", S::kNotWritten, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The length is given because the data has a zero byte inside: 3 + 1 + 5 = 9. Without it the
    // string would end after "new".
    WholeFileResult r = WriteWholeFile(dir.file(c.name), std::string("new\0bytes", 9));
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.fileError, c.code);
    if (r.ok()) {
      EXPECT_EQ(dir.read(c.name), std::string("new\0bytes", 9));
    }
  }
  EXPECT_EQ(WholeFileMessage({S::kNotWritten, 3}, 0), "cannot be written: no such folder");
  // The refused write must not have replaced the folder. With old.txt and new.txt it makes the
  // three entries counted below.
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("folder")));
  // No temporary file left.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 3);
  EXPECT_EQ(KindOf(dir.file("old.txt")), EntryKind::kRegular);
  EXPECT_EQ(KindOf(dir.file("folder")), EntryKind::kFolder);
  EXPECT_EQ(KindOf(dir.file("none")), EntryKind::kNone);
  EXPECT_EQ(KindOf("/dev/null"), EntryKind::kOther);
}

// Standard input or output put on a pipe for the length of a call.
class OnPipe {
 public:
  explicit OnPipe(int fd) : fd_(fd) {
    EXPECT_EQ(pipe(ends_), 0);
    // Text already buffered must go to the real output before descriptor 1 changes, or it would
    // end up in the pipe.
    std::fflush(stdout);
    saved_ = dup(fd);
    // Descriptor 0 takes the read end, descriptor 1 the write end. The original ends stay open
    // too, so a test has to close one itself when end of input or a lost reader matters.
    dup2(ends_[fd == 0 ? 0 : 1], fd);
  }
  // Restoring the descriptor also drops its copy of the pipe end.
  ~OnPipe() {
    dup2(saved_, fd_);
    close(saved_);
    closeEnd(0);
    closeEnd(1);
  }
  // The -1 mark lets a test close an end early without the destructor closing that number again.
  void closeEnd(int end) {
    if (ends_[end] >= 0) close(ends_[end]);
    ends_[end] = -1;
  }
  int end(int e) const { return ends_[e]; }

 private:
  int fd_, saved_ = -1;
  int ends_[2] = {-1, -1};
};

TEST(WholeFile, StandardInputAndOutputThroughAPipe) {
  const std::string data = std::string("line\n\0\x1A\xFF", 8) + std::string(70000, 'x');
  {
    // The pipe holds less than the data: a writer feeds it meanwhile.
    OnPipe in(0);
    pid_t child = fork();
    if (child == 0) {
      std::size_t done = 0;
      while (done < data.size()) done += static_cast<std::size_t>(write(in.end(1), data.data() + done, data.size() - done));
      // Leaves the child at once, without running the remaining tests or flushing output buffers
      // copied from the parent.
      _exit(0);
    }
    // While the parent held a write end, the reader would never see the end of input, even after
    // the child had finished.
    in.closeEnd(1);
    std::string bytes;
    EXPECT_TRUE(ReadStandardInput(data.size(), bytes).ok());
    EXPECT_EQ(bytes, data);
    waitpid(child, nullptr, 0);
  }
  {
    OnPipe in(0);
    ASSERT_EQ(write(in.end(1), "0123456789", 10), 10);
    in.closeEnd(1);
    std::string bytes;
    EXPECT_EQ(ReadStandardInput(9, bytes).status, S::kTooLarge);
    EXPECT_EQ(bytes, "");
  }
  {
    OnPipe out(1);
    // 4000 bytes fit in the pipe, so the call can finish although nothing is read until
    // afterwards.
    EXPECT_TRUE(WriteStandardOutput(data.substr(0, 4000)).ok());
    out.closeEnd(1);
    std::fflush(stdout);
    char buf[8192];
    ssize_t n = read(out.end(0), buf, sizeof buf);
    EXPECT_EQ(std::string(buf, static_cast<std::size_t>(std::max<ssize_t>(n, 0))), data.substr(0, 4000));
  }
  {
    // Nobody reads: a failure, not an end of the program.
    auto old = std::signal(SIGPIPE, SIG_IGN);
    OnPipe out(1);
    out.closeEnd(0);
    WholeFileResult r = WriteStandardOutput("lost");
    std::signal(SIGPIPE, old);
    EXPECT_EQ(r.status, S::kNotWritten);
    EXPECT_NE(r.fileError, 0);
  }
}

}  // namespace
}  // namespace qz
