// quizresults: the teacher's view of the results store: the attempts, a
// spreadsheet file, the item analysis and a page of charts.
#include <algorithm>
#include <cerrno>
#include <iterator>
#include <string>
#include <vector>

#include "bank/bank.h"
#include "paper/marking.h"
#include "platform/cmdline.h"
#include "platform/dosfs.h"
#include "platform/folder.h"
#include "platform/host.h"
#include "platform/settings.h"
#include "platform/wholefile.h"
#include "results/analysis.h"
#include "results/digest.h"
#include "results/paperset.h"
#include "results/output.h"
#include "results/store.h"

namespace {

// The second field is the one-letter form, 0 for none. A new entry is refused for every command
// until it gets a line in Allowed, and it also needs its own arm in TakeRequest.
constexpr qz::OptionSpec kOptions[] = {
    {"results", 0, "LOCATION", "the results store: SQLite file or postgresql URI"},
    {"output", 'o', "FILE", "csv, report: write to FILE (- for standard output)"},
    {"attempts", 0, "WHICH", "items, report: first, last, best or all (first)"},
    {"format", 0, "FORMAT", "items: text or json (text)"},
    {"group", 0, "GROUP", "init: an SQLite store shared by GROUP"},
    {"grant-students", 0, "ROLE", "init: PostgreSQL ROLE may only store attempts"},
    {"set", 0, "N", "paper: the set the answers were written on"},
};

// As quizconv: 0 all done, 2 done with some rows left out, 1 nothing done.
constexpr int kNothingDone = 1;
constexpr int kSomeLeftOut = 2;

// usageStatus makes a wrong command line end with 1, which keeps 2 for work done with gaps.
// maxOperands counts the command itself: paper TEST FILE.csv is the longest form, and TakeRequest
// narrows the limit to two for the others.
constexpr qz::ProgramUsage kUsage{
    .program = "quizresults",
    .package = "Quizlantern",
    .version = QZ_VERSION,
    .synopsis = "[--results LOCATION] COMMAND [ARGUMENT]...",
    .help = "Show the attempts kept in the results store, write them as a spreadsheet file,\n"
            "and analyse each question of a test.\n"
            "\n"
            "Commands:\n"
            "  init [LOCATION]      prepare the store (--group, --grant-students)\n"
            "  list [TEST]          the attempts, newest first\n"
            "  csv [TEST] [-o FILE] one row per attempt (RFC 4180)\n"
            "  items TEST           the item analysis (--attempts, --format)\n"
            "  report TEST -o FILE  a page of charts and tables (HTML)\n"
            "  paper TEST --set N FILE.csv\n"
            "                       mark answers on paper (CSV: login,name,version,answers)\n"
            "\n"
            "TEST is a question file (its attempts are found by the file's SHA-256) or a\n"
            "file name as stored.  The store is --results, else QUIZLANTERN_RESULTS, else\n"
            "the setting 'results' of quizlantern.conf, else\n"
            "$XDG_DATA_HOME/quizlantern/results.sqlite.  Attempts waiting in\n"
            "$XDG_STATE_HOME/quizlantern/pending are stored first.\n"
            "\n",
    .helpAfter = "\n"
                 "Exit status: 0 when all was done, 2 when it was done but some attempts were\n"
                 "left out (each is named on standard error), 1 when nothing was done.\n"
                 "\n"
                 "Full documentation: man quizresults\n",
    .maxOperands = 3,
    .usageStatus = kNothingDone,
    .options = kOptions};

constexpr int kStandardOutput = 1;

// Names and characters from files and the store are shown harmlessly.
void Line(const std::string& s) { qz::WriteMessageLine(s); }

int Fail(const std::string& why) {
  Line("quizresults: " + why);
  return kNothingDone;
}

// An empty operand or csv means not given. The options are optional values, so one given as an
// empty string still differs from one left out.
struct Request {
  std::string command, operand, csv;
  std::optional<std::string> results, output, attempts, format, group, role, set;
};

// A name added here passes TakeRequest, but Run does not refuse strangers: whatever is not init,
// paper, list or csv goes on to the item analysis, so a new command needs its own branch there.
constexpr std::string_view kCommands[] = {"init", "list", "csv", "items", "report", "paper"};

// Which command may take which option.
bool Allowed(std::string_view command, std::string_view option) {
  if (option == "results") return true;
  if (option == "group" || option == "grant-students") return command == "init";
  if (option == "output") return command == "csv" || command == "report";
  if (option == "attempts") return command == "items" || command == "report";
  if (option == "format") return command == "items";
  if (option == "set") return command == "paper";
  return false;
}

// Gives back a checked request or ends the program with the usage message, so Run can rely on a
// known command with its operands. ExitWithUsage must not return: operands[0] is read right after
// the test for an empty list.
Request TakeRequest(const qz::CommandLine& cl) {
  Request r;
  if (cl.operands.empty()) qz::ExitWithUsage(kUsage, "missing COMMAND");
  r.command = cl.operands[0];
  if (std::find(std::begin(kCommands), std::end(kCommands), r.command) == std::end(kCommands))
    qz::ExitWithUsage(kUsage, "unknown command '" + r.command + "'");
  if (cl.operands.size() > 1) r.operand = cl.operands[1];
  if (cl.operands.size() > 2) {
    if (r.command != "paper") qz::ExitWithUsage(kUsage, "too many arguments");
    r.csv = cl.operands[2];
  }
  for (const qz::ParsedOption& o : cl.options) {
    if (!Allowed(r.command, o.longName))
      qz::ExitWithUsage(kUsage, "option '--" + std::string(o.longName) + "' does not go with " + r.command);
    // The last arm takes whatever the chain does not name, at present only grant-students; an
    // option allowed above but not named here would be stored as the role. If an option comes
    // twice in cl.options, the later value stays.
    std::optional<std::string>* place = o.longName == "results"    ? &r.results
                                        : o.longName == "output"   ? &r.output
                                        : o.longName == "attempts" ? &r.attempts
                                        : o.longName == "format"   ? &r.format
                                        : o.longName == "group"    ? &r.group
                                        : o.longName == "set"      ? &r.set
                                                                   : &r.role;
    *place = o.value;
  }
  if ((r.command == "items" || r.command == "report") && r.operand.empty())
    qz::ExitWithUsage(kUsage, "missing TEST");
  if (r.command == "report" && !r.output) qz::ExitWithUsage(kUsage, "report needs -o FILE.html");
  if (r.command == "paper" && (r.operand.empty() || r.csv.empty()))
    qz::ExitWithUsage(kUsage, "paper needs TEST and FILE.csv");
  // Digits only and at most nine of them, so the std::stoi in MarkPaper can neither throw nor
  // overflow: the largest value, 999999999, is below the 2147483647 of a 32-bit int.
  if (r.command == "paper" && (!r.set || r.set->empty() || r.set->size() > 9 ||
                               r.set->find_first_not_of("0123456789") != std::string::npos))
    qz::ExitWithUsage(kUsage, "paper needs --set N, the set's number");
  if (r.format && *r.format != "text" && *r.format != "json")
    qz::ExitWithUsage(kUsage, "unknown format '" + *r.format + "' (text or json)");
  // The pick is thrown away; this only tests the name before a store is opened. Run turns the same
  // name into a pick again and so need not look at the result.
  qz::AttemptPick pick;
  if (r.attempts && !qz::AttemptPickFromName(*r.attempts, pick))
    qz::ExitWithUsage(kUsage, "unknown choice of attempts '" + *r.attempts + "' (first, last, best or all)");
  return r;
}

// Writes `text` to the file (whole or not at all), or to standard output
// for none or "-".
bool Emit(const std::optional<std::string>& file, const std::string& text, std::string& why) {
  if (!file || *file == "-") {
    // errno is read straight after the failed write, before another call can change it.
    if (qz::WriteText(kStandardOutput, text)) return true;
    why = "standard output: " + qz::SystemReason(errno);
    return false;
  }
  // 'out.csv' gives the folder '.' and the name 'out.csv', 'a/b.csv' gives 'a' and 'b.csv', and
  // '/out.csv' gives '/' and 'out.csv'. Without the case for slash 0, a file in the root would get
  // an empty folder.
  std::size_t slash = file->rfind('/');
  std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : file->substr(0, slash));
  std::string name = slash == std::string::npos ? *file : file->substr(slash + 1);
  if (qz::WriteFileAtomically(folder, name, text, why)) return true;
  why = *file + ": " + why;
  return false;
}

// A question file is 32,768 bytes at most; anything far larger is no test.
constexpr std::size_t kQuestionFileLimit = std::size_t{16} << 20;

// The digest picks the attempts out of the store; the name only goes into the heading of the
// analysis. Both stay empty for list without TEST.
struct TestChoice {
  std::string digest, name;
};

std::string TestsListed(const std::vector<qz::TestSummary>& tests) {
  std::string out;
  for (const qz::TestSummary& t : tests)
    out += "\n  " + t.name + "  (SHA-256 " + t.digest.substr(0, 12) + "..., " + std::to_string(t.attempts) +
           " attempt" + (t.attempts == 1 ? "" : "s") + ")";
  return out;
}

// The test named by `arg`: a question file by its digest, else a stored
// file name, which must stand for one version of the test.
bool FindTest(qz::ResultsStore& store, const std::string& arg, TestChoice& t, std::string& why) {
  std::vector<qz::TestSummary> tests;
  if (!store.tests(tests, why)) return false;
  std::string bytes;
  // A readable file is judged by its bytes alone: if no stored digest matches, the stored names
  // are not tried, since an edited question file is another version even under its old name. Only
  // when the reading fails is the argument taken for a stored name.
  if (qz::ReadWholeFile(qz::ProgramName(arg), kQuestionFileLimit, bytes).ok()) {
    t.digest = qz::Sha256Hex(bytes);
    t.name = qz::BaseName(arg).view();
    for (const qz::TestSummary& s : tests)
      if (s.digest == t.digest) return true;
    why = "no attempts at " + arg + " as it is now (SHA-256 " + t.digest.substr(0, 12) + "...)";
    return false;
  }
  // One name may stand for several digests, as each version of a file has its own. Exactly one
  // match is taken; with two or more, the message lists them and asks for the file itself.
  std::vector<qz::TestSummary> named;
  for (const qz::TestSummary& s : tests)
    if (s.name == arg) named.push_back(s);
  if (named.size() == 1) {
    t = {named[0].digest, named[0].name};
    return true;
  }
  if (named.empty())
    why = "no attempts at a test named " + arg + (tests.empty() ? "" : "; the store holds:" + TestsListed(tests));
  else
    why = arg + " names " + std::to_string(named.size()) +
          " versions of the test; give the question file to choose one:" + TestsListed(named);
  return false;
}

// Called after the output has been written, so the attempts left out are named last and turn a
// success into status 2.
int Report(const std::vector<qz::LeftOut>& leftOut) {
  for (const qz::LeftOut& l : leftOut) Line("quizresults: attempt " + l.id + " left out: " + l.why);
  return leftOut.empty() ? 0 : kSomeLeftOut;
}

std::string PickedText(qz::AttemptPick p) {
  switch (p) {
    case qz::AttemptPick::First: return "each student's first";
    case qz::AttemptPick::Last: return "each student's last";
    case qz::AttemptPick::Best: return "each student's best";
    case qz::AttemptPick::All: return "all";
  }
  return {};
}

// Marks the answers written on paper: each good row stored as an attempt,
// the scores as a table, each bad row named with its line.
int MarkPaper(const Request& r, const qz::StoreLocation& loc) {
  std::string bytes, csv, why;
  if (qz::WholeFileResult read = qz::ReadWholeFile(qz::ProgramName(r.operand), kQuestionFileLimit, bytes); !read.ok())
    return Fail(r.operand + ": " + qz::WholeFileMessage(read, kQuestionFileLimit));
  if (qz::WholeFileResult read = qz::ReadWholeFile(qz::ProgramName(r.csv), kQuestionFileLimit, csv); !read.ok())
    return Fail(r.csv + ": " + qz::WholeFileMessage(read, kQuestionFileLimit));
  static qz::QuestionBank bank;
  if (!qz::ObtainBankStorage(bank)) return Fail("not enough memory");
  qz::PaperTest test;
  if (!qz::PaperTestFromBytes(bank, bytes, qz::BaseName(r.operand).view(), test, why))
    return Fail(r.operand + ": " + why);
  std::unique_ptr<qz::PaperSets> sets = qz::OpenPaperSets(loc, why);
  if (!sets) return Fail(why);
  qz::PaperSetRecord set;
  std::vector<qz::PaperVersion> versions;
  // The short circuit keeps VersionsOfSet from working on a set record that get could not supply.
  if (!sets->get(std::stoi(*r.set), set, why) || !qz::VersionsOfSet(test, set, versions, why)) return Fail(why);
  qz::Marking m = qz::MarkPaperAnswers(test, r.operand, set, versions, csv, qz::UtcNow());
  if (!m.fatal.empty()) return Fail(r.csv + ": " + m.fatal);
  qz::PendingRun pending;
  std::unique_ptr<qz::ResultsStore> store = qz::OpenWithPending(loc, qz::PendingFolderFromEnvironment(), pending, why);
  if (!store) return Fail(why);
  int added = 0;
  for (const qz::Attempt& a : m.attempts) {
    bool isNew = false;
    if (!store->put(a, isNew, why)) return Fail(why);
    // isNew counts as 1 or 0, so the closing message can tell rows marked from rows new in the
    // store: 30 marked and 5 new when 25 were there before.
    added += isNew;
  }
  if (!Emit({}, qz::ScoreTable(m), why)) return Fail(why);
  for (const qz::BadRow& b : m.bad) Line(r.csv + ":" + std::to_string(b.line) + ": left out: " + b.why);
  Line("quizresults: " + std::to_string(m.attempts.size()) + " row(s) marked, " + std::to_string(added) +
       " new in the store, " + std::to_string(m.bad.size()) + " left out");
  return m.bad.empty() ? 0 : kSomeLeftOut;
}

int Run(const Request& r, const qz::StoreLocation& loc) {
  std::string why;
  if (r.command == "init") {
    qz::InitRequest init{r.group.value_or(""), r.role.value_or("")};
    // These checks come before InitStore, so an option that does not suit the kind of store
    // changes nothing.
    if (r.group && loc.kind != qz::StoreLocation::Kind::SQLite) return Fail("--group is for an SQLite store");
    if (r.role && loc.kind != qz::StoreLocation::Kind::PostgreSQL)
      return Fail("--grant-students is for a PostgreSQL store; an SQLite file has no rights of its own");
    if (!qz::InitStore(loc, init, why)) return Fail(why);
    Line("quizresults: " + qz::ShownLocation(loc) + ": ready");
    return 0;
  }
  // MarkPaper opens the store itself, after its own checks, so it branches off before the opening
  // below.
  if (r.command == "paper") return MarkPaper(r, loc);
  // Pending attempts go in first, so that they can be part of what is read below. One that cannot
  // be stored is named but does not change the exit status.
  qz::PendingRun pending;
  std::unique_ptr<qz::ResultsStore> store =
      qz::OpenWithPending(loc, qz::PendingFolderFromEnvironment(), pending, why);
  if (!store) return Fail(why);
  for (const std::string& p : pending.problems) Line("quizresults: pending attempt not stored: " + p);

  TestChoice test;
  // csv without TEST takes the only test there is and stops when there are several. list without
  // TEST passes both branches and reads with an empty digest.
  if (r.command == "csv" && r.operand.empty()) {
    std::vector<qz::TestSummary> tests;
    if (!store->tests(tests, why)) return Fail(why);
    if (tests.empty()) return Fail("the store holds no attempts");
    if (tests.size() > 1)
      qz::ExitWithUsage(kUsage, "the store holds attempts at several tests; name one:" + TestsListed(tests));
    test = {tests[0].digest, tests[0].name};
  } else if (!r.operand.empty() && !FindTest(*store, r.operand, test, why)) {
    return Fail(why);
  }

  std::vector<qz::Attempt> attempts;
  std::vector<qz::LeftOut> leftOut;
  if (!store->read(test.digest, attempts, leftOut, why)) return Fail(why);
  if (r.command == "list") {
    if (!Emit({}, qz::AttemptList(attempts), why)) return Fail(why);
    return Report(leftOut);
  }
  // Taken over all attempts read, before any are picked, so the columns and the matrix fit the
  // longest: counts of 20, 25 and 20 give 25. Without attempts it stays 0.
  int questions = 0;
  for (const qz::Attempt& a : attempts) questions = std::max(questions, a.questionCount);
  if (r.command == "csv") {
    if (!Emit(r.output, qz::AttemptsCsv(attempts, questions), why)) return Fail(why);
    return Report(leftOut);
  }
  qz::AttemptPick pick = qz::AttemptPick::First;
  if (r.attempts) qz::AttemptPickFromName(*r.attempts, pick);
  std::vector<qz::Attempt> counted = qz::PickAttempts(attempts, pick);
  qz::MarkMatrix m = qz::MatrixOf(counted, questions);
  qz::Analysis analysis = qz::Analyse(m);
  // With Last the text reads 'each student's last attempt finished or on paper', with All 'all
  // attempts finished or on paper'.
  qz::AnalysisHeading heading{test.name, test.digest,
                              PickedText(pick) + " attempt" + (pick == qz::AttemptPick::All ? "s" : "") +
                                  " finished or on paper"};
  // Allowed gives --format to items alone and keeps --output from it, so the text or JSON of items
  // goes to standard output through Emit.
  std::string text = r.command == "report"                    ? qz::ReportPage(analysis, m, counted, heading)
                     : r.format && *r.format == "json"        ? qz::ItemsJson(analysis, heading)
                                                              : qz::ItemsText(analysis, heading);
  if (!Emit(r.output, text, why)) return Fail(why);
  return Report(leftOut);
}

}  // namespace

// The request is checked before the settings are read and the store is located, so a command line
// that TakeRequest refuses ends the program first.
int main(int argc, char** argv) {
  qz::CommandLine cl = qz::TakeCommandLine(kUsage, argc, argv);
  Request r = TakeRequest(cl);
  std::vector<std::string> warnings;
  qz::Settings settings = qz::ReadProgramSettings({}, warnings);
  for (const std::string& w : warnings) Line(w);

  std::optional<std::string> option = r.results;
  // For init the operand is the location and goes before --results: 'init a.sqlite --results
  // b.sqlite' prepares a.sqlite.
  if (r.command == "init" && !r.operand.empty()) option = r.operand;
  qz::StoreLocation loc;
  std::string why;
  if (!qz::LocateStore(option, settings.results, loc, why)) return Fail(why);
  return Run(r, loc);
}
