/*
 * Turns an attempt into the text of its record and back, and checks that a record makes sense.
 * EncodeAttempt writes a magic line, one "key value" line for each field and each question, then
 * "end". DecodeAttempt reads the lines strictly, undoing the escapes before it splits a value into
 * words, and finally passes the result to CheckAttempt. The name tables serve both directions, so
 * writing and reading agree on the spelling of states and outcomes.
 */
#include "results/attempt.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/host.h"

namespace qz {

namespace {

// Both tables are indexed by the enumerator's value, so their order must follow the enums in
// attempt.h. The names also stand in stored records, where a changed one would no longer be read.
constexpr std::string_view kStates[] = {"finished", "aborted", "ended", "paper"};
constexpr std::string_view kOutcomes[] = {"right", "wrong", "passed", "timeout"};
constexpr std::string_view kMagic = "quizlantern attempt 1";

bool IsLetter(char c) { return c >= 'A' && c <= 'E'; }
bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// One line's value: backslash, line feed and carriage return escaped.
std::string Escape(std::string_view s) {
  // The backslash is doubled so that a backslash followed by the letter n in a name stays distinct
  // from a real line feed. Without the escapes a line feed in a value would end its line early.
  std::string out;
  for (char c : s) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

bool Unescape(std::string_view s, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\') {
      out += s[i];
      continue;
    }
    // Steps onto the character after the backslash; a backslash at the very end has none and makes
    // the value invalid.
    if (++i == s.size()) return false;
    if (s[i] == '\\') out += '\\';
    else if (s[i] == 'n') out += '\n';
    else if (s[i] == 'r') out += '\r';
    else return false;
  }
  return true;
}

char LetterOrDash(char c) { return c ? c : '-'; }

template <typename T>
bool Number(std::string_view s, T& v) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole text must be used up: "12x" fails, though v has then already been set to 12.
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && !s.empty();
}

// The line's words separated by single blanks.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> w;
  std::size_t at = 0;
  // The comparison includes the end of the line, so a trailing blank yields a last empty word, as
  // does an empty line. Doubled blanks also give empty words, which makes the word counts in
  // DecodeAttempt fail.
  while (at <= line.size()) {
    std::size_t end = line.find(' ', at);
    if (end == std::string_view::npos) end = line.size();
    w.push_back(line.substr(at, end - at));
    at = end + 1;
  }
  return w;
}

bool LetterWord(std::string_view w, char& c) {
  if (w.size() != 1) return false;
  if (w[0] == '-') c = 0;
  else if (IsLetter(w[0])) c = w[0];
  else return false;
  return true;
}

}  // namespace

std::string PercentDigits(double percent) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", percent);
  return buf;
}

double RoundedPercent(int correct, int answered) {
  if (answered <= 0) return 0;
  // Works in hundredths of a percent: 2 of 3 gives 6666.67, plus 0.5 and cut down 6667, so 66.67.
  return std::floor(static_cast<double>(correct) * 10000 / answered + 0.5) / 100;
}

std::string_view StateName(AttemptState s) { return kStates[static_cast<int>(s)]; }
std::string_view OutcomeName(Outcome o) { return kOutcomes[static_cast<int>(o)]; }

namespace {

// The enumerator whose name, in `names`, is `name`.
template <class E, std::size_t N>
bool FromName(const std::string_view (&names)[N], std::string_view name, E& e) {
  for (std::size_t i = 0; i < N; ++i)
    if (names[i] == name) {
      // The position in the table is the enumerator's value; e is untouched when no name fits.
      e = static_cast<E>(i);
      return true;
    }
  return false;
}

}  // namespace

bool StateFromName(std::string_view name, AttemptState& s) { return FromName(kStates, name, s); }
bool OutcomeFromName(std::string_view name, Outcome& o) { return FromName(kOutcomes, name, o); }

std::string NewAttemptId() {
  std::uint8_t b[16];
  if (!RandomBytes(b, sizeof b)) return {};
  // Sets the version and variant bits a random UUID must carry: the high half of byte 6 becomes 4,
  // and the top two bits of byte 8 become 10, so 0xff turns into 0xbf.
  b[6] = static_cast<std::uint8_t>((b[6] & 0x0f) | 0x40);
  b[8] = static_cast<std::uint8_t>((b[8] & 0x3f) | 0x80);
  // 32 hex digits, 4 dashes and the closing zero.
  char out[37];
  std::snprintf(out, sizeof out, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return out;
}

// Checks the shape only: dashes in their four places and lower-case hex digits elsewhere. The
// version and variant digits are not looked at.
bool IsAttemptId(std::string_view id) {
  if (id.size() != 36) return false;
  for (std::size_t i = 0; i < id.size(); ++i) {
    bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? id[i] != '-' : !IsHex(id[i])) return false;
  }
  return true;
}

// Returns the first problem found. The question count is checked early because the size of the
// table of seen numbers depends on it.
std::string CheckAttempt(const Attempt& a) {
  if (!IsAttemptId(a.id)) return "no attempt id";
  if (a.digest.size() != 64) return "no digest";
  for (char c : a.digest)
    if (!IsHex(c)) return "no digest";
  if (a.questionCount < 1 || a.questionCount > 100) return "question count out of range";
  if (a.ended < a.started) return "ends before it starts";
  if (a.correct < 0 || a.wrong < 0 || a.passed < 0 || a.answered < 0 || a.percent < 0 || a.percent > 100)
    return "counts out of range";
  if (static_cast<int>(a.questions.size()) > a.questionCount) return "more questions than the test has";
  std::vector<bool> seen(static_cast<std::size_t>(a.questionCount) + 1);
  for (const ShownQuestion& q : a.questions) {
    // The range tests come first, so seen is indexed only with a valid number; a question listed
    // twice is refused as well.
    if (q.number < 1 || q.number > a.questionCount || seen[q.number]) return "question number out of range";
    seen[q.number] = true;
    if (q.order.size() > 5) return "choice order out of range";
    unsigned used = 0;
    for (char c : q.order) {
      // Each letter may occur once: CAC fails at its second C, whose bit is already set.
      if (!IsLetter(c) || (used & (1u << (c - 'A')))) return "choice order out of range";
      used |= 1u << (c - 'A');
    }
    if ((q.pickedShown != 0) != (q.picked != 0)) return "picked letter out of range";
    if (q.pickedShown) {
      // The shown letter is a position in the order: with CAB, a shown B is index 1, so the file's
      // letter must be A. A shown letter beyond the choices, such as D here, is refused.
      std::size_t at = static_cast<std::size_t>(q.pickedShown - 'A');
      if (!IsLetter(q.pickedShown) || at >= q.order.size() || q.order[at] != q.picked)
        return "picked letter out of range";
    }
    if (q.key && !IsLetter(q.key)) return "right letter out of range";
    if (q.hints < 0 || q.seconds < 0) return "hints or seconds out of range";
  }
  return {};
}

std::string EncodeAttempt(const Attempt& a) {
  std::string t(kMagic);
  t += '\n';
  auto line = [&](std::string_view key, std::string_view value) {
    t += key;
    t += ' ';
    t += Escape(value);
    t += '\n';
  };
  // The flags among the options pass through here as well and come out as 0 or 1.
  auto num = [](std::int64_t v) { return std::to_string(v); };
  const AttemptOptions& o = a.options;
  line("id", a.id);
  line("test_name", a.testName);
  line("test_path", a.testPath);
  line("digest", a.digest);
  line("question_count", num(a.questionCount));
  line("options", num(o.timeLimit) + " " + num(o.randomQuestions) + " " + num(o.randomChoices) + " " +
                      num(o.hintsAllowed) + " " + num(o.informRightWrong) + " " + num(o.informCorrectAnswer));
  line("login", a.login);
  line("name", a.name);
  line("uid", num(a.uid));
  line("host", a.host);
  line("started", FormatUtc(a.started));
  line("ended", FormatUtc(a.ended));
  line("state", StateName(a.state));
  // The percentage is written with two decimals, so it comes back unchanged only if it was already
  // rounded that way, as RoundedPercent does.
  line("counts", num(a.correct) + " " + num(a.wrong) + " " + num(a.passed) + " " + num(a.answered) + " " +
                     PercentDigits(a.percent));
  for (const ShownQuestion& q : a.questions) {
    // Eight words, for example "7 CAB B A A right 0 12": question 7, B picked as shown, which is
    // the file's A and the right letter, no hints, 12 seconds. A dash stands for an empty order or
    // letter, so the number of words stays the same.
    std::string v = num(q.number) + " " + (q.order.empty() ? "-" : q.order) + " " + LetterOrDash(q.pickedShown) +
                    " " + LetterOrDash(q.picked) + " " + LetterOrDash(q.key) + " " + std::string(OutcomeName(q.outcome)) +
                    " " + num(q.hints) + " " + num(q.seconds);
    line("question", v);
  }
  t += "end\n";
  return t;
}

bool DecodeAttempt(std::string_view text, Attempt& a) {
  // Clears what the caller had there. On a false return the attempt may be partly filled and must
  // not be used.
  a = Attempt{};
  if (!text.starts_with(kMagic) || text.size() <= kMagic.size() || text[kMagic.size()] != '\n') return false;
  std::size_t at = kMagic.size() + 1;
  int fields = 0;
  bool ended = false;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    // Each line needs its line feed, the last one too, so a text cut off in the middle is refused.
    if (end == std::string_view::npos) return false;
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (line == "end") {
      ended = true;
      break;
    }
    std::size_t sp = line.find(' ');
    if (sp == std::string_view::npos) return false;
    std::string_view key = line.substr(0, sp);
    std::string value;
    if (!Unescape(line.substr(sp + 1), value)) return false;
    // The words are views into value and are good only for this pass of the loop, so what is kept
    // from them is copied.
    std::vector<std::string_view> w = Words(value);
    bool ok = true;
    if (key == "id") a.id = value;
    else if (key == "test_name") a.testName = value;
    else if (key == "test_path") a.testPath = value;
    else if (key == "digest") a.digest = value;
    else if (key == "question_count") ok = Number(value, a.questionCount);
    else if (key == "options") {
      int v[6];
      ok = w.size() == 6;
      // The loop stops at the first word that is no number, and the options are set only when all
      // six were read.
      for (int i = 0; ok && i < 6; ++i) ok = Number(w[i], v[i]);
      if (ok) a.options = {v[0], v[1] != 0, v[2] != 0, v[3], v[4] != 0, v[5] != 0};
    } else if (key == "login") a.login = value;
    else if (key == "name") a.name = value;
    else if (key == "uid") ok = Number(value, a.uid);
    else if (key == "host") a.host = value;
    else if (key == "started") ok = ParseUtc(value, a.started);
    else if (key == "ended") ok = ParseUtc(value, a.ended);
    else if (key == "state") ok = StateFromName(value, a.state);
    else if (key == "counts") {
      ok = w.size() == 5 && Number(w[0], a.correct) && Number(w[1], a.wrong) && Number(w[2], a.passed) &&
           Number(w[3], a.answered) && Number(w[4], a.percent);
    } else if (key == "question") {
      ShownQuestion q;
      ok = w.size() == 8 && Number(w[0], q.number) && LetterWord(w[2], q.pickedShown) && LetterWord(w[3], q.picked) &&
           LetterWord(w[4], q.key) && OutcomeFromName(w[5], q.outcome) && Number(w[6], q.hints) &&
           Number(w[7], q.seconds);
      if (ok && w[1] != "-") q.order = std::string(w[1]);
      a.questions.push_back(q);
      // Cancels the increment at the end of the loop, so question lines do not count towards the
      // fixed fields.
      --fields;
    } else {
      return false;
    }
    if (!ok) return false;
    ++fields;
  }
  // Nothing may follow "end", and the lines other than questions must number 14, as many as
  // EncodeAttempt writes. Their order does not matter.
  return ended && at == text.size() && fields == 14 && CheckAttempt(a).empty();
}

}  // namespace qz
