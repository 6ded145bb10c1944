/*
 * Sets up and runs a throwaway PostgreSQL cluster and passes SQL to it through psql. Every
 * external PostgreSQL program goes through Run, which drops root, feeds standard input and
 * collects the output. Shared starts the one server; newDatabase then gives a test its own
 * database, and uri names it for the code under test. Callers should check running() first, since
 * a failed start shows only there and in why().
 */
#include "tests/support/postgres.h"

#include <glob.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace qz::test {

namespace {

constexpr uid_t kNobody = 65534;

// Runs the program with its arguments, as nobody when we are root; its
// standard output and error in `out`; true when it ended with 0.
bool Run(const std::vector<std::string>& args, std::string* out = nullptr, const std::string& input = {}) {
  int toChild[2], fromChild[2];
  if (pipe(toChild) != 0 || pipe(fromChild) != 0) return false;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(toChild[0], 0);
    dup2(fromChild[1], 1);
    dup2(fromChild[1], 2);
    // The child must drop its copy of the writing end of its own input, or it would never see the
    // end of it.
    for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) close(fd);
    // The current directory may be closed to nobody, so the child moves to one it can enter.
    if (chdir("/") != 0) _exit(126);
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(126);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(toChild[0]);
  // While the parent held this end, the read loop below would never reach the end of the output.
  close(fromChild[1]);
  if (!input.empty()) (void)!write(toChild[1], input.data(), input.size());
  close(toChild[1]);
  std::string got;
  char buf[4096];
  ssize_t n;
  while ((n = read(fromChild[0], buf, sizeof buf)) > 0) got.append(buf, static_cast<std::size_t>(n));
  close(fromChild[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (out) *out = got;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string FindBinDir() {
  glob_t g;
  std::string found;
  if (glob("/usr/lib/postgresql/*/bin/initdb", 0, nullptr, &g) == 0 && g.gl_pathc > 0) {
    // glob sorts its matches as text, so with folders 15 and 16 the last one, 16, is taken.
    found = g.gl_pathv[g.gl_pathc - 1];
    found.resize(found.size() - std::string("/initdb").size());
  }
  globfree(&g);
  return found;
}

// A slash would end the host part of a URI, so the socket folder /tmp/x becomes %2Ftmp%2Fx.
std::string Encoded(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '/') out += "%2F";
    else out += c;
  }
  return out;
}

}  // namespace

PostgresServer& PostgresServer::Shared() {
  static PostgresServer server;
  static bool tried = false;
  // A failed start is remembered too, so later callers do not wait for another attempt.
  if (!tried) {
    tried = true;
    server.start();
  }
  return server;
}

bool PostgresServer::start() {
  // After stop the folder is still set, so start skips initdb and brings the same data back up.
  if (dir_.empty()) {
    bin_ = FindBinDir();
    if (bin_.empty()) {
      why_ = "no initdb under /usr/lib/postgresql";
      return false;
    }
    char tmpl[] = "/tmp/qz-pg-XXXXXX";
    if (!mkdtemp(tmpl)) {
      why_ = "no temporary folder";
      return false;
    }
    dir_ = tmpl;
    // initdb refuses to run as root; as nobody it must own the folder to write there.
    if (geteuid() == 0 && chown(dir_.c_str(), kNobody, kNobody) != 0) {
      why_ = "cannot hand the folder to nobody";
      return false;
    }
    // mkdtemp gives mode 0700; others need to pass through the folder to reach the socket.
    chmod(dir_.c_str(), 0755);
    std::string out;
    if (!Run({bin_ + "/initdb", "-D", dir_ + "/data", "-U", "postgres", "--auth=trust", "-E", "UTF8", "--no-locale",
              "--no-sync"},
             &out)) {
      why_ = "initdb failed: " + out;
      return false;
    }
  }
  std::string options = "-c listen_addresses='' -c unix_socket_directories=" + dir_ +
                        " -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=120";
  std::string out;
  // The -l log file matters to Run: a server writing to the inherited pipe would hold it open and
  // the reading would not end. With -w the call returns once the server accepts connections, or
  // fails after 60 seconds.
  if (!Run({bin_ + "/pg_ctl", "-D", dir_ + "/data", "-o", options, "-l", dir_ + "/log", "-w", "-t", "60", "start"},
           &out)) {
    why_ = "pg_ctl start failed: " + out;
    return false;
  }
  running_ = true;
  return true;
}

void PostgresServer::stop() {
  if (!running_) return;
  Run({bin_ + "/pg_ctl", "-D", dir_ + "/data", "-m", "fast", "-w", "stop"});
  running_ = false;
}

PostgresServer::~PostgresServer() {
  stop();
  if (!dir_.empty()) {
    std::string cmd = "rm -rf '" + dir_ + "'";
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", dir_.c_str());
  }
}

std::string PostgresServer::newDatabase() {
  // Process number and counter make names such as t1234_1 and t1234_2.
  std::string name = std::string("t").append(std::to_string(getpid())).append("_").append(std::to_string(++databases_));
  sql("postgres", "CREATE DATABASE " + name + ";");
  return name;
}

std::string PostgresServer::uri(const std::string& database, const std::string& user) const {
  return "postgresql:///" + database + "?host=" + Encoded(dir_) + "&user=" + user;
}

bool PostgresServer::sql(const std::string& database, const std::string& statements, std::string* out) const {
  // ON_ERROR_STOP turns a failed statement into a nonzero exit, and -X keeps a personal psqlrc
  // from changing the output.
  return Run({bin_ + "/psql", "-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-h", dir_, "-U", "postgres", "-d",
              database, "-f", "-"},
             out, statements);
}

}  // namespace qz::test
