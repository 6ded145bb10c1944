// Input: bytes from the terminal decoded into keys, the waits for a key,
// and the keys of the too-small notice.
#include "platform/real_machine_parts.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace qz::real {

bool RealMachine::inputWaiting() {
  if (decoder_.hasKey()) return true;
  pollfd p{gSig.in, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

// Reads no more than the key queue can take, so a long paste waits in the
// terminal's buffer instead of losing keys.
void RealMachine::readInput() {
  char in[KeyDecoder::kQueue];
  decoder_.takeCtrlZ = ctrlZStops;
  for (;;) {
    std::size_t want = decoder_.room();
    if (want == 0) break;
    ssize_t n = ::read(gSig.in, in, want);
    if (n > 0) {
      decoder_.feed(in, static_cast<std::size_t>(n));
      lastByteMs_ = NowMs();
      if (static_cast<std::size_t>(n) < want) break;
      pollfd p{gSig.in, POLLIN, 0};
      if (::poll(&p, 1, 0) <= 0) break;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) break;
    // End of input or the terminal hung up: end as a hang-up does.
    if (gSig.inEnding) break;
    EndBySignal(*this, SIGHUP);
  }
  if (decoder_.protocolAnswered && gSig.altActive && !gSig.protocolPushed) {
    WriteLit(kPushProtocol);
    gSig.protocolPushed = 1;
  }
}

// Ctrl-L repaints in every window, Ctrl-Z stops the program in every one.  Keys typed while the notice hides the
// program would act unseen: dropped, but for the notice's Ctrl-Q.  That ends
// the program at once when no work would be lost; over unsaved work the
// notice asks first: Y saves, then quits, N quits without saving, Esc goes back.
void RealMachine::takeKeys() {
  if (decoder_.repaintAsked) {
    // Ctrl-L: forget what the terminal is believed to show and send it all.
    decoder_.repaintAsked = false;
    shownValid_ = false;
    shownCursorVisible_ = -1;
    present();
  }
  if (decoder_.stopAsked) {
    decoder_.stopAsked = false;
    stopByKey();
  }
  if (!tooSmall_) return;
  auto quit = [this] {
    if (quitRequest) quitRequest();
    exitProgram(0);
  };
  while (decoder_.hasKey()) {
    std::uint8_t c = CharOf(decoder_.popKey());
    if (asking_) {
      if (c == 'Y' || c == 'y') {
        if (saveRequest) saveRequest();
        quit();
      }
      if (c == 'N' || c == 'n') quit();
      if (c == 27) {
        asking_ = false;
        drawNotice();
        flush();
      }
      continue;
    }
    if (c != kCtrlQ) continue;
    if (!workUnsaved || !workUnsaved()) quit();
    asking_ = true;
    drawNotice();
    flush();
  }
}

bool RealMachine::waitInput(int ms) {
  long long start = NowMs();
  for (;;) {
    int wait = ms;
    if (ms >= 0) {
      long long left = start + ms - NowMs();
      wait = left > 0 ? static_cast<int>(left) : 0;
    }
    if (decoder_.pending()) {
      long long escLeft = lastByteMs_ + kEscWaitMs - NowMs();
      int e = escLeft > 0 ? static_cast<int>(escLeft) : 0;
      if (wait < 0 || e < wait) wait = e;
    }
    pollfd p[2] = {{gSig.in, POLLIN, 0}, {gSig.wake[0], POLLIN, 0}};
    int r = ::poll(p, gSig.wake[0] >= 0 ? 2 : 1, wait);
    if (r < 0 && errno != EINTR) return false;
    bool signalled = gSig.resized || gSig.resumed || (r > 0 && (p[1].revents & POLLIN));
    if (signalled) present();
    if (r > 0 && (p[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) readInput();
    if (decoder_.pending() && NowMs() - lastByteMs_ >= kEscWaitMs) decoder_.flush();
    takeKeys();
    if (decoder_.hasKey()) return true;
    if (signalled || (ms >= 0 && NowMs() - start >= ms)) return false;
  }
}

bool RealMachine::keyWaiting() {
  if (!decoder_.hasKey()) {
    pollfd p{gSig.in, POLLIN, 0};
    if (pollPace_.due(CoarseNowUs()) && ::poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)))
      readInput();
    if (decoder_.pending() && NowMs() - lastByteMs_ >= kEscWaitMs) decoder_.flush();
    takeKeys();
  }
  return decoder_.hasKey();
}

KeyWord RealMachine::readKey() {
  // Nothing waits for a key once the program ends by a signal: a key would
  // never come from a terminal that has gone.
  if (gSig.inEnding) OnFatal(gSig.ending);
  presentUnlessTyping();
  while (!decoder_.hasKey()) waitInput(-1);
  bellRung_ = false;  // a key begins another event
  KeyWord k = decoder_.popKey();
  if (k == key::Mouse) {
    const KeyDecoder::Report& r = decoder_.lastReport();
    click_ = {r.col, ScreenRowOn(r.row, ShownRows(rows_)), r.button, NowMs()};
  }
  return k;
}

// A wait for a deadline is cut into seconds at most: the timeout of poll()
// stands still while the machine sleeps, the deadline's clock does not.
bool RealMachine::waitKey(int ms, long long untilMs) {
  if (gSig.inEnding) OnFatal(gSig.ending);
  presentUnlessTyping();
  if (keyWaiting()) return true;
  if (untilMs >= 0) {
    long long left = untilMs - BootMs();
    int cut = left <= 0 ? 0 : left < 1000 ? static_cast<int>(left) : 1000;
    if (ms < 0 || cut < ms) ms = cut;
  }
  return waitInput(ms);
}

}  // namespace qz::real
