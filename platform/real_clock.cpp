// The clock: the clock of deadlines, the local time of day and date, and
// pauses.  The monotonic clock of waits is inline in real_machine_parts.h.
#include "platform/real_machine_parts.h"

#include <poll.h>

#include <ctime>

namespace qz::real {

long long BootMs() {
  timespec t{};
  ::clock_gettime(CLOCK_BOOTTIME, &t);
  return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

TimeOfDay RealMachine::timeOfDay() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  tm t{};
  ::localtime_r(&ts.tv_sec, &t);
  return {t.tm_hour, t.tm_min, t.tm_sec, static_cast<int>(ts.tv_nsec / 10000000)};
}

Date RealMachine::today() {
  time_t now = ::time(nullptr);
  tm t{};
  ::localtime_r(&now, &t);
  return {t.tm_mday, t.tm_mon + 1, t.tm_year + 1900};
}

void RealMachine::pause(int ms) {
  present();
  long long end = NowMs() + ms;
  for (;;) {
    long long left = end - NowMs();
    if (left <= 0) return;
    pollfd p{gSig.wake[0], POLLIN, 0};
    int r = ::poll(&p, gSig.wake[0] >= 0 ? 1 : 0, static_cast<int>(left));
    if (r > 0 || gSig.resized || gSig.resumed) present();
  }
}

}  // namespace qz::real
