#include <vector>

#include "formats/formats.h"
#include "formats/text.h"

namespace qz {

namespace {

// Position of the first `c` at or after `from` that no backslash escapes.
std::size_t FindUnescaped(std::string_view s, std::string_view chars, std::size_t from) {
  for (std::size_t i = from; i < s.size(); ++i) {
    if (s[i] == '\\') {
      ++i;
      continue;
    }
    if (chars.find(s[i]) != std::string_view::npos) return i;
  }
  return std::string_view::npos;
}

std::size_t FindUnescapedText(std::string_view s, std::string_view what, std::size_t from) {
  for (std::size_t i = from; i + what.size() <= s.size(); ++i) {
    if (s[i] == '\\') {
      ++i;
      continue;
    }
    if (s.compare(i, what.size(), what) == 0) return i;
  }
  return std::string_view::npos;
}

enum class TextFormat { Plain, Html };

// GIFT's escapes resolved; HTML turned into plain text.
void Decode(std::string_view s, TextFormat fmt, Utf8Ref out, bool& media) {
  Utf8Buf<8192> raw;
  Utf8Ref dst = fmt == TextFormat::Html ? raw.ref() : out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '\\' && i + 1 < s.size()) {
      char n = s[i + 1];
      if (n == 'n') {
        dst.push('\n');
        ++i;
        continue;
      }
      if (std::string_view("~=#{}:\\").find(n) != std::string_view::npos) {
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

bool NoCaseIs(std::string_view s, std::string_view word) {
  if (s.size() != word.size()) return false;
  for (std::size_t i = 0; i < s.size(); ++i)
    if ((s[i] | 0x20) != word[i]) return false;
  return true;
}

struct GiftReader {
  std::string_view data;
  SourceSink& sink;
  ReadOutcome& o;
  SourceQuestion q;
  std::string record;         // the question's lines without comment lines
  std::vector<int> lineOf;    // source line of each line of the record
  std::vector<std::size_t> lineStart;
  std::size_t recordBegin = 0, recordEnd = 0;

  int LineOfOffset(std::size_t pos) const {
    std::size_t k = 0;
    while (k + 1 < lineStart.size() && lineStart[k + 1] <= pos) ++k;
    return lineOf.empty() ? 1 : lineOf[k];
  }

  void Parse() {
    q.reset(lineOf.front());
    q.span = data.substr(recordBegin, recordEnd - recordBegin);
    std::string_view rec = record;
    std::size_t i = 0;
    while (i < rec.size() && IsSpace(rec[i])) ++i;
    if (rec.compare(i, 2, "::") == 0) {
      std::size_t e = FindUnescapedText(rec, "::", i + 2);
      if (e == std::string_view::npos) return Fail(o, LineOfOffset(i), "the title's \"::\" is not closed");
      ++q.titles;
      i = e + 2;
      while (i < rec.size() && IsSpace(rec[i])) ++i;
    }
    TextFormat fmt = TextFormat::Plain;
    for (std::string_view tag : {"[html]", "[moodle]", "[plain]", "[markdown]"})
      if (rec.compare(i, tag.size(), tag) == 0) {
        if (tag == "[html]") fmt = TextFormat::Html;
        i += tag.size();
        break;
      }
    std::size_t open = FindUnescaped(rec, "{}", i);
    if (open != std::string_view::npos && rec[open] == '}')
      return Fail(o, LineOfOffset(open), "\"}\" with no \"{\" before it");
    if (open == std::string_view::npos) {
      q.kind = SourceKind::Other;
      q.otherKind = "a description (no answer block)";
      sink.question(q);
      return;
    }
    std::size_t close = FindUnescaped(rec, "{}", open + 1);
    if (close == std::string_view::npos)
      return Fail(o, LineOfOffset(open), "the \"{\" here is not closed");
    if (rec[close] == '{') return Fail(o, LineOfOffset(close), "\"{\" inside an answer block");
    std::string_view before = rec.substr(i, open - i), block = rec.substr(open + 1, close - open - 1),
                     after = rec.substr(close + 1);
    std::size_t more = FindUnescaped(after, "{}", 0);
    if (more != std::string_view::npos) {
      if (after[more] == '}') return Fail(o, LineOfOffset(close + 1 + more), "\"}\" with no \"{\" before it");
      q.error = "more than one answer block";
    }
    // The text, with "_____" where the block stood when text follows it.
    if (TrimSpace(after).empty()) {
      Decode(TrimSpace(before), fmt, q.text.ref(), q.media);
    } else {
      Decode(before, fmt, q.text.ref(), q.media);
      q.text.append("_____");
      Decode(after, fmt, q.text.ref(), q.media);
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
    std::size_t fb = FindUnescaped(b, "#", 0);
    std::string_view word = TrimSpace(b.substr(0, fb));
    if (NoCaseIs(word, "t") || NoCaseIs(word, "true") || NoCaseIs(word, "f") || NoCaseIs(word, "false")) {
      q.kind = SourceKind::TrueFalse;
      q.trueFalseAnswer = (word[0] | 0x20) == 't';
      while (fb != std::string_view::npos) {
        std::size_t next = FindUnescaped(b, "#", fb + 1);
        if (!TrimSpace(b.substr(fb + 1, next == std::string_view::npos ? next : next - fb - 1)).empty()) ++q.feedback;
        fb = next;
      }
      return;
    }
    bool wrong = false, matching = false;
    std::size_t at = FindUnescaped(b, "=~", 0);
    while (at != std::string_view::npos) {
      std::size_t next = FindUnescaped(b, "=~", at + 1);
      std::string_view entry = b.substr(at + 1, next == std::string_view::npos ? next : next - at - 1);
      char marker = b[at];
      if (marker == '~') wrong = true;
      double percent = marker == '=' ? 100 : 0;
      if (!entry.empty() && entry[0] == '%') {
        std::size_t e = entry.find('%', 1);
        if (e != std::string_view::npos) {
          percent = ParseWeight(entry.substr(1, e - 1));
          entry.remove_prefix(e + 1);
        }
      }
      std::size_t hash = FindUnescaped(entry, "#", 0);
      if (hash != std::string_view::npos) {
        if (!TrimSpace(entry.substr(hash + 1)).empty()) ++q.feedback;
        entry = entry.substr(0, hash);
      }
      if (FindUnescapedText(entry, "->", 0) != std::string_view::npos) matching = true;
      if (SourceChoice* c = q.addChoice()) {
        c->percent = percent;
        Decode(TrimSpace(entry), fmt, c->text.ref(), q.media);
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

  static double ParseWeight(std::string_view s) {
    bool neg = !s.empty() && s[0] == '-';
    if (neg) s.remove_prefix(1);
    double v = 0, scale = 0;
    for (char c : s) {
      if (c == '.' && scale == 0) {
        scale = 1;
      } else if (c >= '0' && c <= '9') {
        v = v * 10 + (c - '0');
        if (scale) scale *= 10;
      } else {
        break;
      }
    }
    if (scale) v /= scale;
    return neg ? -v : v;
  }

  // Unbalanced braces across the record's lines, so a blank line inside an
  // open block does not end the question.
  static int Depth(std::string_view line, int depth) {
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '\\') ++i;
      else if (line[i] == '{') ++depth;
      else if (line[i] == '}') --depth;
    }
    return depth;
  }

  void Run() {
    record.reserve(data.size());
    std::size_t lines = 1;
    for (char c : data) lines += c == '\n';
    lineOf.reserve(lines);
    lineStart.reserve(lines);
    int line = 0, depth = 0;
    std::size_t pos = 0;
    auto flush = [&] {
      if (!record.empty() && o.ok) Parse();
      record.clear();
      lineOf.clear();
      lineStart.clear();
      depth = 0;
    };
    while (pos <= data.size() && o.ok) {
      std::size_t nl = data.find('\n', pos);
      std::string_view l = data.substr(pos, nl == std::string_view::npos ? nl : nl - pos);
      ++line;
      std::string_view t = TrimSpace(l);
      if (t.empty()) {
        if (depth <= 0) flush();
      } else if (t.compare(0, 2, "//") == 0) {
        // a comment line
      } else if (record.empty() && t.compare(0, 10, "$CATEGORY:") == 0) {
        sink.category(line);
      } else {
        if (record.empty()) recordBegin = pos;
        recordEnd = pos + l.size();
        lineStart.push_back(record.size());
        lineOf.push_back(line);
        record.append(l);
        record.push_back('\n');
        depth = Depth(l, depth);
      }
      if (nl == std::string_view::npos) break;
      pos = nl + 1;
    }
    flush();
  }
};

void AppendEscaped(std::string& out, std::string_view s) {
  for (char c : s) {
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    if (std::string_view("~=#{}:\\").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
}

}  // namespace

void ReadGift(std::string_view data, SourceSink& sink, ReadOutcome& o) {
  GiftReader r{data, sink, o, {}, {}, {}, {}};
  r.Run();
}

void WriteGift(const ExportQuestion& q, std::string& out) {
  std::string_view text = q.text.view();
  // A text that would read as a comment, a category or a format tag gets one.
  if (!text.empty() && (text[0] == '[' || text[0] == '$' || text.compare(0, 2, "//") == 0)) out += "[plain]";
  AppendEscaped(out, text);
  out += " {\n";
  for (int i = 0; i < q.choiceCount; ++i) {
    std::string_view c = q.choices[i].view();
    out += i == q.right ? '=' : '~';
    if (!c.empty() && c[0] == '%') out += i == q.right ? "%100%" : "%0%";
    AppendEscaped(out, c);
    out += '\n';
  }
  out += "}\n\n";
}

}  // namespace qz
