// Text handling shared by the formats: preparing the input bytes, XML and
// HTML entities, HTML to plain text, trimming.
#pragma once
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "formats/copy.h"
#include "formats/docbytes.h"
#include "formats/source.h"
#include "platform/text.h"

namespace qz {

// Position of the first byte at or after `from` that is `a`, `b` or `c`, or
// the size; sixteen (or eight) bytes are looked at a time.
inline std::size_t FindAnyOf(std::string_view s, std::size_t from, char a, char b, char c) {
  std::size_t i = from;
#ifdef __SSE2__
  const __m128i va = _mm_set1_epi8(a), vb = _mm_set1_epi8(b), vc = _mm_set1_epi8(c);
  for (; i + 16 <= s.size(); i += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
    __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb)), _mm_cmpeq_epi8(v, vc));
    if (int m = _mm_movemask_epi8(hit)) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(m)));
  }
  // The rest as the last sixteen bytes of the text, those before `i` left out.
  if (i < s.size() && s.size() >= 16) {
    const std::size_t last = s.size() - 16;
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + last));
    __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb)), _mm_cmpeq_epi8(v, vc));
    unsigned m = static_cast<unsigned>(_mm_movemask_epi8(hit)) >> (i - last);
    return m ? i + static_cast<std::size_t>(__builtin_ctz(m)) : s.size();
  }
#else
  constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
  auto zeroByte = [](std::uint64_t v) { return (v - kOnes) & ~v & kHigh; };
  const std::uint64_t wa = kOnes * static_cast<unsigned char>(a), wb = kOnes * static_cast<unsigned char>(b),
                      wc = kOnes * static_cast<unsigned char>(c);
  for (; i + 8 <= s.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    if (zeroByte(w ^ wa) | zeroByte(w ^ wb) | zeroByte(w ^ wc)) break;
  }
#endif
  for (; i < s.size(); ++i)
    if (s[i] == a || s[i] == b || s[i] == c) return i;
  return s.size();
}

// Length of the run of printable ASCII (32 to 126) at `from`.
inline std::size_t AsciiRun(std::string_view s, std::size_t from) {
  std::size_t i = from;
#ifdef __SSE2__
  // Taken as signed bytes, those from 128 up are below 32 too.
  const __m128i space = _mm_set1_epi8(0x20), del = _mm_set1_epi8(0x7F);
  for (; i + 16 <= s.size(); i += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
    __m128i bad = _mm_or_si128(_mm_cmplt_epi8(v, space), _mm_cmpeq_epi8(v, del));
    if (int m = _mm_movemask_epi8(bad)) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(m))) - from;
  }
  // The rest as the last sixteen bytes of the text, those before `i` left out.
  if (i < s.size() && s.size() >= 16) {
    const std::size_t last = s.size() - 16;
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + last));
    __m128i bad = _mm_or_si128(_mm_cmplt_epi8(v, space), _mm_cmpeq_epi8(v, del));
    unsigned m = static_cast<unsigned>(_mm_movemask_epi8(bad)) >> (i - last);
    return (m ? i + static_cast<std::size_t>(__builtin_ctz(m)) : s.size()) - from;
  }
#endif
  constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
  for (; i + 8 <= s.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    // Each byte at least 32, below 128, and not 127.
    std::uint64_t atLeast32 = ((w | kHigh) - 0x20 * kOnes) & ~w & kHigh;
    std::uint64_t x = w ^ (0x7F * kOnes);
    if (atLeast32 != kHigh || ((x - kOnes) & ~x & kHigh)) break;
  }
  while (i < s.size() && static_cast<unsigned char>(s[i]) >= 0x20 && static_cast<unsigned char>(s[i]) < 0x7F) ++i;
  return i - from;
}

// A reader's words for a question kind it passes over: those `type` has in
// `names` ({type, words}), else `a question of type "TYPE"` (the type cut
// at `cut` bytes) made in `room`.
template <std::size_t N, std::size_t R>
const char* KindWords(std::string_view type, const std::string_view (&names)[N][2], char (&room)[R], std::size_t cut) {
  for (const auto& n : names)
    if (n[0] == type) return n[1].data();
  std::snprintf(room, R, "a question of type \"%.*s\"", static_cast<int>(type.size() > cut ? cut : type.size()),
                type.data());
  return room;
}

// Whether `s` ends with `end`, letters without regard to case.
inline bool EndsWithNoCase(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && SameNoCase(s.substr(s.size() - end.size()), end);
}

// Drops a byte-order mark and turns CR LF and CR line ends into LF, in place.
// False (with the line) when the bytes are no UTF-8 text.
bool PrepareInput(std::string& data, ReadOutcome& o);
// The same on `size` bytes, which it may make fewer.
bool PrepareInput(char* bytes, std::size_t& size, ReadOutcome& o);

// The lines of a text one by one (without their LF), with the number and
// start of the one last given.
struct LineCursor {
  std::string_view data;
  std::size_t pos = 0, start = 0;
  int line = 0;
  bool done = false;
  explicit LineCursor(std::string_view d, std::size_t from = 0, int firstLine = 1)
      : data(d), pos(from), line(firstLine - 1) {}
  bool next(std::string_view& out) {
    if (done || pos > data.size()) return false;
    std::size_t nl = data.find('\n', pos);
    start = pos;
    ++line;
    if (nl == std::string_view::npos) {
      out = data.substr(pos);
      done = true;
    } else {
      out = data.substr(pos, nl - pos);
      pos = nl + 1;
    }
    return true;
  }
};

// A decimal number such as "-33.3333" (what follows the digits is passed over).
double ParseDecimal(std::string_view s);

// Line of byte `pos` in `data` (1-based), counting LF.
int LineAt(std::string_view data, std::size_t pos);

inline bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// Blanks, tabs and line ends off both ends.
inline std::string_view TrimSpace(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// The character of an entity body ("amp", "#233", "#xE9"), or 0 when unknown.
// `html` also knows the common HTML names.
char32_t EntityValue(std::string_view name, bool html);
void AppendUtf8(Utf8Ref out, char32_t u);

// HTML to plain text: tags dropped, entities decoded, blanks folded, <br>, <p>,
// <div>, <li>, table rows and the headings as line breaks, table cells apart
// by " | ", a superscript 2 or n as its character and others after "^".
// `media` is set when the HTML holds an image, sound, video or embedded
// object, or links a sound or video file.
void HtmlToText(std::string_view html, Utf8Ref out, bool& media);
// Whether markdown text holds an image, "![text](file)".
bool MarkdownMedia(std::string_view text);

// A category as the learning system names it: "$course$/" and the name, a
// slash in it doubled.  Its last part back (the slashes undoubled).
void AppendCategoryPath(std::string& out, std::string_view name);
void LastCategoryPart(std::string_view path, Utf8Ref out);

// & < > " as XML escapes them.
struct XmlEscapes {
  static constexpr std::string_view kBytes = "&<>\"";
  static char* escape(char* p, char c) {
    switch (c) {
      case '&': return Put(p, "&amp;");
      case '<': return Put(p, "&lt;");
      case '>': return Put(p, "&gt;");
      default: return Put(p, "&quot;");
    }
  }
};
// The most bytes an escaped byte takes.
inline constexpr std::size_t kXmlEscapeBytes = 6;

// Text for XML content and attribute values: & < > " escaped.  Room: six
// bytes a byte.
inline char* PutXmlEscaped(char* p, std::string_view s) { return CopyText<Escaping<XmlEscapes>>(p, s); }
inline void AppendXmlEscaped(DocBytes& out, std::string_view s) {
  out.took(PutXmlEscaped(out.room(kXmlEscapeBytes * s.size()), s));
}

}  // namespace qz
