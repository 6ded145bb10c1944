#include "platform/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/dosfs.h"
#include "platform/text.h"

namespace qz {

namespace {

constexpr std::string_view kBlanks = " \t";
constexpr char kSystemFile[] = "/etc/quizlantern/quizlantern.conf";
constexpr char kUserFile[] = "quizlantern/quizlantern.conf";

std::string_view Trimmed(std::string_view s) {
  std::size_t first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

// `dir` and `name` with one slash between them.
std::string Joined(std::string_view dir, std::string_view name) {
  std::string out(dir);
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  if (out != "/") out += '/';
  return out.append(name);
}

}  // namespace

std::vector<SettingLine> SettingLines(std::string_view file, std::string_view text,
                                      std::vector<std::string>& warnings) {
  std::vector<SettingLine> lines;
  int number = 0;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view raw = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++number;
    if (raw.ends_with('\r')) raw.remove_suffix(1);
    std::string_view line = Trimmed(raw);
    if (line.empty() || line.front() == '#') continue;
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      warnings.push_back(SettingWarning(file, number, std::string("missing '=' in '").append(line).append("'")));
      continue;
    }
    std::string_view name = Trimmed(line.substr(0, eq));
    if (name.empty()) {
      warnings.push_back(SettingWarning(file, number, "missing setting name before '='"));
      continue;
    }
    lines.push_back({number, name, Trimmed(line.substr(eq + 1))});
  }
  return lines;
}

std::optional<bool> YesNoValue(std::string_view value) {
  for (std::string_view yes : {"yes", "true", "on"})
    if (SameNoCase(value, yes)) return true;
  for (std::string_view no : {"no", "false", "off"})
    if (SameNoCase(value, no)) return false;
  return std::nullopt;
}

std::string SettingWarning(std::string_view file, int line, std::string_view what) {
  std::string out(file);
  if (line > 0) out.append(":").append(std::to_string(line));
  return out.append(": ").append(what);
}

std::string UnknownSettingWarning(std::string_view file, int line, std::string_view name) {
  return SettingWarning(file, line, std::string("unknown setting '").append(name).append("'"));
}

std::string InvalidYesNoWarning(std::string_view file, int line, std::string_view name, std::string_view value) {
  return SettingWarning(file, line,
                        std::string("invalid value '")
                            .append(value)
                            .append("' for '")
                            .append(name)
                            .append("'; valid values are yes, no, true, false, on, off"));
}

SettingsFileText ReadSettingsFile(const std::string& path) {
  SettingsFileText f;
  auto failed = [&](std::string_view what) {
    f.problem = std::string(what).append(CommandLineFileErrorText(DosErrorFromErrno(errno)));
    return f;
  };
  // Without waiting: a FIFO opens at once and is then refused.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return f;
    return failed("cannot be opened: ");
  }
  f.found = true;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    failed("cannot be read: ");
  } else if (S_ISDIR(st.st_mode)) {
    f.problem = "is a folder, not a file";
  } else if (!S_ISREG(st.st_mode)) {
    f.problem = "is not a regular file";
  } else {
    char buf[4096];
    for (;;) {
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        failed("cannot be read: ");
        break;
      }
      if (n == 0) break;
      f.text.append(buf, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  if (!f.problem.empty()) f.text.clear();
  return f;
}

std::vector<std::string> SettingsFilePaths(const char* xdgConfigHome, const char* home, const char* named) {
  std::vector<std::string> paths{kSystemFile};
  // A relative or empty $XDG_CONFIG_HOME is ignored, as if it were not set.
  if (xdgConfigHome && xdgConfigHome[0] == '/') paths.push_back(Joined(xdgConfigHome, kUserFile));
  else if (home && home[0] != '\0') paths.push_back(Joined(Joined(home, ".config"), kUserFile));
  if (named && named[0] != '\0') paths.emplace_back(named);
  return paths;
}

std::vector<std::string> SettingsFilePaths() {
  return SettingsFilePaths(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"), std::getenv("QUIZLANTERN_CONF"));
}

}  // namespace qz
