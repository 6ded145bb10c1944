#include "bank/digest.h"

#include <algorithm>
#include <cstring>

#include "bank/field_scan.h"
#include "bank/fields.h"
#include "bank/qfile.h"

namespace qz {

namespace {

// The stream digest: four lanes; each 32-byte stripe taken as four words,
// each word XORed with a key of its place among sixteen stripes, its halves
// multiplied into its lane and the word itself added to the next lane; the
// lanes are stirred after every sixteen stripes, so that the order of the
// stripes counts.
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

void Stripes(std::uint64_t acc[4], long& done, const std::uint8_t* p, long count) {
  for (long i = 0; i < count; ++i, p += 32) {
    int at = static_cast<int>(done++ % kStripesPerRound);
    std::uint64_t x[4];
    std::memcpy(x, p, 32);
    for (int j = 0; j < 4; ++j) {
      std::uint64_t dk = x[j] ^ kKeys.k[at][j];
      acc[j ^ 1] += x[j];
      acc[j] += (dk & 0xFFFFFFFFull) * (dk >> 32);
    }
    if (at == kStripesPerRound - 1)
      for (int j = 0; j < 4; ++j) acc[j] = (acc[j] ^ (acc[j] >> 47) ^ kKeys.k[kStripesPerRound][j]) * kPrime32;
  }
}

#ifdef QZ_WIDE_SCAN
// The same, a stripe a step in one register.
[[gnu::target("avx2")]] void StripesWide(std::uint64_t acc[4], long& done, const std::uint8_t* p, long count) {
  __m256i a;
  std::memcpy(&a, acc, 32);
  const __m256i prime = _mm256_set1_epi64x(static_cast<long long>(kPrime32));
  for (long i = 0; i < count; ++i, p += 32) {
    int at = static_cast<int>(done++ % kStripesPerRound);
    __m256i d, k;
    std::memcpy(&d, p, 32);
    std::memcpy(&k, kKeys.k[at], 32);
    __m256i dk = _mm256_xor_si256(d, k);
    a = _mm256_add_epi64(a, _mm256_shuffle_epi32(d, _MM_SHUFFLE(1, 0, 3, 2)));
    a = _mm256_add_epi64(a, _mm256_mul_epu32(dk, _mm256_srli_epi64(dk, 32)));
    if (at == kStripesPerRound - 1) {
      std::memcpy(&k, kKeys.k[kStripesPerRound], 32);
      __m256i x = _mm256_xor_si256(_mm256_xor_si256(a, _mm256_srli_epi64(a, 47)), k);
      __m256i lo = _mm256_mul_epu32(x, prime), hi = _mm256_mul_epu32(_mm256_srli_epi64(x, 32), prime);
      a = _mm256_add_epi64(lo, _mm256_slli_epi64(hi, 32));
    }
  }
  std::memcpy(acc, &a, 32);
}
#endif

void AnyStripes(std::uint64_t acc[4], long& done, const std::uint8_t* p, long count) {
#ifdef QZ_WIDE_SCAN
  if (WideScanAvailable()) return StripesWide(acc, done, p, count);
#endif
  Stripes(acc, done, p, count);
}

}  // namespace

StreamDigest::StreamDigest() : acc{kMul, kPrime32, ~kMul, ~kPrime32}, carry{} {}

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
  std::uint64_t a[4] = {acc[0], acc[1], acc[2], acc[3]};
  long done = stripes;
  if (carried > 0) {
    std::uint8_t last[32] = {};
    std::memcpy(last, carry, static_cast<std::size_t>(carried));
    AnyStripes(a, done, last, 1);
  }
  std::uint64_t h = Mix(static_cast<std::uint64_t>(stripes * 32 + carried));
  for (std::uint64_t l : a) h = Mix(h ^ l);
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
  PutText(w, kQuestionSignature);
  PutByte(w, kDataEnd);
  PutByte(w, kGroupEnd);
  PutBank(w, b);
  PutByte(w, kDataEnd);
  FlushWriter(w);
  return w.digest.finish();
}

}  // namespace

void NoteBankFiled(QuestionBank& b, const QuestionFileResult* pass) {
  b.filedDigest = pass && pass->digested ? pass->digest : BankDigest(b);
  b.fileStamped = !b.unnamed;
  b.fileStamp = b.fileStamped ? StampOf(b.fileName) : FileStamp();
}
bool FileChangedOnDisk(QuestionBank& b) {
  if (!b.fileStamped) return false;
  // A file that was not there then counts as changed once it is.
  FileStamp now = StampOf(b.fileName);
  return now.known && !(now == b.fileStamp);
}
bool BankDiffersFromFile(QuestionBank& b) { return BankDigest(b) != b.filedDigest; }

}  // namespace qz
