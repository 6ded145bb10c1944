// quizconv: converts question banks between the question file and other
// systems' formats, for the command line and scripts.
#include <array>
#include <cstddef>
#include <string>

#include "bank/bank.h"
#include "formats/convert.h"
#include "platform/cmdline.h"

namespace {

// Sets a format from the option's value; why it is refused, or nothing.
std::string TakeFormat(qz::Format& format, const qz::ParsedOption& o) {
  // The answer goes into the job before it is tested, so a refused name leaves Format::Unknown
  // there. That does no harm as long as the caller ends the run on a non-empty reason, which main
  // does through ExitWithUsage.
  format = qz::FormatFromName(o.value);
  if (format != qz::Format::Unknown) return {};
  // The option's own long name is put in, so --from and --to share this function: a refused value
  // docx given to --to reads "unknown format 'docx' for --to".
  return "unknown format '" + o.value + "' for --" + std::string(o.longName);
}

// Each option with what it does to the job; a refused value gives the reason.
struct ConvOption {
  qz::OptionSpec spec;
  // A plain function pointer: the lambdas in the table capture nothing, which lets them convert to
  // it and lets the table be constexpr. An empty string means the value was accepted.
  std::string (*take)(qz::ConvertJob& job, const qz::ParsedOption& o);
};

// Each row keeps an option's description beside its action, so rows can be added or moved without
// touching main, which picks the action by the option's index. The rows for --from and --to name a
// value; those for --check and --split leave that name empty and their actions ignore the parsed
// option.
constexpr ConvOption kConvOptions[] = {
    {{"from", 0, "FORMAT", "the input's format: qzl, gift, aiken, moodlexml or qti"},
     [](qz::ConvertJob& job, const qz::ParsedOption& o) { return TakeFormat(job.from, o); }},
    {{"to", 0, "FORMAT", "the output's format: qzl, gift, aiken, moodlexml or qti"},
     [](qz::ConvertJob& job, const qz::ParsedOption& o) { return TakeFormat(job.to, o); }},
    {{"check", 0, {}, "read and report only; write nothing"},
     [](qz::ConvertJob& job, const qz::ParsedOption&) {
       // This also changes the operands main accepts: INPUT alone with --check, INPUT and OUTPUT
       // without it.
       job.check = true;
       return std::string();
     }},
    {{"split", 0, {}, "more than 100 questions: write NAME-1.EXT, NAME-2.EXT, ..."},
     [](qz::ConvertJob& job, const qz::ParsedOption&) {
       job.split = true;
       return std::string();
     }},
};

// The options as the command line reads them, in the same order.
template <std::size_t N>
consteval std::array<qz::OptionSpec, N> SpecsOf(const ConvOption (&options)[N]) {
  // N is deduced from the table and the copy is made while compiling, so a new row needs no count
  // changed. Entry i here describes entry i there.
  std::array<qz::OptionSpec, N> specs{};
  for (std::size_t i = 0; i < N; ++i) specs[i] = options[i].spec;
  return specs;
}
// Derived from kConvOptions and not typed out a second time, because main uses an index into this
// array to pick an entry of the other one.
constexpr auto kOptions = SpecsOf(kConvOptions);

// Exit status 2 means "written, some left out" here, so a wrong command line,
// which writes nothing, ends with 1.
constexpr int kNothingWritten = 1;

// maxOperands is just the upper limit. Too few operands are refused in main, since whether OUTPUT
// is needed depends on --check.
constexpr qz::ProgramUsage kUsage{
    .program = "quizconv",
    .package = "Quizlantern",
    .version = QZ_VERSION,
    .synopsis = "[OPTION]... INPUT [OUTPUT]",
    .help = "Convert multiple-choice questions between the question file (.QZL) and\n"
            "GIFT, Aiken, Moodle XML and QTI, naming every question that does not fit.\n"
            "\n"
            "INPUT and OUTPUT are files, or - for standard input or output.  The format\n"
            "comes from the extension (.QZL .gift .gift.txt .txt .xml .zip, any case) or\n"
            "is named.  Another .txt input is Aiken when a line begins with ANSWER:, else\n"
            "GIFT when it holds an answer block in braces.\n"
            "\n",
    .helpAfter = "\n"
                 "Exit status: 0 when every question was converted, 2 when the output was\n"
                 "written but some questions were left out (each is named on standard error),\n"
                 "1 when nothing was written.\n"
                 "\n"
                 "Full documentation: man quizconv\n",
    .maxOperands = 2,
    .usageStatus = kNothingWritten,
    .options = kOptions};

// Names and characters from the input are shown harmlessly.
void Line(const std::string& s) { qz::WriteMessageLine(s); }

// Where("bank.gift", 12) gives "bank.gift:12: ", and a line of 0 or less drops the number:
// "bank.gift: ". The ending is part of the result, so callers append their text directly.
std::string Where(std::string_view file, int line) {
  std::string w(file == "-" ? "standard input" : file);
  if (line > 0) w.append(":").append(std::to_string(line));
  return w + ": ";
}

// Receives what Convert reports while it works and prints it at once. The input member is a view,
// so the text it was set from must stay alive and unchanged until Convert returns.
struct Messages : qz::ConvertEvents {
  std::string_view input;
  void leftOut(int line, int number, std::string_view reason) override {
    Line(Where(input, line) + "question " + std::to_string(number) + " left out: " + std::string(reason));
  }
  void stray(int line, std::string_view what) override { Line(Where(input, line) + std::string(what)); }
};

}  // namespace

int main(int argc, char** argv) {
  qz::CommandLine cl = qz::TakeCommandLine(kUsage, argc, argv);

  qz::ConvertJob job;
  // The actions run before the operands are checked, because job.check decides how many are right.
  // When an option is repeated, the one later in cl.options overwrites the earlier.
  for (const qz::ParsedOption& o : cl.options)
    if (std::string why = kConvOptions[o.index].take(job, o); !why.empty()) qz::ExitWithUsage(kUsage, why);
  // These three checks also guard the indexing below: operands[0] and operands[1] are read after
  // their presence is known.
  if (cl.operands.empty()) qz::ExitWithUsage(kUsage, "missing INPUT");
  if (cl.operands.size() < 2 && !job.check) qz::ExitWithUsage(kUsage, "missing OUTPUT (or --check)");
  if (cl.operands.size() == 2 && job.check) qz::ExitWithUsage(kUsage, "--check writes nothing; no OUTPUT is taken");
  job.input = cl.operands[0];
  if (cl.operands.size() == 2) job.output = cl.operands[1];

  // Static storage keeps the bank object off the stack. Its own storage has to be obtained before
  // Convert gets it.
  static qz::QuestionBank bank;
  if (!qz::ObtainBankStorage(bank)) {
    Line("quizconv: not enough memory");
    return kNothingWritten;
  }
  Messages messages;
  // Set before Convert is called, since each message it triggers begins with this name.
  messages.input = job.input;
  qz::ConvertSummary summary;
  int status = qz::Convert(bank, job, messages, summary);
  // The place comes from the summary and not from messages.input, so a fatal error can name
  // something other than the input. The summary line follows in either case, and the status from
  // Convert is returned unchanged.
  if (summary.fatal) Line(Where(summary.fatalWhere, summary.fatalLine) + summary.fatalMessage);
  Line(qz::SummaryLine(job, summary));
  return status;
}
