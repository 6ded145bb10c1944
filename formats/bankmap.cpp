/*
 * Carries questions from parsed sources into the question bank and back out for export. On the way
 * in, MapQuestion checks and converts one question at a time; the bank is filled by StartFilling,
 * then AddQuestion for each, then FinishFilling. On the way out, BankOrder lists the slots in link
 * order and ExportFromBank turns a slot into UTF-8. A question that cannot be carried gives false,
 * with the reason in LeftOut.
 */
#include "formats/bankmap.h"

#include <cstdarg>
#include <cstdio>

#include "formats/text.h"
#include "platform/cp437.h"

namespace qz {

namespace {

// Typographic punctuation the PC set lacks, and its plain form.
struct Plain {
  char32_t u;
  std::string_view plain;
};
// Looked up before UnicodeToCp437. A no-break space becomes an ordinary blank, at which Wrap may
// break a line.
constexpr Plain kPlain[] = {{0x2019, "'"}, {0x2018, "'"}, {0x201C, "\""}, {0x201D, "\""},
                            {0x2013, "-"}, {0x2014, "-"}, {0x2026, "..."}, {0xA0, " "}};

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

// UTF-8 to PC characters, line breaks kept as '\n', into `out` and `text`.
bool ConvertToPc(const SourceQuestion& q, std::string_view s, Utf8Buf<4096>& out, std::string_view& text,
                 ConversionTally& tally, LeftOut& why) {
  // The result is never longer than the source: the ellipsis takes three bytes before and after,
  // and the other characters take one byte in place of one or more.
  out.clear();
  for (std::size_t i = 0; i < s.size();) {
    // ASCII is the same in the PC set: taken a run at a time.
    if (std::size_t run = AsciiRun(s, i)) {
      out.append(s.substr(i, run));
      i += run;
      continue;
    }
    char32_t u;
    std::size_t n = DecodeUtf8(s, i, u);
    if (n == 0) {  // readers hand on checked UTF-8 only
      Say(why, q.line, "text that is no UTF-8");
      return false;
    }
    i += n;
    if (u == '\n') {
      out.push('\n');
      continue;
    }
    if (u == '\t') u = ' ';
    bool plain = false;
    for (const auto& p : kPlain)
      if (p.u == u) {
        out.append(p.plain);
        ++tally.plainChars;
        plain = true;
      }
    if (plain) continue;
    int code = UnicodeToCp437(u);
    if (code <= 0) {
      char b[5] = {};
      // A control character is shown as '?' so that it cannot upset the message; the U+ number
      // still names it.
      EncodeUtf8(u < 32 ? U'?' : u, b);
      Say(why, LineOfCharacter(q, u), "the character \"%s\" (U+%04X) is not in the PC character set", b,
          static_cast<unsigned>(u));
      return false;
    }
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

// On false, `out` may be half filled and is not to be used.
bool MapQuestion(const SourceQuestion& q, BankQuestion& out, ConversionTally& tally, LeftOut& why) {
  for (auto& l : out.lines) l.clear();
  for (auto& c : out.choices) c[0].clear(), c[1].clear();
  out.hint.clear();
  out.answer = ' ';
  why.line = 0;
  why.reason[0] = 0;
  // Counted before any check, so questions that are left out add to the tally too.
  tally.titles += q.titles;
  tally.feedback += q.feedback;
  tally.generalFeedback += q.generalFeedback;
  tally.extraHints += q.extraHints;
  // A fault found by the reader comes first; an `errorLine` of 0 means the question's first line.
  if (q.error) return Say(why, q.errorLine ? q.errorLine : q.line, "%s", q.error), false;
  if (q.kind == SourceKind::Other)
    return Say(why, q.line, "%s; only multiple choice and true/false are carried", q.otherKind), false;
  if (q.media) return Say(why, q.line, "it holds an image or other media"), false;
  if (q.multipleResponse) return Say(why, q.line, "several choices may be picked; the question file takes one"), false;
  if (q.text.overflow) return Say(why, q.line, "question text does not fit in 5 lines of 78 characters"), false;

  // One buffer serves text, choices and hint in turn, so each is wrapped into `out` before the
  // next conversion.
  Utf8Buf<4096> pc;
  std::string_view text;
  if (!ToPc(q, TrimSpace(q.text.view()), pc, text, tally, why)) return false;
  if (!Wrap(text, out.lines, 5)) return Say(why, q.line, "question text does not fit in 5 lines of 78 characters"), false;

  if (q.kind == SourceKind::TrueFalse) {
    out.choices[0][0] = "True";
    out.choices[1][0] = "False";
    out.answer = q.trueFalseAnswer ? 'A' : 'B';
  } else {
    // This must come before the loops below, which index the five places of `out.choices` and the
    // letters by choice number.
    if (q.choiceCount > 5) return Say(why, q.line, "%d choices; the question file holds at most 5", q.choiceCount), false;
    if (q.choiceCount < 2)
      return Say(why, q.line, "%d choice%s; the question file needs at least 2", q.choiceCount,
                 q.choiceCount == 1 ? "" : "s"), false;
    int right = -1, rights = 0;
    for (int i = 0; i < q.choiceCount; ++i) {
      // Percents of 100, 0 and -25 make the first choice right, and the penalty is dropped; 50 and
      // 50 is refused as partial credit.
      double p = q.choices[i].percent;
      if (p > 0 && p < 100) return Say(why, q.line, "partial credit (%g%%) on choice %s", p, Letter(i)), false;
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
      // A blank choice counts as absent in the bank, so storing one would shift the letters on
      // export.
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
  // Wrap fills an array, hence one element. An empty hint passes and leaves it empty.
  HintText hint[1];
  if (!Wrap(text, hint, 1)) return Say(why, q.line, "hint does not fit in one line of 58 characters"), false;
  out.hint = hint[0];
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

void AppendPc(Utf8Ref out, std::string_view pc) {
  for (char c : pc) {
    // The cast keeps characters above 0x7F from becoming negative where char is signed.
    const Utf8Glyph& g = Cp437Glyph(static_cast<std::uint8_t>(c));
    out.append(std::string_view(g.bytes, g.len));
  }
}

std::string_view RightTrim(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

}  // namespace

bool ExportFromBank(const QuestionBank& b, int slot, int number, ExportQuestion& out, LeftOut& why) {
  why = LeftOut{};
  out.number = number;
  out.text.clear();
  out.hint.clear();
  out.choiceCount = 0;
  const QuestionRecord& r = b.slots[slot];
  // Blank lines at either end are dropped and those between kept. If all five are blank, `first`
  // is 5 and `last` is -1, and the text stays empty.
  int first = 0, last = 4;
  while (first < 5 && IsBlank(r.questionLines[first])) ++first;
  while (last >= 0 && IsBlank(r.questionLines[last])) --last;
  for (int i = first; i <= last; ++i) {
    if (i > first) out.text.push('\n');
    AppendPc(out.text.ref(), RightTrim(r.questionLines[i]));
  }
  // Absent choices are skipped and the answer letter moves back past them.
  ChoiceLine lines[10];
  for (int k = 0; k < 5; ++k)
    if (r.choiceEntries[k] >= 1 && r.choiceEntries[k] <= kPoolEntries) {
      // An entry number out of range leaves both lines empty, which makes the choice absent.
      lines[2 * k] = b.entry(r.choiceEntries[k]).line1;
      lines[2 * k + 1] = b.entry(r.choiceEntries[k]).line2;
    }
  char answer = r.answer.size() == 1 ? r.answer[0] : ' ';
  Lettering l = LetterChoices(lines, answer);
  for (int k = 0; k < 5; ++k) {
    if (!l.letter[k]) continue;
    std::string_view l1 = lines[2 * k], l2 = lines[2 * k + 1];
    Utf8Buf<1024>& c = out.choices[out.choiceCount++];
    c.clear();
    AppendPc(c.ref(), Trim(l1));
    // The two lines become one text, with a blank between only if both hold something.
    if (!IsBlank(l1) && !IsBlank(l2)) c.push(' ');
    AppendPc(c.ref(), Trim(l2));
  }
  // The old letter tells whether the choice is there, the new one gives its index in
  // `out.choices`. With B empty and answer D, the choices become A to D without a gap, D turns
  // into C, and `right` is 2.
  out.right = answer >= 'A' && answer <= 'E' && l.letter[answer - 'A'] ? l.answer - 'A' : -1;
  AppendPc(out.hint.ref(), Trim(r.hint));
  if (answer < 'A' || answer > 'E') return Say(why, 0, "no right answer is set"), false;
  if (out.choiceCount < 2) return Say(why, 0, "fewer than 2 choices"), false;
  if (out.right < 0) return Say(why, 0, "the answer %c names an empty choice", answer), false;
  return true;
}

}  // namespace qz
