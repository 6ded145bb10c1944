// The sets in a PostgreSQL store: a table in the store's schema, made when
// missing by the role that records a set (the teacher's, not the students').
#include <string>
#include <vector>

#include "results/paperset.h"
#include "results/pg_connection.h"

namespace qz {
namespace {

// The seed is kept as text because bigint is signed and can't hold the upper half of a uint64. The
// UNIQUE columns are the ones findOrAdd names in ON CONFLICT, and PostgreSQL refuses that clause
// without a matching constraint, so change both together.
constexpr const char* kCreate =
    "CREATE TABLE IF NOT EXISTS quizlantern.paper_sets("
    " number serial PRIMARY KEY, digest text NOT NULL, test_name text NOT NULL, seed text NOT NULL,"
    " shuffle text NOT NULL, versions integer NOT NULL, created bigint NOT NULL, orders text NOT NULL,"
    " UNIQUE (digest, seed, shuffle, versions))";
// readRow takes these columns by position, so their order must match its indexes.
constexpr const char* kColumns =
    "SELECT number, digest, test_name, seed, shuffle, versions, created, orders FROM quizlantern.paper_sets";

class Sets final : public PaperSets {
 public:
  explicit Sets(const PqLibrary& pq) : c_(pq), pq_(pq) {}

  // Must succeed before the other methods are called. The schema is looked for first, so that a
  // database never set up gets a message saying what to do instead of an error from CREATE TABLE.
  bool open(const std::string& uri, std::string& why) {
    if (!c_.connect(uri, why)) {
      why = PgErrorText(why.c_str());
      return false;
    }
    PGresult* r = run("SELECT 1 FROM pg_catalog.pg_namespace WHERE nspname = 'quizlantern'", {}, why);
    if (!r) return false;
    bool schema = pq_.ntuples(r) > 0;
    pq_.clear(r);
    if (!schema) {
      why = "the database holds no results store; make it with quizresults init";
      return false;
    }
    r = run(kCreate, {}, why);
    if (!r) return false;
    pq_.clear(r);
    return true;
  }

  bool findOrAdd(PaperSetRecord& r, bool& reused, std::string& why) override {
    std::string seed = std::to_string(r.seed);
    // Search and insert are one statement, so two programs recording the same set at once can't
    // both add it. On a conflict nothing is inserted and RETURNING yields no row, which is how
    // added is told.
    PGresult* ins = run(
        "INSERT INTO quizlantern.paper_sets(digest, test_name, seed, shuffle, versions, created, orders)"
        " VALUES($1, $2, $3, $4, $5::integer, $6::bigint, $7) ON CONFLICT (digest, seed, shuffle, versions) DO NOTHING"
        " RETURNING number",
        {r.digest, r.testName, seed, r.shuffle, std::to_string(r.versions), std::to_string(r.created), r.orders}, why);
    if (!ins) return false;
    bool added = pq_.ntuples(ins) > 0;
    if (added) r.number = std::stoi(pq_.getvalue(ins, 0, 0));
    pq_.clear(ins);
    reused = !added;
    if (added) return true;
    bool found = false;
    // The set was there already: r is overwritten with the stored row, so its name, creation time
    // and orders replace the caller's.
    if (!readRow(std::string(kColumns) + " WHERE digest = $1 AND seed = $2 AND shuffle = $3 AND versions = $4::integer",
                {r.digest, seed, r.shuffle, std::to_string(r.versions)}, r, found, why))
      return false;
    // Possible when the row is deleted between the two statements.
    if (!found) why = "the set was neither recorded nor found";
    return found;
  }

  bool get(int number, PaperSetRecord& r, std::string& why) override {
    bool found = false;
    if (!readRow(std::string(kColumns) + " WHERE number = $1::integer", {std::to_string(number)}, r, found, why))
      return false;
    if (!found) why = "the store has no set " + std::to_string(number);
    return found;
  }

 private:
  PGresult* run(const std::string& sql, const std::vector<std::string>& params, std::string& why) {
    return c_.run(sql.c_str(), params, why);
  }
  bool readRow(const std::string& sql, const std::vector<std::string>& params, PaperSetRecord& r, bool& found,
              std::string& why) {
    PGresult* res = run(sql, params, why);
    if (!res) return false;
    // No row is not a failure: the method then returns true with found false and r untouched, and
    // the callers choose the message.
    found = pq_.ntuples(res) > 0;
    if (found) {
      // Copies each value, since getvalue points into the result, which clear frees below.
      auto text = [&](int c) { return std::string(pq_.getvalue(res, 0, c)); };
      r.number = std::stoi(text(0));
      r.digest = text(1);
      r.testName = text(2);
      r.seed = std::stoull(text(3));
      r.shuffle = text(4);
      r.versions = std::stoi(text(5));
      r.created = std::stoll(text(6));
      r.orders = text(7);
    }
    pq_.clear(res);
    return true;
  }

  PgConnection c_;
  // Only a reference, so the loaded library must outlive this object.
  const PqLibrary& pq_;
};

}  // namespace

std::unique_ptr<PaperSets> OpenPostgresPaperSets(const std::string& uri, std::string& why) {
  const PqLibrary* pq = LoadPq(why);
  if (!pq) return nullptr;
  auto s = std::make_unique<Sets>(*pq);
  if (!s->open(uri, why)) return nullptr;
  return s;
}

}  // namespace qz
