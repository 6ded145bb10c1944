// The sets in an SQLite store: one table of their own, made when missing.
#include <sqlite3.h>

#include "results/paperset.h"

namespace qz {
namespace {

// The seed is text because SQLite's integers are signed 64-bit and a uint64 may not fit.
// AUTOINCREMENT keeps the number of a deleted set from being given out again.
constexpr const char* kCreate =
    "CREATE TABLE IF NOT EXISTS paper_sets("
    " number INTEGER PRIMARY KEY AUTOINCREMENT, digest TEXT NOT NULL, test_name TEXT NOT NULL,"
    " seed TEXT NOT NULL, shuffle TEXT NOT NULL, versions INTEGER NOT NULL, created INTEGER NOT NULL,"
    " orders TEXT NOT NULL, UNIQUE(digest, seed, shuffle, versions))";
// readRow takes these columns by position; keep the order the same in both.
constexpr const char* kColumns =
    "SELECT number, digest, test_name, seed, shuffle, versions, created, orders FROM paper_sets";

class Sets final : public PaperSets {
 public:
  // Also right after a failed open, which usually still leaves a handle to close; closing a null
  // one does nothing.
  ~Sets() override { sqlite3_close_v2(db_); }

  bool open(const std::string& path, std::string& why) {
    // Without the CREATE flag a missing file is an error; OpenPaperSets runs OpenStore first for
    // that reason. NOMUTEX means that two threads must not use this connection at the same time.
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
      return fail(why);
    // Set before the first statement, so that even making the table waits up to 10 seconds for
    // another program's lock.
    sqlite3_busy_timeout(db_, 10000);
    return exec(kCreate, why);
  }

  bool findOrAdd(PaperSetRecord& r, bool& reused, std::string& why) override {
    // Takes the write lock before searching, so no other program can add the same set between the
    // search and the insert. Every way out from here must commit or roll back.
    if (!exec("BEGIN IMMEDIATE", why)) return false;
    bool found = false;
    PaperSetRecord stored;
    if (!readRow(std::string(kColumns) + " WHERE digest = ?1 AND seed = ?2 AND shuffle = ?3 AND versions = ?4",
                {r.digest, std::to_string(r.seed), r.shuffle, std::to_string(r.versions)}, stored, found, why))
      return rollback();
    if (found) {
      r = stored;
      reused = true;
      // rollback() always returns false, so a failed COMMIT is undone and reported in one
      // expression, with why already set.
      return exec("COMMIT", why) || rollback();
    }
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_,
                           "INSERT INTO paper_sets(digest, test_name, seed, shuffle, versions, created, orders)"
                           " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                           -1, &s, nullptr) != SQLITE_OK)
      return fail(why) || rollback();
    std::string seed = std::to_string(r.seed);
    sqlite3_bind_text(s, 1, r.digest.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 2, r.testName.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 3, seed.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 4, r.shuffle.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(s, 5, r.versions);
    sqlite3_bind_int64(s, 6, r.created);
    sqlite3_bind_text(s, 7, r.orders.c_str(), -1, SQLITE_TRANSIENT);
    int rc = sqlite3_step(s);
    sqlite3_finalize(s);
    // fail comes first, because the ROLLBACK would replace the connection's error message.
    if (rc != SQLITE_DONE) return fail(why) || rollback();
    // An INTEGER PRIMARY KEY is the rowid itself, so this is the new set's number.
    r.number = static_cast<int>(sqlite3_last_insert_rowid(db_));
    reused = false;
    return exec("COMMIT", why) || rollback();
  }

  bool get(int number, PaperSetRecord& r, std::string& why) override {
    bool found = false;
    if (!readRow(std::string(kColumns) + " WHERE number = ?1", {std::to_string(number)}, r, found, why)) return false;
    if (!found) why = "the store has no set " + std::to_string(number);
    return found;
  }

 private:
  bool fail(std::string& why) {
    // The handle is null only when SQLite couldn't allocate it, and then there is no message to
    // ask for.
    why = db_ ? sqlite3_errmsg(db_) : "out of memory";
    return false;
  }
  bool rollback() {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
  }
  bool exec(const char* sql, std::string& why) {
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK || fail(why);
  }
  bool readRow(const std::string& sql, const std::vector<std::string>& params, PaperSetRecord& r, bool& found,
              std::string& why) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) return fail(why);
    // Numbers are bound as text too; compared with an INTEGER column, SQLite converts them, so
    // "12" matches 12.
    for (std::size_t i = 0; i < params.size(); ++i)
      sqlite3_bind_text(s, static_cast<int>(i + 1), params[i].c_str(), -1, SQLITE_TRANSIENT);
    int rc = sqlite3_step(s);
    found = rc == SQLITE_ROW;
    if (found) {
      auto text = [&](int c) {
        const unsigned char* t = sqlite3_column_text(s, c);
        return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
      };
      r.number = sqlite3_column_int(s, 0);
      r.digest = text(1);
      r.testName = text(2);
      r.seed = std::stoull(text(3));
      r.shuffle = text(4);
      r.versions = sqlite3_column_int(s, 5);
      r.created = sqlite3_column_int64(s, 6);
      r.orders = text(7);
    }
    sqlite3_finalize(s);
    // Only DONE means that no row matched; any other code is an error, such as a lock held too
    // long.
    if (!found && rc != SQLITE_DONE) return fail(why);
    return true;
  }

  sqlite3* db_ = nullptr;
};

}  // namespace

std::unique_ptr<PaperSets> OpenSqlitePaperSets(const std::string& path, std::string& why) {
  auto s = std::make_unique<Sets>();
  // On failure the unique_ptr destroys the object, which closes the handle.
  if (!s->open(path, why)) {
    why = path + ": " + why;
    return nullptr;
  }
  return s;
}

}  // namespace qz
