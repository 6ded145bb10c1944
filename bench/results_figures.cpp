// Figures of the results store, each a ratio against a baseline of the same
// run: one 100-question attempt stored in SQLite against a minimal program
// inserting the same rows with prepared statements in one transaction;
// `items` over 10,000 attempts of a 100-question test against a minimal
// program selecting the same rows; 30 attempts stored at once (by 30
// processes) against one alone, the slowest of the 30; and the same as
// students see it, 30 quiztake sessions in terminals against one.
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/harness.h"
#include "bench/sqlite_rows.h"
#include "platform/host.h"
#include "results/analysis.h"
#include "results/output.h"
#include "results/store.h"
#include "tests/support/attempts.h"
#include "tests/support/pty.h"
#include "tests/support/samples.h"

namespace qz {
namespace {

using bench::Median;
using bench::Seconds;
using Clock = std::chrono::steady_clock;

constexpr std::int64_t kJan3 = 1798967700;

std::string Folder() { return bench::WorkFolder("qzresults"); }

// The baseline: open, the same two prepared inserts, one transaction.
double MinimalInsert(const std::string& path, const Attempt& a) {
  auto t0 = Clock::now();
  sqlite3* db = bench::OpenLikeStore(path);
  sqlite3_stmt *at = nullptr, *an = nullptr;
  bench::PrepareRowInserts(db, "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)", "VALUES(?,?,?,?,?,?,?,?,?,?)",
                           at, an);
  sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  std::string id = NewAttemptId();
  const char* texts[] = {id.c_str(), a.testName.c_str(), a.testPath.c_str(), a.digest.c_str()};
  for (int i = 0; i < 4; ++i) sqlite3_bind_text(at, i + 1, texts[i], -1, SQLITE_TRANSIENT);
  for (int i = 5; i <= 11; ++i) sqlite3_bind_int(at, i, 1);
  sqlite3_bind_text(at, 12, a.login.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(at, 13, a.name.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_int(at, 14, 1000);
  sqlite3_bind_text(at, 15, a.host.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(at, 16, "2027-01-03T09:15:00Z", -1, SQLITE_STATIC);
  sqlite3_bind_text(at, 17, "2027-01-03T09:25:00Z", -1, SQLITE_STATIC);
  sqlite3_bind_text(at, 18, "finished", -1, SQLITE_STATIC);
  for (int i = 19; i <= 23; ++i) sqlite3_bind_int(at, i, 50);
  sqlite3_step(at);
  sqlite3_int64 row = sqlite3_last_insert_rowid(db);
  for (std::size_t i = 0; i < a.questions.size(); ++i) {
    const ShownQuestion& q = a.questions[i];
    sqlite3_bind_int64(an, 1, row);
    sqlite3_bind_int(an, 2, static_cast<int>(i));
    sqlite3_bind_int(an, 3, q.number);
    sqlite3_bind_text(an, 4, q.order.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(an, 5, "A", -1, SQLITE_STATIC);
    sqlite3_bind_text(an, 6, "B", -1, SQLITE_STATIC);
    sqlite3_bind_text(an, 7, "C", -1, SQLITE_STATIC);
    sqlite3_bind_text(an, 8, "wrong", -1, SQLITE_STATIC);
    sqlite3_bind_int(an, 9, 0);
    sqlite3_bind_int(an, 10, 12);
    sqlite3_step(an);
    sqlite3_reset(an);
  }
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_finalize(at);
  sqlite3_finalize(an);
  sqlite3_close(db);
  return Seconds(t0);
}

double StoreOne(const StoreLocation& loc, Attempt a) {
  a.id = NewAttemptId();
  auto t0 = Clock::now();
  std::string why;
  std::unique_ptr<ResultsStore> s = OpenStore(loc, why);
  bool added = false;
  if (!s || !s->put(a, added, why)) std::fprintf(stderr, "store: %s\n", why.c_str());
  s.reset();
  return Seconds(t0);
}

// 10,000 attempts of a 100-question test, written in one transaction.
void Fill(const StoreLocation& loc, const std::string& digest) {
  std::string why;
  { OpenStore(loc, why); }
  sqlite3* db = nullptr;
  sqlite3_open(loc.where.c_str(), &db);
  sqlite3_exec(db, "PRAGMA synchronous=OFF; BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt *at = nullptr, *an = nullptr;
  bench::PrepareRowInserts(
      db, "VALUES(?,'BIG.QZL','/t/BIG.QZL',?,100,0,0,1,0,1,1,?,?,1000,'lab',?,?,'finished',50,30,20,80,50)",
      "VALUES(?,?,?,'DBCA',?,?,?,?,0,9)", at, an);
  std::uint64_t r = 12345;
  for (int i = 0; i < 10000; ++i) {
    std::string id = NewAttemptId(), login = std::string("s").append(std::to_string(i));
    std::string started = FormatUtc(kJan3 + i), ended = FormatUtc(kJan3 + i + 600);
    sqlite3_bind_text(at, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(at, 2, digest.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(at, 3, login.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(at, 4, login.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(at, 5, started.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(at, 6, ended.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(at);
    sqlite3_reset(at);
    sqlite3_int64 row = sqlite3_last_insert_rowid(db);
    for (int q = 0; q < 100; ++q) {
      r = r * 6364136223846793005ull + 1442695040888963407ull;
      const char* shown[] = {"A", "B", "C", "D"};
      const char* file[] = {"D", "B", "C", "A"};
      int pick = static_cast<int>((r >> 33) % 4);
      const char* key = file[q % 4];
      bool right = std::string(file[pick]) == key;
      sqlite3_bind_int64(an, 1, row);
      sqlite3_bind_int(an, 2, q);
      sqlite3_bind_int(an, 3, q + 1);
      sqlite3_bind_text(an, 4, shown[pick], -1, SQLITE_STATIC);
      sqlite3_bind_text(an, 5, file[pick], -1, SQLITE_STATIC);
      sqlite3_bind_text(an, 6, key, -1, SQLITE_STATIC);
      sqlite3_bind_text(an, 7, right ? "right" : "wrong", -1, SQLITE_STATIC);
      sqlite3_step(an);
      sqlite3_reset(an);
    }
  }
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_finalize(at);
  sqlite3_finalize(an);
  sqlite3_close(db);
}

// What `items` does: open, read the test's attempts, pick, analyse, the table.
double Items(const StoreLocation& loc, const std::string& digest, std::size_t& length) {
  auto t0 = Clock::now();
  std::string why;
  std::unique_ptr<ResultsStore> s = OpenStore(loc, why);
  std::vector<Attempt> attempts;
  std::vector<LeftOut> left;
  if (!s || !s->read(digest, attempts, left, why)) std::fprintf(stderr, "items: %s\n", why.c_str());
  std::vector<Attempt> counted = PickAttempts(attempts, AttemptPick::First);
  Analysis a = Analyse(MatrixOf(counted, 100));
  length = ItemsText(a, {"BIG.QZL", digest, "first"}).size();
  return Seconds(t0);
}

// The baseline: the same rows selected and each column read.
double MinimalSelect(const std::string& path, const std::string& digest, std::size_t& cells) {
  auto t0 = Clock::now();
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_stmt *at = nullptr, *an = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT id, uuid, test_name, test_path, digest, question_count, time_limit, random_questions,"
                     " random_choices, hints_allowed, inform_right_wrong, inform_answer, login, name, uid, host,"
                     " started, ended, state, correct, wrong, passed, answered, percent FROM attempts"
                     " WHERE digest = ?1 ORDER BY started DESC, id DESC",
                     -1, &at, nullptr);
  sqlite3_prepare_v2(db,
                     "SELECT attempt, number, choice_order, picked_shown, picked, right_letter, outcome, hints,"
                     " seconds FROM answers WHERE attempt IN (SELECT id FROM attempts WHERE digest = ?1)"
                     " ORDER BY attempt, position",
                     -1, &an, nullptr);
  cells = 0;
  for (sqlite3_stmt* s : {at, an}) {
    sqlite3_bind_text(s, 1, digest.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(s) == SQLITE_ROW)
      for (int c = 0, n = sqlite3_column_count(s); c < n; ++c) cells += sqlite3_column_bytes(s, c) > 0;
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return Seconds(t0);
}

// Each of `n` processes stores one attempt when all are ready; the time
// each took, from the start signal.
std::vector<double> AtOnce(const StoreLocation& loc, const std::string& pending, const Attempt& a, int n) {
  int go[2], back[2];
  if (pipe(go) != 0 || pipe(back) != 0) return {};
  for (int i = 0; i < n; ++i) {
    if (fork() == 0) {
      close(go[1]);
      char c;
      (void)!read(go[0], &c, 1);
      Attempt mine = a;
      mine.id = NewAttemptId();
      auto t0 = Clock::now();
      Delivery d = DeliverAttempt(loc, mine, pending);
      double took = d.kind == Delivery::Kind::Stored ? Seconds(t0) : -1;
      (void)!write(back[1], &took, sizeof took);
      _exit(0);
    }
  }
  close(go[0]);
  close(back[1]);
  close(go[1]);
  std::vector<double> times;
  double t;
  while (read(back[0], &t, sizeof t) == static_cast<ssize_t>(sizeof t)) times.push_back(t);
  close(back[0]);
  while (wait(nullptr) > 0) {
  }
  return times;
}

// `n` students in quiztake, each at the Results of a one-question test, then
// the Enter that closes them (the attempt is stored as the run ends) sent to
// all at once, with File's pull-down asked for behind it: for each, the time
// from the Enter until the pull-down shows, which is when the student has the
// program back. Empty when a session did not get there.
std::vector<double> StudentsFinish(const std::string& dir, const std::string& where, int n) {
  std::vector<std::unique_ptr<test::PtySession>> students;
  for (int i = 0; i < n; ++i) {
    test::PtyOptions o;
    o.dir = dir;
    o.args = {"--student", std::string("S").append(std::to_string(i)), "ONE.QZL"};
    o.env = {{"QUIZLANTERN_RESULTS", where}, {"XDG_STATE_HOME", dir + "/state"}, {"HOME", dir}};
    students.push_back(std::make_unique<test::PtySession>(o));
  }
  auto lost = [](const test::PtySession& s) {
    bench::FigureFailed("30 students finishing at once in quiztake", &s);
    return std::vector<double>{};
  };
  // Each step for all of them before the next.
  for (auto& s : students)
    if (!test::PastAboutPanel(*s) || !s->waitForText("1 Question(s) Loaded")) return lost(*s);
  for (auto& s : students) s->send("\x1b[C");  // Run Test
  for (auto& s : students) {
    if (!s->waitForText("Run Test") || !s->waitQuiet(50)) return lost(*s);
    s->send("\r");
  }
  for (auto& s : students) {
    if (!s->waitForText("Question 1/1")) return lost(*s);
    s->send("\r");
  }
  for (auto& s : students) {
    if (!s->waitForText("Correct.")) return lost(*s);
    s->send("\r");
  }
  for (auto& s : students)
    if (!s->waitForText("Test Results") || !s->waitQuiet(50)) return lost(*s);
  std::vector<Clock::time_point> sent;
  for (auto& s : students) {
    s->send("\r\x1b[D\r");
    sent.push_back(Clock::now());
  }
  std::vector<double> took(n, -1);
  int left = n;
  auto deadline = Clock::now() + std::chrono::seconds(30);
  while (left > 0 && Clock::now() < deadline) {
    for (int i = 0; i < n; ++i) {
      if (took[i] >= 0) continue;
      students[i]->pump(0);
      if (!students[i]->contains("Change dir")) continue;
      took[i] = Seconds(sent[i]);
      --left;
    }
  }
  for (int i = 0; i < n; ++i)
    if (took[i] < 0) return lost(*students[i]);
  return took;
}

// quiztake from its start to its first screen, with the environment given.
double StartUp(const std::string& dir, std::vector<std::pair<std::string, std::string>> env) {
  test::PtyOptions o;
  o.dir = dir;
  o.env = std::move(env);
  o.env.push_back({"HOME", dir});
  o.env.push_back({"XDG_STATE_HOME", dir + "/state"});
  auto t0 = Clock::now();
  test::PtySession s(o);
  if (!s.waitFor([&] { return s.contains("Config file not found") || s.contains("Press"); }, 10000)) return -1;
  return Seconds(t0);
}

int Run() {
  std::string dir = Folder();
  if (dir.empty()) return 1;
  bench::PrintFigureHeader();

  StoreLocation loc{StoreLocation::Kind::SQLite, dir + "/one.sqlite", "bench"};
  std::string baselinePath = dir + "/baseline.sqlite";
  std::string why;
  { OpenStore(loc, why); }
  { OpenStore({StoreLocation::Kind::SQLite, baselinePath, "bench"}, why); }
  Attempt a = test::MadeAttempt(100, 60, "ann", kJan3);
  std::vector<double> ours, base;
  for (int i = 0; i < 60; ++i) {
    ours.push_back(StoreOne(loc, a));
    base.push_back(MinimalInsert(baselinePath, a));
  }
  double o = Median(ours), b = Median(base);
  bench::PrintFigure("one 100-question attempt stored (SQLite)", o * 1e3, "ms", b * 1e3, "ms minimal", o / b,
                     "<= 1.5");

  StoreLocation big{StoreLocation::Kind::SQLite, dir + "/big.sqlite", "bench"};
  std::string digest(64, 'b');
  Fill(big, digest);
  std::size_t length = 0, cells = 0;
  std::vector<double> items, select;
  for (int i = 0; i < 5; ++i) {
    items.push_back(Items(big, digest, length));
    select.push_back(MinimalSelect(big.where, digest, cells));
  }
  o = Median(items);
  b = Median(select);
  bench::PrintFigure("items, 10,000 attempts x 100 questions", o * 1e3, "ms", b * 1e3, "ms select", o / b, "<= 2");

  StoreLocation shared{StoreLocation::Kind::SQLite, dir + "/shared.sqlite", "bench"};
  { OpenStore(shared, why); }
  std::string pending = dir + "/pending";
  std::vector<double> alone, slowest;
  for (int i = 0; i < 15; ++i) {
    std::vector<double> one = AtOnce(shared, pending, a, 1);
    std::vector<double> thirty = AtOnce(shared, pending, a, 30);
    if (one.size() != 1 || thirty.size() != 30 || *std::min_element(thirty.begin(), thirty.end()) < 0) {
      bench::FigureFailed("30 attempts at once", nullptr);
      break;
    }
    alone.push_back(one[0]);
    slowest.push_back(*std::max_element(thirty.begin(), thirty.end()));
  }
  if (!alone.empty()) {
    o = Median(slowest);
    b = Median(alone);
    bench::PrintFigure("30 attempts stored at once, the slowest", o * 1e3, "ms", b * 1e3, "ms alone", o / b,
                       "<= 10");
    // SQLite takes one writer at a time: the 30 written one after another by
    // one process are the floor under the slowest of 30 at once.
    std::vector<double> serial;
    for (int i = 0; i < 5; ++i) {
      auto t0 = Clock::now();
      for (int j = 0; j < 30; ++j) StoreOne(shared, a);
      serial.push_back(Seconds(t0));
    }
    double f = Median(serial);
    bench::PrintFigure("  against 30 stored one after another", o * 1e3, "ms", f * 1e3, "ms serial", o / f, "");
  }
  // The same as students see it: quiztake in terminals, the slowest of 30
  // finishing at once against one alone, each on a store of its own.
  {
    std::string room = dir + "/room";
    std::filesystem::create_directory(room);
    std::ofstream(room + "/ONE.QZL", std::ios::binary) << test::QuestionFileBytes(1);
    test::WriteDefaultConfig(room + "/QUIZLANT.CFG");
    std::vector<double> one, thirty;
    for (int i = 0; i < 5; ++i) {
      std::string tag = std::to_string(i);
      std::vector<double> a1 = StudentsFinish(room, room + "/alone" + tag + ".sqlite", 1);
      std::vector<double> a30 = StudentsFinish(room, room + "/class" + tag + ".sqlite", 30);
      if (a1.size() != 1 || a30.size() != 30) {
        one.clear();
        break;
      }
      one.push_back(a1[0]);
      thirty.push_back(*std::max_element(a30.begin(), a30.end()));
    }
    if (!one.empty()) {
      o = Median(thirty);
      b = Median(one);
      bench::PrintFigure("30 students in quiztake finishing at once, slowest", o * 1e3, "ms", b * 1e3, "ms alone",
                         o / b, "<= 10");
    }
  }
  // The store is opened when an attempt ends, not at start-up.
  std::vector<double> with, without;
  for (int i = 0; i < 15; ++i) {
    without.push_back(StartUp(dir, {}));
    with.push_back(StartUp(dir, {{"QUIZLANTERN_RESULTS", "postgresql:///results?host=" + dir + "/no-server"}}));
  }
  if (*std::min_element(with.begin(), with.end()) < 0 || *std::min_element(without.begin(), without.end()) < 0) {
    bench::FigureFailed("quiztake start-up with a store", nullptr);
  } else {
    o = Median(with);
    b = Median(without);
    bench::PrintFigure("quiztake start-up, a store configured", o * 1e3, "ms", b * 1e3, "ms none", o / b, "<= 1.1");
  }
  std::filesystem::remove_all(dir);
  return bench::FigureFailures() ? 1 : 0;
}

}  // namespace
}  // namespace qz

int main() { return qz::Run(); }
