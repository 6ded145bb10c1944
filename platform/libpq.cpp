/*
 * Resolves libpq's functions at run time into one static table, which callers then use for every
 * call to the library. LoadPq hands out that table, and PqConnect needs it to open a connection. A
 * connection it returns belongs to the caller, who ends it with the table's finish.
 */
#include "platform/libpq.h"

#include "platform/lazy_library.h"

namespace qz {

namespace {

struct Pq : LazyLibrary, PqLibrary {};

// Replaces libpq's default processor, which prints notices to stderr.
void Quiet(void*, const char*) {}

}  // namespace

const PqLibrary* LoadPq() {
  // Loaded once for the whole run, as the printing library is.
  static Pq pq;
  bool ok = LoadOnce(pq, "libpq.so.5", [](void* lib) {
    PqLibrary& p = pq;
    // The chain stops at the first missing symbol and leaves later pointers null, so the table is
    // handed out only when all were found.
    return FindSymbol(lib, "PQconnectdbParams", p.connectdbParams) && FindSymbol(lib, "PQstatus", p.status) &&
           FindSymbol(lib, "PQerrorMessage", p.errorMessage) && FindSymbol(lib, "PQfinish", p.finish) &&
           FindSymbol(lib, "PQexec", p.exec) && FindSymbol(lib, "PQexecParams", p.execParams) &&
           FindSymbol(lib, "PQprepare", p.prepare) && FindSymbol(lib, "PQexecPrepared", p.execPrepared) &&
           FindSymbol(lib, "PQresultStatus", p.resultStatus) &&
           FindSymbol(lib, "PQresultErrorField", p.resultErrorField) &&
           FindSymbol(lib, "PQresultErrorMessage", p.resultErrorMessage) && FindSymbol(lib, "PQclear", p.clear) &&
           FindSymbol(lib, "PQntuples", p.ntuples) && FindSymbol(lib, "PQgetvalue", p.getvalue) &&
           FindSymbol(lib, "PQgetisnull", p.getisnull) &&
           FindSymbol(lib, "PQescapeIdentifier", p.escapeIdentifier) && FindSymbol(lib, "PQfreemem", p.freemem) &&
           FindSymbol(lib, "PQsetNoticeProcessor", p.setNoticeProcessor);
  });
  return ok ? &pq : nullptr;
}

const PqLibrary* LoadPq(std::string& why) {
  const PqLibrary* pq = LoadPq();
  if (!pq) why = "the PostgreSQL client library (libpq.so.5) is not installed";
  return pq;
}

std::string PqMessage(const char* m) {
  std::string s = m ? m : "";
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

PGconn* PqConnect(const PqLibrary& pq, const std::string& uri, std::string& why) {
  // Order matters: the final 1 expands the URI given as dbname, and later settings win, so a
  // connect_timeout in the URI replaces the 10.
  const char* keys[] = {"connect_timeout", "fallback_application_name", "dbname", nullptr};
  const char* values[] = {"10", "quizlantern", uri.c_str(), nullptr};
  PGconn* c = pq.connectdbParams(keys, values, 1);
  if (!c || pq.status(c) != CONNECTION_OK) {
    // Copied before finish, which frees the message with the connection; a failed connection must
    // still be finished.
    why = c ? PqMessage(pq.errorMessage(c)) : "out of memory";
    if (c) pq.finish(c);
    return nullptr;
  }
  pq.setNoticeProcessor(c, Quiet, nullptr);
  return c;
}

}  // namespace qz
