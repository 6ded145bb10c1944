// The lock states: by ioctl on a Linux console, else as the terminal
// reports them with keys.
#include "platform/real_machine_parts.h"

#include <linux/kd.h>
#include <sys/ioctl.h>

namespace qz::real {

bool LockFlagsReadable(int fd) {
  char flags = 0;
  return ::ioctl(fd, KDGKBLED, &flags) == 0;
}

LockStates RealMachine::locks() {
  LockStates l;
  if (console_) {
    char flags = 0;
    if (::ioctl(gSig.in, KDGKBLED, &flags) == 0) {
      l.caps = (flags & K_CAPSLOCK) != 0;
      l.num = (flags & K_NUMLOCK) != 0;
      l.scroll = (flags & K_SCROLLLOCK) != 0;
    }
  } else if (decoder_.locksKnown) {
    l.caps = decoder_.capsLock;
    l.num = decoder_.numLock;
  }
  return l;
}

}  // namespace qz::real
