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

XmlToken XmlReader::fail(const char* what, std::size_t at) {
  error = what;
  errorPos = at;
  XmlToken t;
  t.kind = XmlToken::Error;
  t.pos = at;
  return t;
}

XmlToken XmlReader::next() {
  if (error) return fail(error, errorPos);
  if (pendingEnd) {
    pendingEnd = false;
    return pending;
  }
  for (;;) {
    if (pos >= data.size()) return documentEnd();
    std::size_t start = pos;
    std::string_view rest = data.substr(pos);
    if (rest[0] != '<') {
      XmlToken t;
      if (textRun(t)) return t;
    } else if (rest.size() > 1 && rest[1] != '!' && rest[1] != '?') {
      return tag();  // most markup is a tag
    } else if (rest.starts_with("<!--")) {
      if (!passOver(4, "-->")) return fail("a comment that is not closed", start);
    } else if (rest.starts_with("<![CDATA[")) {
      return cdata();
    } else if (rest.starts_with("<?")) {
      if (!passOver(2, "?>")) return fail("a processing instruction that is not closed", start);
    } else if (rest.starts_with("<!DOCTYPE")) {
      if (const char* why = passDocumentType()) return fail(why, start);
    } else {
      return tag();
    }
  }
}

XmlToken XmlReader::documentEnd() {
  if (depth > 0) return fail("the document ends inside an element", pos);
  if (!rootSeen) return fail("no element in the document", pos);
  XmlToken t;
  t.kind = XmlToken::Eof;
  t.pos = pos;
  return t;
}

bool XmlReader::textRun(XmlToken& t) {
  std::size_t start = pos;
  std::size_t lt = data.find('<', pos);
  if (lt == std::string_view::npos) lt = data.size();
  std::string_view text = data.substr(pos, lt - pos);
  pos = lt;
  if (depth == 0) {
    if (TrimSpace(text).empty()) return false;
    t = fail("text outside the document's element", start);
    return true;
  }
  if (text.find('>') != std::string_view::npos && text.find("]]>") != std::string_view::npos) {
    t = fail("\"]]>\" in text", start);
    return true;
  }
  t.kind = XmlToken::Text;
  t.text = text;
  t.pos = start;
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

XmlToken XmlReader::cdata() {
  std::size_t start = pos;
  std::size_t e = data.find("]]>", pos + 9);
  if (e == std::string_view::npos) return fail("a CDATA section that is not closed", start);
  if (depth == 0) return fail("text outside the document's element", start);
  XmlToken t;
  t.kind = XmlToken::Text;
  t.text = data.substr(pos + 9, e - pos - 9);
  t.cdata = true;
  t.pos = start;
  pos = e + 3;
  return t;
}

XmlToken XmlReader::tag() {
  std::size_t start = pos;
  bool closing = data.size() - pos > 1 && data[pos + 1] == '/';
  std::size_t n = pos + (closing ? 2 : 1);
  std::size_t nameEnd = n;
  while (nameEnd < data.size() && NameChar(data[nameEnd])) ++nameEnd;
  if (nameEnd == n) return fail("\"<\" that starts no tag", start);
  std::size_t e = TagClose(data, nameEnd);
  if (e >= data.size()) return fail("a tag that is not closed", start);
  if (data[e] == '<') return fail("\"<\" in an attribute value", e);
  pos = e + 1;
  std::string_view name = data.substr(n, nameEnd - n);
  std::string_view inside = data.substr(nameEnd, e - nameEnd);
  return closing ? endTag(name, inside, start) : startTag(name, inside, start);
}

XmlToken XmlReader::endTag(std::string_view name, std::string_view inside, std::size_t start) {
  if (!TrimSpace(inside).empty()) return fail("an end tag with attributes", start);
  if (depth == 0 || stack[depth - 1] != name) return fail("an end tag that matches no start tag", start);
  --depth;
  XmlToken t;
  t.kind = XmlToken::End;
  t.name = name;
  t.pos = start;
  return t;
}

XmlToken XmlReader::startTag(std::string_view name, std::string_view inside, std::size_t start) {
  if (depth == 0 && rootSeen) return fail("a second element after the document's element", start);
  if (depth == kMaxDepth) return fail("elements nested too deeply", start);
  bool empty = !inside.empty() && inside.back() == '/';
  XmlToken t;
  t.kind = XmlToken::Start;
  t.name = name;
  t.attrs = empty ? inside.substr(0, inside.size() - 1) : inside;
  t.pos = start;
  rootSeen = true;
  if (empty) {
    pending = t;
    pending.kind = XmlToken::End;
    pendingEnd = true;
  } else {
    stack[depth++] = name;
  }
  return t;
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
