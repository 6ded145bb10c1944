// Signals: the handlers, the way out by a signal, the terminal put back
// on every way out, and the terminal's raw mode.
#include "platform/real_machine_parts.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>

#include "platform/real_terminal.h"
#include "platform/text.h"

namespace qz::real {

SignalShared gSig;

namespace {

// The signals that end the program by default and that a user or the system
// sends to end it: each ends it as SIGTERM does, unsaved work kept.
constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPWR, SIGXCPU};

void Wake() {
  if (gSig.wake[1] >= 0) {
    char c = 1;
    ssize_t r = ::write(gSig.wake[1], &c, 1);
    (void)r;
  }
}

void OnResize(int) {
  gSig.resized = 1;
  Wake();
}

// A hang-up, SIGTERM or the like while the program keeps work of its own: the program
// hears of it at its next wait.  Later ones change nothing: a closed terminal
// window brings several, and the first decides how the program ends.
void OnEnding(int sig) {
  if (!gSig.hookSet) OnFatal(sig);
  if (!gSig.ending) gSig.ending = sig;
  Wake();
}

// Output of the ending through a description of its own that never blocks
// (the flag is not set on the one the shell shares); none when the terminal
// has gone.
void OutputThatNeverBlocks() {
  char name[32] = "/proc/self/fd/";
  auto n = NumText(gSig.out);
  std::memcpy(name + 14, n.buf, n.size());
  name[14 + n.size()] = 0;
  int fd = ::open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0 && !::isatty(fd)) {
    ::close(fd);
    fd = -1;
  }
  gSig.out = fd;
}

// A stop (kill -TSTP) gives the terminal back first; after SIGCONT the main
// loop takes it up again.  The stop itself is SIGSTOP, because the default
// action of SIGTSTP is dropped in a process group without a parent in the
// session.
void OnStop(int) {
  RestoreTerminal();
  ::raise(SIGSTOP);
  // Continued.
  gSig.resumed = 1;
  Wake();
}

}  // namespace

void WriteAll(int fd, const char* s, std::size_t n) {
  while (n > 0 && fd >= 0) {
    // A hang-up is waiting: the program ends soon, and a terminal that takes
    // no output must not hold it here.
    if (gSig.ending && !gSig.keeping) return;
    ssize_t w = ::write(fd, s, n);
    if (w > 0) {
      s += w;
      n -= static_cast<std::size_t>(w);
    } else if (w < 0 && errno == EINTR) {
      continue;
    } else if (w < 0 && errno == EAGAIN) {
      int wait = 100;
      if (gSig.keeping) {
        wait = gSig.endingOutputLeftMs < 20 ? gSig.endingOutputLeftMs : 20;
        if (wait <= 0) return;
        gSig.endingOutputLeftMs -= wait;
      }
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, wait);
    } else {
      return;  // the terminal is gone
    }
  }
}
void WriteRaw(const char* s, std::size_t n) { WriteAll(gSig.out, s, n); }

void RestoreTerminal() {
  int saved = errno;
  if (gSig.rawOn) {
    // Waiting for the output to drain could wait for ever on a terminal gone.
    ::tcsetattr(gSig.in, gSig.keeping ? TCSANOW : TCSADRAIN, &gSig.saved);
    gSig.rawOn = 0;
  }
  if (gSig.mouseOn) {
    WriteLit(kMouseOff);
    gSig.mouseOn = 0;
  }
  if (gSig.altActive) {
    if (gSig.protocolPushed) WriteLit(kPopProtocol);
    WriteLit(kLeaveAlt);
    gSig.altActive = 0;
    gSig.protocolPushed = 0;
  }
  if (gSig.metaAsked) {
    WriteLit(kMetaOff);
    gSig.metaAsked = 0;
  }
  errno = saved;
}

void OnFatal(int sig) {
  RestoreTerminal();
  ::signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(sig);
  ::_exit(128 + sig);
}

// The program's ending hook, then the end by the first signal.  From here
// on nothing but SIGKILL ends the program before the hook is done: further
// hang-ups, SIGTERM, stops and a terminal that has gone wait, and output to
// the terminal is given up rather than waited for.
void EndBySignal(Machine& m, int sig) {
  sigset_t hold;
  sigemptyset(&hold);
  for (int s : kEndingSignals) sigaddset(&hold, s);
  for (int s : {SIGTSTP, SIGTTIN, SIGTTOU, SIGINT, SIGPIPE}) sigaddset(&hold, s);
  ::sigprocmask(SIG_BLOCK, &hold, nullptr);
  gSig.inEnding = 1;
  if (!gSig.ending) gSig.ending = sig;
  sig = gSig.ending;
  gSig.keeping = 1;
  OutputThatNeverBlocks();
  m.runEndingHook();
  OnFatal(sig);
  ::_exit(128 + sig);
}

void InstallSignals() {
  struct sigaction sa{};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = OnResize;
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGWINCH, &sa, nullptr);
  // Every signal whose default action ends the program; one at a time.
  sa.sa_flags = 0;
  sa.sa_handler = OnFatal;
  sigfillset(&sa.sa_mask);
  for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,
                SIGSTKFLT})
    ::sigaction(s, &sa, nullptr);
  // Those a user or the system sends to end the program keep unsaved work.
  sa.sa_handler = OnEnding;
  for (int s : kEndingSignals) ::sigaction(s, &sa, nullptr);
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = SIG_IGN;
  ::sigaction(SIGINT, &sa, nullptr);
  ::sigaction(SIGPIPE, &sa, nullptr);
  sa.sa_handler = OnStop;
  ::sigaction(SIGTSTP, &sa, nullptr);
}

void RestoreAtExit() { RestoreTerminal(); }

bool MakeRaw() {
  termios t = gSig.saved;
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  t.c_cflag |= CS8;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return ::tcsetattr(gSig.in, TCSADRAIN, &t) == 0;
}

namespace {

// The parent of process `pid`, from /proc/PID/stat; -1 when unknown.
pid_t ParentOf(pid_t pid) {
  char name[40] = "/proc/";
  auto n = NumText(pid);
  std::memcpy(name + 6, n.buf, n.size());
  std::memcpy(name + 6 + n.size(), "/stat", 6);
  int fd = ::open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  char buf[512];
  ssize_t got = ::read(fd, buf, sizeof buf - 1);
  ::close(fd);
  if (got <= 0) return -1;
  buf[got] = 0;
  // "pid (name) state ppid ...": the name may hold blanks and parentheses.
  char* close = std::strrchr(buf, ')');
  if (!close || close[1] != ' ' || !close[2] || close[3] != ' ') return -1;
  long ppid = 0;
  for (const char* p = close + 4; *p >= '0' && *p <= '9'; ++p) ppid = ppid * 10 + (*p - '0');
  return static_cast<pid_t>(ppid);
}

}  // namespace

bool StopCanBeUndone() {
  pid_t group = ::getpgrp(), session = ::getsid(0);
  pid_t p = ::getppid();
  // Up through the members of the group (a shell without job control that
  // ran the program keeps it in its own group).
  for (int depth = 0; depth < 64 && p > 0; ++depth) {
    if (::getsid(p) != session) return false;
    if (::getpgid(p) != group) return true;
    p = ParentOf(p);
  }
  return false;
}

void RealMachine::stopByKey() {
  if (!StopCanBeUndone()) {
    if (refuse) refuse();
    return;
  }
  flush();
  // As the terminal's own Ctrl-Z: the whole group; the handler gives the
  // terminal back before this process stops.
  ::kill(0, SIGTSTP);
}

void RealMachine::handleSignals() {
  if (gSig.wake[0] >= 0) {
    char drain[64];
    while (::read(gSig.wake[0], drain, sizeof drain) > 0) {
    }
  }
  gSig.hookSet = endingHook != nullptr;
  if (gSig.ending && !gSig.inEnding) EndBySignal(*this, gSig.ending);
  if (gSig.resumed) {
    gSig.resumed = 0;
    if (tty_ && MakeRaw()) gSig.rawOn = 1;
    if (outTty_) {
      gSig.metaAsked = 1;
      WriteLit(kMetaOn);
    }
    gSig.resized = 1;
  }
  if (gSig.resized) {
    gSig.resized = 0;
    TerminalSize(gSig.out, gSig.in, cols_, rows_);
    shownValid_ = false;
    termCol_ = termRow_ = 0;
  }
}

}  // namespace qz::real
