// The configuration file "QUIZLANT.CFG" and the settings it keeps.
#pragma once
#include <string_view>

#include "platform/text.h"

namespace qz {

inline constexpr std::string_view kConfigName = "QUIZLANT.CFG";

// Lines of a printed page: the range the prompt allows and a read file keeps.
inline constexpr int kMinFormLength = 10;
inline constexpr int kMaxFormLength = 120;

struct SetupSettings {
  Text<kPathMax> dataDirectory;
  int formLength = 66;
  bool sound = true;
  int printerPort = 1;
};
extern SetupSettings gSetup;

// Built-in defaults of the setup (the colours are set apart, by ApplyColourDefaults).
void ApplySetupDefaults();

// Reads the file from the current directory, with its messages; the built-in
// defaults stay when it is missing or refused.
void ReadConfig();
// Writes the file at `path`, replacing it atomically.
void WriteConfig(std::string_view path);
// The authoring program's configuration path: the file in the start-up directory.
Text<kPathMax> ConfigPath();

}  // namespace qz
