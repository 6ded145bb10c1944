/*
 * Runs a program against a simulated millisecond clock, so waits cost no real time. Queued keys
 * sit in a ring, each due a set delay after the previous read; `lastReadMs_` and the head entry
 * together decide when input is ready. Polls, waits, reads and tones move the clock on, and a
 * script that has run out ends the program by throwing ScriptEnd. Printer jobs share one byte
 * buffer and run from start through writes to end or abandon.
 */
#include "platform/scripted.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace qz {

namespace {
constexpr long long kDayMs = 24LL * 3600 * 1000;
}

ScriptedMachine::ScriptedMachine() { setTime({10, 0, 0, 0}); }

void ScriptedMachine::press(KeyWord k, long afterMs) {
  // A full ring drops the key; the ones already queued stay as they are.
  if (count_ == kMaxKeys) return;
  keys_[(head_ + count_) % kMaxKeys] = {k, afterMs, {}};
  ++count_;
}

void ScriptedMachine::pressMouse(int col, int row, int button, long afterMs) {
  if (count_ == kMaxKeys) return;
  keys_[(head_ + count_) % kMaxKeys] = {key::Mouse, afterMs, {col, row, button, 0}};
  ++count_;
}

void ScriptedMachine::type(std::string_view text) {
  for (char c : text) press(CharKey(static_cast<std::uint8_t>(c)));
}

void ScriptedMachine::setTime(TimeOfDay t) {
  nowMs_ = ((t.hour * 60LL + t.minute) * 60 + t.second) * 1000 + t.hundredths * 10;
  // The next key's delay counts from the new time; without this, setting the clock back an hour
  // would hold that key an hour longer.
  lastReadMs_ = nowMs_;
}

TimeOfDay ScriptedMachine::timeOfDay() {
  // The clock may run past midnight: 90061230 ms is 25 h 1 min 1.23 s and reads as 01:01:01.23.
  long long ms = nowMs_ % kDayMs;
  TimeOfDay t;
  t.hour = static_cast<int>(ms / 3600000);
  t.minute = static_cast<int>(ms / 60000 % 60);
  t.second = static_cast<int>(ms / 1000 % 60);
  t.hundredths = static_cast<int>(ms / 10 % 100);
  return t;
}

bool ScriptedMachine::headReady() const {
  return count_ > 0 && nowMs_ >= lastReadMs_ + keys_[head_].afterMs;
}

bool ScriptedMachine::keyWaiting() {
  if (headReady()) return true;
  nowMs_ += 1;  // a poll takes a little time, so a polling loop always moves on
  return false;
}

KeyWord ScriptedMachine::readKey() {
  present();
  if (count_ == 0) throw ScriptEnd{};
  long long ready = lastReadMs_ + keys_[head_].afterMs;
  // Reading early jumps to the moment the key is due; a key already overdue leaves the clock
  // alone.
  if (nowMs_ < ready) nowMs_ = ready;
  KeyWord k = keys_[head_].key;
  if (k == key::Mouse) {
    click_ = keys_[head_].click;
    click_.atMs = nowMs_;
  }
  head_ = (head_ + 1) % kMaxKeys;
  --count_;
  lastReadMs_ = nowMs_;
  idleSinceKeysRanOut_ = 0;
  return k;
}

bool ScriptedMachine::waitKey(int ms, long long untilMs) {
  present();
  constexpr long long kNever = -1;
  // `horizon` becomes the earliest end of the wait. At 1000 with `ms` 500 and `untilMs` 1200 it is
  // 1200, and a key due at exactly 1200 still counts as arrived.
  long long horizon = ms >= 0 ? nowMs_ + ms : kNever;
  if (untilMs >= 0) {
    long long at = untilMs > nowMs_ ? untilMs : nowMs_;
    if (horizon == kNever || at < horizon) horizon = at;
  }
  for (long long change : {hideFromMs_, hideToMs_, resizeAtMs_})
    if (change > nowMs_ && (horizon == kNever || change < horizon)) horizon = change;
  if (count_ > 0) {
    long long ready = std::max(nowMs_, lastReadMs_ + keys_[head_].afterMs);
    if (horizon == kNever || ready <= horizon) {
      nowMs_ = ready;
      return true;
    }
    nowMs_ = horizon;
    return false;
  }
  if (horizon == kNever) throw ScriptEnd{};
  // Idle time adds up over successive waits and only a read key resets it, so a loop of short
  // waits also reaches the limit.
  idleSinceKeysRanOut_ += horizon - nowMs_;
  nowMs_ = horizon;
  if (idleSinceKeysRanOut_ > idleLimitMs) throw ScriptEnd{};
  return false;
}

void ScriptedMachine::tone(int hz, int ms) {
  if (toneCount_ < kMaxTones) tones_[toneCount_++] = {hz, ms, nowMs_};
  nowMs_ += ms;
}

bool ScriptedMachine::click(int hz, int ms, int pauseMs) {
  long long start = nowMs_;
  tone(hz, ms);
  // tone() has moved the clock by `ms`; it goes back so that a key can end the click partway. With
  // 20 ms of tone, a 30 ms pause and a key due after 35, the clock stops at 35.
  nowMs_ = start;
  long long end = start + ms + pauseMs;
  long long ready = count_ > 0 ? std::max(start, lastReadMs_ + keys_[head_].afterMs) : end + 1;
  nowMs_ = ready <= end ? ready : end;
  return ready <= end;
}

void ScriptedMachine::consoleLine(std::string_view line) {
  if (lineCount_ < kMaxLines) lines_[lineCount_++] = line;
}

JobStart ScriptedMachine::printerStart() {
  if (printerBusy) return JobStart::Busy;
  if (jobOpen_ || printerRefuses || jobCount_ == kMaxJobs) return JobStart::Failed;
  jobOpen_ = true;
  jobWritten_ = 0;
  jobStart_[jobCount_] = jobBytesUsed_;
  return JobStart::Started;
}

bool ScriptedMachine::printerWrite(const char* bytes, std::size_t n) {
  if (!jobOpen_) return false;
  // A write that would cross the limit is refused whole: with a limit of 100 and 90 written, 11
  // more bytes store nothing.
  if (printerFailAfter >= 0 && jobWritten_ + static_cast<long>(n) > printerFailAfter) return false;
  if (n > kJobBytes - jobBytesUsed_) return false;
  std::memcpy(jobBytes_ + jobBytesUsed_, bytes, n);
  jobBytesUsed_ += n;
  jobWritten_ += static_cast<long>(n);
  return true;
}

void ScriptedMachine::closeJob(bool abandoned) {
  jobAbandoned_[jobCount_] = abandoned;
  // The end of this job is also the start of the next, which is why `jobStart_` has one entry more
  // than there are jobs.
  jobStart_[++jobCount_] = jobBytesUsed_;
  jobOpen_ = false;
}

bool ScriptedMachine::printerEnd() {
  if (!jobOpen_) return false;
  closeJob(false);
  return true;
}

void ScriptedMachine::printerAbandon() {
  if (jobOpen_) closeJob(true);
}

std::string_view ScriptedMachine::job(std::size_t i) const {
  return {jobBytes_ + jobStart_[i], jobStart_[i + 1] - jobStart_[i]};
}

void ScriptedMachine::exitProgram(int code) { throw ProgramExit{code}; }

}  // namespace qz
