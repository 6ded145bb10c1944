#include "formats/convert.h"

#include <optional>
#include <utility>
#include <vector>

#include "bank/qfile.h"
#include "formats/text.h"
#include "platform/dosfs.h"
#include "platform/wholefile.h"

namespace qz {

namespace {

struct FormatInfo {
  Format f;
  std::string_view name, title, ext;
  // What the format can do here: be read as input, keep a question's hint, keep the request to
  // shuffle choices.
  bool read, hints, shuffle;
};
constexpr FormatInfo kFormats[] = {
    {Format::Qzl, "qzl", "the question file", ".QZL", true, true, true},
    {Format::Gift, "gift", "GIFT", ".gift", true, false, false},
    {Format::Aiken, "aiken", "Aiken", ".txt", true, false, false},
    {Format::MoodleXml, "moodlexml", "Moodle XML", ".xml", true, true, true},
    {Format::Qti, "qti", "QTI", ".zip", true, false, true},
};

// Null for Format::Unknown, which has no row, so callers test the result before using it.
const FormatInfo* Info(Format f) {
  for (const auto& i : kFormats)
    if (i.f == f) return &i;
  return nullptr;
}

}  // namespace

Format FormatFromName(std::string_view name) {
  for (const auto& i : kFormats)
    if (SameNoCase(i.name, name)) return i.f;
  return Format::Unknown;
}

Format FormatFromExtension(std::string_view path) {
  // The learning system's own name for its GIFT files.
  if (EndsWithNoCase(path, ".gift.txt") && path.size() > 9 && path[path.size() - 10] != '/') return Format::Gift;
  PathParts p = SplitPath(path);
  if (p.ext.empty()) return Format::Unknown;
  for (const auto& i : kFormats)
    if (SameNoCase(i.ext, p.ext.view())) return i.f;
  return Format::Unknown;
}

const char* FormatTitle(Format f) {
  const FormatInfo* i = Info(f);
  return i ? i->title.data() : "an unknown format";
}
bool CanRead(Format f) { return Info(f) && Info(f)->read; }
bool CarriesHints(Format f) { return Info(f) && Info(f)->hints; }
bool CarriesShuffle(Format f) { return Info(f) && Info(f)->shuffle; }

void ReadFormat(Format f, std::string_view data, SourceSink& sink, ReadOutcome& o) {
  switch (f) {
    case Format::Gift: ReadGift(data, sink, o); break;
    case Format::Aiken: ReadAiken(data, sink, o); break;
    case Format::MoodleXml: ReadMoodleXml(data, sink, o); break;
    case Format::Qti: ReadQti(data, sink, o); break;
    default: break;
  }
}

namespace {

struct Run {
  QuestionBank& bank;
  const ConvertJob& job;
  ConvertEvents& events;
  ConvertSummary& s;
  bool overflow = false;  // more than 100 questions without --split
  int part = 0;           // parts written so far with --split
  std::string out;        // the output's bytes: a question file or a package
  DocBytes doc;           // a document of the other formats
  struct Part {
    std::string path, bytes;
  };
  std::vector<Part> parts;  // with --split: every part, saved at the end

  // The output as messages name it.
  std::string_view OutputName() const { return job.output == "-" ? std::string_view("standard output") : job.output; }

  // Records the failure but does not stop anything: callers return false themselves, often as
  // "return Fatal(...), false". The first message wins, so a later, more general one cannot hide
  // the cause.
  void Fatal(std::string_view where, int line, std::string_view message) {
    if (s.fatal) return;
    s.fatal = true;
    s.fatalWhere = where;
    s.fatalLine = line;
    s.fatalMessage = message;
  }

  // ---- input ----

  // The input's bytes, from its file or standard input.
  bool ReadInput(std::string& data) {
    WholeFileResult r = job.input == "-" ? ReadStandardInput(kMaxInputBytes, data)
                                         : ReadWholeFile(ProgramName(job.input), kMaxInputBytes, data);
    if (r.ok()) return true;
    return Fatal(job.input, 0, WholeFileMessage(r, kMaxInputBytes)), false;
  }

  bool ReadQzl() {
    // A named file is read by blocks straight into the bank's buffer.  One
    // that cannot be read so, or is larger than inputs may be, is read whole
    // as any input, for its message.
    if (job.input != "-") {
      QuestionFileReader r;
      QuestionFileResult read = OpenQuestionFile(r, bank, ProgramName(job.input));
      if (read.ok() && static_cast<std::uint64_t>(r.file.size) <= kMaxInputBytes && ReadQuestions(r, bank).ok()) {
        s.tally.read = s.tally.converted = bank.questionCount;
        return true;
      }
    }
    std::string data;
    if (!ReadInput(data)) return false;
    // Bytes in memory are opened and read whole: only their form can be wrong.
    std::string_view name = job.input == "-" ? std::string_view("NONAME") : std::string_view(job.input);
    if (!DecodeQuestionFile(bank, data, ProgramName(name)).ok()) return Fatal(job.input, 0, "is not a question file"), false;
    s.tally.read = s.tally.converted = bank.questionCount;
    return true;
  }

  // ---- into the bank ----

  struct Sink : SourceSink {
    Run& run;
    BankQuestion mapped;
    LeftOut why;
    explicit Sink(Run& r) : run(r) {}
    void question(const SourceQuestion& q) override { run.Take(q, mapped, why); }
    void stray(int line, std::string_view what) override {
      ++run.s.strays;
      run.events.stray(line, what);
    }
    // The first category names the bank's report header; the rest are dropped.
    void category(int, std::string_view name) override {
      Utf8Buf<512> last;
      LastCategoryPart(name, last.ref());
      if (run.headerTaken || last.empty()) {
        ++run.s.tally.categories;
        return;
      }
      run.header = HeaderFromName(last.view());
      run.headerTaken = true;
    }
  };

  Text<40> header;  // from the input's first category, when it has one
  bool headerTaken = false;

  int shuffles = 0;  // questions in the bank that ask for their choices shuffled

  // Choices shuffled in every question of the bank: its option.
  void CloseBank() {
    bank.options.randomizeChoices = shuffles > 0 && shuffles == bank.questionCount;
    if (headerTaken) bank.options.reportHeader = header;
    FinishFilling(bank);
  }

  // Called by the sink for each question as the reader finds it: map, count, make room if the bank
  // is full, append.
  void Take(const SourceQuestion& q, BankQuestion& mapped, LeftOut& why) {
    ConversionTally& t = s.tally;
    ++t.read;
    if (!MapQuestion(q, mapped, t, why)) {
      ++t.leftOut;
      // The number given is the question's place in the input, from 1, counting those left out
      // before it.
      events.leftOut(why.line, t.read, why.reason);
      return;
    }
    ++t.converted;
    // Tested before appending, so a bank is written only when another question needs the room.
    // With 250 questions, number 101 sends out part 1 and number 201 part 2; Convert writes the
    // last 50 as part 3. Exactly 100 questions never count as split.
    if (bank.questionCount == kMaxQuestions) {
      if (!job.split) {
        // Reading goes on without storing, so that the message in Convert can give the full number
        // of questions.
        overflow = true;
        return;
      }
      // A full bank goes out as the next part, and the new question starts the next.
      CloseBank();
      if (!job.check) WritePart(++part);
      StartFilling(bank);
      shuffles = 0;
    }
    // Counted after a possible change of bank, so the count belongs to the bank that receives the
    // question.
    if (q.shuffle == 1) ++shuffles;
    AddQuestion(bank, mapped);
  }

  bool ReadSource() {
    std::string data;
    if (!ReadInput(data)) return false;
    ReadOutcome o;
    // A package's bytes are no text; its documents are prepared as they are read.
    if (s.from != Format::Qti && !PrepareInput(data, o)) return Fatal(job.input, o.line, o.message), false;
    // A text file is Aiken by its ANSWER lines, else GIFT by its answer blocks.
    if (s.from == Format::Aiken && job.from == Format::Unknown) {
      s.from = HasAnswerLine(data) ? Format::Aiken : HasAnswerBlock(data) ? Format::Gift : Format::Unknown;
      if (s.from == Format::Unknown)
        return Fatal(job.input, 0,
                     "does not have Aiken's shape (\"ANSWER:\" lines) nor GIFT's (answer blocks in braces); "
                     "name its format with --from"),
               false;
      s.chosen = true;
    }
    StartFilling(bank);
    bank.options = DefaultTestOptions();
    Sink sink(*this);
    ReadFormat(s.from, data, sink, o);
    if (!o.ok) return Fatal(job.input, o.line, o.message), false;
    CloseBank();
    return true;
  }

  // ---- out of the bank ----

  void NoteOptions() {
    const TestOptions& o = bank.options;
    auto note = [&](bool set, bool carried, std::string_view what) {
      if (!set || carried || s.optionsNotCarried.find(what) != std::string::npos) return;
      if (!s.optionsNotCarried.empty()) s.optionsNotCarried += ", ";
      s.optionsNotCarried += what;
    };
    bool qzl = s.to == Format::Qzl;
    note(o.timeLimit != 0, qzl, "time limit");
    note(o.randomizeQuestions, qzl, "random question order");
    note(o.randomizeChoices, CarriesShuffle(s.to), "random choice order");
    note(o.hintsAllowed != 0, qzl, "hints allowed");
    note(!o.informRightWrong, qzl, "taker not told right or wrong");
    note(!o.informCorrectAnswer, qzl, "right answer not shown");
    note(!IsBlank(o.reportHeader), s.to != Format::Aiken, "report header");
  }

  // The bank in the target format, into `doc` (a package into `out`).
  void Render(std::string_view title) {
    doc.clear();
    int slots[kMaxQuestions];
    int n = BankOrder(bank, slots);
    // Room for the whole document at once: nothing grows per question.  A
    // package's own bytes are sized by the zip writer once the assessment
    // is made.
    doc.reserve(static_cast<std::size_t>(n) * 6000 + 4096);
    // The report header as the category, or as the assessment's title.
    Utf8Buf<256> named;
    AppendPcText(named.ref(), Trim(bank.options.reportHeader));
    if (s.to == Format::Gift && !named.empty()) WriteGiftCategory(named.view(), doc);
    if (s.to == Format::MoodleXml) StartMoodleXml(doc, named.view());
    if (s.to == Format::Qti) StartQti(doc, named.empty() ? title : named.view());
    ExportQuestion e;
    LeftOut why;
    bool shuffle = bank.options.randomizeChoices;
    for (int i = 0; i < n; ++i) {
      if (!ExportFromBank(bank, slots[i], i + 1, e, why)) {
        ++s.tally.leftOut;
        --s.tally.converted;
        events.leftOut(0, i + 1, why.reason);
        continue;
      }
      if (const char* cannot = s.to == Format::Aiken ? AikenCannotCarry(e) : nullptr) {
        ++s.tally.leftOut;
        --s.tally.converted;
        events.leftOut(0, i + 1, cannot);
        continue;
      }
      if (!e.hint.empty() && !CarriesHints(s.to)) ++s.tally.hintsNotCarried;
      switch (s.to) {
        case Format::Gift: WriteGift(e, doc); break;
        case Format::Aiken: WriteAiken(e, doc); break;
        case Format::MoodleXml: WriteMoodleXml(e, shuffle, doc); break;
        case Format::Qti: WriteQti(e, shuffle, doc); break;
        default: break;
      }
    }
    if (s.to == Format::MoodleXml) EndMoodleXml(doc);
    if (s.to == Format::Qti) {
      EndQti(doc);
      out.clear();
      if (!QtiPackage(doc.view(), out)) Fatal(OutputName(), 0, "the package could not be made (out of memory)");
    }
  }

  // Standard output takes the bytes as they are; a file gets them through a
  // temporary file renamed over it.
  bool Emit(std::string_view path, std::string_view bytes) {
    // The parts of a split wait until all are made, to be saved together.
    if (job.split && path != "-") {
      parts.push_back({std::string(path), std::string(bytes)});
      return true;
    }
    WholeFileResult r = path == "-" ? WriteStandardOutput(bytes) : WriteWholeFile(ProgramName(path), bytes, &bank.sweep);
    if (r.ok()) return true;
    return Fatal(path == "-" ? std::string_view("standard output") : path, 0, WholeFileMessage(r, 0)), false;
  }

  // NAME-k.EXT beside NAME.EXT.
  std::string PartPath(int k) const {
    std::string_view p = job.output;
    // The extension's length includes its dot. For "quiz.gift" that is 9 - 5 = 4, so part 2
    // becomes "quiz" + "-2" + ".gift"; without an extension the number goes at the end.
    std::size_t dot = p.size() - SplitPath(p).ext.size();
    return std::string(p.substr(0, dot)) + "-" + std::to_string(k) + std::string(p.substr(dot));
  }

  std::string Title() const {
    // The input's name without folder and extension; only the QTI document uses it.
    return std::string(SplitPath(job.input == "-" ? std::string_view("Questions") : job.input).name.view());
  }

  // A file is renamed over the output: a device, a FIFO or a folder there is
  // never replaced by one.  `regular`, when given, is set to which file is
  // there, if one is.
  bool OutputTakesAFile(std::string_view path, std::optional<FileId>* regular = nullptr) {
    FileId id;
    EntryKind kind = path == "-" ? EntryKind::kNone : KindOf(ProgramName(path), &id);
    if (regular && kind == EntryKind::kRegular) *regular = id;
    if (kind == EntryKind::kNone || kind == EntryKind::kRegular) return true;
    Fatal(path, 0, kind == EntryKind::kFolder ? "is a folder, not a file" : "is not a regular file; - writes to standard output");
    return false;
  }

  bool WriteTo(const std::string& path) {
    // The named output was looked at before reading; a part not yet.
    if (path != job.output && !OutputTakesAFile(path)) return false;
    NoteOptions();
    bool ok;
    if (s.to == Format::Qzl) {
      EncodeQuestionFile(bank, out);
      ok = Emit(path, out);
    } else {
      Render(Title());
      if (s.fatal) return false;
      // Every question left out on the way out: nothing worth a file.
      if (s.tally.converted == 0) return Fatal(job.input, 0, "no question could be converted"), false;
      ok = Emit(path, s.to == Format::Qti ? std::string_view(out) : doc.view());
    }
    if (ok) {
      if (!s.written.empty()) s.written += ", ";
      s.written += path == "-" ? "standard output" : path;
    }
    return ok;
  }

  // Every part in place, or none: a part that cannot be written leaves
  // nothing of the others either.  They share the bank's sweep, so that
  // their folder is listed once.
  bool PlaceParts() {
    std::vector<Text<kPathMax>> names;
    std::vector<WholeFileOut> files;
    names.reserve(parts.size());
    for (const Part& p : parts) names.push_back(ProgramName(p.path));
    for (std::size_t i = 0; i < parts.size(); ++i) files.push_back({names[i].view(), parts[i].bytes});
    std::size_t failed = 0;
    WholeFileResult r = WriteWholeFiles(files.data(), files.size(), failed, &bank.sweep);
    if (r.ok()) return true;
    s.written.clear();
    return Fatal(parts[failed].path, 0, WholeFileMessage(r, 0)), false;
  }

  void WritePart(int k) {
    // After a failed part the reader still runs to its end, but no further part is written;
    // Convert sees the fatal flag afterwards.
    if (!s.fatal) WriteTo(PartPath(k));
  }
};

}  // namespace

int Convert(QuestionBank& bank, const ConvertJob& job, ConvertEvents& events, ConvertSummary& s) {
  s = ConvertSummary{};
  Run run{bank, job, events, s};
  s.from = job.from != Format::Unknown ? job.from : job.input == "-" ? Format::Unknown : FormatFromExtension(job.input);
  if (s.from == Format::Unknown) {
    run.Fatal(job.input, 0,
              job.input == "-" ? "standard input needs its format named with --from"
                               : "the format cannot be told from the extension; name it with --from");
    return 1;
  }
  if (!CanRead(s.from)) {
    run.Fatal(job.input, 0, std::string(FormatTitle(s.from)) + " is written, not read");
    return 1;
  }
  if (!job.check) {
    s.to = job.to != Format::Unknown ? job.to : job.output == "-" ? Format::Unknown : FormatFromExtension(job.output);
    if (s.to == Format::Unknown) {
      run.Fatal(run.OutputName(), 0,
                job.output == "-" ? "standard output needs its format named with --to"
                                  : "the format cannot be told from the extension; name it with --to");
      return 1;
    }
    if (job.split && job.output == "-") {
      run.Fatal(run.OutputName(), 0, "--split needs an output file name");
      return 1;
    }
    std::optional<FileId> there;
    if (!run.OutputTakesAFile(job.output, &there)) return 1;
    // Written over its own input, the source would be gone before it is read whole.
    if (job.input != "-" && there && SameFile(ProgramName(job.input), *there)) {
      run.Fatal(job.output, 0, "is the input file itself; it is not written over");
      return 1;
    }
  }
  bool read = s.from == Format::Qzl ? run.ReadQzl() : run.ReadSource();
  if (!read || s.fatal) return 1;
  ConversionTally& t = s.tally;
  if (run.overflow) {
    run.Fatal(job.input, 0,
              std::to_string(t.converted) + " questions; the question file holds at most 100 (--split writes several files)");
    return 1;
  }
  if (t.converted == 0) {
    run.Fatal(job.input, 0, t.read == 0 ? "no questions in it" : "no question could be converted");
    return 1;
  }
  if (!job.check) {
    std::string path = run.part > 0 ? run.PartPath(run.part + 1) : std::string(job.output);
    if (!run.WriteTo(path) || (job.split && !run.PlaceParts())) return 1;
  }
  return t.leftOut > 0 || s.strays > 0 ? 2 : 0;
}

std::string SummaryLine(const ConvertJob& job, const ConvertSummary& s) {
  const ConversionTally& t = s.tally;
  std::string line(job.input == "-" ? "standard input" : job.input);
  auto add = [&](std::string_view part) {
    line += "; ";
    line += part;
  };
  line += ": " + std::to_string(t.read) + (t.read == 1 ? " question" : " questions") + " read, " +
          std::to_string(t.converted) + " converted, " + std::to_string(t.leftOut) + " left out";
  if (s.strays) add(std::to_string(s.strays) + (s.strays == 1 ? " stray line" : " stray lines") + " passed over");
  if (s.chosen) add(std::string("read as ") + FormatTitle(s.from));
  if (t.plainChars) add(std::to_string(t.plainChars) + (t.plainChars == 1 ? " character" : " characters") + " made plain");
  std::string dropped;
  auto drop = [&](int n, std::string_view one, std::string_view many) {
    if (!n) return;
    if (!dropped.empty()) dropped += ", ";
    dropped += std::to_string(n) + " " + std::string(n == 1 ? one : many);
  };
  drop(t.titles, "title", "titles");
  drop(t.categories, "category", "categories");
  drop(t.feedback, "feedback text", "feedback texts");
  drop(t.generalFeedback, "general feedback text", "general feedback texts");
  drop(t.extraHints, "second hint", "further hints");
  drop(t.negativeMarks, "negative mark on a wrong choice", "negative marks on wrong choices");
  if (!dropped.empty()) add("dropped (no place in the question file): " + dropped);
  if (t.hintsNotCarried)
    add(std::string("hints are not carried by ") + FormatTitle(s.to) + ": " + std::to_string(t.hintsNotCarried) +
        " left out");
  if (!s.optionsNotCarried.empty()) add(std::string("not carried by ") + FormatTitle(s.to) + ": " + s.optionsNotCarried);
  if (job.check) add("checked only, nothing written");
  else if (!s.written.empty()) add("written: " + s.written);
  else add("nothing written");
  return line;
}

}  // namespace qz
