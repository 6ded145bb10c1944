/*
 * Finds the terminal's size, reads two facts from its compiled terminfo entry, and turns PC
 * colours into SGR numbers. LookUp walks the terminfo directories, LookIn tries the two file
 * layouts in each, and ReadEntry hands the bytes to one of the two FromBytes readers. Throughout,
 * -2 means no usable entry and lets the search go on, while another result ends it.
 */
#include "platform/real_terminal.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace qz {

namespace {

constexpr int kColorsIndex = 13;  // position of `colors` among the numbers
constexpr int kCupIndex = 10;     // position of `cup` among the strings

// Exchanges bits 0 and 2, because PC colours keep blue in bit 0 and ANSI keeps red there: 1
// becomes 4, 3 becomes 6, 2 stays 2.
int Swap(int c) { return (c & 2) | ((c & 1) << 2) | ((c & 4) >> 2); }

// The cast to short keeps the sign, so bytes FF FF give -1, which terminfo uses for an absent
// value.
int Le16(const unsigned char* p) { return static_cast<short>(p[0] | (p[1] << 8)); }
int Le32(const unsigned char* p) {
  return static_cast<int>(static_cast<unsigned>(p[0]) | static_cast<unsigned>(p[1]) << 8 |
                          static_cast<unsigned>(p[2]) << 16 | static_cast<unsigned>(p[3]) << 24);
}

using EntryReader = int (*)(const unsigned char* data, std::size_t size);

// Gives -2 when the file cannot be opened, otherwise the reader's answer. At most 8192 bytes are
// read; the reader gets the count and checks its offsets against it.
int ReadEntry(const char* path, EntryReader reader) {
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -2;
  unsigned char data[8192];
  std::size_t got = 0;
  while (got < sizeof data) {
    ssize_t n = ::read(fd, data + got, sizeof data - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return reader(data, got);
}

// Entries are filed under the first letter or under its hex code: "xterm" is tried as x/xterm,
// then as 78/xterm. The second is also tried when the first file is no terminfo entry.
int LookIn(const char* dir, const char* term, EntryReader reader) {
  if (!dir || !*dir) return -2;
  char path[4096];
  std::snprintf(path, sizeof path, "%s/%c/%s", dir, term[0], term);
  int r = ReadEntry(path, reader);
  if (r != -2) return r;
  std::snprintf(path, sizeof path, "%s/%02x/%s", dir, static_cast<unsigned char>(term[0]), term);
  return ReadEntry(path, reader);
}

}  // namespace

void TerminalSize(int fd, int otherFd, int& cols, int& rows) {
  winsize ws{};
  // A terminal may answer with a width of 0 when its size is not set; that counts as no answer.
  if ((::ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) ||
      (::ioctl(otherFd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0)) {
    cols = ws.ws_col;
    rows = ws.ws_row;
  } else {
    cols = 80;
    rows = 25;
  }
}

int TerminfoColoursFromBytes(const unsigned char* d, std::size_t size) {
  if (size < 12) return -2;
  int magic = Le16(d);
  // The magic number tells whether numbers are stored in 2 or 4 bytes.
  int numSize = magic == 0432 ? 2 : magic == 01036 ? 4 : 0;
  if (numSize == 0) return -2;
  int names = Le16(d + 2), bools = Le16(d + 4), nums = Le16(d + 6);
  if (names < 0 || bools < 0 || nums < 0) return -2;
  std::size_t off = 12 + static_cast<std::size_t>(names) + static_cast<std::size_t>(bools);
  // The numbers start on an even offset. With 20 name bytes and 37 booleans, 12 + 20 + 37 = 69
  // becomes 70, and 2-byte `colors` lies at 70 + 26 = 96.
  if (off % 2) ++off;
  // An entry may leave off absent numbers at the end of its table, so a short table means no
  // `colors`, not a broken entry.
  if (nums <= kColorsIndex) return -1;
  off += static_cast<std::size_t>(kColorsIndex * numSize);
  if (off + static_cast<std::size_t>(numSize) > size) return -2;
  int v = numSize == 2 ? Le16(d + off) : Le32(d + off);
  return v < 0 ? -1 : v;
}

namespace {

// The entry for `term` wherever terminfo keeps entries, read by `reader`; -2
// when none is found.
int LookUp(const char* term, EntryReader reader) {
  // The name becomes part of a path, so one that could lead out of the terminfo directories counts
  // as not found.
  if (!term || !*term || std::strchr(term, '/') || std::strstr(term, "..")) return -2;
  int r = LookIn(std::getenv("TERMINFO"), term, reader);
  if (r != -2) return r;
  if (const char* home = std::getenv("HOME")) {
    char dir[4096];
    std::snprintf(dir, sizeof dir, "%s/.terminfo", home);
    r = LookIn(dir, term, reader);
    if (r != -2) return r;
  }
  if (const char* dirs = std::getenv("TERMINFO_DIRS")) {
    char dir[4096];
    while (*dirs) {
      const char* end = std::strchr(dirs, ':');
      std::size_t n = end ? static_cast<std::size_t>(end - dirs) : std::strlen(dirs);
      // Empty pieces of the list, and ones too long for the buffer, are skipped.
      if (n > 0 && n < sizeof dir) {
        std::memcpy(dir, dirs, n);
        dir[n] = 0;
        r = LookIn(dir, term, reader);
        if (r != -2) return r;
      }
      if (!end) break;
      dirs = end + 1;
    }
  }
  for (const char* dir : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo", "/usr/lib/terminfo"}) {
    r = LookIn(dir, term, reader);
    if (r != -2) return r;
  }
  return -2;
}

}  // namespace

int TerminfoColours(const char* term) { return LookUp(term, TerminfoColoursFromBytes); }

int TerminfoCursorAddressFromBytes(const unsigned char* d, std::size_t size) {
  if (size < 12) return -2;
  int magic = Le16(d);
  int numSize = magic == 0432 ? 2 : magic == 01036 ? 4 : 0;
  if (numSize == 0) return -2;
  int names = Le16(d + 2), bools = Le16(d + 4), nums = Le16(d + 6), strings = Le16(d + 8);
  if (names < 0 || bools < 0 || nums < 0 || strings < 0) return -2;
  std::size_t off = 12 + static_cast<std::size_t>(names) + static_cast<std::size_t>(bools);
  if (off % 2) ++off;
  // The string table follows the numbers, so their real width matters here; its own offsets take 2
  // bytes in both formats.
  off += static_cast<std::size_t>(nums) * static_cast<std::size_t>(numSize);
  if (strings <= kCupIndex) return 0;
  off += 2 * kCupIndex;
  if (off + 2 > size) return -2;
  return Le16(d + off) >= 0 ? 1 : 0;  // -1 absent, -2 cancelled
}

bool CursorAddressable(const char* term) {
  if (!term || !*term || std::strcmp(term, "dumb") == 0) return false;
  return LookUp(term, TerminfoCursorAddressFromBytes) != 0;  // an unknown terminal is taken to have it
}

bool WantsMonochrome() {
  const char* noColour = std::getenv("NO_COLOR");
  if (noColour && *noColour) return true;
  int colours = TerminfoColours(std::getenv("TERM"));
  // An entry without `colors` gives -1 and so counts as monochrome.
  return colours != -2 && colours < 8;  // an unknown terminal is taken to have colours
}

// Bit 3 picks the bright range: 9 gives 90 + 4 = 94, and 4 gives 30 + 1 = 31.
int AnsiForeground(int pc) { return (pc & 8 ? 90 : 30) + Swap(pc & 7); }
int AnsiBackground(int pc) { return 40 + Swap(pc & 7); }

}  // namespace qz
