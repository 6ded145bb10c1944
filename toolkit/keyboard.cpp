#include "toolkit/keyboard.h"

#include "platform/machine.h"

namespace qz {

namespace {
IdleRoutine gIdle = nullptr;
}

void SetIdleRoutine(IdleRoutine r) { gIdle = r; }
IdleRoutine CurrentIdleRoutine() { return gIdle; }

KeyWord WaitKey(void (*woken)(void* ctx), void* ctx) {
  Machine& m = M();
  for (;;) {
    if (gIdle) gIdle();
    if (m.keyWaiting()) return m.readKey();
    if (!m.waitKey(m.lockPollMs()) && woken) woken(ctx);
  }
}

KeyWord PollKey() {
  Machine& m = M();
  return m.keyWaiting() ? m.readKey() : 0;
}

void PollPause(long long untilMs) { M().waitKey(M().lockPollMs(), untilMs); }

}  // namespace qz
