// quizpaper: a test in shuffled versions for paper, each with its answer
// sheet, and the keys apart: as PDF, as text files or sent to the printer.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bank/bank.h"
#include "paper/pdf.h"
#include "paper/text.h"
#include "paper/versions.h"
#include "platform/cmdline.h"
#include "platform/dosfs.h"
#include "platform/folder.h"
#include "platform/host.h"
#include "results/paperset.h"
#include "results/store.h"
#include "platform/real_printer.h"
#include "platform/settings.h"
#include "platform/wholefile.h"

namespace {

// TakeRequest tells these apart by long name, so a name changed here must change there too. An
// option added here needs its own branch there, because the last branch takes whatever is left as
// --print.
constexpr qz::OptionSpec kOptions[] = {
    {"versions", 'n', "N", "how many versions, 1 to 26 (default 1)"},
    {"seed", 0, "S", "the seed of the shuffles (default: drawn)"},
    {"shuffle", 0, "WHAT", "questions, choices, both or none"},
    {"text", 0, "DIR", "write the versions and keys as text into DIR"},
    {"print", 0, {}, "send each version to the printer as a job"},
    {"output", 'o', "FILE.pdf", "the versions as PDF (default: NAME.pdf beside TEST)"},
    {"keys", 0, "FILE.pdf", "the keys as PDF (default: NAME-keys.pdf beside TEST)"},
    {"paper", 0, "SIZE", "a4 or letter (default: /etc/papersize, else a4)"},
    {"results", 0, "LOCATION", "the results store the set is recorded in"},
};

// 0 all done, 1 nothing done, 2 done with something left out.
constexpr int kNothingDone = 1;

// A wrong command line ends with kNothingDone, the same status Fail returns, so scripts see 1 in
// both cases.
constexpr qz::ProgramUsage kUsage{
    .program = "quizpaper",
    .package = "Quizlantern",
    .version = QZ_VERSION,
    .synopsis = "[OPTION]... TEST",
    .help = "Make shuffled versions of a test (a question file, .QZL) for paper: each with\n"
            "lines for name, class and date, its questions and choices in its own order and\n"
            "an answer sheet; and the keys of all versions apart from them.\n"
            "\n"
            "The versions go to NAME.pdf and the keys to NAME-keys.pdf beside TEST, unless\n"
            "only --text or --print is given.  Each run is recorded in the results store\n"
            "as a numbered set; the same TEST, seed and options give the same set again.\n"
            "\n",
    .helpAfter = "\n"
                 "The store is --results, else QUIZLANTERN_RESULTS, else the setting 'results'\n"
                 "of quizlantern.conf, else $XDG_DATA_HOME/quizlantern/results.sqlite.  The\n"
                 "pages are dated by the set's creation, or by SOURCE_DATE_EPOCH when it is set.\n"
                 "The last line on standard output names the set, the seed and the files written.\n"
                 "Exit status: 0 when all was done, 1 when nothing was.\n"
                 "\n"
                 "Full documentation: man quizpaper\n",
    .maxOperands = 1,
    .usageStatus = kNothingDone,
    .options = kOptions};

// 16 * 1,048,576 = 16,777,216 bytes, the most that is read of the test file or of a font.
constexpr std::size_t kLimit = std::size_t{16} << 20;
// Both fonts are needed as soon as a PDF is made, and the run fails if either cannot be read. A
// run with just --text or --print does not open them.
constexpr const char* kFontRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
constexpr const char* kFontBold = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf";

void Line(const std::string& s) { qz::WriteMessageLine(s); }

// Returns the exit status so that main can report and leave in one statement.
int Fail(const std::string& why) {
  Line("quizpaper: " + why);
  return kNothingDone;
}

// The optional members keep "not given" apart from every value that can be given: a seed of 0 is a
// real seed, while an absent one is drawn. main fills in the defaults later, as some depend on the
// test itself.
struct Request {
  std::string test;
  int versions = 1;
  std::optional<std::uint64_t> seed;
  std::optional<qz::Shuffle> shuffle;
  std::optional<std::string> textDir;
  bool print = false;
  std::optional<std::string> pdf, keysPdf;
  std::optional<qz::PaperSize> paper;
  std::optional<std::string> results;
};

// Refuses the empty string, signs and spaces, the last two of which the std::sto functions would
// accept at the front. Twenty characters is the length of the largest 64-bit number, but a
// 20-digit value can still be too big, so callers converting long values must catch the exception.
bool Digits(const std::string& s) {
  if (s.empty() || s.size() > 20) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Turns the parsed options into a Request, ending the program through ExitWithUsage at the first
// refused value. A repeated option overwrites its earlier value.
Request TakeRequest(const qz::CommandLine& cl) {
  Request r;
  if (cl.operands.empty()) qz::ExitWithUsage(kUsage, "missing TEST");
  r.test = cl.operands[0];
  for (const qz::ParsedOption& o : cl.options) {
    if (o.longName == "versions") {
      // The order matters: digits and length are checked first, so std::stoi sees one or two
      // digits and cannot throw. "07" is taken as 7, "0" is refused as too small and "100" by its
      // length.
      if (!Digits(o.value) || o.value.size() > 2 || std::stoi(o.value) < 1 || std::stoi(o.value) > qz::kMaxVersions)
        qz::ExitWithUsage(kUsage, "--versions takes 1 to 26, not '" + o.value + "'");
      r.versions = std::stoi(o.value);
    } else if (o.longName == "seed") {
      bool ok = Digits(o.value);
      unsigned long long v = 0;
      // 18446744073709551615 converts, while 18446744073709551616 also has 20 digits and passes
      // Digits but makes std::stoull throw, which is turned into the same refusal.
      if (ok) try {
          v = std::stoull(o.value);
        } catch (...) {
          ok = false;
        }
      if (!ok) qz::ExitWithUsage(kUsage, "--seed takes a whole number from 0 to 18446744073709551615");
      r.seed = v;
    } else if (o.longName == "shuffle") {
      qz::Shuffle s;
      if (!qz::ShuffleFromName(o.value, s))
        qz::ExitWithUsage(kUsage, "unknown --shuffle '" + o.value + "' (questions, choices, both or none)");
      r.shuffle = s;
    } else if (o.longName == "text") {
      r.textDir = o.value;
    } else if (o.longName == "output") {
      r.pdf = o.value;
    } else if (o.longName == "keys") {
      r.keysPdf = o.value;
    } else if (o.longName == "results") {
      r.results = o.value;
    } else if (o.longName == "paper") {
      qz::PaperSize p;
      if (!qz::PaperSizeFromName(o.value, p)) qz::ExitWithUsage(kUsage, "unknown --paper '" + o.value + "' (a4 or letter)");
      r.paper = p;
    } else {
      r.print = true;
    }
  }
  return r;
}

// Four random bytes make a seed from 0 to 4294967295, short enough to copy by hand into --seed. If
// no random bytes can be had, the current time serves instead.
std::uint64_t DrawnSeed() {
  std::uint8_t b[4] = {};
  if (!qz::RandomBytes(b, sizeof b)) return static_cast<std::uint64_t>(qz::UtcNow());
  // The first byte is the highest: 0, 0, 1, 2 gives 258. The bytes are widened before the shift
  // because a byte of 128 or more shifted by 24 would not fit an int.
  return (std::uint64_t{b[0]} << 24) | (std::uint64_t{b[1]} << 16) | (std::uint64_t{b[2]} << 8) | b[3];
}

// SOURCE_DATE_EPOCH when it is set.
std::optional<std::int64_t> SourceDate() {
  // A value that is not all digits, or is too large for std::stoll, counts as not set and raises
  // no error.
  if (std::optional<std::string> e = qz::Environment("SOURCE_DATE_EPOCH"); e && Digits(*e)) {
    try {
      return static_cast<std::int64_t>(std::stoll(*e));
    } catch (...) {
    }
  }
  return std::nullopt;
}

// The set in the store: the one these versions were made as before, or a
// new one.  Its number in `number`, its time in `created`.
bool RecordSet(const Request& r, const qz::PaperTest& t, const qz::SetHeading& h,
               const std::vector<qz::PaperVersion>& versions, qz::PaperSetRecord& set, std::string& why) {
  // Warnings about the settings are shown but do not stop the run; failing to locate or open the
  // store does.
  std::vector<std::string> warnings;
  qz::Settings settings = qz::ReadProgramSettings({}, warnings);
  for (const std::string& w : warnings) Line(w);
  qz::StoreLocation loc;
  if (!qz::LocateStore(r.results, settings.results, loc, why)) return false;
  std::unique_ptr<qz::PaperSets> sets = qz::OpenPaperSets(loc, why);
  if (!sets) return false;
  set.digest = t.digest;
  set.testName = t.name;
  set.seed = h.seed;
  set.shuffle = std::string(qz::ShuffleName(h.shuffle));
  set.versions = static_cast<int>(versions.size());
  // The time proposed for a new set. For a set already in the store, main goes by the time that
  // findOrAdd leaves in the record.
  set.created = SourceDate().value_or(qz::UtcNow());
  set.orders = qz::EncodeOrders(versions);
  bool reused = false;
  // The record serves as both question and answer: it goes in with the digest, seed, shuffle,
  // count and orders, and number and created are read from it afterwards.
  if (!sets->findOrAdd(set, reused, why)) {
    why = qz::ShownLocation(loc) + ": " + why;
    return false;
  }
  // The orders are compared again after the lookup, since a reused set may have been stored with
  // other orders. Papers carrying that number would then not match what the store holds for it, so
  // the run stops before anything is written.
  if (set.orders != qz::EncodeOrders(versions)) {
    why = "set " + std::to_string(set.number) + " in the store holds other orders than these versions";
    return false;
  }
  return true;
}

// Sends one text as one job and leaves the reason in why when it fails.
bool PrintJob(const std::string& text, std::string& why) {
  qz::CupsJob job;
  qz::JobStart s = job.start();
  if (s != qz::JobStart::Started) {
    why = s == qz::JobStart::Busy ? "the printer cannot take a job now" : "no printer to send the job to";
    return false;
  }
  // end is called only when the write succeeded; if either fails, the started job is abandoned and
  // not left half sent.
  if (!job.write(text.data(), text.size()) || !job.end()) {
    job.abandon();
    why = "the job could not be sent to the printer";
    return false;
  }
  return true;
}

}  // namespace

// The set is recorded before any output is made, because its number belongs in the heading of the
// pages. The PDF, text and printer parts then follow in that order, and the first failure ends the
// run.
int main(int argc, char** argv) {
  qz::CommandLine cl = qz::TakeCommandLine(kUsage, argc, argv);
  Request r = TakeRequest(cl);

  std::string bytes, why;
  if (qz::WholeFileResult read = qz::ReadWholeFile(qz::ProgramName(r.test), kLimit, bytes); !read.ok())
    return Fail(r.test + ": " + qz::WholeFileMessage(read, kLimit));
  static qz::QuestionBank bank;
  if (!qz::ObtainBankStorage(bank)) return Fail("not enough memory");
  // fileName keeps the extension and is used for the test and the PDF titles; base is the name the
  // output files are built from.
  std::string fileName{qz::BaseName(r.test).view()};
  const qz::PathParts parts = qz::SplitPath(r.test);
  const std::string folder{parts.dir.view()}, base{parts.name.view()};
  qz::PaperTest test;
  if (!qz::PaperTestFromBytes(bank, bytes, fileName, test, why)) return Fail(r.test + ": " + why);

  qz::SetHeading heading;
  // Tested for presence and not for its value, so --seed 0 is honoured.
  heading.seed = r.seed ? *r.seed : DrawnSeed();
  heading.shuffle = r.shuffle ? *r.shuffle : qz::DefaultShuffle(test);
  // The same test, count, seed and shuffle must give the same versions again; RecordSet relies on
  // this when it compares the orders with a stored set.
  std::vector<qz::PaperVersion> versions = qz::MakeVersions(test, r.versions, heading.seed, heading.shuffle);
  qz::PaperSetRecord set;
  if (!RecordSet(r, test, heading, versions, set, why)) return Fail(why);
  heading.number = set.number;
  // SOURCE_DATE_EPOCH wins even over the time of a reused set. Without it, a set made again
  // carries the date of its first creation.
  std::int64_t created = SourceDate().value_or(set.created);
  // Keeps the first ten characters, the length of a date written YYYY-MM-DD.
  heading.date = qz::FormatUtc(created).substr(0, 10);

  std::vector<std::string> written;
  // PDF unless only text or printing was asked for.
  if (r.pdf || r.keysPdf || (!r.textDir && !r.print)) {
    // Naming one file still produces both: for exams/bio.QZL, --keys k.pdf writes exams/bio.pdf
    // and k.pdf. Nothing is put between folder and base, so folder has to bring its own separator.
    std::string pdf = r.pdf ? *r.pdf : folder + base + ".pdf";
    std::string keysPdf = r.keysPdf ? *r.keysPdf : folder + base + "-keys.pdf";
    qz::PdfFonts fonts;
    // Both fonts are loaded before any page is laid out, so a missing one stops the run before a
    // PDF is written.
    for (auto [file, place] : {std::pair{kFontRegular, &fonts.regular}, std::pair{kFontBold, &fonts.bold}})
      if (qz::WholeFileResult read = qz::ReadWholeFile(file, kLimit, *place); !read.ok())
        return Fail(std::string(file) + ": " + qz::WholeFileMessage(read, kLimit));
    qz::PdfDocument doc;
    doc.created = created;
    doc.title = fileName;
    if (r.paper) {
      doc.paper = *r.paper;
    } else {
      // A missing or unreadable /etc/papersize is no error; doc.paper then keeps its initial
      // value.
      std::string setting;
      if (qz::ReadWholeFile("/etc/papersize", 4096, setting).ok()) doc.paper = qz::PaperSizeFromSetting(setting);
    }
    std::string out;
    std::vector<int> pages;
    if (!qz::VersionsPdf(test, versions, heading, fonts, doc, out, pages, why)) return Fail(pdf + ": " + why);
    if (qz::WholeFileResult w = qz::WriteWholeFile(qz::ProgramName(pdf), out); !w.ok())
      return Fail(pdf + ": " + qz::WholeFileMessage(w, kLimit));
    // Names are added after the write succeeded, so the closing line lists finished output.
    written.push_back(pdf);
    // The document settings and the out buffer are used again for the keys; just the title
    // differs.
    doc.title = fileName + " keys";
    if (!qz::KeysPdf(test, versions, heading, fonts, doc, out, why)) return Fail(keysPdf + ": " + why);
    if (qz::WholeFileResult w = qz::WriteWholeFile(qz::ProgramName(keysPdf), out); !w.ok())
      return Fail(keysPdf + ": " + qz::WholeFileMessage(w, kLimit));
    written.push_back(keysPdf);
  }
  if (r.textDir) {
    if (!qz::MakeFolders(*r.textDir, why)) return Fail(*r.textDir + ": " + why);
    // Writes one file into the folder and notes it in written. On failure the reason is left in
    // why for the caller's message.
    auto put = [&](const std::string& name, const std::string& text) {
      if (!qz::WriteFileAtomically(*r.textDir, name, text, why)) return false;
      written.push_back(*r.textDir + "/" + name);
      return true;
    };
    // For base bio, version A becomes bio-A.txt; the keys of all versions share the single file
    // bio-keys.txt.
    for (const qz::PaperVersion& v : versions)
      if (!put(base + "-" + v.letter + ".txt", qz::VersionText(test, v, heading)))
        return Fail(*r.textDir + "/" + base + "-" + v.letter + ".txt: " + why);
    if (!put(base + "-keys.txt", qz::KeysText(test, versions, heading)))
      return Fail(*r.textDir + "/" + base + "-keys.txt: " + why);
  }
  if (r.print) {
    // Each version is a job of its own, and the keys are not sent to the printer.
    for (const qz::PaperVersion& v : versions) {
      if (!PrintJob(qz::VersionText(test, v, heading), why))
        return Fail("version " + std::string(1, v.letter) + " not printed: " + why);
      written.push_back(std::string("version ") + v.letter + " to the printer");
    }
  }
  // Two files give "SET: bio.pdf, bio-keys.pdf", with SET standing for what SetName returns: a
  // space before the first name, a comma and a space before each later one.
  std::string last = qz::SetName(heading) + ":";
  for (std::size_t i = 0; i < written.size(); ++i) last += (i ? ", " : " ") + written[i];
  // Written to descriptor 1, standard output, where a script can pick up the names.
  qz::WriteText(1, last + "\n");
  return 0;
}
