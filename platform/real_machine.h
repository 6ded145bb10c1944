// The real machine: the Linux terminal the program was started in, the local
// clock, the sound system and the file system.
#pragma once
#include <string_view>

#include "platform/cmdline.h"
#include "platform/machine.h"
#include "platform/settings.h"

namespace qz {

// A full-screen program's main(): the command line first (--help, --version
// and mistakes end the program there, with or without a terminal), then the
// settings into `settings` (their warnings on standard error, before the
// terminal is taken), then the real machine; `run` gets the one operand,
// empty when none was given, and the settings.  `operandFault` says what is
// wrong with a given operand (empty: nothing); a wrong one ends the program
// as a wrong command line does.
int RunFullScreenProgram(const ProgramUsage& usage, int argc, char** argv, Settings& settings,
                         std::string (*operandFault)(std::string_view operand),
                         void (*run)(std::string_view operand, const Settings& settings));

}  // namespace qz
