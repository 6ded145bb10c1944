/*
 * Judges a source tree against a table of which folder may use which. UnitOf reduces each path to
 * its layer, and MayUse looks that layer up in the constant tables. CheckSources sends each file
 * with a known layer through CheckFile, which reads two copies of the text side by side: a blanked
 * one that decides what is code, and the raw one that still holds the include paths. CheckLinks
 * sets the build's link graph against the same tables and uses the files to see whether a link is
 * needed and on which line it stands. ReadTree and ReadLinkGraph prepare the input, and Show turns
 * a finding into one line of text.
 */
#include "tests/layers/layers.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace qz::layers {
namespace {

// The arrows, each folder with every folder below it that it may use.  A
// program (apps/NAME) may use every folder that is no program and no leaf;
// the leaves (tools, bench, fuzz, tests) may use anything they test.
const std::map<std::string, std::set<std::string>, std::less<>> kUses = {
    {"platform", {}},
    {"toolkit", {"platform"}},
    {"ui", {"toolkit", "platform"}},
    {"bank", {"platform"}},
    {"formats", {"bank", "platform"}},
    {"results", {"bank", "platform"}},
    {"paper", {"results", "bank", "platform"}},
    {"testrun", {"ui", "toolkit", "bank", "platform"}},
    {"report", {"ui", "toolkit", "bank", "platform"}},
    {"editor", {"ui", "toolkit", "bank", "platform"}},
    {"shell", {"editor", "report", "testrun", "ui", "toolkit", "bank", "platform"}},
};
// These have no entry in kUses, which keeps programs and layers from using them; MayUse therefore
// has to let them through before it looks there.
const std::set<std::string, std::less<>> kLeaves = {"tools", "bench", "fuzz", "tests"};
// What a program in particular may not use.
const std::map<std::string, std::set<std::string>, std::less<>> kProgramBans = {
    {"apps/quiztake", {"editor"}},
};
// Folders whose code shows nothing: no screen, keys or sound.
const std::set<std::string, std::less<>> kShowNothing = {"bank", "formats", "results", "paper"};

// A unit is the result of UnitOf, not a whole path: "apps/quiztake", "ui".
bool IsProgram(std::string_view unit) { return unit.starts_with("apps/"); }
bool IsLeaf(std::string_view unit) { return kLeaves.contains(unit); }
bool HasPlace(std::string_view unit) { return IsProgram(unit) || IsLeaf(unit) || kUses.contains(unit); }

// The lookup is direct and follows no chain: shell may use platform because its own row lists it,
// not because ui does. A new arrow must therefore be added to every row that needs it. A folder
// without a row may use only itself.
bool MayUse(std::string_view from, std::string_view to) {
  if (from == to || IsLeaf(from)) return true;
  if (IsProgram(from)) {
    auto ban = kProgramBans.find(from);
    // The ban has to come before the general answer, since editor has a row in kUses and the next
    // line would allow it to quiztake.
    if (ban != kProgramBans.end() && ban->second.contains(std::string(to))) return false;
    return !IsProgram(to) && !IsLeaf(to) && kUses.contains(to);
  }
  auto uses = kUses.find(from);
  return uses != kUses.end() && uses->second.contains(std::string(to));
}

// Programs are answered first because they have no row of their own. The next test guards the at()
// below, which throws for a missing key. The set is ordered, so ui gives "ui may use: platform
// toolkit" and platform gives "platform may use: nothing else".
std::string MayUseText(std::string_view from) {
  if (IsProgram(from)) return "a program may use every folder but the programs and the leaves";
  if (!kUses.contains(from)) return std::string(from) + "/ has no place in the layers";
  std::string s;
  for (const auto& u : kUses.at(std::string(from))) s += (s.empty() ? "" : " ") + u;
  return std::string(from) + " may use: " + (s.empty() ? "nothing else" : s);
}

// Operating-system services, by what they reach.
struct Service {
  // The words put in parentheses after the name in a finding, as in "kill (processes)".
  std::string_view what;
  std::vector<std::string_view> names;
};
// A name here counts only when '(' follows and GlobalName takes it for the system's function.
// Whole identifiers are compared, so a function called readAll does not match "read".
const std::vector<Service> kCalls = {
    {"files", {"open", "openat", "creat", "read", "write", "pread", "pwrite", "close", "stat", "fstat", "lstat",
               "fstatat", "access", "faccessat", "mkstemp", "mkostemp", "mkdtemp", "tmpfile", "tmpnam", "unlink",
               "unlinkat", "rename", "renameat", "link", "symlink", "readlink", "mkdir", "rmdir", "opendir",
               "fdopendir", "readdir", "closedir", "scandir", "chdir", "fchdir", "getcwd", "realpath", "truncate",
               "ftruncate", "fsync", "fdatasync", "lseek", "mmap", "munmap", "chmod", "fchmod", "chown", "dup",
               "dup2", "dup3", "pipe", "pipe2", "fcntl", "fopen", "freopen", "fdopen", "fclose", "fread", "fwrite",
               "fgets", "fputs", "fputc", "fgetc", "fprintf", "vfprintf", "fscanf", "fflush", "fileno", "strerror",
               "perror"}},
    {"the terminal", {"ioctl", "tcsetattr", "tcgetattr", "cfmakeraw", "isatty", "ttyname", "openpty", "forkpty",
                      "printf", "vprintf", "puts", "putchar", "getchar", "scanf"}},
    {"processes", {"fork", "vfork", "execl", "execlp", "execle", "execv", "execvp", "execvpe", "execve",
                   "posix_spawn", "posix_spawnp", "system", "popen", "pclose", "wait", "waitpid", "kill"}},
    {"signals", {"signal", "sigaction", "raise", "sigprocmask", "pthread_sigmask", "sigemptyset", "sigaddset",
                 "sigfillset", "alarm"}},
    {"dynamic loading", {"dlopen", "dlsym", "dlclose", "dlerror"}},
    {"the user database", {"getpwuid", "getpwuid_r", "getpwnam", "getpwnam_r", "getgrgid", "getlogin", "getuid",
                           "geteuid"}},
    {"the environment", {"getenv", "secure_getenv", "setenv", "unsetenv", "putenv"}},
    {"the clock", {"time", "clock_gettime", "gettimeofday", "localtime", "localtime_r", "gmtime", "mktime",
                   "nanosleep", "usleep", "sleep"}},
    {"waiting", {"poll", "ppoll", "select", "pselect", "epoll_wait"}},
};
// Names that reach the system without a call of their own.
const std::vector<Service> kNames = {
    {"files", {"filesystem", "ifstream", "ofstream", "fstream"}},
    {"the terminal", {"stdin", "stdout", "stderr", "cin", "cout", "cerr", "clog"}},
    {"the environment", {"environ"}},
    {"the clock", {"system_clock", "steady_clock", "high_resolution_clock", "sleep_for", "sleep_until"}},
};
// Headers of the system's services (the C++ ones included).
const std::vector<std::string_view> kSystemHeaders = {
    "unistd.h", "fcntl.h", "dirent.h", "dlfcn.h", "pwd.h", "grp.h", "termios.h", "signal.h", "csignal", "poll.h",
    "spawn.h", "pty.h", "utmp.h", "glob.h", "filesystem", "fstream", "iostream", "curses.h", "ncurses.h", "term.h"};
// Compared as prefixes, so "sys/" covers <sys/stat.h>; the slash keeps a header such as
// <system_error> out.
const std::vector<std::string_view> kSystemHeaderFolders = {"sys/", "linux/", "asm/", "alsa/", "cups/"};
// Member calls of the machine that reach the screen, the keys or the speaker.
const std::vector<std::string_view> kScreenCalls = {"consoleLine", "screen",   "present", "readKey", "keyWaiting",
                                                    "waitKey",     "tone",     "pause",   "locks",   "silence"};
// Compared as whole paths. platform/machine.h is not among them, so a folder that shows nothing
// may include it and is held back only by the member calls above.
const std::vector<std::string_view> kScreenHeaders = {"platform/screen.h",      "platform/keys.h",
                                                      "platform/keydecode.h",   "platform/speaker.h",
                                                      "platform/real_terminal.h", "platform/real_machine.h"};

// The cast is needed because isalnum is undefined for a negative char, which a byte above 127 can
// be.
bool IdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Whether the R at `r` begins a raw string: alone or after u8, u, U or L.
bool RawStringStart(const std::string& s, std::size_t r) {
  // Walks back to the start of the identifier that ends in this R. For u8R the prefix is "u8" and
  // the string is raw; for a macro name like FOOR it is "FOO", and the quote opens an ordinary
  // string.
  std::size_t b = r;
  while (b > 0 && IdentChar(s[b - 1])) --b;
  std::string_view prefix(s.data() + b, r - b);
  return prefix.empty() || prefix == "u8" || prefix == "u" || prefix == "U" || prefix == "L";
}

// The text with comments blanked and the insides of string and character
// literals blanked; line breaks stay, so positions and line numbers hold.
std::string Blanked(const std::string& s) {
  // The scan reads s and writes only to out, so what is already blanked cannot change how the rest
  // is read.
  std::string out = s;
  std::size_t i = 0, n = s.size();
  // Clamps to the end of the text, because the scan for a literal may step past it after a
  // backslash.
  auto blank = [&](std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to && k < n; ++k)
      if (out[k] != '\n') out[k] = ' ';
  };
  while (i < n) {
    char c = s[i];
    if (c == '/' && i + 1 < n && s[i + 1] == '/') {
      // Stops before the line break, which the next round passes over as ordinary text.
      std::size_t e = s.find('\n', i);
      if (e == std::string::npos) e = n;
      blank(i, e);
      i = e;
    } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
      std::size_t e = s.find("*/", i + 2);
      e = e == std::string::npos ? n : e + 2;
      blank(i, e);
      i = e;
    } else if (c == 'R' && i + 1 < n && s[i + 1] == '"' && RawStringStart(s, i)) {
      // Between the quote and this parenthesis stands the delimiter. For R"x(...)x" it is "x", so
      // the string ends only at )x" and a plain quote inside does not end it.
      std::size_t open = s.find('(', i + 2);
      if (open == std::string::npos) break;
      std::string close = std::string(")").append(s, i + 2, open - i - 2).append("\"");
      std::size_t e = s.find(close, open);
      e = e == std::string::npos ? n : e + close.size();
      // Both quotes stay and everything between them goes, delimiter and parentheses included, so
      // no stray '(' is left to make a name look like a call.
      blank(i + 2, e - 1);
      i = e;
    } else if (c == '"' || (c == '\'' && (i == 0 || !std::isxdigit(static_cast<unsigned char>(s[i - 1]))))) {
      // A backslash takes the next character with it, so \" does not close the string. The scan
      // also stops at a line break, which keeps an unpaired quote from swallowing the lines below.
      // The apostrophe in 1'000 does not get here, because a digit stands before it.
      std::size_t k = i + 1;
      while (k < n && s[k] != c && s[k] != '\n') k += s[k] == '\\' ? 2 : 1;
      blank(i + 1, k);
      i = k + 1;
    } else {
      ++i;
    }
  }
  return out;
}

// A final line break adds no empty line. Blanked keeps all line breaks, so a text and its blanked
// copy give equally many lines and one index serves both.
std::vector<std::string> Lines(const std::string& s) {
  std::vector<std::string> lines;
  std::istringstream in(s);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// quoted tells "..." from <...>; only the quoted form is held against the folder arrows.
struct Include {
  bool quoted;
  std::string path;
};

// The header a line includes, if it is an include.
bool IncludeOf(const std::string& clean, const std::string& raw, Include& inc) {
  // The blanked line decides whether this is an include, so one inside a comment does not count.
  // The path is gone from it, but columns agree, so it is cut from the raw line at the same place.
  // Spaces around '#' are allowed. inc may be partly filled when the answer is false, so callers
  // must test the result first.
  std::size_t i = clean.find_first_not_of(" \t");
  if (i == std::string::npos || clean[i] != '#') return false;
  i = clean.find_first_not_of(" \t", i + 1);
  if (i == std::string::npos || clean.compare(i, 7, "include") != 0) return false;
  i = clean.find_first_not_of(" \t", i + 7);
  if (i == std::string::npos || (clean[i] != '"' && clean[i] != '<')) return false;
  inc.quoted = clean[i] == '"';
  std::size_t e = raw.find(inc.quoted ? '"' : '>', i + 1);
  if (e == std::string::npos) return false;
  inc.path = raw.substr(i + 1, e - i - 1);
  return true;
}

// A header in neither list passes: <cstdio> is no finding, though calls such as fopen are still
// caught by name.
bool IsSystemHeader(std::string_view h) {
  if (std::find(kSystemHeaders.begin(), kSystemHeaders.end(), h) != kSystemHeaders.end()) return true;
  for (auto f : kSystemHeaderFolders)
    if (h.starts_with(f)) return true;
  return false;
}

// What stands just before position `at` on the line, spaces skipped.
std::string_view Before(std::string_view line, std::size_t at) {
  // Gives a whole word, or one punctuation mark, or a pair such as "::", "&&" or "->"; empty at
  // the start of the line. For close in "x->close()" it gives "->".
  std::size_t e = at;
  while (e > 0 && (line[e - 1] == ' ' || line[e - 1] == '\t')) --e;
  if (e == 0) return {};
  if (IdentChar(line[e - 1])) {
    std::size_t b = e;
    while (b > 0 && IdentChar(line[b - 1])) --b;
    return line.substr(b, e - b);
  }
  std::size_t b = e - 1;
  // Pairs must stay whole because GlobalName reads them differently: "&" before a name suggests a
  // declared return type, "&&" an expression.
  if (b > 0 && std::string_view("-:&|").find(line[b]) != std::string_view::npos && line[b - 1] == line[b]) --b;
  if (b > 0 && line[b] == '>' && line[b - 1] == '-') --b;
  return line.substr(b, e - b);
}

// Where that token begins.
std::size_t StartOfBefore(std::string_view line, std::size_t at) {
  // Skips the same spaces as Before and then steps back over its token. For getenv at column 5 of
  // "std::getenv" that is 5 - 2 = 3, from where Before finds "std".
  std::size_t e = at;
  while (e > 0 && (line[e - 1] == ' ' || line[e - 1] == '\t')) --e;
  return e - Before(line, at).size();
}

// Words after which a name followed by '(' is a call, not a declaration.
bool CallWord(std::string_view w) {
  // Any other word in front is read as a return type: "return stat(p)" is a call, "bool read(int
  // n)" is not.
  return w == "return" || w == "else" || w == "do" || w == "case" || w == "throw" || w == "co_return" ||
         w == "and" || w == "or" || w == "not";
}

// How the name at `at` is reached: true when it names the global or std::
// one (not a member, another namespace's, or a declaration of our own).
bool GlobalName(std::string_view line, std::size_t at, bool call) {
  // Works from the tokens in front of the name alone, without knowing any types; call tells
  // whether '(' follows.
  std::string_view b = Before(line, at);
  if (b == "::" && !call) return true;  // std::chrono::system_clock
  if (b == "::") {
    // A call behind "::" depends on what stands before that. In "= ::open(" it is "=", so the name
    // is global; "std" counts as well; in "Other::stat(" it is a foreign scope and the call is
    // left alone.
    std::size_t s = StartOfBefore(line, at);
    std::string_view q = Before(line, s);
    return q.empty() || !IdentChar(q.front()) || q == "std" || CallWord(q);
  }
  // Members and destructors belong to some object, whatever their name.
  if (b == "." || b == "->" || b == "~") return false;
  if (!call) return true;
  if (!b.empty() && IdentChar(b.front())) return CallWord(b);
  // After these marks the name is probably being declared, as in "int* read(" or "vector<int>
  // read(". At the start of a line b is empty, and the name counts as a call.
  return b != ">" && b != "*" && b != "&";
}

// Each identifier on the line with its position.
template <class F>
void EachName(std::string_view line, F f) {
  // f receives the name, its first column and the column after its last character.
  for (std::size_t i = 0; i < line.size();) {
    if (IdentChar(line[i]) && !std::isdigit(static_cast<unsigned char>(line[i]))) {
      std::size_t b = i;
      while (i < line.size() && IdentChar(line[i])) ++i;
      f(line.substr(b, i - b), b, i);
    } else if (std::isdigit(static_cast<unsigned char>(line[i]))) {
      while (i < line.size() && (IdentChar(line[i]) || line[i] == '.')) ++i;
    } else {
      ++i;
    }
  }
}

// Spaces may stand between the name and the parenthesis, but only the rest of this line is
// searched.
bool FollowedByParen(std::string_view line, std::size_t end) {
  std::size_t k = line.find_first_not_of(" \t", end);
  return k != std::string_view::npos && line[k] == '(';
}

// An empty result means the name is not in the table; callers rely on no group having an empty
// label.
std::string_view ServiceOf(const std::vector<Service>& table, std::string_view name) {
  for (const auto& s : table)
    if (std::find(s.names.begin(), s.names.end(), name) != s.names.end()) return s.what;
  return {};
}

// Adds one finding for each crossing, in line order and from left to right, so a line can give
// several. The caller has already made sure the folder has a place.
void CheckFile(const SourceFile& file, std::vector<Finding>& out) {
  const std::string unit = UnitOf(file.path);
  // Programs are bound as well: only platform and the leaves may call the system directly.
  const bool systemFree = unit != "platform" && !IsLeaf(unit);
  const bool showsNothing = kShowNothing.contains(unit);
  std::vector<std::string> raw = Lines(file.text), clean = Lines(Blanked(file.text));
  for (std::size_t i = 0; i < clean.size() && i < raw.size(); ++i) {
    // Findings count lines from 1; 0 is kept for a finding about a whole file or folder.
    const int line = static_cast<int>(i) + 1;
    auto add = [&](std::string_view rule, std::string detail) {
      out.push_back({file.path, line, std::string(rule), std::move(detail)});
    };
    Include inc;
    if (IncludeOf(clean[i], raw[i], inc)) {
      std::size_t slash = inc.path.find('/');
      // A quoted path without a slash names no folder, so there is no arrow to test.
      if (inc.quoted && slash != std::string::npos) {
        std::string to = UnitOf(inc.path);
        if (!MayUse(unit, to)) add(kIncludeUp, "\"" + inc.path + "\" (" + MayUseText(unit) + ")");
        if (showsNothing && std::find(kScreenHeaders.begin(), kScreenHeaders.end(), inc.path) != kScreenHeaders.end())
          add(kShowsNothing, "\"" + inc.path + "\"");
      } else if (!inc.quoted && systemFree && IsSystemHeader(inc.path)) {
        add(kSystemHeader, "<" + inc.path + ">");
      }
      // An include line ends here. Otherwise <filesystem>, whose name also stands in kNames and is
      // not blanked, would be reported a second time as a call.
      continue;
    }
    // For platform and the leaves neither rule below applies; their includes have been checked
    // above.
    if (!systemFree && !showsNothing) continue;
    const std::string& l = clean[i];
    EachName(l, [&](std::string_view name, std::size_t b, std::size_t e) {
      bool call = FollowedByParen(l, e);
      if (systemFree) {
        // Names that must be called and names that count by mere mention are looked up separately.
        // The two tables share no name, so one word gives at most one system finding.
        std::string_view what = call ? ServiceOf(kCalls, name) : std::string_view{};
        if (!what.empty() && GlobalName(l, b, true)) add(kSystemCall, std::string(name) + " (" + std::string(what) + ")");
        what = ServiceOf(kNames, name);
        if (!what.empty() && GlobalName(l, b, false))
          add(kSystemCall, std::string(name) + " (" + std::string(what) + ")");
      }
      if (showsNothing && call && std::find(kScreenCalls.begin(), kScreenCalls.end(), name) != kScreenCalls.end()) {
        // Only a member call counts: "m.tone(440, 10)" is a finding, while a function of the
        // folder's own called tone is not.
        std::string_view before = Before(l, b);
        if (before == "." || before == "->") add(kShowsNothing, std::string(name) + "()");
      }
    });
  }
}

// The line of the folder's CMakeLists.txt that links `target` to `link` (the
// first that links `target` when `link` is empty); 0 when none is found.
int LinkLine(const std::vector<SourceFile>& files, const std::string& cmake, const std::string& target,
             const std::string& link) {
  // Reads the build file line by line as text, so a call is found only where its name, target and
  // library stand on one line.
  for (const auto& f : files) {
    if (f.path != cmake) continue;
    std::vector<std::string> lines = Lines(f.text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      std::size_t p = lines[i].find("target_link_libraries(");
      if (p == std::string::npos) continue;
      // 22 is the length of "target_link_libraries(", so b is where the target's name starts; it
      // ends at a space or ')'.
      std::size_t b = p + 22, e = lines[i].find_first_of(" )", b);
      std::string named = lines[i].substr(b, e - b);
      // A target given as a variable is accepted for any target, since its value is not known
      // here. This finds the line when targets are made in a foreach.
      if (named != target && !named.starts_with("${")) continue;
      if (link.empty()) return static_cast<int>(i) + 1;
      // The last library may carry the closing parenthesis, as in "qz_ui)", hence the two
      // comparisons. PUBLIC and PRIVATE pass through as words that match no library.
      std::istringstream words(lines[i].substr(e));
      for (std::string w; words >> w;)
        if (w == link || w == link + ")") return static_cast<int>(i) + 1;
    }
  }
  return 0;
}

}  // namespace

// "ui/frame.h" gives "ui" and "apps/quiztake/a.cpp" gives "apps/quiztake". A path without a slash
// gives an empty unit, so a bare folder name needs a '/' added before it is passed in.
std::string UnitOf(std::string_view path) {
  std::size_t slash = path.find('/');
  if (slash == std::string_view::npos) return {};
  std::string_view top = path.substr(0, slash);
  if (top != "apps") return std::string(top);
  std::size_t next = path.find('/', slash + 1);
  return std::string(path.substr(0, next));
}

// Build files are skipped here; they are in the list for the line lookup of CheckLinks.
std::vector<Finding> CheckSources(const std::vector<SourceFile>& files) {
  std::vector<Finding> out;
  std::set<std::string> placeless;
  for (const auto& f : files) {
    if (f.path.ends_with("CMakeLists.txt")) continue;
    std::string unit = UnitOf(f.path);
    if (!HasPlace(unit)) {
      // insert tells whether the folder is new, so a folder of many files is reported once. Its
      // files are not checked further, since without a row each include of another folder would be
      // a finding too.
      if (placeless.insert(unit).second)
        out.push_back({unit.empty() ? f.path : unit + "/", 0, std::string(kNoPlace),
                       "add it to the arrows in tests/layers/layers.cpp"});
      continue;
    }
    CheckFile(f, out);
  }
  return out;
}

// Makes two passes over each target: first the links it names itself, then all it gets through
// them. Findings follow the order of targets.
std::vector<Finding> CheckLinks(const std::vector<LinkTarget>& targets, const std::vector<SourceFile>& files) {
  // Holds pointers into targets, which must stay unchanged during the check. Names not found in
  // it, such as dl, are outside libraries and are passed over.
  std::map<std::string, const LinkTarget*> byName;
  for (const auto& t : targets) byName[t.name] = &t;
  // Which folders each folder's files include.
  std::map<std::string, std::set<std::string>> included;
  // Gathered by folder, not by target: one including file justifies the link for all targets of
  // that folder.
  for (const auto& f : files) {
    if (f.path.ends_with("CMakeLists.txt")) continue;
    std::vector<std::string> raw = Lines(f.text), clean = Lines(Blanked(f.text));
    for (std::size_t i = 0; i < raw.size() && i < clean.size(); ++i) {
      Include inc;
      if (IncludeOf(clean[i], raw[i], inc) && inc.quoted && inc.path.find('/') != std::string::npos)
        included[UnitOf(f.path)].insert(UnitOf(inc.path));
    }
  }
  std::vector<Finding> out;
  for (const auto& t : targets) {
    // The added slash makes UnitOf see a folder; "ui" alone would give an empty unit.
    const std::string from = UnitOf(t.folder + "/");
    const std::string cmake = t.folder + "/CMakeLists.txt";
    for (const auto& name : t.links) {
      auto d = byName.find(name);
      if (d == byName.end()) continue;
      const std::string to = UnitOf(d->second->folder + "/");
      if (to == from) continue;
      const int line = LinkLine(files, cmake, t.name, name);
      // A forbidden link is reported only as forbidden, even when it is unused as well.
      if (!MayUse(from, to))
        out.push_back({cmake, line, std::string(kLinkUp), t.name + " links " + name + " (" + MayUseText(from) + ")"});
      else if (!included[from].contains(to))
        out.push_back({cmake, line, std::string(kLinkUnused),
                       t.name + " links " + name + ", but no file of " + from + "/ includes a header of " + to + "/"});
    }
    // Everything the target pulls in, with the direct link it came through.
    std::map<std::string, std::string> reached;
    // Each entry pairs a target with the direct link that led to it. For quiztake it starts as
    // (qz_shell, qz_shell), and qz_shell then adds (qz_editor, qz_shell).
    std::vector<std::pair<std::string, std::string>> todo;
    for (const auto& name : t.links) todo.push_back({name, name});
    while (!todo.empty()) {
      // A copy, because pop_back destroys the entry.
      auto [name, via] = todo.back();
      todo.pop_back();
      auto d = byName.find(name);
      // emplace fails for a target already reached. This keeps the first way found and also ends
      // the walk when links form a circle.
      if (d == byName.end() || !reached.emplace(name, via).second) continue;
      for (const auto& next : d->second->links) todo.push_back({next, via});
    }
    for (const auto& [name, via] : reached) {
      const std::string to = UnitOf(byName[name]->folder + "/");
      // Direct links were judged above and would otherwise be reported twice.
      bool direct = std::find(t.links.begin(), t.links.end(), name) != t.links.end();
      if (!direct && !MayUse(from, to))
        out.push_back({cmake, LinkLine(files, cmake, t.name, via), std::string(kLinkReach), t.name + " gets " + name + " (" + to + "/) through " + via});
    }
  }
  return out;
}

// Returns paths relative to root with '/', the form UnitOf expects. Errors of the directory walk
// come out as exceptions.
std::vector<SourceFile> ReadTree(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  std::vector<SourceFile> files;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const fs::path& p = it->path();
    std::string name = p.filename().string();
    if (it->is_directory()) {
      // The iterator enters a directory on its next step, so this must be called before the loop
      // advances. A build folder of any name is recognized by its CMakeCache.txt.
      if (name.starts_with(".") || name.starts_with("build") || fs::exists(p / "CMakeCache.txt"))
        it.disable_recursion_pending();
      continue;
    }
    std::string ext = p.extension().string();
    if (ext != ".h" && ext != ".hpp" && ext != ".cpp" && ext != ".cc" && name != "CMakeLists.txt") continue;
    std::string rel = fs::relative(p, root).generic_string();
    // The top build file belongs to no folder, while CheckLinks asks only for those inside
    // folders.
    if (rel == "CMakeLists.txt") continue;
    std::ifstream in(p, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    files.push_back({rel, text.str()});
  }
  // Directory order is unspecified; sorting gives the findings the same order on each run.
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
  return files;
}

// A line without a tab is dropped. With a single tab b is npos, the count for substr becomes huge
// and is cut to the rest of the line, and the target has no links.
std::vector<LinkTarget> ReadLinkGraph(const std::string& text) {
  std::vector<LinkTarget> targets;
  for (const auto& line : Lines(text)) {
    std::size_t a = line.find('\t');
    if (a == std::string::npos) continue;
    std::size_t b = line.find('\t', a + 1);
    LinkTarget t{line.substr(0, a), line.substr(a + 1, b - a - 1), {}};
    if (b != std::string::npos) {
      std::istringstream links(line.substr(b + 1));
      for (std::string l; std::getline(links, l, ';');)
        if (!l.empty()) t.links.push_back(l);
    }
    targets.push_back(std::move(t));
  }
  return targets;
}

std::string Show(const Finding& f) {
  std::string s = f.file;
  if (f.line > 0) s.append(":").append(std::to_string(f.line));
  return s.append(": ").append(f.rule).append(": ").append(f.detail);
}

}  // namespace qz::layers
