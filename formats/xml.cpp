#include "formats/xml.h"

#include <array>

#include "formats/text.h"

namespace qz {

namespace {

// The bytes of a name, looked up a byte at a time.
constexpr auto kNameChars = [] {
  std::array<bool, 256> t{};
  for (int c = 0; c < 256; ++c)
    t[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.' || c == ':' || c >= 0x80;
  return t;
}();

bool NameChar(char c) { return kNameChars[static_cast<unsigned char>(c)]; }

#ifdef __SSE2__
inline __m128i Load16(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline unsigned Hits(__m128i v, char c) {
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(c))));
}
inline __m128i Between(__m128i v, char lo, char hi) {
  return _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(static_cast<char>(lo - 1))),
                       _mm_cmplt_epi8(v, _mm_set1_epi8(static_cast<char>(hi + 1))));
}
// A bit for each of the sixteen bytes that is no name's byte (as kNameChars).
inline unsigned NotName(__m128i v) {
  __m128i name = _mm_or_si128(Between(_mm_or_si128(v, _mm_set1_epi8(0x20)), 'a', 'z'), Between(v, '0', ':'));
  name = _mm_or_si128(name, _mm_or_si128(Between(v, '-', '.'), _mm_cmpeq_epi8(v, _mm_set1_epi8('_'))));
  name = _mm_or_si128(name, _mm_cmplt_epi8(v, _mm_setzero_si128()));  // from 0x80 up
  return ~static_cast<unsigned>(_mm_movemask_epi8(name)) & 0xFFFF;
}
#endif

// The end of the name that starts at `i`.
inline std::size_t NameEnd(std::string_view data, std::size_t i) {
#ifdef __SSE2__
  for (; i + 16 <= data.size(); i += 16)
    if (unsigned m = NotName(Load16(data.data() + i))) return i + static_cast<std::size_t>(__builtin_ctz(m));
#endif
  while (i < data.size() && NameChar(data[i])) ++i;
  return i;
}

// The '<' that ends the text at `i`, or the data's end; whether a '>' or an
// '&' comes before it.
inline std::size_t TextEnd(std::string_view data, std::size_t i, bool& gt, bool& amp) {
  const char* d = data.data();
#ifdef __SSE2__
  unsigned g = 0, a = 0;
  for (; i + 16 <= data.size(); i += 16) {
    __m128i v = Load16(d + i);
    if (unsigned lt = Hits(v, '<')) {
      unsigned before = (lt & (0u - lt)) - 1;
      gt = (g | (Hits(v, '>') & before)) != 0;
      amp = (a | (Hits(v, '&') & before)) != 0;
      return i + static_cast<std::size_t>(__builtin_ctz(lt));
    }
    g |= Hits(v, '>');
    a |= Hits(v, '&');
  }
  gt = g != 0;
  amp = a != 0;
#else
  gt = amp = false;
#endif
  for (; i < data.size() && d[i] != '<'; ++i) {
    gt |= d[i] == '>';
    amp |= d[i] == '&';
  }
  return i;
}

// From `i`, the '>' that ends a tag: the first outside quoted values.  A '<'
// inside a value stops it there; the data's end when neither comes.
std::size_t TagClose(std::string_view data, std::size_t i) {
  for (;;) {
    i = FindAnyOf(data, i, '>', '"', '\'');
    if (i >= data.size() || data[i] == '>') return i;
    const char quote = data[i];
    i = FindAnyOf(data, i + 1, quote, '<', quote);
    if (i >= data.size() || data[i] == '<') return i;
    ++i;
  }
}

}  // namespace

int XmlReader::lineOf(std::size_t p) {
  if (p < linePos) {
    linePos = 0;
    lineNo = 1;
  }
  for (; linePos < p && linePos < data.size(); ++linePos)
    if (data[linePos] == '\n') ++lineNo;
  return lineNo;
}

void XmlReader::set(XmlToken& t, XmlToken::Kind kind, std::size_t at) {
  t.kind = kind;
  // Each field stored on its own: a chained assignment is read back wide
  // while its narrow stores are still on their way.
  t.name = {};
  t.attrs = {};
  t.text = {};
  t.cdata = false;
  t.entities = false;
  t.pos = at;
}

void XmlReader::fail(XmlToken& t, const char* what, std::size_t at) {
  error = what;
  errorPos = at;
  set(t, XmlToken::Error, at);
}

XmlToken XmlReader::next() {
  XmlToken t;
  next(t);
  return t;
}

void XmlReader::next(XmlToken& t) {
  if (error) return fail(t, error, errorPos);
  if (pendingEnd) {
    pendingEnd = false;
    t = pending;
    return;
  }
  for (;;) {
    if (pos >= data.size()) return documentEnd(t);
    std::size_t start = pos;
    if (data[pos] != '<') {
      if (textRun(t)) return;
      continue;
    }
    const char second = pos + 1 < data.size() ? data[pos + 1] : '!';
    if (second != '!' && second != '?') return tag(t);  // most markup is a tag
    std::string_view rest = data.substr(pos);
    if (rest.starts_with("<!--")) {
      if (!passOver(4, "-->")) return fail(t, "a comment that is not closed", start);
    } else if (rest.starts_with("<![CDATA[")) {
      return cdata(t);
    } else if (rest.starts_with("<?")) {
      if (!passOver(2, "?>")) return fail(t, "a processing instruction that is not closed", start);
    } else if (rest.starts_with("<!DOCTYPE")) {
      if (const char* why = passDocumentType()) return fail(t, why, start);
    } else {
      return tag(t);
    }
  }
}

void XmlReader::documentEnd(XmlToken& t) {
  if (depth > 0) return fail(t, "the document ends inside an element", pos);
  if (!rootSeen) return fail(t, "no element in the document", pos);
  set(t, XmlToken::Eof, pos);
}

bool XmlReader::textRun(XmlToken& t) {
  std::size_t start = pos;
  bool gt, amp;
  std::size_t lt = TextEnd(data, pos, gt, amp);
  std::string_view text = data.substr(pos, lt - pos);
  pos = lt;
  if (depth == 0) {
    if (TrimSpace(text).empty()) return false;
    fail(t, "text outside the document's element", start);
    return true;
  }
  if (gt && text.find("]]>") != std::string_view::npos) {
    fail(t, "\"]]>\" in text", start);
    return true;
  }
  set(t, XmlToken::Text, start);
  t.text = text;
  t.entities = amp;
  return true;
}

bool XmlReader::passOver(std::size_t openLength, std::string_view close) {
  std::size_t e = data.find(close, pos + openLength);
  if (e == std::string_view::npos) return false;
  pos = e + close.size();
  return true;
}

const char* XmlReader::passDocumentType() {
  if (rootSeen) return "a document type inside the document";
  int brackets = 0;
  std::size_t i = pos + 9;
  for (; i < data.size(); ++i) {
    if (data[i] == '[') ++brackets;
    else if (data[i] == ']') --brackets;
    else if (data[i] == '>' && brackets <= 0) break;
  }
  if (i >= data.size()) return "a document type that is not closed";
  pos = i + 1;
  return nullptr;
}

void XmlReader::cdata(XmlToken& t) {
  std::size_t start = pos;
  std::size_t e = data.find("]]>", pos + 9);
  if (e == std::string_view::npos) return fail(t, "a CDATA section that is not closed", start);
  if (depth == 0) return fail(t, "text outside the document's element", start);
  set(t, XmlToken::Text, start);
  t.text = data.substr(pos + 9, e - pos - 9);
  t.cdata = true;
  pos = e + 3;
}

void XmlReader::tag(XmlToken& t) {
  std::size_t start = pos;
  bool closing = data.size() - pos > 1 && data[pos + 1] == '/';
  std::size_t n = pos + (closing ? 2 : 1);
  std::size_t nameEnd = NameEnd(data, n);
  if (nameEnd == n) return fail(t, "\"<\" that starts no tag", start);
  // Most tags end at their name.
  std::size_t e = nameEnd < data.size() && data[nameEnd] == '>' ? nameEnd : TagClose(data, nameEnd);
  if (e >= data.size()) return fail(t, "a tag that is not closed", start);
  if (data[e] == '<') return fail(t, "\"<\" in an attribute value", e);
  pos = e + 1;
  std::string_view name = data.substr(n, nameEnd - n);
  std::string_view inside = data.substr(nameEnd, e - nameEnd);
  return closing ? endTag(t, name, inside, start) : startTag(t, name, inside, start);
}

void XmlReader::endTag(XmlToken& t, std::string_view name, std::string_view inside, std::size_t start) {
  if (!inside.empty() && !TrimSpace(inside).empty()) return fail(t, "an end tag with attributes", start);
  if (depth == 0 || stack[depth - 1] != name) return fail(t, "an end tag that matches no start tag", start);
  --depth;
  set(t, XmlToken::End, start);
  t.name = name;
}

void XmlReader::startTag(XmlToken& t, std::string_view name, std::string_view inside, std::size_t start) {
  if (depth == 0 && rootSeen) return fail(t, "a second element after the document's element", start);
  if (depth == kMaxDepth) return fail(t, "elements nested too deeply", start);
  bool empty = !inside.empty() && inside.back() == '/';
  set(t, XmlToken::Start, start);
  t.name = name;
  t.attrs = empty ? inside.substr(0, inside.size() - 1) : inside;
  rootSeen = true;
  if (empty) {
    set(pending, XmlToken::End, start);
    pending.name = name;
    pending.attrs = t.attrs;
    pendingEnd = true;
  } else {
    stack[depth++] = name;
  }
}

bool XmlReader::attribute(std::string_view attrs, std::string_view name, std::string_view& value) {
  std::size_t i = 0;
  while (i < attrs.size()) {
    while (i < attrs.size() && IsSpace(attrs[i])) ++i;
    std::size_t ns = i;
    while (i < attrs.size() && NameChar(attrs[i])) ++i;
    std::string_view n = attrs.substr(ns, i - ns);
    while (i < attrs.size() && IsSpace(attrs[i])) ++i;
    if (i >= attrs.size() || attrs[i] != '=') return false;
    ++i;
    while (i < attrs.size() && IsSpace(attrs[i])) ++i;
    if (i >= attrs.size() || (attrs[i] != '"' && attrs[i] != '\'')) return false;
    char q = attrs[i++];
    std::size_t vs = i;
    while (i < attrs.size() && attrs[i] != q) ++i;
    if (i >= attrs.size()) return false;
    if (n == name) {
      value = attrs.substr(vs, i - vs);
      return true;
    }
    ++i;
  }
  return false;
}

bool XmlReader::decode(std::string_view raw, Utf8Ref out) {
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '&') {
      std::size_t j = raw.find('&', i);
      if (j == std::string_view::npos) j = raw.size();
      out.append(raw.substr(i, j - i));
      i = j - 1;
      continue;
    }
    std::size_t semi = raw.find(';', i);
    if (semi == std::string_view::npos || semi - i > 12) return false;
    char32_t u = EntityValue(raw.substr(i + 1, semi - i - 1), false);
    if (!u) return false;
    AppendUtf8(out, u);
    i = semi;
  }
  return true;
}

}  // namespace qz
