/*
 * Two kinds of key read share this code. The blocking ones loop in Wait, which runs the idle
 * routine, takes a waiting key or sleeps until something may have come; the polling ones look once
 * and give 0 when nothing waits. The first key let through also takes down a pending notice.
 */
#include "toolkit/keyboard.h"

#include <utility>

#include "platform/machine.h"
#include "toolkit/toolkit.h"

namespace qz {

void TakeAwayNotice(const RowNotice& n, Screen& s) {
  // All cells are compared before one is restored, so a notice partly drawn over stays untouched.
  for (int c = 1; c <= n.width; ++c)
    if (!(s.at(c, n.row) == n.shown[c - 1])) return;
  for (int c = 1; c <= n.width; ++c) s.at(c, n.row) = n.saved[c - 1];
}

namespace {

KeyWord Wait(Toolkit& tk, void (*woken)(void* ctx), void* ctx, bool clicks) {
  Machine& m = M();
  for (;;) {
    if (tk.idle) tk.idle();
    if (m.keyWaiting()) {
      KeyWord k = m.readKey();
      if (k == key::Mouse && !clicks) continue;
      if (tk.nextKeyNotice.active) {
        // Only the flag is cleared; RunMenu still needs the notice's cells afterwards.
        tk.nextKeyNotice.active = false;
        TakeAwayNotice(tk.nextKeyNotice, m.screen());
      }
      return k;
    }
    if (!m.waitKey(m.lockPollMs()) && woken) woken(ctx);
  }
}

}  // namespace

KeyWord WaitKey(Toolkit& tk, void (*woken)(void* ctx), void* ctx) { return Wait(tk, woken, ctx, false); }

KeyWord WaitKeyOrClick(Toolkit& tk, MouseClick& click) {
  KeyWord k = Wait(tk, nullptr, nullptr, true);
  if (k == key::Mouse) click = M().lastClick();
  return k;
}

KeyWord PollKey() {
  Machine& m = M();
  KeyWord k = m.keyWaiting() ? m.readKey() : 0;
  return k == key::Mouse ? 0 : k;
}

KeyWord PollKeyOrClick(MouseClick& click) {
  Machine& m = M();
  KeyWord k = m.keyWaiting() ? m.readKey() : 0;
  if (k == key::Mouse) click = m.lastClick();
  return k;
}

void PollPause(long long untilMs) { M().waitKey(M().lockPollMs(), untilMs); }

}  // namespace qz
