// For baselines that write the store's rows with SQLite directly: the
// connection as the store opens it, and the two tables' inserts.
#pragma once
#include <sqlite3.h>

#include <cstdio>
#include <string>

namespace qz::bench {

// A connection with the store's busy timeout and write-ahead log.
inline sqlite3* OpenLikeStore(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_busy_timeout(db, 10000);
  sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  return db;
}

// The inserts of an attempt's row and of an answer's, each with its own
// VALUES clause, e.g. "VALUES(?,?,...)".  Put together on the stack: built
// on the heap, they made the children that a later figure forks from this
// process slower (one alone 0.58 -> 0.72 ms).
inline void PrepareRowInserts(sqlite3* db, const char* attemptValues, const char* answerValues, sqlite3_stmt*& at,
                              sqlite3_stmt*& an) {
  char sql[1024];
  std::snprintf(sql, sizeof sql, "%s%s",
                "INSERT INTO attempts(uuid, test_name, test_path, digest, question_count, time_limit,"
                " random_questions, random_choices, hints_allowed, inform_right_wrong, inform_answer, login,"
                " name, uid, host, started, ended, state, correct, wrong, passed, answered, percent) ",
                attemptValues);
  sqlite3_prepare_v2(db, sql, -1, &at, nullptr);
  std::snprintf(sql, sizeof sql, "%s%s",
                "INSERT INTO answers(attempt, position, number, choice_order, picked_shown, picked,"
                " right_letter, outcome, hints, seconds) ",
                answerValues);
  sqlite3_prepare_v2(db, sql, -1, &an, nullptr);
}

}  // namespace qz::bench
