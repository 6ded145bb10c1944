/*
 * Answers questions about the user, the machine, the clock and the random source from system
 * calls. Times travel as seconds since 1970 UTC and become calendar fields only inside these
 * functions. FormatUtc and ParseUtc belong together: the parser formats its result again to check
 * it, so a change to the format must be made in both.
 */
#include "platform/host.h"

#include <pwd.h>
#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace qz {

Account CurrentAccount() {
  Account a;
  uid_t uid = getuid();
  a.uid = uid;
  // Not positive when the system names no size; the buffer then starts at 16384 and doubles on
  // ERANGE.
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384);
  struct passwd pw, *found = nullptr;
  while (getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) == ERANGE) buf.resize(buf.size() * 2);
  // The uid is already set, so an account without an entry still carries it.
  if (!found) return a;
  a.login = pw.pw_name ? pw.pw_name : "";
  std::string_view gecos = pw.pw_gecos ? pw.pw_gecos : "";
  // Without a comma find gives npos, and substr takes the whole text.
  a.fullName = std::string(gecos.substr(0, gecos.find(',')));
  if (a.fullName.empty()) a.fullName = a.login;
  return a;
}

std::string HostName() {
  char name[256] = {};
  // The last byte stays zero, so the name is terminated even when it is cut short.
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

std::optional<std::string> Environment(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}

std::int64_t UtcNow() { return static_cast<std::int64_t>(time(nullptr)); }

std::string FormatUtc(std::int64_t seconds) {
  time_t t = static_cast<time_t>(seconds);
  struct tm tm{};
  gmtime_r(&t, &tm);
  char out[64];
  std::snprintf(out, sizeof out, "%04d-%02d-%02dT%02d:%02d:%02dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
  return out;
}

bool ParseUtc(std::string_view text, std::int64_t& seconds) {
  static constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:ddZ";
  if (text.size() != kShape.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    bool digit = text[i] >= '0' && text[i] <= '9';
    // A 'd' in the shape stands for a digit; any other character must match exactly.
    if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) return false;
  }
  auto num = [&](std::size_t at, std::size_t n) {
    int v = 0;
    for (std::size_t i = at; i < at + n; ++i) v = v * 10 + (text[i] - '0');
    return v;
  };
  struct tm tm{};
  // struct tm counts years from 1900 and months from 0, so "2027-01" gives 127 and 0.
  tm.tm_year = num(0, 4) - 1900;
  tm.tm_mon = num(5, 2) - 1;
  tm.tm_mday = num(8, 2);
  tm.tm_hour = num(11, 2);
  tm.tm_min = num(14, 2);
  tm.tm_sec = num(17, 2);
  if (tm.tm_mon > 11 || tm.tm_mday < 1 || tm.tm_mday > 31 || tm.tm_hour > 23 || tm.tm_min > 59 || tm.tm_sec > 60)
    return false;
  seconds = static_cast<std::int64_t>(timegm(&tm));
  // timegm carries impossible dates over: "2027-02-30" becomes March 2, formats differently and is
  // refused. Month 00 and second 60 fail the same way. By then seconds has been written, so it
  // counts only when the result is true.
  return FormatUtc(seconds) == text;
}

std::string FormatLocalMinute(std::int64_t seconds) {
  time_t t = static_cast<time_t>(seconds);
  struct tm tm{};
  localtime_r(&t, &tm);
  char out[64];
  std::snprintf(out, sizeof out, "%04d-%02d-%02d %02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                tm.tm_min);
  return out;
}

std::int64_t LocalMidnight(int year, int month, int day) {
  struct tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  // Lets mktime work out whether summer time holds on that day.
  tm.tm_isdst = -1;
  return static_cast<std::int64_t>(mktime(&tm));
}

bool RandomBytes(std::uint8_t* out, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    // May give fewer bytes than asked, so the loop goes on from what it has. On failure out may be
    // partly filled.
    ssize_t r = getrandom(out + got, n - got, 0);
    if (r < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    got += static_cast<std::size_t>(r);
  }
  return true;
}

}  // namespace qz
