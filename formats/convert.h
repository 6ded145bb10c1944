// One conversion from an input file to an output file (or only a check),
// through the bank: what the command line and, later, the editor run.  It
// shows nothing; every question left out and the summary go to the caller.
#pragma once
#include <string>
#include <string_view>

#include "bank/bank.h"
#include "formats/bankmap.h"
#include "formats/formats.h"

namespace qz {

// Inputs larger than this are refused rather than read.
inline constexpr std::size_t kMaxInputBytes = 16u << 20;

struct ConvertJob {
  std::string_view input;   // a path, or "-" for standard input
  std::string_view output;  // a path, or "-" for standard output; unused with `check`
  Format from = Format::Unknown;  // Unknown: from the input's extension
  Format to = Format::Unknown;
  bool check = false;  // read and report only
  bool split = false;  // more than 100 questions: NAME-1.EXT, NAME-2.EXT, ...
};

// What the conversion reports as it goes.
struct ConvertEvents {
  virtual ~ConvertEvents() = default;
  // `line` 0 when the input has no lines (a question file).
  virtual void leftOut(int line, int number, std::string_view reason) = 0;
  virtual void stray(int line, std::string_view what) = 0;
};

struct ConvertSummary {
  Format from = Format::Unknown, to = Format::Unknown;
  ConversionTally tally;
  int strays = 0;
  bool fatal = false;
  std::string fatalWhere;  // the file the message is about
  int fatalLine = 0;       // 0: no line
  std::string fatalMessage;
  bool chosen = false;     // the format was told from the text file's lines
  std::string written;     // the files written, ", " between them
  // The bank's options the target has no place for, ", " between them.
  std::string optionsNotCarried;
};

// Exit status: 0 every question converted, 2 written with some left out
// (or stray lines passed over), 1 nothing written.
int Convert(QuestionBank& bank, const ConvertJob& job, ConvertEvents& events, ConvertSummary& summary);

// The one summary line for standard error (without its line end).
std::string SummaryLine(const ConvertJob& job, const ConvertSummary& s);

}  // namespace qz
