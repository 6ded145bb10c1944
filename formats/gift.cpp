#include <algorithm>

#include "formats/formats.h"
#include "formats/text.h"

namespace qz {

namespace {

// The characters a scan looks for (one or two; the backslash stops it too).
struct Stops {
  char a, b;
};
constexpr Stops kBraces{'{', '}'}, kMarkers{'=', '~'}, kHash{'#', '#'};

// The characters a backslash escapes in a text (a backslash and "n" is a line break).
constexpr std::string_view kEscapable = "~=#{}:\\";

// Position of the first of the stops' characters at or after `from` that no
// backslash escapes; `escapes` is set when a backslash came before it.
inline std::size_t FindUnescaped(std::string_view s, const Stops& stops, std::size_t from, bool* escapes = nullptr) {
  for (std::size_t i = FindAnyOf(s, from, stops.a, stops.b, '\\'); i < s.size();
       i = FindAnyOf(s, i + 2, stops.a, stops.b, '\\')) {
    if (s[i] != '\\') return i;
    if (escapes) *escapes = true;
  }
  return std::string_view::npos;
}

// Whether the byte at `p` follows an odd run of backslashes.
bool Escaped(std::string_view s, std::size_t p) {
  std::size_t k = p;
  while (k > 0 && s[k - 1] == '\\') --k;
  return (p - k) % 2 == 1;
}

// Whether `s` holds `w` at `at`; the first byte is looked at before the rest.
inline bool HasAt(std::string_view s, std::size_t at, std::string_view w) {
  return at < s.size() && s[at] == w[0] && s.size() - at >= w.size() && s.compare(at, w.size(), w) == 0;
}

inline std::size_t FindUnescapedText(std::string_view s, std::string_view what, std::size_t from) {
  for (std::size_t p = s.find(what[0], from); p < s.size(); p = s.find(what[0], p + 1))
    if (HasAt(s, p, what) && !Escaped(s, p)) return p;
  return std::string_view::npos;
}

enum class TextFormat { Plain, Html, Markdown };

// A format marker at the start of `s` (after blanks) is taken off and sets `fmt`.
void TakeMarker(std::string_view& s, TextFormat& fmt) {
  std::size_t i = 0;
  while (i < s.size() && IsSpace(s[i])) ++i;
  for (std::string_view tag : {"[html]", "[moodle]", "[plain]", "[markdown]"})
    if (HasAt(s, i, tag)) {
      fmt = tag == "[html]" ? TextFormat::Html : tag == "[markdown]" ? TextFormat::Markdown : TextFormat::Plain;
      s.remove_prefix(i + tag.size());
      return;
    }
}

// GIFT's escapes resolved; HTML turned into plain text.
void DecodeText(std::string_view s, TextFormat fmt, Utf8Ref out, bool& media) {
  Utf8Buf<8192> raw;
  Utf8Ref dst = fmt == TextFormat::Html ? raw.ref() : out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    std::size_t esc = std::min(s.find('\\', i), s.size());  // the text up to the next escape in one piece
    if (esc > i) {
      dst.append(s.substr(i, esc - i));
      i = esc - 1;
      continue;
    }
    char c = s[i];
    if (c == '\\' && i + 1 < s.size()) {
      char n = s[i + 1];
      if (n == 'n') {
        dst.push('\n');
        ++i;
        continue;
      }
      if (kEscapable.find(n) != std::string_view::npos) {
        dst.push(n);
        ++i;
        continue;
      }
    }
    dst.push(c);
  }
  if (fmt == TextFormat::Html) {
    HtmlToText(raw.view(), out, media);
    if (raw.overflow) *out.overflow = true;
  }
}

// The same; a caller whose scan met no backslash in `s` says so, and plain
// text is then taken as it is.
inline void Decode(std::string_view s, TextFormat fmt, Utf8Ref out, bool& media, bool escapes) {
  if (fmt == TextFormat::Markdown && MarkdownMedia(s)) media = true;
  if (!escapes && fmt != TextFormat::Html) return out.append(s);
  DecodeText(s, fmt, out, media);
}

struct GiftReader {
  std::string_view data;
  SourceSink& sink;
  ReadOutcome& o;
  SourceQuestion q;
  std::string record;         // the question's lines without blank and comment lines, when such came between
  int recordLine = 0;         // source line of its first line
  std::size_t recordBegin = 0, recordEnd = 0;

  // The question's buffers are left as they are: only their lengths are read.
  GiftReader(std::string_view d, SourceSink& s, ReadOutcome& out) : data(d), sink(s), o(out) {}

  // Source line of byte `pos` of the record: its lines again, as Run took them.
  int LineOfOffset(std::size_t pos) const {
    LineCursor c(data, recordBegin, recordLine);
    std::size_t offset = 0;
    for (std::string_view l; c.next(l);) {
      std::string_view t = TrimSpace(l);
      if (t.empty() || HasAt(t, 0, "//")) continue;
      if (pos < offset + l.size() + 1) return c.line;
      offset += l.size() + 1;
    }
    return c.line;
  }

  // A question the format cannot read: left out with its reason.
  void Broken(std::size_t at, const char* why) {
    q.error = why;
    q.errorLine = LineOfOffset(at);
    sink.question(q);
  }

  void Parse(std::string_view rec) {
    q.reset(recordLine);
    q.span = data.substr(recordBegin, recordEnd - recordBegin);
    std::size_t i = 0;
    while (i < rec.size() && IsSpace(rec[i])) ++i;
    if (HasAt(rec, i, "::")) {
      std::size_t e = FindUnescapedText(rec, "::", i + 2);
      if (e == std::string_view::npos) return Broken(i, "the title's \"::\" is not closed");
      ++q.titles;
      i = e + 2;
      while (i < rec.size() && IsSpace(rec[i])) ++i;
    }
    TextFormat fmt = TextFormat::Plain;
    std::string_view tail = rec.substr(i);
    TakeMarker(tail, fmt);
    i = rec.size() - tail.size();
    bool escBefore = false, escAfter = false;
    std::size_t open = FindUnescaped(rec, kBraces, i, &escBefore);
    if (open != std::string_view::npos && rec[open] == '}') return Broken(open, "\"}\" with no \"{\" before it");
    if (open == std::string_view::npos) {
      q.kind = SourceKind::Other;
      q.otherKind = "a description (no answer block)";
      sink.question(q);
      return;
    }
    std::size_t close = FindUnescaped(rec, kBraces, open + 1);
    if (close == std::string_view::npos) return Broken(open, "no closing brace for the \"{\" here");
    if (rec[close] == '{') return Broken(close, "\"{\" inside an answer block");
    std::string_view before = rec.substr(i, open - i), block = rec.substr(open + 1, close - open - 1),
                     after = rec.substr(close + 1);
    std::size_t more = FindUnescaped(after, kBraces, 0, &escAfter);
    if (more != std::string_view::npos) {
      if (after[more] == '}') return Broken(close + 1 + more, "\"}\" with no \"{\" before it");
      q.error = "more than one answer block";
      escAfter = true;  // the scan stopped short of the end
    }
    // The text, with "_____" where the block stood when text follows it.
    if (TrimSpace(after).empty()) {
      Decode(TrimSpace(before), fmt, q.text.ref(), q.media, escBefore);
    } else {
      Decode(before, fmt, q.text.ref(), q.media, escBefore);
      q.text.append("_____");
      Decode(after, fmt, q.text.ref(), q.media, escAfter);
    }
    ParseBlock(block, fmt);
    sink.question(q);
  }

  void ParseBlock(std::string_view block, TextFormat fmt) {
    std::size_t general = FindUnescapedText(block, "####", 0);
    if (general != std::string_view::npos) {
      if (!TrimSpace(block.substr(general + 4)).empty()) ++q.generalFeedback;
      block = block.substr(0, general);
    }
    std::string_view b = TrimSpace(block);
    if (b.empty()) {
      q.kind = SourceKind::Other;
      q.otherKind = "an essay question";
      return;
    }
    if (b[0] == '#') {
      q.kind = SourceKind::Other;
      q.otherKind = "a numerical question";
      return;
    }
    std::size_t fb = (b[0] | 0x20) == 't' || (b[0] | 0x20) == 'f' ? FindUnescaped(b, kHash, 0) : 0;
    std::string_view word = TrimSpace(b.substr(0, fb));
    if (SameNoCase(word, "t") || SameNoCase(word, "true") || SameNoCase(word, "f") || SameNoCase(word, "false")) {
      q.kind = SourceKind::TrueFalse;
      q.trueFalseAnswer = (word[0] | 0x20) == 't';
      while (fb != std::string_view::npos) {
        std::size_t next = FindUnescaped(b, kHash, fb + 1);
        if (!TrimSpace(b.substr(fb + 1, next == std::string_view::npos ? next : next - fb - 1)).empty()) ++q.feedback;
        fb = next;
      }
      return;
    }
    bool wrong = false, matching = false;
    std::size_t at = FindUnescaped(b, kMarkers, 0);
    while (at != std::string_view::npos) {
      std::size_t next = FindUnescaped(b, kMarkers, at + 1);
      std::string_view entry = b.substr(at + 1, next == std::string_view::npos ? next : next - at - 1);
      char marker = b[at];
      if (marker == '~') wrong = true;
      double percent = marker == '=' ? 100 : 0;
      if (!entry.empty() && entry[0] == '%') {
        std::size_t e = entry.find('%', 1);
        if (e != std::string_view::npos) {
          percent = ParseDecimal(entry.substr(1, e - 1));
          entry.remove_prefix(e + 1);
        }
      }
      // One scan for the feedback's "#", a matching "->" and any escape.
      bool escapes = false;
      for (std::size_t k = FindAnyOf(entry, 0, '#', '-', '\\'); k < entry.size();) {
        if (entry[k] == '\\') {
          escapes = true;
          k = FindAnyOf(entry, k + 2, '#', '-', '\\');
          continue;
        }
        if (entry[k] == '#') {
          std::string_view feedback = entry.substr(k + 1);
          TextFormat ff = fmt;
          TakeMarker(feedback, ff);
          if (!TrimSpace(feedback).empty()) ++q.feedback;
          entry = entry.substr(0, k);
          break;
        }
        if (HasAt(entry, k + 1, ">")) matching = true;
        k = FindAnyOf(entry, k + 1, '#', '-', '\\');
      }
      if (SourceChoice* c = q.addChoice()) {
        c->percent = percent;
        TextFormat cf = fmt;  // a choice's own marker, else the question's
        TakeMarker(entry, cf);
        Decode(TrimSpace(entry), cf, c->text.ref(), q.media, escapes);
      }
      at = next;
    }
    if (matching && !wrong) {
      q.kind = SourceKind::Other;
      q.otherKind = "a matching question";
    } else if (!wrong) {
      q.kind = SourceKind::Other;
      q.otherKind = "a short-answer question";
    }
  }

  // Questions are apart by blank lines; comment lines are passed over.
  void Run() {
    bool open = false;       // a question is being gathered
    bool gathered = false;   // its lines are in `record`: a skipped line broke them apart
    auto flush = [&] {
      if (open) {
        // Mostly the question's lines stand together in the source and are read in place.
        std::string_view rec = gathered ? std::string_view(record) : data.substr(recordBegin, recordEnd - recordBegin);
        Parse(rec);
      }
      record.clear();
      open = gathered = false;
    };
    LineCursor c(data);
    for (std::string_view l; c.next(l);) {
      std::string_view t = TrimSpace(l);
      if (t.empty()) {
        flush();
      } else if (!open && HasAt(t, 0, "$CATEGORY:")) {
        sink.category(c.line, TrimSpace(t.substr(10)));
      } else if (HasAt(t, 0, "//")) {
        if (open && !gathered) {
          record.assign(data.substr(recordBegin, recordEnd - recordBegin));
          record.push_back('\n');
          gathered = true;
        }
      } else {
        if (!open) {
          open = true;
          recordBegin = c.start;
          recordLine = c.line;
        }
        recordEnd = c.start + l.size();
        if (gathered) {
          record.append(l);
          record.push_back('\n');
        }
      }
    }
    flush();
  }
};

// The characters a writer escapes with a backslash: those a reader would
// take as syntax, and the line break (as a backslash and "n").
struct GiftEscapes {
  static constexpr std::string_view kBytes = "~=#{}:\\\n";
  static char* escape(char* p, char c) {
    p[0] = '\\';
    p[1] = c == '\n' ? 'n' : c;
    return p + 2;
  }
};

}  // namespace

bool HasAnswerBlock(std::string_view data) {
  std::size_t open = FindUnescaped(data, kBraces, 0);
  return open != std::string_view::npos && data[open] == '{' && FindUnescaped(data, kBraces, open + 1) != std::string_view::npos;
}

void ReadGift(std::string_view data, SourceSink& sink, ReadOutcome& o) {
  GiftReader r(data, sink, o);
  r.Run();
}

void WriteGiftCategory(std::string_view name, DocBytes& out) {
  std::string path;
  AppendCategoryPath(path, name);
  out += "$CATEGORY: ";
  out += path;
  out += "\n\n";
}

namespace {

struct GiftQuestion {
  template <class Copy>
  static void With(const ExportQuestion& q, DocBytes& out) {
    // Each byte of a text takes two at most (escaped, or a blank as a
    // no-break space); the rest is at most 16 bytes a choice and the braces.
    std::size_t texts = q.text.len;
    for (int i = 0; i < q.choiceCount; ++i) texts += q.choices[i].len;
    char* p = out.room(2 * texts + 16 * static_cast<std::size_t>(q.choiceCount) + 16);
    std::string_view text = q.text.view();
    // A text that would read as a comment, a category or a format tag gets one.
    if (!text.empty() && (text[0] == '[' || text[0] == '$' || text.compare(0, 2, "//") == 0)) p = Put(p, "[plain]");
    // Leading blanks as no-break spaces: a reader trims blanks around a text.
    for (; !text.empty() && text.front() == ' '; text.remove_prefix(1)) p = Put(p, "\xC2\xA0");
    p = Copy::template Text<Escaping<GiftEscapes>>(p, text);
    p = Put(p, " {\n");
    for (int i = 0; i < q.choiceCount; ++i) {
      std::string_view c = q.choices[i].view();
      *p++ = i == q.right ? '=' : '~';
      // A choice that would read as a weight or a format marker gets its own.
      if (!c.empty() && c[0] == '%') p = i == q.right ? Put(p, "%100%") : Put(p, "%0%");
      if (!c.empty() && c[0] == '[') p = Put(p, "[plain]");
      p = Copy::template Text<Escaping<GiftEscapes>>(p, c);
      *p++ = '\n';
    }
    out.took(Put(p, "}\n\n"));
  }
};

}  // namespace

void WriteGift(const ExportQuestion& q, DocBytes& out) { WithCopy<GiftQuestion>(q, out); }

}  // namespace qz
