/*
 * Describes quizedit's command line and hands it to RunFullScreenProgram, which gets the usage
 * text, an empty Settings object and two functions, StartFileFault and RunQuizedit. RunQuizedit
 * builds the editor's state, loads the start file if one was named and enters the menu loop.
 */
#include "apps/quizedit/shell.h"
#include "platform/cmdline.h"
#include "platform/real_machine.h"
#include "shell/startfile.h"

namespace {

// The setting screen_reader does the same as this option; RunQuizedit passes the resulting value
// on to the toolkit.
constexpr qz::OptionSpec kOptions[] = {
    {"screen-reader", 0, "", "the cursor on what has the focus, for screen readers"},
};

// FILE may be left out: RunQuizedit then skips the loading and opens the menu on the bank it has.
// No usageStatus is set here, so a wrong command line ends with the default status, given as 2 in
// the help.
constexpr qz::ProgramUsage kUsage{
    .program = "quizedit",
    .package = "Quizlantern",
    .version = QZ_VERSION,
    .synopsis = "[OPTION]... [FILE]",
    .help = "Write and edit a bank of multiple-choice questions, set how its test runs,\n"
            "try the test and print it, in a full-screen terminal program.\n"
            "\n"
            "FILE is a question file, loaded at start-up; \".QZL\" is added to a name\n"
            "without an extension.  A FILE that does not exist yet starts a new bank\n"
            "under that name.  A relative FILE is taken from the current folder.\n"
            "\n",
    .helpAfter = "\n"
                 "Exit status: 0 when the program was quit, 1 when it could not run (no\n"
                 "terminal, too little memory, a fatal error), 2 for a wrong command line.\n"
                 "\n"
                 "QUIZLANT.CFG is read from the current folder, else from\n"
                 "~/.config/quizlantern/ ($XDG_CONFIG_HOME), else from the system's\n"
                 "quizlantern/ folder of the install, else from /etc/quizlantern/.\n"
                 "\n"
                 "Settings beyond QUIZLANT.CFG are read from /etc/quizlantern/quizlantern.conf,\n"
                 "then ~/.config/quizlantern/quizlantern.conf, then $QUIZLANTERN_CONF; see\n"
                 "quizlantern.conf(5).  Among them: time_left (the time left of a timed\n"
                 "question on screen; yes), suspend (Ctrl-Z stops the program when a shell\n"
                 "with job control can bring it back, else it sounds a refusal; yes), mouse\n"
                 "(clicks act as the keys they stand for; yes) and screen_reader (as\n"
                 "--screen-reader; no).\n"
                 "\n"
                 "Full documentation: man quizedit\n",
    .maxOperands = 1,
    .options = kOptions};

}  // namespace

int main(int argc, char** argv) {
  // Lives in main for the whole run; RunQuizedit receives it by const reference and copies it into
  // the editor's state.
  qz::Settings settings;
  // RunQuizedit is declared noreturn, so once it is called, control does not come back through
  // this return.
  return qz::RunFullScreenProgram(kUsage, argc, argv, settings, qz::StartFileFault, qz::RunQuizedit);
}
