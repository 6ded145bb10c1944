// What quizresults writes: the list of attempts, the spreadsheet file, the
// item analysis as a table or JSON, and the page of charts.  Text only.
#pragma once
#include <string>
#include <vector>

#include "results/analysis.h"
#include "results/attempt.h"

namespace qz {

// One line an attempt, newest first: date (local), login, name, test file,
// score and percent, how it ended, duration; under a heading line.
std::string AttemptList(const std::vector<Attempt>& attempts);

// RFC 4180 (CR LF, quotes where needed), UTF-8, one header row, one row an
// attempt; a cell beginning with = + - @ is prefixed with '.  The attempts
// are at one test of `questions` questions.
std::string AttemptsCsv(const std::vector<Attempt>& attempts, int questions);
std::string CsvCell(std::string_view text);

// `s` as a JSON string: quotes, backslashes and control characters escaped.
std::string JsonString(std::string_view s);

// What the analysis was made of, for its headings.
struct AnalysisHeading {
  std::string testName, digest;
  std::string picked;  // "each student's first attempt", ...
};

// A table in 80 columns with a bar for facility; "–" where undefined.
std::string ItemsText(const Analysis& a, const AnalysisHeading& h);
// {"test": {...}, "questions": [...]}, null where undefined.
std::string ItemsJson(const Analysis& a, const AnalysisHeading& h);

// One self-contained page (no script, no outside file) for screen and A4:
// the summary, a histogram of the scores, facility against discrimination
// with the flag bands, the item table and the students' table.  Each chart
// is an SVG whose marks carry class "mark".
std::string ReportPage(const Analysis& a, const MarkMatrix& m, const std::vector<Attempt>& counted,
                       const AnalysisHeading& h);

}  // namespace qz
