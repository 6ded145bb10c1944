// Terminal input to BIOS key words.  Bytes go in as they arrive; decoded keys
// come out of a small queue.  A sequence that could still grow (a lone Esc, a
// half-read escape sequence) waits until more bytes come or the reader calls
// flush() after a short quiet time.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/keys.h"

namespace qz {

// How long a lone Esc waits for a following byte before it counts as Esc.
inline constexpr int kEscWaitMs = 25;

class KeyDecoder {
 public:
  static constexpr std::size_t kQueue = 64;
  static constexpr std::size_t kMaxSeq = 48;

  void feed(const void* bytes, std::size_t n);
  void feed(std::uint8_t b);
  // No byte came for kEscWaitMs: take what is pending as typed.
  void flush();
  // Bytes of an unfinished sequence are held.
  bool pending() const { return len_ > 0; }

  bool hasKey() const { return count_ > 0; }
  // Bytes that may be fed without losing a key: each byte gives at most one,
  // and each held byte may give one more (Esc then a control key).
  std::size_t room() const { return count_ + len_ < kQueue ? kQueue - count_ - len_ : 0; }
  KeyWord popKey();
  // The report behind the last key::Mouse popped: terminal column and row,
  // from 1, and the button (MouseClick::Button).
  struct Report {
    int col = 0, row = 0, button = 0;
  };
  const Report& lastReport() const { return popped_; }
  void clear();

  // Lock states as reported with keys by terminals speaking the kitty keyboard
  // protocol; `locksKnown` stays false until such a key arrives.
  bool locksKnown = false;
  bool capsLock = false, numLock = false;
  // The terminal answered the protocol query (ESC [ ? flags u).
  bool protocolAnswered = false;
  // Ctrl-L came: the terminal is to be drawn afresh.  It never enters the queue.
  bool repaintAsked = false;
  // When set, Ctrl-Z never enters the queue either: stopAsked tells of it.
  bool takeCtrlZ = false;
  bool stopAsked = false;

 private:
  enum class Step { Incomplete, Done };
  Step parse(bool atTimeout);
  void consume(std::size_t n);
  void push(KeyWord k);
  void pushText(char32_t u);
  void pushAlt(std::uint8_t ascii);
  void csi(std::size_t finalAt);
  void ss3(std::size_t finalAt);
  void kitty(const int (*p)[3], int fields);
  void noteLocks(int mods);
  void pushMouse(int button, int col, int row);

  std::uint8_t buf_[kMaxSeq] = {};
  std::size_t len_ = 0;
  bool skipping_ = false;
  KeyWord queue_[kQueue] = {};
  Report reports_[kQueue] = {};
  Report popped_;
  std::size_t head_ = 0, count_ = 0;
};

}  // namespace qz
