// The Linux terminal as the machine: the cell screen mirrored on the terminal's
// alternate screen, keys decoded from its input, the terminal put back on
// every way out.  Made here; each of its jobs is in a file of its own
// (real_machine_parts.h).
#include "platform/real_machine.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/real_machine_parts.h"
#include "platform/real_terminal.h"
#include "platform/text.h"

namespace qz {

namespace real {

RealMachine::RealMachine() {
  gSig.in = STDIN_FILENO;
  gSig.out = STDOUT_FILENO;
  tty_ = ::isatty(gSig.in) && ::tcgetattr(gSig.in, &gSig.saved) == 0;
  if (::pipe2(gSig.wake, O_CLOEXEC | O_NONBLOCK) != 0) gSig.wake[0] = gSig.wake[1] = -1;
  InstallSignals();
  std::atexit(RestoreAtExit);
  if (tty_ && MakeRaw()) gSig.rawOn = 1;
  TerminalSize(gSig.out, gSig.in, cols_, rows_);
  mono_ = WantsMonochrome();
  console_ = LockFlagsReadable(gSig.in);
  outTty_ = ::isatty(gSig.out);
  if (outTty_) {
    // Alt as an Esc prefix; ask whether the keyboard protocol with lock bits
    // is spoken.  Sent with the first output.
    gSig.metaAsked = 1;
    out(kMetaOn);
    out("\x1b[?u");
  }
}

std::size_t RealMachine::largestFreeBlock() {
  constexpr std::size_t kCap = std::size_t{64} << 20;
  long pages = ::sysconf(_SC_AVPHYS_PAGES), size = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || size <= 0) return kCap;
  std::size_t avail = static_cast<std::size_t>(pages) * static_cast<std::size_t>(size);
  return avail < kCap ? avail : kCap;
}

void RealMachine::exitProgram(int code) {
  flush();
  RestoreTerminal();
  std::exit(code);
}

}  // namespace real

namespace {

// The machine, taken before anything else opens a file: a closed standard
// descriptor is first opened on /dev/null, so that none of the program's own
// files takes its place.  Without a terminal to read and to draw on (input or
// output not a terminal, or one that cannot place the cursor) it writes one
// line on standard error and gives null.  Made once: raw mode, signal
// handlers, terminal restored on every way out.  The program's own screen
// (the alternate screen) is taken up at the first present, so lines written
// before that stay on the normal screen.
Machine* StartRealMachine(std::string_view program) {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    int n = ::open("/dev/null", O_RDWR);  // the lowest free descriptor: this one
    if (n >= 0 && n != fd) {
      ::dup2(n, fd);
      ::close(n);
    }
  }
  const char* why = nullptr;
  if (!::isatty(STDIN_FILENO)) why = "standard input is not a terminal";
  else if (!::isatty(STDOUT_FILENO)) why = "standard output is not a terminal";
  else if (!CursorAddressable(std::getenv("TERM"))) why = "the terminal (TERM) cannot place the cursor";
  if (why) {
    Text<200> line{program};
    line.append(": ").append(why).append(".\n");
    real::WriteAll(STDERR_FILENO, line.buf, line.size());
    return nullptr;
  }
  static real::RealMachine machine;
  return &machine;
}

}  // namespace

int RunFullScreenProgram(const ProgramUsage& usage, int argc, char** argv, Settings& settings,
                         std::string (*operandFault)(std::string_view operand),
                         void (*run)(std::string_view operand, const Settings& settings)) {
  CommandLine line = TakeCommandLine(usage, argc, argv);
  if (!line.operands.empty()) {
    std::string fault = operandFault(line.operands.front());
    if (!fault.empty()) ExitWithUsage(usage, fault);
  }
  std::vector<std::string> warnings;
  settings = ReadProgramSettings(line.options, warnings);
  for (const std::string& w : warnings) WriteMessageLine(w);
  Machine* m = StartRealMachine(usage.program);
  if (!m) return 1;
  m->ctrlZStops = settings.suspend;
  SetMachine(m);
  m->setMouseReporting(settings.mouse);
  run(line.operands.empty() ? std::string_view() : std::string_view(line.operands.front()), settings);
  return 0;
}

}  // namespace qz
