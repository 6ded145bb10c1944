// The results store: both implementations through the same tests, then the
// faults each can meet, the student role's rights and where the store is.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <set>

#include "platform/folder.h"
#include "results/store.h"
#include "tests/support/attempts.h"
#include "tests/support/fixture.h"
#include "tests/support/postgres.h"

namespace qz {
namespace {

using Kind = StoreLocation::Kind;
using test::MadeAttempt;

// Attempts are dated as offsets in seconds from this moment, so the expected newest-first order
// can be read off the offsets: kJan3 + 60 comes back before kJan3 + 30.
constexpr std::int64_t kJan3 = 1798967700;  // 2027-01-03T09:15:00Z

// Runs SQL straight on an SQLite file, beside the store.
void SqliteExec(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  // An ASSERT here leaves only this helper; the calling test carries on with the failure recorded.
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  // EXPECT and not ASSERT, so that the connection is closed even when the SQL fails; one left open
  // could keep a lock on the file.
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// Opens the store anew on each call, so what it returns was really stored and not merely held by
// the writer's connection. An empty digest reads the attempts of every test. A failed open is
// reported and gives an empty list, and a row left out by its check also fails the calling test.
// EXPECT is used because ASSERT cannot return from a function with a result.
std::vector<Attempt> ReadAll(const StoreLocation& l, std::string_view digest = {}) {
  std::string why;
  std::unique_ptr<ResultsStore> s = OpenStore(l, why);
  EXPECT_TRUE(s) << why;
  std::vector<Attempt> out;
  std::vector<LeftOut> left;
  if (s) {
    EXPECT_TRUE(s->read(digest, out, left, why)) << why;
  }
  EXPECT_TRUE(left.empty());
  return out;
}

// Each test runs once per store kind. Only PostgreSQL is initialised in SetUp; the SQLite store is
// made by the first OpenStore of the test. Tests therefore compare through stored(), which hides
// the one field the two kinds keep differently.
class StoreTest : public ::testing::TestWithParam<Kind> {
 protected:
  void SetUp() override {
    chmod(dir.path().c_str(), 0755);
    // Only a path: the folder is not made here, and KeepPending has to cope with its absence.
    pending = dir.file("pending");
    if (GetParam() == Kind::SQLite) {
      loc = {Kind::SQLite, dir.file("store/results.sqlite"), "test"};
      return;
    }
    // One server serves the whole test program, and a new database for each test keeps the rows of
    // one test out of the next.
    test::PostgresServer& pg = test::PostgresServer::Shared();
    ASSERT_TRUE(pg.running()) << pg.why();
    database = pg.newDatabase();
    loc = {Kind::PostgreSQL, pg.uri(database), "test"};
    std::string why;
    ASSERT_TRUE(InitStore(loc, {}, why)) << why;
  }

  // Changes one stored answer so that it no longer checks.
  void spoilAnswer(const std::string& id) {
    // Position 0 is the first answer of the attempt. The SQL names its tables without a schema, so
    // the same text serves both stores; PostgreSQL gets a search_path in front of it.
    std::string sql =
        "UPDATE answers SET picked = 'Z' WHERE position = 0 AND attempt = (SELECT id FROM attempts WHERE uuid = '" +
        id + "');";
    if (GetParam() == Kind::SQLite) SqliteExec(loc.where, sql);
    else ASSERT_TRUE(test::PostgresServer::Shared().sql(database, "SET search_path = quizlantern; " + sql));
  }

  void setVersion(int v) {
    // The version sits in different places: SQLite has it in the file's user_version, PostgreSQL
    // in the comment on the schema, whose wording must match what the store reads back.
    if (GetParam() == Kind::SQLite) SqliteExec(loc.where, "PRAGMA user_version = " + std::to_string(v));
    else
      ASSERT_TRUE(test::PostgresServer::Shared().sql(
          database, "COMMENT ON SCHEMA quizlantern IS 'quizlantern results schema " + std::to_string(v) + "';"));
  }

  // The attempt as the store gives it back: PostgreSQL records the server's
  // own name for the user who stored it.
  Attempt stored(Attempt a) const {
    // Tests connect as postgres unless they ask for another role, so that is the login the server
    // records; SQLite keeps the login the attempt came with.
    if (GetParam() == Kind::PostgreSQL) a.login = "postgres";
    return a;
  }

  test::TempDir dir;
  std::string pending, database;
  StoreLocation loc;
};

TEST_P(StoreTest, KeepsEveryFieldAndReadsNewestFirstByTest) {
  Attempt a = MadeAttempt(5, 3, "ann", kJan3);
  Attempt b = MadeAttempt(5, 5, "bob", kJan3 + 60);
  Attempt other = MadeAttempt(3, 1, "ann", kJan3 + 30, std::string(64, 'b'));
  other.testName = "GEOGRAPH.QZL";
  other.state = AttemptState::Aborted;
  other.name = "Ann \"Quote\", with\nline";
  // One question fewer than the test has, as an aborted attempt can hold; the answers read back
  // must be just as short.
  other.questions.pop_back();
  b.questions[0].order.clear();  // a question without choices
  b.questions[0].outcome = Outcome::Timeout;
  b.questions[0].picked = b.questions[0].pickedShown = 0;
  std::string why;
  {
    // The block closes this connection before ReadAll opens its own.
    std::unique_ptr<ResultsStore> s = OpenStore(loc, why);
    ASSERT_TRUE(s) << why;
    for (const Attempt* x : {&a, &b, &other}) {
      bool added = false;
      ASSERT_TRUE(s->put(*x, added, why)) << why;
      EXPECT_TRUE(added);
    }
    std::vector<TestSummary> tests;
    ASSERT_TRUE(s->tests(tests, why)) << why;
    ASSERT_EQ(tests.size(), 2u);
    // GEOGRAPH comes first although MATHS has the newest attempt (kJan3 + 60 against kJan3 + 30),
    // so this list is not ordered newest first as the attempts are.
    EXPECT_EQ(tests[0].name, "GEOGRAPH.QZL");
    EXPECT_EQ(tests[0].attempts, 1);
    EXPECT_EQ(tests[1].name, "MATHS.QZL");
    EXPECT_EQ(tests[1].attempts, 2);
    EXPECT_EQ(tests[1].questionCount, 5);
  }
  std::vector<Attempt> all = ReadAll(loc);
  ASSERT_EQ(all.size(), 3u);
  // The attempts went in as a, b, other with offsets 0, 60 and 30, so b, other, a shows that the
  // order comes from the time and not from insertion.
  EXPECT_EQ(all[0], stored(b));
  EXPECT_EQ(all[1], stored(other));
  EXPECT_EQ(all[2], stored(a));
  // With a digest given, only that test's attempts come back: other has a different digest and
  // drops out from between the two.
  std::vector<Attempt> maths = ReadAll(loc, a.digest);
  ASSERT_EQ(maths.size(), 2u);
  EXPECT_EQ(maths[0].id, b.id);
  EXPECT_EQ(maths[1].id, a.id);
}

// Answers go in several rows a statement: full statements, a shorter last
// one, and statements reused by the next attempt on the same connection.
TEST_P(StoreTest, LongAttemptsKeepEveryAnswerInOrder) {
  Attempt hundred = MadeAttempt(100, 61, "ann", kJan3), odd = MadeAttempt(47, 20, "bob", kJan3 + 60);
  // Numbers run from 47 down to 1 while positions run up, so a store that sorted answers by
  // question number would return them reversed and fail the comparison below.
  for (std::size_t i = 0; i < odd.questions.size(); ++i) odd.questions[i].number = static_cast<int>(47 - i);
  std::string why;
  {
    std::unique_ptr<ResultsStore> s = OpenStore(loc, why);
    ASSERT_TRUE(s) << why;
    // The third put repeats the first on the same connection: it must succeed, report added as
    // false and add no second set of answers.
    const Attempt* order[] = {&hundred, &odd, &hundred};
    for (int i = 0; i < 3; ++i) {
      bool added = false;
      ASSERT_TRUE(s->put(*order[i], added, why)) << why;
      EXPECT_EQ(added, i < 2);
    }
  }
  std::vector<Attempt> all = ReadAll(loc);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0], stored(odd));
  EXPECT_EQ(all[1], stored(hundred));
}

TEST_P(StoreTest, StoringTwiceNeverMakesTwoRows) {
  Attempt a = MadeAttempt(4, 2, "ann", kJan3);
  std::string why;
  std::unique_ptr<ResultsStore> s = OpenStore(loc, why);
  ASSERT_TRUE(s) << why;
  bool added = false;
  ASSERT_TRUE(s->put(a, added, why)) << why;
  EXPECT_TRUE(added);
  // Same id, different content. The put succeeds without adding, and the final comparison with a
  // shows that the first version stays and is not overwritten.
  Attempt changed = a;
  changed.correct = 0;
  ASSERT_TRUE(s->put(changed, added, why)) << why;
  EXPECT_FALSE(added);
  s.reset();
  // Delivering an attempt that is already there counts as Stored, so a caller unsure whether an
  // earlier try got through can simply try again.
  EXPECT_EQ(DeliverAttempt(loc, a, pending).kind, Delivery::Kind::Stored);
  std::vector<Attempt> all = ReadAll(loc);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0], stored(a));
}

TEST_P(StoreTest, PendingAttemptsAreStoredOnceAtTheNextOpen) {
  Attempt a = MadeAttempt(3, 1, "ann", kJan3), b = MadeAttempt(3, 2, "bob", kJan3 + 5);
  std::string where, why;
  ASSERT_TRUE(KeepPending(pending, a, where, why)) << why;
  EXPECT_EQ(where, pending + "/" + a.id + ".attempt");
  ASSERT_TRUE(KeepPending(pending, b, where, why)) << why;
  // Stored once already, its file left behind (a run that ended between the two).
  ASSERT_EQ(DeliverAttempt(loc, b, {}).kind, Delivery::Kind::Stored);
  // Without the .attempt ending this file is passed over: it is not among the problems, which
  // number one below.
  dir.write("pending/notes.txt", "not an attempt");
  // The name has the length of a UUID and the right ending, so the file is picked up and must be
  // turned down for its content.
  dir.write("pending/" + std::string(36, 'c') + ".attempt", "garbage");
  PendingRun run;
  ASSERT_TRUE(OpenWithPending(loc, pending, run, why)) << why;
  // Counts b too, though its row was there before: the number is of pending files settled, not of
  // rows added.
  EXPECT_EQ(run.stored, 2);
  ASSERT_EQ(run.problems.size(), 1u);
  EXPECT_NE(run.problems[0].find("not a pending attempt"), std::string::npos);
  EXPECT_EQ(FilesIn(pending, ".attempt").size(), 1u);  // the broken one stays
  // run still holds the 2 from the first call, so the 0 below also shows that each call starts its
  // count afresh.
  ASSERT_TRUE(OpenWithPending(loc, pending, run, why)) << why;
  EXPECT_EQ(run.stored, 0);
  std::vector<Attempt> all = ReadAll(loc);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0], stored(b));
  EXPECT_EQ(all[1], stored(a));
}

TEST_P(StoreTest, ThirtyWritersAtOnceStoreEveryAttemptOnce) {
  constexpr int kWriters = 30;
  std::vector<Attempt> attempts;
  // Made before the forks, so the parent knows each attempt and no two children can draw the same
  // id.
  for (int i = 0; i < kWriters; ++i) attempts.push_back(MadeAttempt(20, i % 20, "s" + std::to_string(i), kJan3 + i));
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  std::vector<pid_t> children;
  for (int i = 0; i < kWriters; ++i) {
    pid_t pid = fork();
    if (pid == 0) {
      // A read on a pipe ends only when every copy of the write end is closed. A child that kept
      // its own copy would wait for itself forever.
      close(go[1]);
      char c;
      (void)!read(go[0], &c, 1);  // all start when the pipe closes
      Delivery d = DeliverAttempt(loc, attempts[static_cast<std::size_t>(i)], pending);
      if (d.kind != Delivery::Kind::Stored) std::fprintf(stderr, "writer %d: %s\n", i, d.why.c_str());
      // _exit skips the exit handlers and destructors inherited from the parent; a normal exit
      // could delete the shared temporary folder or stop the server under the other writers. The
      // exit status is how the child reports its result, as a failed EXPECT there would not reach
      // the parent.
      _exit(d.kind == Delivery::Kind::Stored ? 0 : 1);
    }
    children.push_back(pid);
  }
  close(go[0]);
  // Closing the last write end releases all the children at once.
  close(go[1]);
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::vector<Attempt> all = ReadAll(loc);
  ASSERT_EQ(all.size(), static_cast<std::size_t>(kWriters));
  std::set<std::string> ids;
  for (const Attempt& a : all) ids.insert(a.id);
  EXPECT_EQ(ids.size(), static_cast<std::size_t>(kWriters));
  // No writer fell back to the pending folder: waiting for thirty others must fit within the
  // default timeout.
  EXPECT_TRUE(FilesIn(pending, ".attempt").empty());
}

TEST_P(StoreTest, RowsThatFailTheirCheckAreLeftOutAndNamed) {
  Attempt a = MadeAttempt(3, 2, "ann", kJan3), b = MadeAttempt(3, 1, "bob", kJan3 + 1);
  std::string why;
  {
    std::unique_ptr<ResultsStore> s = OpenStore(loc, why);
    ASSERT_TRUE(s) << why;
    bool added;
    ASSERT_TRUE(s->put(a, added, why) && s->put(b, added, why)) << why;
  }
  // Done between two connections, so the reader below meets the spoiled row on a new one.
  spoilAnswer(a.id);
  std::unique_ptr<ResultsStore> s = OpenStore(loc, why);
  ASSERT_TRUE(s) << why;
  std::vector<Attempt> out;
  std::vector<LeftOut> left;
  // A bad row does not make the read fail: it returns true, gives the good attempts in out and
  // names the bad one in left.
  ASSERT_TRUE(s->read({}, out, left, why)) << why;
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].id, b.id);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].id, a.id);
  EXPECT_EQ(left[0].why, "picked letter out of range");
}

TEST_P(StoreTest, ANewerSchemaIsRefusedWithItsVersion) {
  std::string why;
  // Makes the SQLite file and its folder first; setVersion needs an existing store to mark.
  ASSERT_TRUE(OpenStore(loc, why)) << why;
  setVersion(7);
  EXPECT_FALSE(OpenStore(loc, why));
  // The PostgreSQL schema is at 2 (the paper attempts' function).
  std::string ours = GetParam() == Kind::SQLite ? "(1)" : "(2)";
  EXPECT_NE(why.find("schema version 7, newer than this program's " + ours), std::string::npos) << why;
  // A store that cannot be opened for its version is treated like any other fault: the attempt is
  // kept in the pending folder, not written to tables of an unknown layout.
  Delivery d = DeliverAttempt(loc, MadeAttempt(2, 1, "ann", kJan3), pending);
  EXPECT_EQ(d.kind, Delivery::Kind::Kept);
  EXPECT_TRUE(std::filesystem::exists(d.keptAt));
}

// The lambda gives each run a readable suffix, such as StoringTwiceNeverMakesTwoRows/SQLite, in
// place of an index.
INSTANTIATE_TEST_SUITE_P(Both, StoreTest, ::testing::Values(Kind::SQLite, Kind::PostgreSQL),
                         [](const auto& p) { return p.param == Kind::SQLite ? "SQLite" : "PostgreSQL"; });

// Faults of an SQLite store: the attempt goes to the pending folder and the
// next open stores it once.
class SqliteFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Others need search permission on this folder, or the process without rights in
    // AReadOnlyStore could not reach the store and pending folders beneath it.
    chmod(dir.path().c_str(), 0755);
    std::string why;
    // The store exists before the fault begins, so the tests meet trouble in writing to a store
    // and not in making one.
    ASSERT_TRUE(OpenStore(loc, why)) << why;
  }
  // Second half of each fault test: the delivery must have been kept, the next open must store it
  // and remove its file, and the store must hold exactly that attempt. The fault has to be lifted
  // before this is called, since it opens the store for writing.
  void expectStoredOnceLater(const Delivery& d, const Attempt& a) {
    ASSERT_EQ(d.kind, Delivery::Kind::Kept) << d.why;
    EXPECT_EQ(d.keptAt, pending + "/" + a.id + ".attempt");
    EXPECT_TRUE(std::filesystem::exists(d.keptAt));
    PendingRun run;
    std::string why;
    ASSERT_TRUE(OpenWithPending(loc, pending, run, why)) << why;
    EXPECT_EQ(run.stored, 1);
    EXPECT_FALSE(std::filesystem::exists(d.keptAt));
    std::vector<Attempt> all = ReadAll(loc);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0], a);
  }
  // dir must stay declared before pending and loc: members are initialised in order of
  // declaration, and both of their initialisers use it.
  test::TempDir dir;
  std::string pending = dir.file("pending");
  StoreLocation loc{Kind::SQLite, dir.file("store/results.sqlite"), "test"};
};

TEST_F(SqliteFaultTest, AReadOnlyStore) {
  Attempt a = MadeAttempt(4, 3, "ann", kJan3);
  chmod(dir.file("store").c_str(), 0755);
  std::string why;
  // Made beforehand and opened to all below, because the process without rights could not create
  // it inside a folder of mode 0755.
  ASSERT_TRUE(MakeFolders(pending, why)) << why;
  chmod(pending.c_str(), 0777);
  std::string keptAt;
  int r = test::RunWithoutRights([&] {
    Delivery d = DeliverAttempt(loc, a, pending);
    return d.kind == Delivery::Kind::Kept ? 0 : 1;
  });
  ASSERT_EQ(r, 0);
  // The lambda hands back only a number, so the Delivery is rebuilt here from the path a kept
  // attempt is known to get.
  expectStoredOnceLater(Delivery{Delivery::Kind::Kept, pending + "/" + a.id + ".attempt", {}}, a);
}

TEST_F(SqliteFaultTest, AStoreLockedPastTheTimeout) {
  Attempt a = MadeAttempt(4, 3, "ann", kJan3);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(loc.where.c_str(), &db), SQLITE_OK);
  // SQLite's locks hold between connections even within one process, so a second connection here
  // is enough to block the store.
  ASSERT_EQ(sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  // A short timeout keeps the test quick; with the default one it would wait longer for the same
  // answer.
  Delivery d = DeliverAttempt(loc, a, pending, StoreSettings{200});
  EXPECT_NE(d.why.find("locked"), std::string::npos) << d.why;
  // The lock must go before the check below, which would otherwise run into it as well.
  sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  expectStoredOnceLater(d, a);
}

// The writers queue on a lock of the store's folder; one that holds it (a
// writer stopped halfway) keeps the others waiting only as long as the
// timeout, as a locked store does.
TEST_F(SqliteFaultTest, AWriterHoldingTheQueuePastTheTimeout) {
  Attempt a = MadeAttempt(4, 3, "ann", kJan3);
  std::string store = dir.file("store");
  pid_t holder = fork();
  if (holder == 0) {
    // The descriptor is never closed, as closing it would release the lock; the child then sleeps
    // until it is killed.
    flock(open(store.c_str(), O_RDONLY | O_DIRECTORY), LOCK_EX);
    pause();
    _exit(0);
  }
  // The child holds the lock once a try of our own fails.
  int folder = open(store.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(folder, 0);
  while (flock(folder, LOCK_EX | LOCK_NB) == 0) flock(folder, LOCK_UN);
  Delivery d = DeliverAttempt(loc, a, pending, StoreSettings{200});
  EXPECT_NE(d.why.find("locked"), std::string::npos) << d.why;
  // The lock goes with the process that holds it, and waitpid makes sure the process has ended
  // before the store is opened again.
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  close(folder);
  expectStoredOnceLater(d, a);
}

TEST_F(SqliteFaultTest, AFullDisk) {
  Attempt a = MadeAttempt(4, 3, "ann", kJan3);
  Delivery d;
  {
    // The limit is meant to fall between the two writes: too small for the store's, large enough
    // for the pending file of a four-question attempt. Leaving the block lifts it, so the later
    // open can store.
    test::FileSizeLimit limit(2048);
    d = DeliverAttempt(loc, a, pending);
  }
  expectStoredOnceLater(d, a);
}

TEST_F(SqliteFaultTest, WhenNeitherTakesItTheAttemptIsLostWithBothReasons) {
  Attempt a = MadeAttempt(4, 3, "ann", kJan3);
  Delivery d;
  {
    // Too small for the pending file as well, so both ways fail.
    test::FileSizeLimit limit(16);
    d = DeliverAttempt(loc, a, pending);
  }
  EXPECT_EQ(d.kind, Delivery::Kind::Lost);
  // The separator shows that the reasons of the store and of the pending folder are both given.
  EXPECT_NE(d.why.find("; "), std::string::npos) << d.why;
  // The failed write must leave no partial attempt file, which a later open would report as
  // broken.
  EXPECT_TRUE(FilesIn(pending, ".attempt").empty());
}

TEST(SqliteStore, NotADatabaseIsAnErrorWithItsReason) {
  test::TempDir dir;
  // SQLite opens such a file without complaint and notices only when it first reads it, so
  // OpenStore has to read something before it reports success.
  dir.write("results.sqlite", std::string(4096, 'x'));
  std::string why;
  EXPECT_FALSE(OpenStore({Kind::SQLite, dir.file("results.sqlite"), "test"}, why));
  EXPECT_EQ(why, dir.file("results.sqlite") + ": file is not a database");
}

TEST(SqliteStore, InitWithAGroupMakesASharedFolderAndFile) {
  test::TempDir dir;
  StoreLocation loc{Kind::SQLite, dir.file("class/results.sqlite"), "test"};
  std::string why;
  ASSERT_TRUE(InitStore(loc, {"users", {}}, why)) << why;
  struct stat folder, file;
  ASSERT_EQ(stat(dir.file("class").c_str(), &folder), 0);
  ASSERT_EQ(stat(loc.where.c_str(), &file), 0);
  // The leading 2 is the set-group-ID bit: files made later in the folder take its group, not the
  // group of whoever makes them. The mask 07777 keeps that bit in the comparison.
  EXPECT_EQ(folder.st_mode & 07777, 02770u);
  EXPECT_EQ(file.st_mode & 0777, 0660u);
  // Takes the group users to have the id 100 on this machine; where it is numbered otherwise the
  // check fails.
  EXPECT_EQ(folder.st_gid, 100u);
  EXPECT_EQ(file.st_gid, 100u);
  // An unknown group is an error even though the store already exists.
  EXPECT_FALSE(InitStore(loc, {"no-such-group-here", {}}, why));
  EXPECT_NE(why.find("no group named no-such-group-here"), std::string::npos) << why;
}

// The PostgreSQL store's own faults and rights.
class PostgresTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pg.running()) << pg.why();
    // No InitStore here: the tests start from an empty database, and each decides whether and for
    // which role to set it up.
    database = pg.newDatabase();
    loc = {Kind::PostgreSQL, pg.uri(database), "test"};
  }
  test::PostgresServer& pg = test::PostgresServer::Shared();
  test::TempDir dir;
  std::string database, pending = dir.file("pending");
  StoreLocation loc;
};

TEST_F(PostgresTest, ADatabaseWithoutTheStoreSaysToRunInit) {
  std::string why;
  EXPECT_FALSE(OpenStore(loc, why));
  EXPECT_NE(why.find("run quizresults init"), std::string::npos) << why;
}

TEST_F(PostgresTest, TheStudentRoleMayOnlyStoreAndIsRecordedByTheServer) {
  // Roles belong to the whole server and not to one database, so another test that creates pupil
  // on the shared server would fail.
  ASSERT_TRUE(pg.sql(database, "CREATE ROLE pupil LOGIN;"));
  std::string why;
  ASSERT_TRUE(InitStore(loc, {{}, "pupil"}, why)) << why;
  StoreLocation asPupil{Kind::PostgreSQL, pg.uri(database, "pupil"), "test"};
  Attempt a = MadeAttempt(3, 2, "teacher", kJan3);  // claims another login
  std::unique_ptr<ResultsStore> s = OpenStore(asPupil, why);
  ASSERT_TRUE(s) << why;
  bool added = false;
  ASSERT_TRUE(s->put(a, added, why)) << why;
  EXPECT_TRUE(added);
  // A paper attempt names its login; the student may not store one.
  Attempt paper = MadeAttempt(3, 1, "teacher", kJan3 + 60);
  paper.state = AttemptState::Paper;
  // Paper attempts go through a function of their own, on which the student role has no right; the
  // put just above shows that ordinary ones still pass.
  EXPECT_FALSE(s->put(paper, added, why));
  EXPECT_NE(why.find("permission denied for function store_paper_attempt"), std::string::npos) << why;
  std::vector<Attempt> out;
  std::vector<LeftOut> left;
  EXPECT_FALSE(s->read({}, out, left, why));
  EXPECT_NE(why.find("permission denied"), std::string::npos) << why;
  s.reset();
  std::vector<Attempt> all = ReadAll(loc);
  ASSERT_EQ(all.size(), 1u);
  // The row says pupil although the attempt claimed teacher: the login comes from the connection.
  // The name is kept as sent.
  EXPECT_EQ(all[0].login, "pupil");
  EXPECT_EQ(all[0].name, a.name);
  // The owner stores paper attempts under the sheet's logins.
  paper.login = "ann";
  std::unique_ptr<ResultsStore> owner = OpenStore(loc, why);
  ASSERT_TRUE(owner) << why;
  ASSERT_TRUE(owner->put(paper, added, why)) << why;
  EXPECT_TRUE(added);
  owner.reset();
  all = ReadAll(loc);
  ASSERT_EQ(all.size(), 2u);
  // The paper attempt is a minute newer and so comes first. Its login is the one written in it,
  // not postgres.
  EXPECT_EQ(all[0].login, "ann");
  EXPECT_EQ(all[0].state, AttemptState::Paper);

  // Direct statements on the tables, each of which must be refused. The INSERT leaves out nearly
  // all columns, which does not matter, as PostgreSQL checks the right to the table before the
  // values.
  const char* refused[] = {
      "SELECT count(*) FROM quizlantern.attempts", "SELECT count(*) FROM quizlantern.answers",
      "UPDATE quizlantern.attempts SET correct = 99", "DELETE FROM quizlantern.answers",
      "DELETE FROM quizlantern.attempts",
      "INSERT INTO quizlantern.attempts(uuid) VALUES ('8c5f1b52-7d0e-4a41-9a55-0d6b4cfb0a11')"};
  for (const char* sql : refused) {
    std::string out2;
    // The session connects as the owner and then takes on the student's role, so rights are
    // checked as for pupil.
    std::string script = std::string("SET ROLE pupil; ") + sql + ";";
    EXPECT_FALSE(pg.sql(database, script, &out2)) << sql;
    EXPECT_NE(out2.find("permission denied for table"), std::string::npos) << out2;
  }
  // Index 1 is the older, ordinary attempt; its count would be 99 had the UPDATE gone through.
  EXPECT_EQ(ReadAll(loc)[1].correct, a.correct);
}

TEST_F(PostgresTest, AStoppedServerKeepsTheAttemptUntilItIsBack) {
  std::string why;
  ASSERT_TRUE(InitStore(loc, {}, why)) << why;
  Attempt a = MadeAttempt(4, 3, "ann", kJan3);
  pg.stop();
  Delivery d = DeliverAttempt(loc, a, pending);
  // Restarted before the delivery is judged: a failed assertion ahead of this line would leave the
  // shared server down for the tests that follow.
  ASSERT_TRUE(pg.start()) << pg.why();
  ASSERT_EQ(d.kind, Delivery::Kind::Kept) << d.why;
  EXPECT_TRUE(std::filesystem::exists(d.keptAt));
  PendingRun run;
  ASSERT_TRUE(OpenWithPending(loc, pending, run, why)) << why;
  EXPECT_EQ(run.stored, 1);
  std::vector<Attempt> all = ReadAll(loc);
  ASSERT_EQ(all.size(), 1u);
  // Only the id is compared, since the server puts its own login in place of ann.
  EXPECT_EQ(all[0].id, a.id);
}

TEST_F(PostgresTest, AStoreOfTheFirstSchemaIsBroughtUpToDateByInit) {
  std::string why;
  ASSERT_TRUE(InitStore(loc, {}, why)) << why;
  // Takes a current store back to the first schema by removing the function the second one added
  // and setting the version comment to 1.
  ASSERT_TRUE(pg.sql(database, "DROP FUNCTION quizlantern.store_paper_attempt(jsonb);"
                               " COMMENT ON SCHEMA quizlantern IS 'quizlantern results schema 1';"));
  // Opening never upgrades a store; it refuses and names the command, and only InitStore makes the
  // change.
  EXPECT_FALSE(OpenStore(loc, why));
  EXPECT_NE(why.find("older schema; run quizresults init"), std::string::npos) << why;
  ASSERT_TRUE(InitStore(loc, {}, why)) << why;
  Attempt paper = MadeAttempt(2, 1, "ann", kJan3);
  paper.state = AttemptState::Paper;
  // Storing a paper attempt needs the dropped function, so this shows that init really put it back
  // and did not just raise the version.
  ASSERT_EQ(DeliverAttempt(loc, paper, pending).kind, Delivery::Kind::Stored);
  std::vector<Attempt> all = ReadAll(loc);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].login, "ann");
}

TEST_F(PostgresTest, InitTwiceKeepsWhatIsStored) {
  std::string why;
  ASSERT_TRUE(InitStore(loc, {}, why)) << why;
  ASSERT_EQ(DeliverAttempt(loc, MadeAttempt(2, 2, "ann", kJan3), pending).kind, Delivery::Kind::Stored);
  ASSERT_TRUE(InitStore(loc, {}, why)) << why;
  EXPECT_EQ(ReadAll(loc).size(), 1u);
}

// Where the store is: the first source given wins, and a bad one is an error.
TEST(StoreLocation, FirstSourceGivenWinsAndABadOneIsAnError) {
  using O = std::optional<std::string>;
  // The first five fields are in order of precedence, and an unset one is passed over.
  struct Case {
    O option, env, setting, dataHome, home;
    bool ok;
    Kind kind;
    std::string where;  // or the start of the reason
  };
  // An option that is given but empty is an error and does not fall through to env. A relative
  // dataHome is ignored in favour of home, and spaces around a setting are trimmed. A password is
  // refused both before the host and in the query, with the source named in the reason.
  const Case cases[] = {
      {"/a.sqlite", "/b.sqlite", "/c.sqlite", "/d", "/h", true, Kind::SQLite, "/a.sqlite"},
      {{}, "postgres://db.school/results", "/c.sqlite", {}, "/h", true, Kind::PostgreSQL,
       "postgres://db.school/results"},
      {{}, {}, " postgresql:///results?host=/run/pg ", {}, "/h", true, Kind::PostgreSQL,
       "postgresql:///results?host=/run/pg"},
      {{}, {}, {}, "/data", "/h", true, Kind::SQLite, "/data/quizlantern/results.sqlite"},
      {{}, {}, {}, "relative", "/h", true, Kind::SQLite, "/h/.local/share/quizlantern/results.sqlite"},
      {{}, {}, {}, {}, {}, false, Kind::SQLite, "no results location"},
      {"", "/b.sqlite", {}, {}, "/h", false, Kind::SQLite, "--results: no results location given"},
      {{}, {}, "postgresql://ann:secret@db/results", {}, "/h", false, Kind::PostgreSQL,
       "the settings: a password in the results location is refused"},
      {{}, "postgresql://db/results?sslmode=require&password=x", {}, {}, "/h", false, Kind::PostgreSQL,
       "QUIZLANTERN_RESULTS: a password"},
  };
  for (const Case& c : cases) {
    StoreLocation l;
    std::string why;
    bool ok = ResolveLocation({c.option, c.env, c.setting, c.dataHome, c.home}, l, why);
    ASSERT_EQ(ok, c.ok) << c.where << " " << why;
    if (ok) {
      EXPECT_EQ(l.kind, c.kind);
      EXPECT_EQ(l.where, c.where);
    } else {
      EXPECT_TRUE(why.starts_with(c.where)) << why;
    }
  }
  // The first argument is the base folder for state and wins when set; without it the path is
  // built under home.
  EXPECT_EQ(PendingFolder(std::string("/s"), std::string("/h")), "/s/quizlantern/pending");
  EXPECT_EQ(PendingFolder({}, std::string("/h")), "/h/.local/state/quizlantern/pending");
}

TEST(AttemptRecord, PendingTextRoundTripsAndRefusesWhatIsNoRecord) {
  Attempt a = MadeAttempt(6, 2, "ann", kJan3);
  // Backslash, newline and carriage return would break a text record made of lines unless they are
  // escaped, and the ë checks that bytes beyond ASCII pass unchanged.
  a.name = "Zoë \\ back\nslash\r";
  a.questions[3].outcome = Outcome::Timeout;
  Attempt back;
  ASSERT_TRUE(DecodeAttempt(EncodeAttempt(a), back));
  EXPECT_EQ(back, a);
  std::string text = EncodeAttempt(a);
  EXPECT_FALSE(DecodeAttempt(text.substr(0, text.size() - 4), back));  // cut short
  std::string badLetter = text;
  // Replaces exactly the 15 characters of the text sought, turning the last choice letter into one
  // out of range. It relies on MadeAttempt giving question 1 the order DBCA; without that text
  // find returns npos and replace throws.
  badLetter.replace(badLetter.find("question 1 DBCA"), 15, "question 1 DBCZ");
  EXPECT_FALSE(DecodeAttempt(badLetter, back));
  EXPECT_TRUE(IsAttemptId(NewAttemptId()));
  EXPECT_NE(NewAttemptId(), NewAttemptId());
}

}  // namespace
}  // namespace qz
