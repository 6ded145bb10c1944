// The one seam: everything the programs touch outside their own memory.  The
// real machine is a Linux terminal with the local clock and the sound system;
// the scripted one (tests) has a key queue, a clock that advances as the
// program polls or waits, recorded tones and a capturing printer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/keys.h"
#include "platform/printer.h"
#include "platform/screen.h"

namespace qz {

struct TimeOfDay {
  int hour = 0, minute = 0, second = 0, hundredths = 0;
};
struct Date {
  int day = 1, month = 1, year = 1993;
};
struct LockStates {
  bool caps = false, num = false, scroll = false;
};

// A mouse button pressed (or the wheel turned) over a cell of the screen:
// the column and the screen row shown there (a folded terminal's row 24 is
// screen row 25), and the machine's clock in ms when it was read.
struct MouseClick {
  enum Button { kLeft = 0, kMiddle = 1, kRight = 2, kWheelUp = 64, kWheelDown = 65 };
  int col = 0, row = 0;
  int button = kLeft;
  long long atMs = 0;
};

// The program's last word when a signal ends it (Machine::endingHook).
class EndingHook {
 public:
  virtual void programEnds() = 0;

 protected:
  ~EndingHook() = default;
};

class Machine {
 public:
  virtual ~Machine() = default;

  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }

  // Bring the display up to date with the cell screen.  Called by the key
  // reads and pauses; nothing else needs to call it.
  virtual void present() = 0;

  // True when a key is waiting; never blocks.
  virtual bool keyWaiting() = 0;
  // Next key word; blocks until there is one (presents first).  key::Mouse
  // stands for a mouse report, then given by lastClick().
  virtual KeyWord readKey() = 0;
  const MouseClick& lastClick() const { return click_; }
  // Whether the terminal is asked for mouse reports while the program's
  // screen is up (off by default).
  virtual void setMouseReporting(bool) {}
  // Blocks until a key is waiting, a signal came (a resize, say), `ms` have
  // passed (-1: no limit) or the clock of clockMs() has reached `untilMs`
  // (-1: none); presents first.  True when a key is waiting.  An idle wait
  // costs no CPU.
  virtual bool waitKey(int ms, long long untilMs = -1) = 0;

  // How often the lock states must be read while no key comes, in ms; -1
  // when they only change with a key.
  virtual int lockPollMs() { return -1; }
  virtual LockStates locks() = 0;

  // False while the terminal cannot show the screen (smaller than 80 x 24).
  virtual bool screenShown() { return true; }
  // Rows of the screen the terminal shows now: 25, or 24 with row 24 folded
  // away (ShownRows).
  virtual int shownRows() { return kRows; }
  // A line the too-small notice shows on the row after its own (empty: none).
  virtual void noticeLine(std::string_view line) { (void)line; }
  // Run when the user ends the program from the too-small notice; it shuts
  // the program down cleanly and does not return.
  std::function<void()> quitRequest;
  // Whether ending from the notice would lose work (nullptr: never).  The
  // notice then asks first; Y runs saveRequest, which keeps the work without
  // a word on the screen, before quitRequest.
  std::function<bool()> workUnsaved;
  std::function<void()> saveRequest;
  // Ctrl-Z stops the program (as SIGTSTP does) when a job-control shell can
  // bring it back; otherwise `refuse` runs (nullptr: nothing).  False: Ctrl-Z
  // is a key like any other.
  bool ctrlZStops = true;
  std::function<void()> refuse;
  // The program's last word when a hang-up or SIGTERM ends it: the real
  // machine runs it once, from the program's own flow (not inside the signal
  // handler) and before the terminal is restored, so it may write files and
  // console lines.  runEndingHook clears the hook before calling it.
  EndingHook* endingHook = nullptr;
  void runEndingHook() {
    EndingHook* h = endingHook;
    endingHook = nullptr;
    if (h) h->programEnds();
  }
  virtual TimeOfDay timeOfDay() = 0;
  virtual Date today() = 0;
  // Milliseconds on a clock that never goes back and runs on while the
  // program is stopped and while the machine sleeps; for deadlines.
  virtual long long clockMs() = 0;

  // A tone of `hz` for `ms` milliseconds; takes its time.  A signal (a
  // refusal, right, wrong): where no sound device plays it, the terminal bell
  // stands in, once for the tones of one event (until the next key is read
  // or silence()).
  virtual void tone(int hz, int ms) = 0;
  // A tone that only goes with what the screen shows, then a pause of
  // `pauseMs`: where no device plays it, nothing stands in.  A key ends both
  // at once (the tone cut off) and stays to be read; true then.
  virtual bool click(int hz, int ms, int pauseMs) = 0;
  // Silence (the speaker off): the end of a signal's tones; used on exit.
  virtual void silence() {}
  // A pause of `ms` milliseconds (presents first).
  virtual void pause(int ms) = 0;

  // Display kind: true for a monochrome display.
  virtual bool monochrome() = 0;

  // The largest block of memory the bank may obtain, in bytes.
  virtual std::size_t largestFreeBlock() = 0;

  // A line on standard output: on the normal screen of the terminal, outside
  // the program's own screen (the banner, the memory message).
  virtual void consoleLine(std::string_view line) = 0;

  // Gives the terminal back (normal screen, cursor shown, modes reset): the
  // clearing of the screen on exit.  Console lines after it stay visible.  A
  // later present takes the program's screen up again.
  virtual void leaveScreen() {}

  // The printer: the default destination of the printing system.  One report
  // is one job: started, fed, then ended (handed over whole) or abandoned.
  // Each returns false (the start: why not) when the printing system failed.
  virtual PrinterFacts printerFacts() = 0;
  virtual JobStart printerStart() = 0;
  virtual bool printerWrite(const char* bytes, std::size_t n) = 0;
  virtual bool printerEnd() = 0;
  virtual void printerAbandon() = 0;

  // End of the program: the terminal is put back as it was, then exit.
  [[noreturn]] virtual void exitProgram(int code) = 0;

 protected:
  Screen screen_;
  MouseClick click_;
};

// The machine the programs run on; set once by main (or by a test) before
// anything is drawn, and the same for the whole run.  It stays reachable here
// rather than passed: it is the one seam every drawing routine writes
// through, and the std::terminate handler, which gets no parameters, must
// reach the same machine to put the terminal back.
Machine& M();
void SetMachine(Machine* m);

// What std::terminate runs: `run(owner)`, which does not return; with none
// set it aborts.  ClearTerminate takes it away only when `owner` set it.
void SetTerminate(void* owner, void (*run)(void* owner));
void ClearTerminate(const void* owner);

}  // namespace qz
