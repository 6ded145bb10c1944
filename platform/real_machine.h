// The real machine: the Linux terminal the program was started in, the local
// clock, the sound system and the file system.
#pragma once
#include <string_view>

#include "platform/cmdline.h"
#include "platform/machine.h"
#include "platform/settings.h"

namespace qz {

// Created on first use: raw mode, signal handlers, terminal restored on every
// way out.  The program's own screen (the alternate screen) is taken up at the
// first present, so lines written before that stay on the normal screen.
Machine& RealMachineInstance();

// The machine for a program's main(), taken before anything else opens a file:
// a closed standard descriptor is first opened on /dev/null, so that none of
// the program's own files takes its place.  Without a terminal to read and to
// draw on (input or output not a terminal, or one that cannot place the
// cursor) it writes one line on standard error and gives null.
Machine* StartRealMachine(std::string_view program);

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
