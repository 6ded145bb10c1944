// Finding field ends many bytes at a time, and the scan that reads the
// questions' fields from a block with its cursor in registers.  Inline, for
// the readers of the question file and of the field stream.
#pragma once
#if defined(__x86_64__) && defined(__GNUC__)
#define QZ_WIDE_SCAN 1
#endif
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#ifdef QZ_WIDE_SCAN
#include <immintrin.h>
#endif
#include <algorithm>
#include <cstring>

#include "bank/fields.h"

namespace qz {

inline bool EndsField(std::uint8_t b) { return b == kFieldEnd || b == kGroupEnd || b == kDataEnd; }

#ifdef __SSE2__
// 0xFF in each byte of the sixteen that ends a field.
[[gnu::always_inline]] inline __m128i EndsVector(__m128i v) {
  const __m128i zero = _mm_setzero_si128(), group = _mm_set1_epi8(static_cast<char>(kGroupEnd)),
                data = _mm_set1_epi8(static_cast<char>(kDataEnd));
  return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, zero), _mm_cmpeq_epi8(v, group)), _mm_cmpeq_epi8(v, data));
}

// Bit i: byte i of the sixteen ends a field.
[[gnu::always_inline]] inline unsigned EndsMask16(const std::uint8_t* b) {
  __m128i v;
  std::memcpy(&v, b, 16);
  return static_cast<unsigned>(_mm_movemask_epi8(EndsVector(v)));
}
#endif

// First byte at or after `from` that ends a field, else `end`; sixteen bytes
// compared at a time.
[[gnu::always_inline]] inline long FindTerminator(const std::uint8_t* buf, long from, long end) {
  long p = from;
#ifdef __SSE2__
  for (; p + 16 <= end; p += 16)
    if (unsigned m = EndsMask16(buf + p)) return p + __builtin_ctz(m);
#endif
  for (; p < end; ++p)
    if (EndsField(buf[p])) return p;
  return end;
}

// A field's bytes, few as they are, copied in place rather than by a call.
[[gnu::always_inline]] inline void CopyShort(char* d, const std::uint8_t* s, long n) {
  if (n >= 16) {
    for (long i = 0; i + 16 <= n; i += 16) std::memcpy(d + i, s + i, 16);
    std::memcpy(d + n - 16, s + n - 16, 16);
  } else if (n >= 8) {
    std::memcpy(d, s, 8);
    std::memcpy(d + n - 8, s + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(d, s, 4);
    std::memcpy(d + n - 4, s + n - 4, 4);
  } else if (n > 0) {
    d[0] = static_cast<char>(s[0]);
    d[n / 2] = static_cast<char>(s[n / 2]);
    d[n - 1] = static_cast<char>(s[n - 1]);
  }
}

// A field that runs on past the block's end: taken a run at a time, the
// rest after the refill.
void ReadFieldAcross(FieldReader& r, const TextRef& out);

// ReadField, in place where the questions are read: the usual field (it and
// the byte after its end lie in the block) without a call.
[[gnu::always_inline]] inline void TakeField(FieldReader& r, const TextRef& out) {
  *out.len = 0;
  if (r.ioError || r.endOfData) {
    r.lastEnd = kDataEnd;
    r.lastLength = 0;
    return;
  }
  const std::uint8_t* buf = r.buf;
  long pos = r.pos, got = r.got;
  long p = FindTerminator(buf, pos, got);
  if (p + 1 >= got) return ReadFieldAcross(r, out);
  r.lastEnd = buf[p];
  r.lastLength = p - pos;
  long n = std::min(p - pos, static_cast<long>(out.cap));
  CopyShort(out.buf, buf + pos, n);
  *out.len = static_cast<std::uint16_t>(n);
  r.pos = p + 1;
  if (buf[p] == kDataEnd || buf[p + 1] == kDataEnd) r.endOfData = true;
}

// The `N` bytes at `s` copied to `d` in pieces of `W` (the last one over some
// already copied).
template <std::size_t N, std::size_t W>
[[gnu::always_inline]] inline void FillRoom(char* d, const std::uint8_t* s) {
  if constexpr (N < 16) {
    std::memcpy(d, s, N);
  } else if constexpr (N < W) {
    FillRoom<N, 16>(d, s);
  } else {
    for (std::size_t k = 0; k + W <= N; k += W) std::memcpy(d + k, s + k, W);
    if (N % W) std::memcpy(d + N - W, s + N - W, W);
  }
}

// Bit i: byte i of the 64 ends a field; sixteen bytes compared at a time.
struct Ends16 {
  static constexpr std::size_t kPiece = 16;  // bytes a text is copied by
  [[gnu::always_inline]] static std::uint64_t Of(const std::uint8_t* b) {
    std::uint64_t m = 0;
#ifdef __SSE2__
    for (int k = 0; k < 4; ++k) m |= static_cast<std::uint64_t>(EndsMask16(b + 16 * k)) << (16 * k);
#else
    for (int i = 0; i < 64; ++i) m |= static_cast<std::uint64_t>(EndsField(b[i])) << i;
#endif
    return m;
  }
};

#ifdef QZ_WIDE_SCAN
// The same, thirty-two at a time, for processors that have the wider compares.
struct Ends32 {
  static constexpr std::size_t kPiece = 32;
  // A byte ends a field when it equals the entry of its low four bits in a
  // table holding 0, 26 and 255 under their own low bits, and 0 elsewhere
  // (which no byte with those low bits equals).
  static_assert(kFieldEnd == 0 && (kDataEnd & 15) == 10 && (kGroupEnd & 15) == 15);
  [[gnu::target("avx2")]] static std::uint32_t Half(const std::uint8_t* b) {
    const __m256i ends = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<char>(kDataEnd), 0, 0, 0, 0,
                                          static_cast<char>(kGroupEnd), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                          static_cast<char>(kDataEnd), 0, 0, 0, 0, static_cast<char>(kGroupEnd));
    __m256i v;
    std::memcpy(&v, b, 32);
    __m256i low = _mm256_and_si256(v, _mm256_set1_epi8(0x0F));
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_shuffle_epi8(ends, low), v)));
  }
  [[gnu::target("avx2")]] static std::uint64_t Of(const std::uint8_t* b) {
    return Half(b) | static_cast<std::uint64_t>(Half(b + 32)) << 32;
  }
};
#endif

// The fields of the questions read from a block with the cursor and the
// field ends in registers: the ends of 64 bytes at a time are found apart
// from the cursor, so that finding one field's end need not wait for the
// last one's.  Fields in the block's last bytes, and those that run past
// it, go through TakeField; the scan then takes up the reader's place.
template <class Ends>
class FieldScan {
 public:
  explicit FieldScan(FieldReader& r) : r_(r) { Resume(); }
  ~FieldScan() { r_.pos = pos_; }
  FieldScan(const FieldScan&) = delete;
  FieldScan& operator=(const FieldScan&) = delete;

  // TakeField of a text; its room is filled whole, the bytes past the
  // field being of no account.
  template <std::size_t N>
  [[gnu::always_inline]] void Take(Text<N>& out) {
    long p;
    if (pos_ + static_cast<long>(N) <= limit_ && NextEnd(p)) {
      FillRoom<N, Ends::kPiece>(out.buf, buf_ + pos_);
      out.len = static_cast<std::uint16_t>(std::min<long>(p - pos_, N));
      pos_ = p + 1;
      bits_ &= bits_ - 1;
      if (buf_[p] == kDataEnd || buf_[p + 1] == kDataEnd) {
        r_.endOfData = true;
        limit_ = -1;
      }
      return;
    }
    r_.pos = pos_;
    TakeField(r_, out.ref());
    Resume();
  }

 private:
  // The reader's place and block taken up again.
  void Resume() {
    buf_ = r_.buf;
    pos_ = r_.pos;
    // After the end of the data, or an error, every field goes through TakeField.
    limit_ = r_.ioError || r_.endOfData ? -1 : r_.got;
    // Whole 64s that leave the byte after any end in them in the block.
    words_ = (r_.got - 1) / 64;
    word_ = pos_ / 64;
    bits_ = word_ < words_ ? Ends::Of(buf_ + 64 * word_) & (~0ull << (pos_ % 64)) : 0;
  }
  // The first field end at or after the cursor, in the block's whole 64s.
  [[gnu::always_inline]] bool NextEnd(long& p) {
    while (bits_ == 0) {
      if (++word_ >= words_) return false;
      bits_ = Ends::Of(buf_ + 64 * word_);
    }
    p = 64 * word_ + __builtin_ctzll(bits_);
    return true;
  }

  FieldReader& r_;
  const std::uint8_t* buf_;
  long pos_;
  long limit_;  // the room of a field read here must end within it
  long words_, word_;
  std::uint64_t bits_;  // the ends in 64-byte word `word_` at and after the cursor
};

}  // namespace qz
