// The pseudo-random source of the shuffles: uniform integers, seeded from the
// time of day.
#pragma once
#include <cstdint>

namespace qz {

// Seeds from the machine's time of day (hours, minutes, seconds, hundredths).
void SeedRandom();
void SeedRandomWith(std::uint64_t seed);
// 0 to n - 1 (0 when n < 1).
int Random(int n);

}  // namespace qz
