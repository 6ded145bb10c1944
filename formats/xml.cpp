/*
 * Reads an XML document as a chain of tokens that are views into the input, not copies. The bytes
 * are turned, 64 at a time, into masks with one bit per byte for markup and name characters, and
 * the searches for the end of a text, name or tag run on those masks. next picks the routine for
 * what stands at pos, which moves it on; depth, the stack of open names and rootSeen carry the
 * nesting rules from call to call. The first error stays and ends the reading. Tokens hold raw
 * text: attributeAt finds a value in a tag's attrs, and decode resolves entities.
 */
#include "formats/xml.h"

#include <algorithm>
#include <array>
#include <cstring>
#ifdef __x86_64__
#include <immintrin.h>
#endif

#include "formats/text.h"

namespace qz {

namespace {

// The bytes of a name, looked up a byte at a time.
constexpr auto kNameChars = [] {
  // Bytes from 0x80 up pass as name bytes, so UTF-8 letters need no decoding. The vector versions
  // below must accept exactly this set, or the end of a name would depend on the processor.
  std::array<bool, 256> t{};
  for (int c = 0; c < 256; ++c)
    t[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.' || c == ':' || c >= 0x80;
  return t;
}();

bool NameChar(char c) { return kNameChars[static_cast<unsigned char>(c)]; }

using Block = XmlReader::Block;

#ifdef __SSE2__
inline __m128i Load16(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// The bits of sixteen bytes, at `shift` in the block.
inline void Fill16(Block& k, const char* p, int shift) {
  const __m128i v = Load16(p);
  auto bits = [&](__m128i hit) { return static_cast<std::uint64_t>(_mm_movemask_epi8(hit)) << shift; };
  auto is = [&](char c) { return bits(_mm_cmpeq_epi8(v, _mm_set1_epi8(c))); };
  // The compares are strict, so the bounds are widened by one: '0' to ':' is tested as above '/'
  // and below ';'. They are signed too, so bytes from 0x80 up are negative and fall outside.
  auto between = [](__m128i x, char lo, char hi) {
    return _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8(static_cast<char>(lo - 1))),
                         _mm_cmplt_epi8(x, _mm_set1_epi8(static_cast<char>(hi + 1))));
  };
  k.lt |= is('<');
  k.gt |= is('>');
  k.dq |= is('"');
  k.sq |= is('\'');
  k.amp |= is('&');
  // As kNameChars: letters (either case), digits and ':', '-' and '.', '_', and bytes from 0x80.
  __m128i name = _mm_or_si128(between(_mm_or_si128(v, _mm_set1_epi8(0x20)), 'a', 'z'), between(v, '0', ':'));
  // The 0x20 set above folds capitals onto small letters. The neighbours '@' and '[' land on 0x60
  // and 0x7B, just outside 'a' to 'z', so nothing else slips in.
  name = _mm_or_si128(name, _mm_or_si128(between(v, '-', '.'), _mm_cmpeq_epi8(v, _mm_set1_epi8('_'))));
  k.name |= bits(_mm_or_si128(name, _mm_cmplt_epi8(v, _mm_setzero_si128())));
}

// The same, thirty-two bytes at a time, for processors with the wider compares.
[[gnu::target("avx2"), gnu::always_inline]] inline std::uint64_t Bits32(__m256i hit, int shift) {
  // The mask comes as an int; without the step through 32 unsigned bits, a hit on the last byte
  // would spread its sign over the upper half of the result.
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(hit))) << shift;
}
[[gnu::target("avx2"), gnu::always_inline]] inline std::uint64_t Is32(__m256i v, char c, int shift) {
  return Bits32(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(c)), shift);
}
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i Between32(__m256i x, char lo, char hi) {
  // AVX2 has no signed less-than for bytes, so the upper bound is tested as a greater-than with
  // its sides swapped.
  return _mm256_and_si256(_mm256_cmpgt_epi8(x, _mm256_set1_epi8(static_cast<char>(lo - 1))),
                          _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(hi + 1)), x));
}
[[gnu::target("avx2")]] void Fill32(Block& k, const char* p) {
  // Both halves are gathered here and stored once at the end, the second shifted up by 32 bits.
  std::uint64_t lt = 0, gt = 0, dq = 0, sq = 0, amp = 0, name = 0;
  for (int shift = 0; shift < 64; shift += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + shift));
    lt |= Is32(v, '<', shift);
    gt |= Is32(v, '>', shift);
    dq |= Is32(v, '"', shift);
    sq |= Is32(v, '\'', shift);
    amp |= Is32(v, '&', shift);
    __m256i n = _mm256_or_si256(Between32(_mm256_or_si256(v, _mm256_set1_epi8(0x20)), 'a', 'z'), Between32(v, '0', ':'));
    n = _mm256_or_si256(n, _mm256_or_si256(Between32(v, '-', '.'), _mm256_cmpeq_epi8(v, _mm256_set1_epi8('_'))));
    name |= Bits32(_mm256_or_si256(n, _mm256_cmpgt_epi8(_mm256_setzero_si256(), v)), shift);
  }
  k.lt = lt;
  k.gt = gt;
  k.dq = dq;
  k.sq = sq;
  k.amp = amp;
  k.name = name;
}

// The same, 64 bytes at once, where the processor compares into masks.
[[gnu::target("avx512bw"), gnu::always_inline]] inline std::uint64_t Is64(__m512i v, char c) {
  return _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(c));
}
// Bytes from `lo` to `hi`: unsigned, (x - lo) <= (hi - lo).
[[gnu::target("avx512bw"), gnu::always_inline]] inline std::uint64_t Within64(__m512i x, char lo, char hi) {
  // A byte below the range wraps round to a large value: for '0' to ':', '/' gives 255, which is
  // more than 10, while ':' gives exactly 10.
  return _mm512_cmple_epu8_mask(_mm512_sub_epi8(x, _mm512_set1_epi8(lo)), _mm512_set1_epi8(static_cast<char>(hi - lo)));
}
[[gnu::target("avx512bw")]] void Fill64(Block& k, const char* p) {
  const __m512i v = _mm512_loadu_si512(p);
  k.lt = Is64(v, '<');
  k.gt = Is64(v, '>');
  k.dq = Is64(v, '"');
  k.sq = Is64(v, '\'');
  k.amp = Is64(v, '&');
  // The last term takes the high bit of each byte, which stands for 0x80 and up.
  k.name = Within64(_mm512_or_si512(v, _mm512_set1_epi8(0x20)), 'a', 'z') | Within64(v, '0', ':') |
           Within64(v, '-', '.') | Is64(v, '_') | _mm512_movepi8_mask(v);
}

#endif

// The bits of the 64 bytes at `p`, `width` bytes at a time.
void Fill(Block& k, const char* p, int width) {
  // The 16-byte and single-byte ways add bits to what is there, so the masks must start at zero.
  k = Block{};
#ifdef __SSE2__
  // The wider routines use instructions that not all x86 processors have, so a width above 16 may
  // be passed only where the processor supports it.
  if (width == 64) return Fill64(k, p);
  if (width == 32) return Fill32(k, p);
  for (int i = 0; i < 64; i += 16) Fill16(k, p + i, i);
#else
  (void)width;
  for (int i = 0; i < 64; ++i) {
    const std::uint64_t bit = std::uint64_t{1} << i;
    const char c = p[i];
    if (c == '<') k.lt |= bit;
    if (c == '>') k.gt |= bit;
    if (c == '"') k.dq |= bit;
    if (c == '\'') k.sq |= bit;
    if (c == '&') k.amp |= bit;
    if (kNameChars[static_cast<unsigned char>(c)]) k.name |= bit;
  }
#endif
}

// The count is undefined for zero, so callers test for a set bit first.
inline std::size_t Low(std::uint64_t bits) { return static_cast<std::size_t>(__builtin_ctzll(bits)); }

// Whether two names are the same, sixteen bytes at once where both have
// that many readable within `data`.
inline bool SameName(std::string_view a, std::string_view b, std::string_view data) {
  if (a.size() != b.size()) return false;
#ifdef __SSE2__
  const char* end = data.data() + data.size();
  // Sixteen bytes are read whatever the length, so both names need that many before the data's
  // end; a name close to the end takes the plain comparison below.
  if (a.size() <= 16 && a.data() + 16 <= end && b.data() + 16 <= end) {
    unsigned differ = ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(Load16(a.data()), Load16(b.data()))));
    // Bits past the name are masked off: for a name of 3 bytes just the lowest three count,
    // whatever follows in the text.
    return (differ & ((1u << a.size()) - 1)) == 0;
  }
#endif
  return a == b;
}

}  // namespace

int XmlCompareWidth() {
#ifdef __SSE2__
  // The processor is asked once, on the first call.
  static const int width = __builtin_cpu_supports("avx512bw") ? 64 : __builtin_cpu_supports("avx2") ? 32 : 16;
  return width;
#else
  return 16;
#endif
}

void XmlReader::fill(Block& k, std::size_t b) const {
  if (b + 64 <= data.size()) {
    Fill(k, data.data() + b, width);
  } else {
    // The last bytes, followed by NULs: no markup and no name.
    char last[64] = {};
    // Copying keeps the 64-byte reads from running past the data. The caller must ask for a block
    // that starts inside it, or the length here would wrap.
    std::memcpy(last, data.data() + b, data.size() - b);
    Fill(k, last, width);
  }
}

void XmlReader::fillBlock(std::size_t b) {
  // Reading forward finds its next block already prepared; a jump elsewhere fills it anew.
  if (b == aheadStart) block = ahead;
  else fill(block, b);
  blockStart = b;
  // The next block too, while the reader is still busy with this one.
  aheadStart = b + 64;
  // Past the data's end nothing is filled and the old masks stay. They are not used, since the
  // searches ask only for blocks that start inside the data.
  if (aheadStart < data.size()) fill(ahead, aheadStart);
}

// The reference is to the one current block, so its masks change as soon as another block is asked
// for.
inline const XmlReader::Block& XmlReader::blockAt(std::size_t b) {
  if (b != blockStart) [[unlikely]] fillBlock(b);
  return block;
}

// Each search looks first in the block it starts in, where it mostly ends,
// and goes on block by block only when it must.
std::size_t XmlReader::textEndFar(std::size_t i, bool& gt, bool& amp) {
  std::uint64_t g = 0, a = 0;
  std::size_t end = data.size();
  // Bits before the starting place are cleared, in the first block only. With i = 70 the block
  // starts at 64 and bits 0 to 5 go.
  std::uint64_t from = ~std::uint64_t{0} << (i & 63);
  for (std::size_t b = i & ~std::size_t{63}; b < data.size(); b += 64, from = ~std::uint64_t{0}) {
    const Block& k = blockAt(b);
    if (const std::uint64_t lt = k.lt & from) {
      // lt & (0 - lt) keeps the lowest '<' alone, and one less sets the bits below it, so a '>' or
      // '&' after the text is not counted. From 70 with '<' at 80, bits 6 to 15 remain and the end
      // is 64 + 16.
      const std::uint64_t before = from & ((lt & (0 - lt)) - 1);
      g |= k.gt & before;
      a |= k.amp & before;
      end = b + Low(lt);
      break;
    }
    g |= k.gt & from;
    a |= k.amp & from;
  }
  gt = g != 0;
  amp = a != 0;
  return end;
}

// Must be called with i inside the data. Without a '<' in this block, the longer search starts
// again from i and gathers the flags itself.
[[gnu::always_inline]] inline std::size_t XmlReader::textEnd(std::size_t i, bool& gt, bool& amp) {
  const Block& k = blockAt(i & ~std::size_t{63});
  const std::uint64_t from = ~std::uint64_t{0} << (i & 63);
  if (const std::uint64_t lt = k.lt & from) {
    const std::uint64_t before = from & ((lt & (0 - lt)) - 1);
    gt = (k.gt & before) != 0;
    amp = (k.amp & before) != 0;
    return (i & ~std::size_t{63}) + Low(lt);
  }
  return textEndFar(i, gt, amp);
}

// The padding after the data's end is no name: a name ends there at the latest.
std::size_t XmlReader::nameEndFar(std::size_t i) {
  // A name that fills its block goes on into the next, where the search begins at bit 0. The final
  // return is for a name that reaches the end of data whose size is a multiple of 64.
  std::uint64_t from = ~std::uint64_t{0} << (i & 63);
  for (std::size_t b = i & ~std::size_t{63}; b < data.size(); b += 64, from = ~std::uint64_t{0})
    if (const std::uint64_t stop = ~blockAt(b).name & from) return b + Low(stop);
  return data.size();
}

[[gnu::always_inline]] inline std::size_t XmlReader::nameEnd(std::size_t i) {
  if (i < data.size())
    if (const std::uint64_t stop = ~blockAt(i & ~std::size_t{63}).name & (~std::uint64_t{0} << (i & 63)))
      return (i & ~std::size_t{63}) + Low(stop);
  return nameEndFar(i);
}

// From `i`, the '>' that ends a tag: the first outside quoted values.  A '<'
// inside a value stops it there; the data's end when neither comes.
std::size_t XmlReader::tagCloseFar(std::size_t i) {
  // Declared outside the loop, so a value may run on into the following blocks.
  char quote = 0;  // the quote of the value being passed over
  std::uint64_t left = ~std::uint64_t{0} << (i & 63);  // the bits not yet passed
  for (std::size_t b = i & ~std::size_t{63}; b < data.size(); b += 64, left = ~std::uint64_t{0}) {
    const Block& k = blockAt(b);
    for (;;) {
      // What is looked for depends on where the search stands. In a="x>y"> the quote at 2 opens a
      // value, so the '>' at 4 is not looked for; the quote at 6 closes it and the '>' at 7 is the
      // answer.
      const std::uint64_t want = left & (quote == '"' ? k.dq | k.lt : quote ? k.sq | k.lt : k.gt | k.dq | k.sq);
      if (!want) break;
      const std::uint64_t bit = want & (0 - want);
      const std::size_t at = b + Low(bit);
      if (quote) {
        if (bit & k.lt) return at;
        quote = 0;
      } else {
        if (bit & k.gt) return at;
        quote = bit & k.dq ? '"' : '\'';
      }
      // Drops the bit just handled and those below it, so the next round starts right after it.
      left &= ~(bit | (bit - 1));
    }
  }
  return data.size();
}

// Most tags have their '>' in the same block, before any quote.
[[gnu::always_inline]] inline std::size_t XmlReader::tagClose(std::size_t i) {
  if (i < data.size()) {
    const Block& k = blockAt(i & ~std::size_t{63});
    // When nothing is found both values are zero, the test below fails and the longer search takes
    // over.
    const std::uint64_t want = (k.gt | k.dq | k.sq) & (~std::uint64_t{0} << (i & 63)), bit = want & (0 - want);
    if (bit & k.gt) return (i & ~std::size_t{63}) + Low(bit);
  }
  return tagCloseFar(i);
}

// Counting goes on from the last place asked for, so rising positions cost a single pass in total;
// an earlier position starts again from the top.
int XmlReader::lineOf(std::size_t p) {
  if (p < linePos) {
    linePos = 0;
    lineNo = 1;
  }
  for (; linePos < p && linePos < data.size(); ++linePos)
    if (data[linePos] == '\n') ++lineNo;
  return lineNo;
}

// Clears what a reused token still holds from before, so it must come ahead of the fields a caller
// fills in.
[[gnu::always_inline]] inline void XmlReader::set(XmlToken& t, XmlToken::Kind kind, std::size_t at) {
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

// What is recorded here makes later calls of next give the same error at the same place.
[[gnu::noinline, gnu::cold]] void XmlReader::fail(XmlToken& t, const char* what, std::size_t at) {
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
  // The end of an empty element such as <br/> was prepared with its start and goes out before more
  // input is read.
  if (pendingEnd) {
    pendingEnd = false;
    t = pending;
    return;
  }
  for (;;) {
    if (pos >= data.size()) return documentEnd(t);
    std::size_t start = pos;
    if (data[pos] != '<') {
      // False means blanks outside the root element, which are passed over; true also covers an
      // error put into the token.
      if (textRun(t)) return;
      continue;
    }
    // A '<' as the last byte is treated as '!': it matches none of the openings below and reaches
    // tag, which reports it.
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
      // Other "<!" forms end here too; since '!' is no name character, tag refuses them.
      return tag(t);
    }
  }
}

void XmlReader::documentEnd(XmlToken& t) {
  // The position stays at the end, so further calls give the same result again.
  if (depth > 0) return fail(t, "the document ends inside an element", pos);
  if (!rootSeen) return fail(t, "no element in the document", pos);
  set(t, XmlToken::Eof, pos);
}

[[gnu::always_inline]] inline bool XmlReader::textRun(XmlToken& t) {
  std::size_t start = pos;
  bool gt, amp;
  std::size_t lt = textEnd(pos, gt, amp);
  std::string_view text(data.data() + pos, lt - pos);
  pos = lt;
  // Blanks between elements are handed out as text; outside the root they are dropped, and other
  // text there is an error.
  if (depth == 0) {
    if (TrimSpace(text).empty()) return false;
    fail(t, "text outside the document's element", start);
    return true;
  }
  // XML forbids "]]>" in plain text. The flag spares the search for texts without a '>'.
  if (gt && text.find("]]>") != std::string_view::npos) {
    fail(t, "\"]]>\" in text", start);
    return true;
  }
  set(t, XmlToken::Text, start);
  t.text = text;
  // Tells the caller whether decode has anything to do.
  t.entities = amp;
  return true;
}

bool XmlReader::passOver(std::size_t openLength, std::string_view close) {
  // The search starts behind the opening, so its own bytes cannot serve as the close: "<!-->" does
  // not end itself. When nothing is found pos stays put.
  std::size_t e = data.find(close, pos + openLength);
  if (e == std::string_view::npos) return false;
  pos = e + close.size();
  return true;
}

const char* XmlReader::passDocumentType() {
  if (rootSeen) return "a document type inside the document";
  // Declarations between square brackets have their own '>', so one counts only when no bracket is
  // open. Their contents are passed over, and entities declared there stay unknown to decode.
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
  // Stricter than for plain text: even a section of blanks is refused outside the root.
  if (depth == 0) return fail(t, "text outside the document's element", start);
  set(t, XmlToken::Text, start);
  // The 9 is the length of the opening. The entities flag stays false because '&' has no special
  // meaning in such a section, so the text must not be decoded.
  t.text = data.substr(pos + 9, e - pos - 9);
  t.cdata = true;
  pos = e + 3;
}

[[gnu::always_inline]] inline void XmlReader::tag(XmlToken& t) {
  std::size_t start = pos;
  bool closing = data.size() - pos > 1 && data[pos + 1] == '/';
  std::size_t n = pos + (closing ? 2 : 1);
  // An empty name means that '<' is followed by something that cannot start a tag, such as a
  // blank.
  std::size_t end = nameEnd(n);
  if (end == n) return fail(t, "\"<\" that starts no tag", start);
  std::size_t e = tagClose(end);
  if (e >= data.size()) return fail(t, "a tag that is not closed", start);
  // tagClose stops at a '<' only inside a quoted value, so the message fits and points at that
  // very byte.
  if (data[e] == '<') return fail(t, "\"<\" in an attribute value", e);
  pos = e + 1;
  std::string_view name(data.data() + n, end - n);
  std::string_view inside(data.data() + end, e - end);
  return closing ? endTag(t, name, inside, start) : startTag(t, name, inside, start);
}

[[gnu::always_inline]] inline void XmlReader::endTag(XmlToken& t, std::string_view name, std::string_view inside, std::size_t start) {
  // Blanks before the '>' are allowed, as in "</a >".
  if (!inside.empty() && !TrimSpace(inside).empty()) return fail(t, "an end tag with attributes", start);
  // The depth is tested first, since with nothing open the index would be -1. Names must match
  // byte for byte, with case.
  if (depth == 0 || !SameName(stack[depth - 1], name, data)) return fail(t, "an end tag that matches no start tag", start);
  --depth;
  set(t, XmlToken::End, start);
  t.name = name;
}

[[gnu::always_inline]] inline void XmlReader::startTag(XmlToken& t, std::string_view name, std::string_view inside, std::size_t start) {
  if (depth == 0 && rootSeen) return fail(t, "a second element after the document's element", start);
  // Keeps the push below within the stack. An empty element is refused at this depth too, though
  // it would not be pushed.
  if (depth == kMaxDepth) return fail(t, "elements nested too deeply", start);
  // A slash that ends a quoted value is followed by its quote, so a slash at the very end belongs
  // to the tag.
  bool empty = !inside.empty() && inside.back() == '/';
  set(t, XmlToken::Start, start);
  t.name = name;
  t.attrs = empty ? inside.substr(0, inside.size() - 1) : inside;
  rootSeen = true;
  // An empty element gives a start and an end like <a></a>, so callers need no special case. The
  // depth does not change, and its end token carries the attributes as well.
  if (empty) {
    set(pending, XmlToken::End, start);
    pending.name = name;
    pending.attrs = t.attrs;
    pendingEnd = true;
  } else {
    // The stack keeps the name as a view, so the input must stay in place while reading.
    stack[depth++] = name;
  }
}

// Walks name="value" pairs from the left and returns the raw value, with its length in size; with
// duplicates the first wins. A missing name or a malformed pair before it gives nullptr, and size
// is left as it was.
const char* XmlReader::attributeAt(std::string_view attrs, std::string_view name, std::size_t& size) {
  const char* p = attrs.data();
  const char* const end = p + attrs.size();
  auto spaces = [&] {
    while (p < end && IsSpace(*p)) ++p;
  };
  while (p < end) {
    spaces();
    // The name wanted is taken whole where it stands; any other is read to its end.
    const auto left = static_cast<std::size_t>(end - p);
    // The byte after the match must end the name, or "id" would be found in "idx".
    bool wanted = left >= name.size() && std::memcmp(p, name.data(), name.size()) == 0 &&
                  (left == name.size() || !NameChar(p[name.size()]));
    if (wanted) p += name.size();
    else
      while (p < end && NameChar(*p)) ++p;
    spaces();
    if (p >= end || *p != '=') return nullptr;
    ++p;
    spaces();
    if (p >= end || (*p != '"' && *p != '\'')) return nullptr;
    const char q = *p++;
    // Only the quote that opened the value closes it, so the other kind may stand inside.
    const char* close = static_cast<const char*>(std::memchr(p, q, static_cast<std::size_t>(end - p)));
    if (!close) return nullptr;
    if (wanted) {
      size = static_cast<std::size_t>(close - p);
      return p;
    }
    // Skipping past the whole value keeps a name inside it from being taken for an attribute.
    p = close + 1;
  }
  return nullptr;
}

// On a bad entity it returns false, and what was decoded before it stays in out. Text that does
// not fit is no failure here; it shows in the overflow flag of out.
bool XmlReader::decode(std::string_view raw, Utf8Ref out) {
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '&') {
      std::size_t j = raw.find('&', i);
      if (j == std::string_view::npos) j = raw.size();
      out.append(raw.substr(i, j - i));
      // One short of the next '&', because the loop adds one.
      i = j - 1;
      continue;
    }
    std::size_t semi = raw.find(';', i);
    // An entity body may have up to 11 bytes; a longer one, or a '&' without its semicolon, is an
    // error rather than text.
    if (semi == std::string_view::npos || semi - i > 12) return false;
    // HTML names are switched off, so "&nbsp;" fails while "&amp;" and "&#160;" pass.
    char32_t u = EntityValue(raw.substr(i + 1, semi - i - 1), false);
    if (!u) return false;
    AppendUtf8(out, u);
    i = semi;
  }
  return true;
}

}  // namespace qz
