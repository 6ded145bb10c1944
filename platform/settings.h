// The programs' settings beyond the configuration file, from quizlantern.conf:
// one struct for all programs (they share the files) and its table of keys.
// A new setting is a member here and a row of kSettingKeys, documented in
// quizlantern.conf(5).
#pragma once
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/cmdline.h"
#include "platform/settings_file.h"

namespace qz {

struct Settings {
  // Where attempts are kept: a path (SQLite) or a postgresql:// URI; empty
  // for the default.  --results and QUIZLANTERN_RESULTS come first.
  std::string results;
  // Mouse reports asked of the terminal while the program's screen is up.
  bool mouse = true;
  // The cursor shown on whatever has the focus, for screen readers.
  bool screenReader = false;
  // The time left of a timed question on the test window.
  bool timeLeft = true;
  // Ctrl-Z stops the program when a job-control shell can bring it back.
  bool suspend = true;
  // quiztake asks for the student's name before the first question of a run.
  bool askName = false;
  // From the command line only: --results LOCATION and --student NAME.
  std::optional<std::string> resultsOption, student;
};

inline constexpr SettingKey<Settings> kSettingRows[] = {
    TextSetting("results", &Settings::results, ""),
    YesNoSetting("mouse", &Settings::mouse, true),
    YesNoSetting("screen_reader", &Settings::screenReader, false, "screen-reader"),
    YesNoSetting("time_left", &Settings::timeLeft, true),
    YesNoSetting("suspend", &Settings::suspend, true),
    YesNoSetting("ask_name", &Settings::askName, false),
};
inline constexpr std::span<const SettingKey<Settings>> kSettingKeys{kSettingRows};

// The defaults, then the files of SettingsFilePaths(), then the command-line
// options that stand for settings; what could not be used is in `warnings`.
inline Settings ReadProgramSettings(std::span<const ParsedOption> options, std::vector<std::string>& warnings) {
  Settings s = ReadSettings(kSettingKeys, SettingsFilePaths(), options, warnings);
  for (const ParsedOption& o : options) {
    if (o.longName == "results") s.resultsOption = o.value;
    else if (o.longName == "student") s.student = o.value;
  }
  return s;
}

}  // namespace qz
