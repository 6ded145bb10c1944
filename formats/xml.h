// A small pull reader for well-formed XML: elements, attributes, text,
// CDATA, comments and processing instructions.  Entities are the five of XML
// and character references; a document type is passed over, its entities
// are not defined.  Nothing is allocated.
#pragma once
#include <cstddef>
#include <cstdint>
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

// How many bytes the processor compares at once where the reader looks for
// markup: 64, 32 or 16 (a byte at a time, as 16, without vector compares).
int XmlCompareWidth();

struct XmlReader {
  static constexpr int kMaxDepth = 64;
  std::string_view data;
  int width = XmlCompareWidth();  // never more than XmlCompareWidth()
  std::size_t pos = 0;
  std::string_view stack[kMaxDepth];
  int depth = 0;
  bool rootSeen = false;
  bool pendingEnd = false;
  XmlToken pending;
  const char* error = nullptr;
  std::size_t errorPos = 0;
  // Where the bytes of markup and of names are in 64 bytes of the data, from
  // `blockStart`: found apart from the reader's place, so that finding the
  // end of one token need not wait for that of the last.
  struct Block {
    std::uint64_t lt = 0, gt = 0, dq = 0, sq = 0, amp = 0, name = 0;
  };
  Block block, ahead;  // the block the reader is in, and the next
  std::size_t blockStart = static_cast<std::size_t>(-1), aheadStart = static_cast<std::size_t>(-1);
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
  static bool attribute(std::string_view attrs, std::string_view name, std::string_view& value) {
    std::size_t size;
    const char* at = attributeAt(attrs, name, size);
    if (at) value = std::string_view(at, size);
    return at != nullptr;
  }
  // The same: where the value starts, or null.
  static const char* attributeAt(std::string_view attrs, std::string_view name, std::size_t& size);
  // Text with its entities decoded into `out`; false on an unknown entity.
  static bool decode(std::string_view raw, Utf8Ref out);

 private:
  // The block from `b` (a multiple of 64).
  const Block& blockAt(std::size_t b);
  void fillBlock(std::size_t b);
  void fill(Block& k, std::size_t b) const;
  // The '<' that ends the text at `i`, or the data's end; whether a '>' or
  // an '&' comes before it.
  std::size_t textEnd(std::size_t i, bool& gt, bool& amp);
  std::size_t textEndFar(std::size_t i, bool& gt, bool& amp);
  // The end of the name that starts at `i`.
  std::size_t nameEnd(std::size_t i);
  std::size_t nameEndFar(std::size_t i);
  // The '>' that ends the tag whose attributes start at `i`, outside quoted
  // values; a '<' in a value, or the data's end.
  std::size_t tagClose(std::size_t i);
  std::size_t tagCloseFar(std::size_t i);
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
