#include "bank/digest.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "bank/field_scan.h"
#include "bank/fields.h"
#include "bank/qfile.h"
#include "platform/dosfs.h"

namespace qz {

namespace {

// The stream digest: each 32-byte stripe taken as four words, each word
// XORed with a key of its place among sixteen stripes and its halves
// multiplied into a lane, the word itself added to the same lane of a
// second set; even and odd stripes have lanes of their own, so that four sums grow
// side by side.  After every sixteen stripes each lane takes its second and
// is stirred, so that the order of the stripes counts.
constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;
constexpr std::uint64_t kPrime32 = 0x9E3779B1ull;
constexpr int kStripesPerRound = 16;

struct StripeKeys {
  std::uint64_t k[kStripesPerRound + 1][4];  // the last row: the stirring's
};
constexpr StripeKeys MakeKeys() {
  StripeKeys keys{};
  std::uint64_t x = 0x51ED27A0C9D4B3F1ull;
  for (auto& row : keys.k)
    for (auto& k : row) {
      x += kMul;
      std::uint64_t z = x;
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
      k = z ^ (z >> 31);
    }
  return keys;
}
alignas(32) constexpr StripeKeys kKeys = MakeKeys();

std::uint64_t Mix(std::uint64_t x) {
  x *= kMul;
  return x ^ (x >> 32);
}

// acc: products of even stripes [0, 4), of odd ones [4, 8); sums of words
// of even stripes [8, 12), of odd ones [12, 16).
void Stripes(std::uint64_t acc[16], long& done, const std::uint8_t* p, long count) {
  for (long i = 0; i < count; ++i, p += 32) {
    int at = static_cast<int>(done++ % kStripesPerRound);
    std::uint64_t* product = acc + 4 * (at & 1);
    std::uint64_t* sum = acc + 8 + 4 * (at & 1);
    std::uint64_t x[4];
    std::memcpy(x, p, 32);
    for (int j = 0; j < 4; ++j) {
      std::uint64_t dk = x[j] ^ kKeys.k[at][j];
      sum[j] += x[j];
      product[j] += (dk & 0xFFFFFFFFull) * (dk >> 32);
    }
    if (at == kStripesPerRound - 1)
      for (int j = 0; j < 8; ++j) {
        std::uint64_t a = acc[j] + acc[8 + j];
        acc[j] = (a ^ (a >> 47) ^ kKeys.k[kStripesPerRound][j & 3]) * kPrime32;
        acc[8 + j] = 0;
      }
  }
}

#ifdef QZ_WIDE_SCAN
[[gnu::target("avx2"), gnu::always_inline]] inline void Step(__m256i& prod, __m256i& total, const std::uint8_t* at,
                                                            const std::uint64_t* key) {
  __m256i d, k;
  std::memcpy(&d, at, 32);
  std::memcpy(&k, key, 32);
  __m256i dk = _mm256_xor_si256(d, k);
  total = _mm256_add_epi64(total, d);
  prod = _mm256_add_epi64(prod, _mm256_mul_epu32(dk, _mm256_srli_epi64(dk, 32)));
}

[[gnu::target("avx2"), gnu::always_inline]] inline __m256i Stirred(__m256i prod, __m256i total, __m256i stir,
                                                                  __m256i prime) {
  __m256i a = _mm256_add_epi64(prod, total);
  __m256i x = _mm256_xor_si256(_mm256_xor_si256(a, _mm256_srli_epi64(a, 47)), stir);
  __m256i lo = _mm256_mul_epu32(x, prime), hi = _mm256_mul_epu32(_mm256_srli_epi64(x, 32), prime);
  return _mm256_add_epi64(lo, _mm256_slli_epi64(hi, 32));
}

// The same, a stripe a step, each set of lanes in a register.
[[gnu::target("avx2")]] void StripesWide(std::uint64_t acc[16], long& done, const std::uint8_t* p, long count) {
  __m256i product[2], sum[2];
  std::memcpy(product, acc, 64);
  std::memcpy(sum, acc + 8, 64);
  const __m256i prime = _mm256_set1_epi64x(static_cast<long long>(kPrime32));
  __m256i stir;
  std::memcpy(&stir, kKeys.k[kStripesPerRound], 32);
  long i = 0;
  // Up to a round's start one at a time; then whole rounds; then the rest.
  for (; i < count && done % kStripesPerRound != 0; ++i, p += 32) {
    int at = static_cast<int>(done++ % kStripesPerRound);
    Step(product[at & 1], sum[at & 1], p, kKeys.k[at]);
    if (at == kStripesPerRound - 1)
      for (int s = 0; s < 2; ++s) {
        product[s] = Stirred(product[s], sum[s], stir, prime);
        sum[s] = _mm256_setzero_si256();
      }
  }
  for (; i + kStripesPerRound <= count; i += kStripesPerRound, p += 32 * kStripesPerRound) {
    for (int at = 0; at < kStripesPerRound; at += 2) {
      Step(product[0], sum[0], p + 32 * at, kKeys.k[at]);
      Step(product[1], sum[1], p + 32 * (at + 1), kKeys.k[at + 1]);
    }
    for (int s = 0; s < 2; ++s) {
      product[s] = Stirred(product[s], sum[s], stir, prime);
      sum[s] = _mm256_setzero_si256();
    }
    done += kStripesPerRound;
  }
  for (; i < count; ++i, p += 32) {
    int at = static_cast<int>(done++ % kStripesPerRound);
    Step(product[at & 1], sum[at & 1], p, kKeys.k[at]);
  }
  std::memcpy(acc, product, 64);
  std::memcpy(acc + 8, sum, 64);
}

// Whole rounds with an even and an odd stripe a step, both sets of lanes in
// one register (as they lie in `acc`); the rest as above.  Same result.
// Every lane kept: the zero-masked forms give the plain ones' results, and
// GCC 12's plain forms start from an undefined register it then warns about.
constexpr __mmask8 kAllLanes = 0xFF;

[[gnu::target("avx512f")]] void StripesWider(std::uint64_t acc[16], long& done, const std::uint8_t* p, long count) {
  long lead = std::min<long>(count, (kStripesPerRound - done % kStripesPerRound) % kStripesPerRound);
  if (lead > 0) StripesWide(acc, done, p, lead);
  p += 32 * lead;
  count -= lead;
  long rounds = count / kStripesPerRound;
  if (rounds > 0) {
    __m512i product = _mm512_loadu_si512(acc), sum = _mm512_loadu_si512(acc + 8);
    const __m512i prime = _mm512_set1_epi64(static_cast<long long>(kPrime32));
    const __m512i stir = _mm512_maskz_broadcast_i64x4(kAllLanes, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kKeys.k[kStripesPerRound])));
    for (long r = 0; r < rounds; ++r, p += 32 * kStripesPerRound) {
      for (int at = 0; at < kStripesPerRound; at += 2) {
        __m512i d = _mm512_loadu_si512(p + 32 * at), k = _mm512_loadu_si512(kKeys.k[at]);
        __m512i dk = _mm512_xor_si512(d, k);
        sum = _mm512_add_epi64(sum, d);
        product = _mm512_add_epi64(product, _mm512_maskz_mul_epu32(kAllLanes, dk, _mm512_maskz_srli_epi64(kAllLanes, dk, 32)));
      }
      __m512i a = _mm512_add_epi64(product, sum);
      __m512i x = _mm512_xor_si512(_mm512_xor_si512(a, _mm512_maskz_srli_epi64(kAllLanes, a, 47)), stir);
      __m512i lo = _mm512_maskz_mul_epu32(kAllLanes, x, prime), hi = _mm512_maskz_mul_epu32(kAllLanes, _mm512_maskz_srli_epi64(kAllLanes, x, 32), prime);
      product = _mm512_add_epi64(lo, _mm512_maskz_slli_epi64(kAllLanes, hi, 32));
      sum = _mm512_setzero_si512();
    }
    _mm512_storeu_si512(acc, product);
    _mm512_storeu_si512(acc + 8, sum);
    done += rounds * kStripesPerRound;
  }
  long rest = count - rounds * kStripesPerRound;
  if (rest > 0) StripesWide(acc, done, p, rest);
}

bool WiderAvailable() {
  static const bool wider = __builtin_cpu_supports("avx512f");
  return wider;
}
#endif

void AnyStripes(std::uint64_t acc[16], long& done, const std::uint8_t* p, long count) {
#ifdef QZ_WIDE_SCAN
  if (WideScanAvailable()) {
    if (count >= kStripesPerRound && WiderAvailable()) return StripesWider(acc, done, p, count);
    return StripesWide(acc, done, p, count);
  }
#endif
  Stripes(acc, done, p, count);
}

}  // namespace

StreamDigest::StreamDigest() : acc{kMul, kPrime32, ~kMul, ~kPrime32, kMul + 1, kPrime32 + 1, ~kMul - 1, ~kPrime32 - 1}, carry{} {}

void StreamDigest::feed(const std::uint8_t* b, long n) {
  if (carried > 0) {
    long take = std::min<long>(32 - carried, n);
    std::memcpy(carry + carried, b, static_cast<std::size_t>(take));
    carried += static_cast<int>(take);
    b += take;
    n -= take;
    if (carried < 32) return;
    AnyStripes(acc, stripes, carry, 1);
    carried = 0;
  }
  long whole = n / 32;
  AnyStripes(acc, stripes, b, whole);
  if (long rest = n - whole * 32; rest > 0) {
    std::memcpy(carry, b + whole * 32, static_cast<std::size_t>(rest));
    carried = static_cast<int>(rest);
  }
}

std::uint64_t StreamDigest::finish() const {
  std::uint64_t a[16];
  std::memcpy(a, acc, sizeof a);
  long done = stripes;
  if (carried > 0) {
    std::uint8_t last[32] = {};
    std::memcpy(last, carry, static_cast<std::size_t>(carried));
    AnyStripes(a, done, last, 1);
  }
  std::uint64_t h = Mix(static_cast<std::uint64_t>(stripes * 32 + carried));
  for (int j = 0; j < 8; ++j) h = Mix(h ^ (a[j] + a[8 + j]));
  return h;
}

namespace {

// Digest of the file image of the bank as it stands.  It has a buffer of its
// own: the bank's may hold a file opened for loading, not read yet.
std::uint64_t BankDigest(QuestionBank& b) {
  alignas(16) static std::uint8_t buffer[kFileBufferSize];
  FieldWriter w;
  StartWriter(w, nullptr, buffer);
  // The stream a save writes, so that a load or save may take the digest too.
  PutQuestionFile(w, b);
  return w.digest.finish();
}

// The digest of the bytes of the file at `path`; false when it cannot be read.
// Read a block at a time: the check runs at every save and allocates nothing.
bool FileBytesDigest(std::string_view path, std::uint64_t& digest) {
  DosFile file;
  bool read = false;
  if (OpenRead(file, path) && file.size <= (std::int64_t{64} << 20)) {
    StreamDigest d;
    alignas(16) std::uint8_t block[8192];
    long n;
    while ((n = ReadBlock(file, block, sizeof block)) > 0) d.feed(block, n);
    if (n == 0) {
      digest = d.finish();
      read = true;
    }
  }
  CloseFile(file);
  return read;
}

}  // namespace

void NoteBankFiled(QuestionBank& b, const QuestionFileResult* pass) {
  b.filedDigest = pass && pass->digested ? pass->digest : BankDigest(b);
  b.fileStamped = !b.unnamed;
  b.fileEndsEarly = false;
  // The load or save took it from the file it read or wrote.
  bool known = pass && pass->stamp.known;
  b.fileStamp = !b.fileStamped ? FileStamp() : known ? pass->stamp : StampOf(b.fileName);
  b.stampDigested = false;
  if (!StampRecent(b.fileStamp)) return;
  if (known && pass->bytesDigested) {
    b.stampDigest = pass->bytesDigest;
    b.stampDigested = true;
  } else if (StampOf(b.fileName) == b.fileStamp) {
    b.stampDigested = FileBytesDigest(b.fileName, b.stampDigest);
  }
}
bool FileChangedOnDisk(QuestionBank& b) {
  if (!b.fileStamped) return false;
  // A file that was not there then counts as changed once it is.
  FileStamp now = StampOf(b.fileName);
  if (!now.known) return false;
  if (!(now == b.fileStamp)) return true;
  if (!b.stampDigested) return false;
  std::uint64_t d = 0;
  if (FileBytesDigest(b.fileName, d) && d != b.stampDigest) return true;
  // Unchanged a second after its times: a later change moves them.
  if (!StampRecent(now)) b.stampDigested = false;
  return false;
}
bool BankDiffersFromFile(QuestionBank& b) { return b.fileEndsEarly || BankDigest(b) != b.filedDigest; }

}  // namespace qz
