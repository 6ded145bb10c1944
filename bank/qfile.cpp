#include "bank/qfile.h"

#include <algorithm>
#include <cstring>

#include "bank/bank.h"
#include "bank/field_scan.h"

namespace qz {

namespace {

template <std::size_t N>
bool AnswerLetter(const Text<N>& a) {
  return a.size() == 1 && a[0] >= 'A' && a[0] <= 'E';
}

// The questions, read while the data lasts, at most `limit`; the number read.
// Watched, `ownForm` is cleared by anything the writer would write otherwise.
template <class Ends, bool Watch>
[[gnu::always_inline]] inline int ReadQuestionTexts(FieldReader& r, QuestionBank& b, int limit, bool& ownForm) {
  FieldScan<Ends, Watch> scan(r);
  int read = 0;
  bool other = false;  // watched: something the writer would write otherwise
  for (int n = 1; n <= limit && !r.ioError; ++n) {
    if (r.endOfData && n > 1) break;
    QuestionRecord& q = b.slot(n);
    for (auto& l : q.questionLines) other |= scan.Take(l);
    other |= scan.Take(q.answer);
    if constexpr (Watch) other |= !AnswerLetter(q.answer);
    if (q.answer.empty()) q.answer = " ";
    other |= scan.Take(q.hint);
    // Straight into the question's pool entries.
    int c = 0;
    for (auto& e : q.choiceEntries) {
      e = static_cast<std::int16_t>(PopFreeEntry(b));
      bool has = e != kNoEntry;
      if constexpr (Watch) other |= !has;
      other |= scan.Take(has ? b.entry(e).line1 : b.choiceLines[0]);
      other |= scan.Take(has ? b.entry(e).line2 : b.choiceLines[1], ++c == 5 ? kGroupEnd : kFieldEnd);
    }
    PopFreeSlot(b);
    q.nextLink = static_cast<std::uint8_t>(n + 1);
    q.prevLink = static_cast<std::uint8_t>(n - 1);
    read = n;
  }
  if constexpr (Watch) ownForm = ownForm && !other;
  return read;
}

int ReadQuestionTexts16(FieldReader& r, QuestionBank& b, int limit, bool& ownForm, bool watch) {
  return watch ? ReadQuestionTexts<Ends16, true>(r, b, limit, ownForm)
               : ReadQuestionTexts<Ends16, false>(r, b, limit, ownForm);
}
#ifdef QZ_WIDE_SCAN
[[gnu::target("avx2")]] int ReadQuestionTexts32(FieldReader& r, QuestionBank& b, int limit, bool& ownForm,
                                                bool watch) {
  return watch ? ReadQuestionTexts<Ends32, true>(r, b, limit, ownForm)
               : ReadQuestionTexts<Ends32, false>(r, b, limit, ownForm);
}
#endif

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
  bool letter = AnswerLetter(q.answer);
  w.ownForm &= letter;
  PutField(w, w.file || w.bytes || letter ? q.answer.view() : std::string_view("?"));
  PutField(w, q.hint);
  for (int i = 0; i < 10; ++i) PutField(w, b.choiceLines[i], i == 9);
}

}  // namespace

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

QuestionFileResult WriteQuestionFile(QuestionBank& b, std::string_view path, bool keepExisting, bool digest) {
  QuestionFileResult result;
  DosFile f;
  FieldWriter w;
  bool created = StartFile(w, f, path, kQuestionSignature, b.fileBuffer, &b.sweep);
  w.digesting = digest;
  f.keepExisting = keepExisting;
  PutBank(w, b);
  FinishFile(w, f);
  if (w.error) result.status = created ? FileStatus::IoError : FileStatus::NotOpened;
  result.fileError = w.fileError;
  // The bytes written are those the digest of the bank sees, unless an
  // answer was one it reads as "?".
  result.digested = digest && !w.error && w.ownForm;
  if (result.digested) result.digest = w.digest.finish();
  if (!w.error) result.stamp = f.stamp;
  result.bytesDigested = digest && !w.error;
  if (result.bytesDigested) result.bytesDigest = w.digest.finish();
  return result;
}

void PutQuestionFile(FieldWriter& w, QuestionBank& b) {
  PutText(w, kQuestionSignature);
  PutByte(w, kDataEnd);
  PutByte(w, kGroupEnd);
  PutBank(w, b);
  PutByte(w, kDataEnd);
  FlushWriter(w);
}

void EncodeQuestionFile(QuestionBank& b, std::string& bytes) {
  bytes.clear();
  // Room for the longest file of this many questions: the bytes never move.
  constexpr std::size_t kOptions = 8 * 79, kQuestion = 5 * 79 + 2 + 59 + 10 * 76;
  bytes.reserve(kQuestionSignature.size() + 2 + kOptions + static_cast<std::size_t>(b.questionCount) * kQuestion + 1);
  FieldWriter w;
  StartWriter(w, nullptr, b.fileBuffer);
  w.bytes = &bytes;
  PutQuestionFile(w, b);
}

namespace {

// The first block of a file or of bytes: signature and count.
QuestionFileResult CheckQuestionFile(QuestionFileReader& qr) {
  QuestionFileResult result;
  FieldReader& r = qr.fields;
  r.digesting = qr.digest;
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
    qr.ownForm = qr.digest && signatureOk && r.buf[19] == kDataEnd && r.buf[20] == kGroupEnd &&
                 r.lastEnd == kFieldEnd && field == NumText(qr.count).view();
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
  if (NoteFailure(opened, qr.file, r.ioError, r.fileError)) {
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
  bool& own = qr.ownForm;
  // Each field as the writer writes it: a count in its shortest form, a flag
  // as T or F.
  auto count = [&](int& to) {
    TakeField(r, field.ref());
    to = SmallCount(field);
    own = own && r.lastEnd == kFieldEnd && field == NumText(to).view();
  };
  auto flag = [&](bool& to, bool whenT) {
    TakeField(r, field.ref());
    to = whenT ? field == "T" : !(field == "F");
    own = own && r.lastEnd == kFieldEnd && (field == "T" || field == "F");
  };
  count(o.timeLimit);
  flag(o.randomizeQuestions, true);
  flag(o.randomizeChoices, true);
  count(o.hintsAllowed);
  flag(o.informRightWrong, false);
  flag(o.informCorrectAnswer, false);
  TakeField(r, o.reportHeader.ref());
  own = own && r.lastEnd == kGroupEnd && r.lastLength <= static_cast<long>(o.reportHeader.capacity());

  // Held as a full path, so that a later save finds the file from any directory.
  if (!path.empty() && path.front() != '/') b.fileName = JoinPath(CurrentDirectory(), path);
  else b.fileName = path;

  // Questions are read while the data lasts, at most the count and never
  // beyond the bank's 100 slots; a file that ends before its first question
  // still gives one (empty) question.
  int limit = static_cast<int>(std::min<long>(qr.count, kMaxQuestions));
#ifdef QZ_WIDE_SCAN
  int read = qr.wideScan && WideScanAvailable() ? ReadQuestionTexts32(r, b, limit, own, qr.digest)
                                                : ReadQuestionTexts16(r, b, limit, own, qr.digest);
#else
  int read = ReadQuestionTexts16(r, b, limit, own, qr.digest);
#endif
  // All of it read, and nothing after the data's end.
  long size = r.file ? r.file->size : r.size;
  own = own && read == qr.count && r.endOfData && r.pos + 1 == r.got && r.buf[r.pos] == kDataEnd &&
        r.base + r.got == size;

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
    result.counted = qr.count;
    result.read = read;
    result.digested = own;
    if (own) result.digest = r.digest.finish();
    if (r.file) result.stamp = r.file->stamp;
    result.bytesDigested = qr.digest && r.file && r.base + r.got == r.file->size;
    if (result.bytesDigested) result.bytesDigest = r.digest.finish();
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
