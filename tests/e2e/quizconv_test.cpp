// The quizconv program: round trips of the sample files through every format,
// exit statuses and messages, bad input, and output that is written whole or
// not at all.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "bank/bank.h"
#include "bank/qfile.h"
#include "platform/dosfs.h"
#include "tests/support/fixture.h"
#include "tests/support/pty.h"
#include "tests/support/run.h"

namespace qz::test {
namespace {

namespace fs = std::filesystem;

const std::string kConv = QZ_BUILD_DIR "/quizconv";

// A question of a bank, as text to compare.
struct Question {
  // Each entry of choices is the choice's two lines joined by a bar, so "Paris" with an empty
  // second line is held as "Paris|".
  std::vector<std::string> lines, choices;
  // Counted over the choices that are present; a blank means that the recorded answer matched none
  // of them.
  char answer;
  std::string hint;
  // Memberwise, so a field added to this struct takes part in the round-trip comparison without
  // further work.
  bool operator==(const Question&) const = default;
};
// GoogleTest finds this by its name and argument type and uses it when a comparison of two
// questions fails.
void PrintTo(const Question& q, std::ostream* os) {
  for (const auto& l : q.lines) *os << l << " / ";
  for (const auto& c : q.choices) *os << "[" << c << "] ";
  *os << q.answer << " hint " << q.hint;
}

// Joins the lines and takes them apart at white space, so two texts that differ in line breaks or
// runs of spaces compare equal: {"a  b", "c"} and {"a", "b c"} both give "a b c".
std::string Words(const std::vector<std::string>& lines) {
  std::string all, out;
  for (const auto& l : lines) all += l + " ";
  std::istringstream in(all);
  for (std::string w; in >> w;) out += (out.empty() ? "" : " ") + w;
  return out;
}

class QuizconvE2E : public ::testing::Test {
 protected:
  TempDir dir;
  QuestionBank bank;

  void SetUp() override { ASSERT_TRUE(ObtainBankStorage(bank)); }
  void TearDown() override { ReleaseBank(bank); }

  // File names in args are relative to the test's folder. With the default input a run that reads
  // standard input meets its end at once instead of waiting.
  RunResult Conv(const std::vector<std::string>& args, const std::string& input = "/dev/null") {
    std::vector<std::string> argv{kConv};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(argv, dir.path(), {}, input);
  }

  // The questions of a question file, present choices only, the answer
  // re-lettered over absent ones.
  std::vector<Question> Load(const std::string& p) {
    QuestionFileResult r = ReadQuestionFile(bank, p);
    // EXPECT and a return by hand, because the ASSERT macros need a function that returns void. A
    // file that fails to load gives an empty vector, which the callers' size checks then catch.
    EXPECT_TRUE(r.ok()) << p;
    std::vector<Question> out;
    if (!r.ok()) return out;
    FirstQuestion(bank);
    for (int n = 0; n < bank.questionCount; ++n) {
      if (n) NextQuestion(bank);
      // Has to follow each step to another question, since the loop below reads the choices from
      // the bank's shared choiceLines and not from the question record.
      LoadChoiceLines(bank);
      const QuestionRecord& q = bank.current();
      Question x{{}, {}, ' ', std::string(q.hint.view())};
      for (const auto& l : q.questionLines) x.lines.emplace_back(l.view());
      while (!x.lines.empty() && x.lines.back().empty()) x.lines.pop_back();
      // The letter advances past present choices only. With slots A, C and D filled and the answer
      // C, slot B is skipped and the letter stands at B when slot C is reached, so the answer
      // becomes B. This lets a file with gaps compare equal to one whose choices were closed up.
      char letter = 'A';
      for (int k = 0; k < 5; ++k) {
        // Choice k has its two lines at 2k and 2k+1; a lone bar means that both are empty and the
        // choice is absent.
        std::string c = std::string(bank.choiceLines[2 * k].view()) + "|" + std::string(bank.choiceLines[2 * k + 1].view());
        if (c == "|") continue;
        if (q.answer[0] == 'A' + k) x.answer = letter;
        x.choices.push_back(c);
        ++letter;
      }
      out.push_back(x);
    }
    return out;
  }
};

// What a format may lawfully change is compared loosely first and then copied from the returned
// question into the original's copy, so that the final whole comparison judges the rest strictly.
TEST_F(QuizconvE2E, EverySampleRoundTripsThroughEachFormat) {
  int samples = 0;
  for (const auto& e : fs::directory_iterator(QZ_SOURCE_DIR "/examples")) {
    if (e.path().extension() != ".QZL") continue;
    ++samples;
    // copy_file throws if the target exists, so IN.QZL has to be removed at the end of each round.
    fs::copy_file(e.path(), dir.file("IN.QZL"));
    std::vector<Question> original = Load(dir.file("IN.QZL"));
    ASSERT_FALSE(original.empty());
    // A copy, because loading BACK.QZL below overwrites the bank's options.
    const std::string header(bank.options.reportHeader.view());
    for (std::string ext : {"gift", "txt", "xml", "zip"}) {
      RunResult out = Conv({"IN.QZL", "mid." + ext});
      EXPECT_TRUE(ExitedWith(out.status, 0)) << ext << ": " << out.err;
      RunResult back = Conv({"mid." + ext, "BACK.QZL"});
      EXPECT_TRUE(ExitedWith(back.status, 0)) << ext << ": " << back.err;
      std::vector<Question> again = Load(dir.file("BACK.QZL"));
      // Fatal, since the loop below indexes both vectors by the size of the original.
      ASSERT_EQ(again.size(), original.size()) << e.path() << " via " << ext;
      // The header goes out as the category or the assessment's title; Aiken has no place for it.
      if (ext != "txt") {
        EXPECT_EQ(std::string(bank.options.reportHeader.view()), header) << ext;
      }
      for (std::size_t i = 0; i < original.size(); ++i) {
        // Copies, because the adjustments below must not reach the original, which is compared
        // again for the next format.
        Question a = original[i], b = again[i];
        // Cleared on the original's side alone: a hint that turned up after a trip through these
        // formats would still fail the comparison.
        if (ext != "xml") a.hint = "";  // GIFT and Aiken carry no hints
        if (ext == "txt") {  // Aiken holds a question on one line
          EXPECT_EQ(Words(a.lines), Words(b.lines));
          a.lines = b.lines;
        }
        // A two-line choice goes out as one text and comes back wrapped anew.
        ASSERT_EQ(a.choices.size(), b.choices.size());
        for (std::size_t k = 0; k < a.choices.size(); ++k) {
          auto split = [](const std::string& c) {
            std::size_t bar = c.find('|');
            return std::vector<std::string>{c.substr(0, bar), c.substr(bar + 1)};
          };
          EXPECT_EQ(Words(split(a.choices[k])), Words(split(b.choices[k])));
          // The words are known to agree by now; taking over the new wrapping leaves the number of
          // choices, their order and the answer letter to the comparison below.
          a.choices[k] = b.choices[k];
        }
        EXPECT_EQ(a, b) << e.path() << " via " << ext << ", question " << i + 1;
      }
      if (ext != "xml") {
        EXPECT_NE(out.err.find("hints are not carried by"), std::string::npos) << out.err;
      }
      // Otherwise a later conversion that wrote nothing could be judged by this round's file.
      fs::remove(dir.file("BACK.QZL"));
    }
    // The signature that opens a ZIP archive's first entry. The mid files are not removed between
    // formats, so the archive is still there.
    EXPECT_EQ(dir.read("mid.zip").substr(0, 4), std::string("PK\x03\x04", 4));
    fs::remove(dir.file("IN.QZL"));
  }
  // Without this a folder with no samples would pass, as the loop would check nothing.
  EXPECT_GE(samples, 3);
}

// The steps build on one another: good.GIFT and GOOD.qzl are used again further down, and the
// count of files depends on what was written before it.
TEST_F(QuizconvE2E, StatusMessagesAndSummary) {
  dir.write("week3.gift",
            "// week 3\n"
            "::T1:: Good one {=a ~b}\n"
            "\n"
            "Too many {=1 ~2 ~3 ~4 ~5 ~6 ~7}\n"
            "\n"
            "Also good {~x =y}\n");
  RunResult r = Conv({"week3.gift", "WEEK3.QZL"});
  // 2 stands for a partial result: something was written, but at least one question was left out.
  // 0 is a full conversion, 1 means nothing was written.
  EXPECT_TRUE(ExitedWith(r.status, 2));
  EXPECT_NE(r.err.find("week3.gift:4: question 2 left out: 7 choices; the question file holds at most 5\n"),
            std::string::npos)
      << r.err;
  // The first and third questions are converted, the one with seven choices is not, and the title
  // dropped is T1.
  EXPECT_NE(r.err.find("week3.gift: 3 questions read, 2 converted, 1 left out; dropped (no place in the question file): 1 title"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(Load(dir.file("WEEK3.QZL")).size(), 2u);

  dir.write("good.GIFT", "Good one {=a ~b}\n");
  // The unusual case of both extensions is deliberate input: formats are recognised whatever the
  // case.
  r = Conv({"good.GIFT", "GOOD.qzl"});
  EXPECT_TRUE(ExitedWith(r.status, 0)) << r.err;
  EXPECT_TRUE(r.out.empty());

  // --check reports the same and writes nothing.
  r = Conv({"--check", "week3.gift"});
  EXPECT_TRUE(ExitedWith(r.status, 2));
  EXPECT_NE(r.err.find("checked only, nothing written"), std::string::npos);
  // The four are week3.gift, WEEK3.QZL, good.GIFT and GOOD.qzl; a fifth would be something the
  // check wrote.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 4);

  // Standard input and output, with their formats named.
  r = Conv({"--from", "gift", "-", "--to=moodlexml", "-"}, dir.file("good.GIFT"));
  EXPECT_TRUE(ExitedWith(r.status, 0)) << r.err;
  EXPECT_NE(r.out.find("<text>Good one</text>"), std::string::npos);
  r = Conv({"--to", "qzl", "good.GIFT", "-"});
  EXPECT_TRUE(ExitedWith(r.status, 0)) << r.err;
  // The same conversion has to give the same bytes on standard output as in the file written
  // earlier.
  EXPECT_EQ(r.out, dir.read("GOOD.qzl"));
  r = Conv({"--from", "qzl", "-", "--to", "aiken", "-"}, dir.file("GOOD.qzl"));
  EXPECT_EQ(r.out, "Good one\nA) a\nB) b\nANSWER: A\n\n");

  // A bank whose only question Aiken cannot hold: an existing output stays.
  dir.write("a.gift", "A) looks like a choice {=a ~b}\n");
  dir.write("old.txt", "kept");
  r = Conv({"a.gift", "old.txt"});
  // No question was converted at all, so this is 1 and not the 2 of a partial result.
  EXPECT_TRUE(ExitedWith(r.status, 1)) << r.err;
  EXPECT_NE(r.err.find("question 1 left out: its text would read as a choice"), std::string::npos) << r.err;
  EXPECT_EQ(dir.read("old.txt"), "kept");
  fs::remove(dir.file("a.gift"));
  fs::remove(dir.file("old.txt"));

  // Wrong command lines write nothing and end with 1.
  for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
           {}, {"good.GIFT"}, {"--to", "pdf", "good.GIFT", "x"}, {"--bogus", "a", "b"}, {"a", "b", "c"}}) {
    r = Conv(args);
    EXPECT_TRUE(ExitedWith(r.status, 1)) << r.err;
    EXPECT_FALSE(r.err.empty());
  }
  // What is wrong with standard output is said of standard output.
  for (std::vector<std::string> args :
       std::vector<std::vector<std::string>>{{"good.GIFT", "-"}, {"--split", "--to=gift", "good.GIFT", "-"}}) {
    r = Conv(args);
    EXPECT_TRUE(ExitedWith(r.status, 1)) << r.err;
    // rfind from position 0 can match at the start only, so this tests a prefix.
    EXPECT_EQ(r.err.rfind("standard output: ", 0), 0u) << r.err;
  }
  EXPECT_TRUE(ExitedWith(Conv({"--version"}).status, 0));
}

TEST_F(QuizconvE2E, FormatsFromExtensionsAndATextFileThatIsNoAiken) {
  dir.write("notes.txt", "Dear colleagues,\nthe test is on Monday.\n");
  RunResult r = Conv({"notes.txt", "N.QZL"});
  EXPECT_TRUE(ExitedWith(r.status, 1));
  EXPECT_NE(r.err.find("notes.txt: does not have Aiken's shape"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("--from"), std::string::npos);
  // notes.doc does not exist, yet the message must speak of --from: the format is settled before
  // the input is opened.
  r = Conv({"notes.doc", "N.QZL"});
  EXPECT_TRUE(ExitedWith(r.status, 1));
  EXPECT_NE(r.err.find("--from"), std::string::npos) << r.err;
  dir.write("a.TXT", "Q?\nA) a\nB) b\nANSWER: B\n");
  r = Conv({"a.TXT", "out.XML"});
  EXPECT_TRUE(ExitedWith(r.status, 0)) << r.err;
  EXPECT_NE(dir.read("out.XML").find("<answer fraction=\"100\" format=\"plain_text\"><text>b</text>"),
            std::string::npos);
  // Both refused runs above were aimed at this name.
  EXPECT_FALSE(fs::exists(dir.file("N.QZL")));
}

// A broken question is left out and the rest kept; a text file is read as
// its lines show, and the summary says which.
TEST_F(QuizconvE2E, BrokenQuestionsAreLeftOutAndTextFilesReadAsTheirLinesShow) {
  // Each text in said must appear in the messages. In gap.gift the blank line ends the question
  // with the open brace, so the next one is still read: two read, one converted, status 2.
  struct Case {
    std::string name, text;
    int status;
    std::vector<std::string> said;
    std::size_t questions;
  } cases[] = {
      {"gap.gift", "Who? {=a ~b\n\nNext {=c ~d}\n", 2,
       {"gap.gift:1: question 1 left out: no closing brace", "2 questions read, 1 converted, 1 left out"}, 1},
      {"broken.txt", "Q?\nA) a\nB) b\nANSWER: Z\n\nR?\nA) c\nB) d\nANSWER: B\n", 2,
       {"broken.txt:4: question 1 left out: the ANSWER letter names no choice", "read as Aiken"}, 1},
      {"export.gift.txt", "::T:: Q {=a ~b}\n", 0, {"1 question read, 1 converted"}, 1},
      {"plain.txt", "Q {=a ~b}\n\nR {~c =d}\n", 0, {"read as GIFT"}, 2},
  };
  // Each case overwrites OUT.QZL; the two questions of plain.txt, the last case, are what the part
  // after the loop loads.
  for (const Case& c : cases) {
    dir.write(c.name, c.text);
    RunResult r = Conv({c.name, "OUT.QZL"});
    EXPECT_TRUE(ExitedWith(r.status, c.status)) << c.name << ": " << r.err;
    for (const std::string& s : c.said) EXPECT_NE(r.err.find(s), std::string::npos) << c.name << ": " << r.err;
    EXPECT_EQ(Load(dir.file("OUT.QZL")).size(), c.questions) << c.name;
  }
  EXPECT_TRUE(ExitedWith(Conv({"export.gift.txt", "back.gift.txt"}).status, 0));
  EXPECT_NE(dir.read("back.gift.txt").find("=a\n~b\n"), std::string::npos) << dir.read("back.gift.txt");

  // What the taker is told and the header are named where the target drops them.
  Load(dir.file("OUT.QZL"));
  // Switched off in the loaded bank and encoded from there, so that the next runs have settings to
  // drop.
  bank.options.informRightWrong = bank.options.informCorrectAnswer = false;
  std::string bytes;
  EncodeQuestionFile(bank, bytes);
  dir.write("TOLD.QZL", bytes);
  RunResult r = Conv({"TOLD.QZL", "told.txt"});
  EXPECT_NE(r.err.find("not carried by Aiken: taker not told right or wrong, right answer not shown, report header"),
            std::string::npos)
      << r.err;
  r = Conv({"TOLD.QZL", "told.gift"});
  // GIFT has a place for the header, its category line, so the header must not be listed as
  // dropped.
  EXPECT_EQ(r.err.find("report header"), std::string::npos) << r.err;
  EXPECT_NE(dir.read("told.gift").find("$CATEGORY: $course$/Quizlantern Test\n"), std::string::npos);
}

TEST_F(QuizconvE2E, BadInputWritesNothingAndKeepsAnExistingOutput) {
  std::string good = "Q {=a ~b}\n\n";
  dir.write("truncated.gift", "R {=a ~");
  dir.write("braces.gift", "// one question, broken\nR =a ~b}\n");
  // The literal is split after \x7F because a hex escape takes in every hex digit that follows,
  // and the E would become part of it.
  const char junk[] = "\x7F" "ELF\x02\x01\x01\0\0\0\xFF\xFE";
  // The explicit length keeps the zero bytes inside and leaves out the terminator; a plain
  // conversion would stop at the first zero.
  dir.write("junk.gift", std::string(junk, sizeof junk - 1));
  dir.write("empty.gift", "");
  dir.write("comments.gift", "// nothing but this\n");
  dir.write("truncated.xml", "<?xml version=\"1.0\"?>\n<quiz>\n<question type=\"multichoice\">\n<name><te");
  dir.write("nothing.txt", "Q?\nA) a\nANSWER: C\n");
  dir.write("huge.gift", "");
  // One byte over the limit: 16 << 20 is 16777216, and the file is 16777217 bytes long.
  fs::resize_file(dir.file("huge.gift"), (16u << 20) + 1);
  fs::create_directory(dir.file("folder.gift"));
  fs::create_directory(dir.file("folder.QZL"));
  fs::copy_file(dir.file("huge.gift"), dir.file("huge.QZL"));
  // Nothing ever writes to this pipe, so an ordinary blocking open for reading would wait for
  // good.
  ASSERT_EQ(mkfifo(dir.file("pipe.gift").c_str(), 0600), 0);
  const std::string before = "the teacher's old bank";
  // The input whose name holds control bytes is expected back with them spelled out as \x1B and
  // the like, so that the message does not act on the terminal.
  struct Case {
    std::string input, message;
  } cases[] = {
      {"truncated.gift", "truncated.gift:1: question 1 left out: no closing brace"},
      {"braces.gift", "braces.gift:2: question 1 left out: \"}\" with no \"{\" before it"},
      {"junk.gift", "junk.gift:1: not UTF-8 text"},
      {"empty.gift", "empty.gift: no questions in it"},
      {"comments.gift", "comments.gift: no questions in it"},
      {"truncated.xml", "truncated.xml:4: a tag that is not closed"},
      {"nothing.txt", "nothing.txt:3: question 1 left out"},
      {"huge.gift", "huge.gift: larger than 16 MiB"},
      {"folder.gift", "folder.gift: is a folder"},
      {"pipe.gift", "pipe.gift: is not a regular file"},
      {"missing.gift", "missing.gift: cannot be opened: no such file"},
      {"missing.QZL", "missing.QZL: cannot be opened: no such file"},
      {"\x1b]0;t\x07\x9B.gift", "\\x1B]0;t\\x07\\x9B.gift: cannot be opened: no such file"},
      {"folder.QZL", "folder.QZL: is a folder"},
      {"huge.QZL", "huge.QZL: larger than 16 MiB"},
  };
  for (const Case& c : cases) {
    dir.write("OUT.QZL", before);
    RunResult r = Conv({c.input, "OUT.QZL"});
    EXPECT_TRUE(ExitedWith(r.status, 1)) << c.input << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("nothing written"), std::string::npos) << r.err;
    EXPECT_EQ(dir.read("OUT.QZL"), before) << c.input;
    fs::remove(dir.file("OUT.QZL"));
    // The same input again with no output in place: a failed run must not create one either.
    r = Conv({c.input, "NEW.QZL"});
    EXPECT_FALSE(fs::exists(dir.file("NEW.QZL"))) << c.input;
  }
  // An output that is no regular file is not replaced by one, nor is the input itself.
  dir.write("good.gift", good);
  ASSERT_EQ(mkfifo(dir.file("OUT.fifo").c_str(), 0600), 0);
  fs::create_symlink("good.gift", dir.file("link.gift"));
  // The last three are the input under its own name, through a symbolic link and by another path,
  // so comparing names would not be enough. The format is given by --to because OUT.fifo has no
  // extension that names one.
  for (std::string out : {"OUT.fifo", "folder.gift", "good.gift", "link.gift", "./good.gift"}) {
    RunResult r = Conv({"--to", "gift", "good.gift", out});
    EXPECT_TRUE(ExitedWith(r.status, 1)) << r.err;
    EXPECT_NE(r.err.find(out + ": is"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("nothing written"), std::string::npos) << r.err;
  }
  EXPECT_TRUE(fs::is_fifo(dir.file("OUT.fifo")));
  EXPECT_TRUE(fs::is_directory(dir.file("folder.gift")));
  EXPECT_EQ(dir.read("good.gift"), good);
  EXPECT_TRUE(fs::is_symlink(dir.file("link.gift")));
  fs::remove(dir.file("link.gift"));
  // Nothing left behind but the inputs (no temporary files).
  for (const auto& e : fs::directory_iterator(dir.path()))
    EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
}

TEST_F(QuizconvE2E, MoreThanAHundredQuestionsAreRefusedUnlessSplit) {
  std::string gift;
  for (int i = 1; i <= 150; ++i) gift += "Question " + std::to_string(i) + " {=right ~wrong}\n\n";
  dir.write("big.gift", gift);
  RunResult r = Conv({"big.gift", "BIG.QZL"});
  EXPECT_TRUE(ExitedWith(r.status, 1));
  EXPECT_NE(r.err.find("150 questions; the question file holds at most 100"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir.file("BIG.QZL")));

  // The part number goes before the extension, and BIG.QZL itself is not written.
  r = Conv({"--split", "big.gift", "BIG.QZL"});
  EXPECT_TRUE(ExitedWith(r.status, 0)) << r.err;
  EXPECT_NE(r.err.find("written: BIG-1.QZL, BIG-2.QZL"), std::string::npos) << r.err;
  std::vector<Question> one = Load(dir.file("BIG-1.QZL")), two = Load(dir.file("BIG-2.QZL"));
  ASSERT_EQ(one.size(), 100u);
  ASSERT_EQ(two.size(), 50u);
  // Index 99 is the hundredth question, the last that fits; the numbering goes on in the second
  // part without a gap or a repeat.
  EXPECT_EQ(one[99].lines[0], "Question 100");
  EXPECT_EQ(two[0].lines[0], "Question 101");
  EXPECT_FALSE(fs::exists(dir.file("BIG.QZL")));
}

// A part that cannot be written (here: beyond the file size limit, as on a
// full disk) leaves no part at all, and the parts of an earlier run as they were.
TEST_F(QuizconvE2E, ASplitThatFailsWritesNoPart) {
  std::string gift, longer;
  // Seven characters forty times, 280 in all. Given to questions 101 to 200 alone, it adds about
  // 28000 bytes to the second part, well over the 16384 allowed below, while the first part stays
  // short.
  for (int w = 0; w < 40; ++w) longer += " longer";
  for (int i = 1; i <= 200; ++i)
    gift += "Question " + std::to_string(i) + (i > 100 ? longer : "") + " {=right ~wrong}\n\n";
  dir.write("big.gift", gift);
  dir.write("BIG-1.QZL", "old part 1");
  // Two hundred questions make two parts, so this file is outside the run and has to survive it.
  // BIG-2.QZL is not made beforehand and must still be absent after the failure.
  dir.write("BIG-3.QZL", "old part 3");
  RunResult r;
  {
    // Confined to this block so that the limit is gone before the second run, which has to
    // succeed.
    FileSizeLimit full(16 << 10);
    r = Conv({"--split", "big.gift", "BIG.QZL"});
  }
  EXPECT_TRUE(ExitedWith(r.status, 1)) << r.err;
  EXPECT_NE(r.err.find("BIG-2.QZL: cannot be written"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("nothing written"), std::string::npos) << r.err;
  EXPECT_EQ(dir.read("BIG-1.QZL"), "old part 1");
  EXPECT_EQ(dir.read("BIG-3.QZL"), "old part 3");
  EXPECT_FALSE(fs::exists(dir.file("BIG-2.QZL")));
  for (const auto& e : fs::directory_iterator(dir.path()))
    EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
  // The same command without the limit: the failure came from the limit alone, and the old first
  // part is now replaced.
  r = Conv({"--split", "big.gift", "BIG.QZL"});
  EXPECT_TRUE(ExitedWith(r.status, 0)) << r.err;
  EXPECT_EQ(Load(dir.file("BIG-1.QZL")).size(), 100u);
  EXPECT_EQ(Load(dir.file("BIG-2.QZL")).size(), 100u);
}

// Choices shuffled in every question of a part: that part's option, whatever the others hold.
TEST_F(QuizconvE2E, EachPartOfASplitCarriesItsOwnChoiceOrder) {
  // Part 1 holds questions 1 to 100 and part 2 the rest. Question 50 therefore turns the option
  // off in part 1 only, question 120 in part 2 only, and 0 matches no question, as the count
  // starts at 1.
  struct Case {
    int unshuffled;  // the one question without shuffled choices, 0 none
    bool first, second;
  };
  for (Case c : {Case{0, true, true}, Case{50, false, true}, Case{120, true, false}}) {
    std::string xml = "<?xml version=\"1.0\"?>\n<quiz>\n";
    for (int i = 1; i <= 150; ++i)
      xml += "<question type=\"multichoice\"><questiontext><text>Question " + std::to_string(i) +
             "</text></questiontext><shuffleanswers>" + (i == c.unshuffled ? "0" : "1") +
             "</shuffleanswers><answer fraction=\"100\"><text>right</text></answer>"
             "<answer fraction=\"0\"><text>wrong</text></answer></question>\n";
    dir.write("big.xml", xml + "</quiz>\n");
    RunResult r = Conv({"--split", "big.xml", "BIG.QZL"});
    ASSERT_TRUE(ExitedWith(r.status, 0)) << r.err;
    EXPECT_EQ(Load(dir.file("BIG-1.QZL")).size(), 100u);
    // Read before the second part is loaded, which replaces the bank's options.
    EXPECT_EQ(bank.options.randomizeChoices, c.first) << "question " << c.unshuffled << " unshuffled, part 1";
    EXPECT_EQ(Load(dir.file("BIG-2.QZL")).size(), 50u);
    EXPECT_EQ(bank.options.randomizeChoices, c.second) << "question " << c.unshuffled << " unshuffled, part 2";
  }
}

}  // namespace
}  // namespace qz::test
