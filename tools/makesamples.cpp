// Makes the sample question files and the configuration file from readable
// text sources, with the programs' own writers.
//
//   makesamples SOURCE_DIR OUTPUT_DIR
//
// Every SOURCE_DIR/NAME.txt becomes OUTPUT_DIR/NAME.QZL; OUTPUT_DIR also gets
// QUIZLANT.CFG with the built-in defaults.  A source file is UTF-8 text:
//
//   # a comment
//   header: General Science          test options first (all optional)
//   time: 60                         seconds per question, 0 = none
//   random-questions: yes            yes / no
//   random-choices: no
//   hints: 3
//   inform-right-wrong: yes
//   inform-correct-answer: yes
//
//   Q: What is the chemical symbol   one to five question lines
//   Q: of gold?
//   A: Au                            a choice letter once or twice (two lines)
//   B: Ag
//   answer: A
//   hint: From the Latin word aurum.
//
// A blank line ends a question.  Texts longer than their fields are refused.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bank/bank.h"
#include "bank/config.h"
#include "bank/qfile.h"
#include "platform/cp437.h"
#include "platform/machine.h"
#include "platform/scripted.h"
#include "ui/colours.h"

namespace {

using namespace qz;

// One question as ParseSource gathers it, its texts already in CP437. An answer of a single blank
// means none has been given yet. choiceLines[k] counts the lines filled in choices[k], and `line`
// is where the first Q: stood, kept for messages.
struct SourceQuestion {
  std::vector<std::string> lines;
  std::string choices[5][2];
  int choiceLines[5] = {};
  std::string answer = " ";
  std::string hint;
  int line = 0;
};

// The options start from the built-in defaults, so a source that names none of them still yields a
// full set.
struct Source {
  TestOptions options = DefaultTestOptions();
  std::vector<SourceQuestion> questions;
};

bool Fail(const std::string& file, int line, const std::string& what) {
  std::fprintf(stderr, "makesamples: %s:%d: %s\n", file.c_str(), line, what.c_str());
  return false;
}

// UTF-8 to CP437; false when a character has no code there.
bool ToCp437(const std::string& in, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < in.size();) {
    char32_t u;
    std::size_t n = DecodeUtf8(in, i, u);
    // A length of 0 has to end the work here, since i would not move on and the loop would never
    // finish.
    if (n == 0) return false;
    i += n;
    int code = UnicodeToCp437(u);
    // The control character test looks at the Unicode value, not at the code, so a symbol whose
    // CP437 code lies below 32 is not refused by it. Tab is exempt from that test, but still needs
    // a usable code.
    if (code <= 0 || code == 26 || code == 255 || (u < 0x20 && u != '\t')) return false;
    out += static_cast<char>(code);
  }
  return true;
}

// Taking off "\r" as well lets a source with CR LF line ends parse like one with plain LF. A line
// of blanks alone becomes empty and so ends a question.
std::string Trimmed(const std::string& s) {
  std::size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  std::size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

// Anything but the exact lower-case words gives false and leaves `out` as it was.
bool YesNo(const std::string& v, bool& out) {
  if (v == "yes") return out = true, true;
  if (v == "no") return out = false, true;
  return false;
}

// Works line by line with q as its state: null between questions, where options are taken, else
// the question being filled. The first error is reported and ends the parse, leaving src partly
// filled.
bool ParseSource(const std::string& file, Source& src) {
  std::ifstream in(file);
  if (!in) return Fail(file, 0, "cannot read");
  std::string raw;
  int lineNo = 0;
  SourceQuestion* q = nullptr;
  while (std::getline(in, raw)) {
    ++lineNo;
    std::string line = Trimmed(raw);
    if (line.empty()) {
      q = nullptr;
      continue;
    }
    // A comment line leaves q alone, so it may stand inside a question without ending it.
    if (line[0] == '#') continue;
    // The first colon splits the line, so a value may hold more of them: "Q: Is 3:1 a ratio?"
    // gives the key "Q" and the value "Is 3:1 a ratio?".
    std::size_t colon = line.find(':');
    if (colon == std::string::npos) return Fail(file, lineNo, "expected 'key: value'");
    std::string key = line.substr(0, colon);
    std::string value;
    if (!ToCp437(Trimmed(line.substr(colon + 1)), value)) return Fail(file, lineNo, "character not in the PC set");

    // Measures the converted value, one byte to a character, so an accented letter that takes two
    // bytes in UTF-8 counts once.
    auto fits = [&](std::size_t width) {
      return value.size() <= width || Fail(file, lineNo, "longer than " + std::to_string(width) + " characters");
    };
    if (key == "Q") {
      // With no question open, Q: starts one. In an open question it adds a line, unless a choice,
      // answer or hint has been stored; that usually means a missing blank line.
      if (!q || !q->hint.empty() || q->answer != " " || std::any_of(q->choiceLines, q->choiceLines + 5, [](int n) { return n > 0; })) {
        if (q) return Fail(file, lineNo, "question lines come first; separate questions by a blank line");
        src.questions.emplace_back();
        // Adding to the vector may move its elements, so q is taken anew from the vector after the
        // question is added.
        q = &src.questions.back();
        q->line = lineNo;
      }
      if (q->lines.size() == 5) return Fail(file, lineNo, "more than five question lines");
      if (!fits(78)) return false;
      q->lines.push_back(value);
    } else if (key.size() == 1 && key[0] >= 'A' && key[0] <= 'E') {
      if (!q) return Fail(file, lineNo, "choice outside a question");
      int k = key[0] - 'A';
      if (q->choiceLines[k] == 2) return Fail(file, lineNo, "a choice has at most two lines");
      if (!fits(75)) return false;
      // The count is both the index of the free line and, once raised, the mark that it is used: a
      // second "B:" goes to choices[1][1], a third is refused above.
      q->choices[k][q->choiceLines[k]++] = value;
    } else if (key == "answer") {
      if (!q || value.size() != 1 || value[0] < 'A' || value[0] > 'E') return Fail(file, lineNo, "answer is a letter A to E");
      q->answer = value;
    } else if (key == "hint") {
      if (!q) return Fail(file, lineNo, "hint outside a question");
      if (!fits(58)) return false;
      q->hint = value;
    } else if (q) {
      // Catches option keys too: "time: 60" directly under a question, with no blank line between,
      // is an error.
      return Fail(file, lineNo, "unknown key '" + key + "' in a question");
    } else if (key == "header") {
      if (!fits(40)) return false;
      src.options.reportHeader = CentreHeader(value);
    } else if (key == "time" || key == "hints") {
      // Both ends of the range are allowed: "time: 600" passes and "time: 601" fails, while hints
      // stop at 100.
      long n = 0;
      if (!ParseWholeNumber(value, n) || n < 0 || n > (key == "time" ? 600 : 100))
        return Fail(file, lineNo, "number out of range");
      (key == "time" ? src.options.timeLimit : src.options.hintsAllowed) = static_cast<int>(n);
    } else {
      // Finds the flag the key stands for; null means that the key is none of the known options.
      bool* flag = key == "random-questions"        ? &src.options.randomizeQuestions
                   : key == "random-choices"        ? &src.options.randomizeChoices
                   : key == "inform-right-wrong"    ? &src.options.informRightWrong
                   : key == "inform-correct-answer" ? &src.options.informCorrectAnswer
                                                    : nullptr;
      if (!flag) return Fail(file, lineNo, "unknown option '" + key + "'");
      if (!YesNo(value, *flag)) return Fail(file, lineNo, "expected yes or no");
    }
  }
  if (src.questions.empty()) return Fail(file, lineNo, "no questions");
  if (src.questions.size() > static_cast<std::size_t>(kMaxQuestions)) return Fail(file, lineNo, "more than 100 questions");
  // A missing answer can be told only once the whole file is read, as a blank line or the end of
  // the file closes a question without a check. The message names the question's first line.
  for (const auto& sq : src.questions)
    if (sq.answer == " ") return Fail(file, sq.line, "question without an answer");
  return true;
}

// The bank of the source's questions in order.
void FillBank(QuestionBank& bank, const Source& src) {
  // The inserts start at 1 because the new bank is counted on to hold one question already: three
  // source questions take two inserts. ParseSource has refused an empty source.
  NewBank(bank);
  for (std::size_t i = 1; i < src.questions.size(); ++i) InsertQuestion(bank);
  FirstQuestion(bank);
  for (std::size_t i = 0; i < src.questions.size(); ++i) {
    const SourceQuestion& sq = src.questions[i];
    QuestionRecord& r = bank.current();
    for (std::size_t l = 0; l < sq.lines.size(); ++l) r.questionLines[l] = sq.lines[l];
    r.answer = sq.answer;
    r.hint = sq.hint;
    for (int k = 0; k < 5; ++k) {
      bank.choiceLines[2 * k] = sq.choices[k][0];
      bank.choiceLines[2 * k + 1] = sq.choices[k][1];
    }
    // Has to come before the step to the next question, because the next pass fills the same
    // choiceLines again.
    StoreChoiceLines(bank);
    if (i + 1 < src.questions.size()) NextQuestion(bank);
  }
  FirstQuestion(bank);
  bank.options = src.options;
}

// "PATH: cannot write (file error N)".
std::string CannotWrite(const std::string& path, FileError fileError) {
  return path + ": cannot write (file error " + std::to_string(fileError.code) + ")";
}

}  // namespace

// Stops at the first failure with code 1, leaving the files already written in place; a wrong
// argument count gives 2.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: makesamples SOURCE_DIR OUTPUT_DIR\n");
    return 2;
  }
  ScriptedMachine machine;  // no terminal
  SetMachine(&machine);
  QuestionBank bank;
  SetupSettings setup;
  if (!AllocateBank(bank)) return 1;
  std::string srcDir = argv[1], outDir = argv[2];

  std::vector<std::filesystem::path> sources;
  std::error_code ec;
  // With ec passed, a folder that cannot be opened gives an empty range instead of an exception,
  // so the error is looked at after the loop.
  for (const auto& e : std::filesystem::directory_iterator(srcDir, ec))
    if (e.path().extension() == ".txt") sources.push_back(e.path());
  if (ec) {
    std::fprintf(stderr, "makesamples: %s: %s\n", srcDir.c_str(), ec.message().c_str());
    return 1;
  }
  // A directory is listed in no fixed order; sorting keeps the output and the first failure
  // reported the same from run to run.
  std::sort(sources.begin(), sources.end());

  for (const auto& s : sources) {
    Source src;
    if (!ParseSource(s.string(), src)) return 1;
    FillBank(bank, src);
    std::string path = outDir + "/" + s.stem().string() + ".QZL";
    bank.fileName = path;
    if (QuestionFileResult w = WriteQuestionFile(bank, path); !w.ok()) {
      std::fprintf(stderr, "makesamples: %s\n", CannotWrite(path, w.fileError).c_str());
      return 1;
    }
    // Read back through the program's own reader.
    NewBank(bank);
    QuestionFileResult r = ReadQuestionFile(bank, path);
    // A successful write is not enough: the file must also load, hold as many questions as the
    // source and pass the bank's own consistency check.
    if (!r.ok() || bank.questionCount != static_cast<int>(src.questions.size()) || !BankConsistent(bank)) {
      std::fprintf(stderr, "makesamples: %s does not read back\n", path.c_str());
      return 1;
    }
    std::printf("%s: %d questions\n", path.c_str(), bank.questionCount);
  }

  ApplySetupDefaults(setup);
  ColourScheme colours{};
  ApplyColourDefaults(colours, false);
  // The bank has been through the sources by now, so its options are set back to the defaults
  // before they go into the configuration.
  bank.options = DefaultTestOptions();
  std::string cfg = outDir + "/" + std::string(kConfigName);
  ConfigParts parts{bank.options, colours.screen, colours.test, setup};
  // Borrows the bank's file buffer, which is why the bank is released only after this.
  if (ConfigFileResult w = WriteConfigFile(parts, cfg, bank.fileBuffer); !w.ok()) {
    std::fprintf(stderr, "makesamples: %s\n", CannotWrite(cfg, w.fileError).c_str());
    return 1;
  }
  std::printf("%s\n", cfg.c_str());
  ReleaseBank(bank);
  // The machine is a local of main, so the global pointer to it is cleared before it goes.
  SetMachine(nullptr);
  return 0;
}
