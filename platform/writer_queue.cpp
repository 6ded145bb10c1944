#include "platform/writer_queue.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <string>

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

enum class Wait { Got, TimedOut, Failed };

// A blocking flock, ended by a one-shot timer whose signal (caught by a
// handler that does nothing, without SA_RESTART) interrupts the wait.
Wait LockBefore(int fd, int ms) {
  struct sigaction quiet{}, old{};
  quiet.sa_handler = Ignore;
  sigemptyset(&quiet.sa_mask);
  if (sigaction(TimerSignal(), &quiet, &old) != 0) return Wait::Failed;
  sigset_t timerOnly, oldMask;
  sigemptyset(&timerOnly);
  sigaddset(&timerOnly, TimerSignal());
  pthread_sigmask(SIG_UNBLOCK, &timerOnly, &oldMask);
  sigevent ev{};
  ev.sigev_notify = SIGEV_THREAD_ID;
  ev.sigev_signo = TimerSignal();
  ev._sigev_un._tid = gettid();
  timer_t timer{};
  Wait got = Wait::Failed;
  if (timer_create(CLOCK_MONOTONIC, &ev, &timer) == 0) {
    long long deadline = NowNs() + ms * 1000000LL;
    itimerspec when{};
    when.it_value.tv_sec = ms / 1000;
    when.it_value.tv_nsec = (ms % 1000) * 1000000L;
    if (timer_settime(timer, 0, &when, nullptr) == 0) {
      // Other signals interrupt the wait too; it goes on until the deadline.
      for (;;) {
        if (flock(fd, LOCK_EX) == 0) {
          got = Wait::Got;
          break;
        }
        if (errno != EINTR) break;
        if (NowNs() >= deadline) {
          got = Wait::TimedOut;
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

}  // namespace

WriterQueue::~WriterQueue() {
  if (fd_ >= 0) ::close(fd_);
}

bool WriterQueue::open(std::string_view folder) {
  std::string path(folder.empty() ? "." : folder);
  fd_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return fd_ >= 0;
}

bool WriterQueue::take(int ms) {
  if (fd_ < 0 || held_) return true;
  if (flock(fd_, LOCK_EX | LOCK_NB) == 0) return held_ = true;
  Wait w = errno != EWOULDBLOCK ? Wait::Failed : ms <= 0 ? Wait::TimedOut : LockBefore(fd_, ms);
  if (w == Wait::Failed) {
    ::close(fd_);
    fd_ = -1;
  }
  held_ = w == Wait::Got;
  return w != Wait::TimedOut;
}

void WriterQueue::give() {
  if (!held_) return;
  flock(fd_, LOCK_UN);
  held_ = false;
}

}  // namespace qz
