// The PostgreSQL client library, loaded at the first connection rather than
// at every start of the programs (most stores are SQLite files).
#pragma once
#include <libpq-fe.h>

#include <string>

namespace qz {

struct PqLibrary {
  decltype(&PQconnectdbParams) connectdbParams;
  decltype(&PQstatus) status;
  decltype(&PQerrorMessage) errorMessage;
  decltype(&PQfinish) finish;
  decltype(&PQexec) exec;
  decltype(&PQexecParams) execParams;
  decltype(&PQprepare) prepare;
  decltype(&PQexecPrepared) execPrepared;
  decltype(&PQresultStatus) resultStatus;
  decltype(&PQresultErrorField) resultErrorField;
  decltype(&PQresultErrorMessage) resultErrorMessage;
  decltype(&PQclear) clear;
  decltype(&PQntuples) ntuples;
  decltype(&PQgetvalue) getvalue;
  decltype(&PQgetisnull) getisnull;
  decltype(&PQescapeIdentifier) escapeIdentifier;
  decltype(&PQfreemem) freemem;
  decltype(&PQsetNoticeProcessor) setNoticeProcessor;
};

// The library's entry points; nullptr when libpq.so.5 or one of them is missing.
const PqLibrary* LoadPq();
// The same, with the reason in `why` when it is missing.
const PqLibrary* LoadPq(std::string& why);

// A library message without its trailing line feed and spaces.
std::string PqMessage(const char* m);

// A connection to the database of `uri` (given up on after 10 s unless the URI
// says otherwise; passwords from libpq's own sources only), its notices
// dropped; nullptr with `why` when it cannot be made.
PGconn* PqConnect(const PqLibrary& pq, const std::string& uri, std::string& why);

}  // namespace qz
