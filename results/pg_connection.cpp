/*
 * Sends SQL to PostgreSQL through libpq. connect() sets c_, which the statements and identifier()
 * then work on, so it has to come first. A failed statement's libpq text reaches the caller
 * through `why`.
 */
#include "results/pg_connection.h"

namespace qz {

std::string PgErrorText(const char* m) {
  std::string s = PqMessage(m);
  if (s.starts_with("ERROR:  ")) s.erase(0, 8);
  return s;
}

bool PgConnection::connect(const std::string& uri, std::string& why) {
  c_ = PqConnect(pq_, uri, why);
  return c_ != nullptr;
}

PGresult* PgConnection::run(const char* sql, const std::vector<std::string>& params, std::string& why) {
  // These pointers lead into `params`, so no text is copied; they hold as long as the vector is
  // left alone.
  std::vector<const char*> p;
  for (const std::string& s : params) p.push_back(s.c_str());
  PGresult* r = pq_.execParams(c_, sql, static_cast<int>(p.size()), nullptr, p.data(), nullptr, nullptr, 0);
  ExecStatusType st = r ? pq_.resultStatus(r) : PGRES_FATAL_ERROR;
  if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) return r;
  // A null result carries no message, so the connection is asked instead. The text is taken before
  // clear() frees the result.
  why = PgErrorText(r ? pq_.resultErrorMessage(r) : pq_.errorMessage(c_));
  if (r) pq_.clear(r);
  return nullptr;
}

bool PgConnection::script(const char* sql, std::string& why) {
  PGresult* r = pq_.exec(c_, sql);
  ExecStatusType st = r ? pq_.resultStatus(r) : PGRES_FATAL_ERROR;
  bool ok = st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
  if (!ok) why = PgErrorText(r ? pq_.resultErrorMessage(r) : pq_.errorMessage(c_));
  if (r) pq_.clear(r);
  return ok;
}

std::string PgConnection::identifier(const std::string& name) {
  char* q = pq_.escapeIdentifier(c_, name.c_str(), name.size());
  if (!q) return {};
  std::string s = q;
  pq_.freemem(q);
  return s;
}

}  // namespace qz
