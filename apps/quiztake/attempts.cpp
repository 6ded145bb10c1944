/*
 * Turns a test run into an attempt record and brings it to the results store, or to the pending
 * folder when it cannot be stored. TestFileOf identifies the question file and StudentOf the
 * person; AttemptOf joins both with the record and tally held in the program state. DeliverRun
 * then tries the store, while KeepEndedRun goes to the pending folder alone. StorePendingAtStart
 * takes up what waits there.
 */
#include "apps/quiztake/attempts.h"

#include "platform/dosfs.h"
#include "platform/folder.h"
#include "platform/host.h"
#include "results/digest.h"
#include "results/store.h"
#include "toolkit/draw.h"
#include "ui/boxes.h"

namespace qz {

namespace {

// A question file is 32,768 bytes at most.
constexpr std::size_t kQuestionFileLimit = std::size_t{16} << 20;

Outcome OutcomeOf(ShownOutcome o) {
  switch (o) {
    case ShownOutcome::Right: return Outcome::Right;
    case ShownOutcome::Wrong: return Outcome::Wrong;
    case ShownOutcome::Passed: return Outcome::Passed;
    case ShownOutcome::Timeout: return Outcome::Timeout;
  }
  return Outcome::Passed;
}

bool Locate(const Settings& s, StoreLocation& loc, std::string& why) {
  return LocateStore(s.resultsOption, s.results, loc, why);
}

}  // namespace

Student StudentOf(const Settings& s) {
  Account a = CurrentAccount();
  Student who{a.login, s.student ? *s.student : a.fullName, a.uid};
  // The login is filled in first because the name falls back on it: uid 1000 with neither a login
  // nor a name gives '1000' for both.
  if (who.login.empty()) who.login = std::to_string(a.uid);
  if (who.name.empty()) who.name = who.login;
  return who;
}

TestFile TestFileOf(const QuestionBank& b) {
  TestFile f;
  if (b.unnamed) return f;
  Text<kPathMax> path = b.fileName;
  if (path.empty() || path[0] != '/') path = JoinPath(CurrentDirectory(), path.view());
  f.path = SystemName(path.view());
  f.name = SystemName(BaseName(path.view()).view());
  // Read a block at a time into the hash; a file that cannot be read has none.
  DosFile file;
  if (OpenRead(file, path.view()) && static_cast<std::size_t>(file.size) <= kQuestionFileLimit) {
    Sha256Stream sha;
    std::uint8_t block[8192];
    long n;
    while ((n = ReadBlock(file, block, sizeof block)) > 0) sha.feed(block, static_cast<std::size_t>(n));
    // Only a clean end of file, 0, gives a digest; a read error leaves it empty instead of holding
    // the hash of a part. hex has no closing zero, so the view is given its length.
    if (n == 0) {
      char hex[64];
      sha.finish(hex);
      f.digest = std::string_view(hex, sizeof hex);
    }
  }
  CloseFile(file);
  return f;
}

Attempt AttemptOf(const ProgramState& s, const TestFile& f, const Student& who, AttemptState state) {
  Attempt a;
  a.id = NewAttemptId();
  a.testName = f.name.view();
  a.testPath = f.path.view();
  a.digest = f.digest.view();
  a.questionCount = s.bank.questionCount;
  const TestOptions& o = s.bank.options;
  a.options = {o.timeLimit, o.randomizeQuestions, o.randomizeChoices, o.hintsAllowed, o.informRightWrong,
               o.informCorrectAnswer};
  a.login = who.login;
  a.name = who.name;
  a.uid = who.uid;
  a.host = HostName();
  const RunRecord& r = s.test.record;
  a.started = r.startedUtc;
  // If the clock was set back during the run, the end is raised to the start, so an attempt does
  // not end before it began.
  a.ended = std::max(UtcNow(), r.startedUtc);
  a.state = state;
  const TestTally& t = s.test.tally;
  a.correct = t.correct;
  a.wrong = t.wrong;
  a.passed = t.passed;
  a.answered = t.answered;
  a.percent = RoundedPercent(t.correct, t.answered);
  for (int i = 0; i < r.count; ++i) {
    const ShownAnswer& q = r.shown[i];
    a.questions.push_back({q.number, std::string(q.order), q.pickedShown, q.picked, q.key, OutcomeOf(q.outcome),
                           q.hints, q.seconds});
  }
  return a;
}

void DeliverRun(ProgramState& s, const Attempt& a) {
  StoreLocation loc;
  std::string why;
  Delivery d;
  std::string pending = PendingFolderFromEnvironment();
  if (Locate(s.settings, loc, why)) {
    d = DeliverAttempt(loc, a, pending);
  } else {
    // Without a location there is no store to try, so the attempt goes straight to the pending
    // folder; if that fails too, the box gets both reasons joined.
    std::string keepWhy;
    d.kind = KeepPending(pending, a, d.keptAt, keepWhy) ? Delivery::Kind::Kept : Delivery::Kind::Lost;
    d.why = d.kind == Delivery::Kind::Kept ? why : why + "; " + keepWhy;
  }
  if (d.kind == Delivery::Kind::Stored) return;
  SavedScreen screen(s.ui.toolkit, 1, SlotEnd::kReleased);
  // Where it was kept goes on a line of its own under the given text, and
  // why the store could not take it on the next.
  Text<kPathMax> reason = ProgramName(d.why);
  if (d.kind == Delivery::Kind::Kept)
    NoticeBox(s.ui, 21, 12, "Results not stored; kept for later.", ProgramName(pending).view(), reason.view());
  else ErrorBox(s.ui, 26, 12, "Results could not be kept.", reason.view());
}

void KeepEndedRun(const Attempt& a) {
  std::string where, why;
  // Both results are dropped: this path shows nothing and makes no second try.
  KeepPending(PendingFolderFromEnvironment(), a, where, why);
}

void StorePendingAtStart(const Settings& s) {
  std::string pending = PendingFolderFromEnvironment();
  // With nothing waiting, the store is not even located, so start-up opens no connection for this.
  if (pending.empty() || FilesIn(pending, ".attempt").empty()) return;
  StoreLocation loc;
  std::string why;
  PendingRun run;
  if (Locate(s, loc, why)) OpenWithPending(loc, pending, run, why);
}

}  // namespace qz
