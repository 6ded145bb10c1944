#include "platform/flock_wait.h"

#include <signal.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace qz {

namespace {

// The signal of the timer that ends a wait: one the programs never use.
int TimerSignal() { return SIGRTMIN + 4; }

void Ignore(int) {}

long long NowNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000000000LL + t.tv_nsec;
}

}  // namespace

// A blocking flock, ended by a one-shot timer whose signal (caught by a
// handler that does nothing, without SA_RESTART) interrupts the wait.
FlockWait LockWithin(int fd, int ms) {
  struct sigaction quiet{}, old{};
  quiet.sa_handler = Ignore;
  sigemptyset(&quiet.sa_mask);
  if (sigaction(TimerSignal(), &quiet, &old) != 0) return FlockWait::Failed;
  sigset_t timerOnly, oldMask;
  sigemptyset(&timerOnly);
  sigaddset(&timerOnly, TimerSignal());
  pthread_sigmask(SIG_UNBLOCK, &timerOnly, &oldMask);
  sigevent ev{};
  ev.sigev_notify = SIGEV_THREAD_ID;
  ev.sigev_signo = TimerSignal();
  ev._sigev_un._tid = gettid();
  timer_t timer{};
  FlockWait got = FlockWait::Failed;
  if (timer_create(CLOCK_MONOTONIC, &ev, &timer) == 0) {
    long long deadline = NowNs() + ms * 1000000LL;
    itimerspec when{};
    when.it_value.tv_sec = ms / 1000;
    when.it_value.tv_nsec = (ms % 1000) * 1000000L;
    if (timer_settime(timer, 0, &when, nullptr) == 0) {
      // Other signals interrupt the wait too; it goes on until the deadline.
      for (;;) {
        if (flock(fd, LOCK_EX) == 0) {
          got = FlockWait::Got;
          break;
        }
        if (errno != EINTR) break;
        if (NowNs() >= deadline) {
          got = FlockWait::TimedOut;
          break;
        }
      }
    }
    // Deleted before the handler goes: a signal it raises still finds ours.
    timer_delete(timer);
  }
  pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
  sigaction(TimerSignal(), &old, nullptr);
  return got;
}

}  // namespace qz
