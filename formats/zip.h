// Zip archives in memory, through libzip: written from named byte strings,
// read back by entry name within limits.  Entry names are only looked up,
// never taken as paths.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace qz {

// An archive of stored entries, in order; `finish` appends its bytes to
// `out`.  False when libzip could not make it (out of memory).
struct ZipWriter {
  std::string& out;
  ZipWriter(std::string& o);
  ~ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;
  // The bytes are kept until `finish` (moved in, when the caller can spare them).
  bool add(std::string_view name, std::string bytes);
  // The same, the bytes staying the caller's until `finish`.
  bool addView(std::string_view name, std::string_view bytes);
  bool finish();

 private:
  struct State;
  State* s;
};

// What a package may hold before it is refused.
struct ZipLimits {
  long long entries = 1000;
  std::uint64_t entryBytes = 16u << 20;  // one entry, unpacked
  std::uint64_t totalBytes = 64u << 20;  // the entries read, together
  std::uint64_t ratio = 200;             // unpacked to packed size of an entry
};

struct ZipReader {
  explicit ZipReader(std::string_view bytes, ZipLimits limits = {});
  ~ZipReader();
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;
  // Why the bytes are no archive to read, or nullptr.
  const char* error() const { return error_; }
  // The entry of that name into `out`; false with `why` when it is absent,
  // beyond the limits or damaged.
  bool read(std::string_view name, std::string& out, const char*& why);
  // The same into a buffer of its own, not cleared before the bytes come in.
  struct Bytes {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
    std::string_view view() const { return {data.get(), size}; }
  };
  bool read(std::string_view name, Bytes& out, const char*& why);

 private:
  // The entry into the room `room` gives for its size.
  bool readInto(std::string_view name, char* (*room)(void* to, std::size_t size), void* to, const char*& why);
  struct State;
  State* s = nullptr;
  ZipLimits limits_;
  std::uint64_t taken_ = 0;
  const char* error_ = nullptr;
};

}  // namespace qz
