// A PostgreSQL server of the test's own: initdb and pg_ctl from the
// machine's PostgreSQL, listening only on a Unix socket in a temporary
// folder, run as an unprivileged user (nobody) when the tests run as root.
#pragma once
#include <string>

namespace qz::test {

class PostgresServer {
 public:
  // Started at the first call, stopped when the test program ends.
  static PostgresServer& Shared();
  // Whether the server could be started; `why` says otherwise.
  bool running() const { return running_; }
  const std::string& why() const { return why_; }

  // A fresh database, and the URI that reaches it as `user` (the superuser
  // "postgres" unless given).
  std::string newDatabase();
  std::string uri(const std::string& database, const std::string& user = "postgres") const;
  // Runs SQL through psql as the superuser in `database`; its output (rows
  // as "a|b" lines, then any messages).  false when psql fails.
  bool sql(const std::string& database, const std::string& statements, std::string* out = nullptr) const;

  void stop();
  bool start();

  ~PostgresServer();

 private:
  PostgresServer() = default;
  std::string dir_, bin_, why_;
  bool running_ = false;
  int databases_ = 0;
};

}  // namespace qz::test
