// The Linux terminal as the machine: the cell screen mirrored on the terminal's
// alternate screen, keys decoded from its input, the terminal put back on
// every way out.
#include "platform/real_machine.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <span>
#include <ctime>

#include "platform/cp437.h"
#include "platform/dosfs.h"
#include "platform/keydecode.h"
#include "platform/pollpace.h"
#include "platform/real_printer.h"
#include "platform/real_terminal.h"
#include "platform/speaker.h"
#include "platform/text.h"

namespace qz {

namespace {

// State the signal handlers read; plain flags so a handler may look at them.
struct SignalShared {
  volatile sig_atomic_t rawOn = 0;
  volatile sig_atomic_t altActive = 0;
  volatile sig_atomic_t protocolPushed = 0;
  volatile sig_atomic_t metaAsked = 0;
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t resumed = 0;
  volatile sig_atomic_t ending = 0;    // the first hang-up or SIGTERM, waiting for the program
  volatile sig_atomic_t hookSet = 0;   // the program asked to hear of it
  volatile sig_atomic_t keeping = 0;   // the ending hook runs: output may not block
  int in = 0, out = 1;
  int wake[2] = {-1, -1};
  termios saved{};
};
SignalShared gSig;

// Cleared first: a terminal without an alternate screen (older Linux consoles)
// keeps the program's last frame otherwise.
constexpr char kLeaveAlt[] = "\x1b[0m\x1b[H\x1b[2J\x1b[?25h\x1b[?7h\x1b[?1049l";
constexpr char kPushProtocol[] = "\x1b[>1u";
constexpr char kPopProtocol[] = "\x1b[<u";
constexpr char kMetaOn[] = "\x1b[?1036h";
constexpr char kMetaOff[] = "\x1b[?1036l";
constexpr std::uint8_t kCtrlQ = 0x11;
constexpr long long kPasteFrameMs = 50;

// How long all output of the ending may wait for a terminal that takes none.
constexpr int kEndingOutputMs = 200;
int gEndingOutputLeft = kEndingOutputMs;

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
        wait = gEndingOutputLeft < 20 ? gEndingOutputLeft : 20;
        if (wait <= 0) return;
        gEndingOutputLeft -= wait;
      }
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, wait);
    } else {
      return;  // the terminal is gone
    }
  }
}
void WriteRaw(const char* s, std::size_t n) { WriteAll(gSig.out, s, n); }
template <std::size_t N>
void WriteLit(const char (&s)[N]) {
  WriteRaw(s, N - 1);
}

// Puts the terminal back; safe inside a signal handler.
void RestoreTerminal() {
  int saved = errno;
  if (gSig.rawOn) {
    // Waiting for the output to drain could wait for ever on a terminal gone.
    ::tcsetattr(gSig.in, gSig.keeping ? TCSANOW : TCSADRAIN, &gSig.saved);
    gSig.rawOn = 0;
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

// Ends by the signal itself, so the parent sees the usual status.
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

// A hang-up or SIGTERM while the program keeps work of its own: the program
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

// The program's ending hook, then the end by the first signal.  From here
// on nothing but SIGKILL ends the program before the hook is done: further
// hang-ups, SIGTERM, stops and a terminal that has gone wait, and output to
// the terminal is given up rather than waited for.
bool gInEnding = false;
[[noreturn]] void EndBySignal(int sig) {
  sigset_t hold;
  sigemptyset(&hold);
  for (int s : {SIGHUP, SIGTERM, SIGTSTP, SIGTTIN, SIGTTOU, SIGINT, SIGPIPE, SIGQUIT}) sigaddset(&hold, s);
  ::sigprocmask(SIG_BLOCK, &hold, nullptr);
  gInEnding = true;
  if (!gSig.ending) gSig.ending = sig;
  sig = gSig.ending;
  gSig.keeping = 1;
  OutputThatNeverBlocks();
  RunEndingHook();
  OnFatal(sig);
  ::_exit(128 + sig);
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
  for (int s : {SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS, SIGALRM,
                SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSTKFLT})
    ::sigaction(s, &sa, nullptr);
  sa.sa_handler = OnEnding;
  for (int s : {SIGTERM, SIGHUP}) ::sigaction(s, &sa, nullptr);
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = SIG_IGN;
  ::sigaction(SIGINT, &sa, nullptr);
  ::sigaction(SIGPIPE, &sa, nullptr);
  sa.sa_handler = OnStop;
  ::sigaction(SIGTSTP, &sa, nullptr);
}

void RestoreAtExit() { RestoreTerminal(); }

long long NowMs() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// The coarse clock costs no hardware read; its tick is plenty for pacing polls.
long long CoarseNowUs() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
  return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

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

class RealMachine final : public Machine {
 public:
  RealMachine();

  void present() override;
  bool keyWaiting() override;
  KeyWord readKey() override;
  bool waitKey(int ms, const TimeOfDay* until) override;
  int lockPollMs() override { return console_ ? 250 : -1; }
  LockStates locks() override;
  bool screenShown() override;
  int shownRows() override;
  TimeOfDay timeOfDay() override;
  Date today() override;
  void tone(int hz, int ms) override;
  bool click(int hz, int ms, int pauseMs) override;
  void silence() override { bellRung_ = false; }
  // The device stays open between tones; it is closed at exit.
  void pause(int ms) override;
  bool monochrome() override { return mono_; }
  std::size_t largestFreeBlock() override;
  void consoleLine(std::string_view line) override;
  void leaveScreen() override;
  PrinterFacts printerFacts() override { return CupsPrinterFacts(); }
  JobStart printerStart() override { return CupsJobStart(); }
  bool printerWrite(const char* bytes, std::size_t n) override { return CupsJobWrite(bytes, n); }
  bool printerEnd() override { return CupsJobEnd(); }
  void printerAbandon() override { CupsJobAbandon(); }
  [[noreturn]] void exitProgram(int code) override;

 private:
  void enterScreen();
  // True when input already waits: keys decoded, or bytes on the terminal.
  bool inputWaiting();
  // The screen is not sent while more input waits, so a paste is drawn once
  // it is taken in, and at least every kPasteFrameMs meanwhile.
  void presentUnlessTyping();
  void handleSignals();
  // Waits for input up to `ms` (-1: no limit) and decodes it; true when a key
  // came, false on timeout or a signal.
  bool waitInput(int ms);
  void readInput();
  void takeKeys();

  void out(const char* s, std::size_t n);
  void out(std::string_view s) { out(s.data(), s.size()); }
  void outNum(int n);
  // The cursor to a cell by the shortest of the moves from where it is.
  void outMove(int col, int row);
  // A move: CR, CR LF, CSI count final (A B C D G; the count left out when
  // 1) or CSI row ; col H, with its size in bytes.
  struct Move {
    char final;
    int count;
    std::size_t bytes;
  };
  Move bestMove(int col, int row) const;
  void outStep(int n, char final);
  void outPen(std::uint8_t attr);
  // Black on black shows nothing on a monochrome screen.
  std::uint8_t shownChar(const Cell& c) const { return mono_ && (c.attr & 0x77) == 0 ? ' ' : c.ch; }
  void flush();
  void drawNotice();
  // Whether the terminal can show the screen, folded or whole.
  bool fits() const { return cols_ >= kCols && rows_ >= kFoldedRows; }

  bool tty_ = false;
  bool outTty_ = false;
  bool mono_ = false;
  bool console_ = false;  // a Linux virtual console: lock flags by ioctl
  int cols_ = kCols, rows_ = kRows;
  bool tooSmall_ = false;
  bool asking_ = false;  // the notice asks about unsaved work
  bool shownValid_ = false;
  Screen shown_;
  int pen_ = -1;  // attribute the terminal draws with, -1 unknown
  int termCol_ = 0, termRow_ = 0;  // terminal cursor after output, 0 unknown
  int shownCursorCol_ = 0, shownCursorRow_ = 0;
  int shownCursorVisible_ = -1;
  bool bellRung_ = false;  // the bell stood in for a tone of this event
  KeyDecoder decoder_;
  long long lastByteMs_ = 0;
  long long lastPresentMs_ = 0;
  PollPace pollPace_;

  char buf_[1 << 17];
  std::size_t len_ = 0;
};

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
  char flags = 0;
  console_ = ::ioctl(gSig.in, KDGKBLED, &flags) == 0;
  outTty_ = ::isatty(gSig.out);
  if (outTty_) {
    // Alt as an Esc prefix; ask whether the keyboard protocol with lock bits
    // is spoken.  Sent with the first output.
    gSig.metaAsked = 1;
    out(kMetaOn);
    out("\x1b[?u");
  }
}

void RealMachine::out(const char* s, std::size_t n) {
  if (len_ + n > sizeof buf_) flush();
  if (n > sizeof buf_) {
    WriteRaw(s, n);
    return;
  }
  std::memcpy(buf_ + len_, s, n);
  len_ += n;
}

void RealMachine::outNum(int n) { out(NumText(n).view()); }

namespace {

std::size_t Digits(int n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }
// CSI, the count (left out when 1), the final byte.
std::size_t StepBytes(int n) { return 3 + (n == 1 ? 0 : Digits(n)); }

}  // namespace

RealMachine::Move RealMachine::bestMove(int col, int row) const {
  Move best{'H', 0, col == 1 ? (row == 1 ? 3u : 3 + Digits(row)) : 4 + Digits(row) + Digits(col)};  // CSI row ; col H
  if (termRow_ < 1) return best;
  // From the least preferred on: of moves as short, the later one is taken.
  auto consider = [&](Move m) {
    if (m.bytes <= best.bytes) best = m;
  };
  bool colKnown = termCol_ >= 1 && termCol_ <= cols_;  // past the last column it is not
  int across = col > termCol_ ? col - termCol_ : termCol_ - col;
  int down = row > termRow_ ? row - termRow_ : termRow_ - row;
  if (colKnown && col == termCol_ && row != termRow_) consider({row > termRow_ ? 'B' : 'A', down, StepBytes(down)});
  if (col == 1 && row == termRow_ + 1 && row <= rows_) consider({'\n', 0, 2});  // CR LF: no scroll above the last row
  if (row == termRow_) {
    consider({'G', col, 3 + Digits(col)});
    if (colKnown && col != termCol_) consider({col > termCol_ ? 'C' : 'D', across, StepBytes(across)});
    if (col == 1) consider({'\r', 0, 1});
  }
  return best;
}

void RealMachine::outStep(int n, char final) {
  out("\x1b[");
  if (n != 1) outNum(n);
  out(&final, 1);
}

void RealMachine::outMove(int col, int row) {
  if (row == termRow_ && col == termCol_ && col >= 1 && col <= cols_) return;  // already there
  Move m = bestMove(col, row);
  if (m.final == '\r') {
    out("\r");
  } else if (m.final == '\n') {
    out("\r\n");
  } else if (m.final != 'H') {
    outStep(m.count, m.final);
  } else {
    out("\x1b[");
    if (row != 1 || col != 1) outNum(row);
    if (col != 1) {
      out(";");
      outNum(col);
    }
    out("H");
  }
  termCol_ = col;
  termRow_ = row;
}

// Sends only what changed of the pen; a reset only where an attribute must
// be turned off.
void RealMachine::outPen(std::uint8_t attr) {
  if (pen_ == attr) return;
  int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
  bool blink = attr & 0x80;
  int was = pen_;
  int wasFg = was & 0x0F, wasBg = (was >> 4) & 0x07;
  bool wasBlink = was >= 0 && (was & 0x80);
  bool first = true;
  auto part = [&](int n) {
    out(first ? "\x1b[" : ";");
    outNum(n);
    first = false;
  };
  if (mono_) {
    bool bold = fg & 8, reverse = bg == 7;
    bool wasBold = was >= 0 && (wasFg & 8), wasReverse = was >= 0 && wasBg == 7;
    bool reset = was < 0 || (wasBold && !bold) || (wasReverse && !reverse) || (wasBlink && !blink);
    if (reset) part(0);
    if (bold && (reset || !wasBold)) part(1);
    if (reverse && (reset || !wasReverse)) part(7);
    if (blink && (reset || !wasBlink)) part(5);
  } else {
    bool reset = was < 0 || (wasBlink && !blink);
    if (reset) part(0);
    if (reset || fg != wasFg) part(AnsiForeground(fg));
    if (reset || bg != wasBg) part(AnsiBackground(bg));
    if (blink && (reset || !wasBlink)) part(5);
  }
  if (!first) out("m");
  pen_ = attr;
}

void RealMachine::flush() {
  if (len_ > 0) WriteRaw(buf_, len_);
  len_ = 0;
}

void RealMachine::enterScreen() {
  out("\x1b[?1049h\x1b[?7l\x1b[?25l");  // cleared by the full redraw that follows
  gSig.altActive = 1;
  if (decoder_.protocolAnswered) {
    out(kPushProtocol);
    gSig.protocolPushed = 1;
  }
  shownValid_ = false;
  pen_ = -1;
  termCol_ = termRow_ = 0;
  shownCursorVisible_ = -1;
}

void RealMachine::drawNotice() {
  out("\x1b[0m\x1b[?25l\x1b[H\x1b[2J");
  pen_ = -1;
  termCol_ = termRow_ = 1;
  static constexpr std::string_view kLines[] = {"Terminal too small.", "Please make it at least",
                                                "80 x 24 characters,", "or press Ctrl-Q to quit."};
  // Ctrl-Q over unsaved work: what each answer does.
  static constexpr std::string_view kAsk[] = {"Terminal too small.", "Save the changes?", "Y: save, then quit",
                                              "N: quit without saving", "Esc: go back"};
  int row = 1;
  for (std::string_view line : asking_ ? std::span<const std::string_view>(kAsk) : std::span<const std::string_view>(kLines)) {
    if (row > rows_) break;
    outMove(1, row++);
    out(line.substr(0, static_cast<std::size_t>(cols_ > 0 ? cols_ : 0)));
  }
  termCol_ = termRow_ = 0;
  shownCursorVisible_ = 0;
}

void RealMachine::present() {
  lastPresentMs_ = NowMs();
  handleSignals();
  if (!gSig.altActive) enterScreen();
  if (!fits()) {
    if (!tooSmall_ || !shownValid_) drawNotice();
    tooSmall_ = true;
    shownValid_ = true;
    flush();
    return;
  }
  if (tooSmall_) {
    tooSmall_ = false;
    asking_ = false;
    shownValid_ = false;
  }
  if (!shownValid_) {
    out("\x1b[0m\x1b[2J");
    pen_ = -1;
    termCol_ = termRow_ = 0;  // the cursor may have been moved by others (Ctrl-L)
  }
  Screen& s = screen_;
  int shown = ShownRows(rows_);
  int cursorRow = TerminalRowOf(s.cursorRow < 1 ? 1 : s.cursorRow > kRows ? kRows : s.cursorRow, shown);
  bool cursorVisible = s.cursorVisible && cursorRow > 0;  // not on a row folded away
  bool cursorChanged = cursorVisible != (shownCursorVisible_ == 1) ||
                       (cursorVisible && (s.cursorCol != shownCursorCol_ || cursorRow != shownCursorRow_));
  if (shownValid_ && !s.dirty && !cursorChanged) {
    flush();
    return;
  }
  const Screen& cells = s;  // read without touching the dirty flag
  bool wrote = false;
  for (int term = 1; term <= shown; ++term) {
    int row = ScreenRowOn(term, shown);
    int col = 1;
    while (col <= kCols) {
      const Cell& c = cells.at(col, row);
      if (shownValid_ && c == shown_.at(col, row)) {
        ++col;
        continue;
      }
      if (termRow_ != term || termCol_ != col) {
        // A short run of unchanged cells in the same colours is cheaper to
        // write again than to jump over.
        int gap = termRow_ == term && termCol_ >= 1 ? col - termCol_ : 0;
        bool bridge = gap > 0 && gap <= 4;
        std::size_t bridgeBytes = 0;
        for (int k = termCol_; bridge && k < col; ++k) {
          bridge = cells.at(k, row).attr == pen_;
          bridgeBytes += Cp437Glyph(shownChar(cells.at(k, row))).len;
        }
        if (bridge && bridgeBytes <= bestMove(col, term).bytes) {
          for (int k = termCol_; k < col; ++k) {
            const Utf8Glyph& g = Cp437Glyph(shownChar(cells.at(k, row)));
            out(g.bytes, g.len);
          }
          termCol_ = col;
        } else {
          outMove(col, term);
        }
      }
      outPen(c.attr);
      const Utf8Glyph& g = Cp437Glyph(shownChar(c));
      out(g.bytes, g.len);
      shown_.at(col, row) = c;
      wrote = true;
      ++col;
      termCol_ = col;
    }
  }
  shownValid_ = true;
  s.dirty = false;
  if (wrote || cursorChanged) {
    if (cursorVisible) {
      int cc = s.cursorCol < 1 ? 1 : s.cursorCol > kCols ? kCols : s.cursorCol;
      outMove(cc, cursorRow);
      if (shownCursorVisible_ != 1) out("\x1b[?25h");
    } else if (shownCursorVisible_ != 0) {
      out("\x1b[?25l");
    }
    shownCursorVisible_ = cursorVisible ? 1 : 0;
    shownCursorCol_ = s.cursorCol;
    shownCursorRow_ = cursorRow;
  }
  flush();
}

bool RealMachine::inputWaiting() {
  if (decoder_.hasKey()) return true;
  pollfd p{gSig.in, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

void RealMachine::presentUnlessTyping() {
  bool signalled = gSig.resized || gSig.resumed || gSig.ending;
  if (shownValid_ && gSig.altActive && !signalled && NowMs() - lastPresentMs_ < kPasteFrameMs && inputWaiting())
    return;
  present();
}

void RealMachine::handleSignals() {
  if (gSig.wake[0] >= 0) {
    char drain[64];
    while (::read(gSig.wake[0], drain, sizeof drain) > 0) {
    }
  }
  gSig.hookSet = HasEndingHook();
  if (gSig.ending && !gInEnding) EndBySignal(gSig.ending);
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

// Reads no more than the key queue can take, so a long paste waits in the
// terminal's buffer instead of losing keys.
void RealMachine::readInput() {
  char in[KeyDecoder::kQueue];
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
    if (gInEnding) break;
    EndBySignal(SIGHUP);
  }
  if (decoder_.protocolAnswered && gSig.altActive && !gSig.protocolPushed) {
    WriteLit(kPushProtocol);
    gSig.protocolPushed = 1;
  }
}

// Ctrl-L repaints in every window.  Keys typed while the notice hides the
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

bool RealMachine::screenShown() {
  handleSignals();
  return fits();
}

int RealMachine::shownRows() {
  handleSignals();
  return ShownRows(rows_);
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
  if (gInEnding) OnFatal(gSig.ending);
  presentUnlessTyping();
  while (!decoder_.hasKey()) waitInput(-1);
  bellRung_ = false;  // a key begins another event
  return decoder_.popKey();
}

// Milliseconds until the time of day reaches `t`, just into its second; 0
// when it has (within the hour past, as the test run's time check counts it).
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

bool RealMachine::waitKey(int ms, const TimeOfDay* until) {
  if (gInEnding) OnFatal(gSig.ending);
  presentUnlessTyping();
  if (keyWaiting()) return true;
  if (until) {
    int left = MsUntil(*until);
    if (ms < 0 || left < ms) ms = left;
  }
  return waitInput(ms);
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

void RealMachine::tone(int hz, int ms) {
  present();
  if (!PlayTone(hz, ms, nullptr) && hz > 0 && ms > 0 && !bellRung_) {
    WriteLit("\a");
    bellRung_ = true;
  }
}

bool RealMachine::click(int hz, int ms, int pauseMs) {
  present();
  long long start = NowMs();
  bool sounding = StartTone(hz, ms);
  bool key = decoder_.hasKey();
  for (long long left; !key && (left = start + ms - NowMs()) > 0;) key = waitInput(static_cast<int>(left));
  if (sounding) EndTone(key);
  for (long long left; !key && (left = start + ms + pauseMs - NowMs()) > 0;) key = waitInput(static_cast<int>(left));
  return key;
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

std::size_t RealMachine::largestFreeBlock() {
  constexpr std::size_t kCap = std::size_t{64} << 20;
  long pages = ::sysconf(_SC_AVPHYS_PAGES), size = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || size <= 0) return kCap;
  std::size_t avail = static_cast<std::size_t>(pages) * static_cast<std::size_t>(size);
  return avail < kCap ? avail : kCap;
}

void RealMachine::consoleLine(std::string_view line) {
  if (gSig.altActive) leaveScreen();
  for (char ch : line) {
    const Utf8Glyph& g = Cp437Glyph(static_cast<std::uint8_t>(ch));
    out(g.bytes, g.len);
  }
  // Raw mode does not turn a line feed into a new line.
  if (gSig.rawOn && outTty_) out("\r\n");
  else out("\n");
  flush();
}

void RealMachine::leaveScreen() {
  if (!gSig.altActive) return;
  if (gSig.protocolPushed) out(kPopProtocol);
  out(kLeaveAlt);
  flush();
  gSig.altActive = 0;
  gSig.protocolPushed = 0;
  shownValid_ = false;
  pen_ = -1;
}

void RealMachine::exitProgram(int code) {
  flush();
  RestoreTerminal();
  std::exit(code);
}

}  // namespace

Machine& RealMachineInstance() {
  static RealMachine machine;
  return machine;
}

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
    WriteAll(STDERR_FILENO, line.buf, line.size());
    return nullptr;
  }
  return &RealMachineInstance();
}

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
  for (const std::string& w : warnings) WriteText(STDERR_FILENO, w + "\n");
  Machine* m = StartRealMachine(usage.program);
  if (!m) return 1;
  SetMachine(m);
  run(line.operands.empty() ? std::string_view() : std::string_view(line.operands.front()), settings);
  return 0;
}

}  // namespace qz
