/*
 * Turns answers written on paper into attempts. VersionsOfSet rebuilds a set's versions from the
 * orders stored with it and refuses those that do not fit the test; MarkPaperAnswers then splits
 * the CSV with ReadCsv, finds each row's version and leads its printed letters back to the file's
 * letters before comparing them with the keys. A row that cannot be marked joins the bad list
 * while the others carry on; only trouble with the file as a whole stops the marking. ScoreTable
 * lays out the attempts of a finished Marking.
 */
#include "paper/marking.h"

#include <algorithm>

#include "platform/cp437.h"
#include "results/digest.h"

namespace qz {
namespace {

// The CSV's fields, row by row, with the line each row starts on.
struct CsvRow {
  int line = 0;
  std::vector<std::string> fields;
};

// Goes through the text a character at a time. Inside quotes, separators and line breaks are plain
// text and a doubled quote is one quote, so "a;""b""" gives a;"b". A quote left open takes in the
// rest of the input.
std::vector<CsvRow> ReadCsv(std::string_view s, char sep) {
  std::vector<CsvRow> rows;
  int line = 1;
  std::size_t i = 0;
  while (i < s.size()) {
    CsvRow row;
    // Taken before the fields are read, so a row whose quoted field spans lines is reported where
    // it starts.
    row.line = line;
    std::string field;
    bool quoted = false, any = false;
    for (;;) {
      if (i >= s.size()) {
        row.fields.push_back(field);
        break;
      }
      char c = s[i++];
      if (quoted) {
        if (c == '"' && i < s.size() && s[i] == '"') {
          field += '"';
          ++i;
        } else if (c == '"') {
          quoted = false;
        } else {
          if (c == '\n') ++line;
          field += c;
        }
        continue;
      }
      if (c == '"') {
        quoted = any = true;
      } else if (c == sep) {
        row.fields.push_back(field);
        field.clear();
      } else if (c == '\n' || c == '\r') {
        if (c == '\r' && i < s.size() && s[i] == '\n') ++i;
        ++line;
        row.fields.push_back(field);
        break;
      } else {
        field += c;
        any = true;
      }
    }
    // `any` tells a row holding only "" from an empty line: the first is kept with one empty
    // field, the second is dropped, though its line still counts.
    bool blank = row.fields.size() == 1 && row.fields[0].empty() && !any;
    if (!blank) rows.push_back(std::move(row));
  }
  return rows;
}

std::string Lower(std::string_view s) {
  std::string out(Trim(s));
  for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return out;
}

// A version-4-shaped UUID from the SHA-256 of the row's identity.
std::string DerivedId(const PaperSetRecord& set, char version, std::string_view login, std::string_view name,
                      std::string_view answers) {
  // The newlines keep neighbouring values apart: set 1 with seed 23 and set 12 with seed 3 would
  // otherwise hash alike.
  std::string key = "paper\n" + set.digest + "\n" + std::to_string(set.number) + "\n" + std::to_string(set.seed) +
                    "\n" + std::string(1, version) + "\n" + std::string(login) + "\n" + std::string(name) + "\n" +
                    std::string(answers);
  std::string h = Sha256Hex(key).substr(0, 32);
  h[12] = '4';
  // This digit must be 8, 9, a or b, so the low two bits of the old one choose: e is 14, 14 & 3 is
  // 2, which gives a.
  h[16] = "89ab"[(h[16] >= 'a' ? h[16] - 'a' + 10 : h[16] - '0') & 3];
  return h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) + "-" + h.substr(20);
}

}  // namespace

// Each line of the orders is one version: its letter, then for every question as printed a space,
// its number in the file, a colon and the order of its choices. "B 2:CAB 1:AB" is version B with
// the file's question 2 first.
bool VersionsOfSet(const PaperTest& t, const PaperSetRecord& set, std::vector<PaperVersion>& out, std::string& why) {
  out.clear();
  // Question numbers mean something only against the test they were drawn from, so this comes
  // before any order is read.
  if (set.digest != t.digest) {
    why = "set " + std::to_string(set.number) + " was made from another test (" + set.testName + ")";
    return false;
  }
  std::size_t at = 0;
  const std::string& s = set.orders;
  while (at < s.size()) {
    std::size_t nl = s.find('\n', at);
    if (nl == std::string::npos) nl = s.size();
    std::string_view line(s.data() + at, nl - at);
    at = nl + 1;
    PaperVersion v;
    v.letter = line.empty() ? '?' : line[0];
    std::size_t p = 1;
    while (p < line.size()) {
      // p stands on the space before an item; searching from p + 1 passes over it and finds the
      // item's end.
      std::size_t end = line.find(' ', p + 1);
      if (end == std::string_view::npos) end = line.size();
      std::string_view item = Trim(line.substr(p, end - p));
      p = end;
      std::size_t colon = item.find(':');
      long n = 0;
      if (colon == std::string_view::npos || !ParseWholeNumber(item.substr(0, colon), n) || n < 1 ||
          n > static_cast<long>(t.questions.size())) {
        why = "set " + std::to_string(set.number) + " holds orders the test does not fit";
        return false;
      }
      v.questions.push_back({static_cast<int>(n), std::string(item.substr(colon + 1))});
    }
    if (v.questions.size() != t.questions.size()) {
      why = "set " + std::to_string(set.number) + " holds orders the test does not fit";
      return false;
    }
    out.push_back(std::move(v));
  }
  return !out.empty();
}

Marking MarkPaperAnswers(const PaperTest& t, std::string_view testPath, const PaperSetRecord& set,
                         const std::vector<PaperVersion>& versions, std::string_view csv, std::int64_t now) {
  Marking m;
  // A byte order mark would stick to the first column's name and keep it from matching.
  if (csv.starts_with("\xEF\xBB\xBF")) csv.remove_prefix(3);
  if (!ValidUtf8(csv)) {
    m.fatal = "not UTF-8 text";
    return m;
  }
  std::string_view first = csv.substr(0, csv.find('\n'));
  // The header line decides for the whole file, and a tie goes to the comma.
  char sep = std::count(first.begin(), first.end(), ';') > std::count(first.begin(), first.end(), ',') ? ';' : ',';
  std::vector<CsvRow> rows = ReadCsv(csv, sep);
  if (rows.empty()) {
    m.fatal = "no header row";
    return m;
  }
  int col[4] = {-1, -1, -1, -1};
  const char* names[4] = {"login", "name", "version", "answers"};
  // The columns may stand in any order, with others among them; where a name comes twice, the
  // first counts.
  for (std::size_t i = 0; i < rows[0].fields.size(); ++i)
    for (int k = 0; k < 4; ++k)
      if (Lower(rows[0].fields[i]) == names[k] && col[k] < 0) col[k] = static_cast<int>(i);
  for (int k = 0; k < 4; ++k)
    if (col[k] < 0) {
      m.fatal = std::string("the header row has no column ") + names[k];
      return m;
    }
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const CsvRow& row = rows[r];
    auto field = [&](int k) {
      std::size_t c = static_cast<std::size_t>(col[k]);
      return c < row.fields.size() ? row.fields[c] : std::string();
    };
    // The answers are not trimmed: a space there is a question passed, and dropping it would
    // change the count.
    std::string login(Trim(field(0))), name(Trim(field(1))), version(Trim(field(2))), answers = field(3);
    auto bad = [&](std::string why) { m.bad.push_back({row.line, std::move(why)}); };
    if (version.size() != 1) {
      bad("unknown version '" + version + "'");
      continue;
    }
    char letter = static_cast<char>(version[0] >= 'a' && version[0] <= 'z' ? version[0] - 'a' + 'A' : version[0]);
    auto v = std::find_if(versions.begin(), versions.end(), [&](const PaperVersion& p) { return p.letter == letter; });
    if (v == versions.end()) {
      bad("unknown version '" + version + "'");
      continue;
    }
    // One character a question, in printed order; equal lengths also keep the loop below within
    // the version's questions.
    if (answers.size() != v->questions.size()) {
      bad(std::to_string(answers.size()) + " answers for " + std::to_string(v->questions.size()) + " questions");
      continue;
    }
    Attempt a;
    a.testName = t.name;
    a.testPath = std::string(testPath);
    a.digest = t.digest;
    a.questionCount = static_cast<int>(t.questions.size());
    a.options.randomQuestions = set.shuffle == "questions" || set.shuffle == "both";
    a.options.randomChoices = set.shuffle == "choices" || set.shuffle == "both";
    a.options.informRightWrong = a.options.informCorrectAnswer = false;
    a.login = login;
    a.name = name;
    a.started = a.ended = now;
    a.state = AttemptState::Paper;
    std::string why;
    // Stops at the first letter the question does not offer; the whole row is then dropped, never
    // kept in part.
    for (std::size_t i = 0; i < answers.size() && why.empty(); ++i) {
      const VersionQuestion& vq = v->questions[i];
      ShownQuestion q;
      q.number = vq.number;
      q.order = vq.order;
      q.key = FileQuestion(t, vq.number).answer;
      char c = answers[i];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (c == '-' || c == ' ') {
        q.outcome = Outcome::Passed;
        ++a.passed;
      } else if (FileLetter(vq, c) == 0) {
        why = "question " + std::to_string(i + 1) + " has no letter '" + std::string(1, answers[i]) + "'";
      } else {
        q.pickedShown = c;
        // The key is a file letter, so the written one must be led back before they are compared:
        // with the order CAB, a written A picks the file's C.
        q.picked = FileLetter(vq, c);
        ++a.answered;
        if (q.picked == q.key) {
          q.outcome = Outcome::Right;
          ++a.correct;
        } else {
          q.outcome = Outcome::Wrong;
          ++a.wrong;
        }
      }
      a.questions.push_back(q);
    }
    if (!why.empty()) {
      bad(why);
      continue;
    }
    // The right answers are taken of those answered, not of all questions: 3 right, 1 wrong and 6
    // passed is 3 of 4.
    a.percent = RoundedPercent(a.correct, a.answered);
    a.id = DerivedId(set, letter, login, name, answers);
    // The three lists grow together, so that one index finds an attempt, its line and its version;
    // ScoreTable relies on it.
    m.attempts.push_back(std::move(a));
    m.lines.push_back(row.line);
    m.versions.push_back(letter);
  }
  return m;
}

std::string ScoreTable(const Marking& m) {
  auto cell = [](std::string s, std::size_t w, bool right) {
    std::size_t cols = 0;
    // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted: "Zoë" is 4 bytes
    // but 3 columns.
    for (char c : s) cols += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    std::string pad(cols < w ? w - cols : 0, ' ');
    return right ? pad + s : s + pad;
  };
  std::size_t loginW = 5, nameW = 4;
  for (const Attempt& a : m.attempts) {
    // Lengths in bytes, never less than the columns cell() counts, so every login and name fits.
    loginW = std::max(loginW, a.login.size());
    nameW = std::max(nameW, a.name.size());
  }
  std::string out = cell("Line", 5, true) + "  " + cell("Login", loginW, false) + "  " + cell("Name", nameW, false) +
                    "  Version  Right  Wrong  None    Score\n";
  for (std::size_t i = 0; i < m.attempts.size(); ++i) {
    const Attempt& a = m.attempts[i];
    out += cell(std::to_string(m.lines[i]), 5, true) + "  " + cell(a.login, loginW, false) + "  " +
           cell(a.name, nameW, false) + "  " + cell(std::string(1, m.versions[i]), 7, false) + cell(std::to_string(a.correct), 5 + 2, true) +
           cell(std::to_string(a.wrong), 7, true) + cell(std::to_string(a.passed), 6, true) +
           cell(PercentDigits(a.percent) + " %", 9, true) + "\n";
  }
  return out;
}

}  // namespace qz
