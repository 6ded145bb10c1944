// The scripted machine for tests: keys from a queue, a clock that advances as
// the program polls or waits, recorded tones and console lines.  Nothing the
// program does here touches the real terminal.
#pragma once
#include <cstddef>
#include <string_view>

#include "platform/machine.h"

namespace qz {

// Thrown when the program waits for a key and the script has none left, so a
// test can stop a command midway and read the screen.
struct ScriptEnd {};
// Thrown by exitProgram on the scripted machine.
struct ProgramExit {
  int code;
};

struct ToneRecord {
  int hz;
  int ms;
  long long atMs;  // clock when the tone started
};

class ScriptedMachine : public Machine {
 public:
  static constexpr std::size_t kMaxKeys = 4096;
  static constexpr std::size_t kMaxTones = 4096;
  static constexpr std::size_t kMaxLines = 64;

  ScriptedMachine();

  // Queue a key that becomes available `afterMs` after the previous key was read.
  void press(KeyWord k, long afterMs = 0);
  // Queue a mouse report over screen cell (col, row), as a key is queued.
  void pressMouse(int col, int row, int button = MouseClick::kLeft, long afterMs = 0);
  // Queue the keys of a CP437 text, one character each.
  void type(std::string_view text);
  std::size_t keysLeft() const { return count_; }
  void clearKeys() { head_ = count_ = 0; }

  void setTime(TimeOfDay t);
  void setDate(Date d) { date_ = d; }
  long long nowMs() const { return nowMs_; }
  // The screen cannot be shown from `fromMs` to `toMs` on the clock, as on a
  // terminal made too small and then large again; each change ends a wait,
  // as the resize signal does.
  void hideBetween(long long fromMs, long long toMs) {
    hideFromMs_ = fromMs;
    hideToMs_ = toMs;
  }
  void advance(long long ms) { nowMs_ += ms; }
  // Rows of the terminal the screen is shown on; 24 folds it (ShownRows).
  int termRows = kRows;
  // The terminal takes `rows` rows once the clock reaches `atMs`, as after a
  // resize while the program runs; that ends a wait, as the signal does.
  void resizeAt(long long atMs, int rows) {
    resizeAtMs_ = atMs;
    resizeRows_ = rows;
  }
  // What terminal row `termRow` shows from column `col`, as the terminal
  // shows the cells.
  Text<kCols> shownText(int col, int termRow, int len) const {
    return screen_.textAt(col, ScreenRowOn(termRow, ShownRows(rowsNow())), len);
  }

  LockStates lockStates;
  bool mono = false;
  std::size_t freeBlock = std::size_t{64} << 20;
  // How long the program may wait idle with no key left before ScriptEnd.
  long long idleLimitMs = 15LL * 60 * 1000;

  std::size_t toneCount() const { return toneCount_; }
  const ToneRecord& toneAt(std::size_t i) const { return tones_[i]; }
  void clearTones() { toneCount_ = 0; }

  std::size_t lineCount() const { return lineCount_; }
  std::string_view lineAt(std::size_t i) const { return lines_[i].view(); }

  // The printer: its state as the printing system gives it, jobs it refuses
  // (printerStart fails) and the bytes after which a write fails (-1: none).
  static constexpr std::size_t kMaxJobs = 64;
  static constexpr std::size_t kJobBytes = std::size_t{1} << 20;  // a full bank's report
  PrinterFacts printer;
  bool printerRefuses = false;
  bool printerBusy = false;  // jobs refused for now
  long printerFailAfter = -1;
  // Jobs ended or abandoned, with the bytes each received.
  std::size_t jobCount() const { return jobCount_; }
  std::string_view job(std::size_t i) const;
  bool jobAbandoned(std::size_t i) const { return jobAbandoned_[i]; }
  void clearJobs() { jobCount_ = jobBytesUsed_ = 0; }

  std::size_t presents = 0;
  bool screenLeft = false;

  void present() override {
    ++presents;
    screenLeft = false;
  }
  void leaveScreen() override { screenLeft = true; }
  void noticeLine(std::string_view line) override { notice = line; }
  // The line the too-small notice would show now.
  Text<kCols> notice;
  bool keyWaiting() override;
  KeyWord readKey() override;
  bool waitKey(int ms, long long untilMs = -1) override;
  bool screenShown() override { return nowMs_ < hideFromMs_ || nowMs_ >= hideToMs_; }
  int shownRows() override { return ShownRows(rowsNow()); }
  LockStates locks() override { return lockStates; }
  TimeOfDay timeOfDay() override;
  Date today() override { return date_; }
  long long clockMs() override { return nowMs_; }
  void tone(int hz, int ms) override;
  // Recorded as a tone; the clock moves to the key that ends it.
  bool click(int hz, int ms, int pauseMs) override;
  void pause(int ms) override { nowMs_ += ms; }
  bool monochrome() override { return mono; }
  std::size_t largestFreeBlock() override { return freeBlock; }
  void consoleLine(std::string_view line) override;
  PrinterFacts printerFacts() override { return printer; }
  JobStart printerStart() override;
  bool printerWrite(const char* bytes, std::size_t n) override;
  bool printerEnd() override;
  void printerAbandon() override;
  [[noreturn]] void exitProgram(int code) override;

 private:
  struct Queued {
    KeyWord key;
    long afterMs;
    MouseClick click;
  };
  bool headReady() const;
  int rowsNow() const { return resizeAtMs_ >= 0 && nowMs_ >= resizeAtMs_ ? resizeRows_ : termRows; }

  Queued keys_[kMaxKeys];
  std::size_t head_ = 0, count_ = 0;
  long long nowMs_ = 0;
  long long lastReadMs_ = 0;
  long long idleSinceKeysRanOut_ = 0;
  long long hideFromMs_ = -1, hideToMs_ = -1;
  long long resizeAtMs_ = -1;
  int resizeRows_ = kRows;
  Date date_{20, 12, 2026};
  ToneRecord tones_[kMaxTones];
  std::size_t toneCount_ = 0;
  Text<255> lines_[kMaxLines];
  std::size_t lineCount_ = 0;
  char jobBytes_[kJobBytes];
  std::size_t jobBytesUsed_ = 0;
  std::size_t jobStart_[kMaxJobs + 1] = {};
  bool jobAbandoned_[kMaxJobs] = {};
  std::size_t jobCount_ = 0;
  bool jobOpen_ = false;
  long jobWritten_ = 0;
  void closeJob(bool abandoned);
};

}  // namespace qz
