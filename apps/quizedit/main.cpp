#include "apps/quizedit/shell.h"
#include "platform/cmdline.h"
#include "platform/machine.h"
#include "platform/real_machine.h"

namespace {

constexpr std::string_view kHelp =
    "Write and edit a bank of multiple-choice questions, set how its test runs,\n"
    "try the test and print it, in a full-screen terminal program.\n"
    "\n"
    "FILE is a question file, loaded at start-up; \".QZL\" is added to a name\n"
    "without an extension.  A FILE that does not exist yet starts a new bank\n"
    "under that name.  A relative FILE is taken from the current folder.\n"
    "\n"
    "      --help     display this help and exit\n"
    "      --version  output version information and exit\n"
    "\n"
    "Exit status: 0 when the program was quit, 1 when it could not run (no\n"
    "terminal, too little memory, a fatal error), 2 for a wrong command line.\n"
    "\n"
    "Full documentation: man quizedit\n";

constexpr qz::ProgramUsage kUsage{
    .program = "quizedit", .package = "Quizlantern", .version = QZ_VERSION,
    .synopsis = "[OPTION]... [FILE]", .help = kHelp, .maxOperands = 1, .options = {}};

}  // namespace

int main(int argc, char** argv) {
  qz::CommandLine line = qz::TakeCommandLine(kUsage, argc, argv);
  qz::Machine* m = qz::StartRealMachine("quizedit");
  if (!m) return 1;
  qz::SetMachine(m);
  qz::RunQuizedit(line.operands.empty() ? std::string_view() : line.operands.front());
}
