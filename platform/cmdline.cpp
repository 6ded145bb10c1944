/*
 * Reads a program's arguments into a CommandLine and, when the program is not to run, writes the
 * texts and exits. Parsing itself neither writes nor exits: it goes through the words from left to
 * right, stops at the first wrong option and sets `run` only when the whole line is accepted.
 * TakeCommandLine and ExitWithUsage act on that result through Finish, which does not return.
 * Words quoted in error messages pass through TerminalSafe first.
 */
#include "platform/cmdline.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/cp437.h"

namespace qz {

namespace {

// These two are recognised by address and lie outside the program's own options, so they have no
// index there.
constexpr OptionSpec kHelp{"help", 0, {}, "display this help and exit"};
constexpr OptionSpec kVersion{"version", 0, {}, "output version information and exit"};

// "  -t, --to=FORMAT" or "      --help"
std::string OptionLead(const OptionSpec& o) {
  std::string lead = o.shortName ? std::string("  -").append(1, o.shortName).append(", --") : std::string("      --");
  lead.append(o.longName);
  if (!o.valueName.empty()) lead.append("=").append(o.valueName);
  return lead;
}

std::string HelpText(const ProgramUsage& u) {
  std::string out = std::string("Usage: ").append(u.program).append(" ").append(u.synopsis).append("\n");
  out.append(u.help);
  std::vector<const OptionSpec*> all;
  for (const OptionSpec& o : u.options) all.push_back(&o);
  all.push_back(&kHelp);
  all.push_back(&kVersion);
  std::size_t width = 0;
  for (const OptionSpec* o : all) width = std::max(width, OptionLead(*o).size());
  for (const OptionSpec* o : all) {
    std::string lead = OptionLead(*o);
    // The text starts two columns after the widest lead: with a widest of 20, a lead of 12 gets 10
    // blanks.
    out.append(lead).append(width + 2 - lead.size(), ' ').append(o->text).append("\n");
  }
  out.append(u.helpAfter);
  return out;
}

// Replaces whatever `err` held. The reason may quote the user's own words, so it is escaped before
// the newline is added.
void Fail(CommandLine& c, const ProgramUsage& u, std::string_view why) {
  c.run = false;
  c.status = u.usageStatus;
  c.err.assign(u.program).append(": ").append(TerminalSafe(why)).append("\n");
  c.err.append("Usage: ").append(u.program).append(" ").append(u.synopsis).append("\n");
  c.err.append("Try '").append(u.program).append(" --help' for more information.\n");
}

// The option `name` stands for: its own, or the one option it begins.  Null
// when none is; when several are, `ambiguous` lists them.
const OptionSpec* FindLong(const ProgramUsage& u, std::string_view name, std::string& ambiguous) {
  std::vector<const OptionSpec*> all{&kHelp, &kVersion};
  for (const OptionSpec& o : u.options) all.push_back(&o);
  const OptionSpec* found = nullptr;
  std::string possible;
  for (const OptionSpec* o : all) {
    if (o->longName == name) return o;
    // An empty name, as in "--=x", begins every option, so it is passed over and ends as
    // unrecognized.
    if (name.empty() || !o->longName.starts_with(name)) continue;
    possible.append(" '--").append(o->longName).append("'");
    // Filled from the second match on, so a single match leaves it empty. If a program has
    // "verbose", "--ver" lists '--version' and '--verbose'.
    if (found) ambiguous = possible;
    found = o;
  }
  return ambiguous.empty() ? found : nullptr;
}

const OptionSpec* FindShort(const ProgramUsage& u, char c) {
  for (const OptionSpec& o : u.options)
    if (o.shortName != 0 && o.shortName == c) return &o;
  return nullptr;
}

}  // namespace

CommandLine ParseCommandLine(const ProgramUsage& u, std::span<const char* const> args) {
  CommandLine c;
  bool optionsEnded = false;
  bool help = false, version = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view a = args[i];
    if (optionsEnded || a.size() < 2 || a[0] != '-') {  // "-" alone is an operand
      c.operands.emplace_back(a);
      continue;
    }
    if (a == "--") {
      optionsEnded = true;
      continue;
    }
    // The index is a pointer difference and holds only for entries of u.options, so help and
    // version must be sorted out first. The stored name is a view into the option table, while the
    // value is a copy.
    auto take = [&](const OptionSpec* spec, std::string value) {
      if (spec == &kHelp) help = true;
      else if (spec == &kVersion) version = true;
      else c.options.push_back({spec->longName, std::move(value), static_cast<std::size_t>(spec - u.options.data())});
    };
    auto missing = [&](const OptionSpec* spec) {
      Fail(c, u, std::string("option '--").append(spec->longName).append("' requires an argument"));
      return c;
    };
    if (a.starts_with("--")) {
      std::string_view name = a.substr(2);
      std::size_t eq = name.find('=');
      std::string_view value;
      if (eq != std::string_view::npos) {
        value = name.substr(eq + 1);
        name = name.substr(0, eq);
      }
      std::string ambiguous;
      const OptionSpec* spec = FindLong(u, name, ambiguous);
      if (!ambiguous.empty()) {
        Fail(c, u, std::string("option '--").append(name).append("' is ambiguous; possibilities:").append(ambiguous));
        return c;
      }
      if (!spec) {
        Fail(c, u, std::string("unrecognized option '--").append(name).append("'"));
        return c;
      }
      bool takesValue = !spec->valueName.empty();
      // Whether '=' was there decides, not whether text follows it: "--help=" is refused, while an
      // option that takes a value accepts "--name=" as an empty one.
      if (eq != std::string_view::npos && !takesValue) {
        Fail(c, u, std::string("option '--").append(spec->longName).append("' doesn't allow an argument"));
        return c;
      }
      if (takesValue && eq == std::string_view::npos) {
        if (i + 1 >= args.size()) return missing(spec);
        // The next word is taken as it stands, even "--" or one that starts with a dash, and is
        // not parsed again.
        value = args[++i];
      }
      take(spec, std::string(value));
      continue;
    }
    // Short options, several in one word; a value takes the rest of it.
    for (std::size_t j = 1; j < a.size(); ++j) {
      const OptionSpec* spec = FindShort(u, a[j]);
      if (!spec) {
        Fail(c, u, std::string("invalid option -- '").append(1, a[j]).append("'"));
        return c;
      }
      if (spec->valueName.empty()) {
        take(spec, {});
        continue;
      }
      // If v takes no value and t does, "-vtpdf" gives t the value "pdf", and "-vt pdf" the same
      // from the next word. An '=' here is part of the value.
      std::string_view value = a.substr(j + 1);
      if (value.empty()) {
        if (i + 1 >= args.size()) return missing(spec);
        value = args[++i];
      }
      take(spec, std::string(value));
      break;
    }
  }

  // --help and --version win over everything else, as in the GNU tools.
  if (help) {
    // Options have all been accepted by now but operands not yet counted, so surplus operands do
    // not stop the help. The status stays 0.
    c.out = HelpText(u);
    return c;
  }
  if (version) {
    c.out.assign(u.program).append(" (").append(u.package).append(") ").append(u.version).append("\n");
    return c;
  }
  if (static_cast<int>(c.operands.size()) > u.maxOperands) {
    Fail(c, u, std::string("extra operand '").append(c.operands[static_cast<std::size_t>(u.maxOperands)]).append("'"));
    c.operands.clear();
    return c;
  }
  c.run = true;
  return c;
}

bool WriteText(int fd, std::string_view s) {
  std::size_t done = 0;
  while (done < s.size()) {
    ssize_t n = ::write(fd, s.data() + done, s.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes counts as failure too, since the loop would otherwise make no progress
    // and never end.
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::string TerminalSafe(std::string_view s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  auto escape = [&](std::string_view bytes) {
    for (char c : bytes) {
      // Unsigned, because a negative char shifted right would give an index before the start of
      // kHex.
      auto b = static_cast<unsigned char>(c);
      out.append("\\x").append(1, kHex[b >> 4]).append(1, kHex[b & 15]);
    }
  };
  for (std::size_t i = 0; i < s.size();) {
    char32_t u = 0;
    std::size_t n = DecodeUtf8(s, i, u);
    if (n == 0) {
      // Only one byte is escaped before decoding resumes at the next, so a good character right
      // after a bad byte is kept.
      escape(s.substr(i, 1));
      ++i;
      continue;
    }
    if (u < 0x20 || (u >= 0x7F && u < 0xA0)) escape(s.substr(i, n));
    else out.append(s.substr(i, n));
    i += n;
  }
  return out;
}

// The newline is added after the escaping, which would turn it into "\x0A".
bool WriteMessageLine(std::string_view line) { return WriteText(STDERR_FILENO, TerminalSafe(line) + "\n"); }

namespace {

// Writes the texts and ends with the status.
[[noreturn]] void Finish(const CommandLine& c) {
  bool written = WriteText(STDOUT_FILENO, c.out);
  WriteText(STDERR_FILENO, c.err);
  // Output that could not be written (a full disk, a closed pipe) is a failure.
  std::exit(c.status == 0 && !written ? 1 : c.status);
}

}  // namespace

CommandLine TakeCommandLine(const ProgramUsage& usage, int argc, char** argv) {
  std::span<const char* const> args;
  // With argc 0 the span stays empty; argc - 1 would become a huge size.
  if (argc > 1) args = {argv + 1, static_cast<std::size_t>(argc - 1)};
  CommandLine c = ParseCommandLine(usage, args);
  if (c.run) return c;
  Finish(c);
}

void ExitWithUsage(const ProgramUsage& usage, std::string_view why) {
  CommandLine c;
  Fail(c, usage, why);
  Finish(c);
}

}  // namespace qz
