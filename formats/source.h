// Questions as the other systems' formats hold them, before they meet the
// bank: UTF-8 texts in fixed buffers, so reading a question allocates nothing.
#pragma once
#include <cstddef>
#include <cstring>
#include <string_view>

namespace qz {

// A view on any Utf8Buf, for routines that fill texts of different sizes.
struct Utf8Ref {
  char* buf;
  std::size_t* len;
  std::size_t cap;
  bool* overflow;
  void append(std::string_view s) {
    std::size_t n = s.size() <= cap - *len ? s.size() : cap - *len;
    if (n < s.size()) *overflow = true;
    if (n) std::memcpy(buf + *len, s.data(), n);
    *len += n;
  }
  void push(char c) { append(std::string_view(&c, 1)); }
  std::string_view view() const { return {buf, *len}; }
};

// A UTF-8 text of at most N bytes; what does not fit is dropped and noted.
template <std::size_t N>
struct Utf8Buf {
  static constexpr std::size_t kCapacity = N;
  char buf[N];
  std::size_t len = 0;
  bool overflow = false;

  void clear() {
    len = 0;
    overflow = false;
  }
  void append(std::string_view s) {
    std::size_t n = s.size() <= N - len ? s.size() : N - len;
    if (n < s.size()) overflow = true;
    if (n) std::memcpy(buf + len, s.data(), n);
    len += n;
  }
  void push(char c) { append(std::string_view(&c, 1)); }
  std::string_view view() const { return {buf, len}; }
  bool empty() const { return len == 0; }
  Utf8Ref ref() { return {buf, &len, N, &overflow}; }
};

enum class SourceKind { MultipleChoice, TrueFalse, Other };

struct SourceChoice {
  Utf8Buf<2048> text;
  double percent = 0;  // credit: 100 right, 0 wrong
};

inline constexpr int kSourceChoicesKept = 5;

struct SourceQuestion {
  int line = 0;             // first line of the question in the source
  std::string_view span;    // its bytes in the source
  SourceKind kind = SourceKind::MultipleChoice;
  const char* otherKind = "";  // what an Other question is ("essay", "matching" ...)
  const char* error = nullptr; // the reader's own reason to leave it out
  int errorLine = 0;           // the line that reason concerns (0: the question's)
  Utf8Buf<4096> text;
  Utf8Buf<1024> hint;
  SourceChoice choices[kSourceChoicesKept];
  int choiceCount = 0;      // every choice met, also beyond those kept
  bool trueFalseAnswer = false;
  bool media = false;
  bool multipleResponse = false;
  int shuffle = -1;         // -1 not said, 0 no, 1 yes
  // Parts the bank has no place for.
  int titles = 0, feedback = 0, generalFeedback = 0, extraHints = 0;
  // Leading blanks the writer kept as no-break spaces: blanks again in the
  // bank, not characters made plain.
  int keptBlanks = 0;

  void reset(int at) {
    line = at;
    span = {};
    kind = SourceKind::MultipleChoice;
    otherKind = "";
    error = nullptr;
    errorLine = 0;
    text.clear();
    hint.clear();
    for (auto& c : choices) {
      c.text.clear();
      c.percent = 0;
    }
    choiceCount = 0;
    trueFalseAnswer = false;
    media = multipleResponse = false;
    shuffle = -1;
    titles = feedback = generalFeedback = extraHints = 0;
    keptBlanks = 0;
  }
  // The next choice to fill, or nullptr past the kept ones (still counted).
  SourceChoice* addChoice() {
    ++choiceCount;
    return choiceCount <= kSourceChoicesKept ? &choices[choiceCount - 1] : nullptr;
  }
};

// Where a reader hands what it finds, in source order.
struct SourceSink {
  virtual ~SourceSink() = default;
  virtual void question(const SourceQuestion& q) = 0;
  // Something that is not a question and was passed over (a stray line).
  virtual void stray(int line, std::string_view what) = 0;
  // A category (or an assessment's title), by its full name.
  virtual void category(int /*line*/, std::string_view /*name*/) {}
};

// A reader's verdict on the whole input: a syntax error stops it.
struct ReadOutcome {
  bool ok = true;
  int line = 0;
  char message[160] = {};
};
void Fail(ReadOutcome& o, int line, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

}  // namespace qz
