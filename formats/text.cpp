/*
 * Turns foreign bytes into checked UTF-8 and draws plain values out of text: numbers, entity
 * characters, the words in HTML, the parts of category paths. PrepareInput belongs before the
 * rest: it rewrites the buffer in place and reports a bad byte through Fail, with a line from
 * LineAt, which counts LF alone. HtmlToText walks the markup once, asks TagIs and AnyTag what a
 * tag is, decodes through EntityValue and writes to the caller's bounded buffer, calling itself
 * for a superscript. Nothing is remembered between calls.
 */
#include "formats/text.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/cp437.h"

namespace qz {

void Fail(ReadOutcome& o, int line, const char* fmt, ...) {
  if (!o.ok) return;  // the first error stands
  o.ok = false;
  o.line = line;
  va_list ap;
  va_start(ap, fmt);
  // A long message is cut to fit the field and still ends in NUL.
  std::vsnprintf(o.message, sizeof o.message, fmt, ap);
  va_end(ap);
}

namespace {

// Length of the run at `from` of bytes below 128 other than NUL: text that
// needs no decoding.
std::size_t PlainRun(std::string_view s, std::size_t from) {
  std::size_t i = from;
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128();
  auto load = [&](std::size_t at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + at)); };
  // 64 bytes a step while none is wrong: their high bits together, and
  // their least byte (0 when one is NUL).
  for (; i + 64 <= s.size(); i += 64) {
    const __m128i a = load(i), b = load(i + 16), c = load(i + 32), d = load(i + 48);
    const __m128i high = _mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d));
    const __m128i least = _mm_min_epu8(_mm_min_epu8(a, b), _mm_min_epu8(c, d));
    // The position stays at the start of the block that holds the bad byte, so the narrower loops
    // below find the exact place.
    if (_mm_movemask_epi8(high) | _mm_movemask_epi8(_mm_cmpeq_epi8(least, zero))) break;
  }
  for (; i + 16 <= s.size(); i += 16) {
    __m128i v = load(i);
    // Bit 0 stands for the first of the sixteen bytes, so the count of trailing zeros is the
    // offset of the byte that ends the run.
    if (int m = _mm_movemask_epi8(v) | _mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)))
      return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(m))) - from;
  }
#endif
  constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
  for (; i + 8 <= s.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    // For a NUL, 0x00 - 0x01 borrows and sets the high bit, which ~w lets through. The borrow may
    // also mark a 0x01 just above a NUL, but that does no harm: the test merely stops the loop,
    // and the byte loop below finds the place.
    if ((w & kHigh) | ((w - kOnes) & ~w & kHigh)) break;
  }
  while (i < s.size() && s[i] != 0 && static_cast<unsigned char>(s[i]) < 0x80) ++i;
  return i - from;
}

}  // namespace

bool PrepareInput(std::string& data, ReadOutcome& o) {
  std::size_t size = data.size();
  bool ok = PrepareInput(data.data(), size, o);
  // The size can only have shrunk, so this cuts the tail. It is done on failure too, since the
  // bytes may have been moved before the bad one was met.
  data.resize(size);
  return ok;
}

bool PrepareInput(char* bytes, std::size_t& size, ReadOutcome& o) {
  if (size >= 3 && std::memcmp(bytes, "\xEF\xBB\xBF", 3) == 0) {
    std::memmove(bytes, bytes + 3, size - 3);
    size -= 3;
  }
  // The write position never passes the read position, so the text can be rewritten over itself:
  // the six bytes "a\r\nb\rc" become the five of "a\nb\nc". A CR LF pair gives one LF because the
  // extra step skips its second byte.
  if (size && std::memchr(bytes, '\r', size)) {
    std::size_t w = 0;
    for (std::size_t r = 0; r < size; ++r) {
      char c = bytes[r];
      if (c == '\r') {
        if (r + 1 < size && bytes[r + 1] == '\n') ++r;
        c = '\n';
      }
      bytes[w++] = c;
    }
    size = w;
  }
  std::string_view data(bytes, size);
  // Lines are counted only for the message about a byte that is wrong.
  for (std::size_t i = PlainRun(data, 0); i < data.size(); i += PlainRun(data, i)) {
    auto b = static_cast<unsigned char>(data[i]);
    char32_t u = b;
    // A NUL gets length 0 by hand, so that it is refused just like bytes that do not decode.
    std::size_t len = b == 0 ? 0 : DecodeUtf8(data, i, u);
    if (len == 0 || u == 0) {
      Fail(o, LineAt(data, i), "not UTF-8 text (byte %u)", b);
      return false;
    }
    i += len;
  }
  return true;
}

int LineAt(std::string_view data, std::size_t pos) {
  int line = 1;
  // The byte at pos itself is not counted, so an LF belongs to the line it ends. A position past
  // the end gives the last line.
  for (std::size_t i = 0; i < pos && i < data.size(); ++i)
    if (data[i] == '\n') ++line;
  return line;
}

double ParseDecimal(std::string_view s) {
  s = TrimSpace(s);
  bool neg = !s.empty() && s[0] == '-';
  if (neg) s.remove_prefix(1);
  // A scale of 0 means that no point was met. "-33.3333" gathers v = 333333 while scale grows from
  // 1 to 10000; one division then gives 33.3333, and the sign is put back last.
  double v = 0, scale = 0;
  for (char c : s) {
    if (c == '.' && scale == 0) {
      scale = 1;
    } else if (c >= '0' && c <= '9') {
      v = v * 10 + (c - '0');
      if (scale) scale *= 10;
    } else {
      // A second point or a comma ends the number as well, so "33,5" gives 33; text without
      // leading digits gives 0.
      break;
    }
  }
  if (scale) v /= scale;
  return neg ? -v : v;
}

void AppendUtf8(Utf8Ref out, char32_t u) {
  char b[4];
  int n = EncodeUtf8(u, b);
  out.append(std::string_view(b, static_cast<std::size_t>(n)));
}

namespace {

struct NamedEntity {
  std::string_view name;
  char32_t u;
};
constexpr NamedEntity kXmlEntities[] = {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
// Names are matched in exact case, since "auml" and "Auml" are different letters. For a name in
// neither table EntityValue returns 0, and HtmlToText then leaves the entity as it was written.
constexpr NamedEntity kHtmlEntities[] = {
    {"nbsp", 0xA0},   {"rsquo", 0x2019}, {"lsquo", 0x2018}, {"rdquo", 0x201D}, {"ldquo", 0x201C},
    {"ndash", 0x2013}, {"mdash", 0x2014}, {"hellip", 0x2026}, {"deg", 0xB0},    {"eacute", 0xE9},
    {"egrave", 0xE8}, {"agrave", 0xE0}, {"auml", 0xE4},   {"ouml", 0xF6},   {"uuml", 0xFC},
    {"Auml", 0xC4},   {"Ouml", 0xD6},   {"Uuml", 0xDC},   {"szlig", 0xDF},  {"ccedil", 0xE7},
    {"ntilde", 0xF1}, {"times", 0xD7},  {"divide", 0xF7}, {"plusmn", 0xB1}, {"frac12", 0xBD},
    {"frac14", 0xBC}, {"sup2", 0xB2},   {"micro", 0xB5},  {"pound", 0xA3},  {"middot", 0xB7},
    {"laquo", 0xAB},  {"raquo", 0xBB},  {"pi", 0x3C0},    {"le", 0x2264},   {"ge", 0x2265},
};

bool ParseCodePoint(std::string_view digits, int base, char32_t& u) {
  // Eight digits, even hexadecimal ones, fit in 32 bits, so v cannot overflow before the range
  // check below.
  if (digits.empty() || digits.size() > 8) return false;
  unsigned long v = 0;
  for (char c : digits) {
    // Whatever is no digit becomes 99 and fails against either base; a letter in a decimal number
    // fails too, being at least 10. "E9" in base 16 gives 14 * 16 + 9 = 233.
    int d = c >= '0' && c <= '9' ? c - '0' : (c | 0x20) >= 'a' && (c | 0x20) <= 'f' ? (c | 0x20) - 'a' + 10 : 99;
    if (d >= base) return false;
    v = v * static_cast<unsigned>(base) + static_cast<unsigned>(d);
  }
  // Zero is refused because EntityValue uses it for "unknown"; surrogates and values past 0x10FFFF
  // are no characters UTF-8 may hold.
  if (v == 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return false;
  u = static_cast<char32_t>(v);
  return true;
}

}  // namespace

char32_t EntityValue(std::string_view name, bool html) {
  char32_t u = 0;
  if (name.size() > 1 && name[0] == '#') {
    bool hex = name[1] == 'x' || name[1] == 'X';
    return ParseCodePoint(name.substr(hex ? 2 : 1), hex ? 16 : 10, u) ? u : 0;
  }
  for (const auto& e : kXmlEntities)
    if (e.name == name) return e.u;
  if (html)
    for (const auto& e : kHtmlEntities)
      if (e.name == name) return e.u;
  return 0;
}

namespace {

// The name must be given in lower case, as only the tag's bytes are folded. A letter after the
// name means a longer tag: "p" takes "P class=x" and "p/" but not "pre".
bool TagIs(std::string_view tag, std::string_view name) {
  if (tag.size() < name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i)
    if ((tag[i] | 0x20) != name[i]) return false;
  return tag.size() == name.size() || !((tag[name.size()] | 0x20) >= 'a' && (tag[name.size()] | 0x20) <= 'z') ;
}

bool AnyTag(std::string_view tag, std::initializer_list<std::string_view> names) {
  for (auto n : names)
    if (TagIs(tag, n)) return true;
  return false;
}

// Whether a link's target is a sound or video file (which the learning
// system plays in place).
bool LinksMedia(std::string_view tag) {
  std::size_t at = 0;
  for (; at + 4 < tag.size(); ++at)
    if (SameNoCase(tag.substr(at, 4), "href")) break;
  // Searching past the tag's end simply gives npos, so this may run before the check that href was
  // found at all. A link without quotes counts as no media.
  std::size_t q = tag.find_first_of("\"'", at + 4);
  if (at + 4 >= tag.size() || q == std::string_view::npos) return false;
  std::size_t e = tag.find(tag[q], q + 1);
  std::string_view url = tag.substr(q + 1, e == std::string_view::npos ? e : e - q - 1);
  // What follows the path is cut so that the ending shows: "a.MP3?dl=1" is tested as "a.MP3".
  url = url.substr(0, url.find_first_of("?#"));
  for (std::string_view ext : {".mp3", ".wav", ".ogg", ".oga", ".m4a", ".aac", ".flac", ".wma", ".mp4", ".m4v",
                               ".webm", ".ogv", ".mov", ".avi", ".mpg", ".mpeg", ".wmv", ".flv", ".mkv", ".3gp"})
    if (EndsWithNoCase(url, ext)) return true;
  return false;
}

// Where the element that starts after `from` is closed by the end tag of
// one of `names`, or npos.
std::size_t FindClosing(std::string_view html, std::size_t from, std::initializer_list<std::string_view> names) {
  // The first matching end tag counts; nesting is not followed.
  for (std::size_t e = html.find("</", from); e != std::string_view::npos; e = html.find("</", e + 2))
    if (AnyTag(html.substr(e + 2), names)) return e;
  return std::string_view::npos;
}

}  // namespace

// Separators are owed rather than written, and paid when the next visible character comes. So none
// appears at the start or end of the text, and runs of them fold: "<p>a</p><p>b</p>" gives "a",
// one line break, "b".
void HtmlToText(std::string_view html, Utf8Ref out, bool& media) {
  int breaks = 0;        // line breaks owed before the next visible character
  bool space = false;    // a blank owed
  bool cell = false;     // a table cell's separator owed
  int cells = 0;         // cells begun in the row
  auto visible = [&](std::string_view s) {
    if (*out.len > 0) {
      // A line break outranks a cell separator, and that outranks a blank; the lesser debts are
      // dropped, not added.
      for (int i = 0; i < breaks; ++i) out.push('\n');
      if (breaks == 0 && cell) out.append(" | ");
      else if (breaks == 0 && space) out.push(' ');
    }
    breaks = 0;
    space = cell = false;
    out.append(s);
  };
  std::size_t i = 0;
  while (i < html.size()) {
    char c = html[i];
    // A "<" before anything else, as in "3 < 5", is ordinary text.
    if (c == '<' && i + 1 < html.size() &&
        (html[i + 1] == '/' || html[i + 1] == '!' || ((html[i + 1] | 0x20) >= 'a' && (html[i + 1] | 0x20) <= 'z'))) {
      // Comments come before the search for ">", which a comment may itself contain.
      if (html.compare(i, 4, "<!--") == 0) {
        std::size_t e = html.find("-->", i + 4);
        i = e == std::string_view::npos ? html.size() : e + 3;
        continue;
      }
      std::size_t e = html.find('>', i);
      if (e == std::string_view::npos) e = html.size();
      std::string_view tag = html.substr(i + 1, e - i - 1);
      bool closing = !tag.empty() && tag[0] == '/';
      if (closing) tag.remove_prefix(1);
      i = e < html.size() ? e + 1 : e;  // an unclosed tag ends the text
      if (AnyTag(tag, {"img", "audio", "video", "object", "embed", "iframe", "source", "svg", "math"})) {
        media = true;
      } else if (!closing && TagIs(tag, "a") && LinksMedia(tag)) {
        media = true;
      } else if (TagIs(tag, "br")) {
        ++breaks;
      } else if (!closing && AnyTag(tag, {"td", "th"})) {
        // The first cell of a row owes nothing, so two cells read "1 | 2" without a leading bar.
        if (cells++ > 0) cell = true;
      } else if (AnyTag(tag, {"p", "div", "li", "tr", "h1", "h2", "h3", "h4", "h5", "h6", "ul", "ol", "table", "pre",
                              "blockquote"})) {
        // Block tags ask for at least one break, so an end tag and the start tag after it share
        // one, while repeated <br> add up.
        breaks = breaks ? breaks : 1;
        if (TagIs(tag, "tr") || TagIs(tag, "table")) cells = 0;
      } else if (!closing && TagIs(tag, "sup")) {
        // A superscript two or n as its PC character, any other after a caret.
        std::size_t end = FindClosing(html, i, {"sup"});
        if (end == std::string_view::npos) end = html.size();
        Utf8Buf<256> inner;
        // The superscript is converted on its own first, because its whole text decides how it is
        // written: "10<sup>-3</sup>" becomes "10^-3".
        HtmlToText(html.substr(i, end - i), inner.ref(), media);
        std::string_view t = TrimSpace(inner.view());
        if (t == "2") {
          visible("\u00B2");
        } else if (t == "n") {
          visible("\u207F");
        } else if (!t.empty()) {
          visible("^");
          out.append(t);
        }
        // When no ">" follows, npos + 1 wraps to 0, which the next line turns into the end of the
        // text.
        i = end == html.size() ? end : html.find('>', end) + 1;
        if (i == 0) i = html.size();
      } else if (!closing && AnyTag(tag, {"script", "style"})) {
        std::size_t end = FindClosing(html, i, {"script", "style"});
        // Reading resumes at the end tag itself, which the loop then drops like other unknown
        // tags.
        i = end == std::string_view::npos ? html.size() : end;
      }
      continue;
    }
    if (IsSpace(c)) {
      space = true;
      ++i;
      continue;
    }
    if (c == '&') {
      std::size_t semi = html.find(';', i);
      // The limit keeps a bare "&" from reaching for a distant semicolon; it is then written as it
      // stands.
      if (semi != std::string_view::npos && semi - i <= 10) {
        char32_t u = EntityValue(html.substr(i + 1, semi - i - 1), true);
        if (u) {
          char b[4];
          int n = EncodeUtf8(u, b);
          visible(std::string_view(b, static_cast<std::size_t>(n)));
          i = semi + 1;
          continue;
        }
      }
    }
    std::size_t n = Utf8SequenceLength(static_cast<unsigned char>(c));
    // A byte that starts no whole sequence is passed on alone, so the loop still moves forward.
    if (n == 0 || i + n > html.size()) n = 1;
    visible(html.substr(i, n));
    i += n;
  }
}

bool MarkdownMedia(std::string_view text) {
  // Both the text and the file name may be empty.
  for (std::size_t at = text.find("!["); at != std::string_view::npos; at = text.find("![", at + 2)) {
    std::size_t close = text.find("](", at + 2);
    if (close != std::string_view::npos && text.find(')', close + 2) != std::string_view::npos) return true;
  }
  return false;
}

void AppendCategoryPath(std::string& out, std::string_view name) {
  out += "$course$/";
  for (char c : name) {
    // "A/B" becomes "$course$/A//B", so a single slash stays free to part the levels.
    if (c == '/') out += '/';
    out += c;
  }
}

void LastCategoryPart(std::string_view path, Utf8Ref out) {
  path = TrimSpace(path);
  std::size_t from = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] != '/') continue;
    if (i + 1 < path.size() && path[i + 1] == '/') {
      ++i;  // a slash within a name
      continue;
    }
    // A single slash starts a new last part: in "a//b/c//d" this ends at "c//d", which is written
    // out as "c/d". A path ending in a single slash gives an empty part.
    from = i + 1;
  }
  std::string_view last = TrimSpace(path.substr(from));
  for (std::size_t i = 0; i < last.size(); ++i) {
    out.push(last[i]);
    if (last[i] == '/' && i + 1 < last.size() && last[i + 1] == '/') ++i;
  }
}

}  // namespace qz
