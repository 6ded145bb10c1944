// Who runs the program and where: the login from the user database, the host
// name, the environment, the UTC clock and random bytes from the system.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qz {

struct Account {
  std::string login;     // empty when the user database has no entry
  std::string fullName;  // first comma-separated part of the comment; the login when empty
  std::int64_t uid = -1;
};
// The real user running the program.
Account CurrentAccount();
// The machine's host name (empty when unknown).
std::string HostName();

// The variable's value; nullopt when it is not set.
std::optional<std::string> Environment(const char* name);

// Seconds since 1970-01-01 UTC.
std::int64_t UtcNow();
// "2027-01-03T09:15:00Z".
std::string FormatUtc(std::int64_t seconds);
// The reverse of FormatUtc; false for anything not in exactly that form.
bool ParseUtc(std::string_view text, std::int64_t& seconds);
// "2027-01-03 10:15" in the machine's local time.
std::string FormatLocalMinute(std::int64_t seconds);
// Seconds since 1970-01-01 UTC of the start of a day (month 1 to 12) in the
// machine's local time, summer time or not as the zone has it then.
std::int64_t LocalMidnight(int year, int month, int day);

// `n` bytes from the system's random source; false when it gives none.
bool RandomBytes(std::uint8_t* out, std::size_t n);

}  // namespace qz
