// Findings of verification for one question and the faults they report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testrun/testrun.h"

namespace qz {
namespace {

// One question described briefly, with the messages expected for it in the order they are
// reported.
struct Case {
  const char* name;
  bool hasText;
  const char* choices;  // letters of the filled choices
  const char* answer;
  std::vector<std::string> faults;
};

// Builds the question and its ten choice lines, then turns the findings into messages. Whether
// there is text depends on the third question line alone, so the cases also show that text need
// not start on the first.
std::vector<std::string> Faults(const Case& c) {
  QuestionRecord q;
  if (c.hasText) q.questionLines[2] = "  What is it?";
  else q.questionLines[2] = "     ";
  q.answer = c.answer;
  ChoiceLine lines[10];
  for (ChoiceLine& l : lines) l = "    ";  // blanks only count as empty
  for (const char* p = c.choices; *p; ++p) {
    int i = *p - 'A';
    // A choice with only its second line filled is not blank.
    lines[2 * i + (i == 3 ? 1 : 0)] = " some choice ";
  }
  std::string_view out[4];
  int n = FaultMessages(FindFaults(q, lines), out);
  std::vector<std::string> r;
  // Only the first n views have been filled in.
  for (int i = 0; i < n; ++i) r.emplace_back(out[i]);
  return r;
}

// The trailing blanks belong to the messages and are compared too.
const std::string kBlank = "Error: Blank Question            ";
const std::string kNone = "Error: No Choices                 ";
const std::string kOne = "Error: Only one choice            ";
const std::string kInvalid = "Error: Invalid Answer             ";
const std::string kSelBlank = "Error: Selected Answer is Blank  ";

// A blank question and too few choices can be reported together. The answer is judged only when
// there is text and at least two choices, and then gives at most one fault.
TEST(VerifyFindings, FaultsOfOneQuestionInTheirOrder) {
  const Case cases[] = {
      {"fresh empty question", false, "", " ", {kBlank, kNone}},
      {"clean", true, "AB", "B", {}},
      {"choice filled on its second line only", true, "AD", "D", {}},
      {"small letter", true, "AB", "b", {kInvalid}},
      {"empty answer", true, "AB", "", {kInvalid}},
      {"letter past E", true, "AB", "F", {kInvalid}},
      {"answer names a blank choice", true, "ABD", "C", {kSelBlank}},
      {"only one choice hides the answer faults", true, "A", "b", {kOne}},
      {"blank text and one choice", false, "A", "C", {kBlank, kOne}},
      {"blank text alone hides answer faults", false, "AB", "C", {kBlank}},
      {"four choices blank answer", true, "ABCE", "D", {kSelBlank}},
  };
  for (const Case& c : cases) EXPECT_EQ(Faults(c), c.faults) << c.name;
}

}  // namespace
}  // namespace qz
