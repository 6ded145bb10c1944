/*
 * Moves fields between one fixed buffer and a file or memory. The Put functions fill a
 * FieldWriter's buffer, which FlushWriter hands to the file, a string, a kept copy or a
 * comparison; a FieldReader works the other way, Refill supplying blocks and Advance stepping
 * through them. A writer's error sticks and later bytes are dropped, so callers can write on and
 * check at the end. StartFile comes before the puts and FinishFile after them, as it flushes the
 * remainder and commits.
 */
#include "bank/fields.h"

#include <algorithm>
#include <cstring>

#include "bank/bank.h"
#include "bank/field_scan.h"

namespace qz {

void StartWriter(FieldWriter& w, DosFile* file, std::uint8_t* buf) {
  // Clears every setting, so `bytes`, `keep` and `against` must be set after this call.
  w = FieldWriter{};
  w.file = file;
  w.buf = buf;
  std::memset(buf, 0, kFileBufferSize);
}

bool KeptBytes::reserve(std::size_t n) {
  if (n <= capacity_) return true;
  std::unique_ptr<std::uint8_t[]> more(new (std::nothrow) std::uint8_t[n]);
  if (!more) return false;
  if (size_ > 0) std::memcpy(more.get(), room_.get(), size_);
  room_ = std::move(more);
  capacity_ = n;
  return true;
}

std::uint8_t* KeptBytes::fill(std::size_t n) {
  // Zeroed first so that reserve copies none of the dropped bytes.
  size_ = 0;
  if (!reserve(n)) return nullptr;
  size_ = n;
  return room_.get();
}

bool KeptBytes::append(const std::uint8_t* b, std::size_t n) {
  // At least doubles: with 100 of 100 bytes used, adding 10 asks for 200 and adding 150 asks for
  // 250.
  if (size_ + n > capacity_ && !reserve(std::max(size_ + n, 2 * capacity_))) return false;
  if (n > 0) std::memcpy(room_.get() + size_, b, n);
  size_ += n;
  return true;
}

bool NoteFailure(bool ok, const DosFile& f, bool& error, FileError& fileError) {
  if (ok) return false;
  error = true;
  if (fileError == 0) fileError = f.error;
  return true;
}

namespace {

void PutRaw(FieldWriter& w, const std::uint8_t* bytes, long n) {
  // A full buffer is flushed only when more arrives, so pos may rest at kFileBufferSize between
  // calls.
  if (w.pos + n > kFileBufferSize) {
    if (!w.error) FlushWriter(w);
    w.pos = 0;  // after an error the buffer is merely reused
  }
  std::memcpy(w.buf + w.pos, bytes, static_cast<std::size_t>(n));
  w.pos += n;
}

// Text bytes as stored: those that would end the field as spaces.
void StoreText(std::uint8_t* d, const std::uint8_t* s, long n) {
  long i = 0;
#ifdef __SSE2__
  const __m128i space = _mm_set1_epi8(' ');
  auto store16 = [&](long at) {
    __m128i v;
    std::memcpy(&v, s + at, 16);
    __m128i hit = EndsVector(v);
    // `hit` is 0xFF at each terminator: those bytes are cleared, then given the space.
    v = _mm_or_si128(_mm_andnot_si128(hit, v), _mm_and_si128(hit, space));
    std::memcpy(d + at, &v, 16);
  };
  // For n = 20 this stores bytes 0 to 15 and the tail 4 to 19, read again from `s`.
  for (; i + 16 <= n; i += 16) store16(i);
  // The rest as the last sixteen bytes, over some already stored.
  if (i < n && n >= 16) return store16(n - 16);
#endif
  for (; i < n; ++i) d[i] = EndsField(s[i]) ? ' ' : s[i];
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
  // After one failed append nothing more is added, since the copy would have a gap.
  if (w.keep && w.kept) w.kept = w.keep->append(w.buf, static_cast<std::size_t>(w.pos));
  if (w.comparing && !w.differs && w.pos > 0) {
    long left = static_cast<long>(w.against.size()) - w.compared;
    // The length is tested first so that memcmp stays inside `against`.
    w.differs = w.pos > left || std::memcmp(w.buf, w.against.data() + w.compared, static_cast<std::size_t>(w.pos)) != 0;
    w.compared += w.pos;
  }
  if (w.bytes) {
    w.bytes->append(reinterpret_cast<const char*>(w.buf), static_cast<std::size_t>(w.pos));
    w.pos = 0;
    return;
  }
  if (!w.file) {
    w.pos = 0;
    return;
  }
  NoteFailure(WriteBlock(*w.file, w.buf, w.pos), *w.file, w.error, w.fileError);
  w.pos = 0;
}

bool WriterDiffers(const FieldWriter& w) {
  // The count catches a mere prefix: 90 matching bytes against 100 leave `differs` false.
  return w.differs || w.compared != static_cast<long>(w.against.size());
}

void Refill(FieldReader& r) {
  if (!r.lastBlock) {
    r.base += r.got;
    if (r.file) {
      long n = ReadBlock(*r.file, r.room, kFileBufferSize);
      NoteFailure(n >= 0, *r.file, r.ioError, r.fileError);
      r.buf = r.room;
      r.got = n < 0 ? 0 : n;
      // A block that exactly fills the buffer is not taken as the last; the next read then gives 0
      // bytes.
      if (r.got < kFileBufferSize) r.lastBlock = true;
    } else {
      r.buf = r.data + r.base;
      r.got = r.size - r.base;
      r.lastBlock = true;
    }
  }
  // Once the last block was read, a call only rewinds to its start.
  r.pos = 0;
}

// Reads nothing: got stays 0, so SetPosition before a Refill would set endOfData.
void StartReader(FieldReader& r, DosFile* file, std::uint8_t* room) {
  r = FieldReader{};
  r.file = file;
  r.room = room;
  r.buf = room;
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
    // An empty block or a failed read must stop here, before buf is indexed below.
    if (r.ioError || r.pos >= r.got) {
      r.endOfData = true;
      return;
    }
  }
  if (r.buf[r.pos] == kDataEnd) r.endOfData = true;
}

void ReadField(FieldReader& r, const TextRef& out) { TakeField(r, out); }

// ---- writing either file ----

bool StartFile(FieldWriter& w, DosFile& f, std::string_view path, std::string_view signature,
               std::uint8_t* buf, LeftoverSweep* sweep) {
  bool created = CreateWrite(f, path, sweep);
  StartWriter(w, &f, buf);
  // Noted after StartWriter, which would have wiped the error.
  bool ok = !NoteFailure(created, f, w.error, w.fileError);
  PutText(w, signature);
  PutByte(w, kDataEnd);
  PutByte(w, kGroupEnd);
  return ok;
}

void FinishFile(FieldWriter& w, DosFile& f) {
  PutByte(w, kDataEnd);
  if (!w.error) FlushWriter(w);
  // Skipped after a failed flush, so an incomplete file is never committed.
  if (!w.error) NoteFailure(CommitWrite(f), f, w.error, w.fileError);
  if (w.error) AbandonWrite(f);
}

}  // namespace qz
