#include "apps/quiztake/shell.h"
#include "platform/cmdline.h"
#include "platform/real_machine.h"
#include "shell/startfile.h"

namespace {

constexpr qz::OptionSpec kOptions[] = {
    {"screen-reader", 0, "", "show the cursor on what has the focus, for screen readers"},
};

constexpr qz::ProgramUsage kUsage{
    .program = "quiztake",
    .package = "Quizlantern",
    .version = QZ_VERSION,
    .synopsis = "[OPTION]... [FILE]",
    .help = "Take a multiple-choice test from a question file, in a full-screen\n"
            "terminal program, and print the test, its hints, an answer sheet and the\n"
            "results.\n"
            "\n"
            "FILE is a question file, loaded at start-up; \".QZL\" is added to a name\n"
            "without an extension.  A relative FILE is taken from the current folder.\n"
            "\n",
    .helpAfter = "\n"
                 "Exit status: 0 when the program was quit, 1 when it could not run (no\n"
                 "terminal, too little memory, a fatal error), 2 for a wrong command line.\n"
                 "\n"
                 "Settings beyond QUIZLANT.CFG are read from /etc/quizlantern/quizlantern.conf,\n"
                 "then ~/.config/quizlantern/quizlantern.conf, then $QUIZLANTERN_CONF; see\n"
                 "quizlantern.conf(5).\n"
                 "\n"
                 "Full documentation: man quiztake\n",
    .maxOperands = 1,
    .options = kOptions};

}  // namespace

int main(int argc, char** argv) {
  qz::Settings settings;
  return qz::RunFullScreenProgram(kUsage, argc, argv, settings, qz::StartFileFault, qz::RunQuiztake);
}
