// The reports through the output channel on the scripted machine: the bytes
// a printer or a report file receives, the screen with its pauses, Esc, the
// printer's states and the errors of the report file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bank/config.h"
#include "platform/cp437.h"
#include "platform/dosfs.h"
#include "report/reports.h"
#include "testrun/testrun.h"
#include "tests/support/fixture.h"
#include "tests/support/samples.h"
#include "toolkit/draw.h"
#include "toolkit/keyboard.h"
#include "ui/colours.h"

namespace qz {
namespace {

using test::SampleQuestion;

const std::string kHeader = "20/12/2026                   Quizlantern Test                         PAGE ";

// Question n with choices A "Right n" and B "Wrong n", answer A, hint "Hint n".
SampleQuestion Plain(int n) {
  std::string s = std::to_string(n);
  SampleQuestion q;
  q.lines = {"Question text " + s};
  q.choices = {"Right " + s, "", "Wrong " + s};
  q.hint = "Hint " + s;
  return q;
}
std::vector<SampleQuestion> PlainBank(int count) {
  std::vector<SampleQuestion> v;
  for (int i = 1; i <= count; ++i) v.push_back(Plain(i));
  return v;
}

// Lines ended by CR LF, each form feed kept as a line "\f" of its own.
std::vector<std::string> Lines(std::string_view bytes) {
  std::vector<std::string> out;
  std::string cur;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\f') {
      out.push_back("\f");
    } else if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      out.push_back(cur);
      cur.clear();
      ++i;
    } else {
      cur += bytes[i];
    }
  }
  if (!cur.empty()) out.push_back(cur + "<unended>");
  return out;
}
// The lines of each page, split at the form feeds.
std::vector<std::vector<std::string>> Pages(std::string_view bytes) {
  std::vector<std::vector<std::string>> pages(1);
  for (const std::string& l : Lines(bytes)) {
    if (l == "\f") pages.emplace_back();
    else pages.back().push_back(l);
  }
  return pages;
}
std::string Join(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l == "\f" ? "\f" : l + "\r\n";
  return s;
}

class Report : public test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    test::ResetBankAndSetup();
    m.idleLimitMs = 5000;
  }
  // The one printer job the report made.
  std::string job() {
    EXPECT_EQ(m.jobCount(), 1u);
    return m.jobCount() ? std::string(m.job(m.jobCount() - 1)) : "";
  }
  void toFile(std::string_view name) {
    test::S().print.reportFile = name;
    SetDestination(test::S().print, Destination::File);
  }
  test::TempDir dir;
};

TEST_F(Report, QuestionsAndAnswersRenumberedToPrinterAndFileAlike) {
  SampleQuestion q1;
  q1.lines = {"What is 2 + 2?", "", "  (think)  ", " "};
  // B is absent and C holds only its second line: C prints as B, D as C.
  q1.choices = {"Three", "", "", "", "  ", "Four", "Five", "and a half", "", ""};
  q1.answer = 'C';
  SampleQuestion q2;
  q2.lines = {"Caf\x82 \x0C\x01"};  // PC characters, control codes included
  q2.choices = {"Yes", "", "No"};
  q2.answer = 'B';
  test::FillBank({q1, q2});

  const std::string expected = Join({
      kHeader + "01", " ",
      "Question 1", "", "What is 2 + 2?", "  (think)  ", "",
      "A. Three", "", "B. Four", "", "C. Five", "   and a half", "",
      "Answer: B", "", "",
      "Question 2", "", "Caf\xC3\xA9 \xE2\x99\x80\xE2\x98\xBA", "",
      "A. Yes", "", "B. No", "",
      "Answer: B", "", "",
      "\f"});
  PrintTest(test::S().bank, test::S().print, true);
  EXPECT_EQ(job(), expected);
  EXPECT_FALSE(m.jobAbandoned(0));

  toFile("out.txt");
  PrintTest(test::S().bank, test::S().print, true);
  EXPECT_EQ(dir.read("out.txt"), expected);

  // Without answers the same report leaves out the answer lines.
  m.clearJobs();
  SetDestination(test::S().print, Destination::Printer);
  PrintTest(test::S().bank, test::S().print, false);
  std::vector<std::string> lines = Lines(job());
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Answer: B"), 0);
  EXPECT_EQ(lines.size(), Lines(expected).size() - 4);
}

TEST_F(Report, EveryByteLeavesAsTheGlyphTheScreenShows) {
  // Any byte at any place of a line, also within the runs written eight at a time.
  for (int b : {0x00, 0x09, 0x1F, 0x20, 0x7E, 0x7F, 0x80, 0xB3, 0xFF}) {
    for (int at : {0, 5, 7, 8, 15}) {
      std::string hint(16, 'a');
      hint[static_cast<std::size_t>(at)] = static_cast<char>(b);
      std::vector<SampleQuestion> qs = PlainBank(1);
      qs[0].hint = hint;
      test::FillBank(qs);
      m.clearJobs();
      PrintHints(test::S().bank, test::S().print);
      std::string want = "   1. ";
      for (char c : hint) {
        const Utf8Glyph& g = Cp437Glyph(static_cast<std::uint8_t>(c));
        want.append(g.bytes, g.len);
      }
      std::vector<std::string> lines = Lines(job());
      ASSERT_GE(lines.size(), 6u);
      EXPECT_EQ(lines[5], want) << "byte " << b << " at " << at;
    }
  }
  EXPECT_EQ(std::string(Cp437Glyph(0x7F).bytes, Cp437Glyph(0x7F).len), "\xE2\x8C\x82");  // ⌂
}

TEST_F(Report, FullBankOfFullLinesInEveryByteArrivesWhole) {
  // 100 questions, every line at its full width, the bytes running through
  // all 256 values, mostly above 127: more than the channel holds at once.
  auto text = [](int seed, std::size_t width) {
    std::string s(width, ' ');
    for (std::size_t i = 0; i < width; ++i) {
      int k = seed * 37 + static_cast<int>(i);
      s[i] = static_cast<char>(i % 3 ? 0x80 + k % 128 : k % 256);
    }
    return s;
  };
  auto utf8 = [](std::string_view s) {
    std::string out;
    for (char c : s) out.append(Cp437Glyph(static_cast<std::uint8_t>(c)).bytes, Cp437Glyph(static_cast<std::uint8_t>(c)).len);
    return out;
  };
  std::vector<SampleQuestion> qs(100);
  std::vector<std::string> want;
  for (int n = 1; n <= 100; ++n) {
    SampleQuestion& q = qs[static_cast<std::size_t>(n - 1)];
    want.insert(want.end(), {"Question " + std::to_string(n), ""});
    for (int l = 0; l < 5; ++l) {
      q.lines.push_back(text(n * 16 + l, 78));
      want.push_back(utf8(q.lines.back()));
    }
    want.push_back("");
    for (int c = 0; c < 10; ++c) {
      q.choices[static_cast<std::size_t>(c)] = text(n * 16 + 5 + c, 75);
      // Every line of this seed's run holds a byte other than a blank.
      std::string lead = c % 2 ? "   " : std::string(1, static_cast<char>('A' + c / 2)) + ". ";
      want.push_back(lead + utf8(q.choices[static_cast<std::size_t>(c)]));
      if (c % 2) want.push_back("");
    }
    q.answer = 'E';
    want.insert(want.end(), {"Answer: E", "", ""});
  }
  test::FillBank(qs);
  test::S().setup.formLength = 120;
  ASSERT_TRUE(test::RunScript([] { PrintTest(test::S().bank, test::S().print, true); })) << dump();
  const std::string printed = job();
  toFile("full.txt");
  PrintTest(test::S().bank, test::S().print, true);
  const std::string filed = dir.read("full.txt");
  EXPECT_EQ(filed.size(), printed.size());
  EXPECT_TRUE(filed == printed) << "the file and the printer got different bytes";
  EXPECT_GT(filed.size(), sizeof test::S().print.buffer);
  // No control byte reaches a printer but the line ends and form feeds.
  EXPECT_TRUE(std::none_of(filed.begin(), filed.end(), [](char c) {
    auto b = static_cast<unsigned char>(c);
    return (b < 0x20 && b != '\r' && b != '\n' && b != '\f') || b == 0x7F;
  }));

  // Every page: its header, then the report's lines in order.
  std::vector<std::string> body;
  int page = 0;
  for (const auto& lines : Pages(filed)) {
    if (lines.empty()) continue;
    ++page;
    ASSERT_GE(lines.size(), 2u);
    ASSERT_LE(lines.size(), 119u);
    EXPECT_EQ(lines[0].substr(0, 5), "20/12");
    EXPECT_EQ(lines[1], " ");
    body.insert(body.end(), lines.begin() + 2, lines.end());
  }
  EXPECT_GT(page, 20);
  EXPECT_TRUE(body == want) << body.size() << " lines, wanted " << want.size();

  // A disk that fills while the report is written: the error is shown, the
  // report stops and no part of it is left behind.
  {
    test::FileSizeLimit full(100000);
    m.press(key::Esc, 100000);
    EXPECT_TRUE(test::RunScript([] { PrintTest(test::S().bank, test::S().print, true); }));
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("full.txt")));
  m.clearKeys();
  {
    test::FileSizeLimit full(100000);
    EXPECT_FALSE(test::RunScript([] { PrintTest(test::S().bank, test::S().print, true); }));
    EXPECT_EQ(textAt(41, 19, 31), " Disk Write Error.  Press ESC. ") << dump();
  }
}

TEST_F(Report, PagesHoldOneLineLessThanTheFormLength) {
  for (int formLength : {66, 10}) {
    test::FillBank(PlainBank(100));
    test::S().setup.formLength = formLength;
    m.clearJobs();
    PrintHints(test::S().bank, test::S().print);
    auto pages = Pages(job());
    ASSERT_GE(pages.size(), 3u);
    EXPECT_TRUE(pages.back().empty()) << "the report ends with a form feed";
    int hints = 0;
    for (std::size_t p = 0; p + 1 < pages.size(); ++p) {
      const auto& page = pages[p];
      std::string number = p + 1 < 10 ? "0" + std::to_string(p + 1) : std::to_string(p + 1);
      ASSERT_GE(page.size(), 2u);
      EXPECT_EQ(page[0], kHeader + number.substr(0, 2));
      EXPECT_EQ(page[1], " ");
      if (p + 2 < pages.size()) {
        EXPECT_EQ(page.size(), static_cast<std::size_t>(formLength - 1)) << p;
      }
      for (const std::string& l : page) hints += l.find(". Hint ") != std::string::npos;
    }
    EXPECT_EQ(hints, 100);
    if (formLength == 66) {
      EXPECT_EQ(pages[1][2], "  61. Hint 61");
    }
  }
}

TEST_F(Report, QuestionThatDoesNotFitStartsANewPage) {
  // Each question takes 11 lines and asks for 12 with answers.
  test::FillBank(PlainBank(12));
  PrintTest(test::S().bank, test::S().print, true);
  auto pages = Pages(job());
  ASSERT_EQ(pages.size(), 4u);
  EXPECT_EQ(pages[0].size(), 2u + 5 * 11);
  EXPECT_EQ(pages[1][2], "Question 6");
  EXPECT_EQ(pages[2][2], "Question 11");
  EXPECT_EQ(pages[2].back(), "");
  EXPECT_EQ(pages[2][pages[2].size() - 3], "Answer: A");

  // A form of 10 lines: questions longer than a page run over, but no page
  // holds only its header.
  test::S().setup.formLength = 10;
  m.clearJobs();
  PrintTest(test::S().bank, test::S().print, false);
  for (const auto& page : Pages(job())) EXPECT_NE(page.size(), 2u);
}

TEST_F(Report, AnswersTwoToALine) {
  struct Case {
    int count;
    std::vector<std::string> lines;
  } cases[] = {
      {1, {"        1. A    "}},
      {2, {"        1. A            2. B"}},
      {3, {"        1. A            2. B", "        3. C    "}},
  };
  for (const Case& c : cases) {
    std::vector<SampleQuestion> qs = PlainBank(c.count);
    for (int i = 0; i < c.count; ++i) {
      qs[i].choices = {"a", "", "b", "", "c"};
      qs[i].answer = static_cast<char>('A' + i);
    }
    test::FillBank(qs);
    m.clearJobs();
    PrintAnswers(test::S().bank, test::S().print);
    std::vector<std::string> want = {kHeader + "01", " ", " ", "Answers:", " "};
    want.insert(want.end(), c.lines.begin(), c.lines.end());
    want.push_back("\f");
    EXPECT_EQ(job(), Join(want)) << c.count;
  }
}

TEST_F(Report, HintsAndAnswerSheetColumns) {
  std::vector<SampleQuestion> qs = PlainBank(3);
  qs[1].hint = "   ";
  qs[2].choices = {"", "", "b", "", "", "", "d", "", "e"};
  test::FillBank(qs);
  PrintHints(test::S().bank, test::S().print);
  EXPECT_EQ(job(), Join({kHeader + "01", " ", " ", "Hints:", " ", "   1. Hint 1", "   3. Hint 3", "\f"}));

  m.clearJobs();
  PrintAnswerSheet(test::S().bank, test::S().print);
  EXPECT_EQ(job(), Join({kHeader + "01", " ", " ", "Answer Sheet.",
                         "Circle the letter of the answer you think is correct.", " ",
                         " ", " ", "   1.         A     B",
                         " ", " ", "   2.         A     B",
                         " ", " ", "   3.         A     B     C", "\f"}));
}

TEST_F(Report, CurrentQuestionHasItsAnswerAndNoPageEnd) {
  std::vector<SampleQuestion> qs = PlainBank(3);
  qs[1].choices = {"", "", "Wrong", "", "Right"};
  qs[1].answer = 'C';
  test::FillBank(qs);
  NextQuestion(test::S().bank);
  LoadChoiceLines(test::S().bank);
  PrintCurrentQuestion(test::S().bank, test::S().print);
  EXPECT_EQ(job(), Join({kHeader + "01", " ", "Question text 2", "", "A. Wrong", "", "B. Right", "",
                         "Answer: B", ""}));
}

TEST_F(Report, WholeBankReportsLeaveTheCurrentQuestionAsItWas) {
  test::FillBank(PlainBank(12));
  for (int i = 1; i < 5; ++i) NextQuestion(test::S().bank);
  LoadChoiceLines(test::S().bank);
  int slot = test::S().bank.currentSlot;
  for (auto report : {+[] { PrintTest(test::S().bank, test::S().print, false); }, +[] { PrintAnswers(test::S().bank, test::S().print); }, +[] { PrintHints(test::S().bank, test::S().print); },
                      +[] { PrintAnswerSheet(test::S().bank, test::S().print); }}) {
    test::S().bank.choiceLines[0] = "scratch";
    report();
    EXPECT_EQ(test::S().bank.currentSlot, slot);
    EXPECT_EQ(test::S().bank.currentNumber, 5);
    EXPECT_EQ(test::S().bank.choiceLines[0].view(), "Right 5");
  }
  // Also when Esc stopped the report.
  m.press(key::Esc);
  PrintTest(test::S().bank, test::S().print, true);
  EXPECT_EQ(test::S().bank.currentNumber, 5);
  EXPECT_EQ(test::S().bank.choiceLines[2].view(), "Wrong 5");
}

// quiztake's runs name the student and when the run started, after the title.
TEST_F(Report, ResultsNameTheStudentAndWhenTheRunStarted) {
  KeptResults& k = test::S().test.kept;
  k.available = true;
  k.correct = "1";
  k.wrong = "1";
  k.passed = "1";
  k.answered = "3";
  k.percentage = "33.33";
  k.student = "Ann Smith";
  k.taken = "2027-01-03 10:15";
  PrintResults(k, test::S().bank, test::S().print);
  EXPECT_EQ(job(), Join({kHeader + "01", " ", " ", "Test Results:", " ",
                         "                   Student: Ann Smith",
                         "                     Taken: 2027-01-03 10:15",
                         " ", "         Questions Correct: 1",
                         " ", "           Questions Wrong: 1",
                         " ", "          Questions Passed: 1",
                         " ", "           Total Questions: 3",
                         " ", "                Percentage: 33.33%", "\f"}));
}

TEST_F(Report, ResultsOfTheKeptRun) {
  test::S().test.kept.available = true;
  test::S().test.kept.correct = "7";
  test::S().test.kept.wrong = "2";
  test::S().test.kept.passed = "1";
  test::S().test.kept.answered = "10";
  test::S().test.kept.percentage = "77.78";
  PrintResults(test::S().test.kept, test::S().bank, test::S().print);
  EXPECT_EQ(job(), Join({kHeader + "01", " ", " ", "Test Results:", " ",
                         " ", "         Questions Correct: 7",
                         " ", "           Questions Wrong: 2",
                         " ", "          Questions Passed: 1",
                         " ", "           Total Questions: 10",
                         " ", "                Percentage: 77.78%", "\f"}));

  test::S().test.kept.available = false;
  EXPECT_FALSE(test::RunScript([] { PrintResults(test::S().test.kept, test::S().bank, test::S().print); }));
  EXPECT_EQ(textAt(36, 13, 34), " No Results Avaiable.  Press ESC. ") << dump();
  EXPECT_EQ(m.jobCount(), 1u);
}

TEST_F(Report, EscWhilePrintingStopsAfterTheLineAndStillEndsThePage) {
  test::FillBank(PlainBank(3));
  // Another key is swallowed and changes nothing.
  m.press(CharKey('x'));
  PrintAnswerSheet(test::S().bank, test::S().print);
  EXPECT_EQ(m.keysLeft(), 0u);
  EXPECT_EQ(Lines(job()).size(), 16u);

  // Esc is seen before the first header line; the listing's own lines follow
  // (they are not tested), and the sheet stops after the question under way.
  m.clearJobs();
  m.press(key::Esc);
  PrintAnswerSheet(test::S().bank, test::S().print);
  EXPECT_EQ(job(), Join({kHeader + "01", " ", " ", "Answer Sheet.",
                         "Circle the letter of the answer you think is correct.", " ", " ", " ",
                         "   1.         A     B", "\f"}));

  m.clearJobs();
  m.press(key::Esc);
  PrintTest(test::S().bank, test::S().print, false);
  EXPECT_EQ(job(), Join({kHeader + "01", " ", "\f"}));
}

TEST_F(Report, EachReportEndsAfterEscAsItsOwnRuleSays) {
  // Esc is read before the first line.  On the printer every report but
  // Current Question still ends its page; on the screen Current Question,
  // Answers and Results still pause, the others close at once.
  struct Case {
    const char* name;
    void (*report)();
    bool endsPage, pausesOnScreen;
  } cases[] = {
      {"Current Question", [] { PrintCurrentQuestion(test::S().bank, test::S().print); }, false, true},
      {"Test", [] { PrintTest(test::S().bank, test::S().print, false); }, true, false},
      {"Questions & Answers", [] { PrintTest(test::S().bank, test::S().print, true); }, true, false},
      {"Answers", [] { PrintAnswers(test::S().bank, test::S().print); }, true, true},
      {"Hints", [] { PrintHints(test::S().bank, test::S().print); }, true, false},
      {"Answer Sheet", [] { PrintAnswerSheet(test::S().bank, test::S().print); }, true, false},
      {"Results", [] { PrintResults(test::S().test.kept, test::S().bank, test::S().print); }, true, true},
  };
  for (const Case& c : cases) {
    test::FillBank(PlainBank(3));
    test::S().test.kept.available = true;
    SetDestination(test::S().print, Destination::Printer);
    m.clearJobs();
    m.clearKeys();
    m.press(key::Esc);
    EXPECT_TRUE(test::RunScript(c.report)) << c.name;
    std::string bytes = job();
    EXPECT_EQ(!bytes.empty() && bytes.back() == '\f', c.endsPage) << c.name;
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\f'), c.endsPage ? 1 : 0) << c.name;

    SetDestination(test::S().print, Destination::Screen);
    m.screen().clear(0x1E);
    const std::string before = dump();
    m.clearKeys();
    m.press(key::Esc);
    EXPECT_EQ(test::RunScript(c.report), !c.pausesOnScreen) << c.name << "\n" << dump();
    if (c.pausesOnScreen) {
      EXPECT_EQ(textAt(21, 25, 9), "Press any") << c.name;
      m.screen().clear(0x1E);
      m.clearKeys();
      m.press(key::Esc);
      m.press(key::Esc, 100000);
      EXPECT_TRUE(test::RunScript(c.report)) << c.name;
    }
    EXPECT_EQ(dump(), before) << c.name;
    EXPECT_FALSE(test::SlotHoldsScreen(3)) << c.name;
    EXPECT_EQ(test::S().bank.currentNumber, 1) << c.name;
  }
}

TEST_F(Report, ScreenShowsTwentyFourLinesThenPauses) {
  test::FillBank(PlainBank(60));
  SetDestination(test::S().print, Destination::Screen);
  m.screen().clear(0x1E);
  const std::string before = dump();

  EXPECT_FALSE(test::RunScript([] { PrintHints(test::S().bank, test::S().print); }));  // waits at the first pause
  EXPECT_EQ(row(1), kHeader + "01   ");
  EXPECT_EQ(textAt(1, 4, 6), "Hints:");
  EXPECT_EQ(textAt(1, 24, 14), "  19. Hint 19 ");
  EXPECT_EQ(row(25), "                    Press any key to continue, ESC to Abort                     ");
  EXPECT_EQ(fg(30, 25), test::U().colours.Bar().fg);
  EXPECT_EQ(bg(30, 25), test::U().colours.Bar().bg);
  EXPECT_EQ(m.screen().cursorCol, 62);
  EXPECT_EQ(m.screen().cursorRow, 25);

  // Any other key clears the screen; the next 24 lines start top-left.  Keys
  // for a pause come late, so the Esc polls between lines do not take them.
  m.screen().clear(0x1E);
  m.press(key::Space, 100000);
  EXPECT_FALSE(test::RunScript([] { PrintHints(test::S().bank, test::S().print); }));
  EXPECT_EQ(textAt(1, 1, 14), "  20. Hint 20 ");
  EXPECT_EQ(textAt(1, 24, 14), "  43. Hint 43 ");
  EXPECT_EQ(textAt(1, 25, 30), std::string(20, ' ') + "Press any ");

  // Esc at a pause stops the report and the screen comes back.
  m.screen().clear(0x1E);
  m.press(key::Esc, 100000);
  EXPECT_TRUE(test::RunScript([] { PrintHints(test::S().bank, test::S().print); }));
  EXPECT_EQ(dump(), before);
  EXPECT_FALSE(test::SlotHoldsScreen(3));

  // Esc while the lines are written: no pause, the screen comes back.
  m.press(key::Esc);
  EXPECT_TRUE(test::RunScript([] { PrintHints(test::S().bank, test::S().print); }));
  EXPECT_EQ(dump(), before);
}

TEST_F(Report, OnTwentyFourRowsTheScreenPausesALineEarlierAndLosesNoLine) {
  test::FillBank(PlainBank(60));
  SetDestination(test::S().print, Destination::Screen);
  m.termRows = 24;
  EXPECT_FALSE(test::RunScript([] { PrintHints(test::S().bank, test::S().print); }));
  EXPECT_EQ(std::string(m.shownText(1, 23, 14).view()), "  18. Hint 18 ");
  EXPECT_EQ(row(24), std::string(80, ' '));  // the row folded away stays empty
  EXPECT_EQ(std::string(m.shownText(1, 24, 80).view()),
            "                    Press any key to continue, ESC to Abort                     ");

  // The next screen goes on with the line the fold kept back; a terminal
  // grown to 25 rows at the pause takes 24 lines again.
  struct Case {
    int rowsAtPause;
    const char* last;
    int lastRow;
  } cases[] = {{24, "  41. Hint 41 ", 23}, {25, "  42. Hint 42 ", 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rowsAtPause);
    m.clearKeys();
    m.press(key::Space, 100000);
    m.resizeAt(m.nowMs() + 50000, c.rowsAtPause);
    EXPECT_FALSE(test::RunScript([] { PrintHints(test::S().bank, test::S().print); }));
    EXPECT_EQ(textAt(1, 1, 14), "  19. Hint 19 ");
    EXPECT_EQ(textAt(1, c.lastRow, 14), c.last);
    EXPECT_EQ(std::string(m.shownText(1, c.rowsAtPause, 30).view()), std::string(20, ' ') + "Press any ");
  }
}

// A terminal that shrinks to 24 rows while a full page waits at its pause
// moves the page up a row: its last line stays in sight, above the pause;
// grown back, the page is shown as written.
TEST_F(Report, APageAtItsPauseKeepsItsLastLineInSightWhenTheTerminalShrinks) {
  test::FillBank(PlainBank(60));
  SetDestination(test::S().print, Destination::Screen);
  m.resizeAt(m.nowMs() + 1000, 24);
  EXPECT_FALSE(test::RunScript([] { PrintHints(test::S().bank, test::S().print); }));  // waits at the first pause
  EXPECT_EQ(std::string(m.shownText(1, 22, 14).view()), "  18. Hint 18 ");
  EXPECT_EQ(std::string(m.shownText(1, 23, 14).view()), "  19. Hint 19 ");
  EXPECT_EQ(std::string(m.shownText(1, 24, 30).view()), std::string(20, ' ') + "Press any ");
  EXPECT_EQ(textAt(1, 3, 6), "Hints:");
  EXPECT_EQ(row(24), std::string(80, ' '));

  m.clearKeys();
  m.resizeAt(m.nowMs() + 1000, 25);
  EXPECT_FALSE(test::RunScript([] { PrintHints(test::S().bank, test::S().print); }));
  EXPECT_EQ(row(1), kHeader + "01   ");
  EXPECT_EQ(textAt(1, 24, 14), "  19. Hint 19 ");
}

TEST_F(Report, TestOnTheScreenPausesAfterEveryQuestion) {
  test::FillBank(PlainBank(3));
  SetDestination(test::S().print, Destination::Screen);
  EXPECT_FALSE(test::RunScript([] { PrintTest(test::S().bank, test::S().print, false); }));
  EXPECT_EQ(textAt(1, 3, 10), "Question 1");
  EXPECT_EQ(textAt(1, 9, 10), "B. Wrong 1");
  EXPECT_EQ(row(12), std::string(80, ' '));
  EXPECT_EQ(textAt(21, 25, 9), "Press any");

  m.press(key::Space, 100000);
  EXPECT_FALSE(test::RunScript([] { PrintTest(test::S().bank, test::S().print, false); }));
  EXPECT_EQ(textAt(1, 1, 10), "Question 2");
  EXPECT_EQ(m.jobCount(), 0u);
}

// Keeps the screen as it stands when a job starts.
class SnapshotMachine : public ScriptedMachine {
 public:
  JobStart printerStart() override {
    atStart = screen();
    return ScriptedMachine::printerStart();
  }
  Screen atStart;
};

TEST_F(Report, PrintingBoxStandsWhileTheReportIsWritten) {
  test::FillBank(PlainBank(1));
  auto snap = std::make_unique<SnapshotMachine>();  // large: not on the stack
  SetMachine(snap.get());
  m.screen().clear(0x1E);
  snap->screen().clear(0x1E);
  PrintHints(test::S().bank, test::S().print);
  const Screen& s = snap->atStart;
  EXPECT_EQ(std::string(s.textAt(45, 19, 25).view()), "Printing.... ESC to Abort");
  EXPECT_EQ(s.fgAt(45, 19), test::U().colours.MessageText().fg);
  EXPECT_EQ(s.fgAt(58, 19), test::U().colours.MessageKey().fg);
  EXPECT_EQ(s.at(43, 18).ch, 201);
  EXPECT_EQ(s.at(71, 20).ch, 188);
  EXPECT_FALSE(s.cursorVisible);
  // Gone again afterwards, the cursor back on.
  EXPECT_EQ(snap->screen().at(45, 19).ch, ' ');
  EXPECT_TRUE(snap->screen().cursorVisible);
  EXPECT_EQ(snap->jobCount(), 1u);
  SetMachine(&m);
}

// After a report written to a file, row 25 names it from column 1 up to the
// lock indicators until the next key, which puts the row back.
TEST_F(Report, AReportWrittenToAFileSaysSoOnRow25UntilTheNextKey) {
  test::FillBank(PlainBank(2));
  const std::string longName = std::string(50, 'n') + ".txt";
  struct Case {
    const char* what;
    Destination destination;
    std::string name;
    std::string shown;  // columns 1 to 63; empty: the row as it was
    bool drawnOver = false;
  } cases[] = {
      {"short name", Destination::File, "out.txt", "Report written to out.txt"},
      {"long name cut before the indicators", Destination::File, longName, "Report written to " + longName.substr(0, 45)},
      {"the row drawn over before the key", Destination::File, "out.txt", "Report written to out.txt", true},
      {"printer", Destination::Printer, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m.clearKeys();
    m.screen().clear();
    WriteAt(1, 25, 0, 7, " Status: 2 Question(s) Loaded");
    WriteAt(65, 25, 0, 7, "CAPS NUM");
    const std::string before = row(25);
    if (c.destination == Destination::File) toFile(c.name);
    else SetDestination(test::S().print, c.destination);
    ASSERT_TRUE(test::RunScript([] { PrintHints(test::S().bank, test::S().print); }));
    std::string shown = c.shown.empty() ? before.substr(0, 63) : c.shown + std::string(63 - c.shown.size(), ' ');
    EXPECT_EQ(textAt(1, 25, 63), shown);
    EXPECT_EQ(textAt(64, 25, 17), before.substr(63));
    if (c.drawnOver) WriteAt(1, 25, 0, 7, "Other");
    const std::string atKey = row(25);
    m.press(CharKey('x'));
    EXPECT_EQ(test::RunScript([] { EXPECT_EQ(WaitKey(test::Tk()), CharKey('x')); }), true);
    EXPECT_EQ(row(25), c.drawnOver ? atKey : before);
  }
}

TEST_F(Report, ReportFileErrorsAreShownAndNothingClaimsSuccess) {
  test::FillBank(PlainBank(2));
  std::filesystem::create_directory(dir.file("folder"));
  std::filesystem::create_directory(dir.file("locked"));
  chmod(dir.file("locked").c_str(), 0555);
  mkfifo(dir.file("pipe").c_str(), 0644);
  struct Case {
    std::string name;
    std::string message;
  } cases[] = {
      {"missing/REPORT.TXT", "Path not found."},
      {"folder", "Access denied."},
      {"locked/REPORT.TXT", "Access denied."},
      {"/dev/full", "Disk Write Error."},
      {"pipe", "Drive not ready."},  // nobody reads it: refused, not waited on
  };
  // The report waits on the error box; Esc closes it and the screen comes back.
  auto shows = [&](const Case& c) {
    m.clearKeys();
    m.screen().clear();
    toFile(c.name);
    std::string shown = " " + c.message + "  Press ESC. ";
    bool waits = !test::RunScript([] { PrintHints(test::S().bank, test::S().print); }) && textAt(41, 19, static_cast<int>(shown.size())) == shown;
    m.screen().clear();
    m.press(key::Esc, 100000);
    return waits && test::RunScript([] { PrintHints(test::S().bank, test::S().print); }) && row(19) == std::string(80, ' ');
  };
  for (const Case& c : cases) {
    if (c.name.starts_with("locked") && geteuid() == 0) {
      // Root writes anyway: the case runs in a child without rights.
      chmod(dir.path().c_str(), 0755);
      int failed = test::RunWithoutRights([&] { return shows(c) ? 0 : 1; });
      if (failed == test::kCannotDropRights) std::printf("%s skipped: root cannot become a user without rights\n", c.name.c_str());
      else EXPECT_EQ(failed, 0) << c.name << " without rights";
      continue;
    }
    EXPECT_TRUE(shows(c)) << c.name << "\n" << dump();
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));  // never removed
}

TEST_F(Report, PrinterNotReadyStopsEveryReportBeforeItStarts) {
  test::FillBank(PlainBank(2));
  struct Case {
    std::string_view reasons;
    int state;
    bool accepting;
    int col;
    std::string_view message;
  } cases[] = {
      {"media-empty-error", kPrinterIdle, true, 10, "Printer out of Paper."},
      {"paused", kPrinterStopped, true, 11, "Printer Off line."},
      {"media-jam-error", kPrinterIdle, true, 13, "Printer Problem."},
      {"none", kPrinterIdle, false, 13, "Printer Problem."},
  };
  for (const Case& c : cases) {
    m.printer.reasons = c.reasons;
    m.printer.state = c.state;
    m.printer.accepting = c.accepting;
    m.screen().clear();
    const std::string before = dump();
    for (auto pick : {+[] { PrintTest(test::S().bank, test::S().print, true); }, +[] { FormFeedPick(test::S().print); }}) {
      m.clearKeys();
      EXPECT_FALSE(test::RunScript(pick));
      std::string shown = " " + std::string(c.message) + "  Press ESC. ";
      EXPECT_EQ(textAt(c.col + 1, 13, static_cast<int>(shown.size())), shown) << dump();
      EXPECT_EQ(ch(c.col, 12), 201);
      m.screen().clear();  // the box stayed when the script ended inside it
      m.press(key::Esc);
      EXPECT_TRUE(test::RunScript(pick));
      EXPECT_EQ(dump(), before);
    }
  }
  m.printer.answer = PrinterAnswer::Busy;
  EXPECT_FALSE(test::RunScript([] { FormFeedPick(test::S().print); }));
  EXPECT_EQ(textAt(13, 13, 14), " Printer Busy.");
  EXPECT_EQ(m.jobCount(), 0u);

  // The other destinations do not ask the printer.
  SetDestination(test::S().print, Destination::File);
  test::S().print.outputName = "r.txt";
  PrintHints(test::S().bank, test::S().print);
  EXPECT_TRUE(std::filesystem::exists(dir.file("r.txt")));
}

TEST_F(Report, FormFeedIsAJobOfTheFormFeedAlone) {
  SetDestination(test::S().print, Destination::Screen);  // plays no part
  FormFeedPick(test::S().print);
  EXPECT_EQ(job(), "\f");
  EXPECT_TRUE(m.screen().cursorVisible);
}

TEST_F(Report, FailedPrinterJobIsReportedAndDropped) {
  test::FillBank(PlainBank(2));
  m.printerFailAfter = 10;
  EXPECT_FALSE(test::RunScript([] { PrintHints(test::S().bank, test::S().print); }));
  EXPECT_EQ(textAt(41, 19, 31), " Hardware failure.  Press ESC. ") << dump();
  m.press(key::Esc, 100000);
  EXPECT_TRUE(test::RunScript([] { PrintHints(test::S().bank, test::S().print); }));
  ASSERT_EQ(m.jobCount(), 2u);
  EXPECT_TRUE(m.jobAbandoned(1));

  // A printing system that takes no job now: the printer is busy.
  m.clearJobs();
  m.printerFailAfter = -1;
  m.printerBusy = true;
  for (auto pick : {+[] { PrintHints(test::S().bank, test::S().print); }, +[] { FormFeedPick(test::S().print); }}) {
    m.clearKeys();
    m.screen().clear();
    EXPECT_FALSE(test::RunScript(pick));
    EXPECT_EQ(textAt(13, 13, 14), " Printer Busy.") << dump();
    m.screen().clear();  // the box stayed when the script ended inside it
    m.press(key::Esc);
    EXPECT_TRUE(test::RunScript(pick));
    EXPECT_EQ(row(13), std::string(80, ' '));
  }
  EXPECT_EQ(m.jobCount(), 0u);
  m.printerBusy = false;

  m.printerRefuses = true;
  m.press(key::Esc);
  EXPECT_TRUE(test::RunScript([] { FormFeedPick(test::S().print); }));
  EXPECT_EQ(m.jobCount(), 0u);
  m.press(key::Esc);
  EXPECT_TRUE(test::RunScript([] { PrintHints(test::S().bank, test::S().print); }));
  EXPECT_EQ(m.jobCount(), 0u);
}

TEST_F(Report, PrinterOutputChoosesTheDestinationAndTheFileName) {
  auto pick = [&](std::vector<KeyWord> keys, std::string_view typed = {}, bool name = false) {
    m.clearKeys();
    for (KeyWord k : keys) m.press(k);
    m.type(typed);
    if (name) m.press(key::Enter);
    return test::RunScript([] { PrinterOutputPick(test::S().print); });
  };
  EXPECT_FALSE(pick({}));
  EXPECT_EQ(textAt(42, 12, 22), "Select Printing Output");
  EXPECT_EQ(textAt(42, 13, 18), "Printer Screen Fil");
  EXPECT_EQ(ch(40, 12), 218);
  EXPECT_EQ(ch(74, 14), 217);

  EXPECT_TRUE(pick({key::Right, key::Enter}));
  EXPECT_EQ(test::S().print.destination, Destination::Screen);
  EXPECT_EQ(test::S().print.outputName.view(), "CON");

  // File asks for the name, which keeps its case and is not cut to 30.
  EXPECT_FALSE(pick({key::Right, key::Enter}));
  EXPECT_EQ(textAt(39, 16, 15), "Enter File Name") << dump();
  std::string longName = "reports/Week Fifty-One of the Year.txt";
  EXPECT_TRUE(pick({key::Enter}, longName, true));  // File stays chosen
  EXPECT_EQ(test::S().print.destination, Destination::File);
  EXPECT_EQ(test::S().print.outputName.view(), longName);

  // Esc keeps the name; a blank name is REPORT.TXT.
  EXPECT_TRUE(pick({key::Enter, key::Esc}));
  EXPECT_EQ(test::S().print.reportFile.view(), longName);
  EXPECT_TRUE(pick({key::Enter}, " ", true));
  EXPECT_EQ(test::S().print.outputName.view(), "REPORT.TXT");
  // A leading ~/ is the home folder.
  EXPECT_TRUE(pick({key::Enter}, "~/out.txt", true));
  EXPECT_EQ(test::S().print.outputName.view(), std::string(ExpandHome("~").view()) + "/out.txt");
  EXPECT_NE(test::S().print.outputName.view()[0], '~');

  EXPECT_TRUE(pick({key::Left, key::Left, key::Enter}));
  EXPECT_EQ(test::S().print.destination, Destination::Printer);
  EXPECT_EQ(test::S().print.outputName.view(), "LPT1");
  EXPECT_FALSE(test::SlotHoldsScreen(2));
}

TEST_F(Report, ReportHeaderIsEditedAndKeptCentred) {
  auto edit = [&](std::string_view typed, KeyWord end) {
    m.clearKeys();
    m.type(typed);
    m.press(end);
    EditReportHeader(test::Tk(), test::S().bank, ProgramSlotEnd(test::S().program));
  };
  m.screen().clear(0x1E);
  const std::string before = dump();
  edit("Term Test", key::Enter);
  EXPECT_EQ(test::S().bank.options.reportHeader.view(), std::string(15, ' ') + "Term Test" + std::string(16, ' '));
  EXPECT_EQ(dump(), before);
  edit("Other", key::Esc);
  EXPECT_EQ(test::S().bank.options.reportHeader.view(), std::string(15, ' ') + "Term Test" + std::string(16, ' '));

  EXPECT_FALSE(test::RunScript([] { EditReportHeader(test::Tk(), test::S().bank, ProgramSlotEnd(test::S().program)); }));
  EXPECT_EQ(textAt(23, 7, 13), "Report Header");
  EXPECT_EQ(textAt(23, 8, 9), "Term Test");  // offered without its blanks

  // A header of blanks prints as blanks.
  edit(" ", key::Enter);
  EXPECT_EQ(test::S().bank.options.reportHeader.view(), std::string(40, ' '));
  PrintHints(test::S().bank, test::S().print);
  EXPECT_EQ(Lines(job())[0], "20/12/2026       " + std::string(40, ' ') + "             PAGE 01");
}

}  // namespace
}  // namespace qz
