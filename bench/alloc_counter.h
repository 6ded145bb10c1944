// Heap allocations counted at the C library level: malloc, calloc, realloc,
// posix_memalign, aligned_alloc, memalign, valloc, pvalloc and reallocarray.
// The library is linked into the benchmarks (counting their own process) and
// preloaded into a program under test, which then counts into a small file the
// benchmark maps: only while the file's armed word is set, so start-up can be
// left out.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace qz::bench {

// Allocations of this process so far.
std::size_t AllocationCount();

// The shared counter of a preloaded child: arm it once start-up is over.
struct SharedAllocCounter {
  struct Words {
    std::uint64_t armed;
    std::uint64_t count;
  };
  std::string path;
  Words* words = nullptr;

  explicit SharedAllocCounter(const std::string& file);
  ~SharedAllocCounter();
  SharedAllocCounter(const SharedAllocCounter&) = delete;
  SharedAllocCounter& operator=(const SharedAllocCounter&) = delete;

  // Environment for the child: the preload and the counter file.
  std::string preloadEnv() const;
  static constexpr const char* kFileEnv = "QZ_ALLOC_COUNTER";
  void arm() { __atomic_store_n(&words->armed, 1, __ATOMIC_SEQ_CST); }
  std::uint64_t count() const { return __atomic_load_n(&words->count, __ATOMIC_SEQ_CST); }
};

}  // namespace qz::bench
