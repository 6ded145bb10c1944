// Counts heap allocations of the whole process, so a benchmark can report how
// many a piece of work made.
#pragma once
#include <cstddef>

namespace qz::bench {

std::size_t AllocationCount();

}  // namespace qz::bench
