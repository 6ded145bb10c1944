// The PC speaker on Linux: a square-wave tone through the sound system when a
// device opens, the terminal bell otherwise.  A tone takes its time either way.
#pragma once

namespace qz {

// Plays `hz` for `ms` milliseconds and returns when it has sounded; `bell` is
// called instead when no sound device can be opened.  False when no device
// played it (the time is taken all the same).
bool PlayTone(int hz, int ms, void (*bell)());

// A tone started without waiting for it: false when no device plays it.  The
// samples are handed over at once (the device holds up to 100 ms of them);
// EndTone then lets it play out or, with `cut`, stops it where it is.
bool StartTone(int hz, int ms);
void EndTone(bool cut);

// The device closed and the sound library's configuration dropped, so the
// next tone opens afresh (and reads the configuration again).
void SpeakerOff();

}  // namespace qz
