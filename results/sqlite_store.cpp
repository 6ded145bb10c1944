// The store as an SQLite file: WAL, a busy timeout, every write in BEGIN
// IMMEDIATE, one transaction per attempt, the schema version in user_version.
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <map>
#include <memory>
#include <unordered_map>

#include "platform/folder.h"
#include "platform/host.h"
#include "platform/writer_queue.h"
#include "results/backends.h"

namespace qz {

namespace {

// Each schema version's step from the one before; version 0 is an empty file.
constexpr const char* kMigrations[] = {
    // 0 -> 1
    "CREATE TABLE attempts("
    " id INTEGER PRIMARY KEY,"
    " uuid TEXT NOT NULL UNIQUE,"
    " test_name TEXT NOT NULL, test_path TEXT NOT NULL, digest TEXT NOT NULL, question_count INTEGER NOT NULL,"
    " time_limit INTEGER NOT NULL, random_questions INTEGER NOT NULL, random_choices INTEGER NOT NULL,"
    " hints_allowed INTEGER NOT NULL, inform_right_wrong INTEGER NOT NULL, inform_answer INTEGER NOT NULL,"
    " login TEXT NOT NULL, name TEXT NOT NULL, uid INTEGER NOT NULL, host TEXT NOT NULL,"
    " started TEXT NOT NULL, ended TEXT NOT NULL, state TEXT NOT NULL,"
    " correct INTEGER NOT NULL, wrong INTEGER NOT NULL, passed INTEGER NOT NULL, answered INTEGER NOT NULL,"
    " percent REAL NOT NULL);"
    "CREATE INDEX attempts_by_test ON attempts(digest, started);"
    "CREATE TABLE answers("
    " attempt INTEGER NOT NULL REFERENCES attempts(id) ON DELETE CASCADE,"
    " position INTEGER NOT NULL, number INTEGER NOT NULL, choice_order TEXT NOT NULL,"
    " picked_shown TEXT NOT NULL, picked TEXT NOT NULL, right_letter TEXT NOT NULL, outcome TEXT NOT NULL,"
    " hints INTEGER NOT NULL, seconds INTEGER NOT NULL,"
    " PRIMARY KEY(attempt, position)) WITHOUT ROWID;",
};
static_assert(std::size(kMigrations) == kSchemaVersion);

constexpr const char* kInsertAttempt =
    "INSERT INTO attempts(uuid, test_name, test_path, digest, question_count, time_limit, random_questions,"
    " random_choices, hints_allowed, inform_right_wrong, inform_answer, login, name, uid, host, started, ended,"
    " state, correct, wrong, passed, answered, percent)"
    " VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?) ON CONFLICT(uuid) DO NOTHING";
constexpr const char* kInsertAnswers =
    "INSERT INTO answers(attempt, position, number, choice_order, picked_shown, picked, right_letter, outcome,"
    " hints, seconds) VALUES";
constexpr const char* kAttemptColumns =
    "SELECT id, uuid, test_name, test_path, digest, question_count, time_limit, random_questions, random_choices,"
    " hints_allowed, inform_right_wrong, inform_answer, login, name, uid, host, started, ended, state, correct,"
    " wrong, passed, answered, percent FROM attempts";
constexpr const char* kAnswerColumns =
    "SELECT attempt, number, choice_order, picked_shown, picked, right_letter, outcome, hints, seconds FROM answers";

// Each byte as a one-byte string, so that a letter is bound without a copy.
constexpr std::array<char, 256> kBytes = [] {
  std::array<char, 256> b{};
  for (int i = 0; i < 256; ++i) b[static_cast<std::size_t>(i)] = static_cast<char>(i);
  return b;
}();

// Text is bound without a copy: the bytes must stay until the statement is
// reset.
class Statement {
 public:
  Statement() = default;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() { sqlite3_finalize(s_); }
  bool prepare(sqlite3* db, const char* sql) { return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s_, nullptr) == SQLITE_OK; }
  sqlite3_stmt* get() const { return s_; }
  void text(int i, std::string_view v) { sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_STATIC); }
  void number(int i, std::int64_t v) { sqlite3_bind_int64(s_, i, v); }
  void letter(int i, char c) {
    sqlite3_bind_text(s_, i, &kBytes[static_cast<unsigned char>(c)], c ? 1 : 0, SQLITE_STATIC);
  }
  int step() { return sqlite3_step(s_); }
  void reset() {
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
  }
  std::string_view column(int i) const {
    const unsigned char* t = sqlite3_column_text(s_, i);
    return t ? std::string_view(reinterpret_cast<const char*>(t), static_cast<std::size_t>(sqlite3_column_bytes(s_, i)))
             : std::string_view();
  }
  std::int64_t integer(int i) const { return sqlite3_column_int64(s_, i); }
  int integer32(int i) const { return sqlite3_column_int(s_, i); }

 private:
  sqlite3_stmt* s_ = nullptr;
};

class SqliteStore final : public ResultsStore {
 public:
  ~SqliteStore() override { sqlite3_close_v2(db_); }

  bool open(const std::string& path, std::string& why, const StoreSettings& s) {
    std::size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash), why)) return false;
    // Without the queue the writers still take turns, by polling.
    queue_.open(slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash)));
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK)
      return fail(why);
    sqlite3_extended_result_codes(db_, 1);
    busyMs_ = s.busyMs;
    sqlite3_busy_handler(db_, WaitWhileBusy, this);
    // Checkpoints are run by put() once the next writer may go (the
    // library's own would run within the commit).
    sqlite3_wal_hook(db_, CountWalFrames, this);
    if (!walMode(why)) return false;
    // Each commit reaches the disk before put() returns: an attempt being
    // stored is in no pending file, so a commit lost on power loss (as WAL
    // with synchronous=NORMAL allows) would be a lost attempt.
    if (!exec("PRAGMA synchronous=FULL", why)) return false;
    int version = 0;
    if (!userVersion(version, why)) return false;
    if (version > kSchemaVersion) return newer(version, why);
    if (version < kSchemaVersion && !migrate(why)) return false;
    return begin_.prepare(db_, "BEGIN IMMEDIATE") && commit_.prepare(db_, "COMMIT") &&
                   insertAttempt_.prepare(db_, kInsertAttempt)
               ? true
               : fail(why);
  }

  // The writers of a class take the write lock one at a time, queued on
  // the folder's lock.  Statements are prepared and bound before, so that
  // the lock is held for little more than the inserts: the attempt, then
  // its answers 25 rows a statement.
  bool put(const Attempt& a, bool& added, std::string& why) override {
    added = false;
    Statement& s = insertAttempt_;
    const AttemptOptions& o = a.options;
    s.text(1, a.id);
    s.text(2, a.testName);
    s.text(3, a.testPath);
    s.text(4, a.digest);
    s.number(5, a.questionCount);
    s.number(6, o.timeLimit);
    s.number(7, o.randomQuestions);
    s.number(8, o.randomChoices);
    s.number(9, o.hintsAllowed);
    s.number(10, o.informRightWrong);
    s.number(11, o.informCorrectAnswer);
    s.text(12, a.login);
    s.text(13, a.name);
    s.number(14, a.uid);
    s.text(15, a.host);
    std::string started = FormatUtc(a.started), ended = FormatUtc(a.ended);
    s.text(16, started);
    s.text(17, ended);
    s.text(18, StateName(a.state));
    s.number(19, a.correct);
    s.number(20, a.wrong);
    s.number(21, a.passed);
    s.number(22, a.answered);
    sqlite3_bind_double(s.get(), 23, a.percent);
    // A full chunk's statement serves each full chunk in turn; the first
    // use of each statement is bound here, the later ones in the transaction.
    std::vector<Chunk> chunks;
    std::size_t n = a.questions.size(), full = std::min(kAnswerRows, n);
    for (std::size_t first = 0; first < n; first += full) {
      std::size_t rows = std::min(full, n - first);
      Statement* q = answerInsert(rows);
      if (!q) return fail(why);
      bool firstUse = first == 0 || rows != full;
      if (firstUse) bindAnswers(*q, a, first, rows);
      chunks.push_back({q, first, rows, firstUse});
    }
    syncWalFolder();
    bool ok = false;
    if (!queue_.take(busyMs_)) {
      why = "the store is locked: another writer held it past the timeout";
    } else {
      ok = storeRows(a, chunks, added, why);
      queue_.give();
    }
    s.reset();
    for (const Chunk& c : chunks) c.q->reset();
    if (ok && walFrames_ >= kCheckpointFrames) {
      sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
      walFrames_ = 0;
    }
    return ok;
  }

  bool read(std::string_view digest, std::vector<Attempt>& out, std::vector<LeftOut>& leftOut,
            std::string& why) override {
    out.clear();
    leftOut.clear();
    std::string where = digest.empty() ? "" : " WHERE digest = ?1";
    Statement at, an;
    if (!at.prepare(db_, (kAttemptColumns + where + " ORDER BY started DESC, id DESC").c_str())) return fail(why);
    std::string answersSql = std::string(kAnswerColumns) +
                             (digest.empty() ? "" : " WHERE attempt IN (SELECT id FROM attempts WHERE digest = ?1)") +
                             " ORDER BY attempt, position";
    if (!an.prepare(db_, answersSql.c_str())) return fail(why);
    if (!digest.empty()) {
      at.text(1, digest);
      an.text(1, digest);
    }
    std::unordered_map<std::int64_t, std::size_t> byRow;
    std::vector<std::string> bad;
    int rc;
    while ((rc = at.step()) == SQLITE_ROW) {
      Attempt a;
      a.id = at.column(1);
      a.testName = at.column(2);
      a.testPath = at.column(3);
      a.digest = at.column(4);
      a.questionCount = at.integer32(5);
      a.options = {at.integer32(6), at.integer(7) != 0, at.integer(8) != 0, at.integer32(9), at.integer(10) != 0,
                   at.integer(11) != 0};
      a.login = at.column(12);
      a.name = at.column(13);
      a.uid = at.integer(14);
      a.host = at.column(15);
      std::string problem;
      if (!ParseUtc(at.column(16), a.started) || !ParseUtc(at.column(17), a.ended)) problem = "time out of range";
      if (!StateFromName(at.column(18), a.state)) problem = "unknown state";
      a.correct = at.integer32(19);
      a.wrong = at.integer32(20);
      a.passed = at.integer32(21);
      a.answered = at.integer32(22);
      a.percent = sqlite3_column_double(at.get(), 23);
      byRow.emplace(at.integer(0), out.size());
      out.push_back(std::move(a));
      bad.push_back(std::move(problem));
    }
    if (rc != SQLITE_DONE) return fail(why);
    while ((rc = an.step()) == SQLITE_ROW) {
      auto found = byRow.find(an.integer(0));
      if (found == byRow.end()) continue;
      ShownQuestion q;
      q.number = an.integer32(1);
      q.order = an.column(2);
      q.pickedShown = LetterOf(an.column(3));
      q.picked = LetterOf(an.column(4));
      q.key = LetterOf(an.column(5));
      if (!OutcomeFromName(an.column(6), q.outcome)) bad[found->second] = "unknown outcome";
      q.hints = an.integer32(7);
      q.seconds = an.integer32(8);
      out[found->second].questions.push_back(std::move(q));
    }
    if (rc != SQLITE_DONE) return fail(why);
    KeepChecked(out, bad, leftOut);
    return true;
  }

  bool tests(std::vector<TestSummary>& out, std::string& why) override {
    out.clear();
    Statement s;
    if (!s.prepare(db_, "SELECT digest, max(test_name), max(question_count), count(*) FROM attempts"
                        " GROUP BY digest ORDER BY 2, 1"))
      return fail(why);
    int rc;
    while ((rc = s.step()) == SQLITE_ROW)
      out.push_back({std::string(s.column(0)), std::string(s.column(1)), s.integer32(2), s.integer32(3)});
    return rc == SQLITE_DONE ? true : fail(why);
  }

 private:
  // Answers per INSERT, each row binding kAnswerValues values. The
  // attempt's row id is last_insert_rowid(): the answers table has no rowid
  // of its own, so its inserts leave it as the attempt's insert set it. A
  // statement of many rows takes long to prepare, one row a step each in
  // the transaction: 25 rows keep both short (100 answers in 4 steps, the
  // first bound before the lock).
  static constexpr std::size_t kAnswerRows = 25;
  static constexpr std::size_t kAnswerValues = 9;

  struct Chunk {
    Statement* q;
    std::size_t first, rows;
    bool bound;
  };

  // The INSERT for `rows` answers, prepared once per connection.
  Statement* answerInsert(std::size_t rows) {
    std::unique_ptr<Statement>& q = answerInserts_[rows];
    if (q) return q.get();
    std::string sql = kInsertAnswers;
    for (std::size_t r = 0; r < rows; ++r)
      sql += r ? ",(last_insert_rowid(),?,?,?,?,?,?,?,?,?)" : "(last_insert_rowid(),?,?,?,?,?,?,?,?,?)";
    q = std::make_unique<Statement>();
    if (!q->prepare(db_, sql.c_str())) {
      q.reset();
      return nullptr;
    }
    return q.get();
  }

  static void bindAnswers(Statement& q, const Attempt& a, std::size_t first, std::size_t rows) {
    for (std::size_t r = 0; r < rows; ++r) {
      const ShownQuestion& sq = a.questions[first + r];
      int p = static_cast<int>(1 + r * kAnswerValues);
      q.number(p, static_cast<std::int64_t>(first + r));
      q.number(p + 1, sq.number);
      q.text(p + 2, sq.order);
      q.letter(p + 3, sq.pickedShown);
      q.letter(p + 4, sq.picked);
      q.letter(p + 5, sq.key);
      q.text(p + 6, OutcomeName(sq.outcome));
      q.number(p + 7, sq.hints);
      q.number(p + 8, sq.seconds);
    }
  }

  // The write transaction of put().
  bool storeRows(const Attempt& a, const std::vector<Chunk>& chunks, bool& added, std::string& why) {
    if (!run(begin_, why)) return false;
    if (insertAttempt_.step() != SQLITE_DONE) return rollback(why);
    if (sqlite3_changes(db_) == 0) return commit(why);
    for (const Chunk& c : chunks) {
      if (!c.bound) {
        sqlite3_reset(c.q->get());
        bindAnswers(*c.q, a, c.first, c.rows);
      }
      if (c.q->step() != SQLITE_DONE) return rollback(why);
    }
    if (!commit(why)) return false;
    added = true;
    return true;
  }

  bool run(Statement& s, std::string& why) {
    int rc = s.step();
    sqlite3_reset(s.get());
    return rc == SQLITE_DONE ? true : fail(why);
  }

  // Waits in steps of 100 us, at least busyMs_ in all.  The library's own
  // timeout sleeps ever longer (up to 100 ms a step), so that among many
  // writers the lock stands idle far longer than the writes take.  A writer
  // that waits here lets the queue go: what holds the lock is not a writer
  // of the queue (a program opening the store, the paper sets, an older
  // program), and those behind would otherwise wait for this one's wait.
  static int WaitWhileBusy(void* self, int count) {
    SqliteStore* store = static_cast<SqliteStore*>(self);
    store->queue_.give();
    if (count >= store->busyMs_ * 10) return 0;
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    vfs->xSleep(vfs, 100);
    return 1;
  }

  // As the library's own automatic checkpoint, at the same size.
  static constexpr int kCheckpointFrames = 1000;
  static int CountWalFrames(void* self, sqlite3*, const char*, int frames) {
    static_cast<SqliteStore*>(self)->walFrames_ = frames;
    return SQLITE_OK;
  }

  // The first sync of a connection's write-ahead log also syncs its folder
  // (the log may have been made by this connection); done here, that sync
  // is not within the write lock.
  void syncWalFolder() {
    if (walSynced_) return;
    walSynced_ = true;
    sqlite3_file* wal = nullptr;
    if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_JOURNAL_POINTER, &wal) == SQLITE_OK && wal &&
        wal->pMethods)
      wal->pMethods->xSync(wal, SQLITE_SYNC_FULL);
  }

  bool fail(std::string& why) {
    why = db_ ? sqlite3_errmsg(db_) : "out of memory";
    return false;
  }
  bool exec(const char* sql, std::string& why) {
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK ? true : fail(why);
  }
  bool rollback(std::string& why) {
    fail(why);
    std::string ignored = why;
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    why = ignored;
    return false;
  }
  bool commit(std::string& why) { return (commit_.get() ? run(commit_, why) : exec("COMMIT", why)) || rollback(why); }

  bool newer(int version, std::string& why) {
    why = NewerSchema(version, kSchemaVersion);
    return false;
  }

  bool userVersion(int& version, std::string& why) {
    Statement s;
    if (!s.prepare(db_, "PRAGMA user_version") || s.step() != SQLITE_ROW) return fail(why);
    version = s.integer32(0);
    return true;
  }

  // Switching to WAL takes a lock the busy handler does not wait for, so a
  // store being created by several programs at once is retried here.
  bool walMode(std::string& why) {
    for (int waited = 0;; waited += 5) {
      Statement s;
      int rc = SQLITE_ERROR;
      if (s.prepare(db_, "PRAGMA journal_mode=WAL")) rc = s.step();
      if (rc == SQLITE_ROW) return true;
      if ((rc & 0xff) != SQLITE_BUSY || waited >= busyMs_) return fail(why);
      sqlite3_sleep(5);
    }
  }

  bool migrate(std::string& why) {
    if (!exec("BEGIN IMMEDIATE", why)) return false;
    int version = 0;
    if (!userVersion(version, why)) return rollback(why);
    if (version > kSchemaVersion) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      return newer(version, why);
    }
    for (int v = version; v < kSchemaVersion; ++v)
      if (sqlite3_exec(db_, kMigrations[v], nullptr, nullptr, nullptr) != SQLITE_OK) return rollback(why);
    std::string set = "PRAGMA user_version = " + std::to_string(kSchemaVersion);
    if (sqlite3_exec(db_, set.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) return rollback(why);
    return commit(why);
  }

  WriterQueue queue_;
  sqlite3* db_ = nullptr;
  int busyMs_ = 10000;
  int walFrames_ = 0;
  bool walSynced_ = false;
  Statement begin_, commit_, insertAttempt_;
  std::map<std::size_t, std::unique_ptr<Statement>> answerInserts_;
};

}  // namespace

std::unique_ptr<ResultsStore> OpenSqliteStore(const std::string& path, std::string& why, const StoreSettings& s) {
  auto store = std::make_unique<SqliteStore>();
  if (!store->open(path, why, s)) return nullptr;
  return store;
}

bool InitSqliteStore(const std::string& path, const InitRequest& r, std::string& why) {
  std::size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  if (!r.group.empty() && !MakeGroupFolder(folder, r.group, why)) return false;
  {
    std::unique_ptr<ResultsStore> store = OpenSqliteStore(path, why, StoreSettings{});
    if (!store) return false;
  }
  // The last connection closed took the WAL files with it; those made later
  // take the database's own mode.
  return r.group.empty() || ShareFileWithGroup(path, r.group, why);
}

}  // namespace qz
