/*
 * Splits an XML document held in memory into tokens, one for each call to next. Names, attributes
 * and text are views into data, so nothing is copied and the caller's buffer must outlive the
 * tokens. pos marks how far the scan has come, while stack and depth hold the names of the open
 * elements so that an end tag can be checked against its start tag. Attributes and text come out
 * raw; attribute and decode turn them into values on request. The first error is kept and ends the
 * reading.
 */
#include "formats/xml.h"

#include "formats/text.h"

namespace qz {

namespace {

// Bytes from 0x80 up count as name characters, so UTF-8 names pass without being decoded. The cast
// matters where plain char is signed: such bytes would otherwise compare as negative.
bool NameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '.' || c == ':' || static_cast<unsigned char>(c) >= 0x80;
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

// Keeps the error so that next gives the same one on each later call. Only the pointer is stored,
// so the text must outlive the reader, as a string literal does.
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
  // A self-closed element was given out as a Start; its End follows here before more input is
  // read, so the caller sees the same pair as for an element with a separate end tag.
  if (pendingEnd) {
    pendingEnd = false;
    return pending;
  }
  for (;;) {
    if (pos >= data.size()) {
      if (depth > 0) return fail("the document ends inside an element", pos);
      if (!rootSeen) return fail("no element in the document", pos);
      XmlToken t;
      t.kind = XmlToken::Eof;
      t.pos = pos;
      return t;
    }
    std::size_t start = pos;
    if (data[pos] != '<') {
      std::size_t lt = data.find('<', pos);
      // Text that runs to the end of data inside an element is still given out; the next call then
      // reports the element that was left open.
      if (lt == std::string_view::npos) lt = data.size();
      std::string_view text = data.substr(pos, lt - pos);
      pos = lt;
      if (depth == 0) {
        if (!TrimSpace(text).empty()) return fail("text outside the document's element", start);
        continue;
      }
      if (text.find('>') != std::string_view::npos && text.find("]]>") != std::string_view::npos)
        return fail("\"]]>\" in text", start);
      XmlToken t;
      t.kind = XmlToken::Text;
      t.text = text;
      t.pos = start;
      return t;
    }
    std::string_view rest = data.substr(pos);
    // compare clips the range to what is left, so a tail shorter than the mark is unequal rather
    // than read past its end. The search for the close starts after the opening mark, whose own
    // dashes therefore cannot count as the close.
    if (rest.compare(0, 4, "<!--") == 0) {
      std::size_t e = data.find("-->", pos + 4);
      if (e == std::string_view::npos) return fail("a comment that is not closed", start);
      pos = e + 3;
      continue;
    }
    if (rest.compare(0, 9, "<![CDATA[") == 0) {
      std::size_t e = data.find("]]>", pos + 9);
      if (e == std::string_view::npos) return fail("a CDATA section that is not closed", start);
      if (depth == 0) return fail("text outside the document's element", start);
      XmlToken t;
      t.kind = XmlToken::Text;
      // An empty section still gives a Text token, with empty text.
      t.text = data.substr(pos + 9, e - pos - 9);
      t.cdata = true;
      t.pos = start;
      pos = e + 3;
      return t;
    }
    if (rest.compare(0, 2, "<?") == 0) {
      std::size_t e = data.find("?>", pos + 2);
      if (e == std::string_view::npos) return fail("a processing instruction that is not closed", start);
      pos = e + 2;
      continue;
    }
    if (rest.compare(0, 9, "<!DOCTYPE") == 0) {
      if (rootSeen) return fail("a document type inside the document", start);
      int brackets = 0;
      std::size_t i = pos + 9;
      for (; i < data.size(); ++i) {
        // Declarations between the brackets have '>' of their own, so only one met outside
        // brackets ends the document type.
        if (data[i] == '[') ++brackets;
        else if (data[i] == ']') --brackets;
        else if (data[i] == '>' && brackets <= 0) break;
      }
      if (i >= data.size()) return fail("a document type that is not closed", start);
      pos = i + 1;
      continue;
    }
    bool closing = rest.size() > 1 && rest[1] == '/';
    std::size_t n = pos + (closing ? 2 : 1);
    std::size_t nameEnd = n;
    while (nameEnd < data.size() && NameChar(data[nameEnd])) ++nameEnd;
    if (nameEnd == n) return fail("\"<\" that starts no tag", start);
    std::string_view name = data.substr(n, nameEnd - n);
    // The tag ends at the first '>' outside quotes.
    char quote = 0;
    std::size_t e = nameEnd;
    for (; e < data.size(); ++e) {
      char c = data[e];
      // Inside quotes only the same kind of quote ends the value, so the '>' in a="x>y" or an
      // apostrophe between double quotes does not end the tag or the value.
      if (quote) {
        if (c == quote) quote = 0;
        else if (c == '<') return fail("\"<\" in an attribute value", e);
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        break;
      }
    }
    if (e >= data.size()) return fail("a tag that is not closed", start);
    pos = e + 1;
    XmlToken t;
    t.pos = start;
    t.name = name;
    if (closing) {
      if (!TrimSpace(data.substr(nameEnd, e - nameEnd)).empty()) return fail("an end tag with attributes", start);
      if (depth == 0 || stack[depth - 1] != name) return fail("an end tag that matches no start tag", start);
      --depth;
      t.kind = XmlToken::End;
      return t;
    }
    if (depth == 0 && rootSeen) return fail("a second element after the document's element", start);
    // Tested before the push below, so depth never passes the end of stack. A self-closed element
    // is refused at this depth too, though it takes no slot.
    if (depth == kMaxDepth) return fail("elements nested too deeply", start);
    // The slash is cut from attrs, so that attribute does not meet it as a malformed name.
    bool empty = data[e - 1] == '/' && e - 1 >= nameEnd;
    t.kind = XmlToken::Start;
    t.attrs = data.substr(nameEnd, (empty ? e - 1 : e) - nameEnd);
    rootSeen = true;
    if (empty) {
      // Nothing is pushed for an empty element, so its End is handed out without touching depth.
      pending = t;
      pending.kind = XmlToken::End;
      pendingEnd = true;
    } else {
      stack[depth++] = name;
    }
    return t;
  }
}

// Walks the name="value" pairs from the left and stops at the first match, so the first of two
// equal names wins and what follows it is not examined. The value comes without its quotes,
// entities still in place.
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
      // The loop's ++i then lands on the '&', or on the end of raw.
      i = j - 1;
      continue;
    }
    std::size_t semi = raw.find(';', i);
    // At most 11 characters may stand between '&' and ';', so a lone '&' is not paired with a
    // semicolon far off. On failure, out keeps what was decoded before this point.
    if (semi == std::string_view::npos || semi - i > 12) return false;
    char32_t u = EntityValue(raw.substr(i + 1, semi - i - 1), false);
    if (!u) return false;
    AppendUtf8(out, u);
    i = semi;
  }
  return true;
}

}  // namespace qz
