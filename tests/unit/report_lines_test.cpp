// Pieces of the report lines: renumbered letters, lines needed, the page
// header and the columns of the Answers, Hints and Answer Sheet lines.
#include <gtest/gtest.h>

#include <string>

#include "report/reports.h"

namespace qz {
namespace {

// Ten choice lines from a mask of present choices ('x' present, '.' absent);
// 's' holds only a second line.
void Choices(std::string_view mask, ChoiceLine out[10]) {
  for (int k = 0; k < 5; ++k) {
    out[2 * k] = mask[k] == 'x' ? "first" : mask[k] == 's' ? "   " : "";
    out[2 * k + 1] = mask[k] == 's' ? "second" : "";
  }
}

TEST(ReportLines, LettersAndAnswerRenumbered) {
  struct Case {
    std::string_view mask;
    char stored;
    std::string_view letters;  // per choice, '.' for none
    char answer;
  } cases[] = {
      {"xxxxx", 'C', "ABCDE", 'C'},
      {"x.xx.", 'D', "A.BC.", 'C'},
      {"x.xxx", 'E', "A.BCD", 'D'},
      {".xxxx", 'B', ".ABCD", 'A'},
      {"xx..x", 'E', "AB..C", 'C'},
      {"xxxx.", 'B', "ABCD.", 'B'},  // absent choices after the answer change nothing
      {"sx...", 'B', "AB...", 'B'},  // a second line alone makes a choice present
      {"xx...", ' ', "AB...", ' '},
  };
  for (const Case& c : cases) {
    ChoiceLine lines[10];
    Choices(c.mask, lines);
    Lettering l = LetterChoices(lines, c.stored);
    std::string got;
    for (char ch : l.letter) got += ch ? ch : '.';
    EXPECT_EQ(got, c.letters) << c.mask;
    EXPECT_EQ(l.answer, c.answer) << c.mask;
  }
}

TEST(ReportLines, LinesNeededCountsTheLinesThatAreNotBlank) {
  QuestionRecord q;
  q.questionLines[0] = "What?";
  q.questionLines[2] = "  and why?";
  q.questionLines[3] = "    ";
  ChoiceLine lines[10];
  Choices("xs.x.", lines);
  // 2 + 2 question lines + 1 + 3 choice lines + 4, and 2 for the answer.
  EXPECT_EQ(LinesNeeded(q, lines, false), 12);
  EXPECT_EQ(LinesNeeded(q, lines, true), 14);
}

TEST(ReportLines, PageHeaderOf77Characters) {
  std::string header = "            Quizlantern Test            ";
  std::string line(PageHeaderLine("20/12/2026", header, 2).view());
  EXPECT_EQ(line, "20/12/2026       " + header + "             PAGE 02");
  EXPECT_EQ(line.size(), 77u);
  EXPECT_EQ(std::string(PageHeaderLine("20/12/2026", header, 100).view()).substr(70), "PAGE 10");
  EXPECT_EQ(std::string(PageHeaderLine("20/12/2026", header, 10).view()).substr(70), "PAGE 10");
}

TEST(ReportLines, ColumnsOfTheListings) {
  EXPECT_EQ(std::string(AnswerEntry(7, 'C').view()), "        7. C");
  EXPECT_EQ(std::string(AnswerEntry(100, 'A').view()), "      100. A");
  EXPECT_EQ(std::string(NumberedLine(100, "Think of x").view()), " 100. Think of x");
  EXPECT_EQ(std::string(NumberedLine(3, "").view()), "   3. ");

  ChoiceLine lines[10];
  Choices("xxxxx", lines);
  std::string five(SheetLine(12, LetterChoices(lines, 'A')).view());
  EXPECT_EQ(five, "  12.         A     B     C     D     E");
  EXPECT_EQ(five.find('A') + 1, 15u);
  EXPECT_EQ(five.find('E') + 1, 39u);
  Choices(".x.x.", lines);
  EXPECT_EQ(std::string(SheetLine(1, LetterChoices(lines, 'B')).view()), "   1.         A     B");
}

TEST(ReportLines, ReportDate) {
  EXPECT_EQ(ReportDateText({5, 3, 2027}), "05/03/2027");
  EXPECT_EQ(ReportDateText({31, 12, 1999}), "31/12/1999");
}

}  // namespace
}  // namespace qz
