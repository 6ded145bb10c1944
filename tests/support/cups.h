// A private printing system for tests: a scheduler of its own with its
// configuration, socket and spool under a temporary folder, and queues that
// hand each job to a listener of the test.  The machine's own printing system
// is never touched.
#pragma once
#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace qz::test {

// Accepts the connections a queue makes to 127.0.0.1 and reads each job.
class JobListener {
 public:
  JobListener();
  ~JobListener();
  JobListener(const JobListener&) = delete;
  JobListener& operator=(const JobListener&) = delete;
  int port() const { return port_; }
  // The bytes of the next job (one connection, read to its end); false when
  // none came within the timeout.
  bool next(std::string& bytes, int timeoutMs = 10000);

 private:
  int fd_ = -1;
  int port_ = 0;
};

class PrivateCups {
 public:
  // Starts the scheduler and points this process (and the programs it starts)
  // at it: CUPS_SERVER, HOME; LPDEST and PRINTER unset.  The settings are put
  // back when it ends.
  PrivateCups();
  ~PrivateCups();
  PrivateCups(const PrivateCups&) = delete;
  PrivateCups& operator=(const PrivateCups&) = delete;

  // False, with the reason, when the scheduler is not installed or did not start.
  bool running() const { return pid_ > 0; }
  const std::string& reason() const { return reason_; }
  const std::string& folder() const { return dir_; }

  // A raw queue to the listener's port, made the default destination.
  bool addQueue(const std::string& name, int port);
  // One of the printing system's commands (lpadmin, cupsdisable, ...) with
  // its arguments, against this scheduler; true when it succeeded.
  bool command(const std::vector<std::string>& args);

 private:
  std::string dir_;
  std::string reason_;
  pid_t pid_ = -1;
  std::vector<std::pair<std::string, std::string>> savedEnv_;  // name, value ("\0" unset)
};

}  // namespace qz::test
