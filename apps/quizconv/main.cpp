// quizconv: converts question banks between the question file and other
// systems' formats, for the command line and scripts.
#include <string>

#include "bank/bank.h"
#include "formats/convert.h"
#include "platform/cmdline.h"

namespace {

constexpr qz::OptionSpec kOptions[] = {
    {"from", 0, "FORMAT", "the input's format: qzl, gift, aiken or moodlexml"},
    {"to", 0, "FORMAT", "the output's format: qzl, gift, aiken, moodlexml or qti"},
    {"check", 0, {}, "read and report only; write nothing"},
    {"split", 0, {}, "more than 100 questions: write NAME-1.EXT, NAME-2.EXT, ..."},
};

// Exit status 2 means "written, some left out" here, so a wrong command line,
// which writes nothing, ends with 1.
constexpr int kNothingWritten = 1;

constexpr qz::ProgramUsage kUsage{
    .program = "quizconv",
    .package = "Quizlantern",
    .version = QZ_VERSION,
    .synopsis = "[OPTION]... INPUT [OUTPUT]",
    .help = "Convert multiple-choice questions between the question file (.QZL) and\n"
            "GIFT, Aiken, Moodle XML and QTI, naming every question that does not fit.\n"
            "\n"
            "INPUT and OUTPUT are files, or - for standard input or output.  The format\n"
            "comes from the extension (.QZL .gift .txt .xml .zip, any case) or is named.\n"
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

constexpr int kStandardError = 2;

void Line(const std::string& s) { qz::WriteText(kStandardError, s + "\n"); }

std::string Where(std::string_view file, int line) {
  std::string w(file == "-" ? "standard input" : file);
  if (line > 0) w += ":" + std::to_string(line);
  return w + ": ";
}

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
  for (const auto& o : cl.options) {
    if (o.longName == "check") job.check = true;
    else if (o.longName == "split") job.split = true;
    else {
      qz::Format f = qz::FormatFromName(o.value);
      if (f == qz::Format::Unknown)
        qz::ExitWithUsage(kUsage, "unknown format '" + o.value + "' for --" + std::string(o.longName));
      (o.longName == "from" ? job.from : job.to) = f;
    }
  }
  if (cl.operands.empty()) qz::ExitWithUsage(kUsage, "missing INPUT");
  if (cl.operands.size() < 2 && !job.check) qz::ExitWithUsage(kUsage, "missing OUTPUT (or --check)");
  if (cl.operands.size() == 2 && job.check) qz::ExitWithUsage(kUsage, "--check writes nothing; no OUTPUT is taken");
  job.input = cl.operands[0];
  if (cl.operands.size() == 2) job.output = cl.operands[1];

  static qz::QuestionBank bank;
  if (!qz::ObtainBankStorage(bank)) {
    Line("quizconv: not enough memory");
    return kNothingWritten;
  }
  Messages messages;
  messages.input = job.input;
  qz::ConvertSummary summary;
  int status = qz::Convert(bank, job, messages, summary);
  if (summary.fatal) Line(Where(summary.fatalWhere, summary.fatalLine) + summary.fatalMessage);
  Line(qz::SummaryLine(job, summary));
  return status;
}
