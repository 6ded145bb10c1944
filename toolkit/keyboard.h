// Key reads of the toolkit.  WaitKey calls the program's idle routine (the
// lock-key indicators, the toolkit's `idle`) while it waits; PollKey never
// waits.
#pragma once
#include "platform/keys.h"
#include "platform/machine.h"

namespace qz {

struct Toolkit;

// Blocks until a key arrives (mouse reports are passed over); the idle routine runs at the start, when the
// key has come, and as often as the lock states must be read while none comes.
// `woken`, when given, runs with `ctx` after every wait that brought no key
// (one a resize ended, say).
KeyWord WaitKey(Toolkit& tk, void (*woken)(void* ctx) = nullptr, void* ctx = nullptr);
// As WaitKey, but a mouse report comes back too, as key::Mouse with `click`.
KeyWord WaitKeyOrClick(Toolkit& tk, MouseClick& click);
// The next key when one is waiting, else 0 (a mouse report gives 0).
KeyWord PollKey();
// As PollKey, but a mouse report comes back as key::Mouse with `click`.
KeyWord PollKeyOrClick(MouseClick& click);
// Two clicks on the same thing within this time are a double click.
inline constexpr long long kDoubleClickMs = 500;
// For polling loops: sleeps until a key may be waiting, the machine's clock
// (clockMs) reaches `untilMs` (-1: none) or the lock states must be read again.
void PollPause(long long untilMs = -1);

}  // namespace qz
