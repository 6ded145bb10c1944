/*
 * Declares the command line of quiztake and starts the program. main hands the usage table to
 * RunFullScreenProgram together with two functions, StartFileFault and RunQuiztake; the latter
 * receives the start file and the settings and runs the menu loop. Nothing of the test itself is
 * done here.
 */
#include "apps/quiztake/shell.h"
#include "platform/cmdline.h"
#include "platform/real_machine.h"
#include "shell/startfile.h"

namespace {

// An empty value name marks a plain switch, so screen-reader takes no argument while the other two
// do. The student's name ends up in StudentOf, where it replaces the full name of the user
// database.
constexpr qz::OptionSpec kOptions[] = {
    {"screen-reader", 0, "", "the cursor on what has the focus, for screen readers"},
    {"student", 0, "NAME", "the student's name kept with each attempt"},
    {"results", 0, "LOCATION", "the results store: SQLite file or postgresql:// URI"},
};

// FILE is the only operand, and RunQuiztake skips the loading when it is empty. Unlike
// quizresults, this table leaves usageStatus at its default, while the help text promises 2 for a
// wrong command line, so the two have to be kept in step.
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
                 "QUIZLANT.CFG is read from the current folder, else from\n"
                 "~/.config/quizlantern/ ($XDG_CONFIG_HOME), else from the system's\n"
                 "quizlantern/ folder of the install, else from /etc/quizlantern/.\n"
                 "\n"
                 "Every run that reaches its first question is kept as an attempt, with the\n"
                 "login and name, in the results store: --results, else QUIZLANTERN_RESULTS,\n"
                 "else the setting 'results', else ~/.local/share/quizlantern/results.sqlite.\n"
                 "One that cannot be stored waits in ~/.local/state/quizlantern/pending.\n"
                 "The setting 'ask_name = yes' asks for the name before the first question.\n"
                 "See quizresults(1).\n"
                 "\n"
                 "Settings beyond QUIZLANT.CFG are read from /etc/quizlantern/quizlantern.conf,\n"
                 "then ~/.config/quizlantern/quizlantern.conf, then $QUIZLANTERN_CONF; see\n"
                 "quizlantern.conf(5).  Among them: time_left (the time left of a timed\n"
                 "question on screen; yes), suspend (Ctrl-Z stops the program when a shell\n"
                 "with job control can bring it back, else it sounds a refusal; yes), mouse\n"
                 "(clicks act as the keys they stand for; yes) and screen_reader (as\n"
                 "--screen-reader; no).\n"
                 "\n"
                 "Full documentation: man quiztake\n",
    .maxOperands = 1,
    .options = kOptions};

}  // namespace

// settings lives in main and so outlasts the call; RunQuiztake copies it into its own state before
// the screen comes up.
int main(int argc, char** argv) {
  qz::Settings settings;
  return qz::RunFullScreenProgram(kUsage, argc, argv, settings, qz::StartFileFault, qz::RunQuiztake);
}
