// The command line of a program, by the GNU conventions: --help and --version
// print to standard output and end with 0; a long option may be shortened to
// any beginning no other option shares; "--" ends the options; an unknown or
// ambiguous option, a missing option value or too many operands give a usage line on
// standard error and exit status 2 (or the program's own).  Decided before anything needs a terminal.
#pragma once
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qz {

inline constexpr int kUsageStatus = 2;

struct OptionSpec {
  std::string_view longName;   // without the leading "--"
  char shortName = 0;          // 0: none
  std::string_view valueName;  // empty: no value; else "--name VALUE", "--name=VALUE", "-x VALUE", "-xVALUE"
  std::string_view text;       // its line in --help
};

// --help is the usage line, `help`, the options (these and --help and
// --version, one line each), then `helpAfter`.
struct ProgramUsage {
  std::string_view program;    // "quizedit"
  std::string_view package;    // "Quizlantern"
  std::string_view version;    // "1.0"
  std::string_view synopsis;   // after the program name: "[OPTION]... [FILE]"
  std::string_view help;
  std::string_view helpAfter;
  int maxOperands = 1;
  int usageStatus = kUsageStatus;  // the exit status for a wrong command line
  std::span<const OptionSpec> options;  // beside --help and --version
};

struct ParsedOption {
  std::string_view longName;
  std::string value;
  std::size_t index = 0;  // its entry in the program's options
};

struct CommandLine {
  bool run = false;    // false: end at once with `status`, after writing the texts
  int status = 0;
  std::string out;     // for standard output
  std::string err;     // for standard error
  std::vector<std::string> operands;
  std::vector<ParsedOption> options;  // in the order given
};

CommandLine ParseCommandLine(const ProgramUsage& usage, std::span<const char* const> args);

// Parses argv (argv[0] skipped) and writes the texts; the result when the
// program is to run, otherwise it exits with the status.
CommandLine TakeCommandLine(const ProgramUsage& usage, int argc, char** argv);

// All of `s` to the descriptor (standard output or error); false, with errno,
// when it could not be written.
bool WriteText(int fd, std::string_view s);

// `s` as a terminal shows it harmlessly: C0 controls (newline and tab
// included), DEL, C1 controls and bytes that are no UTF-8 as "\xHH", one per
// byte; every other character as it is.
std::string TerminalSafe(std::string_view s);
// `line` made terminal-safe and a newline, to standard error.
bool WriteMessageLine(std::string_view line);

// Ends the program as a wrong command line does, saying `why`.
[[noreturn]] void ExitWithUsage(const ProgramUsage& usage, std::string_view why);

}  // namespace qz
