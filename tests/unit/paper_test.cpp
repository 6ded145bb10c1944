// The versions of a paper test: shuffles that keep every question and
// choice, keys that lead back to the file's answers, the text form.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "paper/text.h"
#include "paper/versions.h"
#include "platform/cp437.h"
#include "platform/dosfs.h"
#include "platform/wholefile.h"

namespace {

const qz::PaperTest& Maths() {
  static qz::PaperTest t = [] {
    static qz::QuestionBank bank;
    EXPECT_TRUE(qz::ObtainBankStorage(bank));
    std::string bytes, why;
    EXPECT_TRUE(qz::ReadWholeFile(qz::ProgramName(QZ_SOURCE_DIR "/examples/MATHS.QZL"), 1 << 20, bytes).ok());
    qz::PaperTest out;
    EXPECT_TRUE(qz::PaperTestFromBytes(bank, bytes, "MATHS.QZL", out, why)) << why;
    return out;
  }();
  return t;
}

qz::SetHeading Heading(qz::Shuffle s) { return {7, 1234, s, "2027-01-03"}; }

TEST(PaperVersions, EveryVersionKeepsTheTestAndItsKeyLeadsBackToTheFile) {
  const qz::PaperTest& t = Maths();
  ASSERT_GE(t.questions.size(), 5u);
  for (qz::Shuffle s : {qz::Shuffle::None, qz::Shuffle::Questions, qz::Shuffle::Choices, qz::Shuffle::Both}) {
    std::vector<qz::PaperVersion> vs = qz::MakeVersions(t, 26, 99, s);
    ASSERT_EQ(vs.size(), 26u);
    for (const qz::PaperVersion& v : vs) {
      std::vector<int> numbers;
      for (const qz::VersionQuestion& q : v.questions) {
        numbers.push_back(q.number);
        const qz::PaperQuestion& fq = qz::FileQuestion(t, q.number);
        std::string sorted = q.order, letters;
        std::sort(sorted.begin(), sorted.end());
        for (const qz::PaperChoice& c : fq.choices) letters += c.letter;
        EXPECT_EQ(sorted, letters) << ShuffleName(s) << " " << v.letter << " " << q.number;
        EXPECT_EQ(qz::FileLetter(q, qz::PrintedKey(t, q)), fq.answer) << ShuffleName(s) << " " << v.letter;
      }
      std::vector<int> all(t.questions.size());
      std::iota(all.begin(), all.end(), 1);
      std::vector<int> seen = numbers;
      std::sort(seen.begin(), seen.end());
      EXPECT_EQ(seen, all);
      if (s == qz::Shuffle::None || s == qz::Shuffle::Choices) {
        EXPECT_EQ(numbers, all);
      }
    }
    std::set<std::string> distinct;
    for (const qz::PaperVersion& v : vs) {
      std::string form;
      for (const qz::VersionQuestion& q : v.questions) form += std::to_string(q.number) + q.order + " ";
      distinct.insert(form);
    }
    if (s == qz::Shuffle::None)
      EXPECT_EQ(distinct.size(), 1u);
    else
      EXPECT_GT(distinct.size(), 20u) << ShuffleName(s);
  }
}

TEST(PaperVersions, TheSeedAloneDecidesTheVersions) {
  const qz::PaperTest& t = Maths();
  auto keys = [&](std::uint64_t seed) {
    return qz::KeysText(t, qz::MakeVersions(t, 4, seed, qz::Shuffle::Both), Heading(qz::Shuffle::Both));
  };
  EXPECT_EQ(keys(1234), keys(1234));
  EXPECT_NE(keys(1234), keys(1235));
  // The generator as the manual writes it out: splitmix64 from the seed.
  qz::PaperRandom r(0);
  EXPECT_EQ(r.next(), 0xE220A8397B1DCDAFull);
  qz::PaperRandom small(5);
  for (int i = 0; i < 1000; ++i) EXPECT_LT(small.below(3), 3u);
}

TEST(PaperText, NumberedQuestionsLetteredChoicesAndKeys) {
  const qz::PaperTest& t = Maths();
  std::vector<qz::PaperVersion> vs = qz::MakeVersions(t, 2, 1234, qz::Shuffle::Both);
  std::string text = qz::VersionText(t, vs[1], Heading(qz::Shuffle::Both));
  EXPECT_TRUE(qz::ValidUtf8(text));
  std::vector<std::string> lines;
  for (std::size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
    lines.push_back(text.substr(at, nl - at));
  int next = 1;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::size_t columns = 0;
    for (std::size_t k = 0; k < lines[i].size(); ++k) columns += (lines[i][k] & 0xC0) != 0x80;
    EXPECT_LE(columns, 80u) << lines[i];
    if (lines[i] == std::to_string(next) + ".") {
      // Its first line, then its choices lettered A onwards in the version's order.
      const qz::VersionQuestion& vq = vs[1].questions[static_cast<std::size_t>(next - 1)];
      const qz::PaperQuestion& fq = qz::FileQuestion(t, vq.number);
      EXPECT_EQ(lines[i + 1], qz::Cp437ToUtf8(fq.lines[0]));
      std::size_t first = i + 1 + fq.lines.size();
      const qz::PaperChoice& c = fq.choices[static_cast<std::size_t>(vq.order[0] - 'A')];
      EXPECT_EQ(lines[first], "A. " + qz::Cp437ToUtf8(c.line1));
      ++next;
    }
  }
  EXPECT_EQ(next, static_cast<int>(t.questions.size()) + 1);
  EXPECT_NE(text.find("Version B"), std::string::npos);
  EXPECT_NE(text.find("set 7, seed 1234, made 2027-01-03"), std::string::npos);

  std::string keys = qz::KeysText(t, vs, Heading(qz::Shuffle::Both));
  std::size_t b = keys.find("\nVersion B\n");
  ASSERT_NE(b, std::string::npos);
  std::string firstB = "1. " + std::string(1, qz::PrintedKey(t, vs[1].questions[0])) + "\n";
  EXPECT_EQ(keys.compare(b + 11, firstB.size(), firstB), 0);
}

TEST(PaperText, Cp437DrawnAsItsGlyphs) {
  EXPECT_EQ(qz::Cp437ToUtf8("\x01\xC9\xCD\xBB x"), "\u263A\u2554\u2550\u2557 x");
}

}  // namespace
