#include "platform/random.h"

#include "platform/machine.h"

namespace qz {

// splitmix64: small, fast and well spread for every seed.
std::uint64_t RandomSource::next() {
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

void RandomSource::seedFromTimeOfDay() {
  TimeOfDay t = M().timeOfDay();
  seed(((static_cast<std::uint64_t>(t.hour) * 60 + t.minute) * 60 + t.second) * 100 + t.hundredths);
}

int RandomSource::below(int n) {
  if (n < 1) return 0;
  // Rejection keeps every value equally likely.
  std::uint64_t limit = UINT64_MAX - UINT64_MAX % static_cast<std::uint64_t>(n);
  std::uint64_t v;
  do v = next();
  while (v >= limit);
  return static_cast<int>(v % static_cast<std::uint64_t>(n));
}

}  // namespace qz
