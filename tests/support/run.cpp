/*
 * Runs a child process and collects what it writes, then offers a helper that cuts such text into
 * pieces. RunProgram builds the argument and environment arrays, forks, and lets the child rewire
 * its standard streams before execve. The parent drains both pipes into the result until they
 * close, and reaps the child after that.
 */
#include "tests/support/run.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

extern char** environ;

namespace qz::test {

RunResult RunProgram(const std::vector<std::string>& argv, const std::string& dir, const std::vector<std::string>& env,
                     const std::string& input) {
  RunResult r;
  std::vector<std::string> envText;
  for (char** e = environ; *e; ++e) envText.emplace_back(*e);
  for (const std::string& kv : env) envText.push_back(kv);
  // Raw pointers into the strings are taken once envText is complete, since a later push_back
  // could move the strings and leave the pointers dangling.
  std::vector<char*> envp, args;
  for (auto& s : envText) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argText = argv;
  for (auto& a : argText) args.push_back(a.data());
  args.push_back(nullptr);

  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0) return r;
  if (pipe2(err, O_CLOEXEC) != 0) {
    close(out[0]);
    close(out[1]);
    return r;
  }
  pid_t pid = fork();
  if (pid == 0) {
    // The input path is opened before chdir, so a relative one is resolved against the caller's
    // folder, while a relative argv[0] is resolved against `dir`.
    int in = open(input.c_str(), O_RDONLY);
    if (in < 0 || dup2(in, 0) < 0 || dup2(out[1], 1) < 0 || dup2(err[1], 2) < 0) _exit(126);
    if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(126);
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  // The parent must drop its write ends, or read would not report end of file and the loop below
  // would not finish.
  close(out[1]);
  close(err[1]);
  if (pid < 0) {
    close(out[0]);
    close(err[0]);
    return r;
  }
  // Both pipes are polled together, so a child that fills one is not blocked while the parent
  // waits on the other.
  pollfd p[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* into[2] = {&r.out, &r.err};
  int streams = 2;
  while (streams > 0) {
    if (poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (p[i].fd < 0 || !(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[8192];
      ssize_t n = read(p[i].fd, buf, sizeof buf);
      if (n > 0) {
        into[i]->append(buf, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(p[i].fd);
        // poll skips negative descriptors, so the closed stream stays in the array harmlessly.
        p[i].fd = -1;
        --streams;
      }
    }
  }
  waitpid(pid, &r.status, 0);
  return r;
}

std::vector<std::string> Lines(const std::string& text, const std::string& end) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    // With the default end, "a\nb" and "a\nb\n" both give "a" and "b"; empty text gives no pieces.
    std::size_t e = text.find(end, at);
    if (e == std::string::npos) e = text.size();
    out.push_back(text.substr(at, e - at));
    at = e + end.size();
  }
  return out;
}

}  // namespace qz::test
