// The clock: the local time of day and date, the wait for a time of day,
// and pauses.  The monotonic clock is inline in real_machine_parts.h.
#include "platform/real_machine_parts.h"

#include <poll.h>

#include <ctime>

namespace qz::real {

int MsUntil(TimeOfDay t) {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  tm now{};
  ::localtime_r(&ts.tv_sec, &now);
  constexpr long long kDay = 24LL * 3600;
  long long at = (t.hour * 60LL + t.minute) * 60 + t.second;
  long long sec = (now.tm_hour * 60LL + now.tm_min) * 60 + now.tm_sec;
  long long ahead = ((at - sec) % kDay + kDay) % kDay;
  if (ahead == 0 || ahead >= kDay - 3600) return 0;
  return static_cast<int>(ahead * 1000 - ts.tv_nsec / 1000000);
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
