// The store as a PostgreSQL database: the tables in a schema of their own,
// written by students only through one SECURITY DEFINER function that takes
// the student from the server's session_user; paper attempts, whose logins
// come from the marked sheet, through a second one that only the schema's
// owner may run.  The schema's comment holds its version,
// so that a role with no rights on the tables can check it.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>
#include <unordered_map>

#include "platform/host.h"
#include "results/backends.h"
#include "results/pg_connection.h"
#include "results/output.h"

namespace qz {

namespace {

// version() reads the number that follows this prefix. The COMMENT ON SCHEMA at the end of
// kCreateSchema spells out both prefix and number by itself, so a change here or to
// kPgSchemaVersion has to be made there too.
constexpr const char* kVersionMark = "quizlantern results schema ";
// 2: store_paper_attempt.
constexpr int kPgSchemaVersion = 2;

// No row means that there is no such schema; a row holding NULL means a schema without a comment.
// version() tells the two apart.
constexpr const char* kFindVersion =
    "SELECT obj_description(oid, 'pg_namespace') FROM pg_catalog.pg_namespace WHERE nspname = 'quizlantern'";

// The schema, made by `quizresults init` in one transaction.
constexpr const char* kCreateSchema = R"SQL(
CREATE SCHEMA IF NOT EXISTS quizlantern;
REVOKE ALL ON SCHEMA quizlantern FROM PUBLIC;
CREATE TABLE IF NOT EXISTS quizlantern.attempts(
  id bigserial PRIMARY KEY,
  uuid uuid NOT NULL UNIQUE,
  test_name text NOT NULL, test_path text NOT NULL, digest text NOT NULL, question_count integer NOT NULL,
  time_limit integer NOT NULL, random_questions boolean NOT NULL, random_choices boolean NOT NULL,
  hints_allowed integer NOT NULL, inform_right_wrong boolean NOT NULL, inform_answer boolean NOT NULL,
  login text NOT NULL, name text NOT NULL, uid bigint NOT NULL, host text NOT NULL,
  started timestamptz NOT NULL, ended timestamptz NOT NULL,
  state text NOT NULL CHECK (state IN ('finished', 'aborted', 'ended', 'paper')),
  correct integer NOT NULL, wrong integer NOT NULL, passed integer NOT NULL, answered integer NOT NULL,
  percent numeric(5,2) NOT NULL);
CREATE INDEX IF NOT EXISTS attempts_by_test ON quizlantern.attempts(digest, started);
CREATE TABLE IF NOT EXISTS quizlantern.answers(
  attempt bigint NOT NULL REFERENCES quizlantern.attempts(id) ON DELETE CASCADE,
  position integer NOT NULL, number integer NOT NULL, choice_order text NOT NULL,
  picked_shown text NOT NULL, picked text NOT NULL, right_letter text NOT NULL,
  outcome text NOT NULL CHECK (outcome IN ('right', 'wrong', 'passed', 'timeout')),
  hints integer NOT NULL, seconds integer NOT NULL,
  PRIMARY KEY (attempt, position));
REVOKE ALL ON ALL TABLES IN SCHEMA quizlantern FROM PUBLIC;
REVOKE ALL ON ALL SEQUENCES IN SCHEMA quizlantern FROM PUBLIC;
-- One attempt with its answers under the login `who`; false when its uuid
-- is stored already.  Run only from the two functions below, as the owner.
CREATE OR REPLACE FUNCTION quizlantern.insert_attempt(a jsonb, who text) RETURNS boolean
LANGUAGE plpgsql SET search_path = quizlantern, pg_temp AS $$
DECLARE
  row_id bigint;
BEGIN
  INSERT INTO quizlantern.attempts(uuid, test_name, test_path, digest, question_count, time_limit,
      random_questions, random_choices, hints_allowed, inform_right_wrong, inform_answer, login, name, uid, host,
      started, ended, state, correct, wrong, passed, answered, percent)
    VALUES ((a->>'id')::uuid, a->>'test_name', a->>'test_path', a->>'digest', (a->>'question_count')::integer,
      (a->>'time_limit')::integer, (a->>'random_questions')::boolean, (a->>'random_choices')::boolean,
      (a->>'hints_allowed')::integer, (a->>'inform_right_wrong')::boolean, (a->>'inform_answer')::boolean,
      who, a->>'name', (a->>'uid')::bigint, a->>'host', (a->>'started')::timestamptz,
      (a->>'ended')::timestamptz, a->>'state', (a->>'correct')::integer, (a->>'wrong')::integer,
      (a->>'passed')::integer, (a->>'answered')::integer, (a->>'percent')::numeric)
    ON CONFLICT (uuid) DO NOTHING
    RETURNING id INTO row_id;
  IF row_id IS NULL THEN
    RETURN false;
  END IF;
  INSERT INTO quizlantern.answers(attempt, position, number, choice_order, picked_shown, picked, right_letter,
      outcome, hints, seconds)
    SELECT row_id, (q.ord - 1)::integer, (q.v->>'number')::integer, q.v->>'order', q.v->>'picked_shown',
      q.v->>'picked', q.v->>'key', q.v->>'outcome', (q.v->>'hints')::integer, (q.v->>'seconds')::integer
    FROM jsonb_array_elements(a->'questions') WITH ORDINALITY AS q(v, ord);
  RETURN true;
END
$$;
REVOKE ALL ON FUNCTION quizlantern.insert_attempt(jsonb, text) FROM PUBLIC;
-- A student's attempt, stored under the server's login of the session.
CREATE OR REPLACE FUNCTION quizlantern.store_attempt(a jsonb) RETURNS boolean
LANGUAGE plpgsql SECURITY DEFINER SET search_path = quizlantern, pg_temp AS $$
BEGIN
  RETURN quizlantern.insert_attempt(a, session_user);
END
$$;
REVOKE ALL ON FUNCTION quizlantern.store_attempt(jsonb) FROM PUBLIC;
-- Answers marked on paper, under the login of their row: the owner's alone.
CREATE OR REPLACE FUNCTION quizlantern.store_paper_attempt(a jsonb) RETURNS boolean
LANGUAGE plpgsql SECURITY DEFINER SET search_path = quizlantern, pg_temp AS $$
BEGIN
  IF a->>'state' IS DISTINCT FROM 'paper' OR a->>'login' IS NULL THEN
    RAISE EXCEPTION 'store_paper_attempt stores paper attempts only';
  END IF;
  RETURN quizlantern.insert_attempt(a, a->>'login');
END
$$;
REVOKE ALL ON FUNCTION quizlantern.store_paper_attempt(jsonb) FROM PUBLIC;
COMMENT ON SCHEMA quizlantern IS 'quizlantern results schema 2';
)SQL";

// read() takes these columns by number, from 0 for id to 23 for percent, so a column added or
// moved here shifts the numbers there. The times are turned to UTC in the query, whatever the
// session's time zone, in the form 2030-01-31T09:05:00Z.
constexpr const char* kAttemptColumns =
    "SELECT id, uuid::text, test_name, test_path, digest, question_count, time_limit, random_questions,"
    " random_choices, hints_allowed, inform_right_wrong, inform_answer, login, name, uid, host,"
    " to_char(started AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"'),"
    " to_char(ended AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"'),"
    " state, correct, wrong, passed, answered, percent FROM quizlantern.attempts";
// Also read by number, 0 for attempt to 8 for seconds. The position is left out, as read() needs
// it only for sorting.
constexpr const char* kAnswerColumns =
    "SELECT attempt, number, choice_order, picked_shown, picked, right_letter, outcome, hints, seconds"
    " FROM quizlantern.answers";

// A zero char stands for no letter and becomes an empty string, which the NOT NULL columns accept.
std::string Letter(char c) { return c ? std::string(1, c) : std::string(); }

// The keys must be those that insert_attempt() looks up: a key missing here comes out as NULL
// there, and the NOT NULL columns refuse the attempt. Two differ from their columns: "order" goes
// to choice_order and "key" to right_letter. The login is sent for each attempt, but
// store_attempt() passes session_user in its place.
std::string AttemptJson(const Attempt& a) {
  auto num = [](std::int64_t v) { return std::to_string(v); };
  auto flag = [](bool b) { return std::string(b ? "true" : "false"); };
  const AttemptOptions& o = a.options;
  std::string j = "{\"id\":" + JsonString(a.id) + ",\"test_name\":" + JsonString(a.testName) +
                  ",\"test_path\":" + JsonString(a.testPath) + ",\"digest\":" + JsonString(a.digest) +
                  ",\"question_count\":" + num(a.questionCount) + ",\"time_limit\":" + num(o.timeLimit) +
                  ",\"random_questions\":" + flag(o.randomQuestions) + ",\"random_choices\":" + flag(o.randomChoices) +
                  ",\"hints_allowed\":" + num(o.hintsAllowed) + ",\"inform_right_wrong\":" + flag(o.informRightWrong) +
                  ",\"inform_answer\":" + flag(o.informCorrectAnswer) + ",\"login\":" + JsonString(a.login) + ",\"name\":" + JsonString(a.name) +
                  ",\"uid\":" + num(a.uid) + ",\"host\":" + JsonString(a.host) +
                  ",\"started\":" + JsonString(FormatUtc(a.started)) + ",\"ended\":" + JsonString(FormatUtc(a.ended)) +
                  ",\"state\":" + JsonString(StateName(a.state)) + ",\"correct\":" + num(a.correct) +
                  ",\"wrong\":" + num(a.wrong) + ",\"passed\":" + num(a.passed) + ",\"answered\":" + num(a.answered) +
                  ",\"percent\":" + PercentDigits(a.percent) + ",\"questions\":[";
  // No position is written: insert_attempt() numbers the answers by their place in this array,
  // less one, so the first is stored at 0. The order of a.questions is thus what read() gives
  // back.
  for (std::size_t i = 0; i < a.questions.size(); ++i) {
    const ShownQuestion& q = a.questions[i];
    if (i) j += ',';
    j += "{\"number\":" + num(q.number) + ",\"order\":" + JsonString(q.order) +
         ",\"picked_shown\":" + JsonString(Letter(q.pickedShown)) + ",\"picked\":" + JsonString(Letter(q.picked)) +
         ",\"key\":" + JsonString(Letter(q.key)) + ",\"outcome\":" + JsonString(OutcomeName(q.outcome)) +
         ",\"hints\":" + num(q.hints) + ",\"seconds\":" + num(q.seconds) + "}";
  }
  return j + "]}";
}

// Adds the version check to the plain connection, for the store's open() and for init, which act
// differently on the same number.
class Connection : public PgConnection {
 public:
  using PgConnection::PgConnection;

  // The schema's version: 0 when there is none.
  bool version(int& v, std::string& why) {
    PGresult* r = run(kFindVersion, {}, why);
    if (!r) return false;
    v = 0;
    if (pq_.ntuples(r) > 0) {
      // A NULL comment is read as an empty mark and fails the test below, so a schema of this name
      // made by something else is refused and not taken for version 0. The view points into the
      // result, which must stay uncleared while `mark` is in use.
      std::string_view mark = pq_.getisnull(r, 0, 0) ? "" : pq_.getvalue(r, 0, 0);
      if (!mark.starts_with(kVersionMark)) {
        pq_.clear(r);
        why = "the schema quizlantern is not a results store";
        return false;
      }
      // With "quizlantern results schema 2" the part after the prefix is "2", and v becomes 2.
      v = std::atoi(std::string(mark.substr(std::string_view(kVersionMark).size())).c_str());
    }
    pq_.clear(r);
    return true;
  }
};

// Holds one connection for its whole life. open() has to succeed before the other methods are
// called, since they use the connection and count on the tables of exactly this schema version.
class PostgresStore final : public ResultsStore {
 public:
  explicit PostgresStore(const PqLibrary& pq) : c_(pq) {}

  bool open(const std::string& uri, std::string& why) {
    if (!c_.connect(uri, why)) return false;
    int v = 0;
    if (!c_.version(v, why)) return false;
    // A schema of version 3 would stop here, as this code knows only 2.
    if (v > kPgSchemaVersion) {
      why = NewerSchema(v, kPgSchemaVersion);
      return false;
    }
    // Versions 0 and 1 end here with different advice. Opening makes no change to the database;
    // creating and upgrading are left to InitPostgresStore().
    if (v < kPgSchemaVersion) {
      why = v == 0 ? "the database has no results store yet; run quizresults init"
                   : "the results store has an older schema; run quizresults init to bring it up to date";
      return false;
    }
    return true;
  }

  // The attempt travels with its answers in a single statement, which outside a transaction block
  // is a transaction of its own: either all the rows are stored or none.
  bool put(const Attempt& a, bool& added, std::string& why) override {
    // A paper attempt carries the login from the sheet; only the owner may store one.
    const char* sql = a.state == AttemptState::Paper ? "SELECT quizlantern.store_paper_attempt($1::jsonb)"
                                                     : "SELECT quizlantern.store_attempt($1::jsonb)";
    PGresult* r = c_.run(sql, {AttemptJson(a)}, why);
    if (!r) return false;
    // A boolean arrives as the text "t" or "f". "f" means that the uuid was stored before; put()
    // still returns true then, so sending an attempt twice is no error.
    added = std::string_view(c_.pq_.getvalue(r, 0, 0)) == "t";
    c_.pq_.clear(r);
    return true;
  }

  // Fetches the attempts and then all their answers with two queries, instead of one query per
  // attempt, and joins them here by row id. An empty digest asks for every test.
  bool read(std::string_view digest, std::vector<Attempt>& out, std::vector<LeftOut>& leftOut,
            std::string& why) override {
    out.clear();
    leftOut.clear();
    const PqLibrary& pq = c_.pq_;
    // Both queries get these same parameters: one digest for $1, or none when neither has a
    // condition.
    std::vector<std::string> params;
    std::string where;
    if (!digest.empty()) {
      params.emplace_back(digest);
      where = " WHERE digest = $1";
    }
    // Under REPEATABLE READ both queries see the same snapshot, so an attempt stored between them
    // cannot show up in the second alone. If BEGIN fails there is no transaction to end, hence the
    // plain return.
    if (!c_.script("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY", why)) return false;
    std::string sql = std::string(kAttemptColumns) + where + " ORDER BY started DESC, id DESC";
    PGresult* r = c_.run(sql.c_str(), params, why);
    // From here on each way out goes through end(); otherwise the connection would stay inside the
    // transaction for the next call.
    if (!r) return end(false);
    // Maps an attempt's row id to its index in `out`. An index stays right when the vector grows
    // and moves its elements, where a pointer would not.
    std::unordered_map<std::int64_t, std::size_t> byRow;
    // Runs in step with `out`: bad[i] is the problem of out[i], or empty when there is none.
    std::vector<std::string> bad;
    // These capture r by reference, so after r is assigned the second result they read the
    // answers.
    auto v = [&](int row, int col) { return std::string_view(pq.getvalue(r, row, col)); };
    auto i64 = [&](int row, int col) { return std::atoll(pq.getvalue(r, row, col)); };
    auto i32 = [&](int row, int col) { return std::atoi(pq.getvalue(r, row, col)); };
    auto b = [&](int row, int col) { return v(row, col) == "t"; };
    for (int i = 0, n = pq.ntuples(r); i < n; ++i) {
      Attempt a;
      a.id = v(i, 1);
      a.testName = v(i, 2);
      a.testPath = v(i, 3);
      a.digest = v(i, 4);
      a.questionCount = i32(i, 5);
      // The values are given by place, not by name: time limit, random questions, random choices,
      // hints allowed, inform right or wrong, inform answer.
      a.options = {i32(i, 6), b(i, 7), b(i, 8), i32(i, 9), b(i, 10), b(i, 11)};
      a.login = v(i, 12);
      a.name = v(i, 13);
      a.uid = i64(i, 14);
      a.host = v(i, 15);
      std::string problem;
      // A value that cannot be read does not stop the loop: the attempt is kept with its problem
      // noted. The state is tested last, so its message replaces one about the time.
      if (!ParseUtc(v(i, 16), a.started) || !ParseUtc(v(i, 17), a.ended)) problem = "time out of range";
      if (!StateFromName(v(i, 18), a.state)) problem = "unknown state";
      a.correct = i32(i, 19);
      a.wrong = i32(i, 20);
      a.passed = i32(i, 21);
      a.answered = i32(i, 22);
      a.percent = std::strtod(pq.getvalue(r, i, 23), nullptr);
      // Taken before the push_back, out.size() is the index this attempt is about to get: 0 for
      // the first, 1 for the next.
      byRow.emplace(i64(i, 0), out.size());
      out.push_back(std::move(a));
      bad.push_back(std::move(problem));
    }
    // Must come before r is assigned again, or the first result would be lost without being freed.
    pq.clear(r);
    // The answers have no digest of their own, so the condition goes through their attempts.
    // Sorting by position lets the push_back below rebuild the order in which the questions were
    // stored.
    std::string answers = std::string(kAnswerColumns) +
                          (digest.empty() ? "" : " WHERE attempt IN (SELECT id FROM quizlantern.attempts WHERE digest = $1)") +
                          " ORDER BY attempt, position";
    r = c_.run(answers.c_str(), params, why);
    if (!r) return end(false);
    for (int i = 0, n = pq.ntuples(r); i < n; ++i) {
      auto found = byRow.find(i64(i, 0));
      // Without an entry there is no attempt in `out` to take the answer.
      if (found == byRow.end()) continue;
      ShownQuestion q;
      q.number = i32(i, 1);
      q.order = v(i, 2);
      q.pickedShown = LetterOf(v(i, 3));
      q.picked = LetterOf(v(i, 4));
      q.key = LetterOf(v(i, 5));
      // One unreadable outcome marks the whole attempt, replacing a problem noted earlier. The
      // question is still added, so the number of questions stays true to the table.
      if (!OutcomeFromName(v(i, 6), q.outcome)) bad[found->second] = "unknown outcome";
      q.hints = i32(i, 7);
      q.seconds = i32(i, 8);
      out[found->second].questions.push_back(std::move(q));
    }
    pq.clear(r);
    // Called only now, when the answers are in place and the indexes in byRow are no longer
    // needed.
    KeepChecked(out, bad, leftOut);
    return end(true);
  }

  // Tests are told apart by digest alone. If one digest was stored under the names "Algebra" and
  // "Algebra 2", it gives one summary, named "Algebra 2" as the greater text, that counts the
  // attempts of both. The list is sorted by name, then by digest.
  bool tests(std::vector<TestSummary>& out, std::string& why) override {
    out.clear();
    PGresult* r = c_.run("SELECT digest, max(test_name), max(question_count), count(*) FROM quizlantern.attempts"
                         " GROUP BY digest ORDER BY 2, 1",
                         {}, why);
    if (!r) return false;
    const PqLibrary& pq = c_.pq_;
    for (int i = 0, n = pq.ntuples(r); i < n; ++i)
      out.push_back({pq.getvalue(r, i, 0), pq.getvalue(r, i, 1), std::atoi(pq.getvalue(r, i, 2)),
                     std::atoi(pq.getvalue(r, i, 3))});
    pq.clear(r);
    return true;
  }

 private:
  // Closes read()'s transaction and hands `ok` back, so that it can stand in a return. Its own
  // error is dropped: the transaction wrote nothing, and after a failed query `why` must keep that
  // query's message.
  bool end(bool ok) {
    std::string ignored;
    c_.script(ok ? "COMMIT" : "ROLLBACK", ignored);
    return ok;
  }

  Connection c_;
};

}  // namespace

// Gives a store that is connected and of the right version, or nullptr with `why`. The store keeps
// a reference to *pq, so the library has to outlive it.
std::unique_ptr<ResultsStore> OpenPostgresStore(const std::string& uri, std::string& why) {
  const PqLibrary* pq = LoadPq(why);
  if (!pq) return nullptr;
  auto store = std::make_unique<PostgresStore>(*pq);
  // Returning here destroys the store, and with it closes a connection already made.
  if (!store->open(uri, why)) return nullptr;
  return store;
}

// Creates the schema or brings its functions up to date, and grants the students' role its rights,
// all in one transaction: a failure at any step leaves the database as it was.
bool InitPostgresStore(const std::string& uri, const InitRequest& r, std::string& why) {
  const PqLibrary* pq = LoadPq(why);
  if (!pq) return false;
  // A bare connection, as PostgresStore::open() would refuse the very databases that init is for.
  Connection c(*pq);
  if (!c.connect(uri, why)) return false;
  if (!c.script("BEGIN", why)) return false;
  // Two teachers running init at once wait for each other here.
  int v = 0;
  // The lock is tied to the transaction, so COMMIT or ROLLBACK frees it. The version is read after
  // the lock is held: a second init then sees what the first one made. The number must be the same
  // in each program that is to wait here.
  bool ok = c.script("SELECT pg_advisory_xact_lock(2027010301)", why) && c.version(v, why);
  // A newer schema is left untouched; running the script would put older functions and an older
  // version mark over it.
  if (ok && v > kPgSchemaVersion) {
    why = NewerSchema(v, kPgSchemaVersion);
    ok = false;
  }
  // Runs for versions 0, 1 and 2 alike. IF NOT EXISTS leaves tables that are there as they are,
  // with their rows, while CREATE OR REPLACE renews the functions.
  if (ok) ok = c.script(kCreateSchema, why);
  if (ok && !r.studentsRole.empty()) {
    // A role name cannot be a parameter; libpq quotes it as an identifier.
    std::string role = c.identifier(r.studentsRole);
    // What remains is the right to enter the schema and to run store_attempt(). That is enough to
    // store an attempt, because the function works with its owner's rights. The REVOKEs take back
    // table rights the role was given directly before.
    std::string grant = "REVOKE ALL ON ALL TABLES IN SCHEMA quizlantern FROM " + role +
                        "; REVOKE ALL ON ALL SEQUENCES IN SCHEMA quizlantern FROM " + role +
                        "; GRANT USAGE ON SCHEMA quizlantern TO " + role +
                        "; GRANT EXECUTE ON FUNCTION quizlantern.store_attempt(jsonb) TO " + role + ";";
    // An empty role means that quoting failed; the test comes first so that no statement without a
    // name is sent.
    ok = !role.empty() && c.script(grant.c_str(), why);
    if (role.empty() && why.empty()) why = "not a role name: " + r.studentsRole;
  }
  std::string ignored;
  if (!ok) {
    // After an error PostgreSQL refuses further statements until the transaction is ended. The
    // outcome goes to `ignored`, so that `why` still tells what went wrong first.
    c.script("ROLLBACK", ignored);
    return false;
  }
  // Nothing made above lasts until this succeeds, so a failed COMMIT is a failed init.
  return c.script("COMMIT", why);
}

}  // namespace qz
