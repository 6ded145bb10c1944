// The programs' settings beyond the configuration file, from quizlantern.conf:
// one struct for all programs (they share the files) and its table of keys.
// A new setting is a member here and a row of kSettingKeys, documented in
// quizlantern.conf(5).
#pragma once
#include <span>
#include <string>
#include <vector>

#include "platform/cmdline.h"
#include "platform/settings_file.h"

namespace qz {

struct Settings {};

// No keys yet; with the first it becomes an array of rows:
//   inline constexpr SettingKey<Settings> kSettingKeys[] = {
//       YesNoSetting("name", &Settings::member, byDefault),
//   };
inline constexpr std::span<const SettingKey<Settings>> kSettingKeys{};

// The defaults, then the files of SettingsFilePaths(), then the command-line
// options that stand for settings; what could not be used is in `warnings`.
inline Settings ReadProgramSettings(std::span<const ParsedOption> options, std::vector<std::string>& warnings) {
  return ReadSettings(kSettingKeys, SettingsFilePaths(), options, warnings);
}

}  // namespace qz
