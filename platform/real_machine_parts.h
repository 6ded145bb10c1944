// The real machine's parts, each file one job: signals and the terminal's
// modes (real_signals), drawing (real_drawing), input (real_input), the
// clock (real_clock), tones (real_tones), the lock states (real_locks), and
// making the machine (real_machine).  Only those files include this.
#pragma once
#include <signal.h>
#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string_view>

#include "platform/keydecode.h"
#include "platform/machine.h"
#include "platform/pollpace.h"
#include "platform/real_printer.h"

namespace qz::real {

// State the signal handlers read; plain flags so a handler may look at them.
struct SignalShared {
  volatile sig_atomic_t rawOn = 0;
  volatile sig_atomic_t altActive = 0;
  volatile sig_atomic_t protocolPushed = 0;
  volatile sig_atomic_t metaAsked = 0;
  volatile sig_atomic_t mouseOn = 0;  // mouse reports asked for
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t resumed = 0;
  volatile sig_atomic_t ending = 0;    // the first hang-up or SIGTERM, waiting for the program
  volatile sig_atomic_t hookSet = 0;   // the program asked to hear of it
  volatile sig_atomic_t keeping = 0;   // the ending hook runs: output may not block
  volatile sig_atomic_t inEnding = 0;  // the end by a signal has begun (EndBySignal)
  int endingOutputLeftMs = 200;        // how long all output of the ending may wait for the terminal
  int in = 0, out = 1;
  int wake[2] = {-1, -1};
  termios saved{};
};
// Read and written by the signal handlers, so it lives at namespace scope.
extern SignalShared gSig;

// Cleared first: a terminal without an alternate screen (older Linux consoles)
// keeps the program's last frame otherwise.
inline constexpr char kLeaveAlt[] = "\x1b[0m\x1b[H\x1b[2J\x1b[?25h\x1b[?7h\x1b[?1049l";
inline constexpr char kPushProtocol[] = "\x1b[>1u";
inline constexpr char kPopProtocol[] = "\x1b[<u";
inline constexpr char kMetaOn[] = "\x1b[?1036h";
inline constexpr char kMetaOff[] = "\x1b[?1036l";
// Button presses and releases, reported in the SGR form.
inline constexpr char kMouseOn[] = "\x1b[?1000h\x1b[?1006h";
inline constexpr char kMouseOff[] = "\x1b[?1006l\x1b[?1000l";
inline constexpr std::uint8_t kCtrlQ = 0x11;
inline constexpr long long kPasteFrameMs = 50;

// Writes all of `s` to `fd`, giving up on a terminal that takes no output
// while the program ends; safe inside a signal handler.
void WriteAll(int fd, const char* s, std::size_t n);
void WriteRaw(const char* s, std::size_t n);
template <std::size_t N>
void WriteLit(const char (&s)[N]) {
  WriteRaw(s, N - 1);
}

// Puts the terminal back; safe inside a signal handler.
void RestoreTerminal();
// Ends by the signal itself, so the parent sees the usual status.
[[noreturn]] void OnFatal(int sig);
// The program's ending hook, then the end by the first signal.
[[noreturn]] void EndBySignal(Machine& m, int sig);
void InstallSignals();
void RestoreAtExit();
// Raw mode on the input terminal, from the modes saved at the start.
bool MakeRaw();

// Inline: read on every byte of input and every wait.
inline long long NowMs() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}
// The coarse clock costs no hardware read; its tick is plenty for pacing polls.
inline long long CoarseNowUs() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
  return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}
// The clock of deadlines: CLOCK_BOOTTIME, which runs on while the machine
// sleeps.
long long BootMs();

// Whether a job-control shell can end a stop: the process group is not
// orphaned (the parent of one of its members is in another group of the
// same session).
bool StopCanBeUndone();

// True on a Linux virtual console, whose lock flags are read by ioctl.
bool LockFlagsReadable(int fd);

class RealMachine final : public Machine {
 public:
  RealMachine();

  void present() override;
  bool keyWaiting() override;
  KeyWord readKey() override;
  bool waitKey(int ms, long long untilMs) override;
  int lockPollMs() override { return console_ ? 250 : -1; }
  LockStates locks() override;
  bool screenShown() override;
  int shownRows() override;
  TimeOfDay timeOfDay() override;
  Date today() override;
  long long clockMs() override { return BootMs(); }
  // The device stays open between tones; it is closed at exit.
  void tone(int hz, int ms) override;
  bool click(int hz, int ms, int pauseMs) override;
  void silence() override { bellRung_ = false; }
  void setMouseReporting(bool on) override { mouseWanted_ = on; }
  void pause(int ms) override;
  bool monochrome() override { return mono_; }
  std::size_t largestFreeBlock() override;
  void consoleLine(std::string_view line) override;
  void leaveScreen() override;
  void noticeLine(std::string_view line) override;
  PrinterFacts printerFacts() override { return CupsPrinterFacts(); }
  JobStart printerStart() override { return job_.start(); }
  bool printerWrite(const char* bytes, std::size_t n) override { return job_.write(bytes, n); }
  bool printerEnd() override { return job_.end(); }
  void printerAbandon() override { job_.abandon(); }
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
  void drawNoticeLine();
  // Ctrl-Z: the stop, or the refusal when nothing could end it.
  void stopByKey();
  // Whether the terminal can show the screen, folded or whole.
  bool fits() const { return cols_ >= kCols && rows_ >= kFoldedRows; }

  bool tty_ = false;
  bool outTty_ = false;
  bool mono_ = false;
  bool console_ = false;  // a Linux virtual console: lock flags by ioctl
  int cols_ = kCols, rows_ = kRows;
  bool tooSmall_ = false;
  bool asking_ = false;  // the notice asks about unsaved work
  char notice_[kCols] = {};
  std::size_t noticeLen_ = 0;
  bool shownValid_ = false;
  Screen shown_;
  int pen_ = -1;  // attribute the terminal draws with, -1 unknown
  int termCol_ = 0, termRow_ = 0;  // terminal cursor after output, 0 unknown
  int shownCursorCol_ = 0, shownCursorRow_ = 0;
  int shownCursorVisible_ = -1;
  bool bellRung_ = false;  // the bell stood in for a tone of this event
  bool mouseWanted_ = false;
  KeyDecoder decoder_;
  long long lastByteMs_ = 0;
  long long lastPresentMs_ = 0;
  PollPace pollPace_;
  CupsJob job_;  // the report being printed

  char buf_[1 << 17];
  std::size_t len_ = 0;
};

}  // namespace qz::real
