// Key reads of the toolkit.  WaitKey calls the program's idle routine (the
// lock-key indicators) while it waits; PollKey never waits.
#pragma once
#include "platform/keys.h"

namespace qz {

using IdleRoutine = void (*)();
void SetIdleRoutine(IdleRoutine r);
IdleRoutine CurrentIdleRoutine();

// Blocks until a key arrives; the idle routine runs at the start and whenever
// the wait goes on for a while, so the lock indicators stay current.
KeyWord WaitKey();
// The next key when one is waiting, else 0.
KeyWord PollKey();
// For polling loops: sleep until a key may be waiting, at most 10 ms.
void PollPause();

}  // namespace qz
