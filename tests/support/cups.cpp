/*
 * Runs a cupsd of the test's own and receives what its queues print. The constructor writes the
 * configuration, redirects the process environment and waits until the scheduler's socket answers;
 * after that addQueue and command can run the client programs, which find the scheduler through
 * the inherited CUPS_SERVER. A JobListener must exist before its queue, since addQueue needs its
 * port. Printed bytes then travel from the client through the scheduler to that port, where next
 * reads them.
 */
#include "tests/support/cups.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/pty.h"

namespace qz::test {

namespace {

constexpr char kCupsd[] = "/usr/sbin/cupsd";

// A port nobody listens on now: bound to port 0, read back, let go.
int FreePort() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  close(s);
  return port;
}

// A successful connect proves that somebody is listening, which the mere existence of the socket
// file would not.
bool SocketAnswers(const std::string& path) {
  int s = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  path.copy(a.sun_path, sizeof a.sun_path - 1);
  bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(s);
  return ok;
}

}  // namespace

JobListener::JobListener() {
  fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  // The port stays 0 when one of these steps fails. From listen on, the kernel queues connections,
  // so a job may arrive before next is called.
  if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(fd_, 8) == 0 &&
      getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port_ = ntohs(a.sin_port);
}

JobListener::~JobListener() {
  if (fd_ >= 0) close(fd_);
}

bool JobListener::next(std::string& bytes, int timeoutMs) {
  bytes.clear();
  // One deadline covers both the wait for the connection and the reading, so a slow sender cannot
  // extend the timeout with small pieces.
  long long end = NowMs() + timeoutMs;
  pollfd p{fd_, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) <= 0) return false;
  int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (c < 0) return false;
  char buf[65536];
  bool ended = false;
  while (!ended) {
    long long left = end - NowMs();
    pollfd q{c, POLLIN, 0};
    if (left <= 0 || poll(&q, 1, static_cast<int>(left)) <= 0) break;
    ssize_t n = read(c, buf, sizeof buf);
    if (n > 0) bytes.append(buf, static_cast<std::size_t>(n));
    else ended = true;
  }
  close(c);
  // When time runs out in the middle of a job the result is false, but bytes keeps what had come.
  return ended;
}

PrivateCups::PrivateCups(std::string_view extraConf) {
  if (access(kCupsd, X_OK) != 0) {
    reason_ = "cupsd is not installed (Debian package cups)";
    return;
  }
  char tmpl[] = "/tmp/qzcups-XXXXXX";
  if (!mkdtemp(tmpl)) {
    reason_ = "no temporary folder";
    return;
  }
  dir_ = tmpl;
  for (const char* sub : {"spool", "cache", "state", "log", "tmp"}) std::filesystem::create_directory(dir_ + "/" + sub);
  // The scheduler refuses folders others may write to.
  std::filesystem::permissions(dir_, std::filesystem::perms(0755));
  std::string sock = dir_ + "/cups.sock";
  {
    std::ofstream c(dir_ + "/cupsd.conf");
    c << "Listen 127.0.0.1:" << FreePort() << "\nListen " << sock
      << "\nBrowsing No\nBrowseLocalProtocols none\nWebInterface No\nJobRetryInterval 5\nLogLevel warn\n"
         "<Location />\nOrder allow,deny\nAllow 127.0.0.1\nAllow @LOCAL\n</Location>\n"
         "<Policy default>\n<Limit All>\nOrder deny,allow\n</Limit>\n</Policy>\n"
      << extraConf;
    std::ofstream f(dir_ + "/cups-files.conf");
    f << "FileDevice Yes\nServerRoot " << dir_ << "\nStateDir " << dir_ << "/state\nCacheDir " << dir_
      << "/cache\nRequestRoot " << dir_ << "/spool\nTempDir " << dir_ << "/tmp\nAccessLog " << dir_
      << "/log/access_log\nErrorLog " << dir_ << "/log/error_log\nPageLog " << dir_ << "/log/page_log\n";
  }
  for (const char* name : {"CUPS_SERVER", "HOME", "LPDEST", "PRINTER"}) {
    const char* v = getenv(name);
    // A value of one NUL character marks a variable that was unset. No real value can equal it, as
    // environment strings end at the first NUL, and an empty value stays distinct.
    savedEnv_.push_back({name, v ? v : std::string(1, '\0')});
  }
  // Set before the fork, so the scheduler inherits these too.
  setenv("CUPS_SERVER", sock.c_str(), 1);
  setenv("HOME", dir_.c_str(), 1);
  unsetenv("LPDEST");
  unsetenv("PRINTER");

  std::string conf = dir_ + "/cupsd.conf", files = dir_ + "/cups-files.conf";
  pid_t pid = fork();
  if (pid == 0) {
    // With -f the scheduler stays in the foreground, so pid_ is the scheduler itself and can be
    // waited for and signalled.
    execl(kCupsd, kCupsd, "-f", "-c", conf.c_str(), "-s", files.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  pid_ = pid;
  long long end = NowMs() + 10000;
  while (!SocketAnswers(sock)) {
    int status;
    if (waitpid(pid_, &status, WNOHANG) == pid_ || NowMs() > end) {
      reason_ = "the private scheduler did not start; see " + dir_ + "/log/error_log";
      if (NowMs() > end) kill(pid_, SIGKILL), waitpid(pid_, &status, 0);
      // Makes running() false and keeps the destructor from signalling a process that has been
      // reaped.
      pid_ = -1;
      return;
    }
    usleep(5000);
  }
}

PrivateCups::~PrivateCups() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status;
    long long end = NowMs() + 10000;
    // Zero means the child still runs. It gets ten seconds to end after SIGTERM, then SIGKILL.
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (NowMs() > end) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        break;
      }
      usleep(5000);
    }
  }
  for (auto& [name, value] : savedEnv_) {
    if (value == std::string(1, '\0')) unsetenv(name.c_str());
    else setenv(name.c_str(), value.c_str(), 1);
  }
  // After a failed start the folder is left in place, because reason_ points the reader to the
  // error log in it.
  if (!dir_.empty() && reason_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
}

// The first lpadmin creates the queue and, with -E after -p, enables it and lets it accept jobs;
// the second runs if that succeeded.
bool PrivateCups::addQueue(const std::string& name, int port) {
  return command({"/usr/sbin/lpadmin", "-p", name, "-E", "-v",
                  "socket://127.0.0.1:" + std::to_string(port) + "/?snmp=false", "-m", "raw"}) &&
         command({"/usr/sbin/lpadmin", "-d", name});
}

// The first argument must be a full path, since execv does not search PATH. A program that cannot
// be started ends the child with 127, which comes back as false.
bool PrivateCups::command(const std::vector<std::string>& args) {
  if (!running()) return false;
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Its warnings (raw queues are deprecated) would only clutter the test output.
    if (!freopen("/dev/null", "w", stderr)) _exit(126);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace qz::test
