// Settings files: lines of "name = value", "#" comment lines and blank lines,
// read over the built-in defaults one file after another, each later file
// overriding, then the command-line options over them.  A line that cannot be
// used is a warning naming its file and line and changes nothing.
//
// A program's settings are a plain struct and one table of its keys, one row
// a key: its name, its kind, its default, where the struct keeps it and the
// long option that overrides it, e.g.
//   YesNoSetting("mouse", &Settings::mouse, true)
#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cmdline.h"

namespace qz {

enum class SettingKind {
  YesNo,  // yes, no, true, false, on, off, in any case
  Text,   // the value as written, blanks around it taken off; may be empty
};

template <class S>
struct SettingKey {
  std::string_view name;
  SettingKind kind;
  bool S::*yesNo = nullptr;        // where a yes/no setting is kept
  bool yesNoDefault = false;
  std::string S::*text = nullptr;  // where a text setting is kept
  std::string_view textDefault;
  // The long option (without "--") that overrides the files; empty: none.
  // A yes/no setting's option takes no value and means yes.
  std::string_view option;
};

template <class S>
constexpr SettingKey<S> YesNoSetting(std::string_view name, bool S::*place, bool byDefault,
                                     std::string_view option = {}) {
  return {name, SettingKind::YesNo, place, byDefault, nullptr, {}, option};
}

template <class S>
constexpr SettingKey<S> TextSetting(std::string_view name, std::string S::*place, std::string_view byDefault,
                                    std::string_view option = {}) {
  return {name, SettingKind::Text, nullptr, false, place, byDefault, option};
}

// One "name = value" line, both without the blanks around them.
struct SettingLine {
  int number = 0;  // from 1
  std::string_view name, value;
};

// The "name = value" lines of a file's text (LF or CR LF line ends); a line
// of another shape becomes a warning.
std::vector<SettingLine> SettingLines(std::string_view file, std::string_view text,
                                      std::vector<std::string>& warnings);

std::optional<bool> YesNoValue(std::string_view value);

// "FILE:LINE: what", or "FILE: what" for line 0.
std::string SettingWarning(std::string_view file, int line, std::string_view what);

std::string UnknownSettingWarning(std::string_view file, int line, std::string_view name);
std::string InvalidYesNoWarning(std::string_view file, int line, std::string_view name, std::string_view value);

template <class S>
const SettingKey<S>* FindSetting(std::span<const SettingKey<S>> keys, std::string_view name) {
  for (const SettingKey<S>& k : keys)
    if (k.name == name) return &k;
  return nullptr;
}

template <class S>
S DefaultSettings(std::span<const SettingKey<S>> keys) {
  S s{};
  for (const SettingKey<S>& k : keys) {
    if (k.kind == SettingKind::YesNo) s.*k.yesNo = k.yesNoDefault;
    else s.*k.text = std::string(k.textDefault);
  }
  return s;
}

// The lines of one file's text over `s`; the warnings are added in order.
template <class S>
void ApplySettingsText(std::span<const SettingKey<S>> keys, std::string_view file, std::string_view text, S& s,
                       std::vector<std::string>& warnings) {
  for (const SettingLine& line : SettingLines(file, text, warnings)) {
    const SettingKey<S>* k = FindSetting(keys, line.name);
    if (!k) {
      warnings.push_back(UnknownSettingWarning(file, line.number, line.name));
    } else if (k->kind == SettingKind::Text) {
      s.*k->text = std::string(line.value);
    } else if (std::optional<bool> yes = YesNoValue(line.value)) {
      s.*k->yesNo = *yes;
    } else {
      warnings.push_back(InvalidYesNoWarning(file, line.number, line.name, line.value));
    }
  }
}

// The command-line options that stand for settings, over `s`.
template <class S>
void ApplySettingOptions(std::span<const SettingKey<S>> keys, std::span<const ParsedOption> options, S& s) {
  for (const ParsedOption& o : options)
    for (const SettingKey<S>& k : keys) {
      if (k.option.empty() || k.option != o.longName) continue;
      if (k.kind == SettingKind::YesNo) s.*k.yesNo = true;
      else s.*k.text = o.value;
    }
}

// A settings file's text.  A file that is not there is no problem; one that
// is there but cannot be read (a folder, no permission, over 1 MiB) is.
struct SettingsFileText {
  bool found = false;
  std::string text;
  std::string problem;  // "cannot be opened: access denied", "is a folder, not a file", ...
};
SettingsFileText ReadSettingsFile(const std::string& path);

// The settings files in the order they are read: the system's, the user's
// (in $XDG_CONFIG_HOME, which counts only when absolute, else in
// $HOME/.config) and the one `named` by the environment, when not empty.
// Null stands for a variable that is not set.
std::vector<std::string> SettingsFilePaths(const char* xdgConfigHome, const char* home, const char* named);
// The same from this process's environment.
std::vector<std::string> SettingsFilePaths();

// Defaults, then each file of `paths`, then `options`.  The warnings are
// added in the order of the files and their lines.
template <class S>
S ReadSettings(std::span<const SettingKey<S>> keys, std::span<const std::string> paths,
               std::span<const ParsedOption> options, std::vector<std::string>& warnings) {
  S s = DefaultSettings(keys);
  for (const std::string& path : paths) {
    SettingsFileText f = ReadSettingsFile(path);
    if (!f.problem.empty()) warnings.push_back(SettingWarning(path, 0, f.problem));
    else if (f.found) ApplySettingsText(keys, path, f.text, s, warnings);
  }
  ApplySettingOptions(keys, options, s);
  return s;
}

}  // namespace qz
