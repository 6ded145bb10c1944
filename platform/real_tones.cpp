// Tones through the sound system, the terminal bell without one.
#include "platform/real_machine_parts.h"

#include "platform/speaker.h"

namespace qz::real {

void RealMachine::tone(int hz, int ms) {
  present();
  // A rest (`hz` or `ms` of 0) never rings the bell.
  if (!PlayTone(hz, ms, nullptr) && hz > 0 && ms > 0 && !bellRung_) {
    WriteLit("\a");
    bellRung_ = true;
  }
}

bool RealMachine::click(int hz, int ms, int pauseMs) {
  present();
  // Both waits count from here, so time spent starting the sound is part of `ms`; a key cuts the
  // tone and skips the pause.
  long long start = NowMs();
  bool sounding = StartTone(hz, ms);
  bool key = decoder_.hasKey();
  for (long long left; !key && (left = start + ms - NowMs()) > 0;) key = waitInput(static_cast<int>(left));
  if (sounding) EndTone(key);
  for (long long left; !key && (left = start + ms + pauseMs - NowMs()) > 0;) key = waitInput(static_cast<int>(left));
  return key;
}

}  // namespace qz::real
