#include "bank/qfile.h"

#include <algorithm>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <cstring>

#include "bank/bank.h"
#include "bank/filecmds.h"
#include "toolkit/draw.h"
#include "toolkit/widgets.h"
#include "ui/boxes.h"
#include "ui/colours.h"
#include "ui/program.h"

namespace qz {

// ---- field stream ----

void StartWriter(FieldWriter& w, DosFile* file, std::uint8_t* buf) {
  w.file = file;
  w.buf = buf;
  w.pos = 0;
  w.error = false;
  w.digest = 0xCBF29CE484222325ull;
  std::memset(buf, 0, kFileBufferSize);
}

namespace {

void PutRaw(FieldWriter& w, const std::uint8_t* bytes, long n) {
  if (w.pos + n > kFileBufferSize) {
    if (!w.error) FlushWriter(w);
    w.pos = 0;  // after an error the buffer is merely reused
  }
  std::memcpy(w.buf + w.pos, bytes, static_cast<std::size_t>(n));
  w.pos += n;
}

}  // namespace

void PutText(FieldWriter& w, std::string_view text) {
  std::uint8_t tmp[256];
  while (!text.empty()) {
    long n = static_cast<long>(std::min<std::size_t>(text.size(), sizeof tmp));
    for (long i = 0; i < n; ++i) {
      auto c = static_cast<std::uint8_t>(text[static_cast<std::size_t>(i)]);
      tmp[i] = (c == kFieldEnd || c == kGroupEnd || c == kDataEnd) ? ' ' : c;
    }
    PutRaw(w, tmp, n);
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

void PutByte(FieldWriter& w, std::uint8_t b) { PutRaw(w, &b, 1); }

void PutField(FieldWriter& w, std::string_view text, bool last) {
  PutText(w, text);
  PutByte(w, last ? kGroupEnd : kFieldEnd);
}

void FlushWriter(FieldWriter& w) {
  if (w.error) return;
  if (!w.file) {
    for (long i = 0; i < w.pos; ++i) w.digest = (w.digest ^ w.buf[i]) * 0x100000001B3ull;  // FNV-1a
    w.pos = 0;
    return;
  }
  bool ok = WriteBlock(*w.file, w.buf, w.pos);
  if (w.quiet ? !ok : (FileErrorReport() || !ok)) w.error = true;
  w.pos = 0;
}

namespace {

// The ends map of the block, sixteen bytes compared at a time.
void MapFieldEnds(FieldReader& r) {
  long words = (r.got + 63) / 64;  // the buffer holds whole words
  for (long w = 0; w < words; ++w) {
    const std::uint8_t* b = r.buf + 64 * w;
    std::uint64_t bits = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128(), group = _mm_set1_epi8(static_cast<char>(kGroupEnd)),
                  data = _mm_set1_epi8(static_cast<char>(kDataEnd));
    for (int q = 0; q < 4; ++q) {
      __m128i v;
      std::memcpy(&v, b + 16 * q, 16);
      __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, zero), _mm_cmpeq_epi8(v, group)),
                                 _mm_cmpeq_epi8(v, data));
      bits |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hit))) << (16 * q);
    }
#else
    for (int i = 0; i < 64; ++i)
      if (b[i] == kFieldEnd || b[i] == kGroupEnd || b[i] == kDataEnd) bits |= std::uint64_t{1} << i;
#endif
    r.ends[w] = bits;
  }
}

}  // namespace

void Refill(FieldReader& r) {
  if (!r.lastBlock) {
    long n = ReadBlock(*r.file, r.buf, kFileBufferSize);
    if (FileErrorReport() || n < 0) r.ioError = true;
    r.got = n < 0 ? 0 : n;
    if (r.got < kFileBufferSize) r.lastBlock = true;
    MapFieldEnds(r);
  }
  r.pos = 0;
}

void StartReader(FieldReader& r, DosFile* file, std::uint8_t* buf) {
  r.file = file;
  r.buf = buf;
  r.pos = 0;
  r.got = 0;
  r.ioError = false;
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

// First byte at or after `from` that ends a field, else `end`.
long FindTerminator(const FieldReader& r, long from, long end) {
  for (long p = from; p < end; p = (p | 63) + 1) {
    std::uint64_t w = r.ends[p >> 6] >> (p & 63);
    if (w) return std::min(end, p + __builtin_ctzll(w));
  }
  return end;
}

}  // namespace

void ReadField(FieldReader& r, const TextRef& out) {
  *out.len = 0;
  if (r.ioError || r.endOfData) return;
  // Takes the field's bytes a run at a time within the block; a field that
  // runs on past the block's end continues after the refill.
  while (!r.endOfData && !r.ioError) {
    long p = FindTerminator(r, r.pos, r.got);
    long room = static_cast<long>(out.cap) - *out.len;
    long n = std::min(p - r.pos, room);
    std::memcpy(out.buf + *out.len, r.buf + r.pos, static_cast<std::size_t>(n));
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

// ---- writing either file ----

void ShowSavingLine(std::string_view lead, std::string_view path) {
  Colour bar = gColours.Bar();
  ClearRow(25, bar.fg, bar.bg);
  Text<120> line{lead};
  line += ShownName(path);
  line += ')';
  WriteAt(1, 25, bar.fg, bar.bg, line);
}

bool StartFile(FieldWriter& w, DosFile& f, std::string_view path, std::string_view signature) {
  bool created = CreateWrite(f, path);
  StartWriter(w, &f, gBank.fileBuffer);
  if (FileErrorReport() || !created) w.error = true;
  bool ok = !w.error;
  PutText(w, signature);
  PutByte(w, kDataEnd);
  PutByte(w, kGroupEnd);
  return ok;
}

void FinishFile(FieldWriter& w, DosFile& f) {
  PutByte(w, kDataEnd);
  if (!w.error) FlushWriter(w);
  if (!w.error) {
    bool committed = CommitWrite(f);
    if (FileErrorReport() || !committed) w.error = true;
  }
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

void PutQuestion(FieldWriter& w, const QuestionRecord& q) {
  for (const auto& l : q.questionLines) PutField(w, l);
  // The editor turns any answer but A to E into "?" as soon as it sees it:
  // for the digest that is no change of the teacher's.
  bool letter = q.answer.size() == 1 && q.answer[0] >= 'A' && q.answer[0] <= 'E';
  PutField(w, w.file || letter ? q.answer.view() : std::string_view("?"));
  PutField(w, q.hint);
  for (int i = 0; i < 10; ++i) PutField(w, gBank.choiceLines[i], i == 9);
}

// Everything after the signature: the count, the options, the questions in
// their order.  The current question and its choice lines are as before.
void PutBank(FieldWriter& w) {
  QuestionBank& b = gBank;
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

  FirstQuestion();
  for (int n = 0; n < kMaxQuestions; ++n) {
    LoadChoiceLines();
    if (!w.error) PutQuestion(w, b.current());
    if (b.current().nextLink == kLastMark) break;
    NextQuestion();
  }
  b.currentSlot = keepSlot;
  b.currentNumber = keepNumber;
  LoadChoiceLines();
}

// Digest of the file image of the bank as it stands, and of the last one
// loaded or saved.
std::uint64_t BankDigest() {
  FieldWriter w;
  StartWriter(w, nullptr, gBank.fileBuffer);
  PutText(w, kQuestionSignature);
  PutBank(w);
  PutByte(w, kDataEnd);
  FlushWriter(w);
  return w.digest;
}
std::uint64_t gFiledDigest = 0;

}  // namespace

void NoteBankFiled() {
  if (gProgram.watchesUnsavedWork) gFiledDigest = BankDigest();
}
bool BankDiffersFromFile() { return BankDigest() != gFiledDigest; }

SaveOutcome SaveQuestions(std::string_view path) {
  ShowSavingLine(" Saving Questions...... (", gBank.fileName);
  CursorOff();

  DosFile f;
  FieldWriter w;
  SaveOutcome outcome = StartFile(w, f, path, kQuestionSignature) ? SaveOutcome::Saved : SaveOutcome::NotCreated;
  PutBank(w);
  FinishFile(w, f);
  if (w.error && outcome == SaveOutcome::Saved) outcome = SaveOutcome::Failed;
  if (outcome == SaveOutcome::Saved) NoteBankFiled();

  Colour bar = gColours.Bar();
  ClearRow(25, bar.fg, bar.bg);
  ShowFileName();
  if (gProgram.afterSave) gProgram.afterSave();
  CursorOn();
  return outcome;
}

bool WriteQuestionsQuietly(std::string_view path) {
  DosFile f;
  bool ok = CreateWrite(f, path);
  f.keepExisting = true;
  FieldWriter w;
  StartWriter(w, &f, gBank.fileBuffer);
  w.quiet = true;
  w.error = !ok;
  PutText(w, kQuestionSignature);
  PutByte(w, kDataEnd);
  PutByte(w, kGroupEnd);
  PutBank(w);
  PutByte(w, kDataEnd);
  FlushWriter(w);
  if (!w.error && !CommitWrite(f)) w.error = true;
  if (w.error) AbandonWrite(f);
  return !w.error;
}

bool LoadQuestions(std::string_view path) {
  QuestionBank& b = gBank;
  DosFile f;
  FieldReader r;
  StartReader(r, &f, b.fileBuffer);
  bool opened = OpenRead(f, path);
  if (FileErrorReport() || !opened) {
    CloseFile(f);
    return false;
  }
  Refill(r);
  if (r.ioError) {
    CloseFile(f);
    return false;
  }

  // Signature, then the count, checked before anything of the bank changes.
  bool signatureOk = r.got >= static_cast<long>(kQuestionSignature.size()) &&
                     std::memcmp(r.buf, kQuestionSignature.data(), kQuestionSignature.size()) == 0;
  Text<78> field;
  long count = 0;
  if (signatureOk) {
    SetPosition(r, 21);
    ReadField(r, field.ref());
    signatureOk = !r.ioError && ParseWholeNumber(field, count) && count >= 1;
  }
  if (!signatureOk) {
    CloseFile(f);
    if (!r.ioError) ErrorBox(8, 12, "Incorrect File.");
    return false;
  }
  if (gProgram.confirmLoad && !QuestionBox(10, 10, "Are you sure")) {
    CloseFile(f);
    return false;
  }

  ClearBank();
  b.currentSlot = 1;
  b.currentNumber = 1;
  b.questionCount = 0;
  b.verified = false;
  {
    // Slot 1 as the one empty question, as a new bank has it.
    QuestionRecord& q = b.slot(PopFreeSlot());
    for (auto& e : q.choiceEntries) e = static_cast<std::int16_t>(PopFreeEntry());
    q.prevLink = kFirstMark;
    q.nextLink = kLastMark;
  }
  if (gProgram.blankQuestionArea) gProgram.blankQuestionArea();

  TestOptions& o = b.options;
  ReadField(r, field.ref());
  o.timeLimit = SmallCount(field);
  ReadField(r, field.ref());
  o.randomizeQuestions = field == "T";
  ReadField(r, field.ref());
  o.randomizeChoices = field == "T";
  ReadField(r, field.ref());
  o.hintsAllowed = SmallCount(field);
  ReadField(r, field.ref());
  o.informRightWrong = !(field == "F");
  ReadField(r, field.ref());
  o.informCorrectAnswer = !(field == "F");
  ReadField(r, o.reportHeader.ref());

  // Held as a full path, so that a later save finds the file from any directory.
  if (!path.empty() && path.front() != '/') {
    int keep = PeekFileError();  // the name alone is no file operation
    b.fileName = JoinPath(CurrentDirectory(), path);
    SetFileError(keep);
  } else {
    b.fileName = path;
  }
  b.freeEntryTop = 1;
  b.freeSlotTop = 1;

  // Questions are read while the data lasts, at most the count and never
  // beyond the bank's 100 slots; a file that ends before its first question
  // still gives one (empty) question.
  int limit = static_cast<int>(std::min<long>(count, kMaxQuestions));
  int read = 0;
  for (int n = 1; n <= limit && !r.ioError; ++n) {
    if (r.endOfData && n > 1) break;
    b.currentSlot = n;
    QuestionRecord& q = b.slot(n);
    for (auto& l : q.questionLines) ReadField(r, l.ref());
    ReadField(r, q.answer.ref());
    if (q.answer.empty()) q.answer = " ";
    ReadField(r, q.hint.ref());
    // Straight into the question's pool entries.
    for (auto& e : q.choiceEntries) {
      e = static_cast<std::int16_t>(PopFreeEntry());
      bool has = e != kNoEntry;
      ReadField(r, has ? b.entry(e).line1.ref() : b.choiceLines[0].ref());
      ReadField(r, has ? b.entry(e).line2.ref() : b.choiceLines[1].ref());
    }
    PopFreeSlot();
    q.nextLink = static_cast<std::uint8_t>(n + 1);
    q.prevLink = static_cast<std::uint8_t>(n - 1);
    read = n;
  }

  bool ok = !r.ioError;
  if (!ok) {
    NewBank();  // the options read so far stay
    b.fileName = "NONAME";
    if (gProgram.blankQuestionArea) gProgram.blankQuestionArea();
  } else {
    b.questionCount = read;
    b.slot(read).nextLink = kLastMark;
    b.slot(1).prevLink = kFirstMark;
    b.currentSlot = 1;
    b.currentNumber = 1;
    b.unnamed = false;
  }
  LoadChoiceLines();
  CloseFile(f);
  NoteBankFiled();

  if (gProgram.showCurrentQuestion) gProgram.showCurrentQuestion();
  ShowFileName();
  if (ok && gProgram.showLoadedCount) gProgram.showLoadedCount();
  return ok;
}

}  // namespace qz
