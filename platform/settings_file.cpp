/*
 * Splits settings text into name and value lines, words the warnings, and decides which files are
 * read and in what order. The header's ReadSettings takes each path in turn, loads it with
 * ReadSettingsFile and passes the text through SettingLines, then checks yes/no values with
 * YesNoValue. Lines hold views into the text they came from, so that text must outlive them.
 */
#include "platform/settings_file.h"

#include <cstdlib>

#include "platform/dosfs.h"
#include "platform/text.h"
#include "platform/wholefile.h"

namespace qz {

namespace {

constexpr std::string_view kBlanks = " \t";
constexpr char kSystemFile[] = "/etc/quizlantern/quizlantern.conf";
constexpr char kUserFile[] = "quizlantern/quizlantern.conf";
// Far more than any list of settings needs.
constexpr std::size_t kSettingsFileLimit = 1u << 20;

// Text of blanks alone gives an empty view; past that check a last non-blank is sure to exist.
std::string_view Trimmed(std::string_view s) {
  std::size_t first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

// `dir` and `name` with one slash between them.
std::string Joined(std::string_view dir, std::string_view name) {
  std::string out(dir);
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  // Trailing slashes are gone by now except in a lone "/", which needs no second one: "/a//" and
  // "b" give "/a/b", "/" and "b" give "/b".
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
    // Blank and comment lines are counted too, so warnings give the line number an editor shows.
    ++number;
    if (raw.ends_with('\r')) raw.remove_suffix(1);
    std::string_view line = Trimmed(raw);
    if (line.empty() || line.front() == '#') continue;
    // Only the first '=' divides the line, so a value may contain more of them: "results = x?a=b"
    // keeps "x?a=b". An empty value is accepted here, an empty name is not.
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
  // No value is distinct from false, so the caller can warn and leave the setting unchanged.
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
  WholeFileResult r = ReadWholeFile(ProgramName(path), kSettingsFileLimit, f.text);
  // No such file, or no folder to hold it: nothing to read.
  if (r.status == WholeFileStatus::kNotOpened && (r.fileError == 2 || r.fileError == 3)) return f;
  // Set even when reading failed, so a file that is there but unreadable is told from an absent
  // one; ReadSettings looks at `problem` before using the text.
  f.found = true;
  f.problem = WholeFileMessage(r, kSettingsFileLimit);
  return f;
}

// Later paths override earlier ones, so the order is the precedence. At most one user file is
// listed: "/x" as `xdgConfigHome` gives "/x/quizlantern/quizlantern.conf" and `home` is not looked
// at.
std::vector<std::string> SettingsFilePaths(const char* xdgConfigHome, const char* home, const char* named) {
  std::vector<std::string> paths{kSystemFile};
  // A relative or empty $XDG_CONFIG_HOME is ignored, as if it were not set.
  if (xdgConfigHome && xdgConfigHome[0] == '/') paths.push_back(Joined(xdgConfigHome, kUserFile));
  else if (home && home[0] != '\0') paths.push_back(Joined(Joined(home, ".config"), kUserFile));
  // The named file is read in addition to the others, and last, so settings it leaves out keep
  // their earlier values.
  if (named && named[0] != '\0') paths.emplace_back(named);
  return paths;
}

std::vector<std::string> SettingsFilePaths() {
  return SettingsFilePaths(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"), std::getenv("QUIZLANTERN_CONF"));
}

}  // namespace qz
