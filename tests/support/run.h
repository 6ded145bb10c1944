// A program run to its end without a terminal: standard input from a file,
// standard output and standard error captured.
#pragma once
#include <string>
#include <vector>

namespace qz::test {

struct RunResult {
  int status = -1;  // the wait status; -1 when it could not be started
  std::string out, err;
};

// argv[0] is the program's path; `dir` the working directory (empty: this
// one); `env` is added to this process's environment.
RunResult RunProgram(const std::vector<std::string>& argv, const std::string& dir = {},
                     const std::vector<std::string>& env = {}, const std::string& input = "/dev/null");

// `text` cut at each `end`, the ends left out; a last piece without one
// counts too.
std::vector<std::string> Lines(const std::string& text, const std::string& end = "\n");

}  // namespace qz::test
