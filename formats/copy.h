// Texts copied many bytes at a time, the bytes of a class written in another
// form (escaped, or as UTF-8): the writers' inner loop.  Whole blocks are
// stored, so the room a copy writes into needs a DocBytes' slack.
//
// A class is a struct with
//   static bool has(char c);              whether c is written in its other form
//   static char* put(char* p, char c);    writes that form at p; its end
//   static unsigned Hits16(__m128i v);    bit i: byte i of the 16 is of the class
//                                         (SSE2 only)
//   static unsigned Hits16Wide(__m128i v), Hits32(__m256i v);
//                                         the same, with AVX2 (gnu::target)
#pragma once
#if defined(__x86_64__) && defined(__GNUC__)
#define QZ_WIDE_TEXT 1
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace qz {

#ifdef QZ_WIDE_TEXT
// Whether the processor has the wider compares (AVX2).
inline bool WideTextAvailable() {
  static const bool wide = __builtin_cpu_supports("avx2");
  return wide;
}
#endif

// Up to eight byte values as tables for finding them many at a time: the
// values' high halves get a bit each; `hi` holds it under the high half, `lo`
// under the low half of every value that has it.  A byte is one of the
// values when its two entries share a bit.
struct NibbleSet {
  std::uint8_t lo[16] = {}, hi[16] = {};
  constexpr bool has(char c) const {
    auto b = static_cast<std::uint8_t>(c);
    return (lo[b & 15] & hi[b >> 4]) != 0;
  }
};
constexpr NibbleSet MakeNibbleSet(std::string_view values) {
  NibbleSet n;
  int bits = 0;
  for (char c : values) {
    auto b = static_cast<std::uint8_t>(c);
    if (!n.hi[b >> 4]) {
      if (bits == 8) throw "more high halves than a byte has bits";
      n.hi[b >> 4] = static_cast<std::uint8_t>(1u << bits++);
    }
    n.lo[b & 15] = static_cast<std::uint8_t>(n.lo[b & 15] | n.hi[b >> 4]);
  }
  return n;
}

#ifdef QZ_WIDE_TEXT
// Bit i: byte i is one of the set's values.
[[gnu::target("avx2"), gnu::always_inline]] inline unsigned NibbleHits(__m256i v, const NibbleSet& n) {
  const __m256i lo = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(n.lo)));
  const __m256i hi = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(n.hi)));
  const __m256i low4 = _mm256_set1_epi8(0x0F);
  __m256i both = _mm256_and_si256(_mm256_shuffle_epi8(lo, _mm256_and_si256(v, low4)),
                                  _mm256_shuffle_epi8(hi, _mm256_and_si256(_mm256_srli_epi16(v, 4), low4)));
  return ~static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(both, _mm256_setzero_si256())));
}
[[gnu::target("avx2"), gnu::always_inline]] inline unsigned NibbleHits(__m128i v, const NibbleSet& n) {
  const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(n.lo));
  const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(n.hi));
  const __m128i low4 = _mm_set1_epi8(0x0F);
  __m128i both = _mm_and_si128(_mm_shuffle_epi8(lo, _mm_and_si128(v, low4)),
                               _mm_shuffle_epi8(hi, _mm_and_si128(_mm_srli_epi16(v, 4), low4)));
  return 0xFFFFu & ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(both, _mm_setzero_si128())));
}
#endif

// The bytes of Set::kBytes (at most eight values) written by Set::escape.
template <class Set>
struct Escaping {
  static constexpr NibbleSet kSet = MakeNibbleSet(Set::kBytes);
  static bool has(char c) { return kSet.has(c); }
  static char* put(char* p, char c) { return Set::escape(p, c); }
#ifdef __SSE2__
  static unsigned Hits16(__m128i v) {
    __m128i h = _mm_setzero_si128();
    for (char c : Set::kBytes) h = _mm_or_si128(h, _mm_cmpeq_epi8(v, _mm_set1_epi8(c)));
    return static_cast<unsigned>(_mm_movemask_epi8(h));
  }
#endif
#ifdef QZ_WIDE_TEXT
  [[gnu::target("avx2")]] static unsigned Hits16Wide(__m128i v) { return NibbleHits(v, kSet); }
  [[gnu::target("avx2")]] static unsigned Hits32(__m256i v) { return NibbleHits(v, kSet); }
#endif
};

namespace copy_detail {

#ifdef __SSE2__
// The n (< 16) bytes at `in` copied to `p` as far as the first of the class
// (by overlapping loads and stores, which may copy more); its index, or n.
template <class C, unsigned (*Hits)(__m128i)>
[[gnu::always_inline]] inline std::size_t Short(char* p, const char* in, std::size_t n) {
  if (n >= 8) {
    __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in));
    __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + n - 8));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), a);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p + n - 8), b);
    unsigned ma = Hits(a) & 0xFF, mb = Hits(b) & 0xFF;
    return ma ? static_cast<std::size_t>(__builtin_ctz(ma)) : mb ? n - 8 + static_cast<std::size_t>(__builtin_ctz(mb)) : n;
  }
  if (n >= 4) {
    std::uint32_t x, y;
    std::memcpy(&x, in, 4);
    std::memcpy(&y, in + n - 4, 4);
    std::memcpy(p, &x, 4);
    std::memcpy(p + n - 4, &y, 4);
    unsigned ma = Hits(_mm_cvtsi32_si128(static_cast<int>(x))) & 0xF,
             mb = Hits(_mm_cvtsi32_si128(static_cast<int>(y))) & 0xF;
    return ma ? static_cast<std::size_t>(__builtin_ctz(ma)) : mb ? n - 4 + static_cast<std::size_t>(__builtin_ctz(mb)) : n;
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (C::has(in[i])) return i;
    p[i] = in[i];
  }
  return n;
}

template <class C>
char* CopyNarrow(char* p, const char* in, const char* end) {
  for (;;) {
    while (end - in >= 16) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
      unsigned m = C::Hits16(v);
      if (!m) {
        in += 16;
        p += 16;
        continue;
      }
      // The bytes before the first of the class are in place already.
      auto k = static_cast<unsigned>(__builtin_ctz(m));
      in += k;
      p = C::put(p + k, *in++);
    }
    std::size_t k = Short<C, C::Hits16>(p, in, static_cast<std::size_t>(end - in));
    p += k;
    in += k;
    if (in == end) return p;
    p = C::put(p, *in++);
  }
}
#endif

#ifdef QZ_WIDE_TEXT
template <class C>
[[gnu::target("avx2")]] char* CopyWide(char* p, const char* in, const char* end) {
  for (;;) {
    while (end - in >= 32) {
      __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
      unsigned m = C::Hits32(v);
      if (!m) {
        in += 32;
        p += 32;
        continue;
      }
      auto k = static_cast<unsigned>(__builtin_ctz(m));
      in += k;
      p = C::put(p + k, *in++);
    }
    auto n = static_cast<std::size_t>(end - in);
    std::size_t k;
    if (n >= 16) {
      // Two sixteens over each other.
      __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
      __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + n - 16));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p), a);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p + n - 16), b);
      unsigned ma = C::Hits16Wide(a), mb = C::Hits16Wide(b);
      k = ma ? static_cast<std::size_t>(__builtin_ctz(ma)) : mb ? n - 16 + static_cast<std::size_t>(__builtin_ctz(mb)) : n;
    } else {
      k = Short<C, C::Hits16Wide>(p, in, n);
    }
    p += k;
    in += k;
    if (in == end) return p;
    p = C::put(p, *in++);
  }
}
#endif

}  // namespace copy_detail

// The copies as policies, for code compiled once for each width (the wide
// one where WideTextAvailable): Copy::Text<C>(p, s) puts the bytes of `s`
// at `p`, those of class C in their other form, and returns the end.
struct NarrowCopy {
  template <class C>
  static char* Text(char* p, std::string_view s) {
    const char* in = s.data();
    const char* end = in + s.size();
#ifdef __SSE2__
    return copy_detail::CopyNarrow<C>(p, in, end);
#else
    for (; in < end; ++in) p = C::has(*in) ? C::put(p, *in) : (*p = *in, p + 1);
    return p;
#endif
  }
};
#ifdef QZ_WIDE_TEXT
struct WideCopy {
  template <class C>
  [[gnu::target("avx2")]] static char* Text(char* p, std::string_view s) {
    return copy_detail::CopyWide<C>(p, s.data(), s.data() + s.size());
  }
};
#endif

// F::With<Copy>(args...) with the copy the processor has, each compiled
// whole for its copy, so that the copies go in place.
template <class F, class... A>
[[gnu::flatten]] auto WithNarrowCopy(A&... a) {
  return F::template With<NarrowCopy>(a...);
}
#ifdef QZ_WIDE_TEXT
template <class F, class... A>
[[gnu::target("avx2"), gnu::flatten]] auto WithWideCopy(A&... a) {
  return F::template With<WideCopy>(a...);
}
#endif
template <class F, class... A>
inline auto WithCopy(A&... a) {
#ifdef QZ_WIDE_TEXT
  if (WideTextAvailable()) return WithWideCopy<F>(a...);
#endif
  return WithNarrowCopy<F>(a...);
}

// The bytes of `s` at `p`, those of class C in their other form, through
// the copy the processor has; the end.
template <class C>
inline char* CopyText(char* p, std::string_view s) {
#ifdef QZ_WIDE_TEXT
  if (WideTextAvailable()) return WideCopy::Text<C>(p, s);
#endif
  return NarrowCopy::Text<C>(p, s);
}

}  // namespace qz
