// The formats library: each reader's rules as small hand-written inputs with
// the bank questions or the reasons they must give, the writers read back by
// the readers, and the package's zip structure.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "formats/bankmap.h"
#include "formats/formats.h"
#include "formats/text.h"
#include "formats/xml.h"
#include "formats/zip.h"

namespace qz {
namespace {

// A question as the bank would get it, or the reason it was left out.
struct Item {
  bool ok = false;
  // For a converted question the line it starts on; for one left out the line that MapQuestion
  // gives with the reason, which can lie further down.
  int line = 0;
  std::string reason;
  std::vector<std::string> lines;    // question lines up to the last non-empty
  std::vector<std::string> choices;  // "line1|line2" of the non-empty choices
  char answer = ' ';
  std::string hint;
};

// The outcome comes from PrepareInput or the reader, everything else from the calls a reader makes
// on Collect. After a refused input the vectors are simply empty.
struct Result {
  ReadOutcome outcome;
  std::vector<Item> items;
  std::vector<std::string> strays;
  ConversionTally tally;
  int categories = 0;
  std::vector<std::string> categoryNames;
  // One entry for each question, left out or not, so the indexes match items: 1 when the source
  // asks for shuffling, -1 when it says nothing.
  std::vector<int> shuffles;
};

// Maps each question to the bank's form as soon as the reader hands it over, so the tests below
// check a reader and the bank's rules together. It keeps a reference, so the Result must outlive
// it.
struct Collect : SourceSink {
  Result& r;
  explicit Collect(Result& res) : r(res) {}
  void question(const SourceQuestion& q) override {
    BankQuestion b;
    LeftOut why;
    Item it;
    // The tally goes along for every question; a question that is then left out must add nothing
    // to it, which OnlyConvertedQuestionsAreCounted checks.
    it.ok = MapQuestion(q, b, r.tally, why);
    it.line = it.ok ? q.line : why.line;
    it.reason = why.reason;
    r.shuffles.push_back(q.shuffle);
    if (it.ok) {
      // Counts back from the last of the bank's five lines, so only trailing empty lines are
      // dropped. An empty line between two others stays: text, empty, text gives three entries.
      int last = 4;
      while (last >= 0 && b.lines[last].empty()) --last;
      for (int i = 0; i <= last; ++i) it.lines.emplace_back(b.lines[i].view());
      // An unused choice has both lines empty and is passed over, so the number of entries is the
      // number of choices in use.
      for (auto& c : b.choices)
        if (!c[0].empty() || !c[1].empty())
          it.choices.push_back(std::string(c[0].view()) + (c[1].empty() ? "" : "|" + std::string(c[1].view())));
      it.answer = b.answer;
      it.hint = b.hint.view();
    }
    // Questions left out are stored as well, so an index into items is the question's place in the
    // source.
    r.items.push_back(it);
  }
  void stray(int line, std::string_view what) override {
    r.strays.push_back(std::to_string(line) + ": " + std::string(what));
  }
  void category(int, std::string_view name) override {
    ++r.categories;
    r.categoryNames.emplace_back(name);
  }
};

// The text has to pass PrepareInput before a reader sees it. When that refuses the text, the
// outcome already holds the line and the message, and the reader is not run.
Result Read(Format f, std::string data) {
  Result r;
  if (!PrepareInput(data, r.outcome)) return r;
  Collect c(r);
  ReadFormat(f, data, c, r.outcome);
  return r;
}

// For inputs that must give exactly one question. It returns a value, so it cannot use ASSERT;
// with no question it reports the failure and gives an empty Item, and the caller never indexes an
// empty vector.
Item One(Format f, const std::string& data) {
  Result r = Read(f, data);
  EXPECT_TRUE(r.outcome.ok) << r.outcome.message;
  EXPECT_EQ(r.items.size(), 1u) << data;
  return r.items.empty() ? Item{} : r.items[0];
}

using Lines = std::vector<std::string>;

// ---- GIFT ----

TEST(Gift, QuestionsCommentsTitlesAndCategories) {
  // The comment inside the first question vanishes without splitting it, and the title is taken
  // off and counted. "# even" and "#right" are the two feedbacks, "####general words" the general
  // one. Comment, category and blank lines still count as lines, which puts the questions on 4 and
  // 9.
  Result r = Read(Format::Gift,
                  "// a comment line\n"
                  "$CATEGORY: week3\n"
                  "\n"
                  "::First:: Which is a prime?\n"
                  "// inside the question\n"
                  "{ ~4 # even =7 #right ~9 ####general words }\n"
                  "\n\n"
                  "Second one {=yes ~no}\n");
  ASSERT_TRUE(r.outcome.ok) << r.outcome.message;
  ASSERT_EQ(r.items.size(), 2u);
  EXPECT_EQ(r.items[0].lines, Lines{"Which is a prime?"});
  EXPECT_EQ(r.items[0].choices, (Lines{"4", "7", "9"}));
  EXPECT_EQ(r.items[0].answer, 'B');
  EXPECT_EQ(r.items[0].line, 4);
  EXPECT_EQ(r.items[1].lines, Lines{"Second one"});
  EXPECT_EQ(r.items[1].line, 9);
  EXPECT_EQ(r.categories, 1);
  EXPECT_EQ(r.tally.titles, 1);
  EXPECT_EQ(r.tally.feedback, 2);
  EXPECT_EQ(r.tally.generalFeedback, 1);
}

// The input is a raw string, so "\n" reaches the reader as a backslash and a letter and becomes a
// line break there. The escaped "~" at the end must not open a third choice.
TEST(Gift, EscapesAndLineBreaks) {
  Item it = One(Format::Gift, R"(a \{b\} \= \~ \# \: \\ c\nsecond line {=x \= y ~z\~})");
  ASSERT_TRUE(it.ok) << it.reason;
  EXPECT_EQ(it.lines, (Lines{"a {b} = ~ # : \\ c", "second line"}));
  EXPECT_EQ(it.choices, (Lines{"x = y", "z~"}));
}

// A blank line ends a question, also inside an open answer block; braces a
// backslash escapes neither open nor close one.
TEST(Gift, BlankLinesEndAQuestion) {
  struct Case {
    const char* gift;
    Lines reasons;  // "" for a question converted
    std::vector<int> lines;
  };
  const Case cases[] = {
      {"Who? {=a ~b\n\nNext {=c ~d}\n", {"no closing brace", ""}, {1, 3}},
      {"One {\n=a\n\n~b\n}\n\nTwo {=c ~d}\n", {"no closing brace", "\"}\" with no \"{\"", ""}, {1, 5, 7}},
      {"One \\{ open\n\nTwo {=c ~d}", {"a description", ""}, {1, 3}},
      {"One {=a ~b \\}\n\n~c}\n\nTwo {=c ~d}", {"no closing brace", "\"}\" with no \"{\"", ""}, {1, 3, 5}},
  };
  for (const Case& c : cases) {
    Result r = Read(Format::Gift, c.gift);
    ASSERT_TRUE(r.outcome.ok) << c.gift << ": " << r.outcome.message;
    ASSERT_EQ(r.items.size(), c.reasons.size()) << c.gift;
    for (std::size_t i = 0; i < c.reasons.size(); ++i) {
      EXPECT_EQ(r.items[i].ok, c.reasons[i].empty()) << c.gift << " #" << i << ": " << r.items[i].reason;
      // An empty expected reason is found in any string, so rows for converted questions pass here
      // and are decided by the ok flag above.
      EXPECT_NE(r.items[i].reason.find(c.reasons[i]), std::string::npos) << c.gift << ": " << r.items[i].reason;
      EXPECT_EQ(r.items[i].line, c.lines[i]) << c.gift << " #" << i;
    }
  }
}

// A line end in the source stays a line end in the question instead of turning into a blank. The
// one before the answer block adds no empty line.
TEST(Gift, SourceLineBreaksAreKept) {
  Item it = One(Format::Gift, "first line\nsecond line\n{=a ~b}");
  EXPECT_EQ(it.lines, (Lines{"first line", "second line"}));
}

// Text after the answer block makes a missing-word question, with "_____" where the block stood; a
// block at the end leaves no mark. Credit decides what is right, not the sign: "~%100%a" is a
// right choice although it starts with "~". A block with only "=" answers has nothing to choose
// from and counts as short-answer.
TEST(Gift, MissingWordTrueFalseAndOtherKinds) {
  struct Case {
    std::string in;
    Lines lines;
    Lines choices;
    char answer;
    std::string reason;
  } cases[] = {
      {"Moodle costs {~lots =nothing} to download.", {"Moodle costs _____ to download."}, {"lots", "nothing"}, 'B', ""},
      {"{~A =B} starts it.", {"_____ starts it."}, {"A", "B"}, 'B', ""},
      {"The sky is blue. {T}", {"The sky is blue."}, {"True", "False"}, 'A', ""},
      {"The sky is blue. {TRUE}", {"The sky is blue."}, {"True", "False"}, 'A', ""},
      {"Grass is red. {F}", {"Grass is red."}, {"True", "False"}, 'B', ""},
      {"Grass is red. {false#feedback}", {"Grass is red."}, {"True", "False"}, 'B', ""},
      {"Write about it. {}", {}, {}, ' ', "an essay question"},
      {"How much? {#2:0.5}", {}, {}, ' ', "a numerical question"},
      {"Name it. {=Paris =paris}", {}, {}, ' ', "a short-answer question"},
      {"Match. {=a -> 1 =b -> 2}", {}, {}, ' ', "a matching question"},
      {"Just text", {}, {}, ' ', "a description"},
      {"Half {~%50%a ~%50%b ~c}", {}, {}, ' ', "partial credit (50%) on choice A"},
      {"None {~a ~b}", {}, {}, ' ', "no choice is right"},
      {"Two {=a =b ~c}", {}, {}, ' ', "2 choices are right"},
      {"Full {~%100%a ~b}", {"Full"}, {"a", "b"}, 'A', ""},
      {"Seven {=1 ~2 ~3 ~4 ~5 ~6 ~7}", {}, {}, ' ', "7 choices; the question file holds at most 5"},
      {"One {=1 ~}", {}, {}, ' ', "choice B is empty"},
      {"Two blocks {=a ~b} and {=c ~d}", {}, {}, ' ', "more than one answer block"},
  };
  for (const Case& c : cases) {
    Item it = One(Format::Gift, c.in);
    EXPECT_EQ(it.ok, c.reason.empty()) << c.in << ": " << it.reason;
    // Rows with a reason leave lines, choices and answer as fillers, so these are compared for
    // converted questions only.
    if (c.reason.empty()) {
      EXPECT_EQ(it.lines, c.lines) << c.in;
      EXPECT_EQ(it.choices, c.choices) << c.in;
      EXPECT_EQ(it.answer, c.answer) << c.in;
    } else {
      EXPECT_NE(it.reason.find(c.reason), std::string::npos) << c.in << ": " << it.reason;
    }
  }
}

// Inline tags vanish while "<br>" and the end of a paragraph break the line. A question with an
// image is left out as a whole, since its text alone would no longer make sense to the person
// answering.
TEST(Gift, HtmlTextBecomesPlain) {
  Item it = One(Format::Gift, "[html]<p>The <b>sun</b> &amp; the<br>moon</p><p>are&nbsp;far</p> {=yes ~no}");
  ASSERT_TRUE(it.ok) << it.reason;
  EXPECT_EQ(it.lines, (Lines{"The sun & the", "moon", "are far"}));
  Item img = One(Format::Gift, "[html]Look <img src=\"x.png\"> here {=yes ~no}");
  EXPECT_FALSE(img.ok);
  EXPECT_NE(img.reason.find("image"), std::string::npos);
  // Other format tags leave the text as it is.
  EXPECT_EQ(One(Format::Gift, "[markdown]a <b> c {=y ~n}").lines, Lines{"a <b> c"});
}

// Line numbers must agree too, not just the texts. If "\r\n" counted as two line ends, a blank
// line would appear between "First" and "line" and end the question there.
TEST(Gift, ByteOrderMarkAndLineEndsReadAlike) {
  const std::string lf = "// c\nFirst\nline {=a ~b}\n\nSecond {~a =b}\n";
  std::string crlf, cr;
  for (char c : lf) {
    crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    cr += c == '\n' ? '\r' : c;
  }
  Result base = Read(Format::Gift, lf);
  ASSERT_EQ(base.items.size(), 2u);
  for (const std::string& in : {"\xEF\xBB\xBF" + lf, crlf, cr, "\xEF\xBB\xBF" + crlf}) {
    Result r = Read(Format::Gift, in);
    ASSERT_EQ(r.items.size(), 2u);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(r.items[i].lines, base.items[i].lines);
      EXPECT_EQ(r.items[i].line, base.items[i].line);
      EXPECT_EQ(r.items[i].answer, base.items[i].answer);
    }
  }
}

// A question GIFT cannot read is left out with the line of its fault; only
// bytes that are no text stop the reader.
TEST(Gift, BrokenQuestionsAreLeftOutWithTheirLine) {
  struct Case {
    std::string in;
    int line;
    std::string message;
  } cases[] = {
      {"Good {=a ~b}\n\nOpen {=a ~b\n\nnext {=c ~d}", 3, "no closing brace"},
      {"Good {=a ~b}\n\nStray } brace {=a ~b}", 3, "no \"{\""},
      {"Good {=a ~b}\n\n\n::Title without end {=a ~b}", 4, "title"},
      {"Good {=a ~b}\n\nNested {=a {~b}}", 3, "inside an answer block"},
  };
  for (const Case& c : cases) {
    Result r = Read(Format::Gift, c.in);
    ASSERT_TRUE(r.outcome.ok) << c.in;
    // At least two and not exactly two, because the rest of a broken question can give further
    // items: in the first row "next {=c ~d}" stands alone after the blank line.
    ASSERT_GE(r.items.size(), 2u) << c.in;
    EXPECT_TRUE(r.items[0].ok) << c.in;
    EXPECT_FALSE(r.items[1].ok) << c.in;
    EXPECT_EQ(r.items[1].line, c.line) << c.in;
    EXPECT_NE(r.items[1].reason.find(c.message), std::string::npos) << r.items[1].reason;
  }
  // The second string is given its length of 10, as the zero byte would otherwise end it after
  // "nul ". The good question in the first does not save the input: the whole text is refused.
  for (std::string in : {std::string("ok {=a ~b}\n\nbad \xff\xfe junk"), std::string("nul \0 byte", 10)}) {
    Result r = Read(Format::Gift, in);
    EXPECT_FALSE(r.outcome.ok) << in;
    EXPECT_NE(std::string(r.outcome.message).find("not UTF-8"), std::string::npos) << r.outcome.message;
  }
}

// The input is looked at 64 bytes at a time: a wrong byte (or a right
// character of two bytes) anywhere in a longer text is told as alone.
TEST(PreparedInput, EveryPlaceOfAByte) {
  std::string text;
  // A line end at every fiftieth place (49, 99, 149, 199) makes the expected line change along the
  // text, at places that do not fall on the edges of 64-byte blocks.
  for (int i = 0; i < 200; ++i) text += i % 50 == 49 ? '\n' : static_cast<char>('a' + i % 26);
  // Stops two short of the end so that the two-byte character always replaces existing bytes and
  // the length stays at 200.
  for (std::size_t at = 0; at + 2 <= text.size(); ++at) {
    for (std::string_view bytes : {std::string_view("\0", 1), std::string_view("\xFF"), std::string_view("\x80"),
                                   std::string_view("\xC3\xA9")}) {
      std::string in = text;
      in.replace(at, bytes.size(), bytes);
      ReadOutcome o;
      // Only the two-byte entry is a valid character; the zero byte, 0xFF and a lone continuation
      // byte are each refused.
      const bool good = bytes.size() == 2;
      EXPECT_EQ(PrepareInput(in, o), good) << at;
      if (!good) {
        // Counts the line ends before the wrong byte. One that the byte itself replaced is not
        // counted: at place 49 the line is still 1.
        EXPECT_EQ(o.line, 1 + static_cast<int>(std::count(text.begin(), text.begin() + at, '\n'))) << at;
      }
    }
  }
}

// ---- the bank's rules, through GIFT ----

TEST(BankMap, WrappingAtWordsIntoTheBanksLines) {
  std::string words;
  // Thirteen words and the blanks between them take 13 x 6 - 1 = 77 characters and a fourteenth
  // would pass 78, so 40 words fill three lines and leave one word for the fourth.
  for (int i = 0; i < 40; ++i) words += "word" + std::to_string(i % 10) + " ";  // 40 x 6 characters
  Item it = One(Format::Gift, words + "{=a ~b}");
  ASSERT_TRUE(it.ok) << it.reason;
  ASSERT_EQ(it.lines.size(), 4u);  // 239 characters in lines of at most 78
  std::string joined;
  for (const auto& l : it.lines) {
    EXPECT_LE(l.size(), 78u);
    EXPECT_NE(l.back(), ' ');
    joined += (joined.empty() ? "" : " ") + l;
  }
  // Joining the lines with single blanks must give the input back, which shows that no word was
  // lost, cut or doubled at a break.
  EXPECT_EQ(joined + " ", words);

  // The limit itself still fits: 78 characters without a blank stay on one line. One more is
  // refused in the first case below, because a word is not cut.
  std::string exact(78, 'x');
  EXPECT_EQ(One(Format::Gift, exact + " {=a ~b}").lines, Lines{exact});
  // Each row goes just past a limit: a word of 79 on a line of 78, six lines where five fit, a
  // word of 76 on a choice line of 75, and a choice whose "z" would need a third line.
  struct Case {
    std::string in, reason;
  } cases[] = {
      {std::string(79, 'x') + " {=a ~b}", "question text does not fit in 5 lines of 78"},
      {"a\\nb\\nc\\nd\\ne\\nf {=a ~b}", "question text does not fit"},
      {"q {=" + std::string(76, 'y') + " ~b}", "choice A does not fit in 2 lines of 75"},
      {"q {=" + std::string(75, 'y') + " " + std::string(75, 'y') + " z ~b}", "choice A does not fit"},
  };
  for (const Case& c : cases) {
    Item bad = One(Format::Gift, c.in);
    EXPECT_FALSE(bad.ok);
    EXPECT_NE(bad.reason.find(c.reason), std::string::npos) << bad.reason;
  }
  // Both lines of the choice are full at 75. The blank between the words is used up by the break
  // and counts for neither line.
  Item two = One(Format::Gift, "q {=" + std::string(75, 'y') + " " + std::string(75, 'z') + " ~b}");
  EXPECT_EQ(two.choices[0], std::string(75, 'y') + "|" + std::string(75, 'z'));
}

// The accented letter, the degree sign and the half exist in the PC set and are not counted. The
// five plain characters are the two quotation marks, the dash, the apostrophe and the ellipsis.
// Literals are split before "C" because a hex escape would take that letter in as another digit.
TEST(BankMap, CharactersOfThePcSetTypographicPunctuationAndOthers) {
  Result r = Read(Format::Gift,
                  "Caf\xC3\xA9 at 20 \xC2\xB0" "C, \xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x80\x93 it\xE2\x80\x99s\xE2\x80\xA6 {=\xC2\xBD ~b}\n"
                  "\n"
                  "Snow\n"
                  "man \xE2\x98\x83 {=a ~b}\n");
  ASSERT_EQ(r.items.size(), 2u);
  ASSERT_TRUE(r.items[0].ok) << r.items[0].reason;
  EXPECT_EQ(r.items[0].lines, Lines{"Caf\x82 at 20 \xF8" "C, \"quoted\" - it's..."});
  EXPECT_EQ(r.items[0].choices[0], "\xAB");
  EXPECT_EQ(r.tally.plainChars, 5);
  EXPECT_FALSE(r.items[1].ok);
  EXPECT_EQ(r.items[1].line, 4);  // the line of the character, not of the question
  EXPECT_NE(r.items[1].reason.find("U+2603"), std::string::npos);
}

// ---- Aiken ----

TEST(Aiken, QuestionsAndTheirFaults) {
  Result r = Read(Format::Aiken,
                  "A) before any question\n"
                  "  What is 1+1?  \n"
                  "A) one\n"
                  "B.two\n"
                  "C. three\n"
                  "ANSWER: B\n"
                  "\n"
                  "Left open?\n"
                  "A) a\n"
                  "B) b\n"
                  "Which letter?\n"
                  "A) a\n"
                  "B) b\n"
                  "ANSWER: D\n"
                  "ANSWER: A\n"
                  "Last\n"
                  "A) x\n");
  ASSERT_TRUE(r.outcome.ok);
  ASSERT_EQ(r.items.size(), 4u);
  EXPECT_TRUE(r.items[0].ok);
  EXPECT_EQ(r.items[0].lines, Lines{"What is 1+1?"});
  EXPECT_EQ(r.items[0].choices, (Lines{"one", "two", "three"}));
  EXPECT_EQ(r.items[0].answer, 'B');
  EXPECT_EQ(r.items[1].line, 8);
  EXPECT_NE(r.items[1].reason.find("no ANSWER line before the next question"), std::string::npos);
  EXPECT_NE(r.items[2].reason.find("names no choice"), std::string::npos);
  EXPECT_EQ(r.items[2].line, 14);  // the ANSWER line
  EXPECT_NE(r.items[3].reason.find("no ANSWER line"), std::string::npos);
  EXPECT_EQ(r.strays, (Lines{"1: a choice line with no question open", "15: an ANSWER line with no question open"}));
}

TEST(Aiken, ShapeOfATextFile) {
  // The answer line is recognised with blanks before it and in small letters. Plain prose must
  // satisfy neither check, and for an answer block the opening brace must be unescaped and have a
  // closing one.
  EXPECT_TRUE(HasAnswerLine("Q?\nA) a\nB) b\n  answer: A\n"));
  EXPECT_FALSE(HasAnswerLine("Dear colleagues,\nhere are my notes.\n"));
  EXPECT_FALSE(HasAnswerLine("Q {=a ~b}\n"));
  EXPECT_TRUE(HasAnswerBlock("Q {=a ~b}\n"));
  EXPECT_FALSE(HasAnswerBlock("Q \\{=a ~b}\n"));
  EXPECT_FALSE(HasAnswerBlock("Dear colleagues,\n{not closed\n"));
}

// ---- Moodle XML ----

std::string Quiz(const std::string& questions) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- exported -->\n<quiz>\n" + questions + "</quiz>\n";
}

// HTML may come as CDATA or as entities, and the entities are undone once by XML and once more by
// HTML: "&amp;amp;" becomes "&amp;" and then "&". The plain_text answer is decoded by XML alone,
// so its "<" stays a character and opens no tag.
TEST(MoodleXml, MultichoiceWithHtmlHintAndFeedback) {
  Result r = Read(Format::MoodleXml, Quiz(R"(
  <question type="category"><category><text>$course$/Week 3</text></category></question>
  <question type="multichoice">
    <name><text>Capitals</text></name>
    <questiontext format="html"><text><![CDATA[<p>Which city is the <b>capital</b> of France?</p><p>Pick one.</p>]]></text></questiontext>
    <generalfeedback format="html"><text>Paris, of course.</text></generalfeedback>
    <single>true</single>
    <shuffleanswers>1</shuffleanswers>
    <answernumbering>abc</answernumbering>
    <answer fraction="0" format="html"><text>Lyon</text><feedback><text>No.</text></feedback></answer>
    <answer fraction="100.0000000" format="html"><text>&lt;i&gt;Paris&lt;/i&gt; &amp;amp; more</text></answer>
    <answer fraction="0" format="plain_text"><text>a &lt; b</text></answer>
    <hint format="html"><text>Think of the &lt;b&gt;Seine&lt;/b&gt;.</text></hint>
    <hint format="html"><text>Second hint</text></hint>
  </question>
  <question type="truefalse">
    <questiontext format="plain_text"><text>Water is wet.</text></questiontext>
    <answer fraction="100"><text>true</text></answer>
    <answer fraction="0"><text>false</text></answer>
  </question>
)"));
  ASSERT_TRUE(r.outcome.ok) << r.outcome.line << ": " << r.outcome.message;
  ASSERT_EQ(r.items.size(), 2u);
  const Item& q = r.items[0];
  ASSERT_TRUE(q.ok) << q.reason;
  EXPECT_EQ(q.lines, (Lines{"Which city is the capital of France?", "Pick one."}));
  EXPECT_EQ(q.choices, (Lines{"Lyon", "Paris & more", "a < b"}));
  EXPECT_EQ(q.answer, 'B');
  // The first hint becomes the question's hint; the second has no place in the bank and is only
  // counted as extra.
  EXPECT_EQ(q.hint, "Think of the Seine.");
  EXPECT_EQ(r.items[1].choices, (Lines{"True", "False"}));
  EXPECT_EQ(r.items[1].answer, 'A');
  EXPECT_EQ(r.categories, 1);
  EXPECT_EQ(r.tally.titles, 1);
  EXPECT_EQ(r.tally.feedback, 1);
  EXPECT_EQ(r.tally.generalFeedback, 1);
  EXPECT_EQ(r.tally.extraHints, 1);
  EXPECT_EQ(r.shuffles, (std::vector<int>{1, -1}));
}

// A file attached to the text counts as media even when the text does not mention it. In the third
// row the single=false setting is the reason given, ahead of the partial credit that its answers
// of 50 would also raise.
TEST(MoodleXml, QuestionsLeftOut) {
  struct Case {
    std::string body, reason;
  } cases[] = {
      {R"(<question type="multichoice"><questiontext format="html"><text><![CDATA[<p>See <img src="@@PLUGINFILE@@/a.png"></p>]]></text></questiontext>
          <answer fraction="100"><text>a</text></answer><answer fraction="0"><text>b</text></answer></question>)",
       "image or other media"},
      {R"(<question type="multichoice"><questiontext format="html"><text>Pic</text><file name="a.png" encoding="base64">AAAA</file></questiontext>
          <answer fraction="100"><text>a</text></answer><answer fraction="0"><text>b</text></answer></question>)",
       "image or other media"},
      {R"(<question type="multichoice"><questiontext><text>Many</text></questiontext><single>false</single>
          <answer fraction="50"><text>a</text></answer><answer fraction="50"><text>b</text></answer></question>)",
       "several choices may be picked"},
      {R"(<question type="multichoice"><questiontext><text>Part</text></questiontext>
          <answer fraction="33.33333"><text>a</text></answer><answer fraction="100"><text>b</text></answer></question>)",
       "partial credit"},
      {R"(<question type="essay"><questiontext><text>Write</text></questiontext></question>)", "an essay question"},
  };
  for (const Case& c : cases) {
    Item it = One(Format::MoodleXml, Quiz(c.body));
    EXPECT_FALSE(it.ok);
    EXPECT_NE(it.reason.find(c.reason), std::string::npos) << it.reason;
  }
}

TEST(MoodleXml, DocumentsThatAreNotWellFormed) {
  struct Case {
    std::string in;
    int line;
  } cases[] = {
      {"<quiz>\n<question type=\"multichoice\">\n</quiz>", 3},
      {"<quiz>\n<question>", 2},
      {"", 1},
      {"<notaquiz/>", 1},
      {"<quiz>\n<question><name><text>&bogus;</text></name></question></quiz>", 2},
      {"<quiz></quiz>\n<quiz></quiz>", 2},
      {"<quiz>\n<!-- open comment\n", 2},
      {"<quiz a=\"1></quiz>", 1},
      {"<!DOCTYPE quiz [<!ENTITY x \"yyyy\">]><quiz><question><name><text>&x;</text></name></question></quiz>", 1},
  };
  for (const Case& c : cases) {
    Result r = Read(Format::MoodleXml, c.in);
    EXPECT_FALSE(r.outcome.ok) << c.in;
    EXPECT_EQ(r.outcome.line, c.line) << c.in << ": " << r.outcome.message;
  }
  std::string deep = "<quiz>";
  for (int i = 0; i < 100; ++i) deep += "<a>";
  EXPECT_FALSE(Read(Format::MoodleXml, deep).outcome.ok);
}

// ---- one rule, one small input ----

std::string TrueFalse(const std::string& first, const std::string& f1, const std::string& second,
                      const std::string& f2) {
  // Text and credit are separate arguments for each answer, so a case can turn the order of the
  // texts round without changing which one is right.
  return Quiz("<question type=\"truefalse\"><questiontext><text>Sky?</text></questiontext>"
              "<answer fraction=\"" + f1 + "\"><text>" + first + "</text></answer>"
              "<answer fraction=\"" + f2 + "\"><text>" + second + "</text></answer></question>");
}

// CDATA lets a case write its HTML without escapes. The extra elements go between the question
// text and the answers, and the first answer is the right one, so a converted question has answer
// A.
std::string MoodleChoice(const std::string& text, const std::string& extra = "") {
  return Quiz("<question type=\"multichoice\"><questiontext format=\"html\"><text><![CDATA[" + text +
              "]]></text></questiontext>" + extra +
              "<answer fraction=\"100\"><text>a</text></answer><answer fraction=\"0\"><text>b</text></answer></question>");
}

TEST(Formats, EachRuleOnASmallInput) {
  struct Case {
    Format f;
    std::string in;
    std::string reason;  // empty: converted as below
    Lines lines;
    Lines choices;
    char answer;
    // How many characters were replaced by a plain form. In the row with the beta these are the
    // beta, the mu, the ohm sign and the tab: 4. The long row has 9, among them the soft hyphen
    // and the zero-width space that vanish; "e" with a combining accent joins into one PC
    // character and is not counted.
    int plain;
  } cases[] = {
      // True/false by the answers' credit; the texts say which is True, else the first is.
      {Format::MoodleXml, TrueFalse("True", "100", "False", "0"), "", {"Sky?"}, {"True", "False"}, 'A', 0},
      {Format::MoodleXml, TrueFalse("TRUE", "0", "FALSE", "100"), "", {"Sky?"}, {"True", "False"}, 'B', 0},
      {Format::MoodleXml, TrueFalse("false", "100", "true", "0"), "", {"Sky?"}, {"True", "False"}, 'B', 0},
      {Format::MoodleXml, TrueFalse("Vrai", "100", "Faux", "0"), "", {"Sky?"}, {"True", "False"}, 'A', 0},
      {Format::MoodleXml, TrueFalse("Vrai", "0", "Faux", "100"), "", {"Sky?"}, {"True", "False"}, 'B', 0},
      {Format::MoodleXml, TrueFalse("Vrai", "0", "Faux", "0"), "no choice is right", {}, {}, ' ', 0},
      // Media in links, the old image element and markdown.
      {Format::Gift, "[html]Listen <a href=\"talk.MP3?x=1\">here</a> {=a ~b}", "image or other media", {}, {}, ' ', 0},
      {Format::Gift, "[html]Read <a href=\"notes.html\">this</a> {=a ~b}", "", {"Read this"}, {"a", "b"}, 'A', 0},
      {Format::MoodleXml, MoodleChoice("Look", "<image>a.png</image>"), "image or other media", {}, {}, ' ', 0},
      {Format::Gift, "[markdown]See ![map](f.png) {=a ~b}", "image or other media", {}, {}, ' ', 0},
      // A choice's own format marker.
      {Format::Gift, "Q {=[html]<b>bold</b> #[html]<i>yes</i> ~[plain]<blue>}", "", {"Q"}, {"bold", "<blue>"}, 'A', 0},
      // No question text.
      {Format::Gift, "{=a ~b}", "no question text", {}, {}, ' ', 0},
      {Format::MoodleXml, MoodleChoice("<p><br></p>"), "no question text", {}, {}, ' ', 0},
      // Characters shown as another, or with a plain form, counted.
      {Format::Gift, "\xCE\xB2 \xCE\xBC \xE2\x84\xA6\tx {=a ~b}", "", {"\xE1 \xE6 \xEA x"}, {"a", "b"}, 'A', 4},
      {Format::Gift, "5 \xE2\x88\x92 3 \xC3\x97 2 \xC2\xA9 \xE2\x84\xA2 x\xC2\xB3 so\xC2\xAD" "ft thin\xE2\x80\x89sp"
                     "\xE2\x80\xAF" "nn z\xE2\x80\x8B" "w {=e\xCC\x81 ~b}",
       "", {"5 - 3 x 2 (c) TM x^3 soft thin sp nn zw"}, {"\x82", "b"}, 'A', 9},
      // A leading no-break space is a blank kept; the writer's own (plain text,
      // as the writer gives out a leading blank) is no character made plain.
      {Format::MoodleXml, MoodleChoice("&nbsp;y"), "", {" y"}, {"a", "b"}, 'A', 1},
      {Format::MoodleXml,
       Quiz("<question type=\"multichoice\"><questiontext format=\"plain_text\"><text>&#160;&#160;y</text>"
            "</questiontext><answer fraction=\"100\"><text>a</text></answer><answer fraction=\"0\"><text>b</text>"
            "</answer></question>"),
       "", {"  y"}, {"a", "b"}, 'A', 0},
      // Tables and superscripts.
      {Format::Gift, "[html]<table><tr><th>Country</th><th>Capital</th></tr><tr><td>France</td><td>Paris</td></tr>"
                     "</table> {=a ~b}",
       "", {"Country | Capital", "France | Paris"}, {"a", "b"}, 'A', 0},
      {Format::MoodleXml, MoodleChoice("x<sup>2</sup> + y<sup>n</sup> + z<sup>10</sup>"), "", {"x\xFD + y\xFC + z^10"},
       {"a", "b"}, 'A', 0},
  };
  for (const Case& c : cases) {
    Result r = Read(c.f, c.in);
    ASSERT_TRUE(r.outcome.ok) << c.in << ": " << r.outcome.message;
    ASSERT_EQ(r.items.size(), 1u) << c.in;
    const Item& it = r.items[0];
    EXPECT_EQ(it.ok, c.reason.empty()) << c.in << ": " << it.reason;
    // For a converted question the expected reason is empty and is found in any text; the check of
    // ok before it decides those rows.
    EXPECT_NE(it.reason.find(c.reason), std::string::npos) << c.in << ": " << it.reason;
    EXPECT_EQ(it.lines, c.lines) << c.in;
    EXPECT_EQ(it.choices, c.choices) << c.in;
    EXPECT_EQ(it.answer, c.answer) << c.in;
    EXPECT_EQ(r.tally.plainChars, c.plain) << c.in;
  }
}

// What the bank drops is counted over the questions converted only.
TEST(Formats, OnlyConvertedQuestionsAreCounted) {
  // Both questions carry a title, a dash, a feedback and a negative mark. The second has two right
  // choices and is left out, so the counts are those of the first: one each, and two negative
  // marks from -50 and -25, which make a choice wrong but are not refused as partial credit.
  Result r = Read(Format::Gift,
                  "::T1:: Kept \xE2\x80\x93 one {=a ~%-50%b #no ~%-25%c}\n\n"
                  "::T2:: Left out \xE2\x80\x93 two {=a =b #no ~%-50%c}\n");
  ASSERT_EQ(r.items.size(), 2u);
  EXPECT_FALSE(r.items[1].ok);
  EXPECT_EQ(r.tally.plainChars, 1);
  EXPECT_EQ(r.tally.titles, 1);
  EXPECT_EQ(r.tally.feedback, 1);
  EXPECT_EQ(r.tally.negativeMarks, 2);
}

// ---- writers, read back ----

// A bank of the given questions, each given as lines, ten choice lines, answer, hint.
struct BankFixture : ::testing::Test {
  QuestionBank bank;
  // Each test gets storage of its own, and TearDown gives it back also when a check in the test
  // has failed.
  void SetUp() override { ASSERT_TRUE(ObtainBankStorage(bank)); }
  void TearDown() override { ReleaseBank(bank); }
  // Entries 2k and 2k + 1 are the two lines of choice k, so the third choice stands at 4 and 5.
  // Calls belong between StartFilling and FinishFilling, with at most five question lines.
  void Add(const Lines& lines, const std::array<std::string, 10>& choices, char answer, const std::string& hint = "") {
    BankQuestion q;
    for (std::size_t i = 0; i < lines.size(); ++i) q.lines[i] = lines[i];
    for (int k = 0; k < 5; ++k) {
      q.choices[k][0] = choices[2 * k];
      q.choices[k][1] = choices[2 * k + 1];
    }
    q.answer = answer;
    q.hint = hint;
    ASSERT_TRUE(AddQuestion(bank, q));
  }
  // Gives out the questions in the order BankOrder lists their slots. Each must be one that can be
  // exported, else the check in the loop fails. Only the XML form needs a start and an end around
  // its questions.
  std::string Write(Format f) {
    DocBytes out;
    int slots[kMaxQuestions];
    int n = BankOrder(bank, slots);
    if (f == Format::MoodleXml) StartMoodleXml(out, "");
    for (int i = 0; i < n; ++i) {
      ExportQuestion e;
      LeftOut why;
      EXPECT_TRUE(ExportFromBank(bank, slots[i], i + 1, e, why)) << why.reason;
      if (f == Format::Gift) WriteGift(e, out);
      if (f == Format::Aiken) WriteAiken(e, out);
      if (f == Format::MoodleXml) WriteMoodleXml(e, false, out);
    }
    if (f == Format::MoodleXml) EndMoodleXml(out);
    return std::string(out.view());
  }
};

// Lines are turned to UTF-8 a block at a time, PC characters through the
// glyph table: each length of line, with such characters anywhere in it,
// against the conversion a character at a time.
TEST_F(BankFixture, ExportGivesPcCharactersAsTheirGlyphsWhereverTheyAre) {
  // The expected text, made by AppendPcText. The result is copied to a string because the buffer
  // is gone when the lambda returns.
  auto utf8 = [](std::string_view pc) {
    Utf8Buf<1024> u;
    AppendPcText(u.ref(), pc);
    return std::string(u.view());
  };
  // The same line serves as question and as choice line, so its length ends at 75, the width of a
  // choice line.
  for (std::size_t n = 1; n <= 75; ++n) {
    StartFilling(bank);
    for (std::size_t at = 0; at < n; ++at) {
      std::string line(n, 'q');
      // Up to three PC characters go into one line: the moving one, a control code right after it
      // and a third five places on, so that they fall together in one block or on both sides of an
      // edge.
      line[at] = '\x82';
      if (at + 1 < n) line[at + 1] = '\x01';
      if (at + 5 < n) line[at + 5] = '\xDB';
      // One question is added for each place, so this ends a round early if the bank is full.
      if (bank.questionCount == kMaxQuestions) break;
      Add({line, line}, {line, line, "b", "", "", "", "", "", "", ""}, 'A', line.substr(0, 58));
    }
    FinishFilling(bank);
    int slots[kMaxQuestions];
    int count = BankOrder(bank, slots);
    for (int i = 0; i < count; ++i) {
      // The expected text is taken from the stored record rather than worked out from i, so the
      // check does not depend on the order in which the bank lists its questions.
      const QuestionRecord& r = bank.slots[slots[i]];
      std::string line(r.questionLines[0].view());
      ExportQuestion e;
      LeftOut why;
      ASSERT_TRUE(ExportFromBank(bank, slots[i], i + 1, e, why)) << why.reason;
      // The break between two question lines is kept only if both would have fitted on one line of
      // 78. At length 38 they need 38 + 1 + 38 = 77, so the break was meant and stays; at 39 they
      // need 79, so it counts as a wrap and becomes a blank.
      EXPECT_EQ(e.text.view(), utf8(line) + (n + 1 + n > 78 ? " " : "\n") + utf8(line)) << "length " << n << ", " << i;
      // The two lines of a choice are joined with a blank whatever their length.
      EXPECT_EQ(e.choices[0].view(), utf8(line) + " " + utf8(line)) << "length " << n << ", " << i;
      EXPECT_EQ(e.hint.view(), utf8(Trim(r.hint))) << "length " << n << ", " << i;
    }
  }
}

TEST_F(BankFixture, AbsentChoicesAreSkippedAndTheAnswerReLettered) {
  // The first question uses A, C and D. With B skipped the choices move up, and stored D is the
  // third one, index 2. In the second question choice A has text only on its second line and still
  // counts as present.
  StartFilling(bank);
  Add({"Q"}, {"first", "", "", "", "third", "", "fourth", "", "", ""}, 'D', "");
  Add({"Two-line"}, {"", "only second", "one", "two", "", "", "", "", "", ""}, 'B');
  FinishFilling(bank);
  int slots[kMaxQuestions];
  ASSERT_EQ(BankOrder(bank, slots), 2);
  ExportQuestion e;
  LeftOut why;
  ASSERT_TRUE(ExportFromBank(bank, slots[0], 1, e, why));
  ASSERT_EQ(e.choiceCount, 3);
  EXPECT_EQ(e.choices[1].view(), "third");
  EXPECT_EQ(e.right, 2);  // D stored, printed as C
  ASSERT_TRUE(ExportFromBank(bank, slots[1], 2, e, why));
  EXPECT_EQ(e.choices[0].view(), "only second");
  EXPECT_EQ(e.choices[1].view(), "one two");  // a two-line choice joined with one blank
  EXPECT_EQ(e.right, 1);
}

TEST_F(BankFixture, QuestionsThatCannotBeGivenOut) {
  StartFilling(bank);
  Add({"No answer"}, {"a", "", "b", "", "", "", "", "", "", ""}, ' ');
  Add({"Empty answer"}, {"a", "", "b", "", "", "", "", "", "", ""}, 'C');
  Add({"One choice"}, {"a", "", "", "", "", "", "", "", "", ""}, 'A');
  FinishFilling(bank);
  int slots[kMaxQuestions];
  ASSERT_EQ(BankOrder(bank, slots), 3);
  // Paired with the questions by index, so this relies on BankOrder listing them in the order they
  // were added. The second question has two good choices, and its answer C points at an empty one.
  const char* reasons[] = {"no right answer", "names an empty choice", "fewer than 2 choices"};
  for (int i = 0; i < 3; ++i) {
    ExportQuestion e;
    LeftOut why;
    EXPECT_FALSE(ExportFromBank(bank, slots[i], i + 1, e, why));
    EXPECT_NE(std::string(why.reason).find(reasons[i]), std::string::npos) << why.reason;
  }
}

TEST_F(BankFixture, SpecialCharactersSurviveEachWriterAndItsReader) {
  StartFilling(bank);
  // Each text holds something that is syntax in one of the formats: a comment start, braces,
  // "%50%", "=", "~", a format marker, entities. A writer that fails to escape one changes the
  // text or the number of questions read back.
  Add({"// looks {like} a = comment ~ # : \\ and", "[html] <b>&amp;</b> second line"},
      {"%50% off", "", "x \x82 \x9C \xE3", "", "=a", "", "~b", "", "[html]<b>b</b>", ""}, 'B', "a hint & <b>");
  // A blank line ends a GIFT question, so the empty second line survives only if the writer does
  // not put it out as a plain blank line. The first line must not be read as a category.
  Add({"$CATEGORY: not one", "", "third line"}, {"a", "", "b", "", "", "", "", "", "", ""}, 'A');
  FinishFilling(bank);
  for (Format f : {Format::Gift, Format::MoodleXml}) {
    Result r = Read(f, Write(f));
    ASSERT_TRUE(r.outcome.ok) << r.outcome.message;
    ASSERT_EQ(r.items.size(), 2u);
    const Item& a = r.items[0];
    ASSERT_TRUE(a.ok) << a.reason;
    EXPECT_EQ(a.lines, (Lines{"// looks {like} a = comment ~ # : \\ and", "[html] <b>&amp;</b> second line"}));
    EXPECT_EQ(a.choices, (Lines{"%50% off", "x \x82 \x9C \xE3", "=a", "~b", "[html]<b>b</b>"}));
    EXPECT_EQ(a.answer, 'B');
    // The hint comes back from XML only; the GIFT text gives none on reading.
    EXPECT_EQ(a.hint, f == Format::MoodleXml ? "a hint & <b>" : "");
    EXPECT_EQ(r.items[1].lines, (Lines{"$CATEGORY: not one", "", "third line"}));
  }
  Result aiken = Read(Format::Aiken, Write(Format::Aiken));
  ASSERT_EQ(aiken.items.size(), 2u);
  // An Aiken question is a single line, so the lines are joined with blanks, and the empty one
  // leaves no second blank behind.
  EXPECT_EQ(aiken.items[1].lines, Lines{"$CATEGORY: not one third line"});
  EXPECT_EQ(aiken.items[0].answer, 'B');
}

// The bank's wrapped lines go out joined where the wrap broke them; each
// question is named by its first words.
TEST_F(BankFixture, ExportJoinsWrappedLinesAndNamesByFirstWords) {
  const std::string first = std::string(60, 'a') + " ends here";  // 70 characters
  StartFilling(bank);
  // The first line has 70 characters and "continued" would need 70 + 1 + 9 = 80, more than 78, so
  // this break is taken for a wrap and joined. "short" would have fitted after "continued on", so
  // that break is kept, as is the empty line.
  Add({first, "continued on", "short", "", "then a list"}, {"a", "", "b", "", "", "", "", "", "", ""}, 'A');
  Add({"Which city is the capital of France, and why is it there?"}, {"a", "", "b", "", "", "", "", "", "", ""}, 'A');
  FinishFilling(bank);
  int slots[kMaxQuestions];
  ASSERT_EQ(BankOrder(bank, slots), 2);
  ExportQuestion e;
  LeftOut why;
  ASSERT_TRUE(ExportFromBank(bank, slots[0], 1, e, why));
  EXPECT_EQ(e.text.view(), first + " continued on\nshort\n\nthen a list");
  Utf8Buf<64> name;
  QuestionName(e, name.ref());
  // A first word longer than the 40 characters of a name is cut inside the word; there is no blank
  // to stop at.
  EXPECT_EQ(name.view(), std::string(60, 'a').substr(0, 40) + "...");
  ASSERT_TRUE(ExportFromBank(bank, slots[1], 2, e, why));
  name.clear();
  QuestionName(e, name.ref());
  // The words up to "and" are exactly 40 characters, and the dots come on top of that.
  EXPECT_EQ(name.view(), "Which city is the capital of France, and...");
  // Read back, the joined text wraps into the same lines.
  Result r = Read(Format::Gift, Write(Format::Gift));
  ASSERT_EQ(r.items.size(), 2u);
  // Wrapping undoes the joining: the words break at the same place again, so a bank exported and
  // read back keeps its lines.
  EXPECT_EQ(r.items[0].lines, (Lines{first, "continued on", "short", "", "then a list"}));
}

// The first category's last part is the report header, and back.
TEST(Formats, CategoryAsTheReportHeader) {
  // A single slash separates the parts of the path and a double one stands for a slash inside a
  // name, so the last part is "Week 3/4" and not "4". The reader passes the path on unsplit, and
  // LastCategoryPart undoes the doubling.
  Result r = Read(Format::Gift, "$CATEGORY: $course$/top/Week 3//4 \xE2\x80\x93 caf\xC3\xA9\n\nQ {=a ~b}\n");
  ASSERT_EQ(r.categoryNames, Lines{"$course$/top/Week 3//4 \xE2\x80\x93 caf\xC3\xA9"});
  Utf8Buf<256> last;
  LastCategoryPart(r.categoryNames[0], last.ref());
  EXPECT_EQ(last.view(), "Week 3/4 \xE2\x80\x93 caf\xC3\xA9");
  // The name has to become PC characters before it is centred: the dash turns into "-" and the
  // accented letter into its single PC byte.
  EXPECT_EQ(HeaderFromName(last.view()).view(), CentreHeader("Week 3/4 - caf\x82").view());
  // A header holds 40 characters, and a longer name is cut there.
  EXPECT_EQ(HeaderFromName(std::string(50, 'x')).view(), std::string(40, 'x'));
  std::string path;
  AppendCategoryPath(path, "Week 3/4");
  EXPECT_EQ(path, "$course$/Week 3//4");
  DocBytes xml;
  // The category is written by the start alone, so it is read back although no question follows.
  StartMoodleXml(xml, "Week 3/4");
  EndMoodleXml(xml);
  Result m = Read(Format::MoodleXml, std::string(xml.view()));
  ASSERT_TRUE(m.outcome.ok) << m.outcome.message;
  EXPECT_EQ(m.categoryNames, Lines{"$course$/Week 3//4"});
}

// ---- the package ----

std::uint32_t Get32(const std::string& s, std::size_t at) {
  // Numbers in a zip have their lowest byte first, so the loop starts at the fourth byte and
  // shifts each earlier one in below it.
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(s[at + static_cast<std::size_t>(i)]);
  return v;
}
std::uint32_t Get16(const std::string& s, std::size_t at) { return Get32(s + "\0\0", at) & 0xFFFF; }

// The CRC of the zip format, to check the entries' own.
std::uint32_t Crc32(std::string_view bytes) {
  // The inner call with no data gives the starting value that zlib wants for a new checksum.
  return static_cast<std::uint32_t>(
      crc32_z(crc32_z(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

TEST(Qti, PackageIsAZipOfAManifestAndAWellFormedAssessment) {
  // The well-known check value of this CRC, so that a mismatch further down can be laid to the
  // package and not to this helper.
  EXPECT_EQ(Crc32("123456789"), 0xCBF43926u);
  ExportQuestion q;
  q.number = 1;
  q.text.append("Which & why <now>?\nSecond line");
  q.choices[0].append("a");
  q.choices[1].append("b");
  q.choiceCount = 2;
  q.right = 1;
  DocBytes built;
  StartQti(built, "Week 3");
  WriteQti(q, false, built);
  q.number = 2;
  WriteQti(q, true, built);
  EndQti(built);
  std::string assessment(built.view()), zip;
  QtiPackage(assessment, zip);

  // The end record, then each entry through the central directory.
  ASSERT_GE(zip.size(), 22u);
  // The end record has 22 bytes when no comment follows it, so in this package it must start
  // exactly that far from the end.
  std::size_t end = zip.size() - 22;
  ASSERT_EQ(Get32(zip, end), 0x06054B50u);
  ASSERT_EQ(Get16(zip, end + 10), 2u);
  // The end record holds the number of entries at offset 10 and the start of the central directory
  // at 16.
  std::size_t cd = Get32(zip, end + 16);
  std::vector<std::string> names;
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(Get32(zip, cd), 0x02014B50u);
    std::uint32_t crc = Get32(zip, cd + 16), size = Get32(zip, cd + 20);
    std::size_t nameLen = Get16(zip, cd + 28), local = Get32(zip, cd + 42);
    std::string name = zip.substr(cd + 46, nameLen);
    ASSERT_EQ(Get32(zip, local), 0x04034B50u);
    // The local header is 30 bytes followed by the name and the extra field, each with its own
    // length. Both must be added to arrive at the entry's data.
    std::size_t data = local + 30 + Get16(zip, local + 26) + Get16(zip, local + 28);
    // The bytes are used as they stand, without unpacking, so the checks below also require the
    // entries to be stored uncompressed.
    std::string body = zip.substr(data, size);
    EXPECT_EQ(Crc32(body), crc) << name;
    // Each entry is well-formed XML.
    XmlReader x(body);
    int items = 0;
    XmlToken t;
    while ((t = x.next()).kind != XmlToken::Eof) {
      // Has to be a fatal check: on an error it leaves the test, while the loop itself ends only
      // at the end of the document.
      ASSERT_NE(t.kind, XmlToken::Error) << name << ": " << x.error;
      if (t.kind == XmlToken::Start && t.name == "item") ++items;
    }
    if (name == "assessment.xml") {
      EXPECT_EQ(body, assessment);
      EXPECT_EQ(items, 2);
    }
    names.push_back(name);
    // A directory entry is 46 fixed bytes and the name. This step holds only as long as the
    // entries carry no extra field and no comment.
    cd += 46 + nameLen;
  }
  EXPECT_EQ(names, (Lines{"imsmanifest.xml", "assessment.xml"}));
  EXPECT_NE(assessment.find("Which &amp; why &lt;now&gt;?\nSecond line"), std::string::npos);
  // The right choice is stored as an index, and 1 is written as the letter B.
  EXPECT_NE(assessment.find("<varequal respident=\"response1\">B</varequal>"), std::string::npos);
}

// An assessment as learning systems export it: items by their type, or by
// their shape when they name none.
std::string QtiItem(const std::string& type, const std::string& body) {
  // With no type the whole metadata block is left out, and the reader has to go by the shape of
  // the item.
  std::string meta = type.empty() ? "" :
      "<itemmetadata><qtimetadata><qtimetadatafield><fieldlabel>question_type</fieldlabel><fieldentry>" + type +
      "</fieldentry></qtimetadatafield></qtimetadata></itemmetadata>";
  return "<item ident=\"i\" title=\"Question\">" + meta + body + "</item>\n";
}

std::string QtiChoices(const std::string& text, const std::string& card, const std::string& right,
                       const std::string& score = "100") {
  // The text goes into the XML as given, so HTML must be passed with its brackets as entities. The
  // right answer is named by its label: "11" is the first choice, "22" the second. The whole item
  // stays on one line, which keeps the line numbers in the test easy to count.
  return "<presentation><material><mattext texttype=\"text/html\">" + text +
         "</mattext></material><response_lid ident=\"r1\" rcardinality=\"" + card +
         "\"><render_choice shuffle=\"Yes\">"
         "<response_label ident=\"11\"><material><mattext texttype=\"text/plain\">one</mattext></material></response_label>"
         "<response_label ident=\"22\"><material><mattext texttype=\"text/plain\">two</mattext></material></response_label>"
         "</render_choice></response_lid></presentation><resprocessing><outcomes><decvar maxvalue=\"100\" "
         "minvalue=\"0\" varname=\"SCORE\" vartype=\"Decimal\"/></outcomes><respcondition continue=\"No\"><conditionvar>"
         "<varequal respident=\"r1\">" + right + "</varequal></conditionvar><setvar action=\"Set\" varname=\"SCORE\">" +
         score + "</setvar></respcondition></resprocessing>";
}

TEST(Qti, ItemsReadByTypeAndShape) {
  std::string doc = "<?xml version=\"1.0\"?>\n<questestinterop><assessment ident=\"a\" title=\"Week 3/4\"><section ident=\"s\">\n" +
                    QtiItem("multiple_choice_question", QtiChoices("&lt;p&gt;Pick &lt;b&gt;two&lt;/b&gt;&lt;/p&gt;", "Single", "22")) +
                    QtiItem("true_false_question", QtiChoices("True?", "Single", "11")) +
                    QtiItem("", QtiChoices("By shape", "Single", "11")) +
                    QtiItem("essay_question", "<presentation><material><mattext>Write</mattext></material>"
                                              "<response_str ident=\"r\"/></presentation>") +
                    QtiItem("multiple_choice_question", QtiChoices("Many", "Multiple", "11")) +
                    QtiItem("multiple_choice_question", QtiChoices("Half", "Single", "11", "50")) +
                    "</section></assessment></questestinterop>\n";
  Result r;
  Collect c(r);
  // Called directly instead of through Read(), because the same function also takes the packages
  // below, and their bytes need not be text.
  ReadQti(doc, c, r.outcome);
  ASSERT_TRUE(r.outcome.ok) << r.outcome.line << ": " << r.outcome.message;
  ASSERT_EQ(r.items.size(), 6u);
  EXPECT_EQ(r.items[0].lines, Lines{"Pick two"});
  EXPECT_EQ(r.items[0].choices, (Lines{"one", "two"}));
  EXPECT_EQ(r.items[0].answer, 'B');
  EXPECT_EQ(r.items[0].line, 3);
  EXPECT_EQ(r.items[1].answer, 'A');
  EXPECT_TRUE(r.items[2].ok) << r.items[2].reason;
  EXPECT_NE(r.items[3].reason.find("an essay question"), std::string::npos) << r.items[3].reason;
  EXPECT_NE(r.items[4].reason.find("several choices may be picked"), std::string::npos) << r.items[4].reason;
  // Naming a choice is not enough to make it right: its score of 50 is below the maximum of 100.
  EXPECT_NE(r.items[5].reason.find("no choice is right"), std::string::npos) << r.items[5].reason;
  EXPECT_EQ(r.shuffles[0], 1);
  // The assessment's title serves as the category, with its slash doubled to keep it one part of
  // the path.
  EXPECT_EQ(r.categoryNames, Lines{"$course$/Week 3//4"});
  // Every item has a title, but only the three converted ones are counted.
  EXPECT_EQ(r.tally.titles, 3);

  // The same document in a package, named by its manifest.
  std::string zip;
  {
    ZipWriter z(zip);
    // The manifest is what leads the reader to the document: the name in its href must match the
    // entry added next.
    ASSERT_TRUE(z.add("imsmanifest.xml", "<manifest><resources><resource identifier=\"r\" type=\"imsqti_xmlv1p2\">"
                                         "<file href=\"g1/g1.xml\"/></resource></resources></manifest>"));
    ASSERT_TRUE(z.add("g1/g1.xml", doc));
    ASSERT_TRUE(z.finish());
  }
  Result p;
  Collect pc(p);
  ReadQti(zip, pc, p.outcome);
  ASSERT_TRUE(p.outcome.ok) << p.outcome.message;
  ASSERT_EQ(p.items.size(), 6u);
  EXPECT_EQ(p.items[0].line, 0);  // a package's documents are no lines of the input
  EXPECT_EQ(p.items[0].choices, (Lines{"one", "two"}));
}

// A package past its limits, damaged or no zip is refused with the reason.
TEST(Qti, PackagesPastTheirLimitsAreRefused) {
  std::string zip;
  {
    // Two entries of 1000 and 2 bytes; the limits below are set just under or over these sizes.
    ZipWriter z(zip);
    ASSERT_TRUE(z.add("a.xml", std::string(1000, 'a')));
    ASSERT_TRUE(z.add("b.xml", "bb"));
    ASSERT_TRUE(z.finish());
  }
  std::string out;
  const char* why = nullptr;
  EXPECT_TRUE(ZipReader(zip).read("a.xml", out, why));
  EXPECT_EQ(out, std::string(1000, 'a'));
  EXPECT_FALSE(ZipReader(zip).read("../a.xml", out, why));
  // One entry allowed and two present: this is refused on opening, before anything is read.
  EXPECT_NE(ZipReader(zip, ZipLimits{1}).error(), nullptr);
  EXPECT_FALSE(ZipReader(zip, ZipLimits{10, 999}).read("a.xml", out, why));
  EXPECT_NE(std::string(why).find("larger"), std::string::npos) << why;
  // The third limit is for all entries read together. 1000 bytes pass under 1001, and the 2 of the
  // second entry then make 1002. Both reads must go through the same reader, since it keeps the
  // sum.
  ZipReader twice(zip, ZipLimits{10, 1000, 1001});
  EXPECT_TRUE(twice.read("a.xml", out, why));
  EXPECT_FALSE(twice.read("b.xml", out, why));  // the entries together
  EXPECT_FALSE(ZipReader(zip, ZipLimits{10, 1000, 5000, 0}).read("a.xml", out, why));
  EXPECT_NE(std::string(why).find("ratio"), std::string::npos) << why;
  std::string damaged = zip;
  // Changes one byte of the stored data. The search for a run of 100 letters cannot stop at the
  // entry's name, so the headers stay whole and only the content no longer matches its checksum.
  damaged[damaged.find(std::string(100, 'a'))] = 'b';
  EXPECT_FALSE(ZipReader(damaged).read("a.xml", out, why));
  EXPECT_NE(std::string(why).find("damaged"), std::string::npos) << why;
  // The first has the start of a zip and nothing usable after it; the second is a real package
  // that has lost its end, where the directory is.
  for (std::string bad : {std::string("PK\x03\x04 not really"), zip.substr(0, zip.size() / 2)}) {
    Result r;
    Collect c(r);
    ReadQti(bad, c, r.outcome);
    EXPECT_FALSE(r.outcome.ok);
    EXPECT_EQ(r.outcome.line, 0);
    EXPECT_NE(r.outcome.message[0], 0);
  }
  Result none;
  Collect nc(none);
  // This zip is sound but has no manifest, and the message has to name the file that was not
  // found.
  ReadQti(zip, nc, none.outcome);
  EXPECT_NE(std::string(none.outcome.message).find("imsmanifest.xml"), std::string::npos) << none.outcome.message;
}

// The scans look at sixteen bytes at a time and the rest as the text's last
// sixteen: every length, start and place of the byte looked for, against a
// plain search.
TEST(Formats, ScansFindTheFirstByteFromAnyStart) {
  for (std::size_t n = 0; n <= 40; ++n)
    for (std::size_t hit = 0; hit <= n; ++hit) {
      std::string s(n, 'x');
      // When hit equals n there is no stop at all and the search must give the length.
      if (hit < n) s[hit] = '{';
      if (hit + 3 < n) s[hit + 3] = '}';  // a second stop after the first
      // Runs to one past the end on purpose: a start beyond the text must give n, not the start.
      for (std::size_t from = 0; from <= n + 1; ++from) {
        std::size_t want = from;
        while (want < n && s[want] != '{' && s[want] != '}' && s[want] != '\\') ++want;
        EXPECT_EQ(FindAnyOf(s, from, '{', '}', '\\'), std::min(want, n))
            << "length " << n << ", stop at " << hit << ", from " << from;
      }
    }
  // The bytes lie at 0-19 (a), 20 (0x80), 21-40 (b), 41 (zero), 42 (c), 43 (tab), 44-46 (def) and
  // 47 (line end). The runs expected below show that each of the four others ends a run.
  std::string mixed = std::string(20, 'a') + "\x80" + std::string(20, 'b') + '\0' + "c\tdef\n";
  std::string_view v = mixed;
  EXPECT_EQ(AsciiRun(v, 0), 20u);
  EXPECT_EQ(AsciiRun(v, 21), 20u);
  EXPECT_EQ(AsciiRun(v, 42), 1u);
  EXPECT_EQ(AsciiRun(v, 44), 3u);
}

// A backslash before each of eight bytes whose high halves differ, as GIFT
// escapes them.
struct EightEscapes {
  static constexpr std::string_view kBytes = "~=#{}:\\\n";
  // Returns the place after the last byte written, from which the copies work out how much an
  // escape took.
  static char* escape(char* p, char c) {
    p[0] = '\\';
    p[1] = c;
    return p + 2;
  }
};

// The copies store whole blocks and finish with overlapping short ones:
// every length and place of the bytes escaped, one or several, through each
// width the processor has, against a copy a byte at a time.
template <class C>
void CheckCopies(const std::string& special) {
  for (std::size_t n = 0; n <= 80; ++n)
    for (std::size_t hit = 0; hit <= n; ++hit)
      for (const std::string& at : {std::string("a"), special.substr(0, 1), special}) {
        std::string s;
        // Two of every twelve bytes are above 127, and these must pass through unchanged. Only
        // bytes are compared, so it does not matter if the text ends between the two.
        for (std::size_t i = 0; i < n; ++i) s += "abcdefghij\xC3\xA9"[i % 12];
        for (std::size_t k = 0; k < at.size() && hit + 2 * k < n; ++k) s[hit + 2 * k] = at[k];
        std::string want;
        for (char c : s) {
          // An escaped byte adds as many characters as put() wrote, any other adds itself with
          // length 1.
          char b[8];
          want.append(b, C::has(c) ? static_cast<std::size_t>(C::put(b, c) - b) : (b[0] = c, 1));
        }
        DocBytes narrow;
        // Six bytes for each one is the worst case, as when a quotation mark becomes "&quot;".
        char* p = narrow.room(6 * n);
#ifdef __SSE2__
        narrow.took(copy_detail::CopyNarrow<C>(p, s.data(), s.data() + n));
#else
        narrow.took(CopyText<C>(p, s));
#endif
        EXPECT_EQ(narrow.view(), want) << "length " << n << ", from " << hit;
#ifdef QZ_WIDE_TEXT
        // The wide copy may be compiled in on a processor that cannot run it; the narrow check
        // above has been made by then.
        if (!WideTextAvailable()) continue;
        DocBytes wide;
        p = wide.room(6 * n);
        wide.took(copy_detail::CopyWide<C>(p, s.data(), s.data() + n));
        EXPECT_EQ(wide.view(), want) << "length " << n << ", from " << hit << " (wide)";
#endif
      }
}

TEST(Formats, CopiesEscapeEveryByteWhereverItIs) {
  CheckCopies<Escaping<XmlEscapes>>("&<>\"");
  CheckCopies<Escaping<EightEscapes>>("~=#{}:\\\n");
}

TEST(Formats, NamesAndExtensions) {
  // Capitals do not matter, and ".txt" stands for Aiken. A name that is nothing but ".gift" has no
  // extension, and a dot in a directory's name does not give the file one.
  struct Case {
    const char* path;
    Format f;
  } cases[] = {{"a/WEEK3.QZL", Format::Qzl}, {"week3.qzl", Format::Qzl},   {"x.GIFT", Format::Gift},
               {"x.Txt", Format::Aiken},      {"x.XML", Format::MoodleXml}, {"x.zip", Format::Qti},
               {"x.doc", Format::Unknown},    {".gift", Format::Unknown},   {"dir.gift/name", Format::Unknown}};
  for (const Case& c : cases) EXPECT_EQ(FormatFromExtension(c.path), c.f) << c.path;
  EXPECT_EQ(FormatFromName("MoodleXML"), Format::MoodleXml);
  EXPECT_EQ(FormatFromName("html"), Format::Unknown);
}

}  // namespace
}  // namespace qz
