/*
 * Takes a test out of a question file, deals it into versions and translates letters between paper
 * and file. The test holds its own copies of the texts, so it does not depend on the bank
 * afterwards. The versions draw on one generator in a fixed order, so the same test, seed and kind
 * of shuffle give the same versions. A version stores only numbers and file letters and must be
 * read with the test it was made from.
 */
#include "paper/versions.h"

#include <numeric>
#include <utility>

#include "bank/qfile.h"
#include "results/digest.h"

namespace qz {
namespace {

std::string CutEnd(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  return std::string(s);
}

template <typename T>
void FisherYates(PaperRandom& r, std::vector<T>& v) {
  for (std::size_t i = v.size(); i > 1; --i) std::swap(v[i - 1], v[r.below(i)]);
}

}  // namespace

bool PaperTestFromBytes(QuestionBank& b, std::string_view bytes, std::string_view name, PaperTest& t,
                        std::string& why) {
  QuestionFileResult r = DecodeQuestionFile(b, bytes, name);
  if (!r.ok()) {
    why = r.status == FileStatus::NotQuestionFile ? "not a question file" : "cannot be read";
    return false;
  }
  // Cleared only after the file has decoded, so a failed call leaves the caller's test as it was.
  t = {};
  t.name = std::string(name);
  t.header = std::string(Trim(b.options.reportHeader.view()));
  t.digest = Sha256Hex(bytes);
  t.randomQuestions = b.options.randomizeQuestions;
  t.randomChoices = b.options.randomizeChoices;
  FirstQuestion(b);
  for (int n = 1; n <= b.questionCount; ++n) {
    LoadChoiceLines(b);
    const QuestionRecord& q = b.current();
    PaperQuestion pq;
    // Numbers run without gaps in step with the vector, which lets FileQuestion use n - 1 as the
    // index.
    pq.number = n;
    for (const QuestionLine& l : q.questionLines)
      if (!IsBlank(l.view())) pq.lines.push_back(CutEnd(l.view()));
    Lettering lt = LetterChoices(b.choiceLines, q.answer.view().empty() ? ' ' : q.answer.view()[0]);
    for (int c = 0; c < 5; ++c)
      if (lt.letter[c] != 0) pq.choices.push_back({lt.letter[c], CutEnd(b.choiceLines[2 * c].view()),
                                                   CutEnd(b.choiceLines[2 * c + 1].view())});
    for (const PaperChoice& c : pq.choices)
      if (c.letter == lt.answer) pq.answer = lt.answer;
    t.questions.push_back(std::move(pq));
    if (q.nextLink == kLastMark) break;
    NextQuestion(b);
  }
  return true;
}

std::string_view ShuffleName(Shuffle s) {
  switch (s) {
    case Shuffle::None: return "none";
    case Shuffle::Questions: return "questions";
    case Shuffle::Choices: return "choices";
    case Shuffle::Both: return "both";
  }
  return "none";
}

bool ShuffleFromName(std::string_view name, Shuffle& s) {
  for (Shuffle c : {Shuffle::None, Shuffle::Questions, Shuffle::Choices, Shuffle::Both})
    if (ShuffleName(c) == name) {
      s = c;
      return true;
    }
  return false;
}

Shuffle DefaultShuffle(const PaperTest& t) {
  if (t.randomQuestions) return t.randomChoices ? Shuffle::Both : Shuffle::Questions;
  return t.randomChoices ? Shuffle::Choices : Shuffle::None;
}

std::uint64_t PaperRandom::next() {
  // The step is odd, so adding it modulo 2^64 takes the state through every 64-bit value before
  // one repeats.
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

std::uint64_t PaperRandom::below(std::uint64_t m) {
  if (m < 2) return 0;
  // For m = 6 the threshold is 4: draws 0 to 3 are thrown away and the 2^64 - 4 left divide evenly
  // by 6, so no remainder is favoured.
  std::uint64_t threshold = (0 - m) % m;  // 2^64 mod m
  for (;;) {
    std::uint64_t x = next();
    if (x >= threshold) return x % m;
  }
}

// Draws go version by version, so a higher count only adds versions after the same first ones. A
// count above kMaxVersions is cut to it, and zero or less gives none.
std::vector<PaperVersion> MakeVersions(const PaperTest& t, int count, std::uint64_t seed, Shuffle s) {
  bool questions = s == Shuffle::Questions || s == Shuffle::Both;
  bool choices = s == Shuffle::Choices || s == Shuffle::Both;
  PaperRandom r(seed);
  std::vector<PaperVersion> out;
  for (int v = 0; v < count && v < kMaxVersions; ++v) {
    PaperVersion pv;
    pv.letter = static_cast<char>('A' + v);
    std::vector<int> order(t.questions.size());
    std::iota(order.begin(), order.end(), 1);
    if (questions) FisherYates(r, order);
    for (int n : order) {
      VersionQuestion q{n, {}};
      for (const PaperChoice& c : FileQuestion(t, n).choices) q.order += c.letter;
      if (choices) {
        std::vector<char> letters(q.order.begin(), q.order.end());
        FisherYates(r, letters);
        q.order.assign(letters.begin(), letters.end());
      }
      pv.questions.push_back(std::move(q));
    }
    out.push_back(std::move(pv));
  }
  return out;
}

const PaperQuestion& FileQuestion(const PaperTest& t, int n) { return t.questions[static_cast<std::size_t>(n - 1)]; }

// With order "CAB" and answer 'A' the place is 1, so the key is 'B'; FileLetter goes the other
// way.
char PrintedKey(const PaperTest& t, const VersionQuestion& q) {
  char answer = FileQuestion(t, q.number).answer;
  std::size_t at = answer ? q.order.find(answer) : std::string::npos;
  return at == std::string::npos ? '-' : static_cast<char>('A' + at);
}

char FileLetter(const VersionQuestion& q, char printed) {
  if (printed < 'A') return 0;
  std::size_t at = static_cast<std::size_t>(printed - 'A');
  return at < q.order.size() ? q.order[at] : 0;
}

std::string EncodeOrders(const std::vector<PaperVersion>& versions) {
  std::string out;
  for (const PaperVersion& v : versions) {
    out += v.letter;
    for (const VersionQuestion& q : v.questions) out.append(" ").append(std::to_string(q.number)).append(":").append(q.order);
    out += '\n';
  }
  return out;
}

}  // namespace qz
