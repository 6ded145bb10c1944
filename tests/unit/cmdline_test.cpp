// The command-line parser both programs share.
#include "platform/cmdline.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace qz {
namespace {

// Runs ParseCommandLine over short argument lists and checks the outcome it returns: whether the
// program should run, the exit status, the text for each output stream, the options taken and the
// operands. One usage description is the base, and tests that need other options or another status
// change a copy of it. The argument lists hold no program name, because messages take the name
// from the description. TerminalSafe, which escapes bytes that could act on a terminal, is checked
// on its own.
constexpr OptionSpec kOptions[] = {{"to", 't', "FORMAT", "the format to write"}, {"quiet", 'q', {}, "say less"}};
// The limit of one operand is what makes "a", "b" fail on 'b'. The option table is printed between
// help and helpAfter, so the blank lines around it come from these two strings.
constexpr ProgramUsage kUsage{.program = "prog", .package = "Pkg", .version = "2.3",
                              .synopsis = "[OPTION]... [FILE]", .help = "Help text.\n\n", .helpAfter = "\nAfter.\n",
                              .maxOperands = 1, .options = kOptions};

CommandLine Parse(std::vector<const char*> args) { return ParseCommandLine(kUsage, args); }

// "f" must stay the only operand whether it stands after the option or before it. An empty value
// counts as given: "--to=" is accepted, while a bare "--to" with nothing after it is a mistake.
TEST(CommandLine, OptionValuesInEveryForm) {
  struct Case {
    std::vector<const char*> args;
    std::string value;
  } cases[] = {
      {{"--to=gift", "f"}, "gift"}, {{"--to", "gift", "f"}, "gift"}, {{"-tgift", "f"}, "gift"},
      {{"-t", "gift", "f"}, "gift"}, {{"f", "--to="}, ""},
  };
  for (const Case& c : cases) {
    CommandLine r = Parse(c.args);
    ASSERT_TRUE(r.run) << c.args[0] << r.err;
    ASSERT_EQ(r.options.size(), 1u) << c.args[0];
    EXPECT_EQ(r.options[0].longName, "to");
    EXPECT_EQ(r.options[0].value, c.value) << c.args[0];
    EXPECT_EQ(r.operands, std::vector<std::string>{"f"}) << c.args[0];
  }
}

TEST(CommandLine, OperandsAfterDoubleDashAndTheLoneDash) {
  CommandLine r = Parse({"--", "--help"});
  ASSERT_TRUE(r.run);
  EXPECT_EQ(r.operands, std::vector<std::string>{"--help"});
  r = Parse({"-q", "-"});
  ASSERT_TRUE(r.run);
  EXPECT_EQ(r.operands, std::vector<std::string>{"-"});
  ASSERT_EQ(r.options.size(), 1u);
  EXPECT_EQ(r.options[0].longName, "quiet");
}

TEST(CommandLine, HelpAndVersionWinOverOperands) {
  // Two operands are one too many, yet the version is still printed with status 0 and no error.
  // The extra operand therefore can't be reported until the later arguments have been looked at.
  CommandLine r = Parse({"a", "b", "--version"});
  EXPECT_FALSE(r.run);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "prog (Pkg) 2.3\n");
  EXPECT_EQ(r.err, "");
  r = Parse({"--help", "--version"});
  // Descriptions line up two spaces after the longest form, "--to=FORMAT". The last two options
  // are not in the table given to the parser; it adds them itself.
  EXPECT_EQ(r.out,
            "Usage: prog [OPTION]... [FILE]\n"
            "Help text.\n"
            "\n"
            "  -t, --to=FORMAT  the format to write\n"
            "  -q, --quiet      say less\n"
            "      --help       display this help and exit\n"
            "      --version    output version information and exit\n"
            "\n"
            "After.\n");
}

// In "-qx" the valid 'q' doesn't save the group: one bad letter refuses the whole command line.
// Control bytes in an operand reach the message only in escaped form.
TEST(CommandLine, MistakesGiveTheUsageOnStandardError) {
  struct Case {
    std::vector<const char*> args;
    const char* why;
  } cases[] = {
      {{"--bogus"}, "prog: unrecognized option '--bogus'\n"},
      {{"-x"}, "prog: invalid option -- 'x'\n"},
      {{"-qx"}, "prog: invalid option -- 'x'\n"},
      {{"--to"}, "prog: option '--to' requires an argument\n"},
      {{"--quiet=1"}, "prog: option '--quiet' doesn't allow an argument\n"},
      {{"--help=1"}, "prog: option '--help' doesn't allow an argument\n"},
      {{"a", "b"}, "prog: extra operand 'b'\n"},
      {{"a", "\x1b]0;x\x07"}, "prog: extra operand '\\x1B]0;x\\x07'\n"},
  };
  for (const Case& c : cases) {
    CommandLine r = Parse(c.args);
    EXPECT_FALSE(r.run) << c.why;
    EXPECT_EQ(r.status, 2) << c.why;
    EXPECT_EQ(r.out, "") << c.why;
    EXPECT_EQ(r.err, std::string(c.why) + "Usage: prog [OPTION]... [FILE]\nTry 'prog --help' for more information.\n");
  }
  // A program whose status 2 means something else names its own.
  ProgramUsage own = kUsage;
  own.usageStatus = 1;
  EXPECT_EQ(ParseCommandLine(own, std::vector<const char*>{"--bogus"}).status, 1);
}

TEST(CommandLine, TerminalSafeTextEscapesControlsAndBytesThatAreNoUtf8) {
  // The string with a NUL gives its length, since construction from a plain literal would stop at
  // the NUL. The CSI literal is split before "2J" because a hex escape would otherwise take in the
  // 2.
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain name.gift", "plain name.gift"},
      {"caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80"},
      {"\x1b]0;title\x07", "\\x1B]0;title\\x07"},
      {"a\tb\nc\rd", "a\\x09b\\x0Ac\\x0Dd"},
      {std::string("nul\0x", 5), "nul\\x00x"},
      {"del\x7F", "del\\x7F"},
      {"csi \xC2\x9B" "2J", "csi \\xC2\\x9B2J"},   // U+009B, the 8-bit CSI
      {"\xC2\xA0", "\xC2\xA0"},                  // U+00A0 is no control
      {"latin1 \xE9t\xE9", "latin1 \\xE9t\\xE9"},
      {"cut \xE2\x80", "cut \\xE2\\x80"},
      {"overlong \xC0\xAF", "overlong \\xC0\\xAF"},
  };
  for (const Case& c : cases) EXPECT_EQ(TerminalSafe(c.in), c.out) << c.out;
}

// The built-in options count as candidates too: "--ver" could be "--version" or "--verbose", while
// "--vers" and "--verb" each leave one.
TEST(CommandLine, LongOptionsMayBeShortenedToABeginningOnlyOneHas) {
  constexpr OptionSpec options[] = {{"verbose", 0, {}, ""}, {"to", 0, "FORMAT", ""}, {"top", 0, {}, ""}};
  ProgramUsage usage = kUsage;
  usage.options = options;
  struct Case {
    std::vector<const char*> args;
    const char* option;  // the option taken, else what is written
    const char* out;
    const char* why;
  } cases[] = {
      {{"--verb"}, "verbose", "", ""},
      {{"--to=x"}, "to", "", ""},  // a whole name wins over the longer one it begins
      {{"--vers"}, nullptr, "prog (Pkg) 2.3\n", ""},
      {{"--he"}, nullptr, "Usage: prog [OPTION]... [FILE]\n", ""},
      {{"--ver"}, nullptr, "", "prog: option '--ver' is ambiguous; possibilities: '--version' '--verbose'\n"},
      {{"--t=x"}, nullptr, "", "prog: option '--t' is ambiguous; possibilities: '--to' '--top'\n"},
      {{"--verb=1"}, nullptr, "", "prog: option '--verbose' doesn't allow an argument\n"},
      {{"--tox"}, nullptr, "", "prog: unrecognized option '--tox'\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    CommandLine r = ParseCommandLine(usage, c.args);
    if (c.option) {
      ASSERT_TRUE(r.run) << r.err;
      ASSERT_EQ(r.options.size(), 1u);
      EXPECT_EQ(r.options[0].longName, c.option);
      EXPECT_EQ(options[r.options[0].index].longName, c.option);  // the entry it came from
      continue;
    }
    EXPECT_FALSE(r.run);
    // Only the beginning is compared, because the help text goes on after its usage line.
    EXPECT_EQ(r.out.substr(0, std::string_view(c.out).size()), c.out);
    // Cuts out the first line with its newline. If there were no newline, npos + 1 wraps to 0 and
    // the empty result fails the comparison.
    if (*c.why) EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), c.why);
    else EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, *c.why ? 2 : 0);
  }
}

}  // namespace
}  // namespace qz
