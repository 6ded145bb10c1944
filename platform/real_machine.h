// The real machine: the Linux terminal the program was started in, the local
// clock, the sound system and the file system.
#pragma once
#include "platform/machine.h"

namespace qz {

// Created on first use: raw mode, signal handlers, terminal restored on every
// way out.  The program's own screen (the alternate screen) is taken up at the
// first present, so lines written before that stay on the normal screen.
Machine& RealMachineInstance();

}  // namespace qz
