// Built as a shared library: linked into the benchmarks, or preloaded into a
// program under test.  Every allocating entry point of the C library is
// replaced by one that counts and calls the library's own.
#include "bench/alloc_counter.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

extern "C" {
// Calling glibc's internal entry points directly needs no symbol lookup, which could itself
// allocate and re-enter the replacements below.
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void __libc_free(void*);
void* __libc_memalign(std::size_t, std::size_t);
void* __libc_valloc(std::size_t);
void* __libc_pvalloc(std::size_t);
}

namespace {

using Words = qz::bench::SharedAllocCounter::Words;
// Starts armed, so a process without a counter file counts from its first allocation, even one
// made before constructors run.
Words gLocal{1, 0};
Words* gWords = &gLocal;

inline void Count() {
  if (__atomic_load_n(&gWords->armed, __ATOMIC_RELAXED)) __atomic_add_fetch(&gWords->count, 1, __ATOMIC_RELAXED);
}

// A child started with the counter file counts into it, from when it is armed.
__attribute__((constructor)) void MapSharedCounter() {
  // With no usable file, counting stays in gLocal; otherwise later calls count in the shared
  // words, and earlier ones are not carried over.
  const char* file = getenv(qz::bench::SharedAllocCounter::kFileEnv);
  if (!file || !*file) return;
  int fd = open(file, O_RDWR | O_CLOEXEC);
  if (fd < 0) return;
  void* p = mmap(nullptr, sizeof(Words), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  if (p != MAP_FAILED) gWords = static_cast<Words*>(p);
}

}  // namespace

extern "C" {

void* malloc(std::size_t n) {
  Count();
  return __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t size) {
  Count();
  return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t n) {
  Count();
  return __libc_realloc(p, n);
}
void* reallocarray(void* p, std::size_t n, std::size_t size) {
  std::size_t total;
  // A wrapped product would yield a block smaller than asked for; the valid case is counted once,
  // inside realloc.
  if (__builtin_mul_overflow(n, size, &total)) {
    errno = ENOMEM;
    return nullptr;
  }
  return realloc(p, total);
}
void free(void* p) { __libc_free(p); }
void* memalign(std::size_t align, std::size_t n) {
  Count();
  return __libc_memalign(align, n);
}
void* aligned_alloc(std::size_t align, std::size_t n) { return memalign(align, n); }
int posix_memalign(void** out, std::size_t align, std::size_t n) {
  // A power of two shares no bit with its predecessor: 16 & 15 is 0, while 24 & 23 is 16 and is
  // refused.
  if (align < sizeof(void*) || (align & (align - 1)) != 0) return EINVAL;
  void* p = memalign(align, n);
  if (!p && n) return ENOMEM;
  *out = p;
  return 0;
}
void* valloc(std::size_t n) {
  Count();
  return __libc_valloc(n);
}
void* pvalloc(std::size_t n) {
  Count();
  return __libc_pvalloc(n);
}

}  // extern "C"

namespace qz::bench {

// Reads gLocal, not gWords, so counts made in a mapped file are not included.
std::size_t AllocationCount() { return __atomic_load_n(&gLocal.count, __ATOMIC_RELAXED); }

SharedAllocCounter::SharedAllocCounter(const std::string& file) : path(file) {
  int fd = open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  // Extending the emptied file fills it with zeros, so the child starts disarmed at count 0. On
  // failure words stays null, which callers must check before arm() or count().
  if (ftruncate(fd, sizeof(Words)) == 0) {
    void* p = mmap(nullptr, sizeof(Words), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p != MAP_FAILED) words = static_cast<Words*>(p);
  }
  close(fd);
}

SharedAllocCounter::~SharedAllocCounter() {
  if (words) munmap(words, sizeof(Words));
  unlink(path.c_str());
}

// Gives only the LD_PRELOAD value; the caller passes path under kFileEnv separately.
std::string SharedAllocCounter::preloadEnv() const { return QZ_ALLOC_LIBRARY; }

}  // namespace qz::bench
