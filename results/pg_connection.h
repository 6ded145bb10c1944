// One connection to a PostgreSQL store, for the attempts and the paper sets.
#pragma once
#include <string>
#include <vector>

#include "platform/libpq.h"

namespace qz {

// The library's message without the severity of an error.
std::string PgErrorText(const char* m);

class PgConnection {
 public:
  explicit PgConnection(const PqLibrary& pq) : pq_(pq) {}
  ~PgConnection() {
    if (c_) pq_.finish(c_);
  }
  PgConnection(const PgConnection&) = delete;
  PgConnection& operator=(const PgConnection&) = delete;

  bool connect(const std::string& uri, std::string& why);
  // The statement's result, or nullptr with `why`; the caller clears it.
  PGresult* run(const char* sql, const std::vector<std::string>& params, std::string& why);
  // Several statements without parameters, as one transaction.
  bool script(const char* sql, std::string& why);
  // `name` quoted as an identifier; empty when it cannot be.
  std::string identifier(const std::string& name);

  const PqLibrary& pq_;
  PGconn* c_ = nullptr;
};

}  // namespace qz
