#include "bank/qfile.h"

#include <algorithm>
#if defined(__x86_64__) && defined(__GNUC__)
#define QZ_WIDE_SCAN 1
#endif
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#ifdef QZ_WIDE_SCAN
#include <immintrin.h>
#endif
#include <cstring>

#include "bank/bank.h"

namespace qz {

bool WideScanAvailable() {
#ifdef QZ_WIDE_SCAN
  static const bool wide = __builtin_cpu_supports("avx2");
  return wide;
#else
  return false;
#endif
}

// ---- field stream ----

void StartWriter(FieldWriter& w, DosFile* file, std::uint8_t* buf) {
  w.file = file;
  w.buf = buf;
  w.pos = 0;
  w.error = false;
  w.fileError = 0;
  w.digest = 0xCBF29CE484222325ull;
  std::memset(buf, 0, kFileBufferSize);
}

namespace {

bool EndsField(std::uint8_t b) { return b == kFieldEnd || b == kGroupEnd || b == kDataEnd; }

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

// Takes the pending file-error code; a failure with or without one puts the
// writer or reader in error, keeping the first code.
bool Failed(bool ok, bool& error, int& fileError) {
  int code = TakeFileError();
  if (code == 0 && ok) return false;
  error = true;
  if (fileError == 0) fileError = code;
  return true;
}

void PutRaw(FieldWriter& w, const std::uint8_t* bytes, long n) {
  if (w.pos + n > kFileBufferSize) {
    if (!w.error) FlushWriter(w);
    w.pos = 0;  // after an error the buffer is merely reused
  }
  std::memcpy(w.buf + w.pos, bytes, static_cast<std::size_t>(n));
  w.pos += n;
}

}  // namespace

namespace {

// Text bytes as stored: those that would end the field as spaces.
void StoreText(std::uint8_t* d, const std::uint8_t* s, long n) {
  long i = 0;
#ifdef __SSE2__
  const __m128i space = _mm_set1_epi8(' ');
  auto store16 = [&](long at) {
    __m128i v;
    std::memcpy(&v, s + at, 16);
    __m128i hit = EndsVector(v);
    v = _mm_or_si128(_mm_andnot_si128(hit, v), _mm_and_si128(hit, space));
    std::memcpy(d + at, &v, 16);
  };
  for (; i + 16 <= n; i += 16) store16(i);
  // The rest as the last sixteen bytes, over some already stored.
  if (i < n && n >= 16) return store16(n - 16);
#endif
  for (; i < n; ++i) d[i] = EndsField(s[i]) ? ' ' : s[i];
}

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

}  // namespace

void PutText(FieldWriter& w, std::string_view text) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  long left = static_cast<long>(text.size());
  while (left > 0) {
    if (w.pos == kFileBufferSize) {
      if (!w.error) FlushWriter(w);
      w.pos = 0;  // after an error the buffer is merely reused
    }
    long n = std::min(left, kFileBufferSize - w.pos);
    StoreText(w.buf + w.pos, s, n);
    w.pos += n;
    s += n;
    left -= n;
  }
}

void PutByte(FieldWriter& w, std::uint8_t b) { PutRaw(w, &b, 1); }

void PutField(FieldWriter& w, std::string_view text, bool last) {
  PutText(w, text);
  PutByte(w, last ? kGroupEnd : kFieldEnd);
}

void FlushWriter(FieldWriter& w) {
  if (w.error) return;
  if (w.bytes) {
    w.bytes->append(reinterpret_cast<const char*>(w.buf), static_cast<std::size_t>(w.pos));
    w.pos = 0;
    return;
  }
  if (!w.file) {
    w.digest = DigestBlock(w.digest, w.buf, w.pos);
    w.pos = 0;
    return;
  }
  Failed(WriteBlock(*w.file, w.buf, w.pos), w.error, w.fileError);
  w.pos = 0;
}

void Refill(FieldReader& r) {
  if (!r.lastBlock) {
    r.base += r.got;
    long n;
    if (r.file) {
      n = ReadBlock(*r.file, r.buf, kFileBufferSize);
      Failed(n >= 0, r.ioError, r.fileError);
    } else {
      n = std::min<long>(kFileBufferSize, r.size - r.base);
      std::memcpy(r.buf, r.data + r.base, static_cast<std::size_t>(n));
    }
    r.got = n < 0 ? 0 : n;
    if (r.got < kFileBufferSize) r.lastBlock = true;
  }
  r.pos = 0;
}

void StartReader(FieldReader& r, DosFile* file, std::uint8_t* buf) {
  r.file = file;
  r.data = nullptr;
  r.size = 0;
  r.buf = buf;
  r.pos = 0;
  r.got = 0;
  r.base = 0;
  r.ioError = false;
  r.fileError = 0;
  r.lastBlock = false;
  r.endOfData = false;
}

void SetPosition(FieldReader& r, long pos) {
  r.pos = pos;
  if (r.pos >= r.got)
    r.endOfData = true;
  else if (r.buf[r.pos] == kDataEnd)
    r.endOfData = true;
}

void Advance(FieldReader& r) {
  if (r.ioError) return;
  ++r.pos;
  if (r.pos >= r.got) {
    if (!r.lastBlock) Refill(r);
    if (r.ioError || r.pos >= r.got) {
      r.endOfData = true;
      return;
    }
  }
  if (r.buf[r.pos] == kDataEnd) r.endOfData = true;
}

namespace {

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
void ReadFieldAcross(FieldReader& r, const TextRef& out) {
  while (!r.endOfData && !r.ioError) {
    long p = FindTerminator(r.buf, r.pos, r.got);
    long room = static_cast<long>(out.cap) - *out.len;
    long n = std::min(p - r.pos, room);
    CopyShort(out.buf + *out.len, r.buf + r.pos, n);
    *out.len = static_cast<std::uint16_t>(*out.len + n);
    if (p < r.got) {
      r.pos = p;
      if (r.buf[p] == kDataEnd) r.endOfData = true;
      break;
    }
    r.pos = p - 1;
    Advance(r);
  }
  Advance(r);
}

// ReadField, in place where the questions are read: the usual field (it and
// the byte after its end lie in the block) without a call.
[[gnu::always_inline]] inline void TakeField(FieldReader& r, const TextRef& out) {
  *out.len = 0;
  if (r.ioError || r.endOfData) return;
  const std::uint8_t* buf = r.buf;
  long pos = r.pos, got = r.got;
  long p = FindTerminator(buf, pos, got);
  if (p + 1 >= got) return ReadFieldAcross(r, out);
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

// The questions, read while the data lasts, at most `limit`; the number read.
template <class Ends>
[[gnu::always_inline]] inline int ReadQuestionTexts(FieldReader& r, QuestionBank& b, int limit) {
  FieldScan<Ends> scan(r);
  int read = 0;
  for (int n = 1; n <= limit && !r.ioError; ++n) {
    if (r.endOfData && n > 1) break;
    QuestionRecord& q = b.slot(n);
    for (auto& l : q.questionLines) scan.Take(l);
    scan.Take(q.answer);
    if (q.answer.empty()) q.answer = " ";
    scan.Take(q.hint);
    // Straight into the question's pool entries.
    for (auto& e : q.choiceEntries) {
      e = static_cast<std::int16_t>(PopFreeEntry(b));
      bool has = e != kNoEntry;
      scan.Take(has ? b.entry(e).line1 : b.choiceLines[0]);
      scan.Take(has ? b.entry(e).line2 : b.choiceLines[1]);
    }
    PopFreeSlot(b);
    q.nextLink = static_cast<std::uint8_t>(n + 1);
    q.prevLink = static_cast<std::uint8_t>(n - 1);
    read = n;
  }
  return read;
}

int ReadQuestionTexts16(FieldReader& r, QuestionBank& b, int limit) { return ReadQuestionTexts<Ends16>(r, b, limit); }
#ifdef QZ_WIDE_SCAN
[[gnu::target("avx2")]] int ReadQuestionTexts32(FieldReader& r, QuestionBank& b, int limit) {
  return ReadQuestionTexts<Ends32>(r, b, limit);
}
#endif

}  // namespace

void ReadField(FieldReader& r, const TextRef& out) { TakeField(r, out); }

// ---- writing either file ----

bool StartFile(FieldWriter& w, DosFile& f, std::string_view path, std::string_view signature,
               std::uint8_t* buf, LeftoverSweep* sweep) {
  bool created = CreateWrite(f, path, sweep);
  StartWriter(w, &f, buf);
  bool ok = !Failed(created, w.error, w.fileError);
  PutText(w, signature);
  PutByte(w, kDataEnd);
  PutByte(w, kGroupEnd);
  return ok;
}

void FinishFile(FieldWriter& w, DosFile& f) {
  PutByte(w, kDataEnd);
  if (!w.error) FlushWriter(w);
  if (!w.error) Failed(CommitWrite(f), w.error, w.fileError);
  if (w.error) AbandonWrite(f);
}

// ---- the question file ----

namespace {

std::string_view Flag(bool b) { return b ? "T" : "F"; }

// Counts and seconds are 16-bit values that cannot be negative.
int SmallCount(std::string_view field) {
  long v = ParseNumber(field);
  return static_cast<int>(std::clamp(v, 0L, 32767L));
}

void PutQuestion(FieldWriter& w, const QuestionBank& b, const QuestionRecord& q) {
  for (const auto& l : q.questionLines) PutField(w, l);
  // The editor turns any answer but A to E into "?" as soon as it sees it:
  // for the digest that is no change of the teacher's.
  bool letter = q.answer.size() == 1 && q.answer[0] >= 'A' && q.answer[0] <= 'E';
  PutField(w, w.file || w.bytes || letter ? q.answer.view() : std::string_view("?"));
  PutField(w, q.hint);
  for (int i = 0; i < 10; ++i) PutField(w, b.choiceLines[i], i == 9);
}

// Everything after the signature: the count, the options, the questions in
// their order.  The current question and its choice lines are as before.
void PutBank(FieldWriter& w, QuestionBank& b) {
  int keepSlot = b.currentSlot, keepNumber = b.currentNumber;
  const TestOptions& o = b.options;
  PutField(w, NumText(b.questionCount));
  PutField(w, NumText(o.timeLimit));
  PutField(w, Flag(o.randomizeQuestions));
  PutField(w, Flag(o.randomizeChoices));
  PutField(w, NumText(o.hintsAllowed));
  PutField(w, Flag(o.informRightWrong));
  PutField(w, Flag(o.informCorrectAnswer));
  PutField(w, o.reportHeader, true);

  FirstQuestion(b);
  for (int n = 0; n < kMaxQuestions; ++n) {
    LoadChoiceLines(b);
    if (!w.error) PutQuestion(w, b, b.current());
    if (b.current().nextLink == kLastMark) break;
    NextQuestion(b);
  }
  b.currentSlot = keepSlot;
  b.currentNumber = keepNumber;
  LoadChoiceLines(b);
}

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

QuestionFileResult WriteQuestionFile(QuestionBank& b, std::string_view path, bool keepExisting) {
  QuestionFileResult result;
  DosFile f;
  FieldWriter w;
  bool created = StartFile(w, f, path, kQuestionSignature, b.fileBuffer, &b.sweep);
  f.keepExisting = keepExisting;
  PutBank(w, b);
  FinishFile(w, f);
  if (w.error) result.status = created ? FileStatus::IoError : FileStatus::NotOpened;
  result.fileError = w.fileError;
  return result;
}

void EncodeQuestionFile(QuestionBank& b, std::string& bytes) {
  bytes.clear();
  FieldWriter w;
  StartWriter(w, nullptr, b.fileBuffer);
  w.bytes = &bytes;
  PutText(w, kQuestionSignature);
  PutByte(w, kDataEnd);
  PutByte(w, kGroupEnd);
  PutBank(w, b);
  PutByte(w, kDataEnd);
  FlushWriter(w);
}

namespace {

// The first block of a file or of bytes: signature and count.
QuestionFileResult CheckQuestionFile(QuestionFileReader& qr) {
  QuestionFileResult result;
  FieldReader& r = qr.fields;
  Refill(r);

  // Signature, then the count, checked before anything of the bank changes.
  bool signatureOk = !r.ioError && r.got >= static_cast<long>(kQuestionSignature.size()) &&
                     std::memcmp(r.buf, kQuestionSignature.data(), kQuestionSignature.size()) == 0;
  if (signatureOk) {
    Text<78> field;
    SetPosition(r, 21);
    ReadField(r, field.ref());
    signatureOk = !r.ioError && ParseWholeNumber(field, qr.count) && qr.count >= 1;
    result.offset = 21;
  }
  if (r.ioError) {
    result.status = FileStatus::IoError;
    result.fileError = r.fileError;
    result.offset = r.base + r.pos;
  } else if (!signatureOk) {
    result.status = FileStatus::NotQuestionFile;
  }
  if (!result.ok()) {
    CloseFile(qr.file);
    return result;
  }
  qr.checked = true;
  return result;
}

}  // namespace

QuestionFileResult OpenQuestionFile(QuestionFileReader& qr, QuestionBank& b, std::string_view path) {
  FieldReader& r = qr.fields;
  CloseFile(qr.file);
  qr.checked = false;
  qr.path = path;
  StartReader(r, &qr.file, b.fileBuffer);
  bool opened = OpenRead(qr.file, path);
  if (Failed(opened, r.ioError, r.fileError)) {
    CloseFile(qr.file);
    QuestionFileResult result;
    result.status = FileStatus::NotOpened;
    result.fileError = r.fileError;
    return result;
  }
  return CheckQuestionFile(qr);
}

QuestionFileResult OpenQuestionBytes(QuestionFileReader& qr, QuestionBank& b, std::string_view bytes,
                                     std::string_view name) {
  CloseFile(qr.file);
  qr.checked = false;
  qr.path = name;
  StartReader(qr.fields, nullptr, b.fileBuffer);
  qr.fields.data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  qr.fields.size = static_cast<long>(bytes.size());
  return CheckQuestionFile(qr);
}

QuestionFileResult ReadQuestions(QuestionFileReader& qr, QuestionBank& b) {
  QuestionFileResult result;
  if (!qr.checked) {
    result.status = FileStatus::NotOpened;
    result.fileError = 6;
    return result;
  }
  qr.checked = false;
  FieldReader& r = qr.fields;
  std::string_view path = qr.path;

  // Each question read is written whole; what the file leaves is emptied after.
  FreeWholeBank(b);
  b.verified = false;

  Text<78> field;
  TestOptions& o = b.options;
  TakeField(r, field.ref());
  o.timeLimit = SmallCount(field);
  TakeField(r, field.ref());
  o.randomizeQuestions = field == "T";
  TakeField(r, field.ref());
  o.randomizeChoices = field == "T";
  TakeField(r, field.ref());
  o.hintsAllowed = SmallCount(field);
  TakeField(r, field.ref());
  o.informRightWrong = !(field == "F");
  TakeField(r, field.ref());
  o.informCorrectAnswer = !(field == "F");
  TakeField(r, o.reportHeader.ref());

  // Held as a full path, so that a later save finds the file from any directory.
  if (!path.empty() && path.front() != '/') {
    int keep = PeekFileError();  // the name alone is no file operation
    b.fileName = JoinPath(CurrentDirectory(), path);
    SetFileError(keep);
  } else {
    b.fileName = path;
  }

  // Questions are read while the data lasts, at most the count and never
  // beyond the bank's 100 slots; a file that ends before its first question
  // still gives one (empty) question.
  int limit = static_cast<int>(std::min<long>(qr.count, kMaxQuestions));
#ifdef QZ_WIDE_SCAN
  int read = qr.wideScan && WideScanAvailable() ? ReadQuestionTexts32(r, b, limit) : ReadQuestionTexts16(r, b, limit);
#else
  int read = ReadQuestionTexts16(r, b, limit);
#endif

  if (r.ioError) {
    result.status = FileStatus::IoError;
    result.fileError = r.fileError;
    result.offset = r.base + r.pos;
    NewBank(b);  // the options read so far stay
    b.fileName = "NONAME";
  } else {
    EmptyFrom(b, read + 1, b.freeEntryTop);
    b.questionCount = read;
    b.slot(read).nextLink = kLastMark;
    b.slot(1).prevLink = kFirstMark;
    b.currentSlot = 1;
    b.currentNumber = 1;
    b.unnamed = false;
  }
  LoadChoiceLines(b);
  CloseFile(qr.file);
  return result;
}

QuestionFileResult ReadQuestionFile(QuestionBank& b, std::string_view path) {
  QuestionFileReader r;
  QuestionFileResult result = OpenQuestionFile(r, b, path);
  return result.ok() ? ReadQuestions(r, b) : result;
}

QuestionFileResult DecodeQuestionFile(QuestionBank& b, std::string_view bytes, std::string_view name) {
  QuestionFileReader r;
  QuestionFileResult result = OpenQuestionBytes(r, b, bytes, name);
  return result.ok() ? ReadQuestions(r, b) : result;
}

}  // namespace qz
