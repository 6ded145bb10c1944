// One libFuzzer target; QZ_FUZZ_ENTRY names the entry point it drives.  A
// broken invariant is reported and ends the run as a crash would.
#include <cstdio>
#include <cstdlib>

#include "fuzz/entries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (const char* broken = qz::fuzz::QZ_FUZZ_ENTRY(data, size)) {
    std::fprintf(stderr, "broken: %s\n", broken);
    std::abort();
  }
  return 0;
}
