// A keystroke test that asks the system costs a system call, and a report
// asks before every line.  A second ask within a millisecond cannot find a key
// a person typed in between, so it is answered from what is already known.
#pragma once

namespace qz {

inline constexpr long long kPollPaceUs = 1000;

struct PollPace {
  long long lastUs = -kPollPaceUs;
  // True when the system should be asked now (and remembers that it was).
  bool due(long long nowUs) {
    if (nowUs - lastUs < kPollPaceUs && nowUs >= lastUs) return false;
    lastUs = nowUs;
    return true;
  }
};

}  // namespace qz
