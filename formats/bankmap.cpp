#include "formats/bankmap.h"

#include <algorithm>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include <utf8proc.h>

#include "formats/text.h"
#include "platform/cp437.h"

namespace qz {

namespace {

// Characters the PC set lacks, and their plain forms (empty: dropped).
struct Plain {
  char32_t u;
  std::string_view plain;
};
constexpr Plain kPlain[] = {
    {0x2019, "'"},  {0x2018, "'"},   {0x201C, "\""}, {0x201D, "\""}, {0x2013, "-"}, {0x2014, "-"},
    {0x2026, "..."}, {0xA0, " "},    {0x2212, "-"},  {0xD7, "x"},    {0xA9, "(c)"}, {0x2122, "TM"},
    {0xB3, "^3"},   {0xAD, ""},      {0x202F, " "},  {0x2009, " "},  {0x200B, ""},  {0x200C, ""},
    {0x200D, ""},   {0x2060, ""},    {0xFEFF, ""},   {'\t', " "},
};

const Plain* PlainForm(char32_t u) {
  for (const auto& p : kPlain)
    if (p.u == u) return &p;
  return nullptr;
}

// Whether composing `u` alone gives another character (the ohm sign is an omega).
bool ComposesToAnother(char32_t u) {
  utf8proc_int32_t one[4];
  int boundclass = 0;
  const auto options = static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_DECOMPOSE);
  utf8proc_ssize_t n = utf8proc_decompose_char(static_cast<utf8proc_int32_t>(u), one, 4, options, &boundclass);
  return n == 1 && one[0] != static_cast<utf8proc_int32_t>(u);
}

// Finds the line of the first occurrence of `u` in the question's source.
int LineOfCharacter(const SourceQuestion& q, char32_t u) {
  char b[4];
  int n = EncodeUtf8(u, b);
  std::size_t at = q.span.find(std::string_view(b, static_cast<std::size_t>(n)));
  if (at == std::string_view::npos) return q.line;
  return q.line + LineAt(q.span, at) - 1;
}

void Say(LeftOut& why, int line, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
// Too long a message is cut to the size of `reason`. Callers write "return Say(...), false"
// because this returns nothing.
void Say(LeftOut& why, int line, const char* fmt, ...) {
  why.line = line;
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(why.reason, sizeof why.reason, fmt, ap);
  va_end(ap);
}

// UTF-8 to PC characters, line breaks kept as '\n', into `out` and `text`:
// composed (NFC) first, then every character that has only a plain form, or
// shows in the PC set as another, made plain and counted.
bool ConvertToPc(const SourceQuestion& q, std::string_view s, Utf8Buf<4096>& out, std::string_view& text,
                 ConversionTally& tally, LeftOut& why) {
  out.clear();
  // Canonical decomposition grows a text a few times at most.
  static thread_local utf8proc_int32_t cps[4 * 4096 + 16];
  constexpr auto kCps = static_cast<utf8proc_ssize_t>(sizeof cps / sizeof cps[0]);
  const auto options = static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE);
  for (std::size_t i = 0; i < s.size();) {
    char32_t u;
    std::size_t n = DecodeUtf8(s, i, u);
    if (n == 0) {  // readers hand on checked UTF-8 only
      Say(why, q.line, "text that is no UTF-8");
      return false;
    }
    i += n;
    if (u >= 0x80 && ComposesToAnother(u)) ++tally.plainChars;
  }
  utf8proc_ssize_t count = utf8proc_decompose(reinterpret_cast<const utf8proc_uint8_t*>(s.data()),
                                              static_cast<utf8proc_ssize_t>(s.size()), cps, kCps, options);
  if (count > kCps) return Say(why, q.line, "question text does not fit in 5 lines of 78 characters"), false;
  if (count < 0 || (count = utf8proc_normalize_utf32(cps, count, options)) < 0)
    return Say(why, q.line, "text that is no UTF-8"), false;
  for (utf8proc_ssize_t k = 0; k < count; ++k) {
    auto u = static_cast<char32_t>(cps[k]);
    if ((u >= 0x20 && u < 0x7F) || u == '\n') {
      out.push(static_cast<char>(u));
      continue;
    }
    if (const Plain* p = PlainForm(u)) {
      out.append(p->plain);
      ++tally.plainChars;
      continue;
    }
    int code = UnicodeToCp437(u);
    if (code <= 0) {
      char b[5] = {};
      EncodeUtf8(u < 32 ? U'?' : u, b);
      Say(why, LineOfCharacter(q, u), "the character \"%s\" (U+%04X) is not in the PC character set", b,
          static_cast<unsigned>(u));
      return false;
    }
    // Shown as a look-alike of another character (beta as sharp s).
    if (Cp437ToUnicode(static_cast<std::uint8_t>(code)) != u) ++tally.plainChars;
    out.push(static_cast<char>(code));
  }
  text = out.view();
  return true;
}

// The same into `text`: the source itself when it is printable ASCII
// throughout, else `out`.
inline bool ToPc(const SourceQuestion& q, std::string_view s, Utf8Buf<4096>& out, std::string_view& text,
                 ConversionTally& tally, LeftOut& why) {
  // `text` ends up pointing into either `s` or `out`, so it must be used before `out` is filled
  // again.
  if (AsciiRun(s, 0) == s.size()) {
    text = s;
    return true;
  }
  return ConvertToPc(q, s, out, text, tally, why);
}

// Wraps PC text at blanks into at most `maxLines` lines of `width`; the text's
// own line breaks are kept.  False when it does not fit.
template <std::size_t W>
bool Wrap(std::string_view text, Text<W>* lines, int maxLines) {
  // Lines not needed are left untouched, so the caller clears them first. On false some lines may
  // already be filled.
  int used = 0;
  // Line breaks at the end carry nothing.
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  if (text.empty()) return true;
  for (;;) {
    std::size_t nl = text.find('\n');
    std::string_view para = text.substr(0, nl);
    while (!para.empty() && para.back() == ' ') para.remove_suffix(1);
    // Runs at least once, so an empty line between two paragraphs takes up a line of its own.
    do {
      std::string_view line = para;
      if (para.size() > W) {
        // The blank may stand at index W itself, just after a full line: with W = 5, "hello world"
        // breaks at 5 into "hello" and "world". A word longer than W is not split, and the text is
        // refused.
        std::size_t k = para.rfind(' ', W);
        if (k == std::string_view::npos || k == 0) return false;
        line = para.substr(0, k);
        while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
        para.remove_prefix(k);
        while (!para.empty() && para.front() == ' ') para.remove_prefix(1);
      } else {
        para = {};
      }
      // Tested before the store, so nothing is written past `maxLines`.
      if (used == maxLines) return false;
      lines[used++] = line;
    } while (!para.empty());
    if (nl == std::string_view::npos) return true;
    text.remove_prefix(nl + 1);
  }
}

const char* Letter(int i) {
  // Takes 0 to 4 only; MapQuestion refuses more than five choices before asking for a letter.
  static const char* const kLetters[] = {"A", "B", "C", "D", "E"};
  return kLetters[i];
}

}  // namespace

namespace {

bool MapInto(const SourceQuestion& q, BankQuestion& out, ConversionTally& tally, LeftOut& why) {
  for (auto& l : out.lines) l.clear();
  for (auto& c : out.choices) c[0].clear(), c[1].clear();
  out.hint.clear();
  out.answer = ' ';
  why.line = 0;
  why.reason[0] = 0;
  tally.titles += q.titles;
  tally.feedback += q.feedback;
  tally.generalFeedback += q.generalFeedback;
  tally.extraHints += q.extraHints;
  if (q.error) return Say(why, q.errorLine ? q.errorLine : q.line, "%s", q.error), false;
  if (q.kind == SourceKind::Other)
    return Say(why, q.line, "%s; only multiple choice and true/false are carried", q.otherKind), false;
  if (q.media) return Say(why, q.line, "it holds an image or other media"), false;
  if (q.multipleResponse) return Say(why, q.line, "several choices may be picked; the question file takes one"), false;
  if (q.text.overflow) return Say(why, q.line, "question text does not fit in 5 lines of 78 characters"), false;

  Utf8Buf<4096> pc;
  std::string_view text;
  if (!ToPc(q, TrimSpace(q.text.view()), pc, text, tally, why)) return false;
  // A character dropped at the start (a zero-width space, a byte-order mark)
  // can leave a first line with nothing on it, which carries nothing.
  for (std::size_t nl; (nl = text.find('\n')) != std::string_view::npos && IsBlank(text.substr(0, nl));)
    text.remove_prefix(nl + 1);
  if (IsBlank(text)) return Say(why, q.line, "it has no question text"), false;
  if (!Wrap(text, out.lines, 5)) return Say(why, q.line, "question text does not fit in 5 lines of 78 characters"), false;

  if (q.kind == SourceKind::TrueFalse) {
    out.choices[0][0] = "True";
    out.choices[1][0] = "False";
    out.answer = q.trueFalseAnswer ? 'A' : 'B';
  } else {
    if (q.choiceCount > 5) return Say(why, q.line, "%d choices; the question file holds at most 5", q.choiceCount), false;
    if (q.choiceCount < 2)
      return Say(why, q.line, "%d choice%s; the question file needs at least 2", q.choiceCount,
                 q.choiceCount == 1 ? "" : "s"), false;
    int right = -1, rights = 0;
    for (int i = 0; i < q.choiceCount; ++i) {
      double p = q.choices[i].percent;
      if (p > 0 && p < 100) return Say(why, q.line, "partial credit (%g%%) on choice %s", p, Letter(i)), false;
      if (p < 0) ++tally.negativeMarks;
      if (p >= 100) {
        ++rights;
        right = i;
      }
    }
    if (rights == 0) return Say(why, q.line, "no choice is right"), false;
    if (rights > 1) return Say(why, q.line, "%d choices are right; the question file takes exactly one", rights), false;
    for (int i = 0; i < q.choiceCount; ++i) {
      const SourceChoice& c = q.choices[i];
      if (c.text.overflow) return Say(why, q.line, "choice %s does not fit in 2 lines of 75 characters", Letter(i)), false;
      if (!ToPc(q, TrimSpace(c.text.view()), pc, text, tally, why)) return false;
      if (IsBlank(text)) return Say(why, q.line, "choice %s is empty", Letter(i)), false;
      if (!Wrap(text, out.choices[i], 2))
        return Say(why, q.line, "choice %s does not fit in 2 lines of 75 characters", Letter(i)), false;
    }
    out.answer = static_cast<char>('A' + right);
  }
  if (q.hint.overflow) return Say(why, q.line, "hint does not fit in one line of 58 characters"), false;
  if (!ToPc(q, TrimSpace(q.hint.view()), pc, text, tally, why)) return false;
  // A hint is one line (the source itself holds no line break).
  if (text.data() == pc.buf)
    for (std::size_t i = 0; i < pc.len; ++i)
      if (pc.buf[i] == '\n') pc.buf[i] = ' ';
  // Blanks around it (no-break spaces in the source, say) are not given out
  // again, so the bank keeps none either.
  text = Trim(text);
  HintText hint[1];
  if (!Wrap(text, hint, 1)) return Say(why, q.line, "hint does not fit in one line of 58 characters"), false;
  out.hint = hint[0];
  return true;
}

}  // namespace

bool MapQuestion(const SourceQuestion& q, BankQuestion& out, ConversionTally& total, LeftOut& why) {
  ConversionTally t;  // what this question carries, counted only when it converts
  if (!MapInto(q, out, t, why)) return false;
  total.plainChars += t.plainChars - std::min(t.plainChars, q.keptBlanks);
  total.titles += t.titles;
  total.feedback += t.feedback;
  total.generalFeedback += t.generalFeedback;
  total.extraHints += t.extraHints;
  total.negativeMarks += t.negativeMarks;
  return true;
}

void StartFilling(QuestionBank& b) {
  ClearBank(b);
  b.questionCount = 0;
}

// False when the bank is full, with nothing changed.
bool AddQuestion(QuestionBank& b, const BankQuestion& q) {
  if (b.questionCount >= kMaxQuestions) return false;
  int n = PopFreeSlot(b);
  QuestionRecord& r = b.slot(n);
  for (int i = 0; i < 5; ++i) r.questionLines[i] = q.lines[i];
  r.hint = q.hint;
  r.answer = std::string_view(&q.answer, 1);
  // All five entries are taken even for two choices; the unused ones hold empty lines.
  for (int k = 0; k < 5; ++k) {
    int e = PopFreeEntry(b);
    r.choiceEntries[k] = static_cast<std::int16_t>(e);
    b.entry(e).line1 = q.choices[k][0];
    b.entry(e).line2 = q.choices[k][1];
  }
  // The count is used as the slot number of the previous question. That holds only while slots are
  // handed out as 1, 2, 3 from StartFilling on: the third question gets `prevLink` 2, and slot 2
  // is linked forward to it.
  r.prevLink = b.questionCount == 0 ? kFirstMark : static_cast<std::uint8_t>(b.questionCount);
  r.nextLink = kLastMark;
  if (b.questionCount > 0) b.slot(b.questionCount).nextLink = static_cast<std::uint8_t>(n);
  ++b.questionCount;
  return true;
}

void FinishFilling(QuestionBank& b) {
  if (b.questionCount == 0) {
    // With no question added, the bank becomes a new one, but the options already set survive
    // NewBank.
    TestOptions keep = b.options;
    NewBank(b);
    b.options = keep;
    return;
  }
  b.currentSlot = 1;
  b.currentNumber = 1;
  // Works on the current question, so the slot is set first.
  LoadChoiceLines(b);
  b.unnamed = false;
}

// Steps back from the current question to the first, then forward, noting slots; returns how many.
// Links out of range stop the walk, and links that run in a circle end it after `kMaxQuestions`
// steps.
int BankOrder(const QuestionBank& b, int slots[kMaxQuestions]) {
  int s = b.currentSlot;
  for (int guard = 0; guard < kMaxQuestions && s >= 1 && s <= kMaxQuestions && b.slots[s].prevLink != kFirstMark; ++guard)
    s = b.slots[s].prevLink;
  int n = 0;
  while (n < kMaxQuestions && s >= 1 && s <= kMaxQuestions) {
    slots[n++] = s;
    if (b.slots[s].nextLink == kLastMark) break;
    s = b.slots[s].nextLink;
  }
  return n;
}

namespace {

std::string_view RightTrim(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// Length of the first word of a line (0 when it starts with a blank).
std::size_t FirstWord(std::string_view line) {
  std::size_t n = 0;
  while (n < line.size() && line[n] != ' ') ++n;
  return n;
}

}  // namespace

void AppendPcText(Utf8Ref out, std::string_view pc) {
  for (std::size_t i = 0; i < pc.size();) {
    // ASCII is the same in UTF-8: taken a run at a time.
    if (std::size_t run = AsciiRun(pc, i)) {
      out.append(pc.substr(i, run));
      i += run;
      continue;
    }
    const Utf8Glyph& g = Cp437Glyph(static_cast<std::uint8_t>(pc[i++]));
    out.append(std::string_view(g.bytes, g.len));
  }
}

namespace {

// PC characters as UTF-8: printable ASCII is the same, every other byte goes
// through the glyph table.
struct PcGlyphs {
  static bool has(char c) { return static_cast<std::uint8_t>(c) < 0x20 || static_cast<std::uint8_t>(c) >= 0x7F; }
  static char* put(char* p, char c) {
    const Utf8Glyph& g = Cp437Glyph(static_cast<std::uint8_t>(c));
    std::memcpy(p, g.bytes, 3);
    return p + g.len;
  }
#ifdef __SSE2__
  // Taken as signed bytes, those from 128 up are below 32 too.
  static unsigned Hits16(__m128i v) {
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmplt_epi8(v, _mm_set1_epi8(0x20)), _mm_cmpeq_epi8(v, _mm_set1_epi8(0x7F)))));
  }
#endif
#ifdef QZ_WIDE_TEXT
  [[gnu::target("avx2")]] static unsigned Hits16Wide(__m128i v) { return Hits16(v); }
  [[gnu::target("avx2")]] static unsigned Hits32(__m256i v) {
    __m256i out = _mm256_or_si256(_mm256_cmpgt_epi8(_mm256_set1_epi8(0x20), v), _mm256_cmpeq_epi8(v, _mm256_set1_epi8(0x7F)));
    return static_cast<unsigned>(_mm256_movemask_epi8(out));
  }
#endif
};

// PC text as UTF-8 at `p`; the end.  Room: three bytes a byte, and the
// slack of a copy.
template <class Copy>
inline char* PutPcText(char* p, std::string_view pc) {
  return pc.empty() ? p : Copy::template Text<PcGlyphs>(p, pc);
}

// The texts' rooms hold the longest that the bank's lines can give.
static_assert(decltype(ExportQuestion::text)::kCapacity >= 5 * QuestionLine::capacity() * 3 + 4 + DocBytes::kSlack);
static_assert(std::remove_extent_t<decltype(ExportQuestion::choices)>::kCapacity >=
              2 * ChoiceLine::capacity() * 3 + 1 + DocBytes::kSlack);
static_assert(decltype(ExportQuestion::hint)::kCapacity >= HintText::capacity() * 3 + DocBytes::kSlack);

template <std::size_t N>
void SetLength(Utf8Buf<N>& t, const char* end) {
  t.len = static_cast<std::size_t>(end - t.buf);
  t.overflow = false;
}

}  // namespace

namespace {

// Giving out a question, for WithCopy.
struct Export {
  template <class Copy>
  static bool With(const QuestionBank& b, int slot, int number, ExportQuestion& out, LeftOut& why) {
    why.line = 0;
    why.reason[0] = 0;
    out.number = number;
    const QuestionRecord& r = b.slots[slot];
    int first = 0, last = 4;
    while (first < 5 && IsBlank(r.questionLines[first])) ++first;
    while (last >= 0 && IsBlank(r.questionLines[last])) --last;
    // A line the wrap broke (the next line's first word would not have fitted
    // on it) goes on with a blank; every other break is kept.
    char* p = out.text.buf;
    std::string_view prev;
    for (int i = first; i <= last; ++i) {
      std::string_view line = RightTrim(r.questionLines[i]);
      if (i > first) {
        std::size_t word = FirstWord(line);
        bool wrapped = !prev.empty() && word > 0 && prev.size() + 1 + word > 78;
        *p++ = wrapped ? ' ' : '\n';
      }
      p = PutPcText<Copy>(p, line);
      prev = line;
    }
    SetLength(out.text, p);
    // Absent choices are skipped and the answer letter moves back past them,
    // as LetterChoices letters them.
    char answer = r.answer.size() == 1 ? r.answer[0] : ' ';
    char shifted = answer, next = 'A';
    bool lettered[5];
    out.choiceCount = 0;
    for (int k = 0; k < 5; ++k) {
      std::string_view l1, l2;
      if (int e = r.choiceEntries[k]; e >= 1 && e <= kPoolEntries) {
        l1 = Trim(b.entry(e).line1);
        l2 = Trim(b.entry(e).line2);
      }
      lettered[k] = !l1.empty() || !l2.empty();
      if (!lettered[k]) {
        if (next < shifted) --shifted;
        continue;
      }
      ++next;
      Utf8Buf<1024>& c = out.choices[out.choiceCount++];
      p = PutPcText<Copy>(c.buf, l1);
      if (!l1.empty() && !l2.empty()) *p++ = ' ';
      SetLength(c, PutPcText<Copy>(p, l2));
    }
    out.right = answer >= 'A' && answer <= 'E' && lettered[answer - 'A'] ? shifted - 'A' : -1;
    SetLength(out.hint, PutPcText<Copy>(out.hint.buf, Trim(r.hint)));
    if (answer < 'A' || answer > 'E') return Say(why, 0, "no right answer is set"), false;
    if (out.choiceCount < 2) return Say(why, 0, "fewer than 2 choices"), false;
    if (out.right < 0) return Say(why, 0, "the answer %c names an empty choice", answer), false;
    return true;
  }
};

}  // namespace

bool ExportFromBank(const QuestionBank& b, int slot, int number, ExportQuestion& out, LeftOut& why) {
  return WithCopy<Export>(b, slot, number, out, why);
}

void QuestionName(const ExportQuestion& q, Utf8Ref out) {
  constexpr std::size_t kWords = 40;  // bytes of words at most
  std::string_view t = q.text.view();
  bool blank = false;
  for (std::size_t i = 0; i < t.size();) {
    if (t[i] == ' ' || t[i] == '\n') {
      blank = *out.len > 0;
      ++i;
      continue;
    }
    std::size_t e = i;
    while (e < t.size() && t[e] != ' ' && t[e] != '\n') ++e;
    std::size_t add = e - i + (blank ? 1 : 0);
    if (*out.len > 0 && *out.len + add > kWords) {
      out.append("...");
      return;
    }
    if (blank) out.push(' ');
    // A first word longer than the name is cut at a character.
    std::string_view w = t.substr(i, e - i);
    if (w.size() > kWords) {
      std::size_t cut = kWords;
      while (cut > 0 && (static_cast<unsigned char>(w[cut]) & 0xC0) == 0x80) --cut;
      out.append(w.substr(0, cut));
      out.append("...");
      return;
    }
    out.append(w);
    blank = false;
    i = e;
  }
  if (*out.len == 0) {
    char n[32];
    std::snprintf(n, sizeof n, "Question %d", q.number);
    out.append(n);
  }
}

Text<40> HeaderFromName(std::string_view utf8) {
  std::string pc;
  for (std::size_t i = 0; i < utf8.size() && pc.size() < 40;) {
    char32_t u;
    std::size_t n = DecodeUtf8(utf8, i, u);
    if (n == 0) break;
    i += n;
    if (u < 0x20 || u == 0x7F) u = ' ';
    if (const Plain* p = PlainForm(u)) {
      pc += p->plain;
      continue;
    }
    int code = UnicodeToCp437(u);
    if (code > 0) pc += static_cast<char>(code);
  }
  std::string_view h = TrimSpace(pc);
  return CentreHeader(h.substr(0, 40));
}

}  // namespace qz
