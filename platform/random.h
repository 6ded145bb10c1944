// The pseudo-random source of the shuffles: uniform integers, seeded from the
// time of day.  Each program holds one for its test runs.
#pragma once
#include <cstdint>

namespace qz {

class RandomSource {
 public:
  // Seeds from the machine's time of day (hours, minutes, seconds, hundredths).
  void seedFromTimeOfDay();
  void seed(std::uint64_t s) { state_ = s; }
  // 0 to n - 1 (0 when n < 1).
  int below(int n);

 private:
  std::uint64_t next();
  std::uint64_t state_ = 0x9E3779B97F4A7C15ull;
};

}  // namespace qz
