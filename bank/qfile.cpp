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

std::string_view Flag(bool b) { return b ? "T" : "F"; }

// Counts and seconds are 16-bit values that cannot be negative.
int SmallCount(std::string_view field) {
  long v = ParseNumber(field);
  return static_cast<int>(std::clamp(v, 0L, 32767L));
}

void PutQuestion(FieldWriter& w, const QuestionBank& b, const QuestionRecord& q) {
  for (const auto& l : q.questionLines) PutField(w, l);
  // The editor turns any answer but A to E into "?" as soon as it sees it:
  // for the file image of the bank that is no change of the teacher's.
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

QuestionFileResult WriteQuestionFile(QuestionBank& b, std::string_view path, bool keepExisting, bool keep) {
  QuestionFileResult result;
  result.written = true;
  DosFile f;
  FieldWriter w;
  bool created = StartFile(w, f, path, kQuestionSignature, b.fileBuffer, &b.sweep);
  if (keep) {
    b.filed.writing.clear();
    w.keep = &b.filed.writing;
  }
  f.keepExisting = keepExisting;
  PutBank(w, b);
  FinishFile(w, f);
  if (w.error) result.status = created ? FileStatus::IoError : FileStatus::NotOpened;
  result.fileError = w.fileError;
  if (!w.error) result.stamp = f.stamp;
  // The bytes written are the file image of the bank, unless an answer was
  // one it holds as "?".
  result.kept = keep && !w.error && w.kept;
  result.keptIsImage = result.kept && w.ownForm;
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
  static_assert(kQuestionSignature.size() + 2 == 21);
  bytes.reserve(LongestQuestionFile(static_cast<std::size_t>(b.questionCount)));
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
  if (NoteFailure(opened, qr.file, r.ioError, r.fileError)) {
    CloseFile(qr.file);
    QuestionFileResult result;
    result.status = FileStatus::NotOpened;
    result.fileError = r.fileError;
    return result;
  }
  qr.stamp = qr.file.stamp;
  qr.whole = false;
  // Kept, the file is read at once and read no more.
  if (qr.keep && qr.file.size <= kKeepLimit) {
    std::size_t size = static_cast<std::size_t>(qr.file.size);
    if (std::uint8_t* room = b.filed.reading.fill(size)) {
      qr.whole = true;
      long n = ReadBlock(qr.file, room, static_cast<long>(size));
      NoteFailure(n >= 0, qr.file, r.ioError, r.fileError);
      b.filed.reading.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
      CloseFile(qr.file);
      r.file = nullptr;
      r.data = b.filed.reading.data();
      r.size = static_cast<long>(b.filed.reading.size());
    }
  }
  return CheckQuestionFile(qr);
}

QuestionFileResult OpenQuestionBytes(QuestionFileReader& qr, QuestionBank& b, std::string_view bytes,
                                     std::string_view name) {
  CloseFile(qr.file);
  qr.checked = false;
  qr.whole = false;
  qr.stamp = FileStamp();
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
  auto count = [&](int& to) {
    TakeField(r, field.ref());
    to = SmallCount(field);
  };
  auto flag = [&](bool& to, bool whenT) {
    TakeField(r, field.ref());
    to = whenT ? field == "T" : !(field == "F");
  };
  count(o.timeLimit);
  flag(o.randomizeQuestions, true);
  flag(o.randomizeChoices, true);
  count(o.hintsAllowed);
  flag(o.informRightWrong, false);
  flag(o.informCorrectAnswer, false);
  TakeField(r, o.reportHeader.ref());

  // Held as a full path, so that a later save finds the file from any directory.
  if (!path.empty() && path.front() != '/') b.fileName = JoinPath(CurrentDirectory(), path);
  else b.fileName = path;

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
    result.counted = qr.count;
    result.read = read;
    result.stamp = qr.stamp;
    result.kept = qr.whole;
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
