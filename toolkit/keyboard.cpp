#include "toolkit/keyboard.h"

#include <utility>

#include "platform/machine.h"
#include "toolkit/toolkit.h"

namespace qz {

KeyWord WaitKey(Toolkit& tk, void (*woken)(void* ctx), void* ctx) {
  Machine& m = M();
  for (;;) {
    if (tk.idle) tk.idle();
    if (m.keyWaiting()) {
      KeyWord k = m.readKey();
      if (tk.onNextKey) std::exchange(tk.onNextKey, nullptr)(m.screen());
      return k;
    }
    if (!m.waitKey(m.lockPollMs()) && woken) woken(ctx);
  }
}

KeyWord PollKey() {
  Machine& m = M();
  return m.keyWaiting() ? m.readKey() : 0;
}

void PollPause(long long untilMs) { M().waitKey(M().lockPollMs(), untilMs); }

}  // namespace qz
