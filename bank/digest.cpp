#include "bank/digest.h"

#include <cstring>

#include "bank/fields.h"
#include "bank/qfile.h"

namespace qz {

// Digest of a block, four words at a time: every step is one-to-one, so a
// block that differs in one word always gives another digest.
std::uint64_t DigestBlock(std::uint64_t h, const std::uint8_t* b, long n) {
  constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;
  auto mix = [](std::uint64_t x) {
    x *= kMul;
    return x ^ (x >> 32);
  };
  std::uint64_t lane[4] = {h, h ^ 1, h ^ 2, h ^ 3};
  long i = 0;
  for (; i + 32 <= n; i += 32)
    for (int k = 0; k < 4; ++k) {
      std::uint64_t x;
      std::memcpy(&x, b + i + 8 * k, 8);
      lane[k] = mix(lane[k] ^ x);
    }
  for (; i < n; ++i) lane[0] = mix(lane[0] ^ b[i]);
  h = mix(h ^ static_cast<std::uint64_t>(n));
  for (std::uint64_t l : lane) h = mix(h ^ l);
  return h;
}

namespace {

// Digest of the file image of the bank as it stands.  It has a buffer of its
// own: the bank's may hold a file opened for loading, not read yet.
std::uint64_t BankDigest(QuestionBank& b) {
  alignas(16) static std::uint8_t buffer[kFileBufferSize];
  FieldWriter w;
  StartWriter(w, nullptr, buffer);
  PutText(w, kQuestionSignature);
  PutBank(w, b);
  PutByte(w, kDataEnd);
  FlushWriter(w);
  return w.digest;
}

}  // namespace

void NoteBankFiled(QuestionBank& b) {
  b.filedDigest = BankDigest(b);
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
