// A small pull reader for well-formed XML: elements, attributes, text,
// CDATA, comments and processing instructions.  Entities are the five of XML
// and character references; a document type is passed over, its entities
// are not defined.  Nothing is allocated.
#pragma once
#include <cstddef>
#include <string_view>

#include "formats/source.h"

namespace qz {

struct XmlToken {
  enum Kind { Start, End, Text, Eof, Error } kind = Eof;
  std::string_view name;   // element name (Start, End)
  std::string_view attrs;  // raw attributes (Start)
  std::string_view text;   // raw text, entities not yet decoded (Text)
  bool cdata = false;      // the text is a CDATA section, taken as it is
  bool entities = false;   // the text holds an '&' (not in CDATA): decode it
  std::size_t pos = 0;
};

struct XmlReader {
  static constexpr int kMaxDepth = 64;
  std::string_view data;
  std::size_t pos = 0;
  std::string_view stack[kMaxDepth];
  int depth = 0;
  bool rootSeen = false;
  bool pendingEnd = false;
  XmlToken pending;
  const char* error = nullptr;
  std::size_t errorPos = 0;
  // Line counting runs forward only.
  std::size_t linePos = 0;
  int lineNo = 1;

  explicit XmlReader(std::string_view d) : data(d) {}
  XmlToken next();
  // The same into `t`, every field set.
  void next(XmlToken& t);
  int lineOf(std::size_t p);
  // The value of attribute `name` (raw) into `value`.  False, with `value`
  // left as it was, when it is absent or a malformed attribute comes first.
  static bool attribute(std::string_view attrs, std::string_view name, std::string_view& value);
  // Text with its entities decoded into `out`; false on an unknown entity.
  static bool decode(std::string_view raw, Utf8Ref out);

 private:
  static void set(XmlToken& t, XmlToken::Kind kind, std::size_t at);
  void fail(XmlToken& t, const char* what, std::size_t at);
  void documentEnd(XmlToken& t);
  // Text up to the next '<' into `t`; false when it is blank space outside
  // the document's element, passed over.
  bool textRun(XmlToken& t);
  // Past the markup that starts here and ends with `close`; false when it
  // is not closed.
  bool passOver(std::size_t openLength, std::string_view close);
  // Past a document type; what is wrong with it, or null.
  const char* passDocumentType();
  void cdata(XmlToken& t);
  void tag(XmlToken& t);
  void endTag(XmlToken& t, std::string_view name, std::string_view inside, std::size_t start);
  void startTag(XmlToken& t, std::string_view name, std::string_view inside, std::size_t start);
};

}  // namespace qz
