// The PC speaker on Linux: a square-wave tone through the sound system when a
// device opens, the terminal bell otherwise.  A tone takes its time either way.
#pragma once

namespace qz {

// Plays `hz` for `ms` milliseconds and returns when it has sounded; `bell` is
// called instead when no sound device can be opened.
void PlayTone(int hz, int ms, void (*bell)());
void SpeakerOff();

}  // namespace qz
